// The restore of an archive into the live data: check, stage, secure, swap, and put back on failure.
#include "reports/Backup.h"
#include "reports/BackupZip.h"

#include "catalog/App.h"
#include "catalog/Catalog.h"
#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/Paths.h"
#include "core/RestoreJournal.h"
#include "core/Store.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace kx {

std::function<void()> BeforeRestoreHook;
std::function<void()> AfterRestoreHook;

namespace {

const char* const KRestoreDbFileMissing = "Datenbankdatei fehlt";
const char* const KNotEncrypted = "Datenbank ist nicht verschlüsselt";
const char* const KWrongKey = "Datenbank lässt sich mit dem Schlüssel nicht öffnen: %1";
const char* const KRestoreNoValidDb = "Sicherung enthält keine gültige Datenbank";
const char* const KRestoreNewerSchema =
    "Sicherung stammt aus einer neueren App-Version (Schema %1, diese App: %2). Bitte "
    "zuerst die App aktualisieren.";
const char* const KRestoreChecksum = "Prüfsumme stimmt nicht – die Sicherung ist beschädigt";
const char* const KRestoreUnreadable = "Sicherung nicht lesbar: %1";
const char* const KSafetyFailed = "Sicherheitskopie der aktuellen Daten fehlgeschlagen – nichts geändert: %1";
const char* const KReopenFailed = "Wiederhergestellte Datenbank lässt sich nicht öffnen: %1";
const char* const KRestoreFailed = "Wiederherstellung fehlgeschlagen: %1";
const char* const KRolledBack =
    "Wiederherstellung fehlgeschlagen – die bisherigen Daten sind unverändert: %1";
const char* const KRollbackFailed =
    "Wiederherstellung fehlgeschlagen: %1\nDie bisherigen Daten liegen in %2, die "
    "Sicherheitskopie in %3.";
const char* const KMoveFailed = "Datei lässt sich nicht verschieben: %1";
const char* const KNoRoom = "Nicht genug freier Speicherplatz für die Wiederherstellung (%1 nötig, %2 frei)";

const char* const KSideSuffixes[] = {"-journal", "-wal", "-shm"};

// Room left on the disk after the staged data, for the database's journal and the program's own work.
constexpr int64_t KSpareRoom = 64 * 1024 * 1024;

std::function<void(TKXSwapStep, const QString&)> SwapProbe;
std::function<int64_t(const QString&)> FreeSpace;

[[noreturn]] void RaiseRestore(const char* text, QStringList args = {}) {
    throw EKXBackup(QString::fromUtf8(text), std::move(args));
}

void Probe(TKXSwapStep step, const QString& path = {}) {
    if (SwapProbe)
        SwapProbe(step, path);
}

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

bool Exists(const QString& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(Native(path), ec));
}

void RemoveTree(const QString& path) {
    std::error_code ec;
    std::filesystem::remove_all(Native(path), ec);
}

int64_t FreeBytes(const QString& folder) {
    if (FreeSpace)
        return FreeSpace(folder);
    std::error_code ec;
    const std::filesystem::space_info space = std::filesystem::space(Native(folder), ec);
    return ec ? INT64_MAX : int64_t(std::min<uintmax_t>(space.available, uintmax_t(INT64_MAX)));
}

// One entry to unpack, with the size it declares: it may give no more and no less.
struct TPlannedEntry {
    int64_t Index = 0;
    QString Target;
    int64_t Size = 0;
};

// The entries of the archive's checked contents with their places in newDir. The database must
// declare the size the manifest gives it.
std::vector<TPlannedEntry> PlanStaging(const TZipReader& zip, const TKXBackupInfo& info,
                                       const QString& newDir) {
    const TArchiveContents contents = CheckArchiveContents(zip, info);
    if (info.DbSize <= 0 || contents.Db.Size != info.DbSize)
        RaiseRestore(KRestoreChecksum);
    std::vector<TPlannedEntry> plan{{contents.Db.Index, newDir + QStringLiteral("/karvex.db"), info.DbSize}};
    const QString root = QDir::cleanPath(newDir + QStringLiteral("/Belege"));
    for (const TArchiveEntry& receipt : contents.Receipts) {
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + receipt.Relative);
        if (target.startsWith(root + QLatin1Char('/')))
            plan.push_back({receipt.Index, target, receipt.Size});
    }
    return plan;
}

// Room for what is still to be unpacked and a spare, asked again before each entry: the disk is
// shared with everything else that runs meanwhile.
void CheckRoom(const QString& dataDir, int64_t stillToCome) {
    const int64_t needed = stillToCome > INT64_MAX - KSpareRoom ? INT64_MAX : stillToCome + KSpareRoom;
    const int64_t free = FreeBytes(dataDir);
    if (free < needed)
        RaiseRestore(KNoRoom, {FormatFileSize(needed), FormatFileSize(free)});
}

// Unpacks one entry into a new private file, refusing it as soon as it gives more than it declared
// (the zip stream checks each entry's CRC at its end); sha, when given, receives the bytes.
void WriteEntry(const TZipReader& zip, const TPlannedEntry& entry, TStreamedSha* sha) {
    MakePrivatePath(QFileInfo(entry.Target).absolutePath());
    QFile file(entry.Target);
    if (!OpenPrivate(file, QIODevice::WriteOnly | QIODevice::NewOnly))
        throw EZipError(file.errorString().toStdString());
    const int64_t size = zip.Stream(entry.Index, entry.Size, [&](const char* data, int64_t n) {
        if (sha)
            sha->Add(data, n);
        if (file.write(data, n) != n)
            throw EZipError(file.errorString().toStdString());
    });
    if (size != entry.Size)
        RaiseRestore(KRestoreChecksum);
    if (!file.flush())
        throw EZipError(file.errorString().toStdString());
}

// Unpacks the database (hashed while it streams to disk, and compared: the bytes restored are the
// bytes checked) and the receipts into newDir, then checks the database. Nothing outside newDir is
// written.
void Stage(const QString& fileName, const TKXBackupInfo& info, const QString& newDir,
           const QString& dataDir) {
    std::optional<TZipReader> zip = TZipReader::TryOpen(fileName);
    if (!zip)
        throw EZipError("not a zip archive");
    const std::vector<TPlannedEntry> plan = PlanStaging(*zip, info, newDir);
    int64_t stillToCome = 0;
    for (const TPlannedEntry& entry : plan)
        stillToCome = entry.Size > INT64_MAX - stillToCome ? INT64_MAX : stillToCome + entry.Size;
    MakePrivatePath(newDir + QStringLiteral("/Belege"));
    for (size_t i = 0; i < plan.size(); ++i) {
        CheckRoom(dataDir, stillToCome);
        if (i == 0) {
            TStreamedSha sha;
            WriteEntry(*zip, plan[i], &sha);
            if (sha.Hex() != info.DbSha256)
                RaiseRestore(KRestoreChecksum);
        } else {
            WriteEntry(*zip, plan[i], nullptr);
        }
        stillToCome -= plan[i].Size;
    }
    int schema = 0;
    const QString problem = CheckDatabaseFile(newDir + QStringLiteral("/karvex.db"), schema);
    if (!problem.isEmpty())
        throw EKXBackup(QStringLiteral("%1"), {problem});
}

// Brings the staged database to this program's state before anything live moves: the current schema,
// this device's sync set-up (a restored database must not speak as the device that wrote the archive)
// and the built-in catalogs. A kill from here on leaves the live data untouched.
void PrepareStaged(const QString& newDb, const TKXSyncSettings& kept) {
    TKXStore staged(newDb);
    if (!staged.Open())
        RaiseRestore(KReopenFailed, {Tr(staged.LastError())});
    Probe(TKXSwapStep::Migrate);
    MigrateSchema(staged);
    Probe(TKXSwapStep::ResetSync);
    ResetSyncAfterRestore(staged, kept);
    Probe(TKXSwapStep::SyncCatalog);
    TKXCatalog(staged).SyncSystemCatalog(false);
}

// The moves of the swap: the live database, its side files and the receipts folder aside into OldDir,
// then the staged database (with any side file it has) and receipts into place.
TKXRestoreRecord PlanSwap(const QString& dbFile, const QString& receipts, const QString& newDir,
                          const QString& oldDir) {
    TKXRestoreRecord record;
    record.NewDir = newDir;
    record.OldDir = oldDir;
    const QString oldDb = oldDir + QStringLiteral("/karvex.db");
    const QString newDb = newDir + QStringLiteral("/karvex.db");
    const auto aside = [&](const QString& live, const QString& to) {
        if (Exists(live))
            record.Moves.push_back({live, to});
    };
    aside(dbFile, oldDb);
    for (const char* suffix : KSideSuffixes)
        aside(dbFile + QLatin1String(suffix), oldDb + QLatin1String(suffix));
    aside(receipts, oldDir + QStringLiteral("/Belege"));
    record.FirstIn = int(record.Moves.size());
    record.Moves.push_back({newDb, dbFile});
    for (const char* suffix : KSideSuffixes)
        if (Exists(newDb + QLatin1String(suffix)))
            record.Moves.push_back({newDb + QLatin1String(suffix), dbFile + QLatin1String(suffix)});
    if (Exists(newDir + QStringLiteral("/Belege")))
        record.Moves.push_back({newDir + QStringLiteral("/Belege"), receipts});
    return record;
}

} // namespace

void RegisterBackupRestoreTexts() {
    // clang-format off
    RegisterErrorTexts({
        KNotEncrypted, "Database is not encrypted",
        KWrongKey, "Database cannot be opened with the key: %1",
        KSafetyFailed, "Safety copy of the current data failed – nothing changed: %1",
        KReopenFailed, "Restored database cannot be opened: %1",
        KRestoreFailed, "Restore failed: %1",
        KRolledBack, "Restore failed – your previous data is unchanged: %1",
        KRollbackFailed, "Restore failed: %1\nThe previous data is in %2, the safety copy in %3.",
        KMoveFailed, "File cannot be moved: %1",
        KNoRoom, "Not enough free disk space for the restore (%1 needed, %2 free)",
    });
    // clang-format on
}

void SetRestoreSwapProbe(std::function<void(TKXSwapStep, const QString&)> probe) {
    SwapProbe = std::move(probe);
}

void SetRestoreFreeSpace(std::function<int64_t(const QString& folder)> freeBytes) {
    FreeSpace = std::move(freeBytes);
}

bool IsSafeEntryName(const QString& name) {
    return !name.isEmpty() && !name.contains(QStringLiteral("..")) && !name.startsWith(QLatin1Char('/')) &&
           !name.startsWith(QLatin1Char('\\')) && !name.contains(QLatin1Char(':')) &&
           !name.contains(QChar(0));
}

QString CheckDatabaseFile(const QString& fileName, int& schema) {
    schema = 0;
    if (!QFileInfo::exists(fileName))
        return EKXBackup(QString::fromUtf8(KRestoreDbFileMissing)).UserMessage();
    if (IsPlainDatabaseFile(fileName))
        return EKXBackup(QString::fromUtf8(KNotEncrypted)).UserMessage();
    try {
        TKXStore store(fileName);
        if (!store.Open())
            return EKXBackup(QString::fromUtf8(KWrongKey), {Tr(store.LastError())}).UserMessage();
        if (!store.TableExists(QStringLiteral("meta")) || !store.TableExists(QStringLiteral("vehicle")))
            return EKXBackup(QString::fromUtf8(KRestoreNoValidDb)).UserMessage();
        schema = SchemaVersion(store);
        if (schema > KSchemaVersion)
            return EKXBackup(QString::fromUtf8(KRestoreNewerSchema),
                             {QString::number(schema), QString::number(KSchemaVersion)})
                .UserMessage();
        if (schema <= 0)
            return EKXBackup(QString::fromUtf8(KRestoreNoValidDb)).UserMessage();
        return {};
    } catch (const std::exception& e) {
        return EKXBackup(QString::fromUtf8(KWrongKey), {CauseOf(e)}).UserMessage();
    }
}

namespace {

// The swap under the store lock, journaled: the record is written before the first move, so a kill at
// any moment leaves a state that the next start finishes or undoes (RecoverInterruptedRestore). Any
// failure here moves everything back, deleting nothing; when that fails too the record stays for the
// next start and the message says where the previous data is.
void Swap(TKXStore& store, TKXRestoreRecord record, bool wasOpen, const QString& safety) {
    const QString dbFile = QFileInfo(store.FileName()).absoluteFilePath();
    const auto probe = [&](const QString& from) {
        Probe(from.startsWith(record.NewDir + QLatin1Char('/')) ? TKXSwapStep::MoveIn
                                                                : TKXSwapStep::MoveAside,
              from);
    };
    try {
        Probe(TKXSwapStep::MakeOldDir, record.OldDir);
        MakePrivatePath(record.OldDir);
        if (!QFileInfo(record.OldDir).isDir())
            RaiseRestore(KMoveFailed, {record.OldDir});
        WriteRestoreRecord(dbFile, record);
        MoveForward(record, probe);
        Probe(TKXSwapStep::Open);
        if (!store.Open())
            RaiseRestore(KReopenFailed, {Tr(store.LastError())});
    } catch (const std::exception& e) {
        const QString cause = CauseOf(e);
        store.Close();
        bool restored = true;
        try {
            if (QFileInfo::exists(RestoreRecordFile(dbFile))) {
                record.Undo = true;
                WriteRestoreRecord(dbFile, record);
            }
            MoveBack(record, [](const QString& from) { Probe(TKXSwapStep::RollbackMove, from); });
            RemoveRestoreRecord(dbFile);
        } catch (...) {
            restored = false;
        }
        // With the record left for the next start the store stays closed: what is in place now may be
        // moved back at that start, and nothing may be written into it meanwhile.
        if (!restored)
            RaiseRestore(KRollbackFailed, {cause, record.OldDir, safety});
        if (wasOpen)
            store.Open();
        RemoveTree(record.NewDir);
        RemoveTree(record.OldDir);
        RaiseRestore(KRolledBack, {cause});
    }
    try {
        RemoveRestoreRecord(dbFile);
    } catch (...) {
        // The restored data is in place and open; the next start finds the moves done and only tidies up.
    }
    if (!wasOpen)
        store.Close();
}

} // namespace

QString RestoreBackup(const QString& fileName, TKXRepo& repo) {
    return RestoreBackup(fileName, repo.Store());
}

QString RestoreBackup(const QString& fileName, TKXStore& store) {
    // The database entry is verified once, while it is staged: the same bytes that are restored.
    TKXBackupInfo info;
    if (std::optional<EKXBackup> error = ReadBackupInfoChecked(fileName, false, info))
        throw *error;

    const QString dbFile = QFileInfo(store.FileName()).absoluteFilePath();
    const QString dataDir = QFileInfo(dbFile).absolutePath();
    const QString receipts = ReceiptFolderOf(store);
    const QString newDir = dataDir + QStringLiteral("/_restore_new_") + NewId();
    const QString oldDir = dataDir + QStringLiteral("/_restore_old_") + NewId();

    try {
        MakePrivatePath(newDir);
        if (!QFileInfo(newDir).isDir())
            throw EZipError("cannot create " + Native(newDir));
        Stage(fileName, info, newDir, dataDir);
    } catch (const EKXBackup&) {
        RemoveTree(newDir);
        throw;
    } catch (const std::exception& e) {
        RemoveTree(newDir);
        RaiseRestore(KRestoreUnreadable, {CauseOf(e)});
    }

    QString safety;
    if (QFileInfo::exists(dbFile) || QFileInfo(receipts).isDir()) {
        try {
            safety = CreateArchive(store, BackupFolderOf(store), QStringLiteral("safety"), 0, true);
        } catch (const std::exception& e) {
            RemoveTree(newDir);
            RaiseRestore(KSafetyFailed, {CauseOf(e)});
        }
    }

    const TKXStoreLock lock(store);
    const bool wasOpen = store.IsOpen();
    TKXSyncSettings kept;
    if (wasOpen || (QFileInfo::exists(dbFile) && store.Open())) {
        try {
            kept = ExportSyncSettings(store);
        } catch (...) {
            kept.clear(); // a device without readable sync settings starts sync afresh
        }
    }
    try {
        PrepareStaged(newDir + QStringLiteral("/karvex.db"), kept);
    } catch (const std::exception& e) {
        if (!wasOpen)
            store.Close();
        RemoveTree(newDir);
        RaiseRestore(KRolledBack, {CauseOf(e)});
    }
    store.Close();
    Swap(store, PlanSwap(dbFile, receipts, newDir, oldDir), wasOpen, safety);
    RemoveTree(newDir);
    RemoveTree(oldDir);
    return safety;
}

void BeforeRestore() {
    if (BeforeRestoreHook)
        BeforeRestoreHook();
}

void AfterRestore(bool restored) {
    struct TAfter {
        ~TAfter() {
            if (AfterRestoreHook) {
                try {
                    AfterRestoreHook();
                } catch (...) {
                    // the restore's own outcome is what the caller must hear about
                }
            }
        }
    } after;
    if (!restored)
        return;
    TKXApp& app = TKXApp::Current();
    QString error;
    if (!app.Start(error))
        RaiseRestore(KRestoreFailed, {error});
    app.Changed(chAll);
}

QString RestoreAndReopen(const QString& fileName) {
    TKXApp& app = TKXApp::Current();
    BeforeRestore();
    QString safety;
    try {
        safety = RestoreBackup(fileName, app.Store());
    } catch (...) {
        AfterRestore(false);
        throw;
    }
    AfterRestore(true);
    return safety;
}

} // namespace kx
