/*
 * Settles which counter's readings a look-up means. The main counter is picked in SQL by one
 * expression, which VehicleMainCounter embeds in its own query; CounterScopeOf compares its result
 * with the requested id, and the scope it returns drives both the SQL condition and the in-memory
 * test, which must accept the same entries.
 */
#include "core/CounterScope.h"

#include "core/Store.h"

namespace kx {

QString MainCounterIdSql(const QString& vehicleAlias) {
    // A link to a deleted counter, or to a counter of another vehicle, names none.
    return QStringLiteral(
               "COALESCE((SELECT mc.id FROM counter mc WHERE mc.id = %1.main_counter_id AND mc.vehicle_id = "
               "%1.id AND mc.deleted = 0), (SELECT mc.id FROM counter mc WHERE mc.vehicle_id = %1.id AND "
               "mc.deleted = 0 ORDER BY mc.is_main DESC, mc.created_at, mc.rowid LIMIT 1))")
        .arg(vehicleAlias);
}

TKXMainCounter VehicleMainCounter(TKXStore& store, const QString& vehicleId) {
    // When the expression yields NULL the join matches nothing, so a vehicle without a live
    // counter ends up at Eof like an unknown one.
    const auto query =
        store.NewQuery(QStringLiteral("SELECT c.id, c.kind FROM vehicle v JOIN counter c ON c.id = ") +
                       MainCounterIdSql(QStringLiteral("v")) + QStringLiteral(" WHERE v.id = :p0"));
    query->SetParams({vehicleId});
    query->Open();
    TKXMainCounter main;
    if (!query->Eof())
        main = {query->Str(0), TKXCounterKind(query->Int(1))};
    query->Close();
    return main;
}

TKXCounterScope CounterScopeOf(TKXStore& store, const QString& vehicleId, const QString& counterId) {
    const QString mainId = VehicleMainCounter(store, vehicleId).Id;
    if (counterId.isEmpty())
        return {mainId, true};
    return {counterId, counterId == mainId};
}

QString CounterCondition(const TKXCounterScope& scope, const QString& column, const QString& param) {
    if (scope.IsMain)
        return QStringLiteral("(%1 = %2 OR %1 IS NULL OR %1 = '')").arg(column, param);
    return QStringLiteral("%1 = %2").arg(column, param);
}

bool InCounterScope(const TKXCounterScope& scope, const QString& entryCounterId) {
    return entryCounterId == scope.CounterId || (scope.IsMain && entryCounterId.isEmpty());
}

} // namespace kx
