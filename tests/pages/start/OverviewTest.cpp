/*
 * Tests the start page at two levels. The plain tests hand a filled TKXInsights, or other small
 * inputs, to the free functions that choose tiles, sub lines, chart series and table columns, and
 * compare exact texts and numbers. The fixture tests store vehicles and entries, build the page
 * with Show for a form factor and width, then read its visible widgets, click them and compare the
 * calls recorded in FShell. Stored data, current vehicle and language are shared state that Show
 * reads, so they are set before it, and the page is shown again after a change of language.
 */
#include "pages/start/Overview.h"

#include "core/Format.h"
#include "core/Lang.h"
#include "pages/start/OverviewLayout.h"
#include "pages/start/OverviewRoutines.h"
#include "pages/statistics/Stats.h"
#include "reports/Reports.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/reports/PdfTestSupport.h"
#include "tests/support/ChargeOnFuelCar.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/kit/Figures.h"
#include "ui/kit/Pressable.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>
#include <utility>

namespace kx {
namespace {

// The overview of the current vehicle, built by Show<TKXOverviewPage>.
class OverviewPageTest : public test::PageTest {
protected:
    // A car whose one deadline has a long title, with an entry so that the desktop shows its compact
    // deadline card.
    void AddLongDeadline() {
        // The reminder below takes its vehicle from CurrentVehicleId, so this relies on AddVehicle
        // having made the new car the current one.
        AddVehicle("vt.car", ckKm, {});
        TKXReminder reminder;
        reminder.VehicleId = TKXApp::Current().CurrentVehicleId();
        // A single space between two long runs of characters leaves a narrow row few places to
        // wrap, which is what the layout tests need.
        reminder.Title = QString::fromUtf8("Hauptuntersuchung (HU/Pickerl/MFK)");
        reminder.DueDate = EncodeDate(2026, 10, 20);
        Repo().Save(reminder);
        TKXEntry cost;
        cost.Kind = ekCost;
        cost.Date = EncodeDate(2026, 10, 1);
        cost.CategoryId = "cost.tax";
        cost.Amount = CurrencyFromDouble(2, 120);
        AddEntry(cost);
    }
};

// Baseline figures of a car in mid-October 2026 with counter and tank. It returns by value, so a
// test can change one field of its copy without touching the others. LastFuel, the costs per unit,
// the month costs and the intervals stay at their defaults; tests that need them fill them in.
TKXInsights CarInsights() {
    TKXInsights ins;
    ins.Year = 2026;
    ins.Today = EncodeDate(2026, 10, 14);
    ins.CounterKind = ckKm;
    ins.HasTank = true;
    ins.EntryCount = 12;
    // Differs from EntryCount on purpose of the check below: the "Einträge" tile must show 7,
    // which tells the year's count from the total of 12.
    ins.YearEntryCount = 7;
    ins.CostYear = Currency::Units(1234);
    ins.Distance = 8765;
    ins.Forecast = 12350;
    // Carries more decimals than a tile shows, so the expected "6,4" also checks the rounding.
    ins.AvgConsumption = 6.43;
    ins.RecentCount = 3;
    ins.RecentMin = 5.9;
    ins.RecentMax = 7.1;
    return ins;
}

// Reduces the tiles to their captions in order, so one comparison covers which tiles exist and
// their sequence.
QStringList Captions(const std::vector<TKXKpiSpec>& tiles) {
    QStringList captions;
    for (const TKXKpiSpec& tile : tiles)
        captions << tile.Caption;
    return captions;
}

// Runs KeyFigureTiles over tank, counter and form factor. Without a tank the consumption and last
// refuel tiles go; without a counter the distance goes too. The desktop starts with the cost tile
// and adds "Einträge" when the others leave room, while the phone has no cost tile, gives the
// forecast a tile of its own and may end up with none at all.
TEST(Overview, TilesByTheirConditions) {
    TKXInsights bare = CarInsights();
    bare.CounterKind = ckNone;
    bare.HasTank = false;
    // Keeps its counter, so the distance tile must survive the loss of the tank.
    TKXInsights noTank = CarInsights();
    noTank.HasTank = false;
    struct Row {
        const char* Name;
        TKXInsights Ins;
        bool Desktop;
        QStringList Captions;
    };
    const Row rows[] = {
        {"car, desktop",
         CarInsights(),
         true,
         {"Kosten 2026", "Ø Verbrauch", "Letzte Tankung", "Gefahren 2026"}},
        {"car, phone",
         CarInsights(),
         false,
         {"Ø Verbrauch", "Letzte Tankung", "Gefahren 2026", "Prognose Jahr"}},
        {"no tank, desktop: the filler tile", noTank, true, {"Kosten 2026", "Gefahren 2026", "Einträge"}},
        {"no counter and no tank, desktop", bare, true, {"Kosten 2026", "Einträge"}},
        {"no counter and no tank, phone", bare, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(Captions(KeyFigureTiles(row.Ins, row.Desktop, "EUR")), row.Captions);
    }
    // The checks below pick tiles by index and so depend on the order compared above: cost,
    // consumption, last refuel, distance on the desktop. On the phone consumption moves to 0 and
    // the forecast stands at 3.
    const std::vector<TKXKpiSpec> desktop = KeyFigureTiles(CarInsights(), true, "EUR");
    EXPECT_TRUE(desktop[0].Dark);
    EXPECT_EQ(desktop[0].Value, QString::fromUtf8("1.234,00 €"));
    EXPECT_EQ(desktop[1].Value, "6,4");
    // Built from RecentCount 3, RecentMin 5.9 and RecentMax 7.1. The phone gets the same figures
    // but leaves this line empty.
    EXPECT_EQ(desktop[1].Sub, QString::fromUtf8("letzte 3 Tankungen 5,9–7,1"));
    EXPECT_EQ(desktop[3].Sub, "Prognose 12.400 km"); // 12,350 rounds to even hundreds
    const std::vector<TKXKpiSpec> phone = KeyFigureTiles(CarInsights(), false, "EUR");
    EXPECT_EQ(phone[0].Sub, "");
    EXPECT_EQ(phone[3].Value, "12.400");
    // Pins the input behind the next expectation: 7 entries this year, not the 12 in total.
    EXPECT_EQ(bare.YearEntryCount, 7);
    EXPECT_EQ(KeyFigureTiles(bare, true, "EUR")[1].Value, "7");
    EXPECT_EQ(KeyFigureTiles(bare, true, "EUR")[1].Sub, "2026");

    // A car with counter and tank but no usable figures yet. Zero counts as unknown here: the
    // tiles stay, but show a dash without a unit instead of "0,0", and the consumption tile says
    // what is still needed. The last refuel reads "noch keine" because CarInsights fills in no
    // LastFuel.
    TKXInsights fresh = CarInsights();
    fresh.AvgConsumption = 0;
    fresh.Forecast = 0;
    const std::vector<TKXKpiSpec> none = KeyFigureTiles(fresh, false, "EUR");
    EXPECT_EQ(none[0].Value, QString::fromUtf8("–"));
    EXPECT_EQ(none[0].Unit, "");
    EXPECT_EQ(none[0].Sub, "ab zwei Volltankungen");
    EXPECT_EQ(none[1].Sub, "noch keine");
    EXPECT_EQ(none[3].Value, QString::fromUtf8("–"));
}

// The sub line depends on the market comparison. With no market price or a saving of zero it falls
// back to the date; a positive saving is praised in the GoodText colour; a negative one is shown
// without its sign as an amount above market, in the default colour 0. The price difference joins
// the saving on the desktop but not on the phone: 0.05 € per litre reads "5 ct/l".
TEST(Overview, LastRefuelSubText) {
    struct Row {
        const char* Name;
        bool Market;
        double Saving, PriceDiff;
        bool Desktop;
        const char* Sub;
        QRgb Color;
    };
    const Row rows[] = {
        {"no market price", false, 0, 0, true, "12.10.2026", 0},
        {"saving", true, 3.5, 0.05, false, "3,50 € gespart", TKXTheme::GoodText},
        {"saving with price difference", true, 3.5, 0.05, true, "3,50 € gespart · 5 ct/l unter Markt",
         TKXTheme::GoodText},
        {"above market", true, -1.2, -0.03, true, "1,20 € über Markt", 0},
        {"market equal", true, 0, 0, true, "12.10.2026", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TKXInsights ins = CarInsights();
        ins.LastFuel.Found = true;
        ins.LastFuel.Date = EncodeDate(2026, 10, 12);
        ins.LastFuel.Amount = CurrencyFromDouble(2, 70.15);
        ins.LastFuel.HasMarket = row.Market;
        ins.LastFuel.Saving = CurrencyFromDouble(2, row.Saving);
        ins.LastFuel.PriceDiff = CurrencyFromDouble(4, row.PriceDiff);
        // The phone has no cost tile in front, so the last refuel sits at index 1 there and at 2
        // on the desktop.
        const TKXKpiSpec tile = KeyFigureTiles(ins, row.Desktop, "EUR")[row.Desktop ? 2 : 1];
        EXPECT_EQ(tile.Value, QString::fromUtf8("70,15 €"));
        EXPECT_EQ(tile.Sub, QString::fromUtf8(row.Sub));
        EXPECT_EQ(tile.SubColor, row.Color);
    }
}

// Joins the cost per counter unit with the change against the previous year. The percentage is
// rounded first and the wording chosen from the result: -0.6 becomes "1 % unter Vorjahr", while
// -0.4 becomes 0 and reads "wie Vorjahr".
TEST(Overview, CostSubLineInTheVehiclesCurrency) {
    TKXInsights ins = CarInsights();
    ins.CostPerUnit = CurrencyFromDouble(2, 0.14);
    ins.HasPrev = true;
    ins.CostPrevToDate = Currency::Units(1000);
    ins.ChangePct = -0.6;
    EXPECT_EQ(CostSubLine(ins, "EUR"), QString::fromUtf8("0,14 € je km · 1 % unter Vorjahr"));
    ins.ChangePct = -0.4;
    EXPECT_EQ(CostSubLine(ins, "EUR"), QString::fromUtf8("0,14 € je km · wie Vorjahr"));
    ins.ChangePct = 0.5; // halves to even: 0
    EXPECT_EQ(CostSubLine(ins, "EUR"), QString::fromUtf8("0,14 € je km · wie Vorjahr"));
    // Without a previous year the comparison drops out and the cost per unit stays, in the
    // currency passed in and not a fixed euro.
    ins.HasPrev = false;
    EXPECT_TRUE(CostSubLine(ins, "CHF").contains("CHF"));
    // No counter means no unit to divide by, and with HasPrev still false nothing is left to show.
    ins.CounterKind = ckNone;
    EXPECT_EQ(CostSubLine(ins, "EUR"), "");
}

// MonthCosts is indexed by cost group and zero-based month, so [9] is October. The series run from
// fixed costs to energy, while the legend lists the groups the other way round; a change to one
// order must keep colours and labels matched.
TEST(Overview, MonthChartSeriesAndLegend) {
    TKXInsights ins = CarInsights();
    ins.MonthCosts[cgEnergy][0] = Currency::Units(80);
    ins.MonthCosts[cgFixed][9] = Currency::Units(300);
    TKXMonthChart chart = MonthChart(ins);
    EXPECT_EQ(chart.Labels.size(), 10u); // up to October of this year
    // Asserted because the next lines index into the series and a shorter list would be read out
    // of range.
    ASSERT_EQ(chart.Series.size(), 3u);
    EXPECT_EQ(chart.Series[0][9], 300); // fixed first
    EXPECT_EQ(chart.Series[2][0], 80);  // energy third
    EXPECT_EQ(chart.LegendLabels, (std::vector<QString>{"Energie", "Wartung & Pflege", "Fixkosten"}));

    // The fourth series appears because the year's split has an amount for the group, even though
    // no month holds one. The legend then ends with "Sonstiges" and the colours with that group's
    // colour.
    ins.Split.Other = Currency::Units(5);
    // Today stays in October 2026, so the number of months follows from comparing the chart's year
    // with today's.
    ins.Year = 2025; // a past year: all twelve months
    chart = MonthChart(ins);
    EXPECT_EQ(chart.Labels.size(), 12u);
    EXPECT_EQ(chart.Series.size(), 4u);
    EXPECT_EQ(chart.LegendLabels.back(), "Sonstiges");
    EXPECT_EQ(chart.Colors.back(), CostGroupColor(cgOther));
}

// The line is empty as long as CostPerUnit is unset. Once set, the total leads with currency and
// unit, and the parts follow as bare numbers: 0.11 + 0.04 + 0.06 = 0.21.
TEST(Overview, PerUnitLine) {
    TKXInsights ins = CarInsights();
    EXPECT_EQ(PerUnitText(ins, "EUR"), "");
    ins.CostPerUnit = CurrencyFromDouble(2, 0.21);
    ins.EnergyPerUnit = CurrencyFromDouble(2, 0.11);
    ins.MaintenancePerUnit = CurrencyFromDouble(2, 0.04);
    ins.FixedPerUnit = CurrencyFromDouble(2, 0.06);
    EXPECT_EQ(PerUnitText(ins, "EUR"),
              QString::fromUtf8("0,21 € je km · Energie 0,11 · Wartung 0,04 · Fix 0,06"));
}

// Both limits are inclusive: consumption appears from a card width of 730 and the counter from
// 880. The rows sit one pixel below and exactly on each limit, so a change from >= to > would
// show.
TEST(Overview, TableColumnsByCardWidth) {
    struct Row {
        double Width;
        bool Consumption, Counter;
    };
    const Row rows[] = {{700, false, false}, {729, false, false}, {730, true, false},
                        {800, true, false},  {879, true, false},  {880, true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Width);
        const TKXRecentColumns columns = RecentColumnsAt(row.Width);
        EXPECT_EQ(columns.Consumption, row.Consumption);
        EXPECT_EQ(columns.Counter, row.Counter);
    }
}

// LoadRecent cuts the list to the first five ids before loading. An entry that is missing or
// throws is dropped without ending the loop and without being replaced from the rest: ids 0 to 4
// are tried, 1 and 3 fail, and 0, 2, 4 remain in order.
TEST(Overview, RecentEntriesSkipWhatCannotBeLoaded) {
    std::vector<TKXEntry> list(8);
    for (size_t i = 0; i < list.size(); ++i)
        list[i].Id = QString::number(i);
    // Covers both ways a load can fail, an empty result and an exception. The return type is
    // spelled out because std::nullopt and TKXEntry would not deduce to one type.
    const auto loader = [](const QString& id) -> std::optional<TKXEntry> {
        if (id == "1")
            return std::nullopt;
        if (id == "3")
            throw std::runtime_error("broken row");
        TKXEntry entry;
        entry.Id = id;
        return entry;
    };
    const std::vector<TKXEntry> loaded = LoadRecent(list, 5, loader);
    ASSERT_EQ(loaded.size(), 3u); // five taken from the list, two of them not loaded
    EXPECT_EQ(loaded[0].Id, "0");
    EXPECT_EQ(loaded[1].Id, "2");
    EXPECT_EQ(loaded[2].Id, "4");
}

TEST(Overview, ConsumptionFromTheEntrysInterval) {
    TKXInsights ins = CarInsights();
    ins.EnergyUnit = euLiter;
    TKXConsumptionInterval a, b, invalid;
    a.ToId = b.ToId = invalid.ToId = "e1";
    a.Valid = b.Valid = true;
    a.Value = 6.0;
    b.Value = 6.5;
    invalid.Value = 9;
    ins.Intervals = {a, b, invalid};
    TKXEntry entry;
    entry.Id = "e1";
    // The id already matches, so the dash comes from the missing fuel part alone.
    EXPECT_EQ(RecentConsumption(entry, ins), QString::fromUtf8("–")); // no fuel part
    entry.HasFuel = true;
    EXPECT_EQ(RecentConsumption(entry, ins),
              FormatConsumption(ckKm, euLiter, 6.5)); // the last valid one wins
    // No interval ends at this id, so an entry with fuel still gets the dash.
    entry.Id = "e2";
    EXPECT_EQ(RecentConsumption(entry, ins), QString::fromUtf8("–"));
}

// ---- the page ----

TEST_F(OverviewPageTest, WithoutVehicleOnlyTheAddVehicleCard) {
    // Nothing has been added to the repository, so the page has no current vehicle to load.
    TKXOverviewPage& page = Show<TKXOverviewPage>(ffMobile, 400);
    EXPECT_FALSE(page.HideMobileHeader()); // the phone header is shown
    EXPECT_EQ(page.Title(), QString::fromUtf8("Übersicht"));
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Noch kein Fahrzeug"));
    EXPECT_FALSE(texts.contains("Noch keine Einträge"));
    EXPECT_TRUE(Visible<TKXGrid>().empty());
    test::TEditorShell& shell = FShell;
    // Clicks whatever buttons are visible and compares the complete call list, so a further button
    // that calls the shell would fail the test.
    for (TKXButton* button : Visible<TKXButton>())
        button->Click();
    EXPECT_EQ(shell.Calls, QStringList{"push vehicle_edit new"});
}

// An empty vehicle replaces tiles and chart by a hint, yet still lists its deadlines: up to five
// on the desktop and up to three on the phone.
TEST_F(OverviewPageTest, VehicleWithoutEntriesShowsItsDeadlines) {
    AddDemo();
    TKXApp::Current().SetCurrentVehicleId(VehicleOfType("vt.trailer"));
    TKXOverviewPage& desktop = Show<TKXOverviewPage>(ffDesktop, 1100);
    // Checks what the test needs from the sample data: a trailer without entries but with
    // deadlines. Otherwise the later expectations would prove nothing.
    ASSERT_EQ(desktop.Insights().EntryCount, 0);
    // Kept as a plain number, because the phone check needs it after the second Show has built
    // another page.
    const int reminders = static_cast<int>(desktop.Insights().Reminders.size());
    ASSERT_GT(reminders, 0);
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Noch keine Einträge"));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Als Nächstes fällig")));
    EXPECT_TRUE(Visible<TKXKpi>().empty());
    EXPECT_TRUE(Visible<TKXBarChart>().empty());
    const std::vector<TKXListRow*> rows = Visible<TKXListRow>();
    EXPECT_EQ(static_cast<int>(rows.size()), std::min(reminders, 5));
    for (TKXListRow* row : rows)
        EXPECT_TRUE(row->IconBox()->isVisibleTo(row));
    for (TKXButton* button : Visible<TKXButton>())
        button->Click();
    EXPECT_EQ(FShell.Calls, QStringList{"new entry"});

    TKXOverviewPage& phone = Show<TKXOverviewPage>(ffMobile, 400);
    EXPECT_TRUE(phone.HideMobileHeader());
    EXPECT_EQ(static_cast<int>(Visible<TKXListRow>().size()), std::min(reminders, 3));
}

// Checks the full desktop layout from top to bottom: four tiles, the chart beside the deadlines,
// and the table of recent entries. It then clicks through the rows and narrows the page.
TEST_F(OverviewPageTest, DesktopDashboardOfTheCar) {
    AddDemo();
    TKXApp::Current().SetCurrentVehicleId(VehicleOfType("vt.car"));
    TKXOverviewPage& page = Show<TKXOverviewPage>(ffDesktop, 1100);
    EXPECT_EQ(Visible<TKXKpi>().size(), 4u);
    // Exactly one split row must exist before its first element is taken; its left card holds the
    // chart and its right card the deadlines.
    ASSERT_EQ(Visible<TKXSplitRow>().size(), 1u);
    TKXSplitRow* split = Visible<TKXSplitRow>()[0];
    EXPECT_EQ(Visible<TKXBarChart>(split->LeftCard()).size(), 1u);
    EXPECT_EQ(Visible<TKXBarChart>(split->LeftCard())[0]->Labels().size(), 10u); // January to October
    const std::vector<TKXListRow*> deadlines = Visible<TKXListRow>(split->RightCard());
    ASSERT_FALSE(deadlines.empty());
    EXPECT_LE(deadlines.size(), 5u);
    EXPECT_FALSE(deadlines[0]->IconBox()->isVisibleTo(deadlines[0])); // compact: no icon
    EXPECT_EQ(deadlines[0]->Height(), 60);

    // Rows open their targets.
    deadlines[0]->Click();
    // The first row must lead to the first reminder of the insights, so the card has to keep their
    // order.
    EXPECT_EQ(FShell.Calls.last(), "push reminder_edit " + page.Insights().Reminders[0].Id);
    // Table rows are plain pressables, so they are told from other clickable parts by their 44 px
    // height and divider. A change of the row height has to be made here as well.
    std::vector<TKXPressable*> entries;
    for (TKXPressable* pressable : Visible<TKXPressable>())
        if (pressable->height() == 44 && pressable->Divider())
            entries.push_back(pressable);
    ASSERT_EQ(entries.size(), 6u);
    entries[0]->Click();
    EXPECT_TRUE(FShell.Calls.last().startsWith("push entry_edit "));
    // The sample entry's id is not fixed, so the test just requires that something follows the
    // prefix.
    EXPECT_GT(FShell.Calls.last().size(), QString("push entry_edit ").size());

    // The table's optional columns follow the card's width.
    const QStringList wide = VisibleTexts();
    EXPECT_TRUE(wide.contains("STAND"));
    EXPECT_TRUE(wide.contains("VERBRAUCH"));
    // The page is 2 * 28 px wider than the card, so the card is 800 px here: above the 730 for
    // consumption, below the 880 for the counter. The 700 px further down fall below both.
    page.SetWidth(800 + 2 * 28);
    // The texts are a snapshot, so they are read again after each change of width.
    const QStringList medium = VisibleTexts();
    EXPECT_FALSE(medium.contains("STAND"));
    EXPECT_TRUE(medium.contains("VERBRAUCH"));
    page.SetWidth(700 + 2 * 28);
    EXPECT_FALSE(VisibleTexts().contains("VERBRAUCH"));
}

// On the phone the year's costs stand in the hero, which is why "Kosten 2026" is expected although
// the phone's tiles leave it out.
TEST_F(OverviewPageTest, PhoneHeroAndRecentEntries) {
    AddDemo();
    TKXApp::Current().SetCurrentVehicleId(VehicleOfType("vt.car"));
    TKXOverviewPage& page = Show<TKXOverviewPage>(ffMobile, 400);
    EXPECT_TRUE(page.HideMobileHeader());
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("VW Golf 8 Variant"));
    EXPECT_TRUE(texts.contains("Kosten 2026"));
    EXPECT_TRUE(texts.contains("Letzte Einträge"));
    EXPECT_EQ(Visible<TKXKpi>().size(), 4u);
    // The hero reaches both edges of the page.
    auto* hero = qobject_cast<TKXRectangle*>(page.Body()->children().value(0));
    // Catches an empty body as well as a first child of another type, since both end in a null
    // pointer here.
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->mapTo(&page, QPoint(0, 0)).x(), 0);
    EXPECT_EQ(hero->width(), page.width());
    // Worked out from the loaded reminders instead of written down, so the check of the dot holds
    // whatever state the sample deadlines are in.
    const bool urgent =
        std::any_of(page.Insights().Reminders.begin(), page.Insights().Reminders.end(),
                    [](const TKXReminderState& s) { return s.Status == dsSoon || s.Status == dsDue; });
    // The bell carries the dot only with urgent reminders; the chooser opens the vehicle list.
    TKXPressable* bell = nullptr;
    TKXPressable* chooser = nullptr;
    // The bell is recognised by its width of 48; any other pressable of the hero counts as the
    // chooser. A third pressable there would overwrite one of the two.
    for (TKXPressable* pressable : hero->findChildren<TKXPressable*>())
        (pressable->Width() == 48 ? bell : chooser) = pressable;
    ASSERT_TRUE(bell && chooser);
    // The dot is a rectangle inside the bell, so finding one must agree with the urgent state in
    // both directions.
    EXPECT_EQ(bell->findChildren<TKXRectangle*>().size() > 0, urgent);
    chooser->Click();
    bell->Click();
    EXPECT_EQ(FShell.Calls, (QStringList{"choose vehicle", "navigate deadlines"}));
}

// The year's forecast of one car reads alike on the dashboard, in the statistics and in the vehicle
// file: 517 km in the 73 days to 15 March project to 2,585 km, shown everywhere as 2,600.
TEST_F(OverviewPageTest, ForecastReadsAsInStatisticsAndVehicleFile) {
    // The 73 days are a fifth of 365, so 517 km project to exactly 5 * 517 = 2,585. The projection
    // ends at the last reading in March, not at the report's day in October.
    const QString id = AddVehicle("vt.car", ckKm, {{"energy.diesel", euLiter, 60}});
    for (const auto& [date, reading] :
         {std::pair{EncodeDate(2026, 1, 1), 10000.0}, std::pair{EncodeDate(2026, 3, 15), 10517.0}}) {
        TKXEntry entry;
        entry.Kind = ekFuel;
        entry.Date = date;
        entry.CounterValue = reading;
        entry.Amount = Currency::Units(70);
        entry.HasFuel = true;
        entry.Fuel.EnergyId = "energy.diesel";
        entry.Fuel.Quantity = 40;
        AddEntry(entry);
    }
    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        SetLanguage(QString::fromLatin1(lang));
        const QString expected = IsEnglish() ? "Forecast 2,600 km" : "Prognose 2.600 km";
        const TKXOverviewPage& page = Show<TKXOverviewPage>(ffDesktop, 1100);
        // Settles the raw figure first, so that a failure below points to the wording or rounding
        // and not to the calculation.
        ASSERT_DOUBLE_EQ(page.Insights().Forecast, 2585);
        QStringList subs;
        for (const TKXKpi* tile : Visible<TKXKpi>())
            subs << tile->ShownSub();
        EXPECT_TRUE(subs.contains(expected)) << subs.join(" | ").toStdString();
        EXPECT_EQ(StatsTiles(page.Insights(), 2026, "EUR").back().Sub, expected);

        // The report is written to memory and then to a file, because pdftotext reads from a path.
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        RunVehicleReport(Repo(), &TKXApp::Current().Catalog(), id,
                         TKXVehicleReportOptions::Defaults(EncodeDate(2026, 10, 14)), buffer);
        const QString path = FData.File("vehicle-file.pdf");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        // Closing flushes the data; the tool started next must find the complete file.
        file.close();
        // The final "-" sends the text to standard output, where the test reads it; UTF-8 keeps
        // the characters comparable.
        const test::TToolRun text = test::RunTool("pdftotext", {"-enc", "UTF-8", path, "-"});
        ASSERT_EQ(text.ExitCode, 0) << text.Output.toStdString();
        EXPECT_TRUE(text.Output.contains(expected)) << text.Output.toStdString();
    }
    // The language outlives the test body, and other tests expect German texts without setting it.
    SetLanguage("de");
}

// Every quantity and reading of the recent entries carries its unit, on both form factors in both
// languages: a plug-in hybrid's fuel in litres and its charge in kWh (not in tank 1's litres), and a
// reading of its hours counter in hours.
TEST_F(OverviewPageTest, RecentEntriesCarryTheUnitOfEachQuantityAndReading) {
    // Tank 1 holds litres and tank 2 kWh, so a unit taken from the wrong tank changes the expected
    // text.
    const QString id = AddVehicle("vt.car", ckKm, {{"energy.e10", euLiter, 40}, {"energy.ac", euKWh, 12}});
    TKXCounter hours;
    hours.VehicleId = id;
    hours.Kind = ckHours;
    hours.Name = "Standheizung";
    // Saved before the heater entry below refers to the counter by its id.
    Repo().Save(hours);
    const auto fill = [this](TDate date, double reading, const char* energy, int tank, double quantity) {
        TKXEntry entry;
        entry.Kind = ekFuel;
        entry.Date = date;
        entry.CounterValue = reading;
        entry.Amount = Currency::Units(20);
        entry.HasFuel = true;
        entry.Fuel.TankNr = tank;
        entry.Fuel.EnergyId = QString::fromLatin1(energy);
        entry.Fuel.Quantity = quantity;
        AddEntry(entry);
    };
    // The readings of both fills belong to the car's kilometre counter because they name no other;
    // 12,100 is the one looked up later.
    fill(EncodeDate(2026, 10, 1), 12000, "energy.e10", 1, 40);
    fill(EncodeDate(2026, 10, 5), 12100, "energy.ac", 2, 11.5);
    TKXEntry heater;
    heater.Kind = ekCost;
    heater.Date = EncodeDate(2026, 10, 8);
    heater.Title = "Standheizung";
    heater.CategoryId = "cost.maint";
    // Ties the reading of 150.5 to the hours counter. Without it the value would count as a
    // reading of the car's own counter.
    heater.CounterId = hours.Id;
    heater.CounterValue = 150.5;
    heater.Amount = Currency::Units(90);
    AddEntry(heater);

    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        SetLanguage(QString::fromLatin1(lang));
        TKXCatalog& catalog = TKXApp::Current().Catalog();
        // The name comes from the catalogue in the current language, so the literal part fixes
        // just the quantity, its decimal sign and its unit.
        const QString petrol =
            catalog.ItemName("energy.e10", IsEnglish()) + (IsEnglish() ? " · 40.0 l" : " · 40,0 l");
        const QString charge =
            catalog.ItemName("energy.ac", IsEnglish()) + (IsEnglish() ? " · 11.5 kWh" : " · 11,5 kWh");
        const QString heaterHours = IsEnglish() ? "150.5 h" : "150,5 h";
        const QString odometer = IsEnglish() ? "12,100 km" : "12.100 km";

        Show<TKXOverviewPage>(ffDesktop, 1100);
        const QStringList cells = VisibleTexts();
        for (const QString& text : {petrol, charge, heaterHours, odometer})
            EXPECT_TRUE(cells.contains(text))
                << text.toStdString() << " in " << cells.join(" | ").toStdString();
        Screenshot(QString("overview-recent-units-desktop-%1").arg(lang));

        Show<TKXOverviewPage>(ffMobile, 400);
        // On the phone the quantity is the whole title and is compared exactly, while the reading
        // shares its sub line with other parts and is searched for in the joined text.
        QStringList titles, subs;
        for (TKXListRow* row : Visible<TKXListRow>()) {
            titles << row->TitleLabel()->Text();
            subs << row->SubLabel()->Text();
        }
        EXPECT_TRUE(titles.contains(petrol)) << titles.join(" | ").toStdString();
        EXPECT_TRUE(titles.contains(charge)) << titles.join(" | ").toStdString();
        EXPECT_TRUE(subs.join(" | ").contains(heaterHours)) << subs.join(" | ").toStdString();
        Screenshot(QString("overview-recent-units-phone-%1").arg(lang));
    }
    SetLanguage("de");
}

// A charge stored in the only tank of a car that takes fuel: "Ø Verbrauch" and the recent entries of
// the diesel car show the one diesel interval, the petrol car's none; the charge is the last charge, in
// kWh. On both form factors in both languages.
TEST_F(OverviewPageTest, AChargeOfAFuelTankCountsInNoConsumption) {
    for (const test::TChargeCarKind kind : {test::ccDiesel, test::ccPetrol}) {
        SCOPED_TRACE(kind);
        const test::TChargeOnFuelCar car = test::AddCarWithCharge(Repo(), kind);
        // Both cars end up in the same repository, so each pass has to select its own before the
        // page is shown.
        TKXApp::Current().SetCurrentVehicleId(car.Vehicle);
        const char* name = kind == test::ccDiesel ? "diesel" : "petrol";
        for (const char* lang : {"de", "en"}) {
            SCOPED_TRACE(lang);
            SetLanguage(QString::fromLatin1(lang));
            for (const auto& [factor, width, form] : test::KDesktopAndPhone) {
                SCOPED_TRACE(form);
                const TKXOverviewPage& page = Show<TKXOverviewPage>(factor, width);
                // Caption and value are joined into one string, so a match proves that the value
                // stands in the right tile. Value and unit touch without a space, hence "4,0l/100
                // km" below.
                QStringList tiles;
                for (const TKXKpi* tile : Visible<TKXKpi>())
                    tiles << tile->Caption() + "=" + tile->Value() + tile->UnitText() + " " + tile->Sub();
                QStringList rows = VisibleTexts();
                for (TKXListRow* row : Visible<TKXListRow>())
                    rows << row->TitleLabel()->Text() << row->SubLabel()->Text();
                const QString shown = (tiles + rows).join(" | ");
                EXPECT_FALSE(shown.contains("15,0") || shown.contains("15.0")) << shown.toStdString();
                if (kind == test::ccDiesel) {
                    // The average is a computed fraction and needs a tolerance; the petrol car's
                    // zero means no consumption and is compared exactly.
                    EXPECT_NEAR(page.Insights().AvgConsumption, test::KChargeCarValue, 1e-9);
                    const QString tile =
                        IsEnglish() ? "Avg. consumption=4.0l/100 km" : "Ø Verbrauch=4,0l/100 km";
                    EXPECT_TRUE(tiles.join(" | ").contains(tile)) << tiles.join(" | ").toStdString();
                    // Only the desktop's recent entries have a consumption column.
                    if (factor == ffDesktop)
                        EXPECT_TRUE(rows.contains(IsEnglish() ? "4.0 l/100 km" : "4,0 l/100 km"))
                            << rows.join(" | ").toStdString();
                    EXPECT_TRUE(shown.contains(IsEnglish() ? "Last refuel=" : "Letzte Tankung="))
                        << shown.toStdString();
                } else {
                    EXPECT_EQ(page.Insights().AvgConsumption, 0);
                    // Searches tiles and rows together, so neither the average nor an entry may
                    // show a consumption for this car.
                    EXPECT_FALSE(shown.contains("l/100 km")) << shown.toStdString();
                    EXPECT_TRUE(shown.contains(IsEnglish() ? "Last charge=" : "Letzte Ladung="))
                        << shown.toStdString();
                }
                Screenshot(QString("overview-charge-of-fuel-tank-%1-%2-%3").arg(name, form, lang));
            }
        }
    }
    SetLanguage("de");
}

TEST_F(OverviewPageTest, FailingLoadShowsAnErrorToast) {
    AddDemo();
    TKXApp::Current().SetCurrentVehicleId(VehicleOfType("vt.car"));
    // Closed after the vehicle is chosen and before the page is built, so the setup still works
    // and the page's own load is what fails. The failure has to end in a single error toast and
    // not escape from Show.
    FStore.Store().Close();
    Show<TKXOverviewPage>(ffDesktop, 1100);
    ASSERT_EQ(FShell.Toasts.size(), 1);
    EXPECT_TRUE(FShell.Toasts[0].startsWith("error: "));
}

// A refuel of 99.999.999.999 l with its amount and reading: every cell, tile value and list value
// stays inside its own column, on both form factors in both languages.
TEST_F(OverviewPageTest, HugeValuesStayInsideTheirColumns) {
    AddVehicle("vt.car", ckKm, {{"energy.diesel", euLiter, 60}});
    const auto refuel = [this](TDate date, double counter, double quantity, double amount) {
        TKXEntry entry;
        entry.Kind = ekFuel;
        entry.Date = date;
        entry.CounterValue = counter;
        entry.Amount = CurrencyFromDouble(2, amount);
        entry.HasFuel = true;
        entry.Fuel.EnergyId = "energy.diesel";
        entry.Fuel.Quantity = quantity;
        entry.Fuel.UnitPrice = CurrencyFromDouble(3, 1.799);
        AddEntry(entry);
    };
    // An ordinary refuel comes first, so that the huge reading has an earlier one to be compared
    // with: the distance between them is 99,999,998,999 km.
    refuel(EncodeDate(2026, 9, 1), 1000, 40, 70);
    refuel(EncodeDate(2026, 10, 1), 99999999999, 99999999999, 179999999998.2);
    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        SetLanguage(QString::fromLatin1(lang));
        Show<TKXOverviewPage>(ffDesktop, 1100);
        // Looks at the page built by the latest Show, so it has to run before the next one.
        test::ExpectTextsFitApart(FPage.get());
        Screenshot(QString("overview-huge-desktop-%1").arg(lang));
        Show<TKXOverviewPage>(ffMobile, 400);
        test::ExpectTextsFitApart(FPage.get());
        Screenshot(QString("overview-huge-phone-%1").arg(lang));
    }
    SetLanguage("de");
}

// A long deadline title moves the badge under the title lines; the row grows until the badge's
// bottom is inside it, in the compact rows of the desktop card as in the phone's list.
TEST_F(OverviewPageTest, ALongDeadlineTitleGrowsItsRowAroundTheBadge) {
    AddLongDeadline();
    // Shared check for both form factors. It compares the badge's rectangle, in the row's
    // coordinates, with the lower edge of the sub label above and the row's bottom padding below.
    const auto expectBadgeInside = [this](const char* name) {
        SCOPED_TRACE(name);
        bool stacked = false;
        for (TKXListRow* row : Visible<TKXListRow>()) {
            TKXRectangle* badge = row->BadgeBox();
            if (!badge || !row->BadgeStacked()) // recent entries carry no badge
                continue;
            // Without this flag the test would pass when no row has its badge stacked, as the loop
            // would skip them all.
            stacked = true;
            const QRect inRow(badge->mapTo(row, QPoint(0, 0)), badge->size());
            // QRect::bottom() is one less than the real edge, hence the first + 1; the second
            // allows one pixel of tolerance. A 20 px badge at y 50 ends at 70, and a row of 80
            // with a bottom padding of 10 accepts up to 71.
            EXPECT_LE(inRow.bottom() + 1, row->height() - row->Padding().Bottom + 1) << row->height();
            EXPECT_GE(inRow.top(), row->SubLabel()->mapTo(row, QPoint(0, 0)).y() + row->SubLabel()->height());
        }
        EXPECT_TRUE(stacked);
        test::ExpectTextsFitApart(FPage.get());
    };
    for (const char* lang : {"de", "en"}) {
        SetLanguage(QString::fromLatin1(lang));
        Show<TKXOverviewPage>(ffDesktop, 900);
        expectBadgeInside("desktop");
        Screenshot(QString("overview-long-deadline-desktop-%1").arg(lang));
        Show<TKXOverviewPage>(ffMobile, 360);
        expectBadgeInside("phone");
        Screenshot(QString("overview-long-deadline-phone-%1").arg(lang));
    }
    SetLanguage("de");
}

// The long deadline title shows whole (smaller, else on further lines) beside the chart of a 720 px
// desktop and in the phone's list.
TEST_F(OverviewPageTest, ALongDeadlineTitleShowsWhole) {
    AddLongDeadline();
    for (const char* lang : {"de", "en"})
        for (TKXFormFactor factor : {ffDesktop, ffMobile}) {
            // Used for the trace and the picture alike, so a failure names the screenshot that
            // shows it.
            const QString name = QString("overview-long-deadline-%1-%2")
                                     .arg(factor == ffMobile ? "phone-360" : "desktop-720", lang);
            SCOPED_TRACE(name.toStdString());
            SetLanguage(QString::fromLatin1(lang));
            Show<TKXOverviewPage>(factor, factor == ffMobile ? 360 : 720);
            Screenshot(name);
            // Comparing with an empty string makes a failure print the texts that were cut.
            EXPECT_EQ(CutPageTexts(), "");
        }
    SetLanguage("de");
}

// The sample data on both form factors in both languages; the pictures stay in the build's
// screenshot folder.
TEST_F(OverviewPageTest, Screenshots) {
    AddDemo();
    struct Case {
        const char* Name;
        const char* Type; // nullptr: no vehicle chosen (the sample vehicles are removed first)
    };
    const Case cases[] = {{"car", "vt.car"}, {"tractor", "vt.tractor"}, {"no-entries", "vt.trailer"}};
    for (const char* lang : {"de", "en"}) {
        SetLanguage(QString::fromLatin1(lang));
        for (const Case& c : cases) {
            TKXApp::Current().SetCurrentVehicleId(VehicleOfType(c.Type));
            Show<TKXOverviewPage>(ffDesktop, 1100);
            Screenshot(QString("overview-%1-desktop-%2").arg(c.Name, lang));
            Show<TKXOverviewPage>(ffMobile, 400);
            Screenshot(QString("overview-%1-phone-%2").arg(c.Name, lang));
        }
        // A narrow desktop: the chart's legend under its title, the table without reading and consumption.
        TKXApp::Current().SetCurrentVehicleId(VehicleOfType("vt.car"));
        // The card is 720 - 2 * 28 = 664 px wide here, below the 730 needed for the first optional
        // column.
        Show<TKXOverviewPage>(ffDesktop, 720);
        Screenshot(QString("overview-car-desktop-narrow-%1").arg(lang));
    }
    // Toasts collect over all the pages shown above, so one load error in any language, vehicle or
    // form factor fails the test and its text is printed.
    EXPECT_TRUE(FShell.Toasts.isEmpty()) << FShell.Toasts.join("\n").toStdString();
}

// Leaves out AddDemo, so the pictures show the page as it looks before a first vehicle is added.
TEST_F(OverviewPageTest, ScreenshotsWithoutVehicle) {
    for (const char* lang : {"de", "en"}) {
        SetLanguage(QString::fromLatin1(lang));
        Show<TKXOverviewPage>(ffDesktop, 1100);
        Screenshot(QString("overview-no-vehicle-desktop-%1").arg(lang));
        Show<TKXOverviewPage>(ffMobile, 400);
        Screenshot(QString("overview-no-vehicle-phone-%1").arg(lang));
    }
}

} // namespace
} // namespace kx
