// The restore of an archive into the live data: check, stage, secure, swap, and put back on failure.
#include "reports/BackupZip.h"

#include "catalog/App.h"
#include "catalog/Catalog.h"
#include "core/Migrate.h"
#include "core/Store.h"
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

const char* const KDbFileMissing = "Datenbankdatei fehlt";
const char* const KNotEncrypted = "Datenbank ist nicht verschlüsselt";
const char* const KWrongKey = "Datenbank lässt sich mit dem Schlüssel nicht öffnen: %1";
const char* const KNoValidDb = "Sicherung enthält keine gültige Datenbank";
const char* const KNewerSchema =
    "Sicherung stammt aus einer neueren App-Version (Schema %1, diese App: %2). Bitte "
    "zuerst die App aktualisieren.";
const char* const KChecksum = "Prüfsumme stimmt nicht – die Sicherung ist beschädigt";
const char* const KUnreadable = "Sicherung nicht lesbar: %1";
const char* const KSafetyFailed = "Sicherheitskopie der aktuellen Daten fehlgeschlagen – nichts geändert: %1";
const char* const KReopenFailed = "Wiederhergestellte Datenbank lässt sich nicht öffnen: %1";
const char* const KRestoreFailed = "Wiederherstellung fehlgeschlagen: %1";
const char* const KRolledBack =
    "Wiederherstellung fehlgeschlagen – die bisherigen Daten sind unverändert: %1";
const char* const KRollbackFailed =
    "Wiederherstellung fehlgeschlagen: %1\nDie bisherigen Daten liegen in %2, die "
    "Sicherheitskopie in %3.";
const char* const KMoveFailed = "Datei lässt sich nicht verschieben: %1";

const QString KDbEntry = QStringLiteral("karvex.db");
const QString KReceiptsEntry = QStringLiteral("Belege/");
const char* const KSideSuffixes[] = {"-journal", "-wal", "-shm"};

std::function<void(TKXSwapStep, const QString&)> SwapProbe;

[[noreturn]] void Raise(const char* text, QStringList args = {}) {
    throw EKXBackup(QString::fromUtf8(text), std::move(args));
}

void Probe(TKXSwapStep step, const QString& path = {}) {
    if (SwapProbe)
        SwapProbe(step, path);
}

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Renames a file or folder within the data folder's file system; the probe may fail it first.
void Move(TKXSwapStep step, const QString& from, const QString& to) {
    Probe(step, from);
    std::error_code ec;
    std::filesystem::rename(Native(from), Native(to), ec);
    if (ec)
        Raise(KMoveFailed, {from + QStringLiteral(": ") + QString::fromLocal8Bit(ec.message())});
}

bool Exists(const QString& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(Native(path), ec));
}

void RemoveTree(const QString& path) {
    std::error_code ec;
    std::filesystem::remove_all(Native(path), ec);
}

// The live paths that move together: the database file, its side files and the receipts folder,
// each with its place in the old-data folder.
std::vector<std::pair<QString, QString>> LivePlaces(const QString& dbFile, const QString& receipts,
                                                    const QString& oldDir) {
    std::vector<std::pair<QString, QString>> places{{dbFile, oldDir + QStringLiteral("/karvex.db")}};
    for (const char* suffix : KSideSuffixes)
        places.emplace_back(dbFile + QLatin1String(suffix),
                            oldDir + QStringLiteral("/karvex.db") + QLatin1String(suffix));
    places.emplace_back(receipts, oldDir + QStringLiteral("/Belege"));
    return places;
}

// The target of an entry below the staged receipts folder, or empty when it must not be written.
QString StagedPath(const TZipReader& zip, int64_t index, const QString& newDir) {
    if (zip.NameHasNul(index) || zip.IsSymlink(index))
        return {};
    const QString name = zip.Name(index);
    if (!name.startsWith(KReceiptsEntry) || name.endsWith(QLatin1Char('/')) || !IsSafeEntryName(name))
        return {};
    const QString root = QDir::cleanPath(newDir + QStringLiteral("/Belege"));
    const QString target = QDir::cleanPath(newDir + QLatin1Char('/') + name);
    return target.startsWith(root + QLatin1Char('/')) ? target : QString();
}

void WriteEntry(const TZipReader& zip, int64_t index, const QString& target) {
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw EZipError("cannot create the folder of " + Native(target));
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EZipError(file.errorString().toStdString());
    zip.Stream(index, INT64_MAX - 1, [&](const char* data, int64_t size) {
        if (file.write(data, size) != size)
            throw EZipError(file.errorString().toStdString());
    });
}

// Unpacks the database (hashed while it streams to disk) and the receipts into newDir, then checks the
// database. Nothing outside newDir is written.
void Stage(const QString& fileName, const TKXBackupInfo& info, const QString& newDir) {
    std::optional<TZipReader> zip = TZipReader::TryOpen(fileName);
    if (!zip)
        throw EZipError("not a zip archive");
    const int64_t db = zip->Locate(KDbEntry);
    if (db < 0)
        throw EZipError("karvex.db missing");
    const QString newDb = newDir + QStringLiteral("/karvex.db");
    {
        QFile file(newDb);
        if (!file.open(QIODevice::WriteOnly))
            throw EZipError(file.errorString().toStdString());
        TStreamedSha sha;
        const int64_t size = zip->Stream(db, info.DbSize, [&](const char* data, int64_t n) {
            sha.Add(data, n);
            if (file.write(data, n) != n)
                throw EZipError(file.errorString().toStdString());
        });
        if (size != info.DbSize || sha.Hex() != info.DbSha256)
            Raise(KChecksum);
    }
    QDir().mkpath(newDir + QStringLiteral("/Belege"));
    for (int64_t i = 0; i < zip->Count(); ++i) {
        const QString target = StagedPath(*zip, i, newDir);
        if (!target.isEmpty())
            WriteEntry(*zip, i, target);
    }
    int schema = 0;
    const QString problem = CheckDatabaseFile(newDb, schema);
    if (!problem.isEmpty())
        throw EKXBackup(QStringLiteral("%1"), {problem});
}

struct TSwap {
    explicit TSwap(TKXStore& store) : Store(store) {}

    TKXStore& Store;
    QString DbFile, Receipts, NewDir, OldDir;
    bool WasOpen = false;
    std::vector<std::pair<QString, QString>> MovedAside; // from, to
    bool MovingIn = false;

    void Run(const TKXSyncSettings& kept) {
        Probe(TKXSwapStep::MakeOldDir, OldDir);
        if (!QDir().mkpath(OldDir))
            Raise(KMoveFailed, {OldDir});
        for (const auto& [live, aside] : LivePlaces(DbFile, Receipts, OldDir)) {
            if (!Exists(live))
                continue;
            Move(TKXSwapStep::MoveAside, live, aside);
            MovedAside.emplace_back(live, aside);
        }
        MovingIn = true;
        Move(TKXSwapStep::MoveIn, NewDir + QStringLiteral("/karvex.db"), DbFile);
        if (Exists(NewDir + QStringLiteral("/Belege")))
            Move(TKXSwapStep::MoveIn, NewDir + QStringLiteral("/Belege"), Receipts);
        Probe(TKXSwapStep::Open);
        if (!Store.Open())
            Raise(KReopenFailed, {Store.LastError()});
        Probe(TKXSwapStep::Migrate);
        MigrateSchema(Store);
        Probe(TKXSwapStep::ResetSync);
        ResetSyncAfterRestore(Store, kept);
        Probe(TKXSwapStep::SyncCatalog);
        TKXCatalog(Store).SyncSystemCatalog(false);
        if (!WasOpen)
            Store.Close();
    }

    // Puts the previous files back; false when a move failed (what is left stays in OldDir).
    bool Rollback() {
        bool ok = true;
        const auto moveBack = [&](const QString& from, const QString& to) {
            try {
                Move(TKXSwapStep::RollbackMove, from, to);
            } catch (...) {
                ok = false;
            }
        };
        if (!MovingIn) {
            for (auto it = MovedAside.rbegin(); it != MovedAside.rend(); ++it)
                moveBack(it->second, it->first);
            return ok;
        }
        for (const auto& [live, aside] : LivePlaces(DbFile, Receipts, OldDir)) {
            RemoveTree(live);
            if (Exists(live))
                ok = false;
            else if (Exists(aside))
                moveBack(aside, live);
        }
        return ok;
    }
};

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
    });
    // clang-format on
}

void SetRestoreSwapProbe(std::function<void(TKXSwapStep, const QString&)> probe) {
    SwapProbe = std::move(probe);
}

bool IsSafeEntryName(const QString& name) {
    return !name.isEmpty() && !name.contains(QStringLiteral("..")) && !name.startsWith(QLatin1Char('/')) &&
           !name.startsWith(QLatin1Char('\\')) && !name.contains(QLatin1Char(':')) &&
           !name.contains(QChar(0));
}

QString CheckDatabaseFile(const QString& fileName, int& schema) {
    schema = 0;
    if (!QFileInfo::exists(fileName))
        return EKXBackup(QString::fromUtf8(KDbFileMissing)).UserMessage();
    if (IsPlainDatabaseFile(fileName))
        return EKXBackup(QString::fromUtf8(KNotEncrypted)).UserMessage();
    try {
        TKXStore store(fileName);
        if (!store.Open())
            return EKXBackup(QString::fromUtf8(KWrongKey), {store.LastError()}).UserMessage();
        if (!store.TableExists(QStringLiteral("meta")) || !store.TableExists(QStringLiteral("vehicle")))
            return EKXBackup(QString::fromUtf8(KNoValidDb)).UserMessage();
        schema = SchemaVersion(store);
        if (schema > KSchemaVersion)
            return EKXBackup(QString::fromUtf8(KNewerSchema),
                             {QString::number(schema), QString::number(KSchemaVersion)})
                .UserMessage();
        if (schema <= 0)
            return EKXBackup(QString::fromUtf8(KNoValidDb)).UserMessage();
        return {};
    } catch (const std::exception& e) {
        return EKXBackup(QString::fromUtf8(KWrongKey), {CauseOf(e)}).UserMessage();
    }
}

QString RestoreBackup(const QString& fileName, TKXStore& store) {
    // The database entry is verified once, while it is staged: the same bytes that are restored.
    TKXBackupInfo info;
    if (std::optional<EKXBackup> error = ReadBackupInfoChecked(fileName, false, info))
        throw *error;

    const QString dbFile = store.FileName();
    const QString dataDir = QFileInfo(dbFile).absolutePath();
    TSwap swap{store};
    swap.DbFile = dbFile;
    swap.Receipts = ReceiptFolderOf(store);
    swap.NewDir = dataDir + QStringLiteral("/_restore_new_") + NewId();
    swap.OldDir = dataDir + QStringLiteral("/_restore_old_") + NewId();

    try {
        if (!QDir().mkpath(swap.NewDir))
            throw EZipError("cannot create " + Native(swap.NewDir));
        Stage(fileName, info, swap.NewDir);
    } catch (const EKXBackup&) {
        RemoveTree(swap.NewDir);
        throw;
    } catch (const std::exception& e) {
        RemoveTree(swap.NewDir);
        Raise(KUnreadable, {CauseOf(e)});
    }

    QString safety;
    if (QFileInfo::exists(dbFile) || QFileInfo(swap.Receipts).isDir()) {
        try {
            safety = CreateArchive(store, BackupFolderOf(store), QStringLiteral("safety"), 0, true);
        } catch (const std::exception& e) {
            RemoveTree(swap.NewDir);
            Raise(KSafetyFailed, {CauseOf(e)});
        }
    }

    {
        const TKXStoreLock lock(store);
        swap.WasOpen = store.IsOpen();
        TKXSyncSettings kept;
        if (swap.WasOpen || store.Open()) {
            try {
                kept = ExportSyncSettings(store);
            } catch (...) {
                kept.clear(); // a device without readable sync settings starts sync afresh
            }
        }
        store.Close();
        try {
            swap.Run(kept);
        } catch (const std::exception& e) {
            const QString cause = CauseOf(e);
            store.Close();
            const bool restored = swap.Rollback();
            if (swap.WasOpen)
                store.Open();
            if (!restored)
                Raise(KRollbackFailed, {cause, swap.OldDir, safety});
            RemoveTree(swap.NewDir);
            RemoveTree(swap.OldDir);
            Raise(KRolledBack, {cause});
        }
    }
    RemoveTree(swap.NewDir);
    RemoveTree(swap.OldDir);
    return safety;
}

QString RestoreAndReopen(const QString& fileName) {
    TKXApp& app = TKXApp::Current();
    if (BeforeRestoreHook)
        BeforeRestoreHook();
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
    const QString safety = RestoreBackup(fileName, app.Store());
    QString error;
    if (!app.Start(error))
        Raise(KRestoreFailed, {error});
    app.Changed(chAll);
    return safety;
}

} // namespace kx
