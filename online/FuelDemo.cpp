/*
 * Makes up filling stations and prices by hashing map cells, station numbers and the day, so
 * nothing is stored and the same arguments give the same station again. A search walks the cells
 * around the query and builds each station with DemoStation; a price or detail request reads cell
 * and number from the id and builds the station the same way. FuelPriceProvider hands out one
 * shared provider, sample or live, and replaces it under a lock when the settings call for
 * another.
 */
#include "online/FuelDemo.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "online/FuelLive.h"

#include <cmath>
#include <mutex>

namespace kx {

namespace {

struct TBrand {
    const char* Name;
    double Offset;
};
const TBrand KBrands[12] = {{"Aral", 0.03},          {"Shell", 0.03},  {"Esso", 0.02},
                            {"TotalEnergies", 0.02}, {"JET", -0.03},   {"Star", 0},
                            {"AVIA", 0.01},          {"HEM", -0.01},   {"Raiffeisen", -0.02},
                            {"bft", -0.01},          {"Westfalen", 0}, {"Freie Tankstelle", -0.02}};

// Hundredths added to the price by local hour, index 0 to 23: hour 7 adds 0.08, hour 20 takes off
// 0.05.
const int KHourOffsets[24] = {4, 4, 4, 4, 4, 5, 7, 8, 7, 5, 3, 2, 2, 1, 0, 0, 1, -1, -3, -4, -5, -4, 2, 3};

const char* const KVillages[12] = {"Neudorf",    "Lindenau",  "Rosenthal",  "Waldheim",
                                   "Kirchberg",  "Seefeld",   "Birkenfeld", "Altenhof",
                                   "Schönwalde", "Grünheide", "Bergfelde",  "Wiesenau"};

const char* const KStreets[10] = {"Berliner Straße", "Hauptstraße",    "Bahnhofstraße",  "Industriestraße",
                                  "Dorfstraße",      "Am Gewerbepark", "Chausseestraße", "Stendaler Straße",
                                  "Ringstraße",      "Landstraße"};

struct TTown {
    const char* Name;
    const char* PostCode;
    double Lat, Lng;
};
// Rows 0 to 11: the small towns of the sample data's home region, the Altmark.
const TTown KTowns[28] = {
    {"Stendal", "39576", 52.606, 11.858},    {"Salzwedel", "29410", 52.853, 11.152},
    {"Gardelegen", "39638", 52.526, 11.393}, {"Tangermünde", "39590", 52.541, 11.970},
    {"Osterburg", "39606", 52.787, 11.753},  {"Havelberg", "39539", 52.824, 12.074},
    {"Seehausen", "39615", 52.889, 11.751},  {"Arendsee", "39619", 52.880, 11.488},
    {"Kalbe", "39624", 52.653, 11.385},      {"Klötze", "38486", 52.627, 11.162},
    {"Bismark", "39629", 52.664, 11.556},    {"Tangerhütte", "39517", 52.435, 11.807},
    {"München", "80331", 48.137, 11.575},    {"Hamburg", "20095", 53.551, 9.993},
    {"Köln", "50667", 50.937, 6.960},        {"Frankfurt am Main", "60311", 50.110, 8.682},
    {"Stuttgart", "70173", 48.775, 9.182},   {"Leipzig", "04109", 51.340, 12.374},
    {"Dresden", "01067", 51.050, 13.737},    {"Hannover", "30159", 52.375, 9.732},
    {"Nürnberg", "90403", 49.452, 11.077},   {"Wien", "1010", 48.208, 16.373},
    {"Linz", "4020", 48.306, 14.286},        {"Graz", "8010", 47.070, 15.439},
    {"Salzburg", "5020", 47.809, 13.055},    {"Zürich", "8001", 47.376, 8.541},
    {"Bern", "3011", 46.948, 7.447},         {"Basel", "4051", 47.559, 7.588},
};

double DemoRandom(int32_t a, int32_t b, int32_t c) {
    return (DemoHash(a, b, c) % 100000u) / 100000.0;
}

double Round5(double v) {
    return std::round(v * 100000.0) / 100000.0;
}

// The 1e-9 lifts a full hour whose day fraction falls just short of it, so 7:00 does not count as
// hour 6. The clamp keeps the result a valid index of KHourOffsets when the last instant of a day
// is lifted to 24.
int LocalHour(TDateTime now) {
    const double fraction = now - std::floor(now);
    return std::clamp(static_cast<int>(std::floor(fraction * 24.0 + 1e-9)), 0, 23);
}

Currency DemoPrice(double value) {
    return CurrencyFromDouble(2, value) + Currency::FromRaw(90);
}

// The shared provider and the kind it was made for.
struct TShared {
    std::mutex Lock;
    std::shared_ptr<IKXFuelPriceProvider> Provider;
    QString Kind; // "demo", or "real" with the address and key it was made for
};

TShared& Shared() {
    static TShared shared;
    return shared;
}

} // namespace

// Mixes three whole words with the FNV offset basis and prime; the order of the arguments counts.
// Negative cells convert modulo 2^32 and hash like the others. A sample id holds only cell and
// number, so changing a constant here gives a stored id other data or no station at all.
uint32_t DemoHash(int32_t a, int32_t b, int32_t c) {
    uint32_t h = 0x811C9DC5u;
    h = (h ^ static_cast<uint32_t>(a)) * 0x01000193u;
    h = (h ^ static_cast<uint32_t>(b)) * 0x01000193u;
    h = (h ^ static_cast<uint32_t>(c)) * 0x01000193u;
    h ^= h >> 13;
    h *= 0x4BF19F61u;
    h ^= h >> 16;
    return h;
}

int DemoCellCount(int32_t i, int32_t j) {
    return static_cast<int>(DemoHash(i, j, 0) % 3u) + 1;
}

// The third hash argument makes each property its own draw: k + 100 for brand and opening, k + 200
// for the street, and so on up to k + 600 for diesel. Only the open state, the prices and their
// stamps depend on now.
TKXFuelStation DemoStation(int32_t i, int32_t j, int k, TDateTime now) {
    TKXFuelStation s;
    s.Id = QStringLiteral("demo_%1_%2_%3").arg(i).arg(j).arg(k);
    // Keeps the station away from the cell's edges: i = 1050 gives latitudes from 52.504 to
    // 52.546. Nearby relies on this, as it looks for stations by cell.
    s.Lat = Round5((i + 0.08 + 0.84 * DemoRandom(i, j, 2 * k + 1)) / 20.0);
    s.Lng = Round5((j + 0.08 + 0.84 * DemoRandom(i, j, 2 * k + 2)) / 20.0);
    s.Dist = -1;
    const uint32_t key = DemoHash(i, j, k + 100);
    const TBrand& brand = KBrands[key % 12u];
    s.Brand = QString::fromUtf8(brand.Name);

    int nearest = -1;
    // The nearest town closer than 8 km gives place and postcode. Beyond that the draw leaves out
    // k, so such stations of one cell share village and postcode.
    double best = 8.0;
    for (int t = 0; t < 28; ++t) {
        const double d = DistanceKm(s.Lat, s.Lng, KTowns[t].Lat, KTowns[t].Lng);
        if (d < best) {
            best = d;
            nearest = t;
        }
    }
    if (nearest >= 0) {
        s.Place = QString::fromUtf8(KTowns[nearest].Name);
        s.PostCode = QString::fromLatin1(KTowns[nearest].PostCode);
    } else {
        s.Place = QString::fromUtf8(KVillages[DemoHash(i, j, 7) % 12u]);
        s.PostCode = QStringLiteral("%1").arg(DemoHash(i, j, 8) % 89999u + 10000u, 5, 10, QLatin1Char('0'));
    }
    s.Name = s.Brand + QLatin1Char(' ') + s.Place;
    s.Street = QString::fromUtf8(KStreets[DemoHash(i, j, k + 200) % 10u]);
    s.HouseNumber = QString::number(DemoHash(i, j, k + 300) % 120u + 1u);

    const int hour = LocalHour(now);
    // A key divisible by 9 is closed at any hour; of the others, those with key / 9 divisible by 3
    // also close from 22:00 to 5:59. Key 28 is open by day (28 % 9 = 1) and closed at night (28 /
    // 9 = 3).
    s.IsOpen = key % 9u != 0;
    if (s.IsOpen && (hour < 6 || hour > 21) && (key / 9u) % 3u == 0)
        s.IsOpen = false;

    const auto day = static_cast<int32_t>(std::floor(now));
    // The cast to int comes before the subtraction, as an unsigned remainder below 30 would wrap
    // to a huge value.
    const double drift = (static_cast<int>(DemoHash(day, 7, 7) % 61u) - 30) / 1000.0;
    const double stationOffset = (static_cast<int>(DemoHash(i, j, k + 400) % 9u) - 4) / 100.0;
    // An Aral station at 7:00 with no drift or station offset has 1.78 + 0.03 + 0.08 = 1.89 for E5
    // and 1.83 for E10, each before DemoPrice adds its fixed amount.
    const double base = 1.78 + drift + brand.Offset + stationOffset + KHourOffsets[hour] / 100.0;
    const double dieselOffset = (static_cast<int>(DemoHash(i, j, k + 600) % 5u) - 2) / 100.0;
    s.Prices[ftE5].Price = DemoPrice(base);
    s.Prices[ftE10].Price = DemoPrice(base - 0.06);
    s.Prices[ftDiesel].Price = DemoPrice(base - 0.12 + dieselOffset);

    const double minute = DemoHash(i, j, k + 500) % 50u;
    // The stamp falls on the station's own minute, 0 to 49, of the current hour, or of the hour
    // before if that minute is still to come: at 10:20, minute 15 gives 10:15 and minute 35 gives
    // 9:35.
    TDateTime stamp = (std::floor(now * 24.0) + minute / 60.0) / 24.0;
    if (stamp > now)
        stamp -= 1.0 / 24.0;
    for (TKXFuelPrice& price : s.Prices)
        price.Stamp = stamp;
    return s;
}

bool DemoStationById(const QString& id, TDateTime now, TKXFuelStation& station) {
    const QStringList parts = id.split(QLatin1Char('_'));
    if (parts.size() != 4 || parts[0].compare(QLatin1String("demo"), Qt::CaseInsensitive) != 0)
        return false;
    bool okI = false, okJ = false, okK = false;
    const int i = parts[1].toInt(&okI);
    const int j = parts[2].toInt(&okJ);
    const int k = parts[3].toInt(&okK);
    // k must lie within the cell's count, as Nearby builds no station beyond it. On a refusal
    // station is left as it was.
    if (!okI || !okJ || !okK || k <= 0 || k > DemoCellCount(i, j))
        return false;
    station = DemoStation(i, j, k, now);
    return true;
}

TDateTime TKXDemoFuelProvider::Now() const {
    return FClock ? FClock() : TKXClock::Now();
}

TKXFuelResult TKXDemoFuelProvider::DemoResult(std::vector<TKXFuelStation> stations, TDateTime now) const {
    TKXFuelResult result;
    result.HttpStatus = 200;
    result.IsDemo = true;
    result.Stamp = now;
    result.Stations = std::move(stations);
    return result;
}

TKXFuelResult TKXDemoFuelProvider::Nearby(const TKXFuelQuery& query) {
    const TDateTime now = Now();
    // clamp would let NaN through, so a radius that is not finite becomes 0. Coordinates are
    // checked before the casts below, which are undefined for NaN; a bad position gives an empty
    // result, not an error.
    const double radius = std::isfinite(query.RadiusKm) ? std::clamp(query.RadiusKm, 0.0, KMaxRadiusKm) : 0.0;
    if (!std::isfinite(query.Lat) || !std::isfinite(query.Lng) || std::fabs(query.Lat) > 90 ||
        std::fabs(query.Lng) > 180)
        return DemoResult({}, now);
    // A degree of latitude is about 111 km, one of longitude shorter by the cosine, whose lower
    // bound of 0.1 limits the cells to walk near the poles.
    const double dLat = radius / 111.0;
    const double dLng = radius / (std::max(0.1, std::cos(query.Lat * M_PI / 180.0)) * 111.0);
    std::vector<TKXFuelStation> stations;
    // floor rather than a plain cast, which would round toward zero: latitude -0.03 lies in cell
    // -1, not 0.
    const auto i0 = static_cast<int32_t>(std::floor((query.Lat - dLat) * 20));
    const auto i1 = static_cast<int32_t>(std::floor((query.Lat + dLat) * 20));
    const auto j0 = static_cast<int32_t>(std::floor((query.Lng - dLng) * 20));
    const auto j1 = static_cast<int32_t>(std::floor((query.Lng + dLng) * 20));
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j)
            for (int k = 1; k <= DemoCellCount(i, j); ++k) {
                TKXFuelStation s = DemoStation(i, j, k, now);
                s.Dist = CurrencyFromDouble(2, DistanceKm(query.Lat, query.Lng, s.Lat, s.Lng)).ToDouble();
                if (s.Dist <= radius)
                    stations.push_back(std::move(s));
            }
    // Sorted by distance first so that the cut keeps the 40 nearest; only then does the wanted
    // order apply.
    SortStations(stations, query.FuelType, fsByDistance);
    if (stations.size() > 40)
        stations.resize(40);
    SortStations(stations, query.FuelType, query.Sort);
    return DemoResult(std::move(stations), now);
}

TKXFuelResult TKXDemoFuelProvider::Prices(const QStringList& stationIds) {
    const TDateTime now = Now();
    std::vector<TKXFuelStation> stations;
    for (const QString& id : stationIds) {
        TKXFuelStation s;
        if (DemoStationById(id, now, s))
            stations.push_back(std::move(s));
    }
    return DemoResult(std::move(stations), now);
}

TKXFuelResult TKXDemoFuelProvider::Detail(const QString& stationId) {
    const TDateTime now = Now();
    TKXFuelStation s;
    if (DemoStationById(stationId, now, s))
        return DemoResult({s}, now);
    TKXFuelResult failed = TKXFuelResult::Error(fpNotFound, 404, Tr("Tankstelle nicht gefunden."));
    failed.IsDemo = true;
    return failed;
}

QString TKXDemoFuelProvider::SourceText() const {
    return Tr("Beispieldaten – keine echten Preise");
}

QString SampleMarkerText() {
    return Tr("Beispieldaten");
}

// Callers share ownership, so a request still running on a replaced provider can finish with it.
std::shared_ptr<IKXFuelPriceProvider> FuelPriceProvider(const TKXSettingGetter& setting) {
    // A changed address or key of the live service makes a new live provider too, so that a key typed
    // into the settings takes effect at the next request.
    const QString kind = FuelDemoEnabled(setting) ? QStringLiteral("demo")
                                                  : QStringLiteral("real|") + FuelServiceUrl(setting) +
                                                        QLatin1Char('|') + FuelServiceKey(setting);
    TShared& shared = Shared();
    std::lock_guard guard(shared.Lock);
    if (!shared.Provider || shared.Kind != kind) {
        if (kind == QLatin1String("demo"))
            shared.Provider = std::make_shared<TKXDemoFuelProvider>();
        else
            shared.Provider = NewLiveFuelProvider(setting);
        // Set last: if making the provider throws, Kind still describes the old one and the next
        // call tries again.
        shared.Kind = kind;
    }
    return shared.Provider;
}

} // namespace kx
