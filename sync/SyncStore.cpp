#include "sync/SyncStore.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "sync/Texts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kx {

namespace {

const char* const KInvalidName = "Ungültiger Objektname: %1";
const char* const KNotFound = "Nicht vorhanden: %1";
const char* const KLinkInside = "Verknüpfung im Sync-Ordner nicht erlaubt: %1";
const char* const KStoreTooLarge = "Sync-Objekt zu groß: %1 (%2 Bytes)";
const char* const KNotAFile = "Sync-Objekt ist keine Datei: %1";
// The object's name and the file system's own message are the details.
const char* const KObjectFailure = "Sync-Objekt nicht zugänglich: %1 (%2)";

bool IsNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.' || u == '_' || u == '/';
}

struct TRegistry {
    std::mutex Lock;
    QHash<QString, TKXSyncStoreFactory> Factories;
};

TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

QString ModifiedTag(qint64 size, const QDateTime& modified) {
    return QString::number(size) + QLatin1Char('-') + modified.toString(QStringLiteral("yyyyMMddhhmmsszzz"));
}

// Every failure names its object: the user has to find it in a folder that several devices share.
[[noreturn]] void RaiseObjectError(const QString& name, const QString& message) {
    throw EKXSyncNetwork(QString::fromUtf8(KObjectFailure), {name, message});
}

[[noreturn]] void RaiseFileError(const QString& name, const QFile& file) {
    RaiseObjectError(name, file.errorString());
}

[[noreturn]] void RaiseErrno(const QString& name) {
    RaiseObjectError(name, QString::fromLocal8Bit(strerror(errno)));
}

// A folder at an object's name can be neither replaced nor removed like a file.
[[noreturn]] void RaiseNotAFile(const QString& name) {
    throw EKXSyncNotAFile(QString::fromUtf8(KNotAFile), {name});
}

bool IsFolderAt(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every object's name ends in an extension ("space.json", "pk/<device>/0000000001.kxp"); the folders
// that hold objects (pk, a device's folder, snap, dev, att) never have one. So a folder or a link at a
// name with one stands where an object belongs.
bool HasExtension(const QString& name) {
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1).lastIndexOf(QLatin1Char('.')) > 0;
}

// An open file descriptor, closed with the object; errno survives the close.
class TKXFileHandle {
public:
    explicit TKXFileHandle(int fd) : FFd(fd) {}
    TKXFileHandle(TKXFileHandle&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    // The handle held before goes with other.
    TKXFileHandle& operator=(TKXFileHandle&& other) noexcept {
        std::swap(FFd, other.FFd);
        return *this;
    }
    ~TKXFileHandle() {
        if (FFd >= 0) {
            const int error = errno;
            ::close(FFd);
            errno = error;
        }
    }
    TKXFileHandle(const TKXFileHandle&) = delete;
    TKXFileHandle& operator=(const TKXFileHandle&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

// Opened without waiting and judged by what was opened: a FIFO opened for reading waits for a writer
// and a device may wait for its line, so O_NONBLOCK lets the open return at once; fstat then tells
// what the very file opened is (a check by name before the open could be raced by a swap). A socket
// does not open at all (ENXIO). Reads of the regular file then block as usual.
TKXFileHandle OpenRegularFile(const QString& path, const QString& name, struct stat& info) {
    TKXFileHandle file(::open(QFile::encodeName(path).constData(),
                              O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Fd() < 0 && errno == ELOOP)
        throw EKXSync(QString::fromUtf8(KLinkInside), {name});
    if (file.Fd() < 0 && errno == ENOENT)
        throw EKXSyncNotFound(QString::fromUtf8(KNotFound), {name});
    if (file.Fd() < 0 && errno == ENXIO)
        RaiseNotAFile(name);
    if (file.Fd() < 0)
        RaiseErrno(name);
    if (::fstat(file.Fd(), &info) != 0)
        RaiseErrno(name);
    if (!S_ISREG(info.st_mode))
        RaiseNotAFile(name);
    const int flags = ::fcntl(file.Fd(), F_GETFL);
    if (flags < 0 || ::fcntl(file.Fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        RaiseErrno(name);
    return file;
}

// The prefix of the receipts' objects, the one kind bound by the upload limit.
const QString KReceiptPrefix = QStringLiteral("att/");

const QString KTemporarySuffix = QStringLiteral(".tmp");

// The name of the file a put writes before it renames it: "<object name>.<thread id>.tmp".
bool IsPutTemporary(const QString& name) {
    if (!name.endsWith(KTemporarySuffix))
        return false;
    const QString written = name.chopped(KTemporarySuffix.size());
    const qsizetype dot = written.lastIndexOf(QLatin1Char('.'));
    const QString thread = written.mid(dot + 1);
    return dot > 0 && !thread.isEmpty() &&
           std::all_of(thread.begin(), thread.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }) &&
           IsValidObjectName(written.left(dot));
}

// How long a put's file must lie unchanged before it counts as the leftover of a killed put: far
// longer than any put takes, so that one another device has in progress in a shared folder goes on.
constexpr qint64 KStaleTemporaryMs = qint64{60} * 60 * 1000;

qint64 UnixMsOf(const struct timespec& time) {
    return qint64{time.tv_sec} * 1000 + time.tv_nsec / 1000000;
}

// Removes the regular file at a put's temporary name below the root once neither its bytes nor its
// entry changed for KStaleTemporaryMs by the program clock (the change time counts too: a sync client
// that copies another device's file may keep its modification time). The folders on the way are
// opened one by one without following a link, so nothing outside the root can be reached.
void RemoveIfStaleTemporary(const QString& root, const QString& name) {
    TKXFileHandle folder(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QStringList levels = name.split(QLatin1Char('/'));
    for (qsizetype i = 0; folder.Fd() >= 0 && i + 1 < levels.size(); ++i)
        folder = TKXFileHandle(::openat(folder.Fd(), QFile::encodeName(levels[i]).constData(),
                                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const QByteArray leaf = QFile::encodeName(levels.back());
    struct stat info {};
    if (folder.Fd() < 0 || ::fstatat(folder.Fd(), leaf.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return;
    const qint64 changedMs = std::max(UnixMsOf(info.st_mtim), UnixMsOf(info.st_ctim));
    if (TKXClock::NowUnixMs() - changedMs >= KStaleTemporaryMs)
        ::unlinkat(folder.Fd(), leaf.constData(), 0);
}

} // namespace

void RegisterSyncStoreTexts() {
    // clang-format off
    RegisterErrorTexts({
        KInvalidName, "Invalid object name: %1",
        KNotFound, "Not found: %1",
        KLinkInside, "Link inside the sync folder not allowed: %1",
        KStoreTooLarge, "Sync object too large: %1 (%2 bytes)",
        KNotAFile, "Sync object is not a file: %1",
        KObjectFailure, "Sync object not accessible: %1 (%2)",
    });
    // clang-format on
}

bool IsObjectUnusable(const std::exception& error) {
    if (dynamic_cast<const EKXSyncTooLarge*>(&error))
        return true;
    if (!dynamic_cast<const EKXSync*>(&error))
        return false;
    return !dynamic_cast<const EKXSyncNetwork*>(&error) && !dynamic_cast<const EKXSyncAuth*>(&error) &&
           !dynamic_cast<const EKXSyncQuota*>(&error) && !dynamic_cast<const EKXSyncNotFound*>(&error) &&
           !dynamic_cast<const EKXSyncWrongCode*>(&error) && !dynamic_cast<const EKXSyncCancelled*>(&error) &&
           !dynamic_cast<const EKXSyncConflict*>(&error);
}

bool IKXSyncStore::Exists(const QString& name) {
    try {
        Get(name);
        return true;
    } catch (const EKXSyncNotFound&) {
        return false;
    } catch (const EKXSyncCancelled&) {
        throw;
    } catch (const EKXSync& error) {
        // Something stands there, though it cannot be read as an object.
        if (IsObjectUnusable(error))
            return true;
        throw;
    }
}

bool IsValidObjectName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1String("..")) ||
        name.contains(QLatin1String("//")))
        return false;
    return std::all_of(name.begin(), name.end(), IsNameChar);
}

void CheckObjectName(const QString& name) {
    if (!IsValidObjectName(name))
        throw EKXSync(QString::fromUtf8(KInvalidName), {name});
}

void RegisterSyncStore(const QString& kind, TKXSyncStoreFactory factory) {
    TRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    registry.Factories.insert(AsciiLower(kind), std::move(factory));
}

IKXSyncStorePtr CreateSyncStore(const QString& kind, const QString& spaceId) {
    TKXSyncStoreFactory factory;
    {
        TRegistry& registry = Registry();
        std::lock_guard guard(registry.Lock);
        factory = registry.Factories.value(AsciiLower(kind));
    }
    return factory ? factory(spaceId) : nullptr;
}

qint64 ObjectBoundOf(const QString& name) {
    return name.startsWith(KReceiptPrefix) ? SyncContainerBound(KSyncAttachmentLimit) : KSyncObjectBound;
}

QString SyncPlatformName() {
    return QStringLiteral("linux");
}

// The listing names objects by their path below the root, which needs an absolute root to compare with.
TKXFolderSyncStore::TKXFolderSyncStore(const QString& root)
    : FRoot(QDir::cleanPath(QFileInfo(root).absoluteFilePath())) {
    QDir().mkpath(FRoot);
}

// The folders of an object below the root must be real folders: a link planted in a shared folder
// (a linked pk/<device>) would make this device read, write or delete outside it.
QString TKXFolderSyncStore::PathOf(const QString& name) const {
    CheckObjectName(name);
    QString path = FRoot;
    const QStringList levels = name.split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 1 < levels.size(); ++i) {
        path += QLatin1Char('/') + levels[i];
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            break;
        if (S_ISLNK(info.st_mode))
            throw EKXSync(QString::fromUtf8(KLinkInside), {name});
    }
    return FRoot + QLatin1Char('/') + name;
}

std::vector<TKXSyncObject> TKXFolderSyncStore::List(const QString& prefix) {
    std::vector<TKXSyncObject> result;
    const QDir root(FRoot);
    if (!root.exists())
        return result;
    // Links are not followed: a shared folder may hold loops or links that lead out of the space. What
    // is no regular file at an object's name (a FIFO, socket or device; a folder or link at a name with
    // an extension) is listed too, so the run that needs it names it when Get refuses it, rather than
    // going on as if the object were missing. The folders that hold objects are not listed.
    QDirIterator it(FRoot, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString name = root.relativeFilePath(it.filePath());
        if (IsPutTemporary(name))
            RemoveIfStaleTemporary(FRoot, name);
        if (name.endsWith(KTemporarySuffix) || !name.startsWith(prefix) || !IsValidObjectName(name))
            continue;
        // The entry itself, not what a link there leads to.
        struct stat info {};
        if (::lstat(QFile::encodeName(it.filePath()).constData(), &info) != 0)
            continue; // gone since it was seen
        if ((S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)) && !HasExtension(name))
            continue;
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(
            qint64{info.st_mtim.tv_sec} * 1000 + info.st_mtim.tv_nsec / 1000000, Qt::UTC);
        const qint64 size = info.st_size;
        result.push_back({name, size, modified, ModifiedTag(size, modified), S_ISREG(info.st_mode)});
    }
    return result;
}

QByteArray TKXFolderSyncStore::Get(const QString& name) {
    // Opened first and asked why only on failure: a separate existence check can miss an object that
    // another writer is just renaming into place.
    struct stat info {};
    const TKXFileHandle file = OpenRegularFile(PathOf(name), name, info);
    // The size is checked before a byte is read: a huge file planted in a shared folder must not cost
    // its size in memory.
    if (info.st_size > ObjectBoundOf(name))
        throw EKXSyncTooLarge(QString::fromUtf8(KStoreTooLarge), {name, QString::number(info.st_size)});
    QByteArray data(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(file.Fd(), data.data() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseErrno(name);
        if (n == 0)
            break; // shrank meanwhile; a writer renames whole objects into place, so this is what remains
        done += n;
    }
    data.truncate(done);
    return data;
}

bool TKXFolderSyncStore::Exists(const QString& name) {
    struct stat info {};
    if (::lstat(QFile::encodeName(PathOf(name)).constData(), &info) == 0)
        return true;
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    RaiseErrno(name);
}

void TKXFolderSyncStore::Put(const QString& name, const QByteArray& data) {
    const QString target = PathOf(name);
    // Known before the bytes are written: the rename could not replace it.
    if (IsFolderAt(target))
        RaiseNotAFile(name);
    const QString temp = target + QLatin1Char('.') + QString::number(gettid()) + KTemporarySuffix;
    QFile file(temp);
    try {
        QDir().mkpath(QFileInfo(target).path());       // a failure shows as the failure to open the file
        PathOf(name);                                  // the folders just made are still real folders
        ::unlink(QFile::encodeName(temp).constData()); // a stale one of this thread; never followed
        // NewOnly creates the file exclusively, so it is never written through a link.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(data) != data.size() ||
            !file.flush())
            RaiseFileError(name, file);
        file.close();
        // rename() replaces the target in one step, so a reader finds the old or the new object. What
        // else is at the name (a link, a FIFO) is replaced itself, never what it leads to; a folder put
        // there meanwhile is not.
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
            if (IsFolderAt(target))
                RaiseNotAFile(name);
            RaiseErrno(name);
        }
    } catch (...) {
        file.close();
        QFile::remove(temp);
        throw;
    }
}

void TKXFolderSyncStore::Delete(const QString& name) {
    const QString path = PathOf(name);
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return;
    if (IsFolderAt(path))
        RaiseNotAFile(name);
    RaiseErrno(name);
}

bool TKXFolderSyncStore::Quota(qint64& used, qint64& total) {
    used = 0;
    total = 0;
    return false;
}

} // namespace kx
