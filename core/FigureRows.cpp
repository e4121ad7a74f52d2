#include "core/FigureRows.h"

#include "core/CounterScope.h"
#include "core/Model.h"

namespace kx {

namespace {

// The entry columns of the figures. The reading and the refuel's join key are those of the main
// counter only: a reading on another counter (an hours counter beside the odometer) is NULL here, and
// a refuel read on it has no fill point of the main counter's consumption. %1 is the fuel kind, %2 the
// main counter's condition (MainCounterCondition). The store binds parameters in the order they first
// appear: the main counter's id is :p0, the vehicle :p1.
const char* const KEntryColumns = "SELECT e.kind, e.date, e.amount, e.category_id, CASE WHEN %2 THEN "
                                  "e.counter_value END, e.series_id, ";
const char* const KJoinedFuel =
    "f.entry_id, f.quantity, f.full_tank, f.level_after, f.missed_before, f.energy_id FROM entry e "
    "LEFT JOIN entry_fuel f "
    "ON f.entry_id = CASE WHEN e.kind = %1 AND %2 THEN e.id END AND f.tank_nr = 1 "
    "WHERE e.deleted = 0 AND e.vehicle_id = :p1";
const char* const KRefuelId =
    "CASE WHEN e.kind = %1 AND %2 THEN e.id END FROM entry e WHERE e.deleted = 0 AND e.vehicle_id = :p1";

// The condition that an entry's counter column holds a reading of the vehicle's main counter, whose id
// is bound to param (CounterScopeOf the vehicle with an empty counter id).
QString MainCounterCondition(const char* column, const char* param) {
    return CounterCondition(TKXCounterScope(), QString::fromLatin1(column), QString::fromLatin1(param));
}

std::vector<int> YearsOf(TKXStoreQuery& query) {
    std::vector<int> years;
    for (query.Open(); !query.Eof(); query.Next()) {
        bool ok = false;
        const int year = query.Str(0).toInt(&ok);
        if (ok)
            years.push_back(year);
    }
    return years;
}

} // namespace

std::unique_ptr<TKXStoreQuery> NewEntryFactsQuery(TKXStore& store, bool joinedFuel) {
    return store.NewQuery(
        (QString::fromLatin1(KEntryColumns) + QString::fromLatin1(joinedFuel ? KJoinedFuel : KRefuelId))
            .arg(static_cast<int>(ekFuel))
            .arg(MainCounterCondition("e.counter_id", ":p0")));
}

void BindEntryFactsQuery(TKXStore& store, TKXStoreQuery& query, const QString& vehicleId) {
    query.Bind(0, CounterScopeOf(store, vehicleId, QString()).CounterId);
    query.Bind(1, vehicleId);
}

std::unique_ptr<TKXStoreQuery> NewFillPartsQuery(TKXStore& store) {
    return store.NewQuery(QStringLiteral("SELECT entry_id, quantity, full_tank, level_after, missed_before, "
                                         "energy_id FROM entry_fuel WHERE tank_nr = 1"));
}

int64_t FuelPartCount(TKXStore& store) {
    return store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM entry_fuel"), {}, 0);
}

QString NewestRefuelId(TKXStore& store, const QString& vehicleId) {
    return store.ScalarStr(
        QStringLiteral("SELECT id FROM entry WHERE deleted = 0 AND vehicle_id = :p0 AND kind = %1 "
                       "ORDER BY date DESC, COALESCE(time, '') DESC, created_at DESC, id DESC LIMIT 1")
            .arg(static_cast<int>(ekFuel)),
        {vehicleId}, QString());
}

QHash<QString, QString> CostCategoryParents(TKXStore& store) {
    QHash<QString, QString> parents;
    const auto query = store.NewQuery(
        QStringLiteral("SELECT id, parent_id FROM catalog_item WHERE catalog = 'cost_category'"));
    for (query->Open(); !query->Eof(); query->Next())
        parents.insert(query->Str(0), query->Str(1));
    return parents;
}

std::vector<int> EntryYearsOf(TKXStore& store, const QString& vehicleId) {
    const auto query = store.NewQuery(QStringLiteral("SELECT DISTINCT substr(date, 1, 4) FROM entry WHERE "
                                                     "vehicle_id = :p0 AND deleted = 0 ORDER BY 1 DESC"));
    query->Bind(0, vehicleId);
    return YearsOf(*query);
}

std::vector<int> EntryYearsOfVehicles(TKXStore& store, bool includeArchived) {
    QString sql = QStringLiteral("SELECT DISTINCT substr(e.date, 1, 4) FROM entry e JOIN vehicle v ON v.id = "
                                 "e.vehicle_id WHERE e.deleted = 0 AND v.deleted = 0");
    if (!includeArchived)
        sql += QStringLiteral(" AND v.archived = 0");
    sql += QStringLiteral(" ORDER BY 1 DESC");
    const auto query = store.NewQuery(sql);
    return YearsOf(*query);
}

TDate LastEntryDateUpTo(TKXStore& store, const QString& vehicleId, TDate day) {
    return IsoToDate(store.ScalarStr(
        QStringLiteral("SELECT MAX(date) FROM entry WHERE vehicle_id = :p0 AND deleted = 0 AND date <= :p1"),
        {vehicleId, DateToIso(day)}, QString()));
}

TKXEntryTotals EntryTotalsOf(TKXStore& store, const QString& vehicleId) {
    TKXStoreLock lock(store);
    const auto query = store.NewQuery(
        QStringLiteral("SELECT COALESCE(SUM(amount), 0), CAST(COALESCE(MIN(CASE WHEN counter_value > 0 AND "
                       "%1 THEN counter_value END), 0) AS INTEGER) FROM entry WHERE vehicle_id = :p1 AND "
                       "deleted = 0")
            .arg(MainCounterCondition("counter_id", ":p0")));
    query->SetParams({CounterScopeOf(store, vehicleId, QString()).CounterId, vehicleId});
    TKXEntryTotals totals;
    query->Open();
    if (!query->Eof()) {
        totals.Amount = query->Money(0);
        totals.LowestReading = static_cast<double>(query->Int(1));
    }
    return totals;
}

std::vector<TKXEntryReading> EntryReadingsOf(TKXStore& store, const QString& vehicleId) {
    // A reading stored as text passes "> 0" in the engine whatever it says: the value decides here.
    TKXStoreLock lock(store);
    const auto query = store.NewQuery(QStringLiteral("SELECT date, counter_value FROM entry WHERE deleted = "
                                                     "0 AND vehicle_id = :p0 AND counter_value > 0 AND %1")
                                          .arg(MainCounterCondition("counter_id", ":p1")));
    query->SetParams({vehicleId, CounterScopeOf(store, vehicleId, QString()).CounterId});
    std::vector<TKXEntryReading> readings;
    for (query->Open(); !query->Eof(); query->Next()) {
        const double value = query->Dbl(1);
        if (value > 0)
            readings.push_back({query->Date(0), value});
    }
    return readings;
}

std::vector<TKXFleetRefuelRow> FleetRefuelRows(TKXStore& store, TDate from, TDate to) {
    // CROSS JOIN fixes the join order in this engine: led by the entries, it read every entry of
    // every year.
    const auto query = store.NewQuery(
        QStringLiteral("SELECT e.vehicle_id, f.tank_nr, f.energy_id, f.quantity, e.amount FROM vehicle v "
                       "CROSS JOIN entry e ON e.vehicle_id = v.id JOIN entry_fuel f ON f.entry_id = e.id "
                       "WHERE e.deleted = 0 AND e.kind = %1 AND e.date >= :p0 AND e.date <= :p1")
            .arg(static_cast<int>(ekFuel)));
    query->SetParams({DateToIso(from), DateToIso(to)});
    std::vector<TKXFleetRefuelRow> rows;
    for (query->Open(); !query->Eof(); query->Next())
        rows.push_back(
            {query->Str(0), static_cast<int>(query->Int(1)), query->Str(2), query->Dbl(3), query->Money(4)});
    return rows;
}

} // namespace kx
