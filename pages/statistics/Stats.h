#pragma once
// The statistics page of the current vehicle (route "stats"): one calendar year at a time, chosen by
// year chips, as key-figure tiles, monthly costs by cost group, costs by category with share bars,
// the latest consumption measurements and the distance per month. Every figure comes from
// BuildInsights; what is shown and how is decided by the pure functions below.

#include "logic/Insights.h"
#include "pages/start/Overview.h"
#include "ui/Page.h"

#include <QRgb>
#include <QString>
#include <vector>

namespace kx {

// The year a build shows: the one asked for while it still has entries, else the newest of years
// (newest first); the current calendar year when no year has entries.
int StatsYear(int wanted, const std::vector<int>& years, int thisYear);
// The year chips' years: those with entries, newest first, or only thisYear when there are none.
std::vector<int> StatsYears(const std::vector<int>& entryYears, int thisYear);

// The key-figure tiles of the year: costs, cost per counter unit, average consumption, and the
// distance with its forecast (this year only) or, without a counter, the number of entries.
std::vector<TKXKpiSpec> StatsTiles(const TKXInsights& ins, int thisYear, const QString& currency);

// All twelve months of the year's costs by cost group, labelled with the short month names (their
// first letter on the phone); "other" only when the year has other costs.
TKXMonthChart StatsMonthChart(const TKXInsights& ins, bool phone);

// One bar per column.
struct TKXBars {
    std::vector<QString> Labels;
    std::vector<double> Values;
};
// The last twelve valid consumption intervals (outliers included), labelled by their end date.
TKXBars ConsumptionBars(const TKXInsights& ins, bool phone);
// The distance (or hours) of each month of the year.
TKXBars DistanceBars(const TKXInsights& ins, bool phone);

// How many category rows the category card shows; the rest is summed up as "und %1 weitere".
constexpr int KStatsCategoryRows = 8;

// Width of the filled part of a share bar: none at 0, at least 6 so that a small share stays visible,
// at most the whole bar.
double ShareFillWidth(double percent, double width);

// A thin bar showing a share in percent: a light track with the share filled in a colour. Paint only.
class TKXShareBar : public TKXControl {
    Q_OBJECT
public:
    explicit TKXShareBar(QWidget* parent = nullptr);
    double Percent() const { return FPct; }
    QRgb Color() const { return FColor; }
    void SetShare(double percent, QRgb color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double FPct = 0;
    QRgb FColor = 0;
};

class TKXCard;

class TKXStatsPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXStatsPage(QWidget* parent);

    void BuildContent() override;
    QString Title() const override;

    int Year() const { return FYear; }
    const TKXInsights& Insights() const { return FIns; }

private:
    void BuildKeyFigures(int thisYear);
    void BuildMonthCard(TKXCard* card);
    void BuildCategoryCard(TKXCard* card);
    void BuildConsumptionCard(TKXCard* card);
    void BuildDistanceCard(TKXCard* card);
    // Two cards side by side on the desktop (answers true), one card on the phone.
    bool CardPair(TKXCard*& first, TKXCard*& second, double ratio);
    bool Phone() const;

    int FYear = 0; // 0 until the first build picks the newest year
    TKXInsights FIns;
    QString FCurrency = QStringLiteral("EUR");
};

// Registers the page for route "stats". Main thread, at start.
void RegisterStatsPage();
// Registers the German/English pairs of the page. Main thread, at start.
void RegisterStatsPageTexts();

} // namespace kx
