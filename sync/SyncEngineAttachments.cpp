// The attachments of the sync engine: receipt and photo files go up as attachment objects once their
// row is known and come down into the receipts folder, whole or not at all. A receipt the user changed
// here (a viewer that saved into it) travels as the receipt's new version, an object of its own that
// the row names; one changed on another device replaces the unchanged file here; when both changed,
// the later change stays under the name and the other is kept beside it as a conflict copy. Version
// objects no row names any more leave the store in SyncEngineCompaction.
#include "sync/SyncEngine.h"

#include "core/Clock.h"
#include "core/FileNames.h"
#include "core/Lang.h"
#include "core/Store.h"
#include "core/SyncContainerRows.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "core/SyncSettingKeys.h"
#include "sync/SyncEngineShared.h"
#include "sync/SyncEngineTexts.h"
#include "sync/SyncReceiptStep.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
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

// A regular file as it lies on the disk: its size, its modification and inode change times in
// nanoseconds and its inode. A write changes the change time whatever an editor does to the
// modification time afterwards, but only by the kernel's coarse clock: a write within the same tick
// leaves it as it was. Racy says the stamp was taken so soon after its change time that such a write
// after it could have gone unseen; stamps compare without it.
struct TFileStamp {
    int64_t Size = -1;
    int64_t MtimeNs = 0;
    int64_t CtimeNs = 0;
    int64_t Inode = 0;
    bool Racy = false;
    bool operator==(const TFileStamp& other) const {
        return Size == other.Size && MtimeNs == other.MtimeNs && CtimeNs == other.CtimeNs &&
               Inode == other.Inode;
    }
};

// How close to the moment of a stamp its change time may lie for a later write to leave it unchanged:
// one tick of the kernel's clock is a few milliseconds; the rest is margin for coarser file systems.
constexpr int64_t KRacyWindowNs = int64_t{2} * 1000 * 1000 * 1000;

// The real-time clock in nanoseconds, not the program's clock: the kernel stamps files with it, and a
// stamp's change time is compared with the moment it was taken.
int64_t KernelNowNs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Right after the stat that filled info.
TFileStamp StampOf(const struct stat& info) {
    TFileStamp stamp{static_cast<int64_t>(info.st_size),
                     static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                     static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec,
                     static_cast<int64_t>(info.st_ino)};
    stamp.Racy = stamp.CtimeNs > KernelNowNs() - KRacyWindowNs;
    return stamp;
}

TFileStamp StampOf(const TKXReceiptMark& mark) {
    return {mark.Size, mark.MtimeNs, mark.CtimeNs, mark.Inode};
}

// Every mark is made here. A racy stamp is kept without its change time, which no file has: the next
// run then reads the bytes rather than trust the stamp, and a stamp of the same bytes taken later
// takes its place.
TKXReceiptMark MarkOf(const TKXReceiptVersion& version, const TFileStamp& stamp, const QString& hash) {
    const int64_t ctimeNs = stamp.Racy ? 0 : stamp.CtimeNs;
    return {version.Text(), stamp.Size, stamp.MtimeNs, ctimeNs, stamp.Inode, hash, {}};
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
// link, no regular file, a read error) is Unreadable. Never waits: a FIFO put at the name after it was
// looked at opens at once and is refused as no regular file.
TFileRead ReadPlainFile(const QString& path, int64_t limit, QByteArray& bytes, TFileStamp& stamp) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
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

// The SHA-256 of a regular file's bytes, read in pieces whatever its size, its last level not followed;
// empty when it cannot be read whole.
QString HashOfPlainFile(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray piece(1 << 16, Qt::Uninitialized);
    while (ok) {
        const ssize_t n = ::read(fd, piece.data(), static_cast<size_t>(piece.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        hash.addData(QByteArrayView(piece.constData(), n));
    }
    ::close(fd);
    return ok ? QString::fromLatin1(hash.result().toHex()) : QString();
}

// How the status names a receipt the user may look for: its title on one line and a stored file name.
QString ReceiptLabel(const TKXSyncAttachmentRow& row, const QString& fileName) {
    const QString title = row.Title.simplified();
    return title.isEmpty() ? fileName : title + QStringLiteral(" (") + fileName + QLatin1Char(')');
}

// The suffix of a receipt that is still arriving.
const QString KPartSuffix = QStringLiteral(".kxpart");

// Creates the file exclusively (never over an existing file or through a link), writes bytes and has
// them on the disk before it returns true, with the file's stamp; a failed file is removed.
bool WriteNewFile(const QString& path, const QByteArray& bytes, TFileStamp& stamp) {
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
    else
        stamp = StampOf(info);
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

// Whether a rename left the file as it was looked at: a rename sets the inode change time of what it
// moves, so only the size, the modification time and the inode tell. For the engine's own files, which
// no one else writes.
bool SameFileMoved(const TFileStamp& moved, const TFileStamp& looked) {
    return moved.Size == looked.Size && moved.MtimeNs == looked.MtimeNs && moved.Inode == looked.Inode;
}

// Whether the user's file that a step moved away is still the one the decision was made on: its bytes
// tell, since a save in place may keep the size, the inode and (an editor that puts it back) the old
// modification time.
bool HoldsDecidedBytes(const QString& path, const QString& decidedHash) {
    TFileStamp stamp;
    return !decidedHash.isEmpty() && KindOf(path, stamp) == TPathKind::Regular &&
           HashOfPlainFile(path) == decidedHash;
}

// Swaps what two names hold in one step; false with errno EINVAL or ENOSYS where the file system or
// the kernel cannot.
bool ExchangeNames(const QByteArray& first, const QByteArray& second) {
    return ::renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(), RENAME_EXCHANGE) == 0;
}

// What became of a step that replaces or moves the file under a receipt's name: done, left undone
// because the file there is no longer the one the decision was made on (a save the user made just
// then, which stays under its name), or failed.
enum class TReplaced { Done, ChangedHere, Failed };

// A test hook of the engine, called with a receipt's path.
using TPathHook = std::function<void(const QString& path)>;

// The test hooks of a placement: right before the file under the name is replaced, and right after the
// placed file took the name.
struct TPlaceHooks {
    TPathHook BeforeReplace;
    TPathHook AfterPlace;
};

// The file a step replaces or moves: its stamp when the decision was made, and the hash of its bytes.
struct TDecidedFile {
    TFileStamp Stamp;
    QString Hash;
};

// Replaces the file at path, which must still be the one decided, with the whole file at part. The two
// names are exchanged and what came out is checked by its bytes: a save that landed between the last
// look and the exchange goes back under its name. Where the file system cannot exchange, the look right
// before the rename is the only check.
TReplaced ReplaceChecked(const QString& part, const QString& path, const TDecidedFile& decidedFile,
                         const TPathHook& before) {
    const TFileStamp& decided = decidedFile.Stamp;
    const QByteArray partName = QFile::encodeName(part);
    const QByteArray target = QFile::encodeName(path);
    TFileStamp now;
    if (KindOf(path, now) != TPathKind::Regular || now != decided)
        return TReplaced::ChangedHere;
    if (before)
        before(path);
    if (!ExchangeNames(partName, target)) {
        if (errno != EINVAL && errno != ENOSYS)
            return TReplaced::Failed;
        return ::rename(partName.constData(), target.constData()) == 0 ? TReplaced::Done : TReplaced::Failed;
    }
    if (HoldsDecidedBytes(part, decidedFile.Hash)) {
        ::unlink(partName.constData());
        return TReplaced::Done;
    }
    if (!ExchangeNames(partName, target))
        qWarning("KX Sync: Gespeicherter Beleg nicht zurückgetauscht: %s", qUtf8Printable(part));
    return TReplaced::ChangedHere;
}

// Gives the whole file at part the name path, where no file may be.
TReplaced PlaceNewChecked(const QString& part, const QString& path, const TPathHook& before) {
    TFileStamp now;
    if (KindOf(path, now) != TPathKind::Missing)
        return TReplaced::ChangedHere;
    if (before)
        before(path);
    if (RenameNew(part, path))
        return TReplaced::Done;
    return KindOf(path, now) != TPathKind::Missing ? TReplaced::ChangedHere : TReplaced::Failed;
}

// A received receipt is written under a temporary name in its own folder and takes its name only once
// every byte is on the disk: a run killed mid-way leaves the temporary file, never a truncated receipt.
// What lies at that name already is never written over, as it may hold what an exchange moved out of
// the receipt's name (TKXReceiptSync::SettleLeftover settles it first): the placement fails then. It
// takes the place of the file stamped decided (ReplaceChecked), or (decided null) of none; the name's
// entry itself is replaced, never what a link there would point to. placed gets the stamp of the
// placed file, or none should a save have replaced it already.
TReplaced PlaceReceipt(const QString& path, const QByteArray& bytes, const TDecidedFile* decided,
                       const TPlaceHooks& hooks, TFileStamp& placed) {
    const QString part = path + KPartSuffix;
    const QByteArray partName = QFile::encodeName(part);
    TFileStamp written;
    if (!WriteNewFile(part, bytes, written))
        return TReplaced::Failed;
    const TReplaced outcome = decided ? ReplaceChecked(part, path, *decided, hooks.BeforeReplace)
                                      : PlaceNewChecked(part, path, hooks.BeforeReplace);
    TFileStamp now;
    if (outcome != TReplaced::Done) {
        // Only the file written here goes: after a failed exchange back it could be the user's.
        if (KindOf(part, now) == TPathKind::Regular && SameFileMoved(now, written))
            ::unlink(partName.constData());
        return outcome;
    }
    if (hooks.AfterPlace)
        hooks.AfterPlace(path);
    placed = KindOf(path, now) == TPathKind::Regular && SameFileMoved(now, written) ? now : TFileStamp{};
    return outcome;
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

// One receipt in one run: gathers what DecideReceiptStep weighs (the file here, what this device last
// placed or sent, the row's version, the store's object of it) and takes the step it names. Every step
// leaves a state that a later run settles without losing a version: an object goes up under a name of
// its own before the row names it, a copy is noted and whole before the file under the name is replaced,
// and the mark is written last. Lives for one receipt on the run's thread; references the engine, the
// row, the mark, the listing and the result, which outlive it.
class TKXReceiptSync {
public:
    TKXReceiptSync(TKXSyncEngine& engine, const TKXSyncAttachmentRow& row, const TKXReceiptMark* mark,
                   const std::set<QString>& stored, TKXSyncResult& result)
        : E(engine), FRow(row), FMark(mark), FStored(stored), FResult(result) {}

    // Settles the receipt whose file lies at path; true when the row got a new version.
    bool Run(const QString& path);
    // The same for a receipt whose row another device deleted: the file at path is kept aside as a
    // conflict copy when it holds an edit the deleting device did not know.
    void RunDeleted(const QString& path) {
        FDeleted = true;
        Run(path);
    }

private:
    void Weigh();
    void WeighOnce();
    void SettleLeftover(const QString& path);
    bool HeldElsewhere(const QString& part);
    void Settle();
    void ForgetFileHere();
    void Gather();
    void ReadLocal();
    void Fetch();
    void Take(const TKXReceiptDecision& decision);
    void Upload();
    void SendNew(const TKXReceiptDecision& decision);
    void Place();
    void KeepOwnAndPlace();
    void KeepStoredBeside();
    void Reassert();
    void PutVersion(const TKXReceiptVersion& version);
    QString KeepCopy(const QByteArray* bytes);
    void KeepLeftover(const QString& part);
    QString MakeCopy(const QByteArray* written, const std::function<bool(const QString& copyPath)>& make);
    bool MoveAside(const QString& copyPath);
    void Trash();
    QString KnownHash() const;
    TFileStamp HereStamp() const;
    bool LearnDecidedFile(TDecidedFile& decided);
    QString NewVersionTime() const;
    QString Label() const { return ReceiptLabel(FRow, FRow.FileName); }
    void LeaveOut(const char* reason);
    void Remember(const TKXReceiptVersion& version, const TFileStamp& stamp, const QString& hash);
    void WriteVersion(int64_t size, const TKXReceiptVersion& version, const TFileStamp& stamp,
                      const QString& hash);

    TKXSyncEngine& E;
    const TKXSyncAttachmentRow& FRow;
    const TKXReceiptMark* FMark;
    const std::set<QString>& FStored;
    TKXSyncResult& FResult;
    QString FPath;
    TKXReceiptFacts F;
    TFileStamp FLocal;     // as looked at
    TFileStamp FReadStamp; // as read
    QByteArray FBytes;
    TKXSyncContainer FRemote;
    // Why the row's stored version cannot be used, when F.Fetch says Damaged.
    const char* FStoredProblem = KReceiptDamaged;
    bool FDeleted = false;
    bool FNewVersion = false;
    bool FChangedHere = false; // a step found the file here saved anew and left it under its name
};

namespace {

// How often one run weighs a receipt the user saves into again and again while a step replaces it.
constexpr int KMaxReceiptWeighings = 3;

} // namespace

bool TKXReceiptSync::Run(const QString& path) {
    FPath = path;
    // Something that is no file at one of this receipt's objects leaves only this receipt out.
    try {
        Weigh();
    } catch (const EKXSyncNotAFile& error) {
        qWarning("KX Sync: %s", qUtf8Printable(error.UserMessage()));
        LeaveOut(KReceiptNotAFileStored);
    }
    return FNewVersion;
}

void TKXReceiptSync::Weigh() {
    WeighOnce();
    // A save that landed while a step replaced the file stayed under its name: it is the user's change,
    // weighed again in this run against what the row names.
    for (int weighing = 1; FChangedHere && weighing < KMaxReceiptWeighings; ++weighing) {
        qWarning("KX Sync: Beleg während des Abgleichs gespeichert: %s", qUtf8Printable(FRow.FileName));
        ForgetFileHere();
        WeighOnce();
    }
    // Saved again on every weighing: the next run takes it up.
    if (FChangedHere)
        LeaveOut(KReceiptSavedMeanwhile);
}

// What a killed run (or an exchange that could not be undone) left beside the receipt is settled first,
// whatever step the decision then takes.
void TKXReceiptSync::WeighOnce() {
    FChangedHere = false;
    Gather();
    SettleLeftover(FPath);
    Settle();
}

// The part file beside path holds what a run wrote (whole or in part) before it gave it a name, or what
// an exchange moved out of that name: possibly a save of the user that landed right before it. It goes
// only when its bytes are held elsewhere; bytes known nowhere are the user's and stay as a conflict
// copy. Anything else at its name is left as it is, and a placement there fails, named.
void TKXReceiptSync::SettleLeftover(const QString& path) {
    const QString part = path + KPartSuffix;
    TFileStamp stamp;
    if (KindOf(part, stamp) != TPathKind::Regular)
        return;
    if (HeldElsewhere(part)) {
        ::unlink(QFile::encodeName(part).constData());
        return;
    }
    qWarning("KX Sync: Übrig gebliebene Teildatei wird Konfliktkopie: %s", qUtf8Printable(part));
    KeepLeftover(part);
}

// Whether the file's bytes are held where this device has them again: the version the mark names, the
// row's version, the file under the receipt's name, or the stored object of the row's version (fetched
// for this). Of the stored object its start is enough: a run killed while it wrote the part left that.
bool TKXReceiptSync::HeldElsewhere(const QString& part) {
    const QString hash = HashOfPlainFile(part);
    if (hash.isEmpty())
        return false;
    if (hash == F.MarkedHash() || (F.RowVersion.IsMade() && hash == F.RowVersion.Hash) ||
        hash == HashOfPlainFile(FPath))
        return true;
    if (F.Fetch == TKXReceiptFetch::NotFetched && F.RowObjectListed && F.RowVersionValid)
        Fetch();
    if (F.Fetch != TKXReceiptFetch::Fetched)
        return false;
    QByteArray bytes;
    TFileStamp read;
    return ReadPlainFile(part, FRemote.Blob.size(), bytes, read) == TFileRead::Read &&
           FRemote.Blob.startsWith(bytes);
}

void TKXReceiptSync::Settle() {
    // Each fact is asked for once, so the decision ends after at most two of them.
    for (int round = 0; round < 3; ++round) {
        const TKXReceiptDecision decision = FDeleted ? DecideDeletedReceiptStep(F) : DecideReceiptStep(F);
        if (decision.Step == TKXReceiptStep::ReadLocal && F.Read == TKXReceiptRead::NotRead) {
            ReadLocal();
        } else if (decision.Step == TKXReceiptStep::Fetch && F.Fetch == TKXReceiptFetch::NotFetched) {
            Fetch();
        } else {
            Take(decision);
            break;
        }
    }
}

// What the run knew of the file here goes; what it fetched of the row's version still holds.
void TKXReceiptSync::ForgetFileHere() {
    TKXReceiptFacts facts;
    facts.Fetch = F.Fetch;
    facts.StoredHash = F.StoredHash;
    facts.StoredSize = F.StoredSize;
    F = std::move(facts);
    FLocal = {};
    FReadStamp = {};
    FBytes.clear();
}

void TKXReceiptSync::Gather() {
    F.Device = E.FDeviceId;
    switch (KindOf(FPath, FLocal)) {
    case TPathKind::Missing:
        F.File = TKXReceiptFile::Missing;
        break;
    case TPathKind::Other:
        F.File = TKXReceiptFile::NotRegular;
        break;
    case TPathKind::Regular:
        F.File = TKXReceiptFile::Regular;
        F.LocalChangedMs = FLocal.MtimeNs / 1000000;
        break;
    }
    F.RowKnown = FRow.Known;
    F.RowVersionValid = TKXReceiptVersion::Parse(FRow.Version, F.RowVersion) &&
                        F.RowVersion.Kind != TKXReceiptVersion::TKind::Unknown;
    F.RowSize = FRow.Size;
    F.RowAboveLimit = FRow.Size > E.MaxAttachmentBytes;
    F.RowObjectListed = FStored.count(ReceiptObjectName(FRow.Id, F.RowVersion)) > 0;
    if (!FMark)
        return;
    F.HasMark = true;
    F.MarkHash = FMark->Hash;
    // A mark of the earlier form that does not name the row's first version is known only by its bytes.
    const bool legacyFirst = MarkNamesFirstOfRow(*FMark, FRow);
    if (legacyFirst || !TKXReceiptVersion::Parse(FMark->Version, F.MarkVersion)) {
        F.MarkVersion = {};
        if (!legacyFirst)
            F.MarkVersion.Kind = TKXReceiptVersion::TKind::Unknown;
    }
    F.MarkObjectListed = FStored.count(ReceiptObjectName(FRow.Id, F.MarkVersion)) > 0;
    F.StampAsMarked = F.File == TKXReceiptFile::Regular && FMark->Size >= 0 && StampOf(*FMark) == FLocal;
}

void TKXReceiptSync::ReadLocal() {
    switch (ReadPlainFile(FPath, E.MaxAttachmentBytes, FBytes, FReadStamp)) {
    case TFileRead::Read:
        F.Read = TKXReceiptRead::Read;
        F.LocalHash = Sha256Hex(FBytes);
        F.LocalSize = FBytes.size();
        F.LocalChangedMs = FReadStamp.MtimeNs / 1000000;
        F.StampAsMarked = FMark && FMark->Size >= 0 && StampOf(*FMark) == FReadStamp;
        break;
    case TFileRead::TooLarge:
        F.Read = TKXReceiptRead::TooLarge;
        break;
    case TFileRead::Unreadable:
        F.Read = TKXReceiptRead::Unreadable;
        break;
    }
}

// A stored object that does not decode is damaged; so is one of a version whose bytes it does not hold
// (DecideReceiptStep tells that from the hash).
void TKXReceiptSync::Fetch() {
    QByteArray bytes;
    try {
        bytes = E.FStore->Get(ReceiptObjectName(FRow.Id, F.RowVersion));
    } catch (const EKXSyncNotFound&) {
        F.Fetch = TKXReceiptFetch::Gone;
        return;
    } catch (const EKXSyncNotAFile& error) {
        qWarning("KX Sync: %s", qUtf8Printable(error.UserMessage()));
        FStoredProblem = KReceiptNotAFileStored;
        F.Fetch = TKXReceiptFetch::Damaged;
        return;
    }
    try {
        FRemote = DecodeContainer(E.Keys().EncKey, bytes);
    } catch (const EKXSyncCancelled&) {
        throw;
    } catch (const EKXError& error) {
        qWarning("KX Sync: %s: %s", qUtf8Printable(FRow.FileName), qUtf8Printable(error.UserMessage()));
        F.Fetch = TKXReceiptFetch::Damaged;
        return;
    }
    F.Fetch = TKXReceiptFetch::Fetched;
    F.StoredHash = Sha256Hex(FRemote.Blob);
    F.StoredSize = FRemote.Blob.size();
}

void TKXReceiptSync::Take(const TKXReceiptDecision& decision) {
    switch (decision.Step) {
    case TKXReceiptStep::ReadLocal:
    case TKXReceiptStep::Fetch:
    case TKXReceiptStep::Settled:
        return;
    case TKXReceiptStep::Remember:
        return Remember(F.RowVersion, HereStamp(), KnownHash());
    case TKXReceiptStep::Upload:
        return Upload();
    case TKXReceiptStep::SendNew:
        return SendNew(decision);
    case TKXReceiptStep::Place:
        return Place();
    case TKXReceiptStep::KeepOwnAndPlace:
        return KeepOwnAndPlace();
    case TKXReceiptStep::KeepStoredBeside:
        return KeepStoredBeside();
    case TKXReceiptStep::Reassert:
        return Reassert();
    case TKXReceiptStep::SkipNotFile:
        return LeaveOut(KReceiptNotAFile);
    case TKXReceiptStep::SkipDamaged:
        return LeaveOut(FStoredProblem);
    case TKXReceiptStep::SkipTooLarge:
        return LeaveOut(KReceiptTooLarge);
    case TKXReceiptStep::SkipUnreadable:
        return LeaveOut(KReceiptUnreadable);
    case TKXReceiptStep::SkipUnfit:
        return LeaveOut(KReceiptDamaged);
    case TKXReceiptStep::SkipWaiting:
        return LeaveOut(KReceiptWaiting);
    case TKXReceiptStep::SkipBadVersion:
        return LeaveOut(KReceiptNewerVersion);
    case TKXReceiptStep::KeepOwn:
        KeepCopy(nullptr);
        return;
    case TKXReceiptStep::Trash:
        return Trash();
    }
}

void TKXReceiptSync::LeaveOut(const char* reason) {
    E.LeaveOutReceipt(Label(), FRow.FileName, reason, FResult);
}

// The hash of the file here as far as this run knows it.
QString TKXReceiptSync::KnownHash() const {
    if (F.Read == TKXReceiptRead::Read)
        return F.LocalHash;
    if (F.Fetch == TKXReceiptFetch::Fetched)
        return F.StoredHash;
    return F.MarkedHash();
}

TFileStamp TKXReceiptSync::HereStamp() const {
    return F.Read == TKXReceiptRead::Read ? FReadStamp : FLocal;
}

// The stamp and the bytes' hash of the file here that the decision was made on, for the check after a
// step moved it: the bytes read, those the mark names for a file as marked, or (neither known, as for a
// file above the upload limit) its bytes read now while it still lies as looked at. False, with the
// file to be weighed again, when it no longer does.
bool TKXReceiptSync::LearnDecidedFile(TDecidedFile& decided) {
    decided.Stamp = HereStamp();
    if (F.Read == TKXReceiptRead::Read) {
        decided.Hash = F.LocalHash;
        return true;
    }
    const QString marked = F.MarkedHash();
    if (F.StampAsMarked && !marked.isEmpty()) {
        decided.Hash = marked;
        return true;
    }
    decided.Hash = HashOfPlainFile(FPath);
    TFileStamp after;
    if (!decided.Hash.isEmpty() && KindOf(FPath, after) == TPathKind::Regular && after == decided.Stamp)
        return true;
    FChangedHere = true;
    return false;
}

// The row's version is missing in the store, and the file here holds it: it goes up under its name.
// Before the first version's name is written, the mark says which bytes go there: should this put land
// late, after the file changed, the next run sends the change as a new version instead of writing other
// bytes under that name.
void TKXReceiptSync::Upload() {
    if (F.RowVersion.IsMade() && F.LocalHash != F.RowVersion.Hash) {
        FChangedHere = true; // saved since it was looked at: weighed again
        return;
    }
    if (F.RowVersion.IsFirst())
        Remember(F.RowVersion, {}, F.LocalHash);
    PutVersion(F.RowVersion);
    Remember(F.RowVersion, FReadStamp, F.LocalHash);
    ++FResult.AttUp;
}

void TKXReceiptSync::PutVersion(const TKXReceiptVersion& version) {
    TKXSyncContainer content;
    content.SetMeta(QStringLiteral("type"), QStringLiteral("attachment"));
    content.SetMeta(QStringLiteral("file_name"), FRow.FileName);
    content.SetMeta(QStringLiteral("sha256"), F.LocalHash);
    content.SetMeta(QStringLiteral("version"), version.Text());
    content.SetMeta(QStringLiteral("device"), E.FDeviceId);
    // The first package of this device that may name it, so that no device's compaction removes it
    // before that package has been applied there: the row's version went out with a package already
    // sent, any other goes out with the next one.
    const int64_t sent = E.Setting(KSeq, QStringLiteral("0")).toLongLong();
    const bool rowOut =
        FRow.Known && ReceiptObjectName(FRow.Id, version) == ReceiptObjectName(FRow.Id, F.RowVersion);
    content.SetMeta(KReceiptNamedFrom, QString::number(rowOut ? sent : sent + 1));
    content.Blob = FBytes;
    E.FStore->Put(ReceiptObjectName(FRow.Id, version), EncodeContainer(E.Keys().EncKey, content));
}

// The file here as a new version under a name of its own; the row names it, with its size and a new
// updated_at, once the object is stored, so no device looks for a version before it can fetch it.
void TKXReceiptSync::SendNew(const TKXReceiptDecision& decision) {
    if (decision.KeepStoredCopy && KeepCopy(&FRemote.Blob).isEmpty())
        return;
    const TKXReceiptVersion version =
        TKXReceiptVersion::Next(decision.BaseKnown ? &decision.Base : nullptr, F.LocalChangedMs, F.LocalHash,
                                RandomHex(8), E.FDeviceId);
    PutVersion(version);
    WriteVersion(FBytes.size(), version, FReadStamp, F.LocalHash);
    ++FResult.AttUp;
}

void TKXReceiptSync::Place() {
    // The folders just made must still lead where the name says.
    if (!MakeReceiptFolders(E.FAttachmentRoot, FRow.FileName) || E.AttachmentPath(FRow.FileName) != FPath)
        return LeaveOut(KReceiptNotStored);
    TDecidedFile decided;
    const bool replaces = F.File == TKXReceiptFile::Regular;
    if (replaces && !LearnDecidedFile(decided))
        return;
    TFileStamp placed;
    const TReplaced outcome = PlaceReceipt(FPath, FRemote.Blob, replaces ? &decided : nullptr,
                                           {E.FBeforeReceiptReplace, E.FAfterReceiptPlace}, placed);
    FChangedHere = outcome == TReplaced::ChangedHere;
    // Not written here (a folder at the name of its part file, no room, no right to write): named.
    if (outcome == TReplaced::Failed)
        return LeaveOut(KReceiptNotStored);
    if (outcome != TReplaced::Done)
        return;
    Remember(F.RowVersion, placed, F.StoredHash);
    ++FResult.AttDown;
}

// The file here lost to the row's version: it moves to a conflict copy, which frees the name.
void TKXReceiptSync::KeepOwnAndPlace() {
    if (KeepCopy(nullptr).isEmpty())
        return;
    F.File = TKXReceiptFile::Missing;
    Place();
}

// The file here cannot travel and is the later change: the row's version is kept beside it. The mark
// names the row's version without a file, so the file here stays a change while it differs.
void TKXReceiptSync::KeepStoredBeside() {
    LeaveOut(KReceiptTooLarge);
    if (!KeepCopy(&FRemote.Blob).isEmpty())
        Remember(F.RowVersion, {}, F.StoredHash);
}

// This device's own version is the later change, but the row names one made without knowing it: the
// row names the own version again (its object put again should it be gone).
void TKXReceiptSync::Reassert() {
    if (!F.MarkObjectListed) {
        if (F.Read != TKXReceiptRead::Read || F.LocalHash != F.MarkVersion.Hash)
            return;
        PutVersion(F.MarkVersion);
        ++FResult.AttUp;
    }
    const TFileStamp here = HereStamp();
    WriteVersion(here.Size, F.MarkVersion, here, KnownHash());
}

// Keeps the stored file's bytes, or (bytes null) the file here, under the first free conflict copy
// name, and returns that name; empty when none was made. The file here is moved, never copied: the name
// is then free for the stored file. A file here saved anew since the decision stays under its name and
// is weighed again.
QString TKXReceiptSync::KeepCopy(const QByteArray* bytes) {
    return MakeCopy(bytes, [&](const QString& copyPath) {
        if (!bytes)
            return MoveAside(copyPath);
        TFileStamp placed;
        return PlaceReceipt(copyPath, *bytes, nullptr, {}, placed) == TReplaced::Done;
    });
}

// The file of a receipt another device deleted goes where the deleting device's went: into the trash
// under its name, with the local time before its extension where that name is taken (as the program's
// own deletion names it). Moved as a conflict copy is, so a save made meanwhile stays under its name and
// is weighed again.
void TKXReceiptSync::Trash() {
    const QString name = QStringLiteral("_geloescht/") + FRow.FileName;
    QString path = E.AttachmentPath(name);
    if (path.isEmpty() || !MakeReceiptFolders(E.FAttachmentRoot, name))
        return;
    TFileStamp there;
    if (KindOf(path, there) != TPathKind::Missing) {
        const QString leaf = QFileInfo(path).fileName();
        const qsizetype dot = leaf.lastIndexOf(QLatin1Char('.'));
        const qsizetype cut = dot > 0 ? path.size() - (leaf.size() - dot) : path.size();
        const QString stamp = QDateTime::fromMSecsSinceEpoch(E.FClock())
                                  .toLocalTime()
                                  .toString(QStringLiteral("yyyyMMddHHmmss"));
        path = path.left(cut) + QLatin1Char('_') + stamp + path.mid(cut);
    }
    MoveAside(path);
}

// A leftover part file moves, whole, to the first free conflict copy name.
void TKXReceiptSync::KeepLeftover(const QString& part) {
    MakeCopy(nullptr, [&](const QString& copyPath) { return RenameNew(part, copyPath); });
}

// Makes a conflict copy with make at the first free conflict copy name and returns that name; empty
// when none was made. The copy is noted before it is made, so that a run killed after making it still
// has it named, and the note goes again when it could not be made. A copy written of bytes (written
// not null) is made only where a part file a killed run left at its name was settled; a copy of the
// same bytes a killed run left is taken again, so a repeated run makes no second one. A copy that
// cannot be made (no right to write, no room) leaves the receipt out, named, and its marks as they
// were, so the next run tries again.
QString TKXReceiptSync::MakeCopy(const QByteArray* written,
                                 const std::function<bool(const QString& copyPath)>& make) {
    for (int number = 1; number <= KMaxConflictCopies; ++number) {
        const QString name = ConflictCopyName(FRow.FileName, number);
        const QString path = E.AttachmentPath(name);
        if (path.isEmpty())
            break;
        TFileStamp there;
        const TPathKind kind = KindOf(path, there);
        if (kind == TPathKind::Regular && written && there.Size == written->size()) {
            QByteArray existing;
            TFileStamp read;
            if (ReadPlainFile(path, there.Size, existing, read) == TFileRead::Read && existing == *written) {
                E.NoteConflictCopy(name, ReceiptLabel(FRow, name));
                return name;
            }
        }
        if (kind != TPathKind::Missing)
            continue;
        // A part file a killed run left at this name goes first; kept, it takes the name itself.
        if (written) {
            SettleLeftover(path);
            if (KindOf(path, there) != TPathKind::Missing)
                continue;
        }
        const QString label = ReceiptLabel(FRow, name);
        E.NoteConflictCopy(name, label);
        if (make(path))
            return name;
        const bool taken = KindOf(path, there) != TPathKind::Missing;
        if (!taken)
            E.ForgetConflictCopy(name, label);
        if (FChangedHere)
            return {};
        // Another file took the name in between: the next one. Else no copy can be made here now.
        if (!taken)
            break;
    }
    LeaveOut(KReceiptNotStored);
    return {};
}

// Moves the file here, still the one the decision was made on, to the free name copyPath. What was
// moved is checked after by its bytes: a save that landed between the last look and the move goes back
// under its name, or stays as this copy, named, should a newer file have taken the name meanwhile.
bool TKXReceiptSync::MoveAside(const QString& copyPath) {
    TDecidedFile decided;
    if (!LearnDecidedFile(decided))
        return false;
    TFileStamp now;
    if (KindOf(FPath, now) != TPathKind::Regular || now != decided.Stamp) {
        FChangedHere = true;
        return false;
    }
    if (E.FBeforeReceiptReplace)
        E.FBeforeReceiptReplace(FPath);
    if (!RenameNew(FPath, copyPath)) {
        FChangedHere = KindOf(FPath, now) != TPathKind::Regular;
        return false;
    }
    if (HoldsDecidedBytes(copyPath, decided.Hash))
        return true;
    FChangedHere = true;
    RenameNew(copyPath, FPath);
    return false;
}

// A time the row never had: the engine's time as rows store it, past the row's own.
QString TKXReceiptSync::NewVersionTime() const {
    const int64_t now = E.FClock();
    const int64_t row = IsoToUnixMs(FRow.UpdatedAt);
    return IsoOfMs(now / 1000 > row / 1000 ? now : row + 1000);
}

void TKXReceiptSync::Remember(const TKXReceiptVersion& version, const TFileStamp& stamp,
                              const QString& hash) {
    const TKXStoreLock lock(E.FDb);
    TKXSyncLedger(E.FDb).SetReceiptMark(FRow.Id, MarkOf(version, stamp, hash));
}

// The row's new version and the mark in one transaction: a killed run leaves both or neither.
void TKXReceiptSync::WriteVersion(int64_t size, const TKXReceiptVersion& version, const TFileStamp& stamp,
                                  const QString& hash) {
    TKXSyncLedger ledger(E.FDb);
    {
        const TKXStoreLock lock(E.FDb);
        RunInTransaction(E.FDb, [&] {
            ledger.SetAttachmentFile(FRow.Id, size, NewVersionTime(), version.Text());
            ledger.SetReceiptMark(FRow.Id, MarkOf(version, stamp, hash));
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
    std::vector<TKXSyncObject> listed;
    if (ledger.AnyAttachments())
        listed = FStore->List(QStringLiteral("att/"));
    std::set<QString> stored;
    for (const TKXSyncObject& object : listed)
        stored.insert(object.Name);
    const int64_t total = static_cast<int64_t>(rows.size());
    int64_t number = 0;
    bool newVersions = false;
    FSkipped.clear();
    for (const TKXSyncAttachmentRow& row : rows) {
        CheckCancel();
        ReportProgress(TKXSyncPhase::spAttachments, Tr(KPrAttachments), ++number, total);
        const QString path = AttachmentPath(row.FileName);
        if (path.isEmpty() || !IsValidObjectName(ReceiptObjectName(row.Id, {}))) {
            LeaveOutReceipt(ReceiptLabel(row, row.FileName), row.FileName, KReceiptNotStored, result);
            continue;
        }
        const auto mark = marks.find(row.Id);
        TKXReceiptSync receipt(*this, row, mark != marks.end() ? &mark->second : nullptr, stored, result);
        newVersions = receipt.Run(path) || newVersions;
    }
    // Before their marks go: a mark tells whether the file here is what this device placed or sent.
    for (const TKXSyncAttachmentRow& row : ledger.MarkedDeletedAttachments()) {
        CheckCancel();
        const QString path = AttachmentPath(row.FileName);
        const auto mark = marks.find(row.Id);
        if (path.isEmpty() || mark == marks.end() || !IsValidObjectName(ReceiptObjectName(row.Id, {})))
            continue;
        TKXReceiptSync(*this, row, &mark->second, stored, result).RunDeleted(path);
    }
    // Kept for the status, so the page names them until a run finds them whole.
    const QString skipped = FSkipped.join(QLatin1Char('\n'));
    if (Setting(KSkipped) != skipped)
        SetSetting(KSkipped, skipped);
    {
        const TKXStoreLock lock(FDb);
        ledger.DropStaleReceiptMarks();
    }
    CompactReceipts(listed);
    NoteConflictCopy({}, {});
    NameNewConflictCopies(result);
    // Kept for the status, so the page names them until a run finds them gone or small enough.
    const QString tooLarge = result.AttTooLarge.join(QLatin1Char('\n'));
    if (Setting(KTooLarge) != tooLarge)
        SetSetting(KTooLarge, tooLarge);
    return newVersions;
}

// Every way a run leaves a receipt as it was ends here, so none is left without a word: in the result
// and, once the receipts are done, in the status. A receipt above the upload limit goes to its own
// list; one that waits for another device's file is no failure and is not logged.
void TKXSyncEngine::LeaveOutReceipt(const QString& label, const QString& fileName, const char* reason,
                                    TKXSyncResult& result) {
    if (reason == KReceiptTooLarge) {
        if (!result.AttTooLarge.contains(label))
            result.AttTooLarge << label;
        return;
    }
    if (reason != KReceiptWaiting)
        qWarning("KX Sync: Beleg ausgelassen (%s): %s", reason, qUtf8Printable(fileName));
    const QString line = label.simplified() + QLatin1Char('\t') + QString::fromUtf8(reason);
    if (FSkipped.contains(line))
        return;
    FSkipped << line;
    result.AttSkipped << label + QStringLiteral(": ") + Tr(reason);
}

// Kept at once, also among the copies no run has named yet, so that a copy a killed run made is named
// by the next run. A stored file name holds no control character, and a label is one line.
void TKXSyncEngine::NoteConflictCopy(const QString& name, const QString& label) {
    QStringList lines;
    for (const QString& line : Setting(KConflictCopies).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString copy = line.section(QLatin1Char('\t'), 0, 0);
        if (copy != name && IsConflictCopyThere(copy))
            lines << line;
    }
    const QString noted = name + QLatin1Char('\t') + label.simplified();
    if (!name.isEmpty())
        lines << noted;
    const QString value = lines.join(QLatin1Char('\n'));
    if (Setting(KConflictCopies) != value)
        SetSetting(KConflictCopies, value);
    if (name.isEmpty())
        return;
    QStringList unnamed = Setting(KUnnamedCopies).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!unnamed.contains(noted))
        SetSetting(KUnnamedCopies, (unnamed << noted).join(QLatin1Char('\n')));
}

// A copy noted before it was made that could not be made goes from both lists again.
void TKXSyncEngine::ForgetConflictCopy(const QString& name, const QString& label) {
    const QString noted = name + QLatin1Char('\t') + label.simplified();
    for (const QString& key : {KConflictCopies, KUnnamedCopies}) {
        QStringList lines = Setting(key).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.removeAll(noted) > 0)
            SetSetting(key, lines.join(QLatin1Char('\n')));
    }
}

// The copies made since a run last named them, in this run's result; the run's end forgets them.
void TKXSyncEngine::NameNewConflictCopies(TKXSyncResult& result) {
    for (const QString& line : Setting(KUnnamedCopies).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString label = line.section(QLatin1Char('\t'), 1);
        if (IsConflictCopyThere(line.section(QLatin1Char('\t'), 0, 0)) &&
            !result.AttConflictCopies.contains(label))
            result.AttConflictCopies << label;
    }
}

bool TKXSyncEngine::IsConflictCopyThere(const QString& fileName) const {
    const QString path = AttachmentPath(fileName);
    return !path.isEmpty() && QFileInfo(path).isFile() && !QFileInfo(path).isSymLink();
}

} // namespace kx
