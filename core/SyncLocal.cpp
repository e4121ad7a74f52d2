/*
 * Holds the fixed description of what is synchronised and the helpers that the rest of sync builds
 * on. The table list drives both ways a row key gets into the outbox: the triggers, which record
 * single changes while sync is enabled, and the bulk enqueue, which records whole tables at once.
 * Row versions are stamped with text that sorts by time, then counter, then device, so plain
 * string comparison decides which is newer, in C++ as in SQL. The settings table carries the state
 * that outlives a run, and the export at the end copies the part that must survive a restore. The
 * sample-data conditions in the table list work only after the temporary id table has been filled
 * on the same store.
 */
#include "core/SyncLocal.h"

#include "core/Clock.h"
#include "core/Store.h"
#include "core/SyncSettingKeys.h"
#include "core/Text.h"

#include <QDateTime>
#include <QTimeZone>
#include <array>

namespace kx {

namespace {

// These conditions are pasted into SQL as they stand. They read temp.sync_demo, so a statement
// using them fails unless FillSyncDemo has created that table first. Rows that do not carry a
// vehicle themselves are reached through their entry.
const QString KDemoVehicle = QStringLiteral("vehicle_id IN (SELECT id FROM temp.sync_demo)");
const QString KDemoEntry =
    QStringLiteral("entry_id IN (SELECT id FROM entry WHERE vehicle_id IN (SELECT id FROM temp.sync_demo))");
const QString KDemoSelf = QStringLiteral("id IN (SELECT id FROM temp.sync_demo)");

// A table's position here is the index that SyncTableIndex returns and that stamps and outbox keys
// carry in memory, while the outbox itself stores the name. The two entry part tables are keyed by
// entry_id because they have no id of their own to send. In a TriggerCond, %1 stands for whatever
// names the row: NEW or OLD inside a trigger, the table name in a plain SELECT.
std::vector<TKXSyncTableDef> BuildSyncTables() {
    const QString id = QStringLiteral("id");
    const QString entryId = QStringLiteral("entry_id");
    return {
        // Built-in catalog items come with every installation, so only the user's own items travel.
        {QStringLiteral("catalog_item"), id, QStringLiteral("%1.is_system = 0"), {}},
        {QStringLiteral("catalog_override"), id, {}, {}},
        {QStringLiteral("contact"), id, {}, KDemoSelf},
        {QStringLiteral("farm_tank"), id, {}, KDemoSelf},
        {QStringLiteral("vehicle"), id, {}, KDemoSelf},
        {QStringLiteral("vehicle_field"), id, {}, KDemoVehicle},
        {QStringLiteral("counter"), id, {}, KDemoVehicle},
        {QStringLiteral("tank"), id, {}, KDemoVehicle},
        {QStringLiteral("entry"), id, {}, KDemoVehicle},
        {QStringLiteral("entry_fuel"), entryId, {}, KDemoEntry},
        {QStringLiteral("entry_service_item"), id, {}, KDemoEntry},
        {QStringLiteral("entry_trip"), entryId, {}, KDemoEntry},
        {QStringLiteral("cost_series"), id, {}, KDemoVehicle},
        {QStringLiteral("reminder"), id, {}, KDemoVehicle},
        {QStringLiteral("tire_set"), id, {}, KDemoVehicle},
        {QStringLiteral("tire_event"),
         id,
         {},
         QStringLiteral("tire_set_id IN (SELECT id FROM tire_set WHERE vehicle_id IN "
                        "(SELECT id FROM temp.sync_demo))")},
        {QStringLiteral("farm_tank_move"),
         id,
         {},
         QStringLiteral("farm_tank_id IN (SELECT id FROM temp.sync_demo)")},
        {QStringLiteral("attachment"),
         id,
         {},
         QStringLiteral("(owner_id IN (SELECT id FROM temp.sync_demo) OR owner_id IN (SELECT id FROM entry "
                        "WHERE vehicle_id IN (SELECT id FROM temp.sync_demo)))")},
        {QStringLiteral("favorite_station"), id, {}, {}},
    };
}

// Each line says that a child column holds the key of a parent row. An OwnerType of -1 means the
// column names that one table whatever the row says. The owner_id of an attachment can name six
// different tables, so it has one line for each owner type from 0 to 5, and a lookup must match
// the type as well as the id.
std::vector<TKXSyncLink> BuildSyncLinks() {
    struct TNamed {
        const char* Child;
        const char* Column;
        const char* Parent;
        int OwnerType;
    };
    static constexpr TNamed KNamed[] = {
        {"catalog_item", "parent_id", "catalog_item", -1},
        {"catalog_override", "item_id", "catalog_item", -1},
        {"contact", "kind_id", "catalog_item", -1},
        {"farm_tank", "energy_id", "catalog_item", -1},
        {"vehicle", "vehicle_type_id", "catalog_item", -1},
        {"vehicle", "plate_type_id", "catalog_item", -1},
        {"vehicle", "make_id", "catalog_item", -1},
        {"vehicle", "model_id", "catalog_item", -1},
        {"vehicle", "insurer_id", "contact", -1},
        {"vehicle", "main_counter_id", "counter", -1},
        {"vehicle_field", "vehicle_id", "vehicle", -1},
        {"counter", "vehicle_id", "vehicle", -1},
        {"tank", "vehicle_id", "vehicle", -1},
        {"tank", "energy_id", "catalog_item", -1},
        {"entry", "vehicle_id", "vehicle", -1},
        {"entry", "counter_id", "counter", -1},
        {"entry", "payment_id", "catalog_item", -1},
        {"entry", "category_id", "catalog_item", -1},
        {"entry", "contact_id", "contact", -1},
        {"entry", "series_id", "cost_series", -1},
        {"entry_fuel", "entry_id", "entry", -1},
        {"entry_fuel", "energy_id", "catalog_item", -1},
        {"entry_fuel", "farm_tank_id", "farm_tank", -1},
        {"entry_service_item", "entry_id", "entry", -1},
        {"entry_service_item", "item_id", "catalog_item", -1},
        {"entry_trip", "entry_id", "entry", -1},
        {"entry_trip", "purpose_id", "catalog_item", -1},
        {"cost_series", "vehicle_id", "vehicle", -1},
        {"cost_series", "category_id", "catalog_item", -1},
        {"cost_series", "payment_id", "catalog_item", -1},
        {"cost_series", "contact_id", "contact", -1},
        {"reminder", "vehicle_id", "vehicle", -1},
        {"reminder", "done_entry_id", "entry", -1},
        {"tire_set", "vehicle_id", "vehicle", -1},
        {"tire_set", "kind_id", "catalog_item", -1},
        {"tire_event", "tire_set_id", "tire_set", -1},
        {"tire_event", "entry_id", "entry", -1},
        {"farm_tank_move", "farm_tank_id", "farm_tank", -1},
        {"farm_tank_move", "vehicle_id", "vehicle", -1},
        {"farm_tank_move", "entry_id", "entry", -1},
        {"attachment", "doc_type_id", "catalog_item", -1},
        {"attachment", "owner_id", "vehicle", 0},
        {"attachment", "owner_id", "entry", 1},
        {"attachment", "owner_id", "reminder", 2},
        {"attachment", "owner_id", "tire_set", 3},
        {"attachment", "owner_id", "contact", 4},
        {"attachment", "owner_id", "farm_tank_move", 5},
        {"favorite_station", "energy_id", "catalog_item", -1},
    };
    std::vector<TKXSyncLink> links;
    for (const TNamed& named : KNamed) {
        const QString child = QString::fromLatin1(named.Child);
        // The fuel and trip parts of an entry have no deleted flag of their own.
        const bool softDeletes = child != QLatin1String("entry_fuel") && child != QLatin1String("entry_trip");
        links.push_back({child, QString::fromLatin1(named.Column), QString::fromLatin1(named.Parent),
                         named.OwnerType, softDeletes});
    }
    return links;
}

// Row is the trigger alias that the key and the condition are read from. A deleted row exists only
// as OLD, an inserted one only as NEW; an update uses NEW, so the key recorded is the one the row
// has afterwards.
struct TTriggerKind {
    const char* Short;
    const char* Operation;
    const char* Row;
};

constexpr std::array<TTriggerKind, 3> KTriggerKinds{{
    {"ins", "INSERT", "NEW"},
    {"upd", "UPDATE", "NEW"},
    {"del", "DELETE", "OLD"},
}};

// Two cases keep a trigger silent: received rows being applied, which would otherwise be sent back
// as changes of this device, and sync being off. Changes made while it is off therefore leave
// nothing in the outbox, and only EnqueueAllRows can pick those rows up later.
const QString KTriggerBaseCond =
    QStringLiteral("NOT EXISTS (SELECT 1 FROM sync_flag WHERE key = 'applying') AND EXISTS (SELECT 1 FROM "
                   "settings WHERE key = 'sync.enabled' AND value = '1')");

// For catalog_item and the insert kind this gives trg_sync_catalog_item_ins, AFTER INSERT, with
// "NEW.is_system = 0 AND" in front of the base condition. Because of IF NOT EXISTS, a database
// that already has a trigger of that name keeps its old text, so a changed condition takes effect
// only once the old trigger is dropped.
QString TriggerStatement(const TKXSyncTableDef& table, const TTriggerKind& kind) {
    const QString row = QString::fromLatin1(kind.Row);
    QString condition = KTriggerBaseCond;
    if (!table.TriggerCond.isEmpty())
        condition = table.TriggerCond.arg(row) + QStringLiteral(" AND ") + condition;
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS trg_sync_") + table.Name + QLatin1Char('_') +
           QString::fromLatin1(kind.Short) + QStringLiteral(" AFTER ") + QString::fromLatin1(kind.Operation) +
           QStringLiteral(" ON ") + table.Name + QStringLiteral(" WHEN ") + condition +
           QStringLiteral(" BEGIN INSERT INTO sync_outbox (tbl, id) VALUES ('") + table.Name +
           QStringLiteral("', ") + row + QLatin1Char('.') + table.KeyCol + QStringLiteral("); END");
}

} // namespace

// Built on the first call and then shared, so references and positions stay valid for the life of
// the program. The build copies the sample-data strings above, which must be initialised by then:
// do not call this from the static initialiser of another source file.
const std::vector<TKXSyncTableDef>& SyncTables() {
    static const std::vector<TKXSyncTableDef> tables = BuildSyncTables();
    return tables;
}

const std::vector<TKXSyncLink>& SyncLinks() {
    static const std::vector<TKXSyncLink> links = BuildSyncLinks();
    return links;
}

// The answer is -1 for a name that is not in the list, which can happen with outbox entries
// written when the table was still synchronised. Check it before using it as an index.
int SyncTableIndex(const QString& table) {
    const auto& tables = SyncTables();
    for (int i = 0; i < static_cast<int>(tables.size()); ++i)
        if (SameAscii(tables[i].Name, table))
            return i;
    return -1;
}

// Three triggers for each table, 57 statements for the present 19 tables, grouped by table.
std::vector<QString> SyncTriggerStatements() {
    std::vector<QString> statements;
    statements.reserve(SyncTables().size() * KTriggerKinds.size());
    for (const auto& table : SyncTables())
        for (const auto& kind : KTriggerKinds)
            statements.push_back(TriggerStatement(table, kind));
    return statements;
}

std::vector<QString> SyncTriggerStatements(TKXStore& /*store*/) {
    return SyncTriggerStatements();
}

// ---- clock stamps --------------------------------------------------------------------------------

namespace {

// The counter field of a stamp is four digits wide, so 9999 is the highest value that keeps the
// text sortable.
constexpr int KHlcCounterLimit = 10000;

// Digits only: the stamp's fields have fixed widths, so a sign or blank would break its ordering.
bool ReadDigits(const QString& text, int from, int count, int64_t& value) {
    // The caller makes sure that the text reaches from + count. On failure the value holds the
    // digits read so far, which is why ParseHlc reads into locals first.
    value = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    return true;
}

} // namespace

// Time 1700000000000, counter 7 and device "a" give "1700000000000-0007-a". The zero padding makes
// text order equal to numeric order, as long as the time fits 13 digits and the counter 4: the
// widths are minimums, and a longer number would shift the fields.
QString FormatHlc(int64_t unixMs, int counter, const QString& device) {
    return QStringLiteral("%1-%2-%3")
        .arg(unixMs, 13, 10, QLatin1Char('0'))
        .arg(counter, 4, 10, QLatin1Char('0'))
        .arg(device);
}

// Thirteen digits, a dash, four digits and a dash make the 19 characters before the device, which
// is everything after them and may be empty or contain dashes. The outputs are written only on
// success.
bool ParseHlc(const QString& text, int64_t& unixMs, int& counter, QString& device) {
    if (text.size() < 19 || text[13] != QLatin1Char('-') || text[18] != QLatin1Char('-'))
        return false;
    int64_t ms = 0;
    int64_t count = 0;
    if (!ReadDigits(text, 0, 13, ms) || !ReadDigits(text, 14, 4, count))
        return false;
    unixMs = ms;
    counter = static_cast<int>(count);
    device = text.mid(19);
    return true;
}

// Keeps this device's stamps rising even when the clock stands still or goes back: the time is
// never taken below the previous one, and an equal time raises the counter. With now at 1000 and a
// previous stamp of time 1000 and counter 9999, the counter overflows and the result is time 1001,
// counter 0.
QString NextHlc(int64_t nowMs, const QString& previous, const QString& device) {
    int64_t ms = nowMs;
    int counter = 0;
    int64_t prevMs = 0;
    int prevCounter = 0;
    QString prevDevice;
    const bool hasPrevious = !previous.isEmpty() && ParseHlc(previous, prevMs, prevCounter, prevDevice);
    const auto bump = [&] {
        if (++counter >= KHlcCounterLimit) {
            ++ms;
            counter = 0;
        }
    };
    if (hasPrevious) {
        ms = std::max(ms, prevMs);
        if (ms == prevMs) {
            counter = prevCounter;
            bump();
        }
    }
    QString result = FormatHlc(ms, counter, device);
    // A previous stamp that parsed is normally exceeded by now. This step concerns a previous text
    // that could not be parsed and still sorts at or above the new stamp; it moves the counter on
    // once.
    if (!previous.isEmpty() && result <= previous) {
        bump();
        result = FormatHlc(ms, counter, device);
    }
    return result;
}

int64_t NowUnixMs() {
    return TKXClock::NowUnixMs();
}

// Returns 0 for an empty or unreadable text, so callers cannot tell either from the epoch itself.
// For a text without a zone the clock digits are kept and only the zone is set to UTC; converting
// from local time would shift the moment by this computer's offset.
int64_t IsoToUnixMs(const QString& iso) {
    if (iso.isEmpty())
        return 0;
    QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!moment.isValid())
        return 0;
    // A text without a zone is a UTC time too.
    if (moment.timeSpec() == Qt::LocalTime)
        moment.setTimeZone(QTimeZone::utc());
    return moment.toMSecsSinceEpoch();
}

// ---- settings and tables ---------------------------------------------------------------------------

QString GetSyncSetting(TKXStore& store, const QString& key, const QString& def) {
    // A setting stored as empty counts as missing and yields the default too.
    const QString value =
        store.ScalarStr(QStringLiteral("SELECT value FROM settings WHERE key = :p0"), {key}, QString());
    return value.isEmpty() ? def : value;
}

void SetSyncSetting(TKXStore& store, const QString& key, const QString& value) {
    // The settings table is not in SyncTables and has no sync trigger, so writing here never puts
    // anything in the outbox.
    store.Exec(
        QStringLiteral("INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (:p0, :p1, :p2)"),
        {key, value, NowUtcIso()});
}

std::vector<std::pair<QString, QString>> SyncSettingsWithPrefix(TKXStore& store, const QString& prefix) {
    std::vector<std::pair<QString, QString>> pairs;
    // Comparing with substr takes the prefix literally, whereas LIKE would treat an underscore or
    // percent sign in it as a wildcard.
    auto query = store.NewQuery(
        QStringLiteral("SELECT key, value FROM settings WHERE substr(key, 1, :p0) = :p1 ORDER BY key"));
    query->SetParams({static_cast<int>(prefix.size()), prefix}); // bound by position
    for (query->Open(); !query->Eof(); query->Next())
        pairs.emplace_back(query->Str(0), query->Str(1));
    return pairs;
}

bool SyncTablesExist(TKXStore& store) {
    return store.TableExists(QStringLiteral("sync_outbox")) && store.TableExists(QStringLiteral("sync_row"));
}

// Refills the table from the demo_ids setting on each call, so ids that have left the setting no
// longer count as sample data. A value of "v1","contact:c1", gives v1 and c1 and returns 2: quotes
// and the known prefixes are removed, and the empty piece after the last comma is skipped.
int FillSyncDemo(TKXStore& store) {
    const TKXStoreLock lock(store);
    store.Exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sync_demo (id TEXT PRIMARY KEY)"));
    store.Exec(QStringLiteral("DELETE FROM temp.sync_demo"));
    QString ids = GetSyncSetting(store, QStringLiteral("demo_ids"));
    ids.remove(QLatin1Char('"'));
    auto insert = store.NewQuery(QStringLiteral("INSERT OR IGNORE INTO temp.sync_demo (id) VALUES (:p0)"));
    int count = 0;
    for (const QString& part : ids.split(QLatin1Char(','))) {
        QString item = part.trimmed();
        for (const QLatin1String prefix : {QLatin1String("contact:"), QLatin1String("farm:")})
            if (item.startsWith(prefix)) {
                item = item.mid(prefix.size());
                break;
            }
        if (item.isEmpty())
            continue;
        insert->Bind(0, item);
        insert->ExecSql();
        // Counts the ids listed, so one that appears twice counts twice although the table holds
        // it once.
        ++count;
    }
    return count;
}

// Writes to the outbox directly, so neither the enabled setting nor the applying flag holds it
// back. Entries already waiting stay, and a key may then be there several times;
// TKXSyncLedger::OutboxKeys reports each key once.
void EnqueueAllRows(TKXStore& store) {
    for (const auto& table : SyncTables()) {
        QString sql = QStringLiteral("INSERT INTO sync_outbox (tbl, id) SELECT '") + table.Name +
                      QStringLiteral("', ") + table.KeyCol + QStringLiteral(" FROM ") + table.Name;
        // Here the condition is tied to the table name, giving "catalog_item.is_system = 0", so
        // the same rows are left out as by the triggers.
        if (!table.TriggerCond.isEmpty())
            sql += QStringLiteral(" WHERE ") + table.TriggerCond.arg(table.Name);
        store.Exec(sql);
        // A row deleted for good is known by its stamp alone: its deletion goes out too, or a device
        // that still holds the row would bring it back.
        store.Exec(
            QStringLiteral("INSERT INTO sync_outbox (tbl, id) SELECT s.tbl, s.id FROM sync_row s WHERE "
                           "s.tbl = '") +
            table.Name + QStringLiteral("' AND NOT EXISTS (SELECT 1 FROM ") + table.Name +
            QStringLiteral(" t WHERE t.") + table.KeyCol + QStringLiteral(" = s.id)"));
    }
}

namespace {

// The highest stamp this device gave, as the settings keep it or, for a database of a version that did
// not keep it, as its rows show it: a restore must never let it give one of them again.
void KeepHighestOwnStamp(TKXStore& store, TKXSyncSettings& pairs) {
    QString device;
    auto last = pairs.end();
    for (auto pair = pairs.begin(); pair != pairs.end(); ++pair) {
        if (pair->first == synckey::KDeviceId)
            device = pair->second;
        else if (pair->first == synckey::KHlcLast)
            last = pair;
    }
    // Without a device id its own stamps cannot be told from those of other devices, and without
    // sync_row there are none to look at; the exported pairs then stay as they are.
    if (device.isEmpty() || !store.TableExists(QStringLiteral("sync_row")))
        return;
    // MAX over text finds the newest stamp because the time and counter fields have fixed widths.
    const QString shown = store.ScalarStr(QStringLiteral("SELECT MAX(hlc) FROM sync_row WHERE device = :p0"),
                                          {device}, QString());
    // The setting is only ever raised. If it ends in counter 0003 and a row of the same
    // millisecond shows 0005, the row's stamp is exported; a setting that is already higher stays.
    if (last == pairs.end())
        pairs.emplace_back(synckey::KHlcLast, shown);
    else if (shown > last->second)
        last->second = shown;
}

} // namespace

TKXSyncSettings ExportSyncSettings(TKXStore& store) {
    // Held across both steps, so that the settings and the highest stamp in the rows come from the
    // same state of the database.
    const TKXStoreLock lock(store);
    TKXSyncSettings pairs;
    // A store that is closed or has no settings table yields an empty list, not an error.
    if (!store.IsOpen() || !store.TableExists(QStringLiteral("settings")))
        return pairs;
    // What was read from or awaited of other devices describes the present database, not the one
    // to be restored. Carried over, a read mark could pass over packages whose rows the backup
    // does not contain.
    auto query = store.NewQuery(QStringLiteral("SELECT key, value FROM settings WHERE key LIKE 'sync.%' AND "
                                               "key NOT LIKE 'sync.read.%' AND key NOT LIKE 'sync.missing.%' "
                                               "AND key NOT LIKE 'sync.first.%' AND key NOT LIKE "
                                               "'sync.forgotten.%'"));
    for (query->Open(); !query->Eof(); query->Next())
        pairs.emplace_back(query->Str(0), query->Str(1));
    KeepHighestOwnStamp(store, pairs);
    return pairs;
}

} // namespace kx
