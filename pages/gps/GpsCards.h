#pragma once
// The pieces of the GPS portal import that other pages show: the trip card of an imported trip entry in
// the entry editor (places, times, distance, driving time, the single trips, the route on the map and
// the way to the portal's web page), the portal card of the vehicle page and the imported trips of a
// vehicle for the logbook. Main thread only.

#include "online/TrakkorContent.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

class QWidget;

namespace kx {

class IKXShell;
class TKXMapView;
class TKXPage;

// Kilometres of a distance: one decimal up to 9,999 m, none above; "12,3 km".
QString TripKmText(qint64 metres);
// The Central European clock time of a Unix time: "14:05", "2:05 PM".
QString TripClockText(qint64 unix);
// "%d min" (at least 1) below an hour, else "%d h %d min".
QString DriveTimeText(qint64 seconds);
// The summed driving time of the trips; a trip that ends before it starts adds nothing.
qint64 TripsDriveSeconds(const std::vector<TGpsTripData>& trips);

// The summed trip distance (metres) of an entry the portal import wrote; 0 for any other entry, an
// empty id, a missing entry or without a started application context.
int64_t GpsTripDistanceOf(const QString& entryId);
// Adds the trip card to parent when the entry was imported from the portal with at least one trip.
void BuildGpsTripCardOf(TKXPage* page, QWidget* parent, const QString& entryId);
// Draws the trips' routes (a stored route solid, else the straight line dashed) with a green start and
// an orange destination dot, and fits the view to them; false when nothing could be drawn.
bool FillTripRoute(TKXMapView* map, const std::vector<TGpsTripData>& trips);
// The vehicle page's section "Trakkor": connected or not, through which key, the last fetch; a tap
// opens the portal page for the vehicle.
void BuildVehicleGpsCard(IKXShell* shell, QWidget* parent, const QString& vehicleId);
// The vehicle's live trip entries imported from the portal: entry id -> title.
QHash<QString, QString> GpsImportedTripsOf(const QString& vehicleId);

// Puts the cards in place of the stand-ins of the entry editor, the logbook and the vehicle page.
void InstallGpsCards();
void RegisterGpsCardTexts();

} // namespace kx
