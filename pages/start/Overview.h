#pragma once
// The overview dashboard of the current vehicle (route "overview"): the year's costs, key figures, the
// next deadlines and the latest entries, as a dark hero block on the phone and as a grid, a month
// chart beside the deadlines and a table of recent entries on the desktop. Every figure comes from
// BuildInsights; the decisions about what is shown are pure functions below, tested without widgets.

#include "core/Model.h"
#include "logic/Insights.h"
#include "logic/VehicleInfo.h"
#include "ui/Page.h"

#include <QRgb>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kx {

class TKXCatalog;

// One key-figure tile as the grid shows it.
struct TKXKpiSpec {
    QString Caption;
    QString Value;
    QString Unit;
    QString Sub;
    QRgb SubColor = 0; // 0: the tile's own colour
    bool Dark = false;
};

// The hero's line under the year's cost: the cost per counter unit and the comparison with last year,
// those that apply, joined with " · ". Amounts in currency.
QString CostSubLine(const TKXInsights& ins, const QString& currency);
// The tiles of the key-figure grid in order, each only under its condition.
std::vector<TKXKpiSpec> KeyFigureTiles(const TKXInsights& ins, bool desktop, const QString& currency);
// How many months the month chart shows: up to the month of today in the current year, else 12.
int ChartMonths(int year, TDate today);

// The month chart's data: series in the order fixed, maintenance, energy, other; the legend in the
// order energy, maintenance, fixed, other; "other" only when the year has other costs.
struct TKXMonthChart {
    std::vector<QString> Labels;
    std::vector<std::vector<double>> Series;
    std::vector<QRgb> Colors;
    std::vector<QString> LegendLabels;
    std::vector<QRgb> LegendColors;
};
TKXMonthChart MonthChart(const TKXInsights& ins);
// The chart of the cost groups for the months labels names, from January (at most 12; more are dropped).
TKXMonthChart CostMonthChart(const TKXInsights& ins, std::vector<QString> labels);
// "… je km · Energie … · Wartung … · Fix …" under the chart; empty without a counter or cost per unit.
QString PerUnitText(const TKXInsights& ins, const QString& currency);

// Which optional columns the recent-entry table shows at a card width.
struct TKXRecentColumns {
    bool Consumption = false; // from a card width of 730
    bool Counter = false;     // from 880
};
TKXRecentColumns RecentColumnsAt(double cardWidth);

// The icon background and colour of an entry kind in the recent entries (this page's own table).
void RecentEntryColors(TKXEntryKind kind, QRgb& back, QRgb& fore);
// The title of a recent-entry row on the phone; a refuel's quantity in unit, the unit of its energy.
QString RecentTitle(const TKXEntry& entry, TKXCatalog& catalog, TKXEnergyUnit unit);
// Date, reading and station of a recent-entry row on the phone.
QString RecentSub(const TKXEntry& entry, TKXCounterKind kind);
// The description cell of the desktop table; a refuel's quantity in unit, the unit of its energy.
QString RecentDescription(const TKXEntry& entry, TKXCatalog& catalog, TKXEnergyUnit unit);
// The consumption cell: that of the last valid interval ending at the entry's refuel, else "–".
QString RecentConsumption(const TKXEntry& entry, const TKXInsights& ins);

// Loads the first count entries of list with their parts; an entry whose load finds nothing or fails
// is left out (so fewer rows may come back).
using TKXEntryLoader = std::function<std::optional<TKXEntry>(const QString& id)>;
std::vector<TKXEntry> LoadRecent(const std::vector<TKXEntry>& list, int count, const TKXEntryLoader& load);

// The dashboard page. Built by the shell's page factory; rebuilt on every data change; main thread.
class TKXOverviewPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXOverviewPage(QWidget* parent);

    void BuildContent() override;
    QString Title() const override;
    // The phone hero reaches the window's edges, so the phone column has no side room of its own.
    double ContentPadding() const override;

    // The key figures of the last build.
    const TKXInsights& Insights() const { return FIns; }

private:
    void BuildMobile();
    void BuildDesktop();
    void BuildHero();
    void BuildKeyFigures(bool desktop);
    void BuildNoEntries();
    void BuildNextDeadlines(int count);
    void AddDeadlineRows(QWidget* parent, int count, bool compact);
    void BuildMonthCard(TKXCard* card);
    void BuildDeadlineCard(TKXCard* card);
    void BuildRecentMobile();
    void BuildRecentDesktop();
    // Adds one row; returns its consumption and reading cells, the columns that give way first.
    std::pair<TKXLabel*, TKXLabel*> AddRecentDesktopRow(TKXControl* card, const TKXEntry& entry);
    std::vector<TKXEntry> RecentEntries(int count);
    QString Money(Currency amount) const;
    TKXNotifyEvent Go(const QString& route, bool push, const QString& param = QString());

    TKXInsights FIns;
    TKXVehicleInfo FInfo; // for the kind of each entry's reading and the unit of each refuel
    QString FCurrency = QStringLiteral("EUR");
    QString FVehicleId;
    QString FVehicleName;
    QString FPlate;
    QString FVehicleType;
    bool FFullBleed = false; // the phone hero is shown
};

// Registers the page for route "overview". Main thread, at start.
void RegisterOverviewPage();
// Registers the German/English pairs of the page. Main thread, at start.
void RegisterOverviewPageTexts();

} // namespace kx
