#pragma once
// The journal of a backup restore's file swap: the record of its moves beside the database file, the
// moves forward and back, and the recovery of an interrupted restore before the store opens.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace kx {

// One rename of a file or folder of the swap (both paths absolute, in the data folder's file system).
struct TKXRestoreMove {
    QString From;
    QString To;
    bool operator==(const TKXRestoreMove&) const = default;
};

// What a restore in progress moves and where its staging folders are. The moves of the previous data
// into OldDir come first, then the moves of the staged data into place, the database's move first of
// those (FirstIn). Undo says the restore is being taken back: recovery then always moves back.
struct TKXRestoreRecord {
    std::vector<TKXRestoreMove> Moves;
    int FirstIn = 0;
    bool Undo = false;
    QString NewDir;
    QString OldDir;
};

// The record of the store whose database file is dbFile: dbFile + ".restore".
QString RestoreRecordFile(const QString& dbFile);
// Writes the record durably (a temporary file synced and renamed, then the folder synced): a restore
// writes it before its first move. Raises EKXStore.
void WriteRestoreRecord(const QString& dbFile, const TKXRestoreRecord& record);
// The record beside dbFile; nullopt when there is none. Raises EKXStore when it cannot be read.
std::optional<TKXRestoreRecord> ReadRestoreRecord(const QString& dbFile);
// Removes the record durably; a restore is then complete or undone. Raises EKXStore.
void RemoveRestoreRecord(const QString& dbFile);

// A restore record exists, or a database moved aside by a restore lies in a staging folder beside
// dbFile: where dbFile is missing, the store must not create a new, empty database.
bool RestorePending(const QString& dbFile);

// Called before each single move with the path that moves (tests fail or kill there). Unset normally.
using TKXMoveProbe = std::function<void(const QString& from)>;

// Does every move of the record that is not done yet, in order; a move counts as done when its source
// is gone and its target is there, so a run that was cut off goes on where it stopped. Raises EKXStore
// when a move fails or finds its target taken.
void MoveForward(const TKXRestoreRecord& record, const TKXMoveProbe& probe = {});
// Takes back every move that is done, last first: the staged data goes back into NewDir, the previous
// data back into place. Never deletes anything. Raises EKXStore when a move fails.
void MoveBack(const TKXRestoreRecord& record, const TKXMoveProbe& probe = {});

// What the start found of an interrupted restore.
enum class TKXRecovery {
    rcNone,     // no restore record
    rcFinished, // the restored data had been moved in: the remaining moves were done
    rcUndone,   // the previous data was put back
};

// Run at every start before the store opens: finishes a restore whose database was already moved in
// (the staged database was made ready before the swap began), undoes any other, removes the record
// and the restore's staging folders, then removes what killed runs left over: staging folders without
// a record (except one holding the only copy of a missing database) and temporary archive files in the
// folder "Backup". Raises EKXStore when the swap can be neither finished nor undone; the record then
// stays for the next start.
TKXRecovery RecoverInterruptedRestore(const QString& dbFile);

// Registers the unit's error texts. Called by RegisterCoreTexts.
void RegisterRestoreJournalTexts();

} // namespace kx
