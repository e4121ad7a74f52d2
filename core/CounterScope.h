#pragma once
// Which entries hold the readings of one counter: the rule every reading look-up of core shares.

#include "core/Types.h"

#include <QString>

namespace kx {

class TKXStore;

// The counter a reading look-up means. An entry without counter id belongs to its vehicle's main
// counter, so the main counter's readings are those of its id and those without one.
struct TKXCounterScope {
    QString CounterId; // empty when the vehicle has no counter at all
    bool IsMain = true;
};

// A vehicle's main counter.
struct TKXMainCounter {
    QString Id; // empty when the vehicle has no live counter
    TKXCounterKind Kind = ckNone;
};

// The one rule that picks a vehicle's main counter: the live counter of the vehicle that its
// main_counter_id names, else its live counter flagged main, else its oldest live counter; never a
// deleted counter. Store errors pass on.
TKXMainCounter VehicleMainCounter(TKXStore& store, const QString& vehicleId);
// The same rule as an SQL expression giving the main counter's id (NULL without a live counter) of the
// vehicle row that a query names vehicleAlias (a fixed alias of the caller, such as "v"), for reads of
// many vehicles in one query.
QString MainCounterIdSql(const QString& vehicleAlias);

// The scope of counterId on the vehicle; an empty counterId means the vehicle's main counter
// (VehicleMainCounter). Store errors pass on.
TKXCounterScope CounterScopeOf(TKXStore& store, const QString& vehicleId, const QString& counterId);

// The SQL condition that an entry's counter column (a fixed column name of the caller, such as
// "e.counter_id") holds a reading of the scope; the counter id is bound to param (such as ":p3").
QString CounterCondition(const TKXCounterScope& scope, const QString& column, const QString& param);
// The same rule for an entry already read: its counter id entryCounterId holds a reading of the scope.
bool InCounterScope(const TKXCounterScope& scope, const QString& entryCounterId);

} // namespace kx
