#pragma once
// The database side of sync: the fixed list of synchronised tables and the outbox triggers that
// record every change of their rows.

#include <QString>
#include <cstdint>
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

// The largest receipt or photo file sync uploads (24 MiB); a larger one stays on its device. Every peer
// relies on it: the stores size their caps by it.
inline constexpr int64_t KSyncAttachmentLimit = 24LL * 1024 * 1024;

// The synchronised tables in their fixed order: triggers, the initial enqueue, the apply order of
// received rows and snapshots all follow it.
const std::vector<TKXSyncTableDef>& SyncTables();

// A column of a synchronised table that holds the key of a row of another one (declared as a foreign
// key or not). OwnerType >= 0 limits the link to child rows with that owner_type (an attachment names its
// owner's table by number, as TKXOwnerType counts). ChildSoftDeletes is false for a child table without
// a deleted column, whose rows live as long as they exist.
struct TKXSyncLink {
    QString Child;
    QString Column;
    QString Parent;
    int OwnerType = -1;
    bool ChildSoftDeletes = true;
};

// Every link between synchronised tables; parents are keyed by "id" and have a deleted column.
const std::vector<TKXSyncLink>& SyncLinks();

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

// ---- clock stamps ----------------------------------------------------------------------------------
// A stamp "MMMMMMMMMMMMM-CCCC-<device>": 13-digit milliseconds since 1970 UTC, a 4-digit counter and
// the author's device id. Fixed widths make the ordinal text comparison order stamps by time, then
// counter, then device; every comparison of stamps is that ordinal one.
QString FormatHlc(int64_t unixMs, int counter, const QString& device);
// False for anything that is not a stamp (shorter than 19 characters, hyphens not at the 14th and
// 19th character, fields that are no numbers); the outs are then untouched.
bool ParseHlc(const QString& text, int64_t& unixMs, int& counter, QString& device);
// The stamp of a new version of a row whose last known stamp is previous (empty or unreadable: none).
// Always later than previous, even when this device's clock is behind the author's.
QString NextHlc(int64_t nowMs, const QString& previous, const QString& device);
// The program clock in milliseconds since 1970 UTC.
int64_t NowUnixMs();
// A stored UTC time text (ISO 8601) in milliseconds since 1970; 0 for an empty or unreadable text.
int64_t IsoToUnixMs(const QString& iso);

// ---- settings and tables ---------------------------------------------------------------------------
// Straight on the settings table, not through the application's settings cache. Get gives def for a
// missing or empty value. Store failures propagate (EKXStore).
QString GetSyncSetting(TKXStore& store, const QString& key, const QString& def = {});
void SetSyncSetting(TKXStore& store, const QString& key, const QString& value);
// The settings whose key begins with prefix (exactly, case-sensitive), as (key, value), by key.
std::vector<std::pair<QString, QString>> SyncSettingsWithPrefix(TKXStore& store, const QString& prefix);
bool SyncTablesExist(TKXStore& store);

// Refills temp.sync_demo with the sample record ids of the setting "demo_ids" (vehicle ids,
// "contact:<id>", "farm:<id>", comma-separated); the DemoWhere conditions read it. Returns the number
// of non-empty items (a repeated id counts each time).
int FillSyncDemo(TKXStore& store);
// Records every row of every synchronised table in the outbox (own catalog items only), and every row
// deleted for good that sync knows by its stamp. The caller holds the transaction.
void EnqueueAllRows(TKXStore& store);

using TKXSyncSettings = std::vector<std::pair<QString, QString>>;
// The "sync." settings except the read marks "sync.read.*", the packages awaited below them
// "sync.missing.*" and the first packages seen "sync.first.*", in query order; empty when the store is
// closed or has no settings table. Called before a backup restore replaces the database.
TKXSyncSettings ExportSyncSettings(TKXStore& store);

} // namespace kx
