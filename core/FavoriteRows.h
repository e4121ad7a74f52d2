#pragma once
// The rows of favorite_station: the favourite filling stations of the fuel price pages and the price
// alarm. The fuel price level maps them to its own records.

#include "core/Money.h"
#include "core/Store.h"

#include <QString>
#include <optional>
#include <vector>

namespace kx {

// One live favorite_station row. NULL texts read as empty, a NULL alarm price as 0.
struct TKXFavoriteRow {
    QString Id, StationId, Name, Place, EnergyId;
    Currency AlarmPrice;     // 0 = no alarm
    double Lat = 0, Lng = 0; // 0 when unknown
};

// A position to write; none writes NULL.
struct TKXFavoritePos {
    double Lat = 0, Lng = 0;
};

// The live rows, by name ignoring case, then by creation time. Raises what the store raises.
std::vector<TKXFavoriteRow> FavoriteRows(TKXStore& store);
// The first of them with that station id (exact comparison); none when there is none.
std::optional<TKXFavoriteRow> FavoriteRowOf(TKXStore& store, const QString& stationId);
// Adds the station, or revives and renames its row (a live row is preferred over a deleted one). A
// revived row keeps its energy id, its alarm price and a position it had. Returns the row id.
QString UpsertFavoriteRow(TKXStore& store, const QString& stationId, const QString& name,
                          const QString& place, const QString& energyId, std::optional<TKXFavoritePos> pos);
// Soft-deletes the live rows of the station.
void DeleteFavoriteRows(TKXStore& store, const QString& stationId);
// Sets the alarm price (none: NULL, no alarm) and the energy id of the station's live rows.
void SetFavoriteAlarmRow(TKXStore& store, const QString& stationId, std::optional<Currency> alarmPrice,
                         const QString& energyId);
// Gives the station's first live row without a position this one; false when there is none.
bool FillFavoritePosition(TKXStore& store, const QString& stationId, TKXFavoritePos pos);

} // namespace kx
