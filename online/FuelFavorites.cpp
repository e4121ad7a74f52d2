/*
 * Turns stored favourite rows into TKXFavoriteStation values and passes changes on to the row
 * functions of the core. A load or an Add also puts the station's position into the position
 * memory, from which the live provider takes the coordinates of a price request; without a
 * position there, it cannot ask for that station.
 */
#include "online/FuelFavorites.h"

#include "core/FavoriteRows.h"
#include "core/Repo.h"
#include "online/FuelLive.h"

namespace kx {

namespace {

// Loading has a side effect: even a mere IsFavorite remembers the position of the station it
// finds.
TKXFavoriteStation FromRow(const TKXFavoriteRow& row) {
    TKXFavoriteStation f;
    f.Id = row.Id;
    f.StationId = row.StationId;
    f.Name = row.Name;
    f.Place = row.Place;
    f.EnergyId = row.EnergyId;
    f.AlarmPrice = row.AlarmPrice;
    f.Lat = row.Lat;
    f.Lng = row.Lng;
    RememberStationPos(f.StationId, f.Lat, f.Lng);
    return f;
}

// KFuelEnergyIds must keep the order of TKXFuelType, as the type is its index.
QString EnergyIdOf(TKXFuelType type) {
    return QString::fromLatin1(KFuelEnergyIds[type]);
}

} // namespace

TKXFuelFavorites::TKXFuelFavorites(TKXRepo& repo) : FStore(repo.Store()) {}

std::vector<TKXFavoriteStation> TKXFuelFavorites::All(TKXStore& store) {
    std::vector<TKXFavoriteStation> favorites;
    for (const TKXFavoriteRow& row : FavoriteRows(store))
        favorites.push_back(FromRow(row));
    return favorites;
}

bool TKXFuelFavorites::Find(TKXStore& store, const QString& stationId, TKXFavoriteStation& favorite) {
    const std::optional<TKXFavoriteRow> row = FavoriteRowOf(store, stationId);
    // Overwritten also when nothing is found, so no old values stay in a reused variable.
    favorite = row ? FromRow(*row) : TKXFavoriteStation();
    return row.has_value();
}

bool TKXFuelFavorites::IsFavorite(TKXStore& store, const QString& stationId) {
    TKXFavoriteStation ignored;
    return Find(store, stationId, ignored);
}

void TKXFuelFavorites::Add(TKXStore& store, const TKXFuelStation& station, TKXFuelType type) {
    std::optional<TKXFavoritePos> pos;
    // A station without a position hands on no position, rather than 0, 0 as if that were a place.
    if (station.HasPosition()) {
        pos = TKXFavoritePos{station.Lat, station.Lng};
        RememberStationPos(station.Id, station.Lat, station.Lng);
    }
    UpsertFavoriteRow(store, station.Id, station.DisplayName(), station.Place, EnergyIdOf(type), pos);
}

void TKXFuelFavorites::Remove(TKXStore& store, const QString& stationId) {
    DeleteFavoriteRows(store, stationId);
}

void TKXFuelFavorites::SetAlarm(TKXStore& store, const QString& stationId, TKXFuelType type,
                                Currency alarmPrice) {
    const std::optional<Currency> price =
        alarmPrice > Currency() ? std::optional<Currency>(RoundCurrency(alarmPrice, 3)) : std::nullopt;
    SetFavoriteAlarmRow(store, stationId, price, EnergyIdOf(type));
}

int TKXFuelFavorites::UpdatePositions(TKXStore& store, const std::vector<TKXFuelStation>& stations) {
    int updated = 0;
    for (const TKXFuelStation& s : stations)
        if (s.HasPosition() && FillFavoritePosition(store, s.Id, {s.Lat, s.Lng}))
            ++updated;
    return updated;
}

} // namespace kx
