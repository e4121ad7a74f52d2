/*
 * Checks the statistics page in two layers. The first tests feed hand-made insights or plain
 * values to the functions that choose the year, build the tiles and charts and size the share
 * bars, with no page involved. The later ones store vehicles and entries, show the page at a
 * desktop or phone width and read its visible tiles, chips and texts. Some of these also pass the
 * insights the page computed back to the bar function, which ties the two layers together.
 */
#include "pages/statistics/Stats.h"

#include "core/Format.h"
#include "core/Lang.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/ChargeOnFuelCar.h"
#include "tests/support/FillsWithoutReading.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Figures.h"

#include <gtest/gtest.h>

namespace kx::test {

namespace {

TKXInsights KmInsights() {
    TKXInsights ins;
    ins.Year = 2026;
    ins.CounterKind = ckKm;
    ins.HasTank = true;
    ins.EnergyUnit = euLiter;
    ins.CostYear = CurrencyFromDouble(2, 1234.5);
    return ins;
}

TKXConsumptionInterval Interval(TDate to, double value, bool valid) {
    TKXConsumptionInterval interval;
    interval.ToDate = to;
    interval.Value = value;
    interval.Valid = valid;
    return interval;
}

} // namespace

TEST(StatsRules, YearFollowsTheEntriesNewestFirst) {
    struct Row {
        int Wanted;
        std::vector<int> Years;
        int Expected;
    };
    // The wanted year wins as long as it is in the list. Otherwise the first of the list is taken,
    // which is the newest, and the last argument steps in only for an empty list.
    const Row rows[] = {
        {0, {2026, 2025}, 2026},    // first build: the newest year
        {2025, {2026, 2025}, 2025}, // kept while it has entries
        {2024, {2026, 2025}, 2026}, // its last entry gone: the newest again
        {0, {}, 2026},              // no entries: this year
        {2023, {2024, 2023}, 2023},
    };
    for (const Row& row : rows)
        EXPECT_EQ(StatsYear(row.Wanted, row.Years, 2026), row.Expected) << row.Wanted;
    // Even without entries the list holds one year, so there is always one to select.
    EXPECT_EQ(StatsYears({}, 2026), std::vector<int>{2026});
}

TEST(StatsRules, TilesByCounterComparisonAndForecast) {
    TKXInsights ins = KmInsights();
    ins.HasPrev = true;
    ins.CostPrevToDate = CurrencyFromDouble(2, 1000);
    // The change is given in percent and rounded to whole numbers: 0.4 becomes 0 and reads as "wie
    // Vorjahr", while the -12.6 further down becomes "13 % unter Vorjahr".
    ins.ChangePct = 0.4;
    ins.Distance = 8123;
    // Shown as 12.400: a forecast is rounded to hundreds, the distance driven is not.
    ins.Forecast = 12351;
    std::vector<TKXKpiSpec> tiles = StatsTiles(ins, 2026, QStringLiteral("EUR"));
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0].Caption, QStringLiteral("Kosten 2026"));
    EXPECT_TRUE(tiles[0].Dark);
    EXPECT_EQ(tiles[0].Sub, QStringLiteral("wie Vorjahr"));
    EXPECT_EQ(tiles[1].Caption, QStringLiteral("Kosten je km"));
    EXPECT_EQ(tiles[1].Value, QStringLiteral("–")); // no cost per unit yet
    EXPECT_EQ(tiles[2].Value, QStringLiteral("–"));
    EXPECT_EQ(tiles[2].Sub, QStringLiteral("ab zwei Volltankungen"));
    EXPECT_EQ(tiles[3].Value, QStringLiteral("8.123"));
    EXPECT_EQ(tiles[3].Sub, QStringLiteral("Prognose 12.400 km"));

    ins.ChangePct = -12.6;
    ins.CostPerUnit = CurrencyFromDouble(4, 0.2345);
    ins.EnergyPerUnit = CurrencyFromDouble(4, 0.12);
    ins.FixedPerUnit = CurrencyFromDouble(4, 0.05);
    // The average of the year is the main figure and the overall one goes below it, both with one
    // decimal: 6.84 gives 6,8 and 7.01 gives 7,0.
    ins.AvgConsumptionYear = 6.84;
    ins.AvgConsumption = 7.01;
    // The insights still belong to 2026 but the current year is now 2027, so the forecast has to
    // disappear.
    tiles = StatsTiles(ins, 2027, QStringLiteral("CHF"));
    EXPECT_EQ(tiles[0].Sub, QStringLiteral("13 % unter Vorjahr"));
    EXPECT_TRUE(tiles[1].Value.contains(QStringLiteral("CHF")));
    EXPECT_EQ(tiles[1].Sub, QStringLiteral("Energie 0,12 · Fix 0,05"));
    EXPECT_EQ(tiles[2].Value, QStringLiteral("6,8"));
    EXPECT_EQ(tiles[2].Sub, QStringLiteral("gesamt 7,0"));
    EXPECT_EQ(tiles[3].Sub, QString()); // a forecast only for the current year

    // Without a counter there is no cost per km, consumption or distance. Those three tiles go,
    // and the number of entries takes their place.
    ins.CounterKind = ckNone;
    ins.YearEntryCount = 7;
    tiles = StatsTiles(ins, 2026, QStringLiteral("EUR"));
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[1].Caption, QStringLiteral("Einträge"));
    EXPECT_EQ(tiles[1].Value, QStringLiteral("7"));
}

TEST(StatsRules, MonthChartShowsOtherCostsOnlyWhenTheYearHasThem) {
    TKXInsights ins = KmInsights();
    // With no other costs the fourth series and its legend entry are left out, so the chart shows
    // no empty group.
    TKXMonthChart chart = StatsMonthChart(ins, false);
    EXPECT_EQ(chart.Labels.size(), 12u);
    EXPECT_EQ(chart.Series.size(), 3u);
    EXPECT_EQ(chart.LegendLabels.size(), 3u);
    ins.Split.Other = CurrencyFromDouble(2, 10);
    // Months count from 0, so index 4 is May. The year's total and the month's amount are separate
    // fields and are both filled here.
    ins.MonthCosts[cgOther][4] = CurrencyFromDouble(2, 10);
    chart = StatsMonthChart(ins, true);
    ASSERT_EQ(chart.Series.size(), 4u);
    EXPECT_EQ(chart.Series[3].size(), 12u); // every month, also those at 0
    EXPECT_EQ(chart.Series[3][4], 10);
    EXPECT_EQ(chart.LegendLabels.size(), 4u);
    // The compact form cuts the month names to their first letter.
    EXPECT_EQ(chart.Labels[0], ShortMonthName(1).left(1));
}

TEST(StatsRules, ConsumptionBarsAreTheLastTwelveValidIntervals) {
    TKXInsights ins = KmInsights();
    // Gives twenty valid intervals with the values 5 to 24, each followed by an invalid one of 99.
    // The last twelve valid ones are those from i = 8 on, so the bars run from 13 to 24, and the
    // first ends on day 9 of month 5. A 99 among the bars would mean that invalid intervals were
    // counted.
    for (int i = 0; i < 20; ++i) {
        ins.Intervals.push_back(Interval(EncodeDate(2026, 1 + i / 2, 1 + i), 5 + i, true));
        ins.Intervals.push_back(Interval(EncodeDate(2026, 1 + i / 2, 2 + i), 99, false));
    }
    const TKXBars desktop = ConsumptionBars(ins, false);
    ASSERT_EQ(desktop.Values.size(), 12u);
    EXPECT_EQ(desktop.Values.front(), 13);
    EXPECT_EQ(desktop.Values.back(), 24);
    EXPECT_EQ(desktop.Labels.front(), QStringLiteral("09.05."));
    EXPECT_EQ(ConsumptionBars(ins, true).Labels.front(), QStringLiteral("9.5."));
    // Without intervals the result is empty, not twelve bars at zero.
    EXPECT_TRUE(ConsumptionBars(KmInsights(), false).Values.empty());
}

TEST(StatsRules, ShareBarFillKeepsSmallSharesVisibleAndStopsAtTheEnd) {
    // Percent and expected width on a bar 200 wide. Half a percent would be 1 wide and is raised
    // to 6, 150 percent stops at 200, and zero or a negative share draws nothing.
    const std::pair<double, double> rows[] = {{0, 0}, {-3, 0}, {0.5, 6}, {50, 100}, {100, 200}, {150, 200}};
    for (const auto& [percent, width] : rows)
        EXPECT_EQ(ShareFillWidth(percent, 200), width) << percent;
}

// Adds short ways to store a cost and to find the tiles and the year chips. The lookups go to the
// visible controls each time, because a rebuild replaces them.
class StatsPageTest : public PageTest {
protected:
    TKXEntry Cost(TDate date, const char* category, double amount) {
        TKXEntry entry;
        entry.Kind = ekCost;
        entry.Date = date;
        entry.CategoryId = QString::fromUtf8(category);
        entry.Amount = CurrencyFromDouble(2, amount);
        // Returns the entry as AddEntry hands it back, since its id is needed to delete it later.
        return AddEntry(entry);
    }
    QStringList TileCaptions() {
        QStringList captions;
        for (TKXKpi* tile : Visible<TKXKpi>())
            captions << tile->Caption();
        return captions;
    }
    TKXSegmented* YearChips() {
        const std::vector<TKXSegmented*> chips = Visible<TKXSegmented>();
        // Takes the first visible chip group as the one for the years. Null means that the page
        // offers no choice of year.
        return chips.empty() ? nullptr : chips.front();
    }
};

TEST_F(StatsPageTest, EmptyStatesWithoutVehicleAndWithoutEntries) {
    Show<TKXStatsPage>(ffDesktop, 1100);
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Noch kein Fahrzeug")));
    // A vehicle alone is not enough: the page changes from asking for a vehicle to saying that
    // there is nothing to evaluate yet.
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    TKXStatsPage& page = Show<TKXStatsPage>(ffDesktop, 1100);
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Noch keine Auswertung")));
    EXPECT_EQ(page.Year(), 2026);
    // The empty page has a year but no chips. With entries the chips appear even for a single
    // year, as the next test shows at its end.
    EXPECT_EQ(YearChips(), nullptr);
}

TEST_F(StatsPageTest, YearChipsSelectNewestFirstAndFallBackWhenAYearEmpties) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    const TKXEntry old = Cost(EncodeDate(2024, 3, 1), "cost.tax", 120);
    Cost(EncodeDate(2026, 2, 1), "cost.insurance", 400);
    TKXStatsPage& page = Show<TKXStatsPage>(ffDesktop, 1100);
    ASSERT_NE(YearChips(), nullptr);
    // Only years with entries are offered, so 2025 is missing between the two.
    EXPECT_EQ(YearChips()->Keys(), (std::vector<QString>{"2026", "2024"}));
    EXPECT_EQ(page.Year(), 2026);

    YearChips()->Chip(QStringLiteral("2024"))->Click();
    EXPECT_EQ(page.Year(), 2026); // the rebuild waits until after the tap
    ProcessQueued();
    EXPECT_EQ(page.Year(), 2024);
    EXPECT_EQ(YearChips()->Selected(), QStringLiteral("2024"));
    EXPECT_TRUE(TileCaptions().contains(QStringLiteral("Kosten 2024")));

    // The entry is deleted behind the page's back, so it takes a Rebuild to notice. The selected
    // 2024 has no entries left then, and the page falls back to the newest year.
    Repo().DeleteEntry(old.Id);
    page.Rebuild();
    EXPECT_EQ(page.Year(), 2026);
    EXPECT_EQ(YearChips()->Keys(), std::vector<QString>{"2026"});
}

TEST_F(StatsPageTest, CategoryCardCapsItsRowsAndCountsTheRest) {
    AddVehicle(QStringLiteral("vt.car"), ckNone, {});
    const char* categories[] = {"cost.tax",        "cost.insurance", "cost.finance",
                                "cost.inspection", "cost.care",      "cost.parking",
                                "cost.rent",       "cost.fines",     "cost.accessories"};
    // Raised before each use, so the nine categories cost 110 to 190 and no two are equal. Eight
    // get a bar of their own and the ninth is only counted in "und 1 weitere".
    double amount = 100;
    for (const char* category : categories)
        Cost(EncodeDate(2026, 5, 1), category, amount += 10);
    Show<TKXStatsPage>(ffDesktop, 1100);
    EXPECT_EQ(Visible<TKXShareBar>().size(), 8u);
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("und 1 weitere")));
    // Without a counter: neither consumption nor distance.
    const QStringList texts = VisibleTexts();
    EXPECT_FALSE(texts.contains(QStringLiteral("Strecke je Monat")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Verbrauchsverlauf")));
    EXPECT_EQ(TileCaptions(), (QStringList{"Kosten 2026", "Einträge"}));
}

TEST_F(StatsPageTest, OneMeasurementIsNamedInTheSingular) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {{QStringLiteral("energy.diesel"), euLiter, 50}});
    // Each fill has the same 40 l, and the readings below lie 500 km apart, so every interval
    // comes to 40 / 500 * 100 = 8.0 l/100 km.
    const auto refuel = [this](TDate date, double counter) {
        TKXEntry entry;
        entry.Kind = ekFuel;
        entry.Date = date;
        entry.CounterValue = counter;
        entry.Amount = CurrencyFromDouble(2, 60);
        entry.HasFuel = true;
        entry.Fuel.EnergyId = QStringLiteral("energy.diesel");
        entry.Fuel.Quantity = 40;
        AddEntry(entry);
    };
    // Two fills enclose one interval, hence the singular. The third fill adds a second interval
    // and with it the plural and the number.
    refuel(EncodeDate(2026, 8, 1), 1000);
    refuel(EncodeDate(2026, 9, 1), 1500);
    Show<TKXStatsPage>(ffDesktop, 1100);
    EXPECT_TRUE(VisibleTexts().contains(QString::fromUtf8("Letzte Messung in l/100 km · Ø 8,0")))
        << VisibleTexts().join('|').toStdString();
    refuel(EncodeDate(2026, 10, 1), 2000);
    SetLanguage(QStringLiteral("en"));
    Show<TKXStatsPage>(ffDesktop, 1100);
    // The labels were filled while English was set, so the language can go back before they are
    // read.
    SetLanguage(QStringLiteral("de"));
    EXPECT_TRUE(VisibleTexts().contains(QString::fromUtf8("Last 2 measurements in l/100 km · avg 8.0")))
        << VisibleTexts().join('|').toStdString();
}

// Refuels without a reading make no bar of their own: the history shows the three intervals that end
// on a full fill with a reading, each fill without one counted in the interval spanning its date. With
// 35 l and 20 l the first bar is an outlier: drawn as every valid interval is, left out of the average.
TEST_F(StatsPageTest, FillsWithoutAReadingCountInTheIntervalSpanningTheirDate) {
    // The litres of the two fills without a reading, the three bars they should lead to, and the
    // average as the history and the tile word it.
    struct TCar {
        const char* Name;
        double June, July;
        std::array<double, 3> Values;
        const char* History;
        const char* AverageTile;
    };
    const TCar cars[] = {
        {"10 l each", 10, 10, KFillsWithoutReadingValues, "Letzte 3 Messungen in l/100 km · Ø 10,0",
         "Ø Verbrauch=10,0"},
        {"35 l and 20 l: an outlier", KUnevenJune, KUnevenJuly, KUnevenValues,
         "Letzte 3 Messungen in l/100 km · Ø 11,3", "Ø Verbrauch=11,3"},
    };
    for (const TCar& c : cars) {
        SCOPED_TRACE(c.Name);
        const TFillsWithoutReadingCar car = AddCarWithFillsWithoutReading(Repo(), c.June, c.July);
        // Both cars end up in the same repository, so the page has to be pointed at the one just
        // added.
        TKXApp::Current().SetCurrentVehicleId(car.Vehicle);
        const TKXStatsPage& page = Show<TKXStatsPage>(ffDesktop, 1100);
        // The car's entries lie in the past, so the page opens with their year and not with the
        // current one.
        EXPECT_EQ(page.Year(), 2025);
        const TKXBars bars = ConsumptionBars(page.Insights(), false);
        // Each bar carries the date its interval ends on. A label with the date of a fill without
        // a reading would mean that this fill had closed an interval.
        EXPECT_EQ(bars.Labels, (std::vector<QString>{"01.07.", "01.08.", "16.12."}));
        ASSERT_EQ(bars.Values.size(), 3u);
        // The values come from divisions, so they are compared with a small tolerance.
        for (size_t i = 0; i < bars.Values.size(); ++i)
            EXPECT_NEAR(bars.Values[i], c.Values[i], 1e-9) << i;
        EXPECT_TRUE(VisibleTexts().contains(QString::fromUtf8(c.History)))
            << VisibleTexts().join('|').toStdString();
        EXPECT_TRUE(KpiTexts().contains(QString::fromUtf8(c.AverageTile)))
            << KpiTexts().join('|').toStdString();
        // The litres of June become part of the name, which keeps the images of the two cars
        // apart.
        Screenshot(QStringLiteral("stats-desktop-fills-without-reading-%1-de").arg(c.June));
    }
}

// A charge stored in the only tank of a car that takes fuel: the diesel car's card and history show the
// one diesel interval, the petrol car's no consumption per distance at all, on both form factors in
// both languages.
TEST_F(StatsPageTest, AChargeOfAFuelTankCountsInNoConsumption) {
    for (const TChargeCarKind kind : {ccDiesel, ccPetrol}) {
        SCOPED_TRACE(kind);
        const TChargeOnFuelCar car = AddCarWithCharge(Repo(), kind);
        TKXApp::Current().SetCurrentVehicleId(car.Vehicle);
        const char* name = kind == ccDiesel ? "diesel" : "petrol";
        for (const char* lang : {"de", "en"}) {
            SCOPED_TRACE(lang);
            SetLanguage(QString::fromLatin1(lang));
            for (const auto& [factor, width, form] : KDesktopAndPhone) {
                SCOPED_TRACE(form);
                const TKXStatsPage& page = Show<TKXStatsPage>(factor, width);
                EXPECT_EQ(page.Year(), 2025);
                // Tiles and texts are joined into one string, so that a single search covers the
                // whole page.
                const QString shown = (KpiTexts() + VisibleTexts()).join(" | ");
                // Searched with comma and with point, because the decimal mark changes with the
                // language.
                EXPECT_FALSE(shown.contains("15,0") || shown.contains("15.0")) << shown.toStdString();
                if (kind == ccDiesel) {
                    // Comparing the whole list also proves that the charge added no second bar.
                    EXPECT_EQ(ConsumptionBars(page.Insights(), false).Values, std::vector<double>{4.0});
                    EXPECT_TRUE(shown.contains(IsEnglish() ? "avg 4.0" : QString::fromUtf8("Ø 4,0")))
                        << shown.toStdString();
                } else {
                    EXPECT_TRUE(ConsumptionBars(page.Insights(), false).Values.empty());
                    // The unit itself must be absent, so an empty history or a tile with a dash
                    // under that unit would fail as well.
                    EXPECT_FALSE(shown.contains("l/100 km")) << shown.toStdString();
                }
                Screenshot(QStringLiteral("stats-%1-charge-of-fuel-tank-%2-%3").arg(form, name, lang));
            }
        }
        // Set back after each car, so the next one and the tests after it start in German again.
        SetLanguage(QStringLiteral("de"));
    }
}

TEST_F(StatsPageTest, SampleDataInBothLayoutsAndLanguages) {
    AddDemo();
    struct Shot {
        const char* Type;
        const char* Name;
    };
    for (const Shot& shot : {Shot{"vt.car", "car"}, Shot{"vt.tractor", "tractor"}}) {
        // Chosen by type because the ids of the sample vehicles are not known here. The page is
        // built again by each Show below, which is how it picks up the vehicle and the language.
        TKXApp::Current().SetCurrentVehicleId(VehicleOfType(shot.Type));
        for (const char* lang : {"de", "en"}) {
            SetLanguage(QString::fromLatin1(lang));
            const QString suffix =
                QStringLiteral("-%1-%2").arg(QLatin1String(shot.Name), QLatin1String(lang));
            Show<TKXStatsPage>(ffDesktop, 1100);
            // Guards against images of an empty page: the sample data has to give at least one
            // chart.
            EXPECT_FALSE(Visible<TKXBarChart>().empty());
            Screenshot(QStringLiteral("stats-desktop") + suffix);
            Show<TKXStatsPage>(ffMobile, 400);
            Screenshot(QStringLiteral("stats-phone") + suffix);
        }
        SetLanguage(QStringLiteral("de"));
    }
    // Checked once at the end, so it covers both vehicles, languages and layouts: showing the page
    // must not raise a message.
    EXPECT_TRUE(FShell.Toasts.isEmpty()) << FShell.Toasts.join('\n').toStdString();
}

} // namespace kx::test
