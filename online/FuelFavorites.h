#pragma once
// The favourite filling stations with their alarm prices, kept in favorite_station.

#include "online/FuelPrices.h"

namespace kx {

class TKXRepo;

// Class operations on the store; the SQL lives in core (FavoriteRows). An object bound to the
// repository (the pages' way) offers the same operations on the repository's store and references
// the repository, which must outlive it. Each raises what the store raises. Every load and every
// position written also feeds the station position memory.
class TKXFuelFavorites {
public:
    explicit TKXFuelFavorites(TKXRepo& repo);

    std::vector<TKXFavoriteStation> All() const { return All(FStore); }
    bool Find(const QString& stationId, TKXFavoriteStation& favorite) const {
        return Find(FStore, stationId, favorite);
    }
    bool IsFavorite(const QString& stationId) const { return IsFavorite(FStore, stationId); }
    void Add(const TKXFuelStation& station, TKXFuelType type) const { Add(FStore, station, type); }
    void Remove(const QString& stationId) const { Remove(FStore, stationId); }
    void SetAlarm(const QString& stationId, TKXFuelType type, Currency alarmPrice) const {
        SetAlarm(FStore, stationId, type, alarmPrice);
    }
    int UpdatePositions(const std::vector<TKXFuelStation>& stations) const {
        return UpdatePositions(FStore, stations);
    }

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

private:
    TKXStore& FStore;
};

} // namespace kx
