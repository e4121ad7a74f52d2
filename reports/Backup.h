#pragma once
// Backup archives (".kxbak"): writing, reading and verifying them, listing a folder, restoring one into
// the live data with a safety archive and rollback, and the automatic backup with its pruning.

#include "core/Dates.h"
#include "reports/BackupInfo.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

class TKXRepo;
class TKXStore;

// The text written as "app_version" into new archives. Main thread.
QString BackupAppVersion();
void SetBackupAppVersion(const QString& version);

// "Backup" beside the store's database file, created with its parents when missing.
QString BackupFolderOf(const TKXStore& store);
QString BackupFolderOf(const TKXRepo& repo); // of the repository's store
// "Belege" beside the store's database file (not created).
QString ReceiptFolderOf(const TKXStore& store);
// "Karvex_yyyy-mm-dd_hhnn.kxbak" in folder for the local time when, with "_2", "_3" ... before the
// extension while the name is taken.
// A name also counts as taken while an archive is being written under it.
QString NewBackupFileName(const QString& folder, TDateTime when);
// NewBackupFileName, reserved at once by creating the archive's temporary file: a backup of the same
// minute running beside this one takes the next name. Raises EKXBackup when the folder refuses it.
QString ReserveBackupFileName(const QString& folder, TDateTime when);
// A receipt path (relative, "/" separated) inside a thumbnail or preview folder: not archived.
bool IsSkippedReceiptPath(const QString& relativePath);

// Writes an archive of the store's database file and receipts and returns its path. An empty folder
// means BackupFolderOf(store), when 0 the clock's local now. The store is closed while its file is
// copied (under its lock) and ends in the open state it had. Raises EKXBackup; leaves no partial archive.
QString CreateBackup(TKXStore& store, const QString& folder, const QString& kind, TDateTime when);
// The same of the repository's store; any thread, as the store's lock guards it.
QString CreateBackup(TKXRepo& repo, const QString& folder, const QString& kind, TDateTime when);

// Reads the manifest of an archive and checks the zip directory against it as the restore does (no
// more receipts or bytes than the manifest states); with verify it also hashes the database entry as
// a stream. Never raises: problems are reported in Valid and Error.
TKXBackupInfo ReadBackupInfo(const QString& fileName, bool verify);

// The ".kxbak" archives directly in folder, newest first (equal times: file name descending, ignoring
// case); unreadable ones are listed with their error. Empty when the folder does not exist.
std::vector<TKXBackupInfo> ListBackups(const QString& folder);
// The first of ListBackups; false and an empty record when there is none.
bool NewestBackup(const QString& folder, TKXBackupInfo& info);

// Empty when the file is an encrypted database of this program that it can open (schema 1..8), else the
// reason in the UI language; schema receives the version read (0 when none).
QString CheckDatabaseFile(const QString& fileName, int& schema);
// An archive entry name that may be extracted: not empty, no "..", no leading "/" or "\", no ":", no NUL.
bool IsSafeEntryName(const QString& name);

// Restores an archive into the store's database file and receipts folder. The archive is checked and
// staged first (the directory checked as ReadBackupInfo does, every entry capped by the size it
// declares, the disk's free space checked before each entry is unpacked, the database's SHA-256
// compared with the manifest's; files 0600 in folders 0700); then a safety
// archive of the present data is written; the staged database is migrated, given this device's sync
// set-up and its built-in catalogs; only then are the live files swapped, journaled by a restore record
// (see core/RestoreJournal.h), and any failure of the swap moves the previous files back. The store is
// reopened, then left open or closed as it was. Returns the safety archive's path, empty when there was
// nothing to secure. Raises EKXBackup.
QString RestoreBackup(const QString& fileName, TKXStore& store);
// The same into the repository's store.
QString RestoreBackup(const QString& fileName, TKXRepo& repo);
// The restore as the user starts it: BeforeRestoreHook, RestoreBackup on the application's store, a
// restart of the application context and chAll; AfterRestoreHook on every path. Raises EKXBackup.
QString RestoreAndReopen(const QString& fileName);
// RestoreAndReopen in its three steps, for a caller that runs RestoreBackup on a worker thread: first
// BeforeRestore (BeforeRestoreHook) on the main thread, then RestoreBackup on the application's store,
// then AfterRestore on the main thread with whether RestoreBackup succeeded: when it did, the context
// is restarted and chAll sent; AfterRestoreHook runs on every path. Raises EKXBackup when the context
// does not start again.
void BeforeRestore();
void AfterRestore(bool restored);

// Filled by the sync host while it runs: pause sync before a restore, resume it afterwards.
extern std::function<void()> BeforeRestoreHook;
extern std::function<void()> AfterRestoreHook;

// Writes an "auto" archive when the newest archive of any kind in folder is intervalDays old or more
// (or dated more than a day ahead, or there is none), then prunes automatic archives beyond keepCount.
// Nothing when the store is open and the setting "backup_auto" is "0" or it holds no live vehicle.
// An empty folder means BackupFolderOf(store), when 0 now. Returns the new archive's path or empty
// text. Failures of the backup pass on as EKXBackup (pruning is then skipped).
QString AutoBackupIfDue(TKXStore& store, int intervalDays, int keepCount, const QString& folder = {},
                        TDateTime when = 0);
// Deletes the "auto" archives of folder after the newest keepCount; returns how many were deleted.
int PruneAutoBackups(const QString& folder, int keepCount);

// "12 Fahrzeuge · 340 Einträge · 20 Belege" in the UI language.
QString BackupSummaryText(const TKXBackupInfo& info);
// "Automatisch", "Vor Wiederherstellung" or "Manuell" in the UI language.
QString BackupKindLabel(const QString& kind);
// "0 KB" below one MiB, else "2,5 MB" with the UI language's decimal separator.
QString FormatFileSize(int64_t bytes);

// Test seam of the restore's swap: called before each step and before every single file or folder
// move (with the path that moves); a throw there fails the step as a real failure would. Unset in the
// program.
// The staged database is migrated, given this device's sync set-up and its catalogs before the swap.
enum class TKXSwapStep { MakeOldDir, MoveAside, MoveIn, Open, Migrate, ResetSync, SyncCatalog, RollbackMove };
void SetRestoreSwapProbe(std::function<void(TKXSwapStep step, const QString& path)> probe);
// Test seam of the restore's disk-space check: the free bytes of a folder's file system. Unset, the
// file system is asked.
void SetRestoreFreeSpace(std::function<int64_t(const QString& folder)> freeBytes);

// Registers the unit's text pairs. Called by RegisterReportsTexts.
void RegisterBackupTexts();

} // namespace kx
