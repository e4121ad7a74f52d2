#pragma once
// A refuel's fill point as the refuel readers of core take it from the first columns of their query:
// one place for the column list and the reading of it.

#include "core/FuelPoint.h"
#include "core/Store.h"

namespace kx {

// The first columns of such a query; the readers' own columns follow from fpcNext on.
enum TKXFuelPointColumn {
    fpcId,
    fpcDate,
    fpcCounter,
    fpcQuantity,
    fpcFull,
    fpcLevel,
    fpcMissed,
    fpcEnergy,
    fpcNext
};

// The select list of those columns, for an entry "e" joined with its fuel part "f".
inline QString FuelPointSelectList() {
    return QStringLiteral(
        "e.id, e.date, e.counter_value, f.quantity, f.full_tank, f.level_after, f.missed_before, "
        "f.energy_id");
}

inline void ReadFuelPointColumns(const TKXStoreQuery& query, TKXFuelPoint& point) {
    point.Id = query.Str(fpcId);
    point.Date = query.Date(fpcDate);
    point.Counter = query.Dbl(fpcCounter);
    point.Quantity = query.Dbl(fpcQuantity);
    point.Full = query.Bool(fpcFull);
    point.LevelAfter = query.IsNull(fpcLevel) ? -1 : query.Dbl(fpcLevel);
    point.MissedBefore = query.Bool(fpcMissed);
    point.EnergyId = query.Str(fpcEnergy);
}

} // namespace kx
