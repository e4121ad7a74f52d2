/*
 * Turns the raw data of filling stations into display texts, sort order, market statistics, price
 * levels and alarm decisions. A price of 0 means "no price" throughout: the station getters return
 * it for a missing type or a closed station, and sorting, statistics, levels and alarms leave such
 * a price out by comparing with zero. MarketStatsOf has to run before PriceLevelOf, because its
 * minimum is the yardstick for the levels. User texts are German literals passed through Tr, and
 * RegisterFuelPriceTexts pairs them with their English wording.
 */
#include "online/FuelPrices.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Text.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// Indexed by the numeric value of TKXFuelType, so the order here and in KFuelTexts must follow the
// enum.
const char* const KFuelKeys[KFuelTypeCount] = {"e5", "e10", "diesel"};
const char* const KFuelTexts[KFuelTypeCount] = {"Super E5", "Super E10", "Diesel"};

// The outer trim removes the joining space when one part is empty, so a street without a house
// number gets no trailing blank.
QString JoinTrimmed(const QString& a, const QString& b) {
    return (a.trimmed() + QLatin1Char(' ') + b.trimmed()).trimmed();
}

// Price-first order: an open station with a price of the type before one without.
bool PricedAndOpen(const TKXFuelStation& s, TKXFuelType type) {
    return s.IsOpen && s.HasPrice(type);
}

} // namespace

// The range check keeps a value cast from a bad number from reading past the array; it yields 0,
// which HasPrice then reports as no price.
Currency TKXFuelStation::Price(TKXFuelType type) const {
    const int index = static_cast<int>(type);
    return index >= 0 && index < KFuelTypeCount ? Prices[index].Price : Currency();
}

Currency TKXFuelStation::OpenPrice(TKXFuelType type) const {
    return IsOpen ? Price(type) : Currency();
}

QString TKXFuelStation::StreetLine() const {
    return JoinTrimmed(Street, HouseNumber);
}

QString TKXFuelStation::PlaceLine() const {
    return JoinTrimmed(PostCode, Place);
}

QString TKXFuelStation::Address() const {
    const QString street = StreetLine();
    const QString place = PlaceLine();
    if (!street.isEmpty() && !place.isEmpty())
        return street + QStringLiteral(", ") + place;
    return street.isEmpty() ? place : street;
}

// A name that repeats the brand or opens with the place and a comma tells the user little, so
// brand and place replace it. With brand "Nord" and place "Neustadt", both "NORD Station 12" and
// "Neustadt, Hauptstraße 5" become "Nord Neustadt". Without a brand a non-empty name is kept as it
// is.
QString TKXFuelStation::DisplayName() const {
    QString name = Name.trimmed();
    const QString brand = Brand.trimmed();
    const QString place = Place.trimmed();
    if (!brand.isEmpty()) {
        const QString lowerName = name.toLower();
        const bool repeatsBrand = lowerName.contains(brand.toLower());
        const bool startsWithPlace =
            !place.isEmpty() && lowerName.startsWith(place.toLower() + QLatin1Char(','));
        if (name.isEmpty() || repeatsBrand || startsWithPlace)
            name = JoinTrimmed(brand, place);
    }
    // Reached with an empty name only when the brand is empty too, so the place alone is the
    // result here.
    if (name.isEmpty())
        name = JoinTrimmed(brand, place);
    if (name.isEmpty())
        name = Tr("Tankstelle");
    return name;
}

// The stamp comes from the program clock, not from a TKXFuelClock given to a provider.
TKXFuelResult TKXFuelResult::Error(TKXFuelStatus status, int httpStatus, const QString& message) {
    TKXFuelResult result;
    result.Status = status;
    result.HttpStatus = httpStatus;
    result.Message = message.isEmpty() ? FuelStatusText(status, httpStatus) : message;
    result.Stamp = TKXClock::Now();
    return result;
}

TKXFuelType TKXFavoriteStation::FuelType(TKXFuelType def) const {
    return EnergyId.isEmpty() ? def : FuelTypeFromKey(EnergyId, def);
}

// The getter is tested first because calling an empty std::function throws. Only the exact text
// "1" switches the demo on; "true" does not.
bool FuelDemoEnabled(const TKXSettingGetter& setting) {
    return setting && setting(QStringLiteral("fuel_demo"), QStringLiteral("0")) == QLatin1String("1");
}

QString FuelTypeKey(TKXFuelType type) {
    return QString::fromLatin1(KFuelKeys[type]);
}

TKXFuelType FuelTypeFromKey(const QString& key, TKXFuelType def) {
    QString k = AsciiLower(key.trimmed());
    // Cuts the seven characters of "energy.", so " Energy.E10 " and "e10" both give ftE10.
    // Energies without a key of their own, such as "energy.super_plus", end at def;
    // FuelTypeForEnergy maps those.
    if (k.startsWith(QLatin1String("energy.")))
        k = k.mid(7);
    for (int i = 0; i < KFuelTypeCount; ++i)
        if (k == QLatin1String(KFuelKeys[i]))
            return static_cast<TKXFuelType>(i);
    return def;
}

QString FuelTypeText(TKXFuelType type) {
    return Tr(KFuelTexts[type]);
}

// Needs the full id with its "energy." prefix; a bare "e10" finds no row. When nothing matches,
// type keeps the caller's value and only approximate is reset.
bool FuelTypeForEnergy(const QString& energyId, TKXFuelType& type, bool& approximate) {
    struct TRow {
        const char* Energy;
        TKXFuelType Type;
        bool Approximate;
    };
    static const TRow rows[] = {
        {"energy.e5", ftE5, false},         {"energy.e10", ftE10, false},
        {"energy.super_plus", ftE5, true},  {"energy.two_stroke", ftE5, true},
        {"energy.diesel", ftDiesel, false}, {"energy.hvo100", ftDiesel, true},
    };
    const QString id = AsciiLower(energyId.trimmed());
    for (const TRow& row : rows)
        if (id == QLatin1String(row.Energy)) {
            type = row.Type;
            approximate = row.Approximate;
            return true;
        }
    approximate = false;
    return false;
}

QString FuelSortKey(TKXFuelSort sort) {
    return sort == fsByDistance ? QStringLiteral("dist") : QStringLiteral("price");
}

bool FuelSortFromKey(const QString& key) {
    return SameAscii(key, u"dist");
}

QString FuelStatusText(TKXFuelStatus status, int httpStatus) {
    switch (status) {
    case fpOk:
        return QString();
    case fpNoKey:
        return Tr("Kein API-Schlüssel hinterlegt.");
    case fpNoNetwork:
        return Tr("Keine Verbindung zum Preisdienst – bitte Internetverbindung prüfen.");
    case fpInvalidKey:
        return httpStatus >= 1 ? Tr("Der Preisdienst hat den Zugriff abgelehnt (HTTP %1).").arg(httpStatus)
                               : Tr("Der Preisdienst hat den Zugriff abgelehnt.");
    case fpQuota:
        return Tr("Abrufkontingent des Preisdienstes erschöpft – bitte später erneut versuchen.");
    // This text names the service and a fixed 404, whatever httpStatus holds. A caller that means
    // a missing station has to give TKXFuelResult::Error its own message.
    case fpNotFound:
        return Tr("Der Preisdienst ist gerade nicht erreichbar (HTTP 404).");
    case fpServer:
        return httpStatus >= 1 ? Tr("Der Preisdienst meldet einen Fehler (HTTP %1).").arg(httpStatus)
                               : Tr("Der Preisdienst meldet einen Fehler.");
    case fpBadResponse:
        return Tr("Antwort des Preisdienstes nicht lesbar.");
    }
    return QString();
}

double DistanceKm(double lat1, double lng1, double lat2, double lng2) {
    constexpr double KRad = M_PI / 180.0;
    const double dLat = (lat2 - lat1) * KRad;
    const double dLng = (lng2 - lng1) * KRad;
    const double s1 = std::sin(dLat / 2);
    const double s2 = std::sin(dLng / 2);
    const double a = s1 * s1 + std::cos(lat1 * KRad) * std::cos(lat2 * KRad) * s2 * s2;
    // 12742 is twice the earth radius of 6371 km. Rounding can lift the root slightly above 1 for
    // nearly opposite points, where asin would give NaN, hence the cap.
    return 12742.0 * std::asin(std::min(1.0, std::sqrt(a)));
}

void SortStations(std::vector<TKXFuelStation>& stations, TKXFuelType type, TKXFuelSort sort) {
    std::sort(stations.begin(), stations.end(),
              [type, sort](const TKXFuelStation& a, const TKXFuelStation& b) {
                  // An open station at 1.799 and 2 km comes before an open one at 1.809 and 1 km,
                  // and both come before a closed one at 1.699. Stations without a usable price
                  // are not compared by price but fall through to the distance.
                  if (sort == fsByPrice) {
                      const bool pa = PricedAndOpen(a, type);
                      const bool pb = PricedAndOpen(b, type);
                      if (pa != pb)
                          return pa;
                      if (pa && a.Price(type) != b.Price(type))
                          return a.Price(type) < b.Price(type);
                  }
                  if (a.Dist != b.Dist)
                      return a.Dist < b.Dist;
                  // The id settles equal distances, so the order does not change between
                  // refreshes.
                  return CompareAscii(a.Id, b.Id) < 0;
              });
}

TKXMarketStats MarketStatsOf(const std::vector<TKXFuelStation>& stations, TKXFuelType type) {
    TKXMarketStats stats;
    double sum = 0;
    for (const TKXFuelStation& s : stations) {
        if (!PricedAndOpen(s, type))
            continue;
        const Currency price = s.Price(type);
        // The first counted price sets both bounds; compared with the initial 0, no price could
        // ever become the minimum.
        if (stats.Count == 0 || price < stats.MinPrice)
            stats.MinPrice = price;
        if (stats.Count == 0 || price > stats.MaxPrice)
            stats.MaxPrice = price;
        sum += price.ToDouble();
        ++stats.Count;
    }
    // Guards the division when no station counts. Prices of 1.789, 1.799 and 1.799 sum to 5.387
    // and average to 1.796.
    if (stats.Count > 0)
        stats.AvgPrice = CurrencyFromDouble(3, sum / stats.Count);
    return stats;
}

// The raw unit is a ten-thousandth, so 100 is one cent. With a minimum of 1.759, prices up to and
// including 1.769 are cheap, up to 1.789 mid, and 1.790 is expensive. A price below the minimum,
// possible for a closed station, is cheap as well.
TKXPriceLevel PriceLevelOf(Currency price, const TKXMarketStats& stats) {
    if (price <= Currency() || !stats.Valid())
        return plUnknown;
    if (price <= stats.MinPrice + Currency::FromRaw(100))
        return plCheap;
    if (price <= stats.MinPrice + Currency::FromRaw(300))
        return plMid;
    return plExpensive;
}

QString PriceLevelText(TKXPriceLevel level) {
    switch (level) {
    case plCheap:
        return Tr("günstig");
    case plMid:
        return Tr("mittel");
    case plExpensive:
        return Tr("teuer");
    case plUnknown:
        break;
    }
    return QString();
}

bool FindStation(const std::vector<TKXFuelStation>& stations, const QString& id, TKXFuelStation& out) {
    for (const TKXFuelStation& s : stations)
        if (SameAscii(s.Id, id)) {
            out = s;
            return true;
        }
    // Clears what an earlier search may have left in out.
    out = TKXFuelStation();
    return false;
}

// Without the test for a price above 0, a station with no price would set off every alarm. Passing
// OpenPrice therefore also silences closed stations.
bool AlarmPriceReached(const TKXFavoriteStation& favorite, Currency price) {
    return favorite.AlarmPrice > Currency() && price > Currency() && price <= favorite.AlarmPrice;
}

// Three decimals are forced, so the tail is always the tenth of a cent: 1.7 gives "1,70" and "0"
// with a decimal comma.
void SplitPriceDigits(Currency price, QString& head, QString& tail, const TKXFormatSettings& fs) {
    const QString text = FormatNumber(RoundCurrency(price, 3).ToDouble(), 3, grNone, fs);
    head = text.left(text.size() - 1);
    tail = text.right(1);
}

QString FormatDecimals(int decimals, double value) {
    // Counts outside 0 to 17 are clamped, so -1 prints no decimals.
    return QString::number(value, 'f', std::clamp(decimals, 0, 17));
}

bool TryParseDecimal(const QString& text, double& value) {
    value = 0;
    QString t = text.trimmed();
    // Commas are decimal signs here, never grouping: "1,789" reads as 1.789, while "1.234,5"
    // becomes "1.234.5" and is refused.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double parsed = QLocale::c().toDouble(t, &ok);
    // The finite test turns away words such as "inf" and "nan", which the number parser accepts.
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

void RegisterFuelPriceTexts() {
    // Entries alternate between German and English, so a single missing string shifts all pairs
    // after it. The German side must equal the literal given to Tr, and "%1" has to stay in both
    // languages because FuelStatusText fills it after translation.
    static const char* const pairs[] = {
        "Super E5",
        "Super E5",
        "Super E10",
        "Super E10",
        "Diesel",
        "Diesel",
        "Tankstelle",
        "Filling station",
        "günstig",
        "cheap",
        "mittel",
        "average",
        "teuer",
        "expensive",
        "Kein API-Schlüssel hinterlegt.",
        "No API key stored.",
        "Keine Verbindung zum Preisdienst – bitte Internetverbindung prüfen.",
        "No connection to the price service – please check your internet connection.",
        "Der Preisdienst hat den Zugriff abgelehnt (HTTP %1).",
        "The price service refused access (HTTP %1).",
        "Der Preisdienst hat den Zugriff abgelehnt.",
        "The price service refused access.",
        "Abrufkontingent des Preisdienstes erschöpft – bitte später erneut versuchen.",
        "Price service quota exhausted – please try again later.",
        "Der Preisdienst ist gerade nicht erreichbar (HTTP 404).",
        "The price service is currently unavailable (HTTP 404).",
        "Der Preisdienst meldet einen Fehler (HTTP %1).",
        "The price service reported an error (HTTP %1).",
        "Der Preisdienst meldet einen Fehler.",
        "The price service reported an error.",
        "Antwort des Preisdienstes nicht lesbar.",
        "Could not read the price service response.",
        "Tankstelle nicht gefunden.",
        "Filling station not found.",
        "Preise: %1 · Daten der Markttransparenzstelle für Kraftstoffe (MTS-K)",
        "Prices: %1 · data from the German Market Transparency Unit for Fuels (MTS-K)",
        "Beispieldaten – keine echten Preise",
        "Sample data – not real prices",
        "Beispieldaten",
        "Sample data",
    };
    RegisterTranslations(pairs);
}

} // namespace kx
