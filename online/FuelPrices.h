#pragma once
// KX.FuelPrices: the vocabulary of the fuel price feature (fuel types, stations with their prices, the
// result of a price request, favourite stations) and the rules the price alarm uses of it.

#include "core/Dates.h"
#include "core/Money.h"
#include "core/Store.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace kx {

// Value order is used as an index (TKXFuelStation::Prices); it is stored nowhere as a number.
enum TKXFuelType { ftE5, ftE10, ftDiesel };
inline constexpr int KFuelTypeCount = 3;

enum TKXFuelStatus { fpOk, fpNoKey, fpNoNetwork, fpInvalidKey, fpQuota, fpNotFound, fpServer, fpBadResponse };

struct TKXFuelPrice {
    Currency Price;      // 0 = no price
    TDateTime Stamp = 0; // local time of the last change; 0 = unknown
    bool Available() const { return Price > Currency(); }
};

// One filling station as the price service reports it.
struct TKXFuelStation {
    QString Id; // the service's station id
    QString Name, Brand, Street, HouseNumber, PostCode, Place;
    double Lat = 0, Lng = 0; // degrees; both 0 = no position
    double Dist = -1;        // kilometres from the search point; -1 = unknown
    bool IsOpen = false;
    QString OpeningHours;      // lines separated by a line feed
    TDateTime NextOpening = 0; // 0 = unknown
    int ClosesInMin = 0;       // 0 = unknown
    std::array<TKXFuelPrice, KFuelTypeCount> Prices{};

    // The price of that type; 0 when there is none.
    Currency Price(TKXFuelType type) const;
};

// The answer of a price request. Failures are reported here, not raised.
struct TKXFuelResult {
    TKXFuelStatus Status = fpOk;
    int HttpStatus = 0; // 0 when no HTTP answer came
    QString Message;
    std::vector<TKXFuelStation> Stations;
    TDateTime Stamp = 0; // when the result was made (local)
    bool FromCache = false;
    bool IsDemo = false;

    bool Ok() const { return Status == fpOk; }
    // A failed result made now, without stations; an empty message becomes FuelStatusText.
    static TKXFuelResult Error(TKXFuelStatus status, int httpStatus, const QString& message);
};

// One favourite filling station (a live favorite_station row).
struct TKXFavoriteStation {
    QString Id, StationId, Name, Place;
    QString EnergyId;        // may be empty
    Currency AlarmPrice;     // 0 = no alarm
    double Lat = 0, Lng = 0; // 0 when unknown

    // The fuel type of EnergyId ("e10" or "energy.e10" ...); def when it is empty or names none.
    TKXFuelType FuelType(TKXFuelType def) const;
};

class TKXFuelFavorites {
public:
    // Every live favourite, by name ignoring case, then by creation time. Raises what the store raises.
    static std::vector<TKXFavoriteStation> All(TKXStore& store);
};

// Reads a setting: key and default to value. Lets this level read settings without the context.
using TKXSettingGetter = std::function<QString(const QString& key, const QString& def)>;

// The one source of fuel prices. Shared (reference-counted); Prices may run on a background thread.
class IKXFuelPriceProvider {
public:
    virtual ~IKXFuelPriceProvider() = default;
    // The current prices of the stations with these ids; failures in the result's Status.
    virtual TKXFuelResult Prices(const QStringList& stationIds) = 0;
};

// The shared provider chosen by the settings (sample prices when FuelDemoEnabled, else live). Until
// the price service clients exist there is none: the result is empty and callers report a failure.
std::shared_ptr<IKXFuelPriceProvider> FuelPriceProvider(const TKXSettingGetter& setting);
// The setting fuel_demo is "1"; false without getter.
bool FuelDemoEnabled(const TKXSettingGetter& setting);

// "e5", "e10", "diesel".
QString FuelTypeKey(TKXFuelType type);
// The key trimmed and lower-cased, a leading "energy." cut off, compared exactly; def when no match.
TKXFuelType FuelTypeFromKey(const QString& key, TKXFuelType def);
// "Super E5", "Super E10", "Diesel" through Tr.
QString FuelTypeText(TKXFuelType type);
// The user text of a status through Tr; empty for fpOk.
QString FuelStatusText(TKXFuelStatus status, int httpStatus);

// The first station whose Id equals id ignoring ASCII case; false and an empty station when none.
bool FindStation(const std::vector<TKXFuelStation>& stations, const QString& id, TKXFuelStation& out);
// The favourite has an alarm price (above 0), the price is above 0 and not above the alarm price.
bool AlarmPriceReached(const TKXFavoriteStation& favorite, Currency price);

void RegisterFuelPriceTexts();

} // namespace kx
