#pragma once
// The page of route "fuelcomplaint" (parameter: the station id): reports one wrong detail of a filling
// station to the complaint service, at most once per station, kind and day.

#include "pages/fuel/FuelPrices.h"
#include "ui/Page.h"

namespace kx {

class TKXCard;
class TKXMapView;
class TKXNumberField;

// Works on the station cache's entry for its parameter; sends in the background. Main thread only.
class TKXFuelComplaintPage : public TKXPage {
public:
    explicit TKXFuelComplaintPage(QWidget* parent);

    void BuildContent() override;
    double ContentMaxWidth() const override;
    QString Title() const override;

    void SendClick();
    void MapPickClick();
    // The chosen kind's key; the position of a location report.
    QString Kind() const { return FKind; }
    void SetKind(const QString& key);
    double Lat() const { return FLat; }
    double Lng() const { return FLng; }
    // Moves the reported position as a click on the map does.
    void SetPosition(double lat, double lng);
    bool Sending() const { return FSending; }
    bool Done() const { return FDone; }

private:
    bool Station(TKXFuelStation& station) const;
    void BuildForm(const TKXFuelStation& station);
    void BuildValueFields(TKXCard* card, const TKXFuelStation& station, TKXComplaintKind kind);
    void SetupPickMap(TKXMapView* view, const TKXFuelStation& station);

    QString FKind;
    Currency FPrice;
    QString FText;
    double FLat = 0, FLng = 0;
    bool FPosSet = false;
    bool FSending = false;
    bool FDone = false;
    QString FDoneText;
    TKXNumberField* FLatField = nullptr;
    TKXNumberField* FLngField = nullptr;
};

} // namespace kx
