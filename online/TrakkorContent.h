#pragma once
// How portal trips and refuels become logbook entries: the portal data kept beside an entry (ext_data),
// the entry built from one or more trips or from one refuel, its fingerprint, the detection of the
// user's own edits and the one write with its outcomes. Pure functions except those taking the store,
// which go through its lock; any thread.

#include "core/Dates.h"
#include "core/Store.h"
#include "core/TrakkorRows.h"
#include "core/Types.h"
#include "online/TrakkorApi.h"
#include "online/TrakkorImport.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kx {

// One portal trip as kept in ext_data. Positions in millionths of a degree; -1 readings: none given.
struct TGpsTripData {
    QString Id;
    qint64 StartAt = 0, EndAt = 0; // Unix seconds (UTC)
    QString FromAddr, ToAddr;
    bool HasFrom = false, HasTo = false;
    qint64 FromLat = 0, FromLng = 0, ToLat = 0, ToLng = 0;
    qint64 DistanceM = 0;
    qint64 OdoStartM = -1, OdoEndM = -1;
    qint64 HoursStartS = -1, HoursEndS = -1;
    QString DriveType;
    bool IsPrivate = false;
    bool AddressPending = false;
    bool Provisional = false;
    QString Driver;
    qint64 UpdatedAt = 0;
    QString Polyline; // encoded route; empty when not fetched
};

// The decoded ext_data of an imported entry.
struct TGpsExtData {
    QString Customer;
    QString Device;
    QString Mode; // "day", "trip" or "fuel"
    QString Day;  // yyyy-mm-dd for "day"
    std::vector<TGpsTripData> Trips;
    QString FuelId;
    qint64 FuelUpdated = 0;

    qint64 DistanceM() const;
    bool HasTrack() const;
    bool AddressPending() const;
};

// The counter and first energy the import writes against.
struct TGpsVehicleCounter {
    QString VehicleId;
    QString CounterId;
    TKXCounterKind Kind = ckNone;
    QString EnergyId;
};

// The stored entry and the fingerprint of its present content.
struct TGpsEntryState {
    bool Exists = false;
    bool Deleted = false;
    QString ExtHash; // "removed" when the import deleted the entry
    QString ExtData;
    QString ImportId;
    QString CurHash;
    // Present, not removed by anyone, and its content differs from what the import last wrote.
    bool LocallyChanged() const;
};

enum TGpsUpsertOutcome { guInserted, guUpdated, guRevived, guUnchanged, guExtOnly, guLocal, guUserDeleted };

TGpsTripData TripDataFromApi(const TTrakkorTrip& trip);
// Equal in every field but the polyline.
bool SameTripData(const TGpsTripData& a, const TGpsTripData& b);
// Compact JSON with every character outside U+0020..U+007E escaped as \uXXXX.
QString ExtDataToJson(const TGpsExtData& data);
// Any member order, missing members take their defaults; empty or not a JSON object: an empty record.
TGpsExtData ParseExtData(const QString& text);

// The town of an address ("Hauptstr. 1, 10115 Berlin, Deutschland" → "Berlin"); empty when none.
QString ShortAddress(const QString& address);
// The start or end reading of a trip in the counter's unit with one decimal; 0 when none.
double TrakkorCounterValue(const TGpsTripData& trip, TKXCounterKind kind, bool start);
// "12 km", "8,5 km" (the UI language's separator), "3.1 mi".
QString TrakkorDistanceText(qint64 metres, TKXCounterKind kind);
// "use.private", "use.business", "use.commute" or empty.
QString TrakkorPurposeId(const TGpsTripData& trip);
// Raises what the store raises.
TGpsVehicleCounter LoadVehicleCounter(TKXStore& store, const QString& vehicleId);

// A trip entry of trips (at least one; sorted by start).
TGpsEntryContent BuildTripEntryContent(const QString& id, const TGpsVehicleCounter& counter,
                                       const QString& deviceId, const QString& customer,
                                       const std::vector<TGpsTripData>& trips, bool perDay,
                                       const TTrakkorOptions& opts);
TGpsEntryContent BuildFuelEntryContent(const QString& id, const TGpsVehicleCounter& counter,
                                       const QString& deviceId, const QString& customer,
                                       const TTrakkorFueling& fueling, const TTrakkorOptions& opts);
// SHA-1 (40 lower-case hex digits) of the visible content the import writes.
QString ContentHash(const TGpsEntryContent& content);
TGpsEntryState LoadEntryState(TKXStore& store, const QString& id);
// The one write of an imported entry, in one transaction of its own under the store lock (or inside the
// caller's): inserts, updates, revives, sets only ext_data, or leaves an edited or user-deleted entry
// alone. A database error rolls back and propagates.
TGpsUpsertOutcome UpsertTrakkorEntry(TKXStore& store, const TGpsEntryContent& content);
// True when a live, not imported fuel entry of the vehicle within a day of date has a quantity within
// 2 % of litres; false for litres of 0 or less.
bool OwnRefuelExists(TDate date, double litres, TKXStore& store, const QString& vehicleId);

// A registered text with its placeholders %s and %d filled in order (a value's own "%s" stays).
QString FillTrakkorText(QString text, const QStringList& values);
// The import id of a device's entries ("trakkor:" + device id).
QString TrakkorImportId(const QString& deviceId);

void RegisterTrakkorContentTexts();

} // namespace kx
