#pragma once
// The decisions of the cost, service, fluid, tyre, trip and event sections of the entry editor as pure
// functions, tested without widgets: the line under the items and the distance line of a trip.

#include "core/Money.h"
#include "core/Types.h"
#include "pages/entries/EntryEditRules.h"

#include <QString>
#include <cstdint>

namespace kx {

// The line under the items: their total, and the typed total beside it while that differs.
QString ItemSumText(Currency itemsTotal, Currency amount, bool amountManual, const QString& currencyCode);

// What the distance line of a trip needs: the readings typed and, for a trip imported from the GPS
// portal, the portal's distance with the readings as they were loaded.
struct TKXTripDistanceInput {
    double From = 0;
    double To = 0;
    TKXCounterKind Kind = ckKm;
    int64_t GpsMetres = 0; // 0: not imported from the portal
    double GpsFrom = 0;
    double GpsTo = 0;
};
// The driven distance of the trip: the portal's distance (km or miles) while both readings stay within
// 0.5 of the loaded ones, else the difference of the readings (0 when not both are above 0 and rising).
double TripDistance(const TKXTripDistanceInput& input);
// "Strecke: ..." in heading blue, or the warning that the end reading is lower than the start.
TKXHint TripDistanceHint(const TKXTripDistanceInput& input);

// Registers the German/English pairs of these sections. Main thread, at start.
void RegisterEntryKindTexts();

} // namespace kx
