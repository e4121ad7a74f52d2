#pragma once
// The page of route "fuelprices": the filling stations around the search position with their price of
// one fuel type, the market summary, a map with price markers and the favourites with their alarm state.

#include "pages/fuel/FuelPrices.h"
#include "ui/Page.h"

namespace kx {

class TKXCard;
class TKXStack;
class TKXMapView;

// Reads the settings on its first build; every load runs in the background and its answer reaches
// the page only while it lives. Main thread only.
class TKXFuelPricesPage : public TKXPage {
public:
    explicit TKXFuelPricesPage(QWidget* parent);

    void BuildContent() override;
    double ContentMaxWidth() const override;
    QString Title() const override;
    // A change of the settings (or the return from them) loads at once when the search position or the
    // price source (the switch for sample prices, the service's address or key) changed meanwhile, then
    // rebuilds: a page that waited for a position or a key shows the prices without a refresh.
    void DataChanged() override;

    // Starts a background load (nothing without a valid position); force clears the provider's
    // cache when the last answer is older than a minute. Does not rebuild.
    void Load(bool force);
    // The done step of a load.
    void ApplyData(const TKXFuelPageData& data);
    // Loads and rebuilds after the current event.
    void QueueLoad();
    // The best known data of a favourite's station.
    bool FindFavoriteStation(const QString& stationId, TKXFuelStation& station) const;

    TKXFuelType FuelType() const { return FType; }
    int Radius() const { return FRadius; }
    TKXFuelSort Sort() const { return FSort; }
    bool Loading() const { return FLoading; }
    bool HasData() const { return FHasData; }
    const TKXFuelPageData& Data() const { return FData; }
    // The map of the current build (none without stations).
    TKXMapView* Map() const { return FMap; }

    void RefreshClick();
    void StarClick(const QString& stationId);
    void ExampleClick();

private:
    void InitFromSettings();
    // Loads when the position or the price source in the settings differ from the last load's, and
    // forgets an answer of another source; answers whether it loaded. Nothing before the first build.
    bool FollowSettings();
    void BuildFavorites(const std::vector<TKXFavoriteStation>& favorites, const TKXMarketStats& market);
    void BuildFilters();
    void BuildNoLocation();
    void BuildNearby(const IKXFuelPriceProvider& provider, const std::vector<TKXFavoriteStation>& favorites);
    void BuildError();
    void BuildMap(const std::vector<TKXFuelStation>& stations, const TKXMarketStats& market);
    void SetupMap(TKXMapView* view, const std::vector<TKXFuelStation>& stations,
                  const TKXMarketStats& market);
    void AddStationRow(TKXStack* card, const TKXFuelStation& station, const TKXMarketStats& market,
                       bool favorite, const QString& note, QRgb noteColor);
    void CheckAlarms();

    bool FInit = false;
    TKXFuelType FType = ftE10;
    QString FTypeNote;
    int FRadius = 5;
    TKXFuelSort FSort = fsByPrice;
    TKXFuelPos FPos;
    // The last load's price source; the settings make a new one when the sample-price switch or the
    // service's address or key change.
    std::shared_ptr<IKXFuelPriceProvider> FSource;
    bool FLoading = false;
    bool FHasData = false;
    TKXFuelPageData FData;
    bool FAlarmChecked = false;
    TKXMapView* FMap = nullptr;
};

// The height of a station's row: with a note line, and with a line for the opening state.
double StationRowHeight(const TKXFuelStation& station, const QString& note);

// The radius setting as the page uses it: 2, 5, 10 or 25; anything else 5.
int FuelRadiusFromSetting(const QString& value);

} // namespace kx
