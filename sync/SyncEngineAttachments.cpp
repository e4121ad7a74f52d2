// The attachments of the sync engine: receipt and photo files go up as attachment objects once their
// row is known and come down into the receipts folder, whole or not at all. A receipt the user changed
// here (a viewer that saved into it) travels as the receipt's new version; one changed on another
// device replaces the unchanged file here; when both changed, the later change stays under the name
// and the other is kept beside it as a conflict copy.
#include "sync/SyncEngine.h"

#include "core/FileNames.h"
#include "core/Lang.h"
#include "core/Store.h"
#include "core/SyncContainerRows.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "core/SyncSettingKeys.h"
#include "sync/SyncEngineShared.h"
#include "sync/SyncEngineTexts.h"

#include <QCryptographicHash>
#include <QDateTime>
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

// A regular file as it lies on the disk: its size and modification time in nanoseconds.
struct TFileStamp {
    int64_t Size = -1;
    int64_t MtimeNs = 0;
    bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(const struct stat& info) {
    return {static_cast<int64_t>(info.st_size),
            static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

enum class TPathKind { Missing, Regular, Other };

// What a name holds, its last level not followed: nothing, a regular file (stamp filled) or anything
// else (a link, a folder, a name that cannot be looked at).
TPathKind KindOf(const QString& path, TFileStamp& stamp) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? TPathKind::Missing : TPathKind::Other;
    if (!S_ISREG(info.st_mode))
        return TPathKind::Other;
    stamp = StampOf(info);
    return TPathKind::Regular;
}

enum class TFileRead { Read, TooLarge, Unreadable };

// Reads a regular file without following a symbolic link at its last level, and its stamp. A file
// above limit is refused from its size, before a byte is read; anything else that fails (no file, a
// link, no regular file, a read error) is Unreadable.
TFileRead ReadPlainFile(const QString& path, int64_t limit, QByteArray& bytes, TFileStamp& stamp) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return TFileRead::Unreadable;
    struct stat info {};
    TFileRead outcome =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? TFileRead::Read : TFileRead::Unreadable;
    if (outcome == TFileRead::Read && info.st_size > limit)
        outcome = TFileRead::TooLarge;
    if (outcome == TFileRead::Read) {
        stamp = StampOf(info);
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

QString Sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// How the status names a receipt the user may look for: its title on one line and a stored file name.
QString ReceiptLabel(const TKXSyncAttachmentRow& row, const QString& fileName) {
    const QString title = row.Title.simplified();
    return title.isEmpty() ? fileName : title + QStringLiteral(" (") + fileName + QLatin1Char(')');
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

// Whether a received receipt may take the place of a file under its name: only of the unchanged copy
// of an older version.
enum class TPlacing { NewOnly, OverOlder };

// A received receipt is written under a temporary name in its own folder and takes its name only once
// every byte is on the disk: a run killed mid-way leaves the temporary file, never a truncated receipt,
// and the next run removes it and fetches the receipt again. Over an older version the rename replaces
// the name's entry itself, never what a link there would point to.
bool PlaceReceipt(const QString& path, const QByteArray& bytes, TPlacing placing) {
    const QString part = path + KPartSuffix;
    ::unlink(QFile::encodeName(part).constData()); // a leftover of a killed run; unlink follows no link
    if (!WriteNewFile(part, bytes))
        return false;
    const bool placed = placing == TPlacing::OverOlder ? ::rename(QFile::encodeName(part).constData(),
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

// The number-th name of a conflict copy of a receipt, in its folder: "2026/a1.pdf" gives
// "2026/a1 (Konfliktkopie).pdf", then "2026/a1 (Konfliktkopie 2).pdf" and so on (in the language of
// the program). The rest of the name is made safe and short enough for any file system.
QString ConflictCopyName(const QString& fileName, int number) {
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const QString leaf = fileName.mid(slash + 1);
    qsizetype dot = leaf.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || leaf.size() - dot > 10)
        dot = leaf.size();
    QString tag = FileNamePart(Tr(KConflictCopy), nfText, QString::fromUtf8(KConflictCopy));
    if (number > 1)
        tag += QLatin1Char(' ') + QString::number(number);
    const QString tail =
        QStringLiteral(" (") + tag + QLatin1Char(')') + FileNamePart(leaf.mid(dot), nfText, {});
    return fileName.left(slash + 1) +
           UserFileName(
               {.Text = leaf.left(dot), .Tail = tail, .Form = nfText, .Fallback = QStringLiteral("_")});
}

// Most conflict copies of one receipt in its folder.
constexpr int KMaxConflictCopies = 99;

// The engine's text of a time in milliseconds since 1970, as rows store it.
QString IsoOfMs(int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

} // namespace

// One receipt in one run. It weighs the file here against what this device last placed or sent (the
// mark), the row's version against the mark's and, where the row changed, the stored object against
// both, and settles them: the file here is sent as the receipt's new version, the stored one takes the
// place of the unchanged file here, or, when both changed, the later change stays and the other is kept
// as a conflict copy. Every step leaves a state that a later run settles without losing a version: an
// object goes up before the row names it, a copy is whole before the file under the name is replaced,
// and the mark is written last. Lives for one receipt on the run's thread; references the engine, the
// row, the mark and the result, which outlive it.
class TKXReceiptSync {
public:
    TKXReceiptSync(TKXSyncEngine& engine, const TKXSyncAttachmentRow& row, const TKXReceiptMark* mark,
                   const QString& object, bool stored, TKXSyncResult& result)
        : E(engine), FRow(row), FMark(mark), FObject(object), FStored(stored), FResult(result) {}

    // Settles the receipt whose file lies at path; true when the row got a new version.
    bool Run(const QString& path);

private:
    void SettleFile();
    bool LocalChanged();
    const QString& LocalHash();
    bool Fetch();
    bool FitsRow() const;
    void Send(bool newVersion);
    void Place(TPlacing placing);
    void SettleSame();
    void SettleBoth();
    QString KeepCopy(const QByteArray* bytes);
    QString NewVersion() const;
    TKXReceiptMark LocalMark(const QString& version) const;
    void Remember(const TKXReceiptMark& mark);
    void WriteVersion(int64_t size, const TKXReceiptMark& mark);

    TKXSyncEngine& E;
    const TKXSyncAttachmentRow& FRow;
    const TKXReceiptMark* FMark;
    const QString FObject;
    const bool FStored;
    TKXSyncResult& FResult;
    QString FPath;
    TFileStamp FLocal;
    // The file here once read: its bytes and hash, and its stamp as it was read.
    bool FRead = false;
    TFileRead FReadOutcome = TFileRead::Unreadable;
    QByteArray FBytes;
    QString FHash;
    TFileStamp FReadStamp;
    // The stored object once fetched, and the hash of its file.
    TKXSyncContainer FRemote;
    QString FRemoteHash;
    bool FNewVersion = false;
};

bool TKXReceiptSync::Run(const QString& path) {
    FPath = path;
    switch (KindOf(FPath, FLocal)) {
    case TPathKind::Missing:
        if (FStored && Fetch() && FitsRow())
            Place(TPlacing::NewOnly);
        break;
    case TPathKind::Other:
        // Not a receipt to replace or keep; trying to send it logs why it is not sent.
        if (FRow.Known && !FStored)
            Send(false);
        break;
    case TPathKind::Regular:
        SettleFile();
        break;
    }
    return FNewVersion;
}

void TKXReceiptSync::SettleFile() {
    const bool localChanged = LocalChanged();
    if (!FStored) {
        if (FRow.Known)
            Send(localChanged);
        return;
    }
    // Without a mark this device does not know what it placed; a file of another size than the row's
    // may be the user's change or the other device's version, so both are weighed as changed.
    const bool rowChanged = FMark ? FRow.UpdatedAt != FMark->Version : localChanged;
    if (!rowChanged) {
        if (localChanged) {
            Send(true);
        } else if (!FMark || FMark->Size != FLocal.Size || FMark->MtimeNs != FLocal.MtimeNs) {
            LocalHash();
            Remember(LocalMark(FRow.UpdatedAt));
        }
        return;
    }
    if (!Fetch())
        return;
    if (FMark && FRemoteHash == FMark->Hash) {
        // The stored file is the version this device has: only the row changed (its title, say). A row
        // whose size was lost to a change made elsewhere at the same time gets it back, or the other
        // devices would fetch this version on every run and never place it.
        if (localChanged)
            Send(true);
        else if (FRow.Size > 0 && FRow.Size != FRemote.Blob.size())
            WriteVersion(FRemote.Blob.size(), LocalMark(NewVersion()));
        else
            Remember(LocalMark(FRow.UpdatedAt));
        return;
    }
    // The same bytes on both sides settle before the size check: the row may not name them yet.
    if (localChanged && LocalHash() == FRemoteHash)
        SettleSame();
    else if (!FitsRow())
        return;
    else if (!localChanged)
        Place(TPlacing::OverOlder);
    else
        SettleBoth();
}

// Unchanged while the file lies as this device left it or holds the same bytes; a file above the
// upload limit was never placed nor sent. Without a mark only a size other than the row's tells.
bool TKXReceiptSync::LocalChanged() {
    if (!FMark)
        return FRow.Size > 0 && FLocal.Size != FRow.Size;
    if (FMark->Size == FLocal.Size && FMark->MtimeNs == FLocal.MtimeNs)
        return false;
    return FLocal.Size > E.MaxAttachmentBytes || LocalHash() != FMark->Hash;
}

// Empty for a file above the limit or one that cannot be read.
const QString& TKXReceiptSync::LocalHash() {
    if (!FRead) {
        FRead = true;
        FReadOutcome = ReadPlainFile(FPath, E.MaxAttachmentBytes, FBytes, FReadStamp);
        if (FReadOutcome == TFileRead::Read)
            FHash = Sha256Hex(FBytes);
    }
    return FHash;
}

bool TKXReceiptSync::Fetch() {
    QByteArray bytes;
    try {
        bytes = E.FStore->Get(FObject);
    } catch (const EKXSyncNotFound&) {
        return false;
    }
    FRemote = DecodeContainer(E.Keys().EncKey, bytes);
    FRemoteHash = Sha256Hex(FRemote.Blob);
    return true;
}

// A stored file is placed only at its row's size: one of another size is not the row's version (yet).
bool TKXReceiptSync::FitsRow() const {
    if (FRow.Size <= 0 || FRow.Size == FRemote.Blob.size())
        return true;
    qWarning("KX Sync: Beleg übersprungen (Größe passt nicht zur Zeile): %s", qUtf8Printable(FRow.FileName));
    return false;
}

// Sends the file here; as a new version, the row records its size and a new updated_at once the object
// is stored, so no device looks for a version before it can fetch it.
void TKXReceiptSync::Send(bool newVersion) {
    LocalHash();
    switch (FReadOutcome) {
    case TFileRead::TooLarge:
        FResult.AttTooLarge << ReceiptLabel(FRow, FRow.FileName);
        // The row keeps naming the stored version: a conflict weighed in this run is not weighed again.
        if (!FRemoteHash.isEmpty())
            Remember({FRow.UpdatedAt, -1, 0, FRemoteHash});
        return;
    case TFileRead::Unreadable:
        qWarning("KX Sync: Beleg nicht lesbar: %s", qUtf8Printable(FRow.FileName));
        return;
    case TFileRead::Read:
        break;
    }
    const QString version = newVersion ? NewVersion() : FRow.UpdatedAt;
    TKXSyncContainer content;
    content.SetMeta(QStringLiteral("type"), QStringLiteral("attachment"));
    content.SetMeta(QStringLiteral("file_name"), FRow.FileName);
    content.SetMeta(QStringLiteral("sha256"), FHash);
    content.SetMeta(QStringLiteral("changed"), QString::number(FReadStamp.MtimeNs / 1000000));
    content.SetMeta(QStringLiteral("device"), E.FDeviceId);
    content.SetMeta(QStringLiteral("version"), version);
    content.Blob = FBytes;
    E.FStore->Put(FObject, EncodeContainer(E.Keys().EncKey, content));
    const TKXReceiptMark sent = LocalMark(version);
    if (newVersion)
        WriteVersion(FBytes.size(), sent);
    else
        Remember(sent);
    ++FResult.AttUp;
}

void TKXReceiptSync::Place(TPlacing placing) {
    // The folders just made must still lead where the name says.
    if (!MakeReceiptFolders(E.FAttachmentRoot, FRow.FileName) || E.AttachmentPath(FRow.FileName) != FPath)
        return;
    // A file the user saves just now is weighed again by the next run.
    TFileStamp now;
    if (placing == TPlacing::OverOlder && (KindOf(FPath, now) != TPathKind::Regular || now != FLocal))
        return;
    if (!PlaceReceipt(FPath, FRemote.Blob, placing))
        return;
    TFileStamp placed;
    KindOf(FPath, placed);
    Remember({FRow.UpdatedAt, placed.Size, placed.MtimeNs, FRemoteHash});
    ++FResult.AttDown;
}

// Both hold the same file: a run was killed after it placed the stored file or sent the one here. When
// this device sent it and the row does not name it yet, the row does so now.
void TKXReceiptSync::SettleSame() {
    const bool unnamed = FRemote.MetaValue(QStringLiteral("device")) == E.FDeviceId &&
                         FRemote.MetaValue(QStringLiteral("version")) != FRow.UpdatedAt;
    if (unnamed)
        WriteVersion(FBytes.size(), LocalMark(NewVersion()));
    else
        Remember(LocalMark(FRow.UpdatedAt));
}

// The later change wins: the change times are the files' modification times, the stored one's as its
// sender read it (for an object without one, the row's time).
void TKXReceiptSync::SettleBoth() {
    bool known = false;
    int64_t remoteMs = FRemote.MetaValue(QStringLiteral("changed")).toLongLong(&known);
    if (!known)
        remoteMs = IsoToUnixMs(FRow.UpdatedAt);
    const bool localLater = FLocal.MtimeNs / 1000000 > remoteMs;
    const QString copy = KeepCopy(localLater ? &FRemote.Blob : nullptr);
    if (copy.isEmpty()) {
        qWarning("KX Sync: Beleg übersprungen (keine Konfliktkopie möglich): %s",
                 qUtf8Printable(FRow.FileName));
        return;
    }
    FResult.AttConflictCopies << ReceiptLabel(FRow, copy);
    E.NoteConflictCopy(copy, ReceiptLabel(FRow, copy));
    if (localLater)
        Send(true);
    else
        Place(TPlacing::NewOnly);
}

// Keeps the stored file's bytes, or (bytes null) the file here, under the first free conflict copy
// name, and returns that name; empty when none could be made. A copy of the same bytes a killed run
// left is taken again, so a repeated run makes no second one. The file here is moved, never copied:
// the name is then free for the stored file.
QString TKXReceiptSync::KeepCopy(const QByteArray* bytes) {
    for (int number = 1; number <= KMaxConflictCopies; ++number) {
        const QString name = ConflictCopyName(FRow.FileName, number);
        const QString path = E.AttachmentPath(name);
        if (path.isEmpty())
            return {};
        TFileStamp there;
        const TPathKind kind = KindOf(path, there);
        if (kind == TPathKind::Regular && bytes && there.Size == bytes->size()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll() == *bytes)
                return name;
        }
        if (kind != TPathKind::Missing)
            continue;
        if (bytes ? PlaceReceipt(path, *bytes, TPlacing::NewOnly) : RenameNew(FPath, path))
            return name;
        // Another file took the name in between: the next one.
    }
    return {};
}

// A version text the row never had: the engine's time as rows store it, past the row's own.
QString TKXReceiptSync::NewVersion() const {
    const int64_t now = E.FClock();
    const int64_t row = IsoToUnixMs(FRow.UpdatedAt);
    return IsoOfMs(now / 1000 > row / 1000 ? now : row + 1000);
}

// The file here as read for the row version; when it was not read, it lies as the mark says.
TKXReceiptMark TKXReceiptSync::LocalMark(const QString& version) const {
    if (FRead && FReadOutcome == TFileRead::Read)
        return {version, FReadStamp.Size, FReadStamp.MtimeNs, FHash};
    return {version, FLocal.Size, FLocal.MtimeNs, FRead || !FMark ? FHash : FMark->Hash};
}

void TKXReceiptSync::Remember(const TKXReceiptMark& mark) {
    const TKXStoreLock lock(E.FDb);
    TKXSyncLedger(E.FDb).SetReceiptMark(FRow.Id, mark);
}

// The row's new version and the mark in one transaction: a killed run leaves both or neither.
void TKXReceiptSync::WriteVersion(int64_t size, const TKXReceiptMark& mark) {
    TKXSyncLedger ledger(E.FDb);
    {
        const TKXStoreLock lock(E.FDb);
        RunInTransaction(E.FDb, [&] {
            ledger.SetAttachmentFile(FRow.Id, size, mark.Version);
            ledger.SetReceiptMark(FRow.Id, mark);
        });
    }
    FNewVersion = true;
    const QString table = QStringLiteral("attachment");
    if (!E.FChanged.contains(table))
        E.FChanged << table;
}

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

bool TKXSyncEngine::SyncAttachments(TKXSyncResult& result) {
    TKXSyncLedger ledger(FDb);
    const std::vector<TKXSyncAttachmentRow> rows = ledger.LiveAttachments();
    const std::map<QString, TKXReceiptMark> marks = ledger.ReceiptMarks();
    std::set<QString> stored;
    if (!rows.empty())
        for (const TKXSyncObject& object : FStore->List(QStringLiteral("att/")))
            stored.insert(object.Name);
    const int64_t total = static_cast<int64_t>(rows.size());
    int64_t number = 0;
    bool newVersions = false;
    for (const TKXSyncAttachmentRow& row : rows) {
        CheckCancel();
        ReportProgress(TKXSyncPhase::spAttachments, Tr(KPrAttachments), ++number, total);
        const QString name = QStringLiteral("att/") + row.Id.toLower() + QStringLiteral(".kxb");
        const QString path = AttachmentPath(row.FileName);
        if (path.isEmpty() || !IsValidObjectName(name)) {
            qWarning("KX Sync: Beleg übersprungen (Name unzulässig): %s", qUtf8Printable(row.FileName));
            continue;
        }
        const auto mark = marks.find(row.Id);
        TKXReceiptSync receipt(*this, row, mark != marks.end() ? &mark->second : nullptr, name,
                               stored.count(name) > 0, result);
        newVersions = receipt.Run(path) || newVersions;
    }
    {
        const TKXStoreLock lock(FDb);
        ledger.DropStaleReceiptMarks();
    }
    NoteConflictCopy({}, {});
    // Kept for the status, so the page names them until a run finds them gone or small enough.
    const QString tooLarge = result.AttTooLarge.join(QLatin1Char('\n'));
    if (Setting(KTooLarge) != tooLarge)
        SetSetting(KTooLarge, tooLarge);
    return newVersions;
}

// Kept at once, so that a copy a killed run made is named too. A stored file name holds no control
// character, and a label is one line.
void TKXSyncEngine::NoteConflictCopy(const QString& name, const QString& label) {
    QStringList lines;
    for (const QString& line : Setting(KConflictCopies).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString copy = line.section(QLatin1Char('\t'), 0, 0);
        const QString path = AttachmentPath(copy);
        if (copy != name && !path.isEmpty() && QFileInfo(path).isFile() && !QFileInfo(path).isSymLink())
            lines << line;
    }
    if (!name.isEmpty())
        lines << name + QLatin1Char('\t') + label.simplified();
    const QString value = lines.join(QLatin1Char('\n'));
    if (Setting(KConflictCopies) != value)
        SetSetting(KConflictCopies, value);
}

} // namespace kx
