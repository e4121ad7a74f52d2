/*
 * Passes the questions of the vehicle and entry pages on to installed routines, so that those
 * pages do not depend on the portal code.
 */
#include "pages/gps/GpsTrips.h"

#include <utility>

namespace kx {

namespace {

TKXGpsTripHooks& Hooks() {
    // Created on first use, which makes the order of static initialisation irrelevant.
    static TKXGpsTripHooks hooks;
    return hooks;
}

} // namespace

void SetGpsTripHooks(TKXGpsTripHooks hooks) {
    Hooks() = std::move(hooks);
}

int64_t IsGpsTripEntry(const QString& entryId) {
    return Hooks().DistanceM ? Hooks().DistanceM(entryId) : 0;
}

void BuildGpsTripCard(TKXPage* page, QWidget* parent, const QString& entryId) {
    if (Hooks().BuildCard)
        Hooks().BuildCard(page, parent, entryId);
}

QHash<QString, QString> GpsImportedTrips(const QString& vehicleId) {
    return Hooks().ImportedTrips ? Hooks().ImportedTrips(vehicleId) : QHash<QString, QString>();
}

} // namespace kx
