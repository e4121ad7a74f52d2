#include "online/FuelPrices.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Text.h"

namespace kx {

namespace {

const char* const KFuelKeys[KFuelTypeCount] = {"e5", "e10", "diesel"};
const char* const KFuelTexts[KFuelTypeCount] = {"Super E5", "Super E10", "Diesel"};

} // namespace

Currency TKXFuelStation::Price(TKXFuelType type) const {
    const int index = static_cast<int>(type);
    return index >= 0 && index < KFuelTypeCount ? Prices[index].Price : Currency();
}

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

std::vector<TKXFavoriteStation> TKXFuelFavorites::All(TKXStore& store) {
    const auto query = store.NewQuery(QStringLiteral(
        "SELECT id, station_id, name, place, energy_id, alarm_price, lat, lng FROM favorite_station "
        "WHERE deleted = 0 ORDER BY name COLLATE NOCASE, created_at"));
    std::vector<TKXFavoriteStation> favorites;
    for (query->Open(); !query->Eof(); query->Next()) {
        TKXFavoriteStation f;
        f.Id = query->Str(0);
        f.StationId = query->Str(1);
        f.Name = query->Str(2);
        f.Place = query->Str(3);
        f.EnergyId = query->Str(4);
        f.AlarmPrice = query->Money(5);
        f.Lat = query->Dbl(6);
        f.Lng = query->Dbl(7);
        favorites.push_back(std::move(f));
    }
    return favorites;
}

std::shared_ptr<IKXFuelPriceProvider> FuelPriceProvider(const TKXSettingGetter& setting) {
    (void)setting; // chooses between the live and the sample provider once they exist
    return nullptr;
}

bool FuelDemoEnabled(const TKXSettingGetter& setting) {
    return setting && setting(QStringLiteral("fuel_demo"), QStringLiteral("0")) == QLatin1String("1");
}

QString FuelTypeKey(TKXFuelType type) {
    return QString::fromLatin1(KFuelKeys[type]);
}

TKXFuelType FuelTypeFromKey(const QString& key, TKXFuelType def) {
    QString k = AsciiLower(key.trimmed());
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

bool FindStation(const std::vector<TKXFuelStation>& stations, const QString& id, TKXFuelStation& out) {
    for (const TKXFuelStation& s : stations)
        if (SameAscii(s.Id, id)) {
            out = s;
            return true;
        }
    out = TKXFuelStation();
    return false;
}

bool AlarmPriceReached(const TKXFavoriteStation& favorite, Currency price) {
    return favorite.AlarmPrice > Currency() && price > Currency() && price <= favorite.AlarmPrice;
}

void RegisterFuelPriceTexts() {
    static const char* const pairs[] = {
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
    };
    RegisterTranslations(pairs);
}

} // namespace kx
