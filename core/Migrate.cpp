/*
 * Brings a database file from its stored schema number up to a target, one numbered step after the
 * other. MigrateSchemaTo reads the number from the meta table, switches foreign keys off, and runs
 * each missing step in a transaction of its own that also stores the new number, so an interrupted
 * run continues after the last finished step. Lookup indexes follow once the file has reached the
 * program's version. Files that have passed a step do not run it again, so a change to the schema
 * belongs in a new step, not in the statements of an old one.
 */
#include "core/Migrate.h"

#include "core/LangData.h"
#include "core/Store.h"
#include "core/SyncLocal.h"

namespace kx {

namespace {

// The German text is also the key of the translation table. The throw and RegisterMigrateTexts
// share this constant, so the two cannot drift apart and lose the English text.
const char* const KUnknownStep = "Unbekannte Migration %1";
// %1 takes the file's version and %2 the program's, in the order of the argument list in
// MigrateSchemaTo.
const char* const KNewerDatabase =
    "Datenbank ist neuer (Schema %1) als das Programm (Schema %2). Bitte die App aktualisieren.";

// Step 1 writes every integer column as INTEGER; step 2 turns them into BIGINT. Kept this way so
// that a new file and one that grew through the old program's versions end up identical.
const char* const KStep1[] = {
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT)",
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT, updated_at TEXT)",
    "CREATE TABLE catalog (key TEXT PRIMARY KEY, name_de TEXT NOT NULL, name_en TEXT NOT NULL, "
    "hierarchical INTEGER NOT NULL DEFAULT 0, sort INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE catalog_item (id TEXT PRIMARY KEY, catalog TEXT NOT NULL, parent_id TEXT, "
    "system_key TEXT UNIQUE, name_de TEXT NOT NULL, name_en TEXT, icon TEXT, color INTEGER, applies_to TEXT, "
    "defaults TEXT, sort INTEGER NOT NULL DEFAULT 0, is_system INTEGER NOT NULL DEFAULT 0, "
    "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX ix_catalog_item_cat ON catalog_item(catalog, parent_id)",
    "CREATE TABLE catalog_override (id TEXT PRIMARY KEY, item_id TEXT NOT NULL, "
    "scope INTEGER NOT NULL DEFAULT 0, scope_id TEXT NOT NULL DEFAULT '', hidden INTEGER NOT NULL DEFAULT 0, "
    "alias TEXT, sort INTEGER, is_default INTEGER NOT NULL DEFAULT 0, favorite INTEGER NOT NULL DEFAULT 0, "
    "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0, "
    "UNIQUE (item_id, scope, scope_id))",
    "CREATE TABLE vehicle (id TEXT PRIMARY KEY, vehicle_type_id TEXT NOT NULL, "
    "country TEXT NOT NULL DEFAULT 'DE', name TEXT NOT NULL, photo TEXT, "
    "ident_type INTEGER NOT NULL DEFAULT 0, ident TEXT, plate TEXT, plate_type_id TEXT, make_id TEXT, "
    "model_id TEXT, make_text TEXT, model_text TEXT, variant TEXT, trade_name TEXT, hsn TEXT, tsn TEXT, "
    "type_approval TEXT, eg_class TEXT, body_type TEXT, national_class TEXT, build_year INTEGER, "
    "model_year INTEGER, first_reg TEXT, reg_date TEXT, season_from INTEGER, season_to INTEGER, holder TEXT, "
    "owner TEXT, zb2_no TEXT, fuel_code TEXT, displacement_ccm INTEGER, power_kw REAL, rated_rpm INTEGER, "
    "battery_kwh REAL, mass_empty INTEGER, mass_total_tech INTEGER, mass_total_nat INTEGER, axles INTEGER, "
    "driven_axles INTEGER, tow_braked INTEGER, tow_unbraked INTEGER, support_load INTEGER, "
    "length_mm INTEGER, width_mm INTEGER, height_mm INTEGER, seats INTEGER, standing INTEGER, vmax INTEGER, "
    "emission_class TEXT, co2 INTEGER, noise_stand INTEGER, noise_drive INTEGER, eco_badge TEXT, "
    "tyres_front TEXT, tyres_rear TEXT, purchase_date TEXT, purchase_price INTEGER, seller TEXT, "
    "counter_at_purchase REAL, financing TEXT, residual_value INTEGER, insurer_id TEXT, insurance_no TEXT, "
    "insurance_tariff TEXT, sf_class TEXT, deductible INTEGER, insurance_end TEXT, "
    "agri_diesel INTEGER NOT NULL DEFAULT 0, farm TEXT, location TEXT, currency TEXT NOT NULL DEFAULT 'EUR', "
    "main_counter_id TEXT, archived INTEGER NOT NULL DEFAULT 0, notes TEXT, sort INTEGER NOT NULL DEFAULT 0, "
    "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE vehicle_field (id TEXT PRIMARY KEY, vehicle_id TEXT NOT NULL REFERENCES vehicle(id), "
    "name TEXT NOT NULL, field_type INTEGER NOT NULL DEFAULT 0, value TEXT, sort INTEGER NOT NULL DEFAULT 0, "
    "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE counter (id TEXT PRIMARY KEY, vehicle_id TEXT NOT NULL REFERENCES vehicle(id), "
    "kind INTEGER NOT NULL DEFAULT 0, name TEXT, is_main INTEGER NOT NULL DEFAULT 0, "
    "start_value REAL NOT NULL DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
    "deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE tank (id TEXT PRIMARY KEY, vehicle_id TEXT NOT NULL REFERENCES vehicle(id), "
    "nr INTEGER NOT NULL DEFAULT 1, energy_id TEXT, unit INTEGER NOT NULL DEFAULT 0, capacity REAL, "
    "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE entry (id TEXT PRIMARY KEY, vehicle_id TEXT NOT NULL REFERENCES vehicle(id), "
    "kind INTEGER NOT NULL, date TEXT NOT NULL, time TEXT, counter_id TEXT, counter_value REAL, "
    "counter_reset INTEGER NOT NULL DEFAULT 0, counter_old REAL, amount INTEGER NOT NULL DEFAULT 0, "
    "amount_net INTEGER, vat_rate REAL, payment_id TEXT, category_id TEXT, contact_id TEXT, title TEXT, "
    "note TEXT, series_id TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
    "deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX ix_entry_vehicle_date ON entry(vehicle_id, date)",
    "CREATE TABLE entry_fuel (entry_id TEXT PRIMARY KEY REFERENCES entry(id), "
    "tank_nr INTEGER NOT NULL DEFAULT 1, energy_id TEXT, quantity REAL NOT NULL DEFAULT 0, "
    "unit_price INTEGER, full_tank INTEGER NOT NULL DEFAULT 1, level_after REAL, "
    "missed_before INTEGER NOT NULL DEFAULT 0, station_id TEXT, station_name TEXT, market_price INTEGER, "
    "charge_place INTEGER, charge_loss_kwh REAL, mix_ratio REAL, farm_tank_id TEXT)",
    "CREATE TABLE entry_service_item (id TEXT PRIMARY KEY, entry_id TEXT NOT NULL REFERENCES entry(id), "
    "item_id TEXT, part_text TEXT, quantity REAL, price INTEGER, labor_h REAL, sort INTEGER NOT NULL DEFAULT "
    "0, "
    "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX ix_service_item_entry ON entry_service_item(entry_id)",
    "CREATE TABLE entry_trip (entry_id TEXT PRIMARY KEY REFERENCES entry(id), start_at TEXT, end_at TEXT, "
    "counter_from REAL, counter_to REAL, place_from TEXT, place_to TEXT, purpose_id TEXT, purpose_text TEXT, "
    "driver TEXT, area_ha REAL, client TEXT)",
    "CREATE TABLE cost_series (id TEXT PRIMARY KEY, vehicle_id TEXT NOT NULL REFERENCES vehicle(id), "
    "category_id TEXT, title TEXT NOT NULL, amount INTEGER NOT NULL DEFAULT 0, vat_rate REAL, "
    "start_date TEXT NOT NULL, end_date TEXT, interval_count INTEGER NOT NULL DEFAULT 1, "
    "interval_unit INTEGER NOT NULL DEFAULT 2, last_generated TEXT, payment_id TEXT, contact_id TEXT, "
    "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE reminder (id TEXT PRIMARY KEY, vehicle_id TEXT NOT NULL REFERENCES vehicle(id), "
    "template_id TEXT, title TEXT NOT NULL, due_date TEXT, due_counter REAL, repeat_months INTEGER, "
    "repeat_counter REAL, warn_days INTEGER, warn_counter REAL, done_at TEXT, done_entry_id TEXT, "
    "notify_id TEXT, note TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
    "deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX ix_reminder_vehicle ON reminder(vehicle_id)",
    "CREATE TABLE tire_set (id TEXT PRIMARY KEY, vehicle_id TEXT NOT NULL REFERENCES vehicle(id), "
    "kind_id TEXT, maker TEXT, model TEXT, size TEXT, dot TEXT, bought_at TEXT, price INTEGER, storage TEXT, "
    "active INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
    "deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE tire_event (id TEXT PRIMARY KEY, tire_set_id TEXT NOT NULL REFERENCES tire_set(id), "
    "entry_id TEXT, date TEXT NOT NULL, kind INTEGER NOT NULL DEFAULT 0, counter_value REAL, tread_fl REAL, "
    "tread_fr REAL, tread_rl REAL, tread_rr REAL, note TEXT, created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE farm_tank (id TEXT PRIMARY KEY, name TEXT NOT NULL, energy_id TEXT, capacity REAL, "
    "location TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE farm_tank_move (id TEXT PRIMARY KEY, farm_tank_id TEXT NOT NULL REFERENCES farm_tank(id), "
    "date TEXT NOT NULL, kind INTEGER NOT NULL, quantity REAL NOT NULL DEFAULT 0, price INTEGER, "
    "delivery_note TEXT, vehicle_id TEXT, entry_id TEXT, note TEXT, created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX ix_farm_move_tank_date ON farm_tank_move(farm_tank_id, date)",
    "CREATE TABLE contact (id TEXT PRIMARY KEY, kind_id TEXT, name TEXT NOT NULL, street TEXT, zip TEXT, "
    "city TEXT, country TEXT, phone TEXT, email TEXT, web TEXT, customer_no TEXT, note TEXT, "
    "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE attachment (id TEXT PRIMARY KEY, owner_type INTEGER NOT NULL, owner_id TEXT NOT NULL, "
    "file_name TEXT NOT NULL, mime TEXT, doc_type_id TEXT, size INTEGER, title TEXT, created_at TEXT NOT "
    "NULL, "
    "updated_at TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX ix_attachment_owner ON attachment(owner_type, owner_id)",
    "CREATE TABLE favorite_station (id TEXT PRIMARY KEY, station_id TEXT NOT NULL, name TEXT, place TEXT, "
    "energy_id TEXT, alarm_price INTEGER, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
    "deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX ix_counter_vehicle ON counter(vehicle_id)",
    "CREATE INDEX ix_tank_vehicle ON tank(vehicle_id)",
};

// Integer columns are written as BIGINT from here on, because the conversion in step 2 has already
// run and would not reach them. SQLite accepts a new NOT NULL column only with a default that is
// not NULL, hence DEFAULT 0; rows already there read 0.
const char* const KStep3[] = {
    "ALTER TABLE vehicle ADD COLUMN rental_self BIGINT NOT NULL DEFAULT 0",
    "ALTER TABLE vehicle ADD COLUMN rental_long_term BIGINT NOT NULL DEFAULT 0",
    "ALTER TABLE vehicle ADD COLUMN at_replacement_plate BIGINT NOT NULL DEFAULT 0",
    "ALTER TABLE vehicle ADD COLUMN ambulance BIGINT NOT NULL DEFAULT 0",
    "ALTER TABLE vehicle ADD COLUMN last_inspection TEXT",
    "ALTER TABLE cost_series ADD COLUMN note TEXT",
};

// Without NOT NULL no default is needed: tire sets that exist already read NULL here.
const char* const KStep4[] = {
    "ALTER TABLE tire_set ADD COLUMN note TEXT",
};

// The order counts: the index names the column that the statement before it adds.
const char* const KStep5[] = {
    "ALTER TABLE entry ADD COLUMN import_id TEXT",
    "CREATE INDEX ix_entry_import ON entry(import_id)",
};

// AUTOINCREMENT is allowed in SQLite only on a column declared INTEGER PRIMARY KEY, so seq and the
// id of sync_log must not become BIGINT like the other integer columns. These tables are not in
// DataTables, so RebuildIntegerColumns does not touch them.
const char* const KStep6Tables[] = {
    "CREATE TABLE sync_row (tbl TEXT NOT NULL, id TEXT NOT NULL, hlc TEXT NOT NULL, device TEXT, "
    "PRIMARY KEY (tbl, id))",
    "CREATE TABLE sync_outbox (seq INTEGER PRIMARY KEY AUTOINCREMENT, tbl TEXT NOT NULL, id TEXT NOT NULL)",
    "CREATE INDEX ix_sync_outbox_row ON sync_outbox(tbl, id)",
    "CREATE TABLE sync_flag (key TEXT PRIMARY KEY, value TEXT)",
    "CREATE TABLE sync_log (id INTEGER PRIMARY KEY AUTOINCREMENT, started TEXT, finished TEXT, "
    "ok BIGINT NOT NULL DEFAULT 0, sent BIGINT NOT NULL DEFAULT 0, received BIGINT NOT NULL DEFAULT 0, "
    "status TEXT, message TEXT)",
    "CREATE INDEX ix_sync_row_hlc ON sync_row(hlc)",
};

// SQLite has no IF NOT EXISTS for ADD COLUMN, so running this list twice on one file would fail
// with a duplicate column. That is why the schema number is stored in the same transaction as the
// step.
const char* const KStep7[] = {
    "ALTER TABLE entry ADD COLUMN ext_hash TEXT",
    "ALTER TABLE entry ADD COLUMN ext_data TEXT",
};

// Stations saved before this step have NULL here, which can be told apart from a real coordinate
// of 0.
const char* const KStep8[] = {
    "ALTER TABLE favorite_station ADD COLUMN lat REAL",
    "ALTER TABLE favorite_station ADD COLUMN lng REAL",
};

// The version of its file an attachment row names (sync's text of it); NULL: the first one.
const char* const KStep9[] = {
    "ALTER TABLE attachment ADD COLUMN file_version TEXT",
};

// Takes the list by reference to an array, so its length comes from the type and a new statement
// needs no count to be changed. The statements run in list order; an exception from Exec ends the
// loop and leaves the earlier ones to the caller's transaction.
template <size_t N>
void ExecAll(TKXStore& store, const char* const (&statements)[N]) {
    for (const char* sql : statements)
        store.Exec(QString::fromUtf8(sql));
}

// SyncTriggerStatements is given the store itself, so it is called after the step's tables have
// been created. Keep this order.
void RunStep6(TKXStore& store) {
    ExecAll(store, KStep6Tables);
    for (const QString& trigger : SyncTriggerStatements(store))
        store.Exec(trigger);
}

// Returns the first column of each row, with the table name bound to the single placeholder :p0.
// The rows are gathered before anything is returned, so the callers do not change tables while
// still stepping through sqlite_master.
std::vector<QString> ColumnTexts(TKXStore& store, const QString& sql, const QString& table) {
    std::vector<QString> texts;
    auto query = store.NewQuery(sql);
    query->Bind(0, table);
    for (query->Open(); !query->Eof(); query->Next())
        texts.push_back(query->Str(0));
    return texts;
}

// SQLite cannot change the type of an existing column, so the table is copied into a new one with
// the changed text and then replaced. Needs foreign keys off and a surrounding transaction; a stop
// between the drop and the rename would otherwise leave the data under the __new name.
void RebuildTable(TKXStore& store, const QString& table, const QString& createText) {
    const QString integer = QStringLiteral(" INTEGER");
    // Tables without such a column, like meta and settings, are left alone. A table that has been
    // rebuilt no longer contains the word either, so a second run does nothing to it.
    if (!createText.contains(integer, Qt::CaseSensitive))
        return;
    // Cuts off "CREATE TABLE name" and keeps the text from the first parenthesis on, so that the
    // temporary name can be put in front. Defaults, keys and REFERENCES are carried over as
    // written.
    QString columns = createText.mid(createText.indexOf(QLatin1Char('(')));
    // The leading space ties the match to a type that follows a column name: "sort INTEGER NOT
    // NULL DEFAULT 0" becomes "sort BIGINT NOT NULL DEFAULT 0".
    columns.replace(integer, QStringLiteral(" BIGINT"), Qt::CaseSensitive);
    // SQLite drops a table's indexes with it, so their texts are kept to create them again.
    const std::vector<QString> indexes = ColumnTexts(
        store,
        QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name=:p0 AND sql IS NOT NULL"),
        table);
    const QString fresh = table + QStringLiteral("__new");
    store.Exec(QStringLiteral("CREATE TABLE ") + fresh + QLatin1Char(' ') + columns);
    // SELECT * matches columns by position. That works because the new column list is made from
    // the old table's own text and keeps its order.
    store.Exec(QStringLiteral("INSERT INTO ") + fresh + QStringLiteral(" SELECT * FROM ") + table);
    // With foreign keys on, SQLite would first delete the rows of the table, and dropping vehicle
    // would fail as long as counter or entry rows point to it.
    store.Exec(QStringLiteral("DROP TABLE ") + table);
    // The old table is dropped before the new one takes its name, so REFERENCES vehicle(id) in
    // other tables fits again afterwards. Renaming the old table out of the way instead can make
    // SQLite rewrite those references to the other name.
    store.Exec(QStringLiteral("ALTER TABLE ") + fresh + QStringLiteral(" RENAME TO ") + table);
    // Runs last because the kept texts name the table by its final name, and their index names are
    // free only after the drop. Indexes that SQLite makes itself for PRIMARY KEY and UNIQUE have
    // no text; they came back with the CREATE TABLE.
    for (const QString& index : indexes)
        store.Exec(index);
}

// Lookup indexes that no stored file depends on, so they need no schema step: a program of the same
// schema version reads a file with or without them. Made again on every start when missing.
const char* const KLookupIndexes[] = {
    // Whether a due date of a recurring cost is booked, and the figures of a series' entries.
    "CREATE INDEX IF NOT EXISTS ix_entry_series ON entry(series_id, date)",
    // The entries that name a contact, holding what the contact figures read (a third of all entries
    // name one), so that counting, summing and the recent contacts need not visit the entry rows.
    "CREATE INDEX IF NOT EXISTS ix_entry_contact ON entry(contact_id, deleted, vehicle_id, date, amount, "
    "created_at) WHERE contact_id IS NOT NULL",
    // A vehicle's live entries by day with their kind and amount: the sums of a selection by day and
    // kind read the index alone, and the refuels visit only the rows of their own kind.
    "CREATE INDEX IF NOT EXISTS ix_entry_vehicle_day_kind ON entry(vehicle_id, deleted, date, kind, amount)",
};

// The step and its number are written in one transaction: if the step fails, the number is not
// raised and the next run starts with the same step. For step 1 this relies on the first statement
// of KStep1, which makes sure that the meta table exists before SetMeta writes to it.
void RunStepInTransaction(TKXStore& store, int step) {
    RunInTransaction(store, [&] {
        RunMigrationStep(store, step);
        store.SetMeta(QStringLiteral("schema"), QString::number(step));
        store.SetMeta(QStringLiteral("schema_updated"), NowUtcIso());
    });
}

// On the failure path the step's own error is the one the caller must see.
void RestoreForeignKeys(TKXStore& store) noexcept {
    try {
        // The function is noexcept, so an exception that got out would end the program instead of
        // letting the caller rethrow the first error.
        store.Exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (...) {
    }
}

} // namespace

// Names the tables that step 1 creates, with a referenced table before those that point to it,
// such as vehicle before counter and entry before entry_fuel. A misspelt name would go unnoticed
// in RebuildIntegerColumns, which skips tables it does not find.
std::vector<QString> DataTables() {
    return {
        QStringLiteral("meta"),
        QStringLiteral("settings"),
        QStringLiteral("catalog"),
        QStringLiteral("catalog_item"),
        QStringLiteral("catalog_override"),
        QStringLiteral("vehicle"),
        QStringLiteral("vehicle_field"),
        QStringLiteral("counter"),
        QStringLiteral("tank"),
        QStringLiteral("entry"),
        QStringLiteral("entry_fuel"),
        QStringLiteral("entry_service_item"),
        QStringLiteral("entry_trip"),
        QStringLiteral("cost_series"),
        QStringLiteral("reminder"),
        QStringLiteral("tire_set"),
        QStringLiteral("tire_event"),
        QStringLiteral("farm_tank"),
        QStringLiteral("farm_tank_move"),
        QStringLiteral("contact"),
        QStringLiteral("attachment"),
        QStringLiteral("favorite_station"),
    };
}

// A missing entry and a text that is not a number both count as 0, the state before step 1. Spaces
// around the number are ignored.
int SchemaVersion(TKXStore& store) {
    bool ok = false;
    const int version = store.GetMeta(QStringLiteral("schema"), QStringLiteral("0")).trimmed().toInt(&ok);
    return ok ? version : 0;
}

void RebuildIntegerColumns(TKXStore& store) {
    const QString createSql = QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=:p0");
    for (const QString& table : DataTables()) {
        // Holds the table's CREATE text, or nothing when the file has no such table. The text
        // comes from the file and not from KStep1, so the rebuilt table follows what is really
        // there.
        const std::vector<QString> create = ColumnTexts(store, createSql, table);
        if (!create.empty())
            RebuildTable(store, table, create.front());
    }
}

// Runs the bare statements of one step, without a transaction and without storing the number;
// RunStepInTransaction adds both. A new step needs a case here together with a higher
// KSchemaVersion, since MigrateSchemaTo counts up to its target and a number without a case ends
// in the throw below.
void RunMigrationStep(TKXStore& store, int step) {
    switch (step) {
    case 1:
        return ExecAll(store, KStep1);
    case 2:
        return RebuildIntegerColumns(store);
    case 3:
        return ExecAll(store, KStep3);
    case 4:
        return ExecAll(store, KStep4);
    case 5:
        return ExecAll(store, KStep5);
    case 6:
        return RunStep6(store);
    case 7:
        return ExecAll(store, KStep7);
    case 8:
        return ExecAll(store, KStep8);
    case 9:
        return ExecAll(store, KStep9);
    default:
        throw EKXStore(QString::fromUtf8(KUnknownStep), {QString::number(step)});
    }
}

void RegisterMigrateTexts() {
    // clang-format off
    RegisterErrorTexts({
        KUnknownStep, "Unknown migration %1",
        KNewerDatabase, "The database is newer (schema %1) than the program (schema %2). Please update the app.",
    });
    // clang-format on
}

// A target at or below the file's version runs no step, so a schema is not taken back. With the
// file at 4 and a target of 6, steps 5 and 6 run.
void MigrateSchemaTo(TKXStore& store, int target) {
    TKXStoreLock lock(store);
    int version = SchemaVersion(store);
    // Compared with the program's own version and not with target, and done before the first
    // write, so a file from a newer program is refused unchanged.
    if (version > KSchemaVersion)
        throw EKXStore(QString::fromUtf8(KNewerDatabase),
                       {QString::number(version), QString::number(KSchemaVersion)});
    // Outside any transaction: SQLite ignores the switch inside one, and step 2 drops referenced tables.
    store.Exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    try {
        // The version is raised before the call because a step carries the number it leads to. If
        // step 7 throws, steps 5 and 6 stay committed and the file remains at 6.
        while (version < target)
            RunStepInTransaction(store, ++version);
        // Also reached when no step was due, which is how a missing index comes back on a file
        // that is up to date. A run that stops at a lower target leaves the indexes out.
        if (version >= KSchemaVersion)
            ExecAll(store, KLookupIndexes);
    } catch (...) {
        // The switch belongs to the connection and not to the file, so it has to be turned back on
        // here too; otherwise the store would go on without checking references after a failed
        // step.
        RestoreForeignKeys(store);
        throw;
    }
    // Stands outside the try block, so an error from this statement reaches the caller, unlike one
    // in RestoreForeignKeys.
    store.Exec(QStringLiteral("PRAGMA foreign_keys = ON"));
}

void MigrateSchema(TKXStore& store) {
    MigrateSchemaTo(store, KSchemaVersion);
}

} // namespace kx
