#pragma once
// The favourite filling stations with their alarm prices, kept in favorite_station.

#include "online/FuelPrices.h"

namespace kx {

// Class operations on the store only; the SQL lives in core (FavoriteRows). Each raises what the store
// raises. Every load and every position written also feeds the station position memory.
class TKXFuelFavorites {
public:
    // Every live favourite, by name ignoring case, then by creation time.
    static std::vector<TKXFavoriteStation> All(TKXStore& store);
    static bool Find(TKXStore& store, const QString& stationId, TKXFavoriteStation& favorite);
    static bool IsFavorite(TKXStore& store, const QString& stationId);
    // Adds the station as a favourite of that fuel type, or revives its earlier row (which keeps its
    // energy id and alarm price).
    static void Add(TKXStore& store, const TKXFuelStation& station, TKXFuelType type);
    static void Remove(TKXStore& store, const QString& stationId);
    // Stores the alarm price rounded to 3 decimals for that fuel type; 0 or less clears the alarm.
    static void SetAlarm(TKXStore& store, const QString& stationId, TKXFuelType type, Currency alarmPrice);
    // Gives favourites without a position the position of their station; returns how many changed.
    static int UpdatePositions(TKXStore& store, const std::vector<TKXFuelStation>& stations);
};

} // namespace kx
