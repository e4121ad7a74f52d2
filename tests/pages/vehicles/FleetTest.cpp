/*
 * Checks the fleet page and the small rules behind its tiles, chart and tables. The first tests
 * call free functions with fixed input; the later ones store vehicles, costs and reminders, show
 * the page and read back its visible widgets and texts. Figures come from a worker, so a test has
 * to wait until the page stops computing and then run the queued events before it looks. Tests
 * that need the state in between hold the store's lock, which keeps the worker waiting. Dates and
 * file names rest on a clock standing at 14 October 2026, and many widgets are recognised by their
 * height alone.
 */
#include "pages/vehicles/Fleet.h"

#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "core/Store.h"
#include "core/Text.h"
#include "pages/reports/ReportExport.h"
#include "reports/FleetLabels.h"
#include "reports/Pdf.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/reports/PdfTestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/Opener.h"
#include "ui/kit/Button.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Figures.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Theme.h"

#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

namespace kx::test {

// An overdue deadline decides the colour even when more are merely due soon: 1 and 4 give the same
// red as 2 and 0. The wording shifts as well, because the count reads "überfällig" when it stands
// alone but the shorter "fällig" when the soon count follows it.
TEST(FleetRules, StatusTileColourAndSubText) {
    struct Row {
        int Due, Soon;
        QRgb Color;
        const char* Sub;
    };
    const Row rows[] = {
        {0, 0, 0xFF16683F, "alles im grünen Bereich"},
        {2, 0, 0xFFA42A22, "2 überfällig"},
        {0, 3, 0xFFA85400, "3 bald fällig"},
        {1, 4, 0xFFA42A22, "1 fällig · 4 bald fällig"},
    };
    for (const Row& row : rows) {
        const TKXStatusLook look = FleetStatusLook(row.Due, row.Soon);
        EXPECT_EQ(look.Color, row.Color) << row.Due << "/" << row.Soon;
        // The expected texts are plain char literals with umlauts and a middle dot, so they have
        // to be decoded as UTF-8 before the comparison.
        EXPECT_EQ(look.Sub, QString::fromUtf8(row.Sub));
    }
}

TEST(FleetRules, FitTextCutsWithoutBlankBeforeTheEllipsis) {
    TKXTheme::LoadFonts();
    const QFontMetricsF metrics(TKXTheme::Font(TKXTextStyle{13, 0, false, false}));
    EXPECT_EQ(FitText(metrics, QString(), 10), QString());
    EXPECT_EQ(FitText(metrics, QStringLiteral("kurz"), 200), QStringLiteral("kurz"));
    const QString text = QStringLiteral("Fällige Fristen der ganzen Flotte");
    // Cut right after "Fällige ": the blank before the ellipsis goes.
    const double width = metrics.horizontalAdvance(QStringLiteral("Fällige …")) + 0.5;
    // The width has room for "Fällige …" including the blank, plus half a pixel against rounding.
    // The result is therefore shorter than what would fit, which shows that the blank is dropped
    // on purpose and not for lack of space.
    EXPECT_EQ(FitText(metrics, text, width), QStringLiteral("Fällige…"));
    const QString narrow = FitText(metrics, text, 1);
    EXPECT_EQ(narrow, QStringLiteral("F…")); // never below one character
}

// The number of months depends on how the fleet's year relates to its Today: 2026 seen from 14
// October 2026 gives 10 labels, the running month included, while the past year 2025 gives 12. A
// group without costs gets neither a series nor a legend entry nor a colour, so these three lists
// stay in step.
TEST(FleetRules, MonthChartHasBegunMonthsAndOnlyGroupsWithCosts) {
    TKXFleet fleet;
    fleet.Year = 2026;
    fleet.Today = EncodeDate(2026, 10, 14);
    TKXFleetGroup cars;
    cars.Group = vgCar;
    cars.Amount = CurrencyFromDouble(2, 300);
    cars.MonthCosts[2] = CurrencyFromDouble(2, 300);
    TKXFleetGroup trailers; // vehicles, but no costs this year
    trailers.Group = vgTrailer;
    fleet.Groups = {cars, trailers};
    TKXMonthChart chart = FleetMonthChart(fleet, false);
    EXPECT_EQ(chart.Labels.size(), 10u);
    ASSERT_EQ(chart.Series.size(), 1u);
    EXPECT_EQ(chart.Series[0].size(), 10u);
    // Months count from zero here, so index 2 is March, and the series keeps the index under which
    // the group stores the cost.
    EXPECT_EQ(chart.Series[0][2], 300);
    EXPECT_EQ(chart.LegendLabels, std::vector<QString>{QStringLiteral("Pkw")});
    EXPECT_EQ(chart.Colors, std::vector<QRgb>{VehicleGroupColor(vgCar)});

    fleet.Year = 2025;
    // With true as second argument the labels shrink to the first letter of the short month name.
    chart = FleetMonthChart(fleet, true);
    EXPECT_EQ(chart.Labels.size(), 12u);
    EXPECT_EQ(chart.Labels[0], ShortMonthName(1).left(1));
    // With no group left that has costs the chart has no series at all, rather than one filled
    // with zeros.
    fleet.Groups = {trailers};
    EXPECT_TRUE(FleetMonthChart(fleet, false).Series.empty());
}

TEST(FleetRules, GroupColoursAndUnitHeadings) {
    // The last pair casts 42, which is none of the named groups listed here, and expects the
    // colour of vgOther: an unknown group falls back to it.
    const std::pair<TKXVehicleGroup, QRgb> colors[] = {
        {vgCar, 0xFF0E2A5C},        {vgTwoWheel, 0xFFF7941D},
        {vgCommercial, 0xFF5B7BB5}, {vgTrailer, 0xFF8E6E53},
        {vgAgri, 0xFF1E8A5A},       {vgMachine, 0xFFA9B4C6},
        {vgOther, 0xFF6B5CA5},      {static_cast<TKXVehicleGroup>(42), 0xFF6B5CA5}};
    for (const auto& [group, color] : colors)
        EXPECT_EQ(VehicleGroupColor(group), color) << group;
    // Only the letters a to z are raised. QString::toUpper would turn "ß" into "SS" and so change
    // the length of the word; here it stays as it is, and "Ø" is a capital already.
    EXPECT_EQ(AsciiUpper(QStringLiteral("Ø Verbrauch · Straße")), QStringLiteral("Ø VERBRAUCH · STRAßE"));
    EXPECT_EQ(UnitHeading(ckNone), QStringLiteral("Fahrzeuge mit Kilometerzähler"));
    EXPECT_EQ(UnitHeading(ckHours), QStringLiteral("Fahrzeuge mit Betriebsstundenzähler"));
}

// Fixture for the tests that need a page on screen. FPage is the page shown last, Repo() the store
// it reads, and FShell records the navigation and the toasts it asks for.
class FleetPageTest : public PageTest {
protected:
    // The page shown with its figures: its first build leaves them to a worker.
    TKXFleetPage& ShowFleet(TKXFormFactor factor, double width) {
        TKXFleetPage& page = Show<TKXFleetPage>(factor, width);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return a reference. After a timeout the test is marked as failed but carries on with a
        // page that has no new figures.
        EXPECT_TRUE(WaitFor([&page] { return !page.ComputingFigures(); }, 20000));
        // The end of the computation alone is not enough: the events still queued have to run
        // before the widgets are read.
        ProcessQueued();
        return page;
    }
    // Returns the entry as AddEntry hands it back, so that a test can use its Id later, for
    // instance to delete it again.
    TKXEntry Cost(const QString& vehicleId, TDate date, double amount) {
        TKXEntry entry;
        entry.VehicleId = vehicleId;
        entry.Kind = ekCost;
        entry.Date = date;
        entry.CategoryId = QStringLiteral("cost.tax");
        entry.Amount = CurrencyFromDouble(2, amount);
        return AddEntry(entry);
    }
    void Reminder(const QString& vehicleId, TDate due) {
        TKXReminder reminder;
        reminder.VehicleId = vehicleId;
        reminder.Title = QStringLiteral("HU");
        reminder.DueDate = due;
        Repo().Save(reminder);
    }
    // The list of actions can hold null pointers, so its size says nothing about how many buttons
    // the page offers; those that are null are left out.
    int LiveActions() const {
        int count = 0;
        for (const auto& action : FPage->Actions())
            count += action ? 1 : 0;
        return count;
    }
    std::vector<TKXPressable*> VehicleRows() {
        std::vector<TKXPressable*> rows;
        // Rows are told apart by height alone: 62 is a vehicle row, while the tests below expect
        // 60 for a deadline row on the desktop and 42 for a row of the cost tables. Whoever
        // changes a height in the page has to change it here too, or the list comes back empty or
        // mixed.
        for (TKXPressable* row : Visible<TKXPressable>())
            if (row->height() == 62)
                rows.push_back(row);
        return rows;
    }
};

TEST_F(FleetPageTest, EmptyStatesBelowTwoActiveVehicles) {
    ShowFleet(ffDesktop, 1100);
    QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Fuhrpark ab zwei Fahrzeugen")));
    EXPECT_TRUE(texts.filter(QStringLiteral("mindestens zwei Fahrzeuge")).size() == 1);
    EXPECT_EQ(LiveActions(), 0);

    // Two vehicles are stored but one is archived, so a single active one remains. The page must
    // still show an empty state, now with the hint to add one more vehicle instead of the text for
    // none.
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    const QString archived = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    TKXVehicle vehicle = *Repo().LoadVehicle(archived);
    vehicle.Archived = true;
    Repo().Save(vehicle);
    TKXFleetPage& page = ShowFleet(ffDesktop, 1100);
    texts = VisibleTexts();
    EXPECT_TRUE(texts.filter(QStringLiteral("ein weiteres Fahrzeug an")).size() == 1);
    EXPECT_EQ(LiveActions(), 0);
    EXPECT_EQ(page.Subtitle(), QString());

    // The first button found in the page is taken to be the one of the empty state; a button
    // placed before it would make this click something else.
    FPage->findChildren<TKXButton*>().front()->Click();
    ProcessQueued();
    EXPECT_TRUE(FShell.Calls.contains(QStringLiteral("push vehicle_edit new")));
}

// Eleven deadlines against a limit of ten rows leave a rest of 1 for the closing line. The tile
// and DueCount still say 11, because the limit applies to the rows and not to the count.
TEST_F(FleetPageTest, DeadlinesAreCappedAtTenWithTheRestCounted) {
    const QString a = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    const QString b = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    for (int i = 0; i < 11; ++i)
        Reminder(i % 2 ? a : b, EncodeDate(2026, 9, 1 + i)); // all overdue on 14 October
    Cost(a, EncodeDate(2026, 3, 1), 100);
    for (TKXFormFactor factor : {ffDesktop, ffMobile}) {
        TKXFleetPage& page = ShowFleet(factor, factor == ffDesktop ? 1100 : 400);
        EXPECT_EQ(page.Fleet().DueCount, 11);
        std::vector<TKXListRow*> rows;
        // Deadlines are recognised by a visible badge, as other list rows may be on the page.
        // isVisibleTo asks whether the badge would show inside its own row, whatever the state of
        // the widgets around it.
        for (TKXListRow* row : Visible<TKXListRow>())
            if (row->BadgeBox() && row->BadgeBox()->isVisibleTo(row))
                rows.push_back(row);
        ASSERT_EQ(rows.size(), 10u);
        // The icon belongs to the phone layout; on the desktop the row does without it.
        EXPECT_EQ(rows[0]->IconBox()->isVisibleTo(rows[0]), factor == ffMobile);
        if (factor == ffDesktop) {
            EXPECT_EQ(rows[0]->height(), 60);
        }
        EXPECT_TRUE(
            VisibleTexts().contains(QStringLiteral("und 1 weitere – vollständig im Fuhrpark-Bericht")));
        std::vector<TKXStatusKpi*> tiles = Visible<TKXStatusKpi>();
        ASSERT_EQ(tiles.size(), 1u);
        EXPECT_EQ(tiles[0]->Value(), QStringLiteral("11"));
        EXPECT_EQ(tiles[0]->Sub(), QStringLiteral("11 überfällig"));
    }
}

TEST_F(FleetPageTest, VehicleRowOpensItsOverviewAsRoot) {
    const QString a = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    const QString b = AddVehicle(QStringLiteral("vt.tractor"), ckHours, {});
    Cost(a, EncodeDate(2026, 3, 1), 100);
    Cost(b, EncodeDate(2026, 4, 1), 300);
    ShowFleet(ffDesktop, 1100);
    const std::vector<TKXPressable*> rows = VehicleRows();
    ASSERT_EQ(rows.size(), 2u);
    // Row 0 belongs to b, the dearer vehicle with 300 against 100, although a was added first.
    rows[0]->Click();
    EXPECT_EQ(TKXApp::Current().CurrentVehicleId(), b) << "changed only after the click's event";
    // The current vehicle is set to a so that the change can be seen: it is still a directly after
    // the click and becomes b once the queued events have run. Changing it inside the click could
    // rebuild the page and destroy the row whose event is still being handled.
    TKXApp::Current().SetCurrentVehicleId(a);
    rows[0]->Click();
    EXPECT_EQ(TKXApp::Current().CurrentVehicleId(), a);
    ProcessQueued();
    EXPECT_EQ(TKXApp::Current().CurrentVehicleId(), b);
    // The shell is asked to navigate, not to push a page on top as it is for a new vehicle.
    EXPECT_TRUE(FShell.Calls.contains(QStringLiteral("navigate overview")));
}

TEST_F(FleetPageTest, UnchangedRebuildReusesTheOverviewAndASavedEntryShowsNewFigures) {
    const QString a = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    Cost(a, EncodeDate(2026, 3, 1), 100);
    TKXFleetPage& page = ShowFleet(ffDesktop, 1100);
    // The address stands for the identity of the figures. If a rebuild with nothing written in
    // between leaves it the same, the overview was kept and not computed again.
    const TKXFleet* first = &page.Fleet();
    page.Rebuild();
    EXPECT_EQ(&page.Fleet(), first);
    Cost(a, EncodeDate(2026, 4, 1), 50);
    page.Rebuild();
    // Read without waiting for a worker: a page that already has figures brings them up to date
    // within Rebuild itself, here 100 + 50.
    EXPECT_EQ(page.Fleet().CostYear, CurrencyFromDouble(2, 150));
    EXPECT_EQ(page.Subtitle(), QStringLiteral("Alle Fahrzeuge · 2026"));

    // A year chosen by chip falls back to the newest once its last entry is gone.
    const TKXEntry old = Cost(a, EncodeDate(2025, 5, 1), 70);
    page.Rebuild();
    TKXSegmented* chips = Visible<TKXSegmented>().front();
    // The years come newest first, and the single entry of 2025 is enough to add a second chip.
    EXPECT_EQ(chips->Keys(), (std::vector<QString>{"2026", "2025"}));
    chips->Chip(QStringLiteral("2025"))->Click();
    ProcessQueued();
    EXPECT_EQ(page.Fleet().CostYear, CurrencyFromDouble(2, 70));
    Repo().DeleteEntry(old.Id);
    page.Rebuild();
    EXPECT_EQ(page.Year(), 2026);
    // The chips are looked up again, because a rebuild can replace the widgets and leave the
    // earlier pointer dangling.
    EXPECT_EQ(Visible<TKXSegmented>().front()->Keys(), std::vector<QString>{"2026"});
}

// The first opening has no figures to show: the page shows its frame with a note at once, and the
// figures once the worker has computed them.
TEST_F(FleetPageTest, TheFirstOpeningShowsItsFrameUntilTheWorkerBringsTheFigures) {
    const QString a = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    Cost(a, EncodeDate(2026, 3, 1), 100);
    TKXFleetPage* page = nullptr;
    {
        // The worker waits for the store while the test holds its lock.
        const TKXStoreLock hold(Repo().Store());
        // Show is called directly. ShowFleet would wait for figures that cannot arrive while this
        // block holds the lock, and would run into its timeout.
        page = &Show<TKXFleetPage>(ffDesktop, 1100);
        ProcessQueued();
        EXPECT_TRUE(page->ComputingFigures());
        EXPECT_EQ(page->Fleet().VehicleCount, 0);
        EXPECT_TRUE(VehicleRows().empty());
        // Compares the whole list of texts, so a heading, tile or table shown too early fails the
        // test as well as a missing note.
        EXPECT_EQ(VisibleTexts(), QStringList{QStringLiteral("Die Zahlen des Fuhrparks werden berechnet …")});
        Screenshot(QStringLiteral("fleet-first-opening-desktop-de"));
        page->DataChanged(); // the figures on their way are those of now
        EXPECT_TRUE(page->ComputingFigures());
    }
    // The lock has to be gone before this wait, which is why the block above ends first.
    ASSERT_TRUE(WaitFor([page] { return !page->ComputingFigures(); }, 20000));
    ProcessQueued();
    EXPECT_EQ(page->Fleet().CostYear, CurrencyFromDouble(2, 100));
    EXPECT_EQ(VehicleRows().size(), 2u);
    EXPECT_EQ(page->Subtitle(), QStringLiteral("Alle Fahrzeuge · 2026"));
}

// What the shell calls on any announced change: the rows stay while the figures they show stay.
TEST_F(FleetPageTest, AnAnnouncedChangeKeepsTheRowsWhileTheFiguresStay) {
    const QString a = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    Cost(a, EncodeDate(2026, 3, 1), 100);
    TKXFleetPage& page = ShowFleet(ffDesktop, 1100);
    // The steps run in this order on the same page and build on each other: the 50 of the second
    // step is still part of the 150,00 € expected in the last two.
    struct Step {
        const char* Name;
        std::function<void()> Change;
        // True if the rows must have been replaced. The next day counts as a change although
        // nothing is written and the amount stays the same, since the figures depend on the date
        // too.
        bool Rebuilt;
        const char* Shown; // a text the page shows afterwards
    };
    const Step steps[] = {
        {"nothing written", [] {}, false, "100,00 €"},
        {"a cost saved", [&] { Cost(a, EncodeDate(2026, 4, 1), 50); }, true, "150,00 €"},
        {"nothing written since", [] {}, false, "150,00 €"},
        {"the next day", [] { TKXClock::Fix(TKXClock::NowUtc().addDays(1)); }, true, "150,00 €"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        // A QPointer turns null when its widget is destroyed, so it tells a row that was kept from
        // a new one with the same content. It is fetched anew for each step, as the previous one
        // may have replaced the rows.
        const QPointer<TKXPressable> row = VehicleRows().front();
        step.Change();
        page.DataChanged();
        ASSERT_TRUE(WaitFor([&page] { return !page.ComputingFigures(); }, 20000));
        ProcessQueued();
        EXPECT_EQ(!row, step.Rebuilt);
        EXPECT_TRUE(VisibleTexts().contains(QString::fromUtf8(step.Shown)));
    }
}

// New figures are computed off the main thread: until they arrive the page keeps its rows and the
// previous figures, then it shows the new ones; changes announced meanwhile count in the same run.
TEST_F(FleetPageTest, AfterAChangeThePageShowsTheNewFiguresOnceTheWorkerIsDone) {
    const QString a = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    Cost(a, EncodeDate(2026, 3, 1), 100);
    TKXFleetPage& page = ShowFleet(ffDesktop, 1100);
    const QPointer<TKXPressable> row = VehicleRows().front();
    {
        // The worker waits for the store while the test holds its lock.
        const TKXStoreLock hold(Repo().Store());
        // The thread that holds the lock can go on writing; only the worker is kept out.
        Cost(a, EncodeDate(2026, 4, 1), 50);
        page.DataChanged();
        EXPECT_TRUE(page.ComputingFigures());
        Cost(a, EncodeDate(2026, 5, 1), 25);
        page.DataChanged();
        ProcessQueued();
        EXPECT_TRUE(page.ComputingFigures());
        EXPECT_TRUE(row);
        // Both costs are stored by now, yet the page still has the 100 from before, and the old
        // row is alive. Figures and rows change together or not at all.
        EXPECT_EQ(page.Fleet().CostYear, CurrencyFromDouble(2, 100));
        EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("100,00 €")));
    }
    ASSERT_TRUE(WaitFor([&page] { return !page.ComputingFigures(); }, 20000));
    ProcessQueued();
    EXPECT_FALSE(row);
    // 100 + 50 + 25: the second cost was announced while the first computation was pending and is
    // included without a further call from the test.
    EXPECT_EQ(page.Fleet().CostYear, CurrencyFromDouble(2, 175));
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("175,00 €"))) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("100,00 €")));

    // A build while figures are computed (another year chosen) reads its own; a change announced after
    // it still reaches the page.
    {
        const TKXStoreLock hold(Repo().Store());
        Cost(a, EncodeDate(2026, 6, 1), 10);
        page.DataChanged();
        page.Rebuild();
        // Rebuild does not wait for the pending worker but reads the store on this thread, which
        // holds the lock, and so arrives at 175 + 10 at once.
        EXPECT_EQ(page.Fleet().CostYear, CurrencyFromDouble(2, 185));
        Cost(a, EncodeDate(2026, 7, 1), 15);
        page.DataChanged();
    }
    ASSERT_TRUE(WaitFor([&page] { return !page.ComputingFigures(); }, 20000));
    ProcessQueued();
    // 185 + 15. A result of 185 would mean that the rebuild had swallowed the change announced
    // after it.
    EXPECT_EQ(page.Fleet().CostYear, CurrencyFromDouble(2, 200));

    // A page that goes while its figures are computed waits for the worker and hears nothing.
    {
        const TKXStoreLock hold(Repo().Store());
        Cost(a, EncodeDate(2026, 8, 1), 5);
        page.DataChanged();
        EXPECT_TRUE(page.ComputingFigures());
    }
    // This has to stay outside the block. The page waits for its worker when it is destroyed and
    // the worker waits for the store, so with the lock still held neither would ever finish. The
    // reference page is dangling from here on.
    FPage.reset();
    // A call still queued for the destroyed page would run now and show itself.
    ProcessQueued();
}

// The fleet report of the page's year shows the figures the page shows, in both languages.
TEST_F(FleetPageTest, ExportWritesTheReportWithThePagesFigures) {
    AddDemo();
    std::vector<QStringList> launched;
    // Takes the place of starting a real program for as long as viewer lives. It notes the program
    // with its arguments and returns true, so the export carries on as if the viewer had opened.
    TKXLauncherOverride viewer([&](const QString& program, const QStringList& arguments) {
        launched.push_back(QStringList{program} + arguments);
        return true;
    });
    for (const QString& language : {QStringLiteral("de"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        SetLanguage(language);
        // Emptied for each language, because the check below compares the whole list with a single
        // message.
        FShell.Toasts.clear();
        TKXFleetPage& page = ShowFleet(ffDesktop, 1100);
        ASSERT_EQ(LiveActions(), 1);
        page.Actions().front()->Click();
        ASSERT_TRUE(WaitFor([] { return !ReportExportRunning(); }, 20000));
        // The name follows the language and carries the year of the page and then the day of the
        // export; the folder keeps its German name in both languages.
        const QString name = language == QStringLiteral("de")
                                 ? QStringLiteral("Fuhrpark-Bericht_2026_2026-10-14.pdf")
                                 : QStringLiteral("Fleet-report_2026_2026-10-14.pdf");
        const QString path = TKXPaths::DataDir() + QStringLiteral("/Berichte/") + name;
        ASSERT_EQ(FShell.Toasts, QStringList{Tr("PDF gespeichert: %1").arg(path)});
        // pdftotext writes the text to its standard output because of the final "-", and -layout
        // keeps the arrangement of the columns, so that figures side by side stay legible.
        const TToolRun text =
            RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        ASSERT_EQ(text.ExitCode, 0);
        const TKXFleet& fleet = page.Fleet();
        // Collects what the report has to contain as finished text. Captions and values are taken
        // from the visible tiles, so page and report have to agree in wording and formatting and
        // not just in the amounts.
        QStringList figures = {FormatMoney(fleet.CostYear, QStringLiteral("EUR")),
                               FormatMoney(fleet.EnergyAmount, QStringLiteral("EUR")),
                               VehicleCountText(fleet.VehicleCount)};
        for (const TKXKpi* tile : Visible<TKXKpi>())
            figures << tile->Caption() << tile->Value();
        for (const TKXStatusKpi* tile : Visible<TKXStatusKpi>())
            figures << tile->Caption() << tile->Value();
        for (const TKXFleetVehicle& vehicle : fleet.Vehicles)
            figures << vehicle.Name << FormatMoney(vehicle.Cost, QStringLiteral("EUR"));
        for (const QString& figure : figures)
            EXPECT_TRUE(text.Output.contains(figure)) << figure.toStdString();
    }
    // One start of the viewer for each of the two languages.
    EXPECT_EQ(launched.size(), 2u);
}

// The two vehicles use different kinds of fuel, so they are counted apart: one diesel entry needs
// the singular, while two of E5 on the same page need the plural.
TEST_F(FleetPageTest, OneRefuelIsNamedInTheSingular) {
    const QString car =
        AddVehicle(QStringLiteral("vt.car"), ckKm, {{QStringLiteral("energy.diesel"), euLiter, 50}});
    const QString van =
        AddVehicle(QStringLiteral("vt.car"), ckKm, {{QStringLiteral("energy.e5"), euLiter, 50}});
    const auto refuel = [this](const QString& vehicleId, const char* energy, TDate date) {
        TKXEntry entry;
        entry.VehicleId = vehicleId;
        entry.Kind = ekFuel;
        entry.Date = date;
        entry.Amount = CurrencyFromDouble(2, 60);
        entry.HasFuel = true;
        entry.Fuel.EnergyId = QString::fromLatin1(energy);
        entry.Fuel.Quantity = 40;
        AddEntry(entry);
    };
    refuel(car, "energy.diesel", EncodeDate(2026, 8, 1));
    refuel(van, "energy.e5", EncodeDate(2026, 8, 1));
    refuel(van, "energy.e5", EncodeDate(2026, 9, 1));
    ShowFleet(ffDesktop, 1100);
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("1 Tankung"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("2 Tankungen"))) << texts.join('|').toStdString();
}

// Electricity is counted in charges, in the singular for one, in both languages.
TEST_F(FleetPageTest, ElectricityIsCountedInCharges) {
    // This car is set up with petrol alone. The charge stored for it below must still be counted
    // as a charge, so the wording follows the energy of the entry and not the tank of the vehicle.
    const QString car =
        AddVehicle(QStringLiteral("vt.car"), ckKm, {{QStringLiteral("energy.e5"), euLiter, 50}});
    const QString ev = AddVehicle(QStringLiteral("vt.car"), ckKm, {{QStringLiteral("energy.ac"), euKWh, 60}});
    const auto fill = [this](const QString& vehicleId, const char* energy, TDate date) {
        TKXEntry entry;
        entry.VehicleId = vehicleId;
        entry.Kind = ekFuel;
        entry.Date = date;
        entry.Amount = CurrencyFromDouble(2, 20);
        entry.HasFuel = true;
        entry.Fuel.EnergyId = QString::fromLatin1(energy);
        entry.Fuel.Quantity = 30;
        AddEntry(entry);
    };
    const struct {
        const char* lang;
        const char* one;
        const char* three;
    } rows[] = {{"de", "1 Ladung", "3 Ladungen"}, {"en", "1 charge", "3 charges"}};
    fill(car, "energy.ac", EncodeDate(2026, 8, 1)); // a charge of a car whose tank takes petrol
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lang);
        SetLanguage(QString::fromLatin1(row.lang));
        ShowFleet(ffDesktop, 1100);
        EXPECT_TRUE(VisibleTexts().contains(QString::fromLatin1(row.one)))
            << VisibleTexts().join('|').toStdString();
    }
    // Together with the earlier charge of the other car these two make 3: the count runs over the
    // fleet by energy, not by vehicle.
    fill(ev, "energy.ac", EncodeDate(2026, 8, 2));
    fill(ev, "energy.ac", EncodeDate(2026, 8, 3));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lang);
        SetLanguage(QString::fromLatin1(row.lang));
        ShowFleet(ffDesktop, 1100);
        const QStringList texts = VisibleTexts();
        EXPECT_TRUE(texts.contains(QString::fromLatin1(row.three))) << texts.join('|').toStdString();
        // The stored entries are charges without exception, so the word for refuelling must not
        // appear anywhere on the page, in a caption or elsewhere.
        EXPECT_FALSE(texts.join('|').contains(IsEnglish() ? "refuel" : "Tankung"))
            << texts.join('|').toStdString();
        Screenshot(QStringLiteral("fleet-charges-desktop-%1").arg(row.lang));
    }
    SetLanguage(QStringLiteral("de"));
}

// One vehicle for each kind of counter used here: kilometres and hours get a table of their own,
// while the trailer without counter is reduced to a line with its costs.
TEST_F(FleetPageTest, CostPerUnitTablesByCounterKindAndTheConsumptionColumn) {
    const QString car = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    const QString tractor = AddVehicle(QStringLiteral("vt.tractor"), ckHours, {});
    const QString trailer = AddVehicle(QStringLiteral("vt.trailer"), ckNone, {});
    Cost(car, EncodeDate(2026, 3, 1), 100);
    Cost(tractor, EncodeDate(2026, 3, 1), 200);
    Cost(trailer, EncodeDate(2026, 3, 1), 40);
    SetLanguage(QStringLiteral("en"));
    ShowFleet(ffDesktop, 1100);
    QStringList texts = VisibleTexts();
    // indexOf gives -1 for a missing text. The first check below rules that out for the
    // kilometres, and the second then proves both that the hours are there and that they come
    // later.
    const int km = texts.indexOf(QStringLiteral("Vehicles with odometer (km)"));
    const int hours = texts.indexOf(QStringLiteral("Vehicles with hour meter"));
    EXPECT_GE(km, 0);
    EXPECT_GT(hours, km);
    EXPECT_FALSE(texts.contains(QStringLiteral("Vehicles with mile counter")));
    EXPECT_TRUE(texts.contains(QStringLiteral("OPERATING HOURS")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Without counter (costs only): 1 vehicle, €40.00")));
    int tableRows = 0; // vehicles without counter never get one
    for (TKXPressable* row : Visible<TKXPressable>())
        tableRows += row->height() == 42 ? 1 : 0;
    EXPECT_EQ(tableRows, 2);

    // The cost card spans the column: 1100 less the page padding is wider than 726.
    const auto consumptionCells = [this] {
        int shown = 0;
        for (TKXLabel* label : FPage->findChildren<TKXLabel*>(QStringLiteral("col_cons")))
            shown += label->isVisibleTo(FPage.get()) ? 1 : 0;
        return shown;
    };
    EXPECT_EQ(consumptionCells(), 6); // header, vehicle and total of both tables
    // Climbs from the first consumption label to the card around it. This also works with the
    // column hidden, as the labels stay in the tree; if they were left out instead, front() would
    // have nothing to return.
    const auto unitCard = [this] {
        QWidget* card = FPage->findChildren<TKXLabel*>(QStringLiteral("col_cons")).front();
        while (card && !qobject_cast<TKXCard*>(card))
            card = card->parentWidget();
        return static_cast<TKXCard*>(card);
    };
    // What the page takes up beside the card. Added to the wanted card width it gives the page
    // width to show: with it, the card comes out at exactly 725 or 726.
    const double margin = 1100 - unitCard()->Width();
    for (const auto& [width, shown] : {std::pair{725.0, 0}, std::pair{726.0, 6}}) {
        ShowFleet(ffDesktop, width + margin);
        // Stops here if the card has another width, since the next check would then say nothing
        // about the limit between 725 and 726.
        ASSERT_EQ(unitCard()->Width(), width);
        EXPECT_EQ(consumptionCells(), shown) << width;
    }
}

TEST_F(FleetPageTest, SampleDataInBothLayoutsAndLanguages) {
    AddDemo();
    for (const char* lang : {"de", "en"}) {
        SetLanguage(QString::fromLatin1(lang));
        ShowFleet(ffDesktop, 1100);
        EXPECT_FALSE(Visible<TKXBarChart>().empty());
        EXPECT_GE(VehicleRows().size(), 2u);
        Screenshot(QStringLiteral("fleet-desktop-%1").arg(QLatin1String(lang)));
        // The texts found are compared as one string, so a failure prints which ones are cut and
        // not just how many.
        EXPECT_EQ(CutTexts(FPage.get()).join(" | ").toStdString(), "") << lang;
        ShowFleet(ffMobile, 400);
        Screenshot(QStringLiteral("fleet-phone-%1").arg(QLatin1String(lang)));
        EXPECT_EQ(CutTexts(FPage.get()).join(" | ").toStdString(), "") << lang;
    }
    // Checked once at the end: no message may have come up in either language or layout.
    EXPECT_TRUE(FShell.Toasts.isEmpty()) << FShell.Toasts.join('\n').toStdString();
}

} // namespace kx::test
