// The attachments of the sync engine: receipt and photo files go up as attachment objects once their
// row is known and come down into the receipts folder, whole or not at all.
#include "sync/SyncEngine.h"

#include "core/Lang.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "core/SyncSettingKeys.h"
#include "sync/SyncEngineShared.h"
#include "sync/SyncEngineTexts.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

using namespace synctext;
using namespace syncengine;
using namespace synckey;

namespace {

// A plain relative name: no leading "/", no "\" or ":", no control character, no empty, "." or ".."
// level. Names come from other devices; anything else could reach files outside the receipts folder.
bool IsPlainRelativeName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 32 || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() == 127)
            return false;
    for (const QString& level : name.split(QLatin1Char('/')))
        if (level.isEmpty() || level == QLatin1String(".") || level == QLatin1String(".."))
            return false;
    return true;
}

enum class TFileRead { Read, TooLarge, Unreadable };

// Reads a regular file without following a symbolic link at its last level. A file above limit is
// refused from its size, before a byte is read; anything else that fails (no file, a link, no regular
// file, a read error) is Unreadable.
TFileRead ReadPlainFile(const QString& path, int64_t limit, QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return TFileRead::Unreadable;
    struct stat info {};
    TFileRead outcome =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? TFileRead::Read : TFileRead::Unreadable;
    if (outcome == TFileRead::Read && info.st_size > limit)
        outcome = TFileRead::TooLarge;
    if (outcome == TFileRead::Read) {
        bytes.resize(static_cast<qsizetype>(info.st_size));
        qsizetype done = 0;
        while (outcome == TFileRead::Read && done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                outcome = TFileRead::Unreadable;
            done += n > 0 ? n : 0;
        }
    }
    ::close(fd);
    return outcome;
}

// How the status names a receipt the user may look for: its title on one line and the stored file name.
QString ReceiptLabel(const TKXSyncAttachmentRow& row) {
    const QString title = row.Title.simplified();
    return title.isEmpty() ? row.FileName : title + QStringLiteral(" (") + row.FileName + QLatin1Char(')');
}

// The suffix of a receipt that is still arriving.
const QString KPartSuffix = QStringLiteral(".kxpart");

// Creates the file exclusively (never over an existing file or through a link), writes bytes and has
// them on the disk before it returns true; a failed file is removed.
bool WriteNewFile(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    struct stat info {};
    ok = ok && ::fsync(fd) == 0 && ::fstat(fd, &info) == 0 && info.st_size == bytes.size();
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        QFile::remove(path);
    return ok;
}

// Gives a whole file its final name, never over an existing file.
bool RenameNew(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system without the flag: a hard link refuses an existing name just the same.
    if ((errno == EINVAL || errno == ENOSYS) && ::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    return false;
}

// Whether a received receipt may take the place of a file under its name: only of a stale one.
enum class TPlacing { NewOnly, OverStale };

// A received receipt is written under a temporary name in its own folder and takes its name only once
// every byte is on the disk: a run killed mid-way leaves the temporary file, never a truncated receipt,
// and the next run removes it and fetches the receipt again. Over a stale file the rename replaces the
// name's entry itself, never what a link there would point to.
bool PlaceReceipt(const QString& path, const QByteArray& bytes, TPlacing placing) {
    const QString part = path + KPartSuffix;
    ::unlink(QFile::encodeName(part).constData()); // a leftover of a killed run; unlink follows no link
    if (!WriteNewFile(part, bytes))
        return false;
    const bool placed = placing == TPlacing::OverStale ? ::rename(QFile::encodeName(part).constData(),
                                                                  QFile::encodeName(path).constData()) == 0
                                                       : RenameNew(part, path);
    if (placed)
        return true;
    QFile::remove(part);
    return false;
}

// One folder private to the user whatever the umask; an existing folder is left as it is, anything
// else in its place fails.
bool MakePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0) {
        struct stat info {};
        return errno == EEXIST && ::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

// The receipts folder and the folders of a plain relative file name below it.
bool MakeReceiptFolders(const QString& root, const QString& fileName) {
    QString path = root;
    bool ok = MakePrivateFolder(path);
    const QStringList levels = fileName.split(QLatin1Char('/'));
    for (qsizetype i = 0; ok && i + 1 < levels.size(); ++i) {
        path += QLatin1Char('/') + levels[i];
        ok = MakePrivateFolder(path);
    }
    return ok;
}

} // namespace

// The path of a stored file name inside the receipts folder; empty when the name is not plain or a
// level of its folder is a symbolic link (also a dangling one) or no folder.
QString TKXSyncEngine::AttachmentPath(const QString& fileName) const {
    if (!IsPlainRelativeName(fileName))
        return {};
    QString path = FAttachmentRoot;
    const QStringList levels = fileName.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < levels.size(); ++i) {
        path += QLatin1Char('/') + levels[i];
        const QFileInfo info(path);
        if (info.isSymLink())
            return {};
        if (i + 1 < levels.size() && info.exists() && !info.isDir())
            return {};
    }
    return path;
}

void TKXSyncEngine::SyncAttachments(TKXSyncResult& result) {
    const std::vector<TKXSyncAttachmentRow> rows = TKXSyncLedger(FDb).LiveAttachments();
    std::set<QString> stored;
    if (!rows.empty())
        for (const TKXSyncObject& object : FStore->List(QStringLiteral("att/")))
            stored.insert(object.Name);
    const int64_t total = static_cast<int64_t>(rows.size());
    int64_t number = 0;
    for (const TKXSyncAttachmentRow& row : rows) {
        CheckCancel();
        ReportProgress(TKXSyncPhase::spAttachments, Tr(KPrAttachments), ++number, total);
        SyncAttachment(row, stored, result);
    }
    // Kept for the status, so the page names them until a run finds them gone or small enough.
    const QString tooLarge = result.AttTooLarge.join(QLatin1Char('\n'));
    if (Setting(KTooLarge) != tooLarge)
        SetSetting(KTooLarge, tooLarge);
}

void TKXSyncEngine::SyncAttachment(const TKXSyncAttachmentRow& row, const std::set<QString>& stored,
                                   TKXSyncResult& result) {
    const QString name = QStringLiteral("att/") + row.Id.toLower() + QStringLiteral(".kxb");
    const QString path = AttachmentPath(row.FileName);
    if (path.isEmpty() || !IsValidObjectName(name)) {
        qWarning("KX Sync: Beleg übersprungen (Name unzulässig): %s", qUtf8Printable(row.FileName));
        return;
    }
    const QFileInfo local(path);
    // A plain file whose size is not the row's is a receipt cut short by a sync of an older version
    // (it wrote into the final name): it is fetched again and replaced.
    const bool stale = row.Size > 0 && !local.isSymLink() && local.isFile() && local.size() != row.Size &&
                       stored.count(name) > 0;
    if ((local.exists() || local.isSymLink()) && !stale) {
        if (row.Known && stored.count(name) == 0)
            UploadAttachment(row, name, path, result);
        return;
    }
    if (stored.count(name) == 0)
        return;
    QByteArray bytes;
    try {
        bytes = FStore->Get(name);
    } catch (const EKXSyncNotFound&) {
        return;
    }
    const TKXSyncContainer content = DecodeContainer(Keys().EncKey, bytes);
    if (row.Size > 0 && row.Size != content.Blob.size()) {
        qWarning("KX Sync: Beleg übersprungen (Größe passt nicht zur Zeile): %s",
                 qUtf8Printable(row.FileName));
        return;
    }
    // The folders just made must still lead where the name says.
    if (!MakeReceiptFolders(FAttachmentRoot, row.FileName) || AttachmentPath(row.FileName) != path ||
        !PlaceReceipt(path, content.Blob, stale ? TPlacing::OverStale : TPlacing::NewOnly))
        return;
    ++result.AttDown;
}

void TKXSyncEngine::UploadAttachment(const TKXSyncAttachmentRow& row, const QString& name,
                                     const QString& path, TKXSyncResult& result) {
    QByteArray bytes;
    switch (ReadPlainFile(path, MaxAttachmentBytes, bytes)) {
    case TFileRead::TooLarge:
        result.AttTooLarge << ReceiptLabel(row);
        return;
    case TFileRead::Unreadable:
        qWarning("KX Sync: Beleg nicht lesbar: %s", qUtf8Printable(row.FileName));
        return;
    case TFileRead::Read:
        break;
    }
    TKXSyncContainer content;
    content.SetMeta(QStringLiteral("type"), QStringLiteral("attachment"));
    content.SetMeta(QStringLiteral("file_name"), row.FileName);
    content.Blob = std::move(bytes);
    FStore->Put(name, EncodeContainer(Keys().EncKey, content));
    ++result.AttUp;
}

} // namespace kx
