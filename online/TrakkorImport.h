#pragma once
// The vocabulary of the GPS portal import beside the trips themselves: per-device import options and
// their text form, the deterministic record ids that make an import repeatable on every device of a
// synced household, portal times in Central European local time, and the matching of portal devices to
// the user's vehicles. Pure functions; any thread.

#include "core/Dates.h"
#include "online/TrakkorApi.h"

#include <QString>
#include <functional>
#include <vector>

namespace kx {

enum TGpsFromKind { gfToday, gf30, gf90, gfAll };
enum TGpsPrivateMode { gpNoPlaces, gpSkip };

// One portal device's import options; text form "from=30;date=2024-04-01;mode=day;private=noplaces;
// counter=1;fuel=1;track=0".
struct TTrakkorOptions {
    TGpsFromKind FromKind = gfToday;
    TDate FromDate = KNoDate; // first local day imported; KNoDate: no limit
    bool PerDay = true;       // one entry per device and day; false: one per trip
    TGpsPrivateMode PrivateMode = gpNoPlaces;
    bool Counter = true;
    bool Fuel = true;
    bool Track = true;

    static TTrakkorOptions Defaults(TDate today);
    // Never fails: unknown keys are ignored, unexpected values fall back as the text form says.
    static TTrakkorOptions Decode(const QString& text, TDate today);
    QString Encode() const;
    void SetFromKind(TGpsFromKind kind, TDate today);
};

// One vehicle as the matching sees it.
struct TGpsVehicleRef {
    QString Id;
    QString Name;
    QString Plate;
    QString Ident;
};

enum TGpsMatchReason { gmNone, gmVin, gmPlate, gmName };

// Name-based (version 5) UUIDs in the import's namespace, lower case, 36 characters.
QString TrakkorNameUuid(const QString& name);
QString TrakkorTripEntryId(const QString& customer, const QString& device, const QString& tripId);
QString TrakkorDayEntryId(const QString& customer, const QString& device, TDate day);
QString TrakkorFuelEntryId(const QString& customer, const QString& device, const QString& fuelingId);
QString TrakkorVehicleId(const QString& customer, const QString& device);
QString TrakkorCounterId(const QString& customer, const QString& device);
QString TrakkorTankId(const QString& customer, const QString& device);

// Central European wall-clock time of a Unix time (summer time from the last Sunday of March 01:00 UTC to
// the last Sunday of October 01:00 UTC), whatever the machine's zone.
QDateTime UnixToCentralEuropean(qint64 unix);
TDate TrakkorLocalDay(qint64 unix);
// "yyyy-MM-ddThh:mm:ss" local; empty for 0 or less.
QString TrakkorLocalStamp(qint64 unix);
QString TrakkorLocalTime(qint64 unix); // "hh:mm"
// Unix seconds of local midnight at the start of day.
qint64 TrakkorDayStartUnix(TDate day);

// Only the letters and digits, in upper case (VINs and plates).
QString NormalizeIdentKey(const QString& text);
// The vehicle whose VIN, else whose plate, matches the device's, when exactly one does; empty otherwise.
QString SuggestVehicle(const TTrakkorDevice& device, const std::vector<TGpsVehicleRef>& vehicles,
                       TGpsMatchReason& reason);
// 0 mapped, 1 with plate or VIN, 2 with an odometer, 3 otherwise.
int DeviceRelevance(const TTrakkorDevice& device, const QString& mappedVehicle);
std::vector<TTrakkorDevice> SortGpsDevices(const std::vector<TTrakkorDevice>& devices,
                                           const std::function<QString(const QString&)>& mappedOf);
// The catalog's vehicle type ("vt. …") and energy ("energy. …") for the portal's words.
QString VehicleTypeForDevice(const QString& vehicleType);
QString EnergyForDrivetrain(const QString& word, const QString& fallback);

} // namespace kx
