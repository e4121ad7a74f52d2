// Station quotes for the entry editor.
#include "pages/fuel/FuelQuotes.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "online/FuelFavorites.h"

namespace kx {

// True means only that the station is known. Price and market can still be 0, as for an energy
// without a fuel type. Main thread only, because it reads the cache and the statistics.
bool StationQuoteFromCache(const QString& stationId, const QString& energyId, QString& name, Currency& price,
                           Currency& market) {
    // Cleared before the lookup, so a miss leaves no values of an earlier station behind.
    name.clear();
    price = Currency();
    market = Currency();
    const QHash<QString, TKXFuelStation>& cache = FuelStationCache();
    const auto found = cache.constFind(stationId);
    if (found == cache.constEnd())
        return false;
    name = found->DisplayName();
    TKXFuelType type = ftE10;
    bool approx = false;
    if (FuelTypeForEnergy(energyId, type, approx)) {
        price = found->OpenPrice(type);
        const TKXMarketStats stats = LastMarketStats(type);
        if (stats.Valid())
            market = stats.AvgPrice;
    }
    return true;
}

// Collects what belongs to the main thread first, then lets a pool thread ask the provider, and
// passes the quote to done.
void FetchStationQuote(QObject* owner, const QString& stationId, const QString& energyId,
                       TKXFuelQuoteHandler done) {
    if (!done)
        return;
    TKXFuelType type = ftE10;
    bool approx = false;
    if (!FuelTypeForEnergy(energyId, type, approx)) {
        // Here done runs before this function returns, so the caller must be ready for the answer
        // already.
        done(TKXFuelQuote());
        return;
    }
    const std::shared_ptr<IKXFuelPriceProvider> provider = PageFuelProvider();
    Currency fallback;
    const TKXMarketStats stats = LastMarketStats(type);
    // TDateTime counts days, so 1.0 / 48 is 30 minutes: an average 20 minutes old is used, one 40
    // minutes old is not. The check happens here because the worker may not touch the cache or the
    // statistics.
    if (stats.Valid() && TKXClock::Now() - LastMarketStamp(type) < 1.0 / 48 &&
        FuelStationCache().contains(stationId))
        fallback = stats.AvgPrice;
    // Everything is captured by value; the shared pointer keeps the provider alive until the task
    // ends.
    TKXFuelAsync::Run<TKXFuelQuote>(
        owner,
        [provider, stationId, type, approx, fallback] {
            TKXFuelQuote quote;
            quote.StationId = stationId;
            quote.Approx = approx;
            const TKXFuelResult detail = FetchSafely([&] { return provider->Detail(stationId); });
            if (!detail.Ok() || detail.Stations.empty()) {
                // A successful answer without a station counts as not found; a failed one keeps
                // its own message.
                quote.Message = detail.Ok() ? FuelStatusText(fpNotFound, 0) : detail.Message;
                return quote;
            }
            const TKXFuelStation& station = detail.Stations.front();
            quote.Ok = true;
            quote.StationName = station.DisplayName();
            quote.Price = station.OpenPrice(type);
            quote.Market = fallback;
            // A fallback of 0 means no usable average, which costs a second request within 5 km.
            // If that fails, Market stays 0 and the quote is still Ok.
            if (fallback <= Currency() && station.HasPosition()) {
                TKXFuelQuery query;
                query.Lat = station.Lat;
                query.Lng = station.Lng;
                query.RadiusKm = 5;
                query.FuelType = type;
                query.Sort = fsByPrice;
                const TKXFuelResult nearby = FetchSafely([&] { return provider->Nearby(query); });
                const TKXMarketStats around =
                    nearby.Ok() ? MarketStatsOf(nearby.Stations, type) : TKXMarketStats();
                if (around.Valid())
                    quote.Market = around.AvgPrice;
            }
            return quote;
        },
        [done](const TKXFuelQuote& arrived) {
            TKXFuelQuote quote = arrived;
            // The work sets StationId first, so an empty one points to a failure before that; a
            // message already there is kept.
            if (quote.StationId.isEmpty() && quote.Message.isEmpty())
                quote.Message = FuelStatusText(fpBadResponse, 0);
            done(quote);
        });
}

// Reads the repository anew on each call, so changed favourites appear the next time.
std::vector<TKXChoiceItem> FavoriteStationChoices() {
    std::vector<TKXChoiceItem> items;
    for (const TKXFavoriteStation& favorite : TKXFuelFavorites(TKXApp::Current().Repo()).All()) {
        TKXChoiceItem item;
        item.Key = favorite.StationId;
        item.Text =
            favorite.Place.isEmpty() ? favorite.Name : favorite.Name + QStringLiteral(" · ") + favorite.Place;
        item.Icon = QStringLiteral("star");
        items.push_back(item);
    }
    return items;
}

void InstallFuelQuoteHooks() {
    // Must stay a reference: assigning to a copy would leave the shared hooks unchanged.
    TKXFuelPriceHooks& hooks = FuelPriceHooks();
    hooks.CachedStationQuote = StationQuoteFromCache;
    hooks.FetchQuote = FetchStationQuote;
    hooks.FavoriteStations = FavoriteStationChoices;
}

} // namespace kx
