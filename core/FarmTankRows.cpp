#include "core/FarmTankRows.h"

namespace kx {

namespace {

// The vehicles lead the join (CROSS JOIN fixes that order in this engine), so only the flagged
// vehicles' entries of the range are read through the entry index; led by the entries, the engine
// read every entry of every vehicle. The rows are the same either way.
const char* const KRefuelQuery =
    "SELECT e.vehicle_id, e.date, f.quantity FROM vehicle v CROSS JOIN entry e ON e.vehicle_id = v.id "
    "JOIN entry_fuel f ON f.entry_id = e.id LEFT JOIN catalog_item ci ON ci.id = f.energy_id "
    "WHERE e.deleted = 0 AND v.deleted = 0 AND v.agri_diesel = 1 AND e.kind = 0 "
    "AND (f.farm_tank_id IS NULL OR f.farm_tank_id = '') AND e.date >= :p0 AND e.date <= :p1 "
    "AND (f.energy_id IS NULL OR f.energy_id = '' OR LOWER(f.energy_id) LIKE '%diesel%' "
    "OR LOWER(COALESCE(ci.system_key, '')) LIKE '%diesel%' OR LOWER(COALESCE(ci.name_de, '')) LIKE "
    "'%diesel%' "
    "OR LOWER(f.energy_id) LIKE '%hvo%' OR LOWER(COALESCE(ci.system_key, '')) LIKE '%hvo%' "
    "OR LOWER(COALESCE(ci.name_de, '')) LIKE '%hvo%' OR (e.date >= '2026-01-01' AND "
    "(LOWER(f.energy_id) LIKE '%vegoil%' OR LOWER(COALESCE(ci.system_key, '')) LIKE '%vegoil%' "
    "OR LOWER(COALESCE(ci.name_de, '')) LIKE '%pflanzenöl%'))) ORDER BY e.date";

} // namespace

std::vector<TKXAgriRefuelRow> AgriRefuelRows(TKXStore& store, TDate from, TDate to) {
    const auto query = store.NewQuery(QString::fromUtf8(KRefuelQuery));
    query->SetParams({DateToIso(from), DateToIso(to)});
    std::vector<TKXAgriRefuelRow> rows;
    for (query->Open(); !query->Eof(); query->Next())
        rows.push_back({query->Str(0), query->Date(1), query->Dbl(2)});
    return rows;
}

QStringList LiveWithdrawalIds(TKXStore& store, const QString& entryId) {
    QStringList ids;
    const auto query = store.NewQuery(QStringLiteral(
        "SELECT id FROM farm_tank_move WHERE entry_id = :p0 AND deleted = 0 ORDER BY created_at, rowid"));
    query->Bind(0, entryId);
    for (query->Open(); !query->Eof(); query->Next())
        ids << query->Str(0);
    return ids;
}

int LiveFarmTankCount(TKXStore& store) {
    return static_cast<int>(
        store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM farm_tank WHERE deleted = 0"), {}, 0));
}

} // namespace kx
