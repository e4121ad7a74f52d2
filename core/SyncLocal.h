#pragma once
// The database side of sync: the fixed list of synchronised tables and the outbox triggers that
// record every change of their rows.

#include <QString>
#include <utility>
#include <vector>

namespace kx {

class TKXStore;

// One synchronised table. TriggerCond holds one "%1" placeholder for the row alias (NEW/OLD or the
// table name) and is empty when the table records every row; DemoWhere selects the rows that belong
// to sample data (through temp.sync_demo) and is empty when the table has none.
struct TKXSyncTableDef {
    QString Name;
    QString KeyCol;
    QString TriggerCond;
    QString DemoWhere;
};

inline constexpr int KSyncTableCount = 19;

// The synchronised tables in their fixed order: triggers, the initial enqueue, the apply order of
// received rows and snapshots all follow it.
const std::vector<TKXSyncTableDef>& SyncTables();

// Position 0..18 of a table in SyncTables (ASCII letters compared without regard to case); -1 when
// the table is not synchronised.
int SyncTableIndex(const QString& table);

// The 57 "CREATE TRIGGER IF NOT EXISTS trg_sync_<table>_<ins|upd|del>" statements, per table in list
// order insert, update, delete. Each writes the table name and row key into sync_outbox while
// settings "sync.enabled" is '1' and no received data is being applied (sync_flag "applying").
// Touches no database (the store is only part of the unit's calling convention); never fails.
// The tables sync_outbox, sync_flag and settings must exist when a trigger fires.
std::vector<QString> SyncTriggerStatements(TKXStore& store);
std::vector<QString> SyncTriggerStatements();

// This device's sync set-up as stored settings (key, value), in the order read.
using TKXSyncSettings = std::vector<std::pair<QString, QString>>;

// The settings "sync.*" except the read marks "sync.read.*", read under the store lock; empty when
// the store is closed or has no settings table. Taken before a restore replaces the database.
TKXSyncSettings ExportSyncSettings(TKXStore& store);
// After a restore, when the restored database has the sync tables: replaces its "sync.*" settings by
// kept, empties the outbox and the sync flags, marks sync as not initialised (so every row is sent
// again) with an empty "sync.seq_checked", and sets "sync.reread_own" to "1" when a sync code is kept.
// Opens no transaction; store errors pass on.
void ResetSyncAfterRestore(TKXStore& store, const TKXSyncSettings& kept);

} // namespace kx
