#include "core/SyncLocal.h"
#include "core/Store.h"
#include "core/Text.h"

#include <array>

namespace kx {

namespace {

const QString KDemoVehicle = QStringLiteral("vehicle_id IN (SELECT id FROM temp.sync_demo)");
const QString KDemoEntry =
    QStringLiteral("entry_id IN (SELECT id FROM entry WHERE vehicle_id IN (SELECT id FROM temp.sync_demo))");
const QString KDemoSelf = QStringLiteral("id IN (SELECT id FROM temp.sync_demo)");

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

const QString KTriggerBaseCond =
    QStringLiteral("NOT EXISTS (SELECT 1 FROM sync_flag WHERE key = 'applying') AND EXISTS (SELECT 1 FROM "
                   "settings WHERE key = 'sync.enabled' AND value = '1')");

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

const std::vector<TKXSyncTableDef>& SyncTables() {
    static const std::vector<TKXSyncTableDef> tables = BuildSyncTables();
    return tables;
}

int SyncTableIndex(const QString& table) {
    const auto& tables = SyncTables();
    for (int i = 0; i < static_cast<int>(tables.size()); ++i)
        if (SameAscii(tables[i].Name, table))
            return i;
    return -1;
}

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

TKXSyncSettings ExportSyncSettings(TKXStore& store) {
    const TKXStoreLock lock(store);
    TKXSyncSettings result;
    if (!store.IsOpen() || !store.TableExists(QStringLiteral("settings")))
        return result;
    auto query = store.NewQuery(QStringLiteral(
        "SELECT key, value FROM settings WHERE key LIKE 'sync.%' AND key NOT LIKE 'sync.read.%'"));
    for (query->Open(); !query->Eof(); query->Next())
        result.emplace_back(query->Str(0), query->Str(1));
    return result;
}

namespace {
void PutSyncSetting(TKXStore& store, const QString& key, const QString& value) {
    store.Exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (:k, :v, :u)"),
               {key, value, NowUtcIso()});
}
} // namespace

void ResetSyncAfterRestore(TKXStore& store, const TKXSyncSettings& kept) {
    const TKXStoreLock lock(store);
    if (!store.TableExists(QStringLiteral("sync_outbox")) || !store.TableExists(QStringLiteral("sync_row")))
        return;
    store.Exec(QStringLiteral("DELETE FROM settings WHERE key LIKE 'sync.%'"));
    for (const auto& [key, value] : kept)
        PutSyncSetting(store, key, value);
    store.Exec(QStringLiteral("DELETE FROM sync_outbox"));
    store.Exec(QStringLiteral("DELETE FROM sync_flag"));
    PutSyncSetting(store, QStringLiteral("sync.initialized"), QStringLiteral("0"));
    PutSyncSetting(store, QStringLiteral("sync.seq_checked"), QString());
    if (!store.ScalarStr(QStringLiteral("SELECT value FROM settings WHERE key = 'sync.code'"), {}, {})
             .isEmpty())
        PutSyncSetting(store, QStringLiteral("sync.reread_own"), QStringLiteral("1"));
}

} // namespace kx
