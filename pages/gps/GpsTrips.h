#pragma once
// What the vehicle and entry pages know of trips imported from the GPS portal: the distance of an
// imported trip, its card in the entry editor and the imported trips of a vehicle. The portal pages
// install their routines here when they join the program; until then no entry counts as imported.

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace kx {

class TKXPage;

// The routines behind the three calls below; an empty routine answers "not imported".
struct TKXGpsTripHooks {
    std::function<int64_t(const QString& entryId)> DistanceM;
    std::function<void(TKXPage* page, QWidget* parent, const QString& entryId)> BuildCard;
    std::function<QHash<QString, QString>(const QString& vehicleId)> ImportedTrips;
};

// Installs the routines (the GPS portal pages at start, tests with fakes). Main thread.
void SetGpsTripHooks(TKXGpsTripHooks hooks);

// The summed trip distance in metres of an entry imported from the portal; 0 for any other entry.
int64_t IsGpsTripEntry(const QString& entryId);
// Appends the portal's card of an imported trip to parent; nothing for any other entry.
void BuildGpsTripCard(TKXPage* page, QWidget* parent, const QString& entryId);
// The vehicle's live trip entries imported from the portal: entry id -> the portal's title.
QHash<QString, QString> GpsImportedTrips(const QString& vehicleId);

} // namespace kx
