#include "core/CounterScope.h"

#include "core/Store.h"

namespace kx {

namespace {

QString MainCounterIdOf(TKXStore& store, const QString& vehicleId) {
    // A main counter link to a deleted counter names none.
    return store.ScalarStr(
        QStringLiteral(
            "SELECT COALESCE((SELECT c.id FROM counter c WHERE c.id = v.main_counter_id AND "
            "c.deleted = 0), (SELECT c.id FROM counter c WHERE c.vehicle_id = v.id AND c.deleted = 0 "
            "ORDER BY c.is_main DESC, c.created_at, c.rowid LIMIT 1)) FROM vehicle v WHERE v.id = :p0"),
        {vehicleId}, QString());
}

} // namespace

TKXCounterScope CounterScopeOf(TKXStore& store, const QString& vehicleId, const QString& counterId) {
    const QString mainId = MainCounterIdOf(store, vehicleId);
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
