/*
 * Shows one year of the current vehicle as key figures, cost cards and charts of consumption and
 * distance. BuildContent settles the year, loads the insights for it into FIns and then adds the
 * cards from top to bottom. The cards read FIns, FYear and FCurrency, so these have to be set
 * before the first card is built. A year chip stores its year in FYear and rebuilds the page,
 * which loads the insights again. Free functions decide which tiles, labels and values appear,
 * from the insights passed to them; the page methods put the results into widgets.
 */
#include "pages/statistics/Stats.h"
#include "pages/statistics/StatsLook.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Dates.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/Stats.h"
#include "pages/contacts/ContactWidgets.h"
#include "pages/start/OverviewLayout.h"
#include "pages/start/OverviewRoutines.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Figures.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace kx {

namespace {

using TStatsLook = TKXStatsLook;

// Stands in for a figure that can't be worked out yet, so that a tile doesn't show a misleading
// zero.
const QString KDash = QStringLiteral("–");

// Twelve labels have to fit the phone's width, so the phone keeps the first letter alone: "Jan"
// becomes "J". June and July then look alike and are told apart by their place.
QString MonthLabel(int month, bool phone) {
    const QString name = ShortMonthName(month);
    return phone ? name.left(1) : name;
}

// Pads with a zero in front: 7 gives "07", 12 stays "12".
QString TwoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// "d.m." on the phone, "dd.mm." on the desktop.
QString DayMonth(TDate date, bool phone) {
    // The year is decoded because DecodeDate fills all three, but it isn't shown: 5 March gives
    // "5.3." on the phone and "05.03." on the desktop.
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    if (phone)
        return QStringLiteral("%1.%2.").arg(day).arg(month);
    return TwoDigits(day) + QLatin1Char('.') + TwoDigits(month) + QLatin1Char('.');
}

// The change compares with CostPrevToDate, the previous year's cost to date, and not with that
// whole year. This is the one tile here that sets Dark.
TKXKpiSpec CostTile(const TKXInsights& ins, const QString& currency) {
    return {Tr("Kosten %1").arg(ins.Year),
            FormatMoney(ins.CostYear, currency),
            {},
            ChangeText(ins.HasPrev, ins.CostPrevToDate.ToDouble(), ins.ChangePct),
            0,
            true};
}

TKXKpiSpec CostPerUnitTile(const TKXInsights& ins, const QString& currency) {
    // Starts out as the dash tile and gets its value and the split into energy and fixed cost only
    // when the cost per unit is above zero.
    TKXKpiSpec tile{Tr("Kosten je %1").arg(CounterUnitText(ins.CounterKind)), KDash, {}, {}};
    if (ins.CostPerUnit > Currency()) {
        tile.Value = FormatMoney(ins.CostPerUnit, currency);
        tile.Sub = Tr("Energie %1 · Fix %2")
                       .arg(FormatDecimal(2, ins.EnergyPerUnit.ToDouble()),
                            FormatDecimal(2, ins.FixedPerUnit.ToDouble()));
    }
    return tile;
}

TKXKpiSpec ConsumptionTile(const TKXInsights& ins) {
    // The value is the average of the shown year, the line below it the average over everything.
    // Without a yearly average the tile says what is needed first, worded for charging or for
    // refuelling.
    if (ins.AvgConsumptionYear > 0)
        return {Tr("Ø Verbrauch"), FormatDecimal(1, ins.AvgConsumptionYear),
                ConsumptionUnitText(ins.CounterKind, ins.EnergyUnit),
                Tr("gesamt %1").arg(FormatDecimal(1, ins.AvgConsumption))};
    return {Tr("Ø Verbrauch"),
            KDash,
            {},
            TankFillKind(ins.EnergyId) == fkCharge ? Tr("ab zwei vollen Ladungen")
                                                   : Tr("ab zwei Volltankungen")};
}

TKXKpiSpec DistanceTile(const TKXInsights& ins, int thisYear) {
    // Without a counter there is no distance to show, so the number of the year's entries takes
    // the tile's place.
    if (ins.CounterKind == ckNone)
        return {Tr("Einträge"), QString::number(ins.YearEntryCount), {}, {}};
    TKXKpiSpec tile{CounterText(ins.CounterKind, ins.Year),
                    FormatDecimal(0, ins.Distance),
                    CounterUnitText(ins.CounterKind),
                    {}};
    // A forecast has a meaning only while the year is still running, so for other years the line
    // below the value stays empty.
    if (ins.Year == thisYear && ins.Forecast > 0)
        tile.Sub = Tr("Prognose %1").arg(FormatCounter(ins.CounterKind, ForecastHundreds(ins.Forecast)));
    return tile;
}

TKXLabel* RowLabel(QWidget* parent, const QString& text, const TKXTextStyle& style) {
    auto* label = new TKXLabel(parent);
    label->SetStyle(style);
    label->SetWordWrap(false);
    label->SetText(text);
    return label;
}

TKXBarChart* AddChart(TKXCard* card, double height, TKXValueText valueText) {
    auto* chart = new TKXBarChart(card);
    chart->SetHeight(height);
    chart->SetValueText(std::move(valueText));
    return chart;
}

TKXText* CardLine(TKXCard* card, const QString& text) {
    TKXText* line = TKXKit::Text(card, text, TStatsLook::CardLine);
    line->SetMargins(TKXTheme::SubLineMargins);
    return line;
}

} // namespace

// ---- decisions ----

std::vector<int> StatsYears(const std::vector<int>& entryYears, int thisYear) {
    // Never returns an empty list: a vehicle without entries gets the current year. StatsYear
    // relies on this when it takes the first element.
    return entryYears.empty() ? std::vector<int>{thisYear} : entryYears;
}

// Keeps the wanted year if the list has it, otherwise takes the first one listed: with 2025 and
// 2023 in the list, a wanted 2024 gives 2025.
int StatsYear(int wanted, const std::vector<int>& years, int thisYear) {
    const std::vector<int> shown = StatsYears(years, thisYear);
    return std::find(shown.begin(), shown.end(), wanted) != shown.end() ? wanted : shown.front();
}

// The number of tiles follows the vehicle: cost and entries without a counter, three with a
// counter but no tank, four with both. The order here is the order in the grid.
std::vector<TKXKpiSpec> StatsTiles(const TKXInsights& ins, int thisYear, const QString& currency) {
    const bool counter = ins.CounterKind != ckNone;
    std::vector<TKXKpiSpec> tiles{CostTile(ins, currency)};
    if (counter)
        tiles.push_back(CostPerUnitTile(ins, currency));
    if (counter && ins.HasTank)
        tiles.push_back(ConsumptionTile(ins));
    tiles.push_back(DistanceTile(ins, thisYear));
    return tiles;
}

TKXMonthChart StatsMonthChart(const TKXInsights& ins, bool phone) {
    std::vector<QString> labels;
    for (int month = 1; month <= 12; ++month)
        labels.push_back(MonthLabel(month, phone));
    return CostMonthChart(ins, std::move(labels));
}

TKXBars ConsumptionBars(const TKXInsights& ins, bool phone) {
    // Points into ins.Intervals instead of copying, so the pointers hold only as long as ins does;
    // they don't leave this function.
    std::vector<const TKXConsumptionInterval*> valid;
    for (const TKXConsumptionInterval& interval : ins.Intervals)
        if (interval.Valid)
            valid.push_back(&interval);
    // Skips the older intervals and keeps the last ConsumptionBarCount. The sizes are unsigned, so
    // the comparison has to come before the subtraction: with fewer valid intervals than the limit
    // the result would wrap to a huge start index and no bar would appear.
    const size_t first =
        valid.size() > TStatsLook::ConsumptionBarCount ? valid.size() - TStatsLook::ConsumptionBarCount : 0;
    TKXBars bars;
    for (size_t i = first; i < valid.size(); ++i) {
        bars.Labels.push_back(DayMonth(valid[i]->ToDate, phone));
        bars.Values.push_back(valid[i]->Value);
    }
    return bars;
}

TKXBars DistanceBars(const TKXInsights& ins, bool phone) {
    TKXBars bars;
    for (int month = 1; month <= 12; ++month) {
        bars.Labels.push_back(MonthLabel(month, phone));
        // Months count from 1, the array from 0: January is at index 0, December at 11.
        bars.Values.push_back(ins.MonthDistance[month - 1]);
    }
    return bars;
}

// Turns a share into pixels of the track. At a width of 200, 25 percent gives 50, and 130 percent
// counts as 100 and gives 200. A tiny share is raised to ShareMinWidth so that it stays visible,
// while zero or less gives no fill at all.
double ShareFillWidth(double percent, double width) {
    if (percent <= 0)
        return 0;
    return std::max(TStatsLook::ShareMinWidth, std::min(100.0, percent) * width / 100);
}

// ---- share bar ----

TKXShareBar::TKXShareBar(QWidget* parent) : TKXControl(parent) {
    SetHitTest(false);
}

// Doesn't draw by itself; update() asks Qt for a repaint, and paintEvent then reads the two stored
// values.
void TKXShareBar::SetShare(double percent, QRgb color) {
    FPct = percent;
    FColor = color;
    update();
}

void TKXShareBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, 0, width(), height());
    painter.setBrush(QColor::fromRgba(TStatsLook::ShareTrack));
    painter.drawRoundedRect(track, TStatsLook::ShareRadius, TStatsLook::ShareRadius);
    // Worked out at each paint from the current width, so the fill follows a resize without
    // another SetShare. The track is already drawn here and stays visible alone when there is no
    // fill.
    const double fill = ShareFillWidth(FPct, width());
    if (fill <= 0)
        return;
    painter.setBrush(QColor::fromRgba(FColor));
    painter.drawRoundedRect(QRectF(0, 0, fill, height()), TStatsLook::ShareRadius, TStatsLook::ShareRadius);
}

// ---- page ----

TKXStatsPage::TKXStatsPage(QWidget* parent) : TKXPage(parent) {}

QString TKXStatsPage::Title() const {
    return Tr("Statistik");
}

bool TKXStatsPage::Phone() const {
    return IsMobile();
}

void TKXStatsPage::BuildContent() {
    ClearHeaderActions();
    TKXApp& app = TKXApp::Current();
    const QString vehicleId = app.CurrentVehicleId();
    if (vehicleId.isEmpty()) {
        AddNoVehicleState(FBody, QStringLiteral("chart"), nullptr);
        return;
    }
    const TDate today = TKXClock::Today();
    const int thisYear = YearOf(today);
    const std::vector<int> years = StatsYears(EntryYears(app.Repo(), vehicleId), thisYear);
    // FYear outlives a rebuild and may name a year this vehicle has no entries in, so it is
    // checked against the list before the insights are loaded for it.
    FYear = StatsYear(FYear, years, thisYear);
    FIns = BuildInsights(app.Repo(), vehicleId, FYear, today);
    const std::optional<TKXVehicle> vehicle = app.Repo().LoadVehicle(vehicleId);
    // Falls back to EUR both when the vehicle can't be loaded and when it has no currency of its
    // own.
    FCurrency = vehicle && !vehicle->CurrencyCode.isEmpty() ? vehicle->CurrencyCode : QStringLiteral("EUR");
    // Ends the page before the year chips and the cards, so the card builders can count on a
    // vehicle with entries.
    if (FIns.EntryCount == 0) {
        TKXKit::Empty(
            FBody, QStringLiteral("chart"), Tr("Noch keine Auswertung"),
            Tr("Sobald Tankungen und Kosten erfasst sind, zeigt die Statistik Kosten, Verbrauch und "
               "Strecke."),
            Tr("Ersten Eintrag erfassen"), [this](QObject*) {
                if (FShell)
                    FShell->NewEntry();
            });
        return;
    }
    AddYearChips(FBody, years, FYear, this, [this](int year) {
        // The year has to be stored before Rebuild, because BuildContent reads it from FYear.
        FYear = year;
        Rebuild();
    });
    BuildKeyFigures(thisYear);

    TKXCard* first = nullptr;
    TKXCard* second = nullptr;
    if (CardPair(first, second, 0.6)) {
        BuildMonthCard(first);
        BuildCategoryCard(second);
    } else {
        BuildMonthCard(first);
        BuildCategoryCard(TKXKit::Card(FBody, TKXTheme::CardPadding, TKXTheme::CardGap));
    }
    // Covers the whole shown year, both end days given: 1 January to 31 December.
    CreateContactCostCard(FBody, FShell, vehicleId, FCurrency, EncodeDate(FYear, 1, 1),
                          EncodeDate(FYear, 12, 31));

    if (FIns.CounterKind == ckNone)
        return;
    // CardPair creates cards as it is called, so it must not run when there is no tank: the
    // distance card then stands alone over the full width, on the desktop too.
    if (!FIns.HasTank) {
        BuildDistanceCard(TKXKit::Card(FBody, TKXTheme::CardPaddingWide, TKXTheme::CardGap));
    } else if (CardPair(first, second, 0.5)) {
        BuildConsumptionCard(first);
        BuildDistanceCard(second);
    } else {
        BuildConsumptionCard(first);
        BuildDistanceCard(TKXKit::Card(FBody, TKXTheme::CardPadding, TKXTheme::CardGap));
    }
}

// On the desktop both cards come from one split row and the result is true. On the phone only the
// first is created, second is null and the result is false; the caller then adds the second card
// itself after filling the first, which keeps them in order below each other.
bool TKXStatsPage::CardPair(TKXCard*& first, TKXCard*& second, double ratio) {
    if (Phone()) {
        first = TKXKit::Card(FBody, TKXTheme::CardPadding, TKXTheme::CardGap);
        second = nullptr;
        return false;
    }
    auto* split = new TKXSplitRow(FBody);
    split->SetRatio(ratio);
    first = split->LeftCard();
    second = split->RightCard();
    return true;
}

void TKXStatsPage::BuildKeyFigures(int thisYear) {
    TKXGrid* grid =
        Phone() ? TKXKit::Grid(FBody, TKXTheme::KpiGridMinPhone, TKXMaxColumns(2), TKXTheme::KpiGridGapPhone)
                : TKXKit::Grid(FBody, TKXTheme::GridMinColWidth, TKXMaxColumns(TKXTheme::GridMaxCols),
                               TKXTheme::KpiGridGap);
    for (const TKXKpiSpec& tile : StatsTiles(FIns, thisYear, FCurrency))
        TKXKit::Kpi(grid, tile.Caption, tile.Value, tile.Unit, tile.Sub, tile.SubColor, tile.Dark);
}

void TKXStatsPage::BuildMonthCard(TKXCard* card) {
    const bool phone = Phone();
    const TKXMonthChart data = StatsMonthChart(FIns, phone);
    TKXControl* title = TKXKit::Section(card, Tr("Kosten je Monat"), QString(), nullptr);
    // The phone's title has no room for the legend, so it gets a row of its own there; on the
    // desktop it sits in the title.
    if (phone) {
        AddLegendRow(card, data.LegendLabels, data.LegendColors);
    } else {
        AddLegend(title, data.LegendLabels, data.LegendColors);
    }
    // A copy for the lambda, which the chart keeps after this method has returned; it needs no
    // access to the page that way.
    const QString currency = FCurrency;
    TKXBarChart* chart = AddChart(card, phone ? 200 : 260, [currency](double value) {
        return FormatMoneyWhole(CurrencyFromDouble(4, value), currency);
    });
    chart->SetSeries(data.Labels, data.Series, data.Colors);
}

void TKXStatsPage::BuildCategoryCard(TKXCard* card) {
    using L = TStatsLook;
    TKXKit::Section(card, Tr("Kosten nach Kategorie"), QString(), nullptr);
    if (FIns.Categories.empty()) {
        TKXKit::Text(card, Tr("In diesem Jahr keine Kosten."), L::Note);
        return;
    }
    TKXCatalog& catalog = TKXApp::Current().Catalog();
    // An int, because std::min needs both arguments of the same type and the row limit is compared
    // with it.
    const int count = static_cast<int>(FIns.Categories.size());
    for (int i = 0; i < std::min(count, KStatsCategoryRows); ++i) {
        const TKXCategoryCost& category = FIns.Categories[i];
        TKXControl* row = TKXKit::Row(card, L::CategoryRowHeight);
        TKXControl* line = TKXKit::Row(row, L::CategoryLine);
        line->SetAlign(alTop);
        line->SetHitTest(false);
        TKXLabel* value = RowLabel(line,
                                   FormatMoney(category.Amount, FCurrency) + QStringLiteral("  ·  ") +
                                       FormatPercent(0, category.SharePct),
                                   L::RowValue);
        // Amount and percentage keep a fixed width at the right, so they line up from row to row;
        // the name takes what is left and is cut off when it is too long.
        value->SetHAlign(taTrailing);
        value->SetWidth(L::CategoryValueWidth);
        value->SetAlign(alRight);
        TKXLabel* name = RowLabel(line, UiText(CategoryName(catalog, category.CategoryKey)), L::RowName);
        name->SetTrimming(ttCharacter);
        name->SetAlign(alClient);
        auto* bar = new TKXShareBar(row);
        bar->SetAlign(alTop);
        bar->SetMargins(TKXMargins(0, L::CategoryBarTop, 0, 0));
        bar->SetHeight(L::CategoryBar);
        bar->SetShare(category.SharePct,
                      CostGroupColor(CostGroupOf(category.CategoryKey, ekCost, QString())));
    }
    // Names how many categories were left out: three above the limit give "und 3 weitere".
    if (count > KStatsCategoryRows)
        TKXKit::Text(card, Tr("und %1 weitere").arg(count - KStatsCategoryRows), L::CardLine);
}

void TKXStatsPage::BuildConsumptionCard(TKXCard* card) {
    TKXKit::Section(card, Tr("Verbrauchsverlauf"), QString(), nullptr);
    const TKXBars bars = ConsumptionBars(FIns, Phone());
    if (bars.Values.empty()) {
        TKXKit::Text(card,
                     TankFillKind(FIns.EnergyId) == fkCharge
                         ? Tr("Noch kein Verbrauch – dafür braucht es zwei volle Ladungen.")
                         : Tr("Noch kein Verbrauch – dafür braucht es zwei Volltankungen."),
                     TStatsLook::Note);
        return;
    }
    const QString unit = ConsumptionUnitText(FIns.CounterKind, FIns.EnergyUnit);
    // The average over everything, not over the bars shown, so it can differ from what the chart
    // suggests.
    const QString average = FormatDecimal(1, FIns.AvgConsumption);
    CardLine(card, bars.Values.size() == 1
                       ? Tr("Letzte Messung in %1 · Ø %2").arg(unit, average)
                       : Tr("Letzte %1 Messungen in %2 · Ø %3").arg(bars.Values.size()).arg(unit, average));
    TKXBarChart* chart = AddChart(card, 220, [](double value) { return FormatDecimal(1, value); });
    chart->SetSeries(bars.Labels, {bars.Values}, {TStatsLook::ConsumptionColor});
    // Marks the newest bar. The index can't be negative, since an empty list has already returned
    // above.
    chart->SetHighlight(static_cast<int>(bars.Values.size()) - 1);
}

// Is reached only with a counter, as BuildContent returns earlier without one; so anything but
// hours can be titled as distance.
void TKXStatsPage::BuildDistanceCard(TKXCard* card) {
    const TKXCounterKind kind = FIns.CounterKind;
    TKXKit::Section(card, kind == ckHours ? Tr("Betriebsstunden je Monat") : Tr("Strecke je Monat"),
                    QString(), nullptr);
    CardLine(card, Tr("%1 im Jahr %2").arg(FormatCounter(kind, std::round(FIns.Distance))).arg(FYear));
    const TKXBars bars = DistanceBars(FIns, Phone());
    TKXBarChart* chart =
        AddChart(card, 220, [kind](double value) { return FormatCounter(kind, std::round(value)); });
    chart->SetSeries(bars.Labels, {bars.Values}, {TStatsLook::DistanceColor});
}

// ---- registration ----

void RegisterStatsPage() {
    RegisterPage(QStringLiteral("stats"), [](QWidget* parent) { return new TKXStatsPage(parent); });
}

// Each German text is followed by its English one, so entries must be added in twos: a single one
// would shift all pairs after it. The German side has to match the text given to Tr to the letter,
// placeholders included, also where the source splits it over two lines.
void RegisterStatsPageTexts() {
    // clang-format off
    static const char* const pairs[] = {
        "Statistik", "Statistics",
        "Noch keine Auswertung", "No statistics yet",
        "Sobald Tankungen und Kosten erfasst sind, zeigt die Statistik Kosten, Verbrauch und Strecke.",
        "Once refuels and costs are recorded, statistics show costs, consumption and distance.",
        "Kosten je %1", "Cost per %1",
        "Energie %1 · Fix %2", "Energy %1 · fixed %2",
        "gesamt %1", "overall %1",
        "Kosten nach Kategorie", "Costs by category",
        "In diesem Jahr keine Kosten.", "No costs this year.",
        "und %1 weitere", "and %1 more",
        "Verbrauchsverlauf", "Consumption history",
        "Noch kein Verbrauch – dafür braucht es zwei Volltankungen.", "No consumption yet – this needs two full fills.",
        "Noch kein Verbrauch – dafür braucht es zwei volle Ladungen.", "No consumption yet – this needs two full charges.",
        "Letzte %1 Messungen in %2 · Ø %3", "Last %1 measurements in %2 · avg %3",
        "Letzte Messung in %1 · Ø %2", "Last measurement in %1 · avg %2",
        "Betriebsstunden je Monat", "Operating hours per month",
        "Strecke je Monat", "Distance per month",
        "%1 im Jahr %2", "%1 in %2",
    };
    // clang-format on
    RegisterTranslations(pairs);
    RegisterOverviewLayoutTexts();
}

} // namespace kx
