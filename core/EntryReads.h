#pragma once
// Readers for an entry list that shows only its newest part: the entries a page at a time, the sums
// of the whole selection by day and kind, the refuels of the vehicle for its fuel figures, and the
// fuel and trip lines of the days shown.
// Each raises what the store raises.

#include "core/Model.h"
#include "core/Repo.h"

#include <QHash>
#include <QString>
#include <vector>

namespace kx {

// The selection's entries from the offset-th (0: the newest) on, at most count, without parts, in the
// order of TKXRepo::Entries. The selection: the vehicle's live entries of the kinds (empty: all kinds).
// Reads through the index of vehicle and date up to the last row returned.
std::vector<TKXEntry> EntryPage(TKXRepo& repo, const QString& vehicleId, TKXEntryKinds kinds, int offset,
                                int count);

// The entries of one stored day and one kind of a selection: how many and their summed amount.
struct TKXEntryDaySum {
    TDate Date = KNoDate;
    TKXEntryKind Kind = ekCost;
    int Count = 0;
    Currency Amount;
};
// The selection (as EntryPage) summed by stored day and kind in one aggregate query, in no particular
// order: what the sums of an entry list need, without reading its entries.
std::vector<TKXEntryDaySum> EntryDaySums(TKXRepo& repo, const QString& vehicleId, TKXEntryKinds kinds);

// One refuel with the tank it filled and its energy.
struct TKXRefuel {
    TKXFuelPoint Point;
    int TankNr = 1;
    QString EnergyId;
    // Its reading is the main counter's or it names no counter (core/CounterScope.h): only such
    // refuels are fill points of the main counter's consumption.
    bool OnMainCounter = true;
};
// Every live refuel of the vehicle (all tanks, every counter), in the order of TKXRepo::FuelPoints:
// one read of its fuel entries and their parts for its fuelled quantities and each tank's consumption.
std::vector<TKXRefuel> VehicleRefuels(TKXRepo& repo, const QString& vehicleId);

// The fuel and trip parts of the vehicle's live entries dated from..to inclusive (KNoDate: open), by
// entry id.
QHash<QString, TKXFuelPart> FuelPartsBetween(TKXRepo& repo, const QString& vehicleId, TDate from, TDate to);
QHash<QString, TKXTripPart> TripPartsBetween(TKXRepo& repo, const QString& vehicleId, TDate from, TDate to);

} // namespace kx
