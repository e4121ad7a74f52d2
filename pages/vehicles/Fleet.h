#pragma once
// The fleet page (route "fleet"): all vehicles that are not archived, compared over one calendar year
// chosen by year chips: key figures, costs per month by vehicle group, energy by kind, costs per
// vehicle, the open deadlines of all vehicles, costs per distance unit and the idle vehicles. The
// figures come from the page's TKXFleetCache; the pure functions below decide what is shown.

#include "logic/Fleet.h"
#include "pages/statistics/Stats.h"
#include "ui/Page.h"
#include "ui/kit/Background.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace kx {

class IKXShell;
class TKXCatalog;
class TKXCard;

// The colour of a vehicle group in charts and share bars.
QRgb VehicleGroupColor(TKXVehicleGroup group);

// The text cut at its end with "…" (no blank before it) so that it fits width in the metrics' font;
// unchanged when it is empty or fits.
QString FitText(const QFontMetricsF& metrics, const QString& text, double width);

// Value colour and sub text of the deadline tile: red with "%1 überfällig" while only overdue
// deadlines are open, amber with "%1 bald fällig" while only soon ones are, both counts when both
// exist, green "alles im grünen Bereich" when none.
struct TKXStatusLook {
    QRgb Color = 0;
    QString Sub;
};
TKXStatusLook FleetStatusLook(int dueCount, int soonCount);

// The costs per month of each vehicle group with costs, over the months shown: all twelve for a past
// year, those begun so far for the current one.
TKXMonthChart FleetMonthChart(const TKXFleet& fleet, bool phone);

// How many deadline rows the deadline card shows; the rest is in the fleet report.
constexpr int KFleetDeadlineRows = 10;
// Cards narrower than this hide the consumption column of the cost-per-unit tables.
constexpr double KUnitConsumptionMinWidth = 726;

// "Fahrzeuge mit Kilometerzähler" and its kin for the heading of a counter kind's table.
QString UnitHeading(TKXCounterKind kind);
int CountVehiclesOfKind(const TKXFleet& fleet, TKXCounterKind kind);

// A key-figure tile whose value and sub text take a status colour. Paint only; 92 high.
class TKXStatusKpi : public TKXControl {
    Q_OBJECT
public:
    explicit TKXStatusKpi(QWidget* parent = nullptr);
    void Setup(const QString& caption, const QString& value, const QString& sub, QRgb color);
    QString Caption() const { return FCaption; }
    QString Value() const { return FValue; }
    QString Sub() const { return FSub; }
    QRgb Color() const { return FColor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FCaption;
    QString FValue;
    QString FSub;
    QRgb FColor = 0;
};

// Writes the fleet report of year off the main thread and hands it on (RunReportExport).
void ExportFleetReport(IKXShell& shell, int year, QObject* sender);

class TKXFleetPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXFleetPage(QWidget* parent);

    // The first build shows the page's frame with a loading note and has a worker compute the figures
    // (ComputingFigures); the page is built with them once they arrive.
    void BuildContent() override;
    QString Title() const override;
    QString Subtitle() const override;
    // Builds again only when the figures it shows changed (the data, the day or the language): a change
    // elsewhere that leaves them as they were keeps the built rows. The new figures are computed off the
    // main thread; the page shows the previous ones until they arrive.
    void DataChanged() override;
    // Figures are being computed, for the first build or after an announced change.
    bool ComputingFigures() const { return !FRun.isNull(); }

    int Year() const { return FYear; }
    // The figures of the last build; empty while the page shows an empty state.
    const TKXFleet& Fleet() const;

private:
    void BuildEmpty(int vehicleCount);
    void BuildLoading();
    void BuildKpis();
    void BuildMonthCard(TKXCard* card);
    void BuildEnergyCard(TKXCard* card);
    void BuildVehicleCostCard(TKXCard* card);
    void AddVehicleCostRow(TKXControl* holder, const TKXFleetVehicle& vehicle);
    void BuildDeadlineCard(TKXCard* card);
    void BuildUnitCard(TKXCard* card);
    void BuildUnitTable(TKXCard* card, TKXCounterKind kind);
    // rowsAbove: an earlier table of the card has rows.
    void BuildUnitList(TKXCard* card, TKXCounterKind kind, bool rowsAbove);
    void BuildIdleCard(TKXCard* card);
    TKXCard* NewFleetCard();
    void VehicleClick(const QString& vehicleId);
    bool Phone() const;
    bool ShowsCurrentFigures();
    void StartFigures();
    void FiguresArrived(const TKXFleetFigures& figures, int builds);

    int FYear = 0; // 0 until the first build picks the newest year
    TKXFleetCache FCache;
    std::shared_ptr<const TKXFleet> FF;
    std::vector<int> FYears;                  // the year chips' years, newest first
    std::shared_ptr<const TKXFleet> FYearsOf; // the overview FYears were read with
    bool FBuiltPhone = false;                 // the form factor FF was built for
    QPointer<TKXBackgroundRun> FRun;          // computes the figures of the first build or after a change
    int FBuilds = 0;                          // builds so far: figures asked before the last one are late
    bool FReadHere = false; // the next build reads its figures itself: the worker failed or may not keep them
};

// Registers the page for route "fleet". Main thread, at start.
void RegisterFleetPage();
// Registers the German/English pairs of the page. Main thread, at start.
void RegisterFleetPageTexts();

} // namespace kx
