#include "core/RestoreJournal.h"

#include "core/Errors.h"
#include "core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kx {

namespace {

const char* const KRecordFailed = "Wiederherstellungsprotokoll lässt sich nicht schreiben: %1";
const char* const KRecordUnreadable = "Wiederherstellungsprotokoll ist nicht lesbar: %1";
const char* const KMoveFailed = "Datei lässt sich nicht verschieben: %1";
const char* const KMoveConflict = "Unterbrochene Wiederherstellung lässt sich nicht abschließen: %1";

const QString KFormat = QStringLiteral("karvex-restore");
const QString KNewPrefix = QStringLiteral("_restore_new_");
const QString KOldPrefix = QStringLiteral("_restore_old_");
constexpr qint64 KRecordLimit = 1024 * 1024; // a record names a handful of paths

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

bool Exists(const QString& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(Native(path), ec));
}

QString ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Makes a rename or removal in folder survive a power cut or a kill of the machine.
void SyncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void WriteDurably(const QString& fileName, const QByteArray& bytes) {
    const QString temporary = fileName + QStringLiteral(".tmp");
    const int fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw EKXStore(QString::fromUtf8(KRecordFailed), {temporary + QStringLiteral(": ") + ErrnoText()});
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    const bool ok = written == bytes.size() && ::fsync(fd) == 0;
    const QString failure = ok ? QString() : ErrnoText();
    ::close(fd);
    if (!ok ||
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(fileName).constData()) != 0) {
        ::unlink(QFile::encodeName(temporary).constData());
        throw EKXStore(QString::fromUtf8(KRecordFailed),
                       {fileName + QStringLiteral(": ") + (ok ? ErrnoText() : failure)});
    }
    SyncFolder(QFileInfo(fileName).absolutePath());
}

QJsonArray MovesJson(const std::vector<TKXRestoreMove>& moves) {
    QJsonArray array;
    for (const TKXRestoreMove& move : moves)
        array.append(QJsonArray{move.From, move.To});
    return array;
}

// The state of one move: done when its source is gone and its target is there; blocked when both are
// there (forward, the target's own move has not happened); gone when neither is (a side file of the
// database that the engine removed: nothing to move either way).
enum class TMoveState { Pending, Done, Blocked, Gone };

TMoveState StateOf(const TKXRestoreMove& move) {
    const bool from = Exists(move.From), to = Exists(move.To);
    if (from && !to)
        return TMoveState::Pending;
    if (!from && to)
        return TMoveState::Done;
    return from ? TMoveState::Blocked : TMoveState::Gone;
}

void Rename(const QString& from, const QString& to, const TKXMoveProbe& probe) {
    if (probe)
        probe(from);
    std::error_code ec;
    std::filesystem::rename(Native(from), Native(to), ec);
    if (ec)
        throw EKXStore(QString::fromUtf8(KMoveFailed),
                       {from + QStringLiteral(": ") + QString::fromLocal8Bit(ec.message())});
    SyncFolder(QFileInfo(to).absolutePath());
}

[[noreturn]] void RaiseBroken(const TKXRestoreMove& move) {
    throw EKXStore(QString::fromUtf8(KMoveConflict), {move.From + QStringLiteral(" → ") + move.To});
}

void RemoveTree(const QString& path) {
    std::error_code ec;
    std::filesystem::remove_all(Native(path), ec);
}

// Staging folders of restores beside the database file.
QFileInfoList StagingFolders(const QString& dataDir) {
    return QDir(dataDir).entryInfoList({KNewPrefix + QLatin1Char('*'), KOldPrefix + QLatin1Char('*')},
                                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// What killed runs leave: staging folders without a record, and the temporary files of archives being
// written in the backup folder (the zip library's own temporary files included).
void RemoveLeftovers(const QString& dbFile) {
    const QFileInfo db(dbFile);
    // A record counts only once it has its name; a write cut short leaves just its temporary file.
    QFile::remove(RestoreRecordFile(dbFile) + QStringLiteral(".tmp"));
    const bool dbMissing = !db.exists();
    for (const QFileInfo& folder : StagingFolders(db.absolutePath())) {
        // A database moved aside while the live one is gone is the only copy: the store refuses to
        // create a new one, and the folder stays for the user to see.
        if (dbMissing && folder.fileName().startsWith(KOldPrefix) &&
            Exists(folder.absoluteFilePath() + QLatin1Char('/') + db.fileName()))
            continue;
        RemoveTree(folder.absoluteFilePath());
    }
    const QDir backup(db.absolutePath() + QStringLiteral("/Backup"));
    if (!backup.exists())
        return;
    for (const QFileInfo& file : backup.entryInfoList(
             {QStringLiteral("*.kxbak.tmp*"), QStringLiteral("*.kxbak.db.tmp")}, QDir::Files | QDir::Hidden))
        QFile::remove(file.absoluteFilePath());
}

// Every path of a record lies in the database's folder and both staging folders are restore folders
// there: whatever the file holds, recovery moves and removes nothing else.
bool StaysInDataFolder(const QString& dbFile, const TKXRestoreRecord& record) {
    const QString dataDir = QDir::cleanPath(QFileInfo(dbFile).absolutePath());
    const auto inside = [&](const QString& path) {
        return !path.contains(QStringLiteral("/../")) &&
               QDir::cleanPath(path).startsWith(dataDir + QLatin1Char('/'));
    };
    const auto staging = [&](const QString& path, const QString& prefix) {
        const QFileInfo folder(QDir::cleanPath(path));
        return folder.absolutePath() == dataDir && folder.fileName().startsWith(prefix) &&
               folder.fileName().size() > prefix.size();
    };
    for (const TKXRestoreMove& move : record.Moves)
        if (!inside(move.From) || !inside(move.To))
            return false;
    return staging(record.NewDir, KNewPrefix) && staging(record.OldDir, KOldPrefix);
}

} // namespace

void RegisterRestoreJournalTexts() {
    // clang-format off
    RegisterErrorTexts({
        KRecordFailed, "Restore record cannot be written: %1",
        KRecordUnreadable, "Restore record cannot be read: %1",
        KMoveFailed, "File cannot be moved: %1",
        KMoveConflict, "Interrupted restore cannot be completed: %1",
    });
    // clang-format on
}

QString RestoreRecordFile(const QString& dbFile) {
    return dbFile + QStringLiteral(".restore");
}

void WriteRestoreRecord(const QString& dbFile, const TKXRestoreRecord& record) {
    const QJsonObject json{
        {QStringLiteral("format"), KFormat},          {QStringLiteral("moves"), MovesJson(record.Moves)},
        {QStringLiteral("first_in"), record.FirstIn}, {QStringLiteral("undo"), record.Undo},
        {QStringLiteral("new_dir"), record.NewDir},   {QStringLiteral("old_dir"), record.OldDir}};
    WriteDurably(RestoreRecordFile(dbFile), QJsonDocument(json).toJson(QJsonDocument::Compact));
}

std::optional<TKXRestoreRecord> ReadRestoreRecord(const QString& dbFile) {
    const QString name = RestoreRecordFile(dbFile);
    if (!Exists(name))
        return std::nullopt;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw EKXStore(QString::fromUtf8(KRecordUnreadable),
                       {name + QStringLiteral(": ") + file.errorString()});
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(KRecordLimit));
    const QJsonObject json = doc.object();
    if (json.value(QStringLiteral("format")).toString() != KFormat)
        throw EKXStore(QString::fromUtf8(KRecordUnreadable), {name});
    TKXRestoreRecord record;
    for (const QJsonValue& item : json.value(QStringLiteral("moves")).toArray()) {
        const QJsonArray pair = item.toArray();
        if (pair.size() != 2 || !pair[0].isString() || !pair[1].isString())
            throw EKXStore(QString::fromUtf8(KRecordUnreadable), {name});
        record.Moves.push_back({pair[0].toString(), pair[1].toString()});
    }
    record.FirstIn = json.value(QStringLiteral("first_in")).toInt(-1);
    record.Undo = json.value(QStringLiteral("undo")).toBool();
    record.NewDir = json.value(QStringLiteral("new_dir")).toString();
    record.OldDir = json.value(QStringLiteral("old_dir")).toString();
    if (record.FirstIn < 0 || record.FirstIn >= int(record.Moves.size()) ||
        !StaysInDataFolder(dbFile, record))
        throw EKXStore(QString::fromUtf8(KRecordUnreadable), {name});
    return record;
}

void RemoveRestoreRecord(const QString& dbFile) {
    const QString name = RestoreRecordFile(dbFile);
    if (::unlink(QFile::encodeName(name).constData()) != 0 && errno != ENOENT)
        throw EKXStore(QString::fromUtf8(KRecordFailed), {name + QStringLiteral(": ") + ErrnoText()});
    SyncFolder(QFileInfo(name).absolutePath());
}

bool RestorePending(const QString& dbFile) {
    if (Exists(RestoreRecordFile(dbFile)))
        return true;
    const QFileInfo db(dbFile);
    for (const QFileInfo& folder : StagingFolders(db.absolutePath()))
        if (folder.fileName().startsWith(KOldPrefix) &&
            Exists(folder.absoluteFilePath() + QLatin1Char('/') + db.fileName()))
            return true;
    return false;
}

void MoveForward(const TKXRestoreRecord& record, const TKXMoveProbe& probe) {
    // Once the staged database is in, the live path it took was moved aside before: every move ahead
    // of it is done, whatever its paths show now.
    const bool inDone = StateOf(record.Moves[size_t(record.FirstIn)]) == TMoveState::Done;
    for (size_t i = inDone ? size_t(record.FirstIn) : 0; i < record.Moves.size(); ++i) {
        const TKXRestoreMove& move = record.Moves[i];
        switch (StateOf(move)) {
        case TMoveState::Done:
        case TMoveState::Gone:
            break;
        case TMoveState::Pending:
            Rename(move.From, move.To, probe);
            break;
        case TMoveState::Blocked:
            RaiseBroken(move);
        }
    }
}

void MoveBack(const TKXRestoreRecord& record, const TKXMoveProbe& probe) {
    // The staged data goes back first, which frees the live paths for the previous data.
    for (auto it = record.Moves.rbegin(); it != record.Moves.rend(); ++it)
        if (StateOf(*it) == TMoveState::Done)
            Rename(it->To, it->From, probe);
}

TKXRecovery RecoverInterruptedRestore(const QString& dbFile) {
    const std::optional<TKXRestoreRecord> record = ReadRestoreRecord(dbFile);
    TKXRecovery outcome = TKXRecovery::rcNone;
    if (record) {
        // The staged database was migrated and given this device's sync set-up before the record was
        // written, so once it is in place the restore can only be finished.
        const bool forward =
            !record->Undo && StateOf(record->Moves[size_t(record->FirstIn)]) == TMoveState::Done;
        if (forward)
            MoveForward(*record);
        else
            MoveBack(*record);
        RemoveRestoreRecord(dbFile);
        RemoveTree(record->NewDir);
        RemoveTree(record->OldDir);
        outcome = forward ? TKXRecovery::rcFinished : TKXRecovery::rcUndone;
    }
    RemoveLeftovers(dbFile);
    return outcome;
}

} // namespace kx
