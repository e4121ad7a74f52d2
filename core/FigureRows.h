#pragma once
// The reads behind a vehicle's figures and the fleet overview: one lean pass over a vehicle's entries,
// the refuels' fill parts, the cost-category tree and the years that have entries. Each raises what
// the store raises.

#include "core/Dates.h"
#include "core/Money.h"
#include "core/Store.h"

#include <QHash>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace kx {

// The columns of an entry-facts query (NewEntryFactsQuery), in this order.
enum TKXEntryFactColumn {
    efKind,
    efDate,
    efAmount,
    efCategory,
    efCounter, // the reading when it is the main counter's (core/CounterScope.h), else NULL
    efSeries,
    efRefuelId, // the entry's id when it is a refuel read on the main counter (or on none), else NULL
    // Only with the fuel part joined in (NULL for an entry without a fuel part of tank 1):
    efQuantity,
    efFull,
    efLevel,
    efMissed,
    efEnergy
};

// A prepared statement over the live entries of a vehicle (bound by BindEntryFactsQuery), reading only the
// columns the figures need, in no particular order. joinedFuel: the fuel part of tank 1 of each
// refuel is joined into its row; else the row ends with efRefuelId. The refuel join key is NULL
// for every entry that is no refuel of the main counter, so the engine looks up fuel parts only for
// those refuels. A refuel read on another counter counts with its amount, but gives neither a reading
// nor a fill point of the main counter.
std::unique_ptr<TKXStoreQuery> NewEntryFactsQuery(TKXStore& store, bool joinedFuel);
// Binds the vehicle and its main counter to a closed entry-facts query.
void BindEntryFactsQuery(TKXStore& store, TKXStoreQuery& query, const QString& vehicleId);

// The columns of a fill-parts query (NewFillPartsQuery), in this order.
enum TKXFillPartColumn { fpEntryId, fpQuantity, fpFull, fpLevel, fpMissed, fpEnergy };
// A prepared statement over the fuel parts of tank 1 of all entries (live or not), in no order.
std::unique_ptr<TKXStoreQuery> NewFillPartsQuery(TKXStore& store);
// How many fuel parts are stored (all tanks, all entries).
int64_t FuelPartCount(TKXStore& store);

// The id of the vehicle's newest live refuel in the order of the entry list (date, time, creation,
// id, all newest first); empty when there is none.
QString NewestRefuelId(TKXStore& store, const QString& vehicleId);
// Item id and parent id of every cost category (deleted or not).
QHash<QString, QString> CostCategoryParents(TKXStore& store);
// The years of the vehicle's live entries, newest first.
std::vector<int> EntryYearsOf(TKXStore& store, const QString& vehicleId);
// The years of the live entries of live vehicles (archived ones only when asked for), newest first.
std::vector<int> EntryYearsOfVehicles(TKXStore& store, bool includeArchived);
// The date of the vehicle's newest live entry dated on or before day; KNoDate without one.
TDate LastEntryDateUpTo(TKXStore& store, const QString& vehicleId, TDate day);

// The sum of the amounts of the vehicle's live entries, and their lowest reading of the main counter
// above 0 in whole units (0 without any), in one pass.
struct TKXEntryTotals {
    Currency Amount;
    double LowestReading = 0;
};
TKXEntryTotals EntryTotalsOf(TKXStore& store, const QString& vehicleId);

// One counter reading of an entry.
struct TKXEntryReading {
    TDate Date = KNoDate;
    double Value = 0;
};
// The readings above 0 of the vehicle's live entries on its main counter, in no order: the same
// readings as a pass of NewEntryFactsQuery, without the rest of each entry.
std::vector<TKXEntryReading> EntryReadingsOf(TKXStore& store, const QString& vehicleId);

// One refuel's fuel part as the fleet's energy sums need it.
struct TKXFleetRefuelRow {
    QString VehicleId;
    int TankNr = 1;
    QString EnergyId; // empty when the part names none
    double Quantity = 0;
    Currency Amount; // the entry's amount
};
// The fuel parts of the live refuels of vehicles that have a row, dated from..to inclusive. The
// vehicles lead the join, so each vehicle's entries of the range are read through the entry index.
std::vector<TKXFleetRefuelRow> FleetRefuelRows(TKXStore& store, TDate from, TDate to);

} // namespace kx
