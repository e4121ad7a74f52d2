#pragma once
// KX.FuelPrices: the vocabulary of the fuel price feature (fuel types, stations with their prices, the
// queries and results of the price providers, favourite stations, market statistics and price levels)
// and its small pure helpers. No input or output here; any thread.

#include "core/Dates.h"
#include "core/Money.h"
#include "core/Store.h"

#include "core/Lang.h"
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
enum TKXFuelSort { fsByPrice, fsByDistance };
enum TKXFuelStatus { fpOk, fpNoKey, fpNoNetwork, fpInvalidKey, fpQuota, fpNotFound, fpServer, fpBadResponse };
enum TKXPriceLevel { plUnknown, plCheap, plMid, plExpensive };

// The energy catalog ids of the fuel types, in the order of TKXFuelType.
inline constexpr const char* KFuelEnergyIds[KFuelTypeCount] = {"energy.e5", "energy.e10", "energy.diesel"};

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
    int ClosesInMin = 0;       // minutes until closing; 0 = unknown
    std::array<TKXFuelPrice, KFuelTypeCount> Prices{};

    // The price of that type; 0 when there is none.
    Currency Price(TKXFuelType type) const;
    // The price when the station is open, else 0.
    Currency OpenPrice(TKXFuelType type) const;
    bool HasPrice(TKXFuelType type) const { return Price(type) > Currency(); }
    // Open and closing within 1 to 30 minutes.
    bool ClosesSoon() const { return IsOpen && ClosesInMin >= 1 && ClosesInMin <= 30; }
    QString StreetLine() const; // "Hauptstraße 5"
    QString PlaceLine() const;  // "12345 Neustadt"
    QString Address() const;    // both lines joined by ", ", or the one that is not empty
    // The name, or brand and place where the name is empty, repeats the brand or starts with the place;
    // "Tankstelle" when all are empty.
    QString DisplayName() const;
    bool HasPosition() const { return Lat != 0 || Lng != 0; }
};

// A search around a position.
struct TKXFuelQuery {
    double Lat = 0, Lng = 0;
    double RadiusKm = 5;
    TKXFuelType FuelType = ftE10;
    TKXFuelSort Sort = fsByPrice;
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

// One position sent to the price service.
struct TKXFuelProbe {
    QString Id;
    double Lat = 0, Lng = 0;
    double RadiusKm = 0;
};

// Statistics of one fuel type over the open stations that have its price.
struct TKXMarketStats {
    int Count = 0;
    Currency MinPrice, MaxPrice, AvgPrice; // the average rounded to 3 decimals
    bool Valid() const { return Count > 0; }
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

// Reads a setting: key and default to value. Lets this level read settings without the context.
using TKXSettingGetter = std::function<QString(const QString& key, const QString& def)>;
// Local date and time for the providers' caches and stamps; empty means the program's clock.
using TKXFuelClock = std::function<TDateTime()>;

// The one source of fuel prices: the live service or the sample data. Shared (reference-counted);
// every operation blocks and may run on several background threads at once. No operation raises:
// every failure is a result with a status and a user text.
class IKXFuelPriceProvider {
public:
    virtual ~IKXFuelPriceProvider() = default;
    // Stations around a position.
    virtual TKXFuelResult Nearby(const TKXFuelQuery& query) = 0;
    // The current data of the stations with these ids; unknown ids are left out.
    virtual TKXFuelResult Prices(const QStringList& stationIds) = 0;
    // One station; a station that is not found is an error (fpNotFound).
    virtual TKXFuelResult Detail(const QString& stationId) = 0;
    virtual bool IsDemo() const = 0;
    // The attribution line under price lists.
    virtual QString SourceText() const = 0;
    virtual void ClearCache() = 0;
};

// The shared provider chosen by the setting fuel_demo: the sample provider when FuelDemoEnabled, else
// the live one. A new provider replaces the shared one only when the kind changed. Any thread.
std::shared_ptr<IKXFuelPriceProvider> FuelPriceProvider(const TKXSettingGetter& setting);
// The setting fuel_demo is "1"; false without getter.
bool FuelDemoEnabled(const TKXSettingGetter& setting);

// "e5", "e10", "diesel".
QString FuelTypeKey(TKXFuelType type);
// The key trimmed and lower-cased, a leading "energy." cut off, compared exactly; def when no match.
TKXFuelType FuelTypeFromKey(const QString& key, TKXFuelType def);
// "Super E5", "Super E10", "Diesel" through Tr.
QString FuelTypeText(TKXFuelType type);
// The fuel type whose price stands for a vehicle energy; approximate is set where it only comes near
// (super plus, two-stroke, HVO). False for an energy without a fuel price.
bool FuelTypeForEnergy(const QString& energyId, TKXFuelType& type, bool& approximate);
// "dist" or "price".
QString FuelSortKey(TKXFuelSort sort);
// True (by distance) when the key is "dist" in any ASCII case.
bool FuelSortFromKey(const QString& key);
// The user text of a status through Tr; empty for fpOk.
QString FuelStatusText(TKXFuelStatus status, int httpStatus);

// Great-circle distance in kilometres (haversine on a sphere of 6371 km).
double DistanceKm(double lat1, double lng1, double lat2, double lng2);
// By price (open stations with a price of the type first, cheaper first) then distance then id; by
// distance skips the price step.
void SortStations(std::vector<TKXFuelStation>& stations, TKXFuelType type, TKXFuelSort sort);
TKXMarketStats MarketStatsOf(const std::vector<TKXFuelStation>& stations, TKXFuelType type);
// Cheap up to 1 cent above the market minimum, mid up to 3 cents, expensive above; unknown without a
// price or statistics.
TKXPriceLevel PriceLevelOf(Currency price, const TKXMarketStats& stats);
QString PriceLevelText(TKXPriceLevel level);
// The first station whose Id equals id ignoring ASCII case; false and an empty station when none.
bool FindStation(const std::vector<TKXFuelStation>& stations, const QString& id, TKXFuelStation& out);
// The favourite has an alarm price (above 0), the price is above 0 and not above the alarm price.
bool AlarmPriceReached(const TKXFavoriteStation& favorite, Currency price);
// The price rounded to 3 decimals and formatted "0.000" with the settings: head "1,78", tail "9".
void SplitPriceDigits(Currency price, QString& head, QString& tail, const TKXFormatSettings& fs);
// The value with exactly that many decimals, point as separator, no grouping.
QString FormatDecimals(int decimals, double value);
// The trimmed text with commas read as points; false and 0 for an empty or unreadable text.
bool TryParseDecimal(const QString& text, double& value);

void RegisterFuelPriceTexts();

} // namespace kx
