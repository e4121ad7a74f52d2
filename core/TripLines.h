#pragma once
// The trip parts of a vehicle's entries as the logbook lists them, read in one go.

#include "core/Store.h"

#include <QString>
#include <vector>

namespace kx {

struct TKXTripLine {
    QString EntryId;
    QString PlaceFrom, PlaceTo;
    QString PurposeId;
    double CounterFrom = 0, CounterTo = 0;
};

// The trip parts of all live entries of the vehicle, in one read under the store lock.
std::vector<TKXTripLine> TripLinesOf(TKXStore& store, const QString& vehicleId);

} // namespace kx
