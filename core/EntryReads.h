#pragma once
// Readers for an entry list that shows only its newest part: the entries a page at a time, the date,
// kind and amount of the whole selection for its sums with the refuels of the vehicle for its fuel
// figures, and the fuel and trip lines of the days shown.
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

// What the sums of an entry list need of one entry.
struct TKXEntryAmount {
    TDate Date = KNoDate;
    TKXEntryKind Kind = ekCost;
    Currency Amount;
};

// One refuel with the tank it filled and its energy.
struct TKXRefuel {
    TKXFuelPoint Point;
    int TankNr = 1;
    QString EnergyId;
};
// What the sums and fuel figures of an entry list need, from one pass over the vehicle's entries.
struct TKXEntryDigest {
    // Date, kind and amount of every entry of the selection (as EntryPage), in no particular order.
    std::vector<TKXEntryAmount> Amounts;
    // Every live refuel of the vehicle (all tanks), whatever the selection, in the order of
    // TKXRepo::FuelPoints: one read for its fuelled quantities and each tank's consumption.
    std::vector<TKXRefuel> Refuels;
};
TKXEntryDigest EntryDigest(TKXRepo& repo, const QString& vehicleId, TKXEntryKinds kinds);

// The fuel and trip parts of the vehicle's live entries dated from..to inclusive (KNoDate: open), by
// entry id.
QHash<QString, TKXFuelPart> FuelPartsBetween(TKXRepo& repo, const QString& vehicleId, TDate from, TDate to);
QHash<QString, TKXTripPart> TripPartsBetween(TKXRepo& repo, const QString& vehicleId, TDate from, TDate to);

} // namespace kx
