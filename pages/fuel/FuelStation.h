#pragma once
// The page of route "fuelstation" (parameter: the station id): one filling station with its state,
// address, opening hours, map, prices against the market, favourite and price alarm, and the ways to
// refuel here, open a large map or report wrong data.

#include "pages/fuel/FuelPrices.h"
#include "ui/Page.h"

namespace kx {

class TKXMapView;
class TKXMoneyField;

// Loads the station's detail once in the background; shows the cached station meanwhile. Main thread only.
class TKXFuelStationPage : public TKXPage {
public:
    explicit TKXFuelStationPage(QWidget* parent);

    void BuildContent() override;
    double ContentMaxWidth() const override;
    QString Title() const override;

    // The detail answer's station, else the cached one; false without either.
    bool CurrentStation(TKXFuelStation& station) const;
    void Load();
    bool Loading() const { return FLoading; }
    TKXMoneyField* AlarmField() const { return FAlarmField; }

    void FavClick();
    void RefuelClick();
    void MapClick();
    void AlarmTypeChange(const QString& key);
    void AlarmSaveClick();
    void AlarmClearClick();

private:
    void BuildHead(const TKXFuelStation& station);
    void BuildPrices(const TKXFuelStation& station);
    void BuildFavorite(const TKXFuelStation& station, bool isFavorite, const TKXFavoriteStation& favorite);
    void BuildButtons(const TKXFuelStation& station);
    void BuildReport(const TKXFuelStation& station);
    void QueueRebuild();

    bool FLoaded = false;
    bool FLoading = false;
    TKXFuelResult FResult;
    TKXFuelType FAlarmType = ftE10;
    bool FAlarmTypeSet = false;
    TKXMoneyField* FAlarmField = nullptr;
};

// The markers of a station's map: the own position and the station's pill with its price.
void SetupStationMap(TKXMapView* view, const TKXFuelStation& station);

} // namespace kx
