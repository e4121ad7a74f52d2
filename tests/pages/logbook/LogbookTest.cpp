/*
 * Checks the logbook page on three levels: the pure functions that turn loaded data into colours,
 * row texts and summary tiles; the loading that fills TKXLogbookData from the store; and the page
 * itself, driven by clicks and read back through its visible widgets. Most page tests add a
 * vehicle and entries, show the page, let its worker and queued work finish, then compare rows,
 * tiles, shell calls or toasts. Page clicks and data changes only queue work, so ProcessQueued has
 * to run before their result can be seen. Expected texts are German unless a test switches the
 * language, which is global and has to be set back.
 */
#include "pages/logbook/Logbook.h"

#include "catalog/EntryCalc.h"
#include "core/Lang.h"
#include "pages/gps/GpsTrips.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/ChargeOnFuelCar.h"
#include "tests/support/FillsWithoutReading.h"
#include "tests/support/HoursCounterTruck.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/Photos.h"
#include "ui/kit/Background.h"
#include "ui/kit/Button.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Figures.h"
#include "ui/kit/Icons.h"
#include "ui/kit/PaintedRow.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/ScrollBox.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using test::PageTest;
using test::WaitFor;

// A fixed day, so that month borders, row dates and entries counted back from it come out the same
// on each run.
const TDate KToday = EncodeDate(2026, 10, 14);

// Builds an entry in memory, with no id and no vehicle. A counter of 0 stands for no reading: rows
// made from such an entry show the date without a distance.
TKXEntry Entry(TKXEntryKind kind, TDate date, double amount, double counter = 0) {
    TKXEntry entry;
    entry.Kind = kind;
    entry.Date = date;
    entry.Amount = CurrencyFromDouble(2, amount);
    entry.CounterValue = counter;
    return entry;
}

// Marks each refuel as a full one, so that its quantity over the distance since the refuel before
// gives a consumption: 30 l between 1000 and 1500 km make 6.0 l/100 km. The tank number and the
// energy are given separately because the unit follows from the energy.
TKXEntry Refuel(TDate date, int tank, const QString& energy, double quantity, double counter, double amount) {
    TKXEntry entry = Entry(ekFuel, date, amount, counter);
    entry.HasFuel = true;
    entry.Fuel.TankNr = tank;
    entry.Fuel.EnergyId = energy;
    entry.Fuel.Quantity = quantity;
    entry.Fuel.FullTank = true;
    return entry;
}

// The energy id matters for refuels: a charge takes the colours of trips and fluids instead of the
// fuel colours, and a refuel with an empty energy is coloured like diesel. The other kinds are
// asked with an empty energy.
TEST(Logbook, EntryKindColors) {
    struct Row {
        const char* Name;
        TKXEntryKind Kind;
        const char* Energy;
        QRgb Back, Fore;
    };
    const Row rows[] = {
        {"diesel", ekFuel, "energy.diesel", 0xFFFFF2DF, 0xFFA85400},
        {"no energy", ekFuel, "", 0xFFFFF2DF, 0xFFA85400},
        {"charging", ekFuel, "energy.DC", 0xFFE2F3F1, 0xFF12827A},
        {"trip", ekTrip, "", 0xFFE2F3F1, 0xFF12827A},
        {"fluid", ekFluid, "", 0xFFE2F3F1, 0xFF12827A},
        {"event", ekEvent, "", 0xFFFFF2DF, 0xFF8A4500},
        {"cost", ekCost, "", 0xFFE8EEF8, 0xFF1D4489},
        {"service", ekService, "", 0xFFE8EEF8, 0xFF1D4489},
        {"tyre", ekTire, "", 0xFFE8EEF8, 0xFF1D4489},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        QRgb back = 0, fore = 0;
        EntryKindColors(row.Kind, QString::fromLatin1(row.Energy), back, fore);
        EXPECT_EQ(back, row.Back);
        EXPECT_EQ(fore, row.Fore);
    }
}

// JoinParts trims each part and drops those that are blank after trimming, so no separator is left
// at an end or doubled. The count texts need the singular for exactly 1; 0 takes the plural in
// both languages.
TEST(Logbook, JoinedPartsAndCountTexts) {
    EXPECT_EQ(JoinParts({QStringLiteral(" a "), QString(), QStringLiteral("  "), QStringLiteral("b")}),
              QStringLiteral("a · b"));
    EXPECT_EQ(JoinParts({QString(), QString()}), QString());
    EXPECT_EQ(EntryCountText(0), QStringLiteral("0 Einträge"));
    EXPECT_EQ(EntryCountText(1), QStringLiteral("1 Eintrag"));
    EXPECT_EQ(ReceiptCountText(1), QStringLiteral("1 Beleg"));
    SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(EntryCountText(2), QStringLiteral("2 entries"));
    EXPECT_EQ(ReceiptCountText(0), QStringLiteral("0 receipts"));
    // The language outlives the test, and the tests after this one compare German texts. The
    // checks above are EXPECTs, which do not leave the function, so this line is reached even when
    // one of them fails.
    SetLanguage(QStringLiteral("de"));
}

// Adds two ways of getting at rows to the page fixture: CarData and Put build logbook data by
// hand, without the store, for the pure functions, while ShowLogbook, EntryRows and OpenedEntry
// show the real page and read it back.
class LogbookTest : public PageTest {
protected:
    // Data of a car with a diesel tank 1 and a charging tank 2, as a build would have read it.
    TKXLogbookData CarData() {
        TKXLogbookData data;
        data.Info.CounterKind = ckKm;
        // Tank 1 sets the unit of the fuelled quantity and of the consumption. The second tank has
        // another unit on purpose, so that a mix-up of the two would show in the texts.
        data.Info.Tanks = {{1, QStringLiteral("energy.diesel"), euLiter, 60},
                           {2, QStringLiteral("energy.ac"), euKWh, 40}};
        return data;
    }
    // Gives the entry its id and appends a copy to the data. The details of a row (fuel, trip,
    // receipts, consumption) sit in maps keyed by the same id, so a test has to insert them under
    // the id it passes here.
    TKXEntry Put(TKXLogbookData& data, const char* id, TKXEntry entry) {
        entry.Id = QString::fromLatin1(id);
        data.Entries.push_back(entry);
        return entry;
    }
    // The page shown with its fuel figures: its build leaves them to a worker.
    TKXLogbookPage& ShowLogbook(TKXFormFactor factor, double width, double height = 900) {
        auto& page = Show<TKXLogbookPage>(factor, width, {}, height);
        // Waiting here keeps the row and tile checks from racing the worker. A test that wants to
        // see the page while the figures are pending has to call Show directly.
        EXPECT_TRUE(WaitFor([&page] { return !page.ComputingFigures(); }, 20000));
        // The end of the run leaves queued work behind that puts the figures into the rows and
        // tiles, so that work is carried out before the caller looks at them.
        ProcessQueued();
        return page;
    }
    // The entry rows of the list (the summary's kind rows take no clicks).
    std::vector<TKXPaintedListRow*> EntryRows() {
        std::vector<TKXPaintedListRow*> rows = Visible<TKXPaintedListRow>();
        std::erase_if(rows, [](TKXPaintedListRow* row) { return !row->HitTest(); });
        return rows;
    }
    // Takes the expected name from the catalogue itself, so that the row tests do not depend on
    // its wording.
    QString Name(const char* id) {
        return TKXApp::Current().Catalog().ItemName(QString::fromLatin1(id), false);
    }
    // The id of the entry that a row opens when it is clicked.
    QString OpenedEntry(TKXPaintedListRow* row) {
        // Reads the id from the shell call that the click causes: "push entry_edit f1" gives "f1".
        // takeLast removes that call again, so a later row whose click does nothing gives an empty
        // string and not the id of the row before.
        const QString push = QStringLiteral("push entry_edit ");
        row->Click();
        return !FShell.Calls.isEmpty() && FShell.Calls.last().startsWith(push)
                   ? FShell.Calls.takeLast().mid(push.size())
                   : QString();
    }
};

// LogbookRow is fed by hand here, one entry per case, and the table below lists what each has to
// show. The cases differ in which details are present, since missing ones decide which fallback
// text a row takes.
TEST_F(LogbookTest, RowTextsPerKind) {
    TKXLogbookData data = CarData();
    const TDate date = KToday;
    const QString day = QStringLiteral("14.10.2026");
    Put(data, "f1", Entry(ekFuel, date, 70, 12345));
    data.Fuel.insert("f1", {QStringLiteral("energy.diesel"), 40, QStringLiteral("Aral Hauptstraße"), 1});
    // f1 alone gets a consumption, which takes the place under the amount; f2 has none and shows
    // its 20,00 kWh there.
    data.Consumption.insert("f1", 6.5);
    Put(data, "f2", Entry(ekFuel, date, 9.8));
    data.Fuel.insert("f2", {QStringLiteral("energy.ac"), 20, QString(), 2});
    // A refuel with no line in data.Fuel: its title falls back to the name of the kind with 0,00
    // l, nothing stands under the value, and the amount of 0 becomes a muted dash.
    Put(data, "f3", Entry(ekFuel, date, 0));
    TKXEntry oneWay = Entry(ekTrip, date, 0, 1050);
    Put(data, "t1", oneWay);
    // With a start and an end reading the row shows the distance driven, 1050 - 1000 = 50 km, and
    // not the counter value. The empty destination leaves the arrow in the title with nothing
    // behind it.
    data.Trips.insert("t1", {QStringLiteral("Köln"), QString(), QString(), 1000, 1050});
    Put(data, "t2", Entry(ekTrip, date, 0));
    // The title of an imported trip wins over the places, so the row reads "Heimfahrt" and not "A
    // → B". It also brings the badge, and with it the dash for the amount of 0 is not muted.
    data.GpsTrips.insert("t2", QStringLiteral("Heimfahrt"));
    data.Trips.insert("t2", {QStringLiteral("A"), QStringLiteral("B"), QString(), 0, 0});
    Put(data, "t3", Entry(ekTrip, date, 12, 2000));
    // An import without a title gives no badge. As t3 has no places either, its title is the name
    // of the kind, and with no trip readings the counter value of 2.000 km is shown.
    data.GpsTrips.insert("t3", QString());
    TKXEntry wash = Entry(ekCost, date, 15, 12345);
    wash.Title = QStringLiteral("Waschanlage");
    wash.CategoryId = QStringLiteral("cost.maint");
    wash.ContactId = QStringLiteral("k1");
    Put(data, "c1", wash);
    data.ContactNames.insert("k1", QStringLiteral("Werkstatt Maier"));
    data.Receipts.insert("c1", 2);
    // A negative amount, such as a refund, has to keep its sign and is not treated as missing. The
    // contact id has no name in the data, so the category takes the place that the workshop's name
    // has in c1.
    TKXEntry service = Entry(ekService, date, -20);
    service.Title = QStringLiteral("Inspektion");
    service.CategoryId = QStringLiteral("cost.maint");
    service.ContactId = QStringLiteral("gone");
    Put(data, "s1", service);
    // Without a title of its own the entry is named by its category, and the name of the kind
    // moves to the second line.
    TKXEntry tire = Entry(ekTire, date, 80);
    tire.CategoryId = QStringLiteral("cost.maint");
    Put(data, "r1", tire);
    // Has neither date, title nor category: the date becomes a dash, and the name of the kind
    // serves both as the title and as the last part of the second line.
    Put(data, "e1", Entry(ekEvent, KNoDate, 0));
    data.Receipts.insert("e1", 1);

    // Desktop says which layout the texts are for. f1 is listed twice because the station stands
    // in the title on the desktop and at the end of the second line on the phone.
    struct Row {
        const char* Id;
        bool Desktop;
        QString Icon, Title, Sub, Value, ValueSub;
        bool Badge, Muted;
    };
    const QString maint = Name("cost.maint");
    const Row rows[] = {
        {"f1", true, "fuel", "Diesel · 40,00 l · Aral Hauptstraße", day + " · 12.345 km", "70,00 €",
         "6,5 l/100 km", false, false},
        {"f1", false, "fuel", "Diesel · 40,00 l", day + " · 12.345 km · Aral Hauptstraße", "70,00 €",
         "6,5 l/100 km", false, false},
        // Another tank never shows a consumption, only its quantity.
        {"f2", true, "bolt", Name("energy.ac") + " · 20,00 kWh", day, "9,80 €", "20,00 kWh", false, false},
        {"f3", true, "fuel", "Tanken · 0,00 l", day, "–", "", false, true},
        {"t1", true, "route", "Köln → ", day + " · 50 km", "–", "", false, true},
        {"t2", true, "route", "Heimfahrt", day, "–", "", true, false},
        {"t3", true, "route", "Fahrt", day + " · 2.000 km", "12,00 €", "", false, false},
        {"c1", true, "euro", "Waschanlage", day + " · 2 Belege · 12.345 km · Werkstatt Maier", "15,00 €", "",
         false, false},
        {"s1", true, "wrench", "Inspektion", day + " · " + maint, "-20,00 €", "", false, false},
        {"r1", true, "tire", maint, day + " · Reifen", "80,00 €", "", false, false},
        {"e1", true, "alert", "Ereignis", "– · 1 Beleg · Ereignis", "–", "", false, true},
    };
    TKXItemNames names(TKXApp::Current().Catalog(), false);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Id) + (row.Desktop ? " desktop" : " phone"));
        const auto entry = std::find_if(data.Entries.begin(), data.Entries.end(),
                                        [&](const TKXEntry& e) { return e.Id == QLatin1String(row.Id); });
        const TKXLogbookPageRow texts = LogbookRow(*entry, data, names, row.Desktop);
        EXPECT_EQ(texts.Icon, row.Icon);
        EXPECT_EQ(texts.Title, row.Title);
        EXPECT_EQ(texts.Sub, row.Sub);
        EXPECT_EQ(texts.Value, row.Value);
        EXPECT_EQ(texts.ValueSub, row.ValueSub);
        EXPECT_EQ(texts.PortalBadge, row.Badge);
        EXPECT_EQ(texts.MutedValue, row.Muted);
        // A blank part that was joined without being dropped would show as two separators with
        // nothing between them, or as a separator followed by extra spaces.
        EXPECT_FALSE(texts.Sub.contains(QStringLiteral("·  ·")) ||
                     texts.Sub.contains(QStringLiteral(" ·  ")));
    }
}

// The expected sums by hand: 70 + 55 + 8 + 100 = 233 in all, of which 70 fall in August and 163 in
// September. The deleted cost of 999 would stand out in any of them.
TEST_F(LogbookTest, TotalsCoverTheSelectionAndFuelledKeepsToTankOnesUnit) {
    const QString car = AddVehicle(
        QStringLiteral("vt.car"), ckKm,
        {{QStringLiteral("energy.diesel"), euLiter, 60}, {QStringLiteral("energy.ac"), euKWh, 40}});
    const TKXEntry first =
        AddEntry(Refuel(EncodeDate(2026, 8, 1), 1, QStringLiteral("energy.diesel"), 40, 1000, 70));
    const TKXEntry second =
        AddEntry(Refuel(EncodeDate(2026, 9, 1), 1, QStringLiteral("energy.diesel"), 30, 1500, 55));
    AddEntry(Refuel(EncodeDate(2026, 9, 2), 2, QStringLiteral("energy.ac"), 20, 1520, 8));
    AddEntry(Entry(ekCost, EncodeDate(2026, 9, 20), 100));
    // Added and deleted again, so that the store holds an entry that neither the rows, the count
    // nor the sums may include.
    TKXEntry gone = AddEntry(Entry(ekCost, EncodeDate(2026, 9, 21), 999));
    Repo().DeleteEntry(gone.Id);

    const TKXLogbookData all = LoadLogbook(Repo(), car, QStringLiteral("all"), 120);
    EXPECT_EQ(all.Entries.size(), 4u);
    EXPECT_EQ(all.Count, 4);
    EXPECT_EQ(all.Total, CurrencyFromDouble(2, 233));
    EXPECT_EQ(all.MonthTotals.value(202609), CurrencyFromDouble(2, 163));
    EXPECT_EQ(all.MonthTotals.value(202608), CurrencyFromDouble(2, 70));
    EXPECT_EQ(all.KindCounts[ekFuel], 3);
    EXPECT_EQ(all.KindSums[ekCost], CurrencyFromDouble(2, 100));
    // 40 l and 30 l of tank 1; the 20 kWh of tank 2 are another unit and stay out.
    EXPECT_DOUBLE_EQ(all.Fuelled, 70);
    // One value for three refuels: the first refuel has none before it to measure from, and the
    // charge in tank 2 gets no consumption. The second gives 30 l over 500 km, which is 6.0.
    EXPECT_EQ(all.Consumption.size(), 1);
    EXPECT_DOUBLE_EQ(all.Consumption.value(second.Id), 6.0);
    EXPECT_DOUBLE_EQ(all.Average, 6.0);

    // A filter narrows the sums as well as the rows, and with no refuel in the selection the
    // fuelled quantity is 0.
    const TKXLogbookData costs = LoadLogbook(Repo(), car, QStringLiteral("cost"), 120);
    EXPECT_EQ(costs.Entries.size(), 1u);
    EXPECT_EQ(costs.Total, CurrencyFromDouble(2, 100));
    EXPECT_EQ(costs.Fuelled, 0);

    // A first step of two rows reads those two and their days' lines; the sums stay those of all.
    TKXLogbookData head = LoadLogbook(Repo(), car, QStringLiteral("all"), 2);
    // The two newest rows are the cost of 20 September and the charge of 2 September. Both diesel
    // refuels lie beyond them, yet the fuelled quantity and the average below include them.
    ASSERT_EQ(head.Entries.size(), 2u);
    EXPECT_EQ(head.Count, 4);
    EXPECT_EQ(head.Total, all.Total);
    EXPECT_EQ(head.MonthTotals, all.MonthTotals);
    EXPECT_EQ(head.KindCounts, all.KindCounts);
    EXPECT_DOUBLE_EQ(head.Fuelled, 70);
    EXPECT_DOUBLE_EQ(head.Average, 6.0);
    EXPECT_FALSE(head.Fuel.contains(first.Id));
    // The next step reads on in the same order and brings the lines of its rows.
    LoadLogbookRows(Repo(), QStringLiteral("all"), 3, head);
    LoadLogbookRows(Repo(), QStringLiteral("all"), 120, head);
    // The loop reads four elements of head.Entries, so a wrong size has to end the test here.
    // Comparing the ids in order shows that reading in steps neither repeats nor skips a row.
    ASSERT_EQ(head.Entries.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(head.Entries[i].Id, all.Entries[i].Id) << i;
    EXPECT_EQ(head.Fuel.value(first.Id).Quantity, 40);
    LoadLogbookRows(Repo(), QStringLiteral("all"), 120, head); // nothing more to read
    EXPECT_EQ(head.Entries.size(), 4u);
}

// The sums come from an aggregate query; they must equal a plain pass over every live entry of the
// selection, and the fuelled quantity the parts of every live refuel in tank 1's unit.
TEST_F(LogbookTest, SumsEqualAPassOverEveryEntry) {
    // A second vehicle with a cost of its own. AddEntry puts an entry on the vehicle added last,
    // so this one has to be filled before the next is added; its 500 may not leak into the sums of
    // the other.
    const QString other = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    AddEntry(Entry(ekCost, KToday, 500));
    const QString car = AddVehicle(
        QStringLiteral("vt.car"), ckKm,
        {{QStringLiteral("energy.diesel"), euLiter, 60}, {QStringLiteral("energy.ac"), euKWh, 40}});
    const TKXEntryKind kinds[] = {ekCost, ekService, ekTrip, ekTire, ekFluid, ekEvent};
    for (int i = 0; i < 90; ++i) {
        // Several entries a day, days over five months; odd cents and quantities.
        const TDate date = KToday - (i * 37) % 150;
        // Runs from -20.00 up to at most 179.99 with uneven cents, so negative amounts take part
        // in the sums too: i = 1 gives 13.73 - 20 = -6.27.
        const double amount = (i * 1373 % 20000) / 100.0 - 20;
        TKXEntry entry;
        // The first matching rule wins: i = 0 is a diesel refuel, i = 1 a charge, i = 2 a refuel
        // without its fuel part, and i = 4 takes kinds[1], a service. The mix is fixed by i, so a
        // failure can be repeated.
        if (i % 3 == 0)
            entry = Refuel(date, 1, QStringLiteral("energy.diesel"), 20 + i * 0.37, 1000 + i * 10, amount);
        else if (i % 7 == 1)
            entry = Refuel(date, 2, QStringLiteral("energy.ac"), 10 + i * 0.29, 1000 + i * 10, amount);
        else if (i % 11 == 2)
            entry = Entry(ekFuel, date, amount); // a refuel without its fuel part
        else
            entry = Entry(kinds[(i / 3) % 6], date, amount);
        // The stored entry is taken back because deleting it below needs the id it has got.
        entry = AddEntry(entry);
        // Deletes 7 of the 90 entries (i = 5, 18, 31 and so on), refuels among them, so that both
        // the amounts and the fuelled quantity have something to leave out.
        if (i % 13 == 5)
            Repo().DeleteEntry(entry.Id);
    }

    const TKXVehicleInfo info = LoadVehicleInfo(Repo(), car);
    for (const char* filter : {"all", "fuel", "cost", "service", "trip", "other"}) {
        SCOPED_TRACE(filter);
        const QString key = QString::fromLatin1(filter);
        const TKXEntryKinds selection = LogbookFilterKinds(key);
        // Collects the plain pass in the same type that the loader fills, so that the maps and
        // per-kind arrays can be compared as a whole.
        TKXLogbookData pass;
        double fuelled = 0;
        for (const TKXEntry& entry : Repo().Entries(car, KNoDate, KNoDate, selection)) {
            pass.Count += 1;
            pass.Total += entry.Amount;
            pass.MonthTotals[YearMonthKey(entry.Date)] += entry.Amount;
            pass.KindSums[entry.Kind] += entry.Amount;
            pass.KindCounts[entry.Kind] += 1;
            // The fuel part is taken from the entry read with its details. HasFuel keeps out the
            // refuels stored without one, and the unit check keeps out the charges, which are in
            // kWh.
            const std::optional<TKXEntry> whole = Repo().EntryWithDetails(entry.Id);
            if (entry.Kind == ekFuel && whole->HasFuel && info.UnitOf(whole->Fuel.EnergyId) == euLiter)
                fuelled += whole->Fuel.Quantity;
        }
        // A limit of 10 rows, while the pass went over every entry of the selection: the sums may
        // not depend on how many rows are read.
        const TKXLogbookData data = LoadLogbook(Repo(), car, key, 10);
        // Without this a filter that matched nothing would pass the comparisons below with empty
        // sums on both sides.
        EXPECT_GT(data.Count, 0);
        EXPECT_EQ(data.Count, pass.Count);
        EXPECT_EQ(data.Total, pass.Total);
        EXPECT_EQ(data.MonthTotals, pass.MonthTotals);
        EXPECT_EQ(data.KindSums, pass.KindSums);
        EXPECT_EQ(data.KindCounts, pass.KindCounts);
        EXPECT_NEAR(data.Fuelled, fuelled, 1e-9);
        // Refuels are in the selection for these two filters and no other, so the quantity has to
        // be above 0 for them and exactly 0 for the rest.
        EXPECT_EQ(data.Fuelled > 0, key == QLatin1String("all") || key == QLatin1String("fuel"));
    }
    EXPECT_EQ(LoadLogbook(Repo(), other, QStringLiteral("all"), 10).Total, CurrencyFromDouble(2, 500));
}

// Some entries of this truck were read on its hours counter. The 7.5 l/100 km belong to the 800 km
// between the readings 50.000 and 50.800, which makes 60 l; with the 40 l and 30 l of the other
// two refuels that gives the 130 l fuelled. The 30 l read at 1.200 h are thus no part of the
// interval.
TEST_F(LogbookTest, HoursReadingsShowAsHoursAndMakeNoConsumption) {
    const test::THoursCounterTruck truck = test::AddHoursCounterTruck(Repo());
    const TKXLogbookData data = LoadLogbook(Repo(), truck.Vehicle, QStringLiteral("all"), 120);
    EXPECT_DOUBLE_EQ(data.Average, 7.5);
    EXPECT_DOUBLE_EQ(data.Fuelled, 130); // every refuel fuelled, whichever counter it was read on
    struct Row {
        QString Id;
        const char* Sub;
        const char* ValueSub;
    };
    const Row rows[] = {
        {truck.KmFill, "01.03.2025 · 50.000 km", "40,00 l"},
        {truck.HoursFill, "05.03.2025 · 1.200 h", "30,00 l"},
        {truck.NextKmFill, "20.03.2025 · 50.800 km", "7,5 l/100 km"},
        {truck.HoursService, "25.03.2025 · 1.230 h · Wartung", ""},
    };
    TKXItemNames names(TKXApp::Current().Catalog(), false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Sub);
        const auto entry = std::find_if(data.Entries.begin(), data.Entries.end(),
                                        [&](const TKXEntry& e) { return e.Id == row.Id; });
        // The row is made from the entry found, so a missing one has to end the test before the
        // iterator is used.
        ASSERT_NE(entry, data.Entries.end());
        const TKXLogbookPageRow texts = LogbookRow(*entry, data, names, true);
        EXPECT_EQ(texts.Sub, QString::fromUtf8(row.Sub));
        EXPECT_EQ(texts.ValueSub, QString::fromUtf8(row.ValueSub));
    }
}

// Refuels without a reading end no interval; each one's quantity counts in the interval spanning its
// date, and the summary's average is that of the intervals. With 35 l and 20 l the interval ending on
// 1 July is an outlier: its row shows the quantity as every outlier's does, and the average leaves it out.
TEST_F(LogbookTest, FillsWithoutAReadingCountInTheIntervalSpanningTheirDate) {
    struct TCar {
        const char* Name;
        double June, July;
        double Average;
        const char* AverageTile;
        const char* ValueSubs[6]; // of the refuels, oldest first
    };
    // The first interval of the even car has 38 + 10 = 48 l over 500 km, which is 9.6. In the
    // uneven car it has 38 + 35 = 73 l, which is 14.6 and the outlier. The other two then hold 62
    // l over 500 km and 40 l over 400 km: 102 l over 900 km make the average of 11.3, where the
    // plain mean of 12.4 and 10.0 would be 11.2.
    const TCar cars[] = {
        {"10 l each",
         10,
         10,
         test::KFillsWithoutReadingAverage,
         "Ø Verbrauch=10,0",
         {"40,00 l", "10,00 l", "9,6 l/100 km", "10,00 l", "10,4 l/100 km", "10,0 l/100 km"}},
        {"35 l and 20 l: an outlier",
         test::KUnevenJune,
         test::KUnevenJuly,
         test::KUnevenAverage,
         "Ø Verbrauch=11,3",
         {"40,00 l", "35,00 l", "38,00 l", "20,00 l", "12,4 l/100 km", "10,0 l/100 km"}},
    };
    // The second lines of the refuels, the same for both cars. Those without a reading show their
    // date alone, with no "0 km" behind it.
    const char* const subs[] = {"01.06.2025 · 9.000 km",  "15.06.2025",
                                "01.07.2025 · 9.500 km",  "15.07.2025",
                                "01.08.2025 · 10.000 km", "16.12.2025 · 10.400 km"};
    TKXItemNames names(TKXApp::Current().Catalog(), false);
    for (const TCar& c : cars) {
        SCOPED_TRACE(c.Name);
        const test::TFillsWithoutReadingCar car = test::AddCarWithFillsWithoutReading(Repo(), c.June, c.July);
        const TKXLogbookData data = LoadLogbook(Repo(), car.Vehicle, QStringLiteral("all"), 120);
        EXPECT_NEAR(data.Average, c.Average, 1e-9);
        for (size_t i = 0; i < car.Fills.size(); ++i) {
            SCOPED_TRACE(subs[i]);
            const auto entry = std::find_if(data.Entries.begin(), data.Entries.end(),
                                            [&](const TKXEntry& e) { return e.Id == car.Fills[i]; });
            ASSERT_NE(entry, data.Entries.end());
            const TKXLogbookPageRow texts = LogbookRow(*entry, data, names, true);
            EXPECT_EQ(texts.Sub, QString::fromUtf8(subs[i]));
            EXPECT_EQ(texts.ValueSub, QString::fromUtf8(c.ValueSubs[i]));
        }
        // The page shows the current vehicle, and by the second round the store holds both cars,
        // so the one under test has to be chosen before the page is built.
        TKXApp::Current().SetCurrentVehicleId(car.Vehicle);
        ShowLogbook(ffDesktop, 1280);
        EXPECT_TRUE(KpiTexts().contains(QString::fromUtf8(c.AverageTile)))
            << KpiTexts().join(" | ").toStdString();
        Screenshot(QStringLiteral("logbook_fills_without_reading_%1_desktop_de").arg(c.June));
    }
}

// A charge stored in the only tank of a car that takes fuel shows its quantity in kWh and no
// consumption; the diesel fill after it ends the one diesel interval, which is the summary's average.
TEST_F(LogbookTest, AChargeOfAFuelTankShowsNoConsumption) {
    struct TCar {
        test::TChargeCarKind Kind;
        double Average;
        std::vector<const char*> ValueSubs; // of the fills, oldest first
    };
    // The petrol car has no refuel after its charge, so no interval ends and its average is 0. The
    // diesel car has one more refuel, and its value alone makes the average.
    const TCar cars[] = {
        {test::ccDiesel, test::KChargeCarValue, {"40,00 l", "22,50 kWh", "4,0 l/100 km"}},
        {test::ccPetrol, 0, {"40,00 l", "22,50 kWh"}},
    };
    TKXItemNames names(TKXApp::Current().Catalog(), false);
    for (const TCar& c : cars) {
        SCOPED_TRACE(c.Kind);
        const test::TChargeOnFuelCar car = test::AddCarWithCharge(Repo(), c.Kind);
        const TKXLogbookData data = LoadLogbook(Repo(), car.Vehicle, QStringLiteral("all"), 120);
        EXPECT_NEAR(data.Average, c.Average, 1e-9);
        // The loop below indexes both lists by the same number, so their sizes have to agree
        // first.
        ASSERT_EQ(car.Fills.size(), c.ValueSubs.size());
        for (size_t i = 0; i < car.Fills.size(); ++i) {
            SCOPED_TRACE(i);
            const auto entry = std::find_if(data.Entries.begin(), data.Entries.end(),
                                            [&](const TKXEntry& e) { return e.Id == car.Fills[i]; });
            ASSERT_NE(entry, data.Entries.end());
            EXPECT_EQ(LogbookRow(*entry, data, names, true).ValueSub, QString::fromUtf8(c.ValueSubs[i]));
        }
        TKXApp::Current().SetCurrentVehicleId(car.Vehicle);
        ShowLogbook(ffDesktop, 1280);
        // Tiles and other texts are searched together, as a consumption made from the charge could
        // turn up in either.
        const QString shown = (KpiTexts() + VisibleTexts()).join(" | ");
        EXPECT_FALSE(shown.contains("15,0")) << shown.toStdString();
        // Holds in both directions: the tile has to be there for the diesel car and must be
        // missing for the petrol car.
        EXPECT_EQ(shown.contains(QString::fromUtf8("Ø Verbrauch=4,0")), c.Kind == test::ccDiesel)
            << shown.toStdString();
        Screenshot(QStringLiteral("logbook_charge_of_fuel_tank_%1_desktop_de").arg(int(c.Kind)));
    }
}

// The tiles come from the data alone, with no page or store. The sum is rounded to whole euros,
// 1234.5 to 1.235, and the average to one decimal, 6.25 to 6,3.
TEST_F(LogbookTest, SummaryTilesByFilter) {
    TKXLogbookData data = CarData();
    data.Count = 3;
    data.Total = CurrencyFromDouble(2, 1234.5);
    data.Average = 6.25;
    data.Fuelled = 70;
    // Holds the data by reference, so the calls after the figures are set to 0 further down see
    // the changed values.
    const auto captions = [&](const char* filter) {
        QStringList list;
        for (const TKXKpiSpec& tile : LogbookSummaryTiles(data, QString::fromLatin1(filter)))
            list << tile.Caption + "=" + tile.Value + tile.Unit;
        return list;
    };
    const QStringList full = {"Einträge=3", "Summe=1.235 €", "Ø Verbrauch=6,3l/100 km", "Getankt=70l"};
    EXPECT_EQ(captions("all"), full);
    EXPECT_EQ(captions("fuel"), full);
    // The average is left out for costs although the data has one, while the fuelled quantity is
    // left out only when it is 0.
    EXPECT_EQ(captions("cost"), QStringList({"Einträge=3", "Summe=1.235 €", "Getankt=70l"}));
    data.Average = 0;
    data.Fuelled = 0;
    // Figures of 0 drop their tiles even under a filter that would show them; the count and the
    // sum stay.
    EXPECT_EQ(captions("all"), QStringList({"Einträge=3", "Summe=1.235 €"}));
}

TEST_F(LogbookTest, PagesInStepsOf120AndAppendsTheNextRows) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {{QStringLiteral("energy.diesel"), euLiter, 60}});
    // 121 costs of 1 € on consecutive days back from today; the 121st lies in June.
    for (int day = 0; day < 121; ++day)
        AddEntry(Entry(ekCost, KToday - day, 1));
    auto& page = ShowLogbook(ffDesktop, 1200);
    EXPECT_EQ(page.Subtitle(), QStringLiteral("121 Einträge"));
    EXPECT_EQ(page.Shown(), 120);
    // Only the rows near the view are made; the rest appear as the view reaches them.
    EXPECT_LT(EntryRows().size(), 50u);
    // A view this tall reaches over the whole list, so each of the 120 rows read so far has to be
    // made.
    page.SetSize(1200, 30000);
    EXPECT_EQ(EntryRows().size(), 120u);
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Weitere laden (120 von 121)")));
    // June (16th to 30th) shows one of its 15 entries, yet its header sums all of them.
    const QStringList texts = VisibleTexts();
    // Days 0 to 119 reach back to 17 June, so the entry of 16 June is not among the rows yet. The
    // header still has to show 15,00 €, because the month sums cover the selection and not the
    // rows read.
    const int june = texts.indexOf(QStringLiteral("Juni 2026"));
    ASSERT_GT(june, 0);
    // The sum of a month comes directly before its name in the order of the visible texts.
    EXPECT_EQ(texts[june - 1], QStringLiteral("15,00 €"));

    // A QPointer turns null when its widget is destroyed, which tells rows that were kept from
    // rows that were made again in the same place.
    QPointer<TKXPaintedListRow> first = EntryRows().front();
    page.MoreClick();
    EXPECT_EQ(page.Shown(), 120); // the click only queues the work
    ProcessQueued();
    const std::vector<TKXPaintedListRow*> all = EntryRows();
    EXPECT_EQ(all.size(), 121u);
    // The appended row has to be laid out to the width of the card as well, not just exist.
    EXPECT_TRUE(
        std::all_of(all.begin(), all.end(), [](TKXPaintedListRow* row) { return row->Width() > 500; }));
    EXPECT_FALSE(VisibleTexts().join('|').contains(QStringLiteral("Weitere laden")));
    EXPECT_TRUE(first) << "the rows shown stay when the next ones are added";

    auto* chips = Visible<TKXSegmented>().front();
    // The page reads the choice from the control it is handed, so the test selects the chip first
    // and then reports the change as a click would.
    chips->SetSelected(QStringLiteral("cost"));
    page.FilterChange(chips);
    // The limit goes back to the first step at once, while the rows follow with the queued build.
    EXPECT_EQ(page.Limit(), 120);
    ProcessQueued();
    EXPECT_EQ(page.Filter(), QStringLiteral("cost"));
    EXPECT_EQ(EntryRows().size(), 120u);
    page.FilterChange(Visible<TKXSegmented>().front()); // the chip already selected changes nothing
    EXPECT_EQ(page.Limit(), 120);
}

TEST_F(LogbookTest, LoadMoreAfterAChangeBuildsFromTheNewData) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    for (int day = 0; day < 130; ++day)
        AddEntry(Entry(ekCost, KToday - day, 1));
    auto& page = ShowLogbook(ffMobile, 400, 30000);
    // Written without telling the page, so its rows and count are out of date when more are asked
    // for. The new entry is the newest and belongs at the top: appending the next rows below the
    // old ones would miss it, so the click has to lead to a whole build.
    AddEntry(Entry(ekCost, KToday + 1, 5));
    page.MoreClick();
    ProcessQueued();
    EXPECT_EQ(page.Count(), 131);
    EXPECT_EQ(EntryRows().size(), 131u);
    EXPECT_EQ(EntryRows().front()->Value(), QStringLiteral("5,00 €"));
}

TEST_F(LogbookTest, ADataChangeKeepsTheScrollPlaceAndMakesOnlyTheRowsNearIt) {
    const QString car = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    for (int day = 0; day < 400; ++day)
        AddEntry(Entry(ekCost, KToday - day, 1));
    auto& page = ShowLogbook(ffDesktop, 1200);
    // Two more steps bring the rows from 120 to 360 and leave 40 entries unread, so that a build
    // after the change has a limit of its own to keep.
    for (int step = 0; step < 2; ++step) {
        page.MoreClick();
        ProcessQueued();
    }
    ASSERT_EQ(page.Shown(), 360);
    TKXScrollBox* box = page.Scroll();
    // Goes to the very bottom, where a build that fell back to the first 120 rows would have too
    // little content to hold the position.
    box->SetViewportPosition(QPointF(0, box->ContentBounds().height() - box->Height()));
    const QPointF place = box->ViewportPosition();
    ASSERT_GT(place.y(), 20000);

    // Lands at the top of the list, far above the view, so each row below it moves on by one entry
    // while the scroll position has to stay the same number.
    AddEntry(Entry(ekCost, KToday, 7));
    page.DataChanged();
    ProcessQueued();
    EXPECT_EQ(page.Shown(), 360);
    EXPECT_EQ(page.Count(), 401);
    EXPECT_EQ(box->ViewportPosition(), place);
    const std::vector<TKXPaintedListRow*> rows = EntryRows();
    EXPECT_LT(rows.size(), 60u);
    // The rows in view are there, in the order of the entries, each with the divider of a row that
    // follows another.
    const std::vector<TKXEntry> entries = Repo().Entries(car, KNoDate, KNoDate, {});
    // The view in the coordinates of the scrolled content. The bounds of the rows below are mapped
    // to the same content, so that the two can be intersected.
    const QRectF view(place, box->size());
    int inView = 0;
    for (TKXPaintedListRow* row : rows) {
        const QRectF bounds(row->mapTo(box->Content(), QPoint(0, 0)), row->size());
        inView += view.intersects(bounds) ? 1 : 0;
    }
    EXPECT_GE(inView, 12);
    ASSERT_FALSE(rows.empty());
    // With 360 rows shown the last one is entry 359, counted from 0. The view is at the bottom, so
    // this row has to be among those made.
    EXPECT_EQ(OpenedEntry(rows.back()), entries[359].Id);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Counts back from the last row shown: with 30 rows made, rows[0] is entry 359 - 29 = 330.
        // This holds only if the rows made follow each other without a gap, which the ids then
        // confirm.
        const size_t index = 359 - (rows.size() - 1 - i);
        EXPECT_EQ(OpenedEntry(rows[i]), entries[index].Id) << i;
        // The first row of a month's card has no divider.
        EXPECT_EQ(rows[i]->Divider(),
                  YearMonthKey(entries[index].Date) == YearMonthKey(entries[index - 1].Date))
            << i;
        if (i > 0) {
            EXPECT_GT(rows[i]->mapTo(box->Content(), QPoint(0, 0)).y(),
                      rows[i - 1]->mapTo(box->Content(), QPoint(0, 0)).y());
        }
    }

    // Scrolling up to the top makes the rows above, in place.
    box->SetViewportPosition(QPointF(0, 0));
    // Moving the view alone has to make these rows; no build and no queued work is run in between.
    const std::vector<TKXPaintedListRow*> top = EntryRows();
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(OpenedEntry(top.front()), entries[0].Id);
    EXPECT_FALSE(top.front()->Divider());
    EXPECT_LT(top.front()->mapTo(box->Content(), QPoint(0, 0)).y(), 300);
}

// Goes through three different reasons for an empty list, each with its own text: no vehicle, a
// vehicle without entries, and a filter that matches none of the entries there are.
TEST_F(LogbookTest, EmptyStates) {
    auto& none = ShowLogbook(ffDesktop, 1000);
    EXPECT_EQ(none.Subtitle(), QStringLiteral("0 Einträge"));
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Noch kein Fahrzeug")));
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Fahrzeug hinzufügen")));
    // Without a vehicle the first button leads to adding one, since an entry would have nothing to
    // belong to.
    Visible<TKXButton>().front()->Clicked();
    EXPECT_EQ(FShell.Calls.last(), QStringLiteral("push vehicle_edit new"));

    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    ShowLogbook(ffDesktop, 1000);
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Noch keine Einträge")));

    AddEntry(Entry(ekCost, KToday, 10));
    auto& page = ShowLogbook(ffDesktop, 1000);
    auto* chips = Visible<TKXSegmented>().front();
    // The vehicle has a cost but no trip, so the text has to speak of the selection and not claim
    // that there are no entries.
    chips->SetSelected(QStringLiteral("trip"));
    page.FilterChange(chips);
    ProcessQueued();
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Keine Einträge in dieser Auswahl")));
    EXPECT_EQ(page.Subtitle(), QStringLiteral("0 Einträge"));
    // Even when the filter hides everything, the last button on the page still offers a new entry.
    Visible<TKXButton>().back()->Clicked();
    EXPECT_EQ(FShell.Calls.last(), QStringLiteral("new entry"));
}

TEST_F(LogbookTest, DesktopSummaryColumnAndPhoneHeaderAction) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {{QStringLiteral("energy.diesel"), euLiter, 60}});
    AddEntry(Refuel(EncodeDate(2026, 8, 1), 1, QStringLiteral("energy.diesel"), 40, 1000, 70));
    const TKXEntry last =
        AddEntry(Refuel(EncodeDate(2026, 9, 1), 1, QStringLiteral("energy.diesel"), 30, 1500, 55));
    AddEntry(Entry(ekCost, EncodeDate(2026, 9, 3), 20));

    auto& desktop = ShowLogbook(ffDesktop, 1200);
    // The action for a new entry belongs to the header on the phone; the desktop page hands none
    // to it.
    EXPECT_TRUE(desktop.Actions().empty());
    QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Auswertung")));
    QStringList tiles;
    for (TKXKpi* tile : Visible<TKXKpi>())
        tiles << tile->Caption();
    EXPECT_EQ(tiles, QStringList({"Einträge", "Summe", "Ø Verbrauch", "Getankt"}));
    // Takes the kind rows of the summary column along with the entry rows, as the narrow column is
    // where a row could end up without a usable width.
    for (TKXPaintedListRow* row : Visible<TKXPaintedListRow>())
        EXPECT_GT(row->Width(), 200) << row->Title().toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("1 Eintrag"))); // the costs' line of the kind totals
    EXPECT_TRUE(texts.contains(QStringLiteral("2 Einträge")));
    // Newest first: the cost of 3 September, then the refuels of 1 September and 1 August. rows[1]
    // is therefore the entry kept in last.
    const std::vector<TKXPaintedListRow*> rows = EntryRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0]->Parts().Chevron.Shown);
    rows[1]->Clicked();
    EXPECT_EQ(FShell.Calls.last(), QStringLiteral("push entry_edit ") + last.Id);

    auto& phone = ShowLogbook(ffMobile, 400);
    ASSERT_EQ(phone.Actions().size(), 1u);
    EXPECT_EQ(phone.Actions().front()->Caption(), QStringLiteral("Neuer Eintrag"));
    texts = VisibleTexts();
    EXPECT_FALSE(texts.contains(QStringLiteral("Auswertung")));
    phone.Actions().front()->Clicked();
    EXPECT_EQ(FShell.Calls.last(), QStringLiteral("new entry"));
}

// Every refuel of the vehicle takes a worker: the rows and sums show at once, the consumption of the
// refuel rows made and the summary's fuel tiles once it is done; figures of data written since the
// build read it, or of a build since, are not shown.
TEST_F(LogbookTest, TheFuelFiguresArriveFromAWorker) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {{QStringLiteral("energy.diesel"), euLiter, 60}});
    AddEntry(Refuel(EncodeDate(2026, 8, 1), 1, QStringLiteral("energy.diesel"), 40, 1000, 70));
    AddEntry(Refuel(EncodeDate(2026, 9, 1), 1, QStringLiteral("energy.diesel"), 30, 1500, 55));
    AddEntry(Entry(ekCost, EncodeDate(2026, 9, 3), 20));
    // The texts under the amounts of the diesel rows, newest first. Other rows are skipped by
    // their title, so the list is empty when no refuel is shown.
    const auto refuelValues = [this] {
        QStringList values;
        for (TKXPaintedListRow* row : EntryRows())
            if (row->Title().startsWith(QStringLiteral("Diesel")))
                values << row->ValueSub();
        return values;
    };
    // Looked up anew at each use, so that no pointer taken before a build is used after it.
    const auto chips = [this] { return Visible<TKXSegmented>().front(); };
    TKXLogbookPage* page = nullptr;
    {
        // The worker waits for the store while the test holds its lock.
        const TKXStoreLock hold(Repo().Store());
        // Show and not ShowLogbook, which would wait for a worker that cannot go on while this
        // thread holds the lock.
        page = &Show<TKXLogbookPage>(ffDesktop, 1200);
        ProcessQueued();
        EXPECT_TRUE(page->ComputingFigures());
        EXPECT_EQ(EntryRows().size(), 3u);
        EXPECT_EQ(page->Subtitle(), QStringLiteral("3 Einträge"));
        // Until the figures are there, a refuel row shows its quantity, the same text as for a
        // refuel that has no consumption.
        EXPECT_EQ(refuelValues(), QStringList({"30,00 l", "40,00 l"}));
        // The fuel tiles are there from the start with a dash, so a pending figure differs from
        // one that is 0, whose tile is dropped. The sum, 70 + 55 + 20, needs no worker.
        EXPECT_EQ(KpiTexts(), QStringList({"Einträge=3", "Summe=145 €", "Ø Verbrauch=–", "Getankt=–"}));
        Screenshot(QStringLiteral("logbook_figures_pending_desktop_de"));
        // Written while the worker reads, not yet announced: its figures are not shown.
        AddEntry(Refuel(EncodeDate(2026, 10, 1), 1, QStringLiteral("energy.diesel"), 50, 2000, 90));
    }
    ASSERT_TRUE(WaitFor([page] { return !page->ComputingFigures(); }, 20000));
    ProcessQueued();
    // The refuel written meanwhile is in the rows and in the figures: 50 l over 500 km are 10.0,
    // and 80 l over the whole 1000 km give the average of 8.0. Count, sum and fuelled quantity
    // include it as well, so they all come from the same state of the data.
    EXPECT_EQ(refuelValues(), QStringList({"10,0 l/100 km", "6,0 l/100 km", "40,00 l"}));
    EXPECT_EQ(KpiTexts(), QStringList({"Einträge=4", "Summe=235 €", "Ø Verbrauch=8,0", "Getankt=120"}));

    // A build since (another filter) drops the figures of the one before.
    const auto runs = [page] {
        const QList<QObject*> children = page->children();
        return std::count_if(children.begin(), children.end(),
                             [](QObject* child) { return dynamic_cast<TKXBackgroundRun*>(child); });
    };
    {
        const TKXStoreLock hold(Repo().Store());
        page->Rebuild();
        EXPECT_TRUE(page->ComputingFigures());
        chips()->SetSelected(QStringLiteral("cost"));
        page->FilterChange(chips());
        ProcessQueued();
        EXPECT_FALSE(page->ComputingFigures()); // costs need no refuels
        // The run of the build before still waits for the lock, although the page no longer waits
        // for its figures.
        EXPECT_EQ(runs(), 1);
    }
    // With the lock released the old run ends and is removed. Checking after that shows that its
    // late figures change neither the tiles nor the rows of the cost filter.
    ASSERT_TRUE(WaitFor([&runs] { return runs() == 0; }, 20000));
    ProcessQueued();
    EXPECT_EQ(page->Filter(), QStringLiteral("cost"));
    EXPECT_EQ(KpiTexts(), QStringList({"Einträge=1", "Summe=20 €"}));
    EXPECT_TRUE(refuelValues().isEmpty());

    // A worker that fails leaves the next build to read the figures itself, which shows the failure.
    chips()->SetSelected(QStringLiteral("all"));
    {
        const TKXStoreLock hold(Repo().Store());
        page->FilterChange(chips());
        ProcessQueued();
        EXPECT_TRUE(page->ComputingFigures());
        // Closed while the lock is still held, so the worker cannot have read the refuels before
        // and is bound to meet a closed store.
        FStore.Store().Close();
    }
    ASSERT_TRUE(WaitFor([page] { return !page->ComputingFigures(); }, 20000));
    ProcessQueued();
    // One toast and no more: the failed run and the build that follows it may not both report.
    ASSERT_EQ(FShell.Toasts.size(), 1);
    EXPECT_TRUE(FShell.Toasts[0].startsWith(QStringLiteral("error: ")));
}

TEST_F(LogbookTest, ImportedTripsShowThePortalTitleAndBadge) {
    const QString car = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    TKXEntry trip = Entry(ekTrip, KToday, 0);
    trip.HasTrip = true;
    // Without the import the title would be made from this place, so the title expected below can
    // only come from the hook.
    trip.Trip.PlaceFrom = QStringLiteral("Köln");
    trip = AddEntry(trip);
    // The third hook returns the titles of imported trips by entry id for one vehicle. It holds
    // car and trip by reference, and the hooks are global, so they have to be taken back before
    // this test ends.
    SetGpsTripHooks({{}, {}, [&](const QString& vehicleId) {
                         QHash<QString, QString> trips;
                         if (vehicleId == car)
                             trips.insert(trip.Id, QStringLiteral("Pendelfahrt"));
                         return trips;
                     }});
    ShowLogbook(ffDesktop, 1200);
    // The page has read the titles by now; the rows checked below keep them without the hook.
    SetGpsTripHooks({});
    const std::vector<TKXPaintedListRow*> rows = EntryRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->Title(), QStringLiteral("Pendelfahrt"));
    EXPECT_TRUE(rows[0]->Parts().Badge.Shown);
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Trakkor")));
}

TEST_F(LogbookTest, StoreFailuresBecomeErrorToasts) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    for (int day = 0; day < 130; ++day)
        AddEntry(Entry(ekCost, KToday - day, 1));
    auto& page = ShowLogbook(ffDesktop, 1200);
    ASSERT_TRUE(FShell.Toasts.isEmpty());
    // The store goes away between the click and the queued work, then before a whole build.
    page.MoreClick();
    // The click has queued its work and read nothing yet, so the failure comes up in the queue,
    // where it has to end as a toast and not as an exception.
    FStore.Store().Close();
    ProcessQueued();
    ASSERT_EQ(FShell.Toasts.size(), 1);
    EXPECT_TRUE(FShell.Toasts[0].startsWith(QStringLiteral("error: ")));
    page.Rebuild();
    // Rebuild works at once, so its toast is there without running the queue, and a second failure
    // is reported again.
    EXPECT_EQ(FShell.Toasts.size(), 2);
}

TEST_F(LogbookTest, ScreenshotsWithTheSampleData) {
    AddDemo();
    // A workshop with a long name: its entries' rows name it in full, on the phone on a second line.
    for (TKXContact contact : Repo().Contacts())
        if (contact.Name == QStringLiteral("Autohaus Brenner GmbH")) {
            // The loop variable is a copy, so the longer name reaches the store through Save
            // alone.
            contact.Name = QStringLiteral("Autohaus Brenner GmbH & Co. KG Landshut");
            Repo().Save(contact);
        }
    TKXApp::Current().SetCurrentVehicleId(VehicleOfType("vt.car"));
    // Both languages are shown in both layouts, since a text that fits in one may be cut in the
    // other.
    for (const char* lang : {"de", "en"}) {
        SetLanguage(QString::fromLatin1(lang));
        ShowLogbook(ffDesktop, 1280);
        EXPECT_GT(EntryRows().size(), 10u);
        Screenshot(QStringLiteral("logbook_desktop_%1").arg(lang));
        // Lists the texts that do not fit their place, so an empty result means that none is cut.
        // This makes the loop more than a source of pictures.
        EXPECT_EQ(CutPageTexts(), "") << lang; // the painted rows among them
        ShowLogbook(ffMobile, 390);
        Screenshot(QStringLiteral("logbook_phone_%1").arg(lang));
        EXPECT_EQ(CutPageTexts(), "") << lang; // the filter chips, summary tiles and painted rows
    }
    // Set back before the last screenshot, whose name ends in de, and for the tests that run after
    // this one.
    SetLanguage(QStringLiteral("de"));
    TKXApp::Current().SetCurrentVehicleId(VehicleOfType("vt.tractor"));
    ShowLogbook(ffDesktop, 1280);
    Screenshot(QStringLiteral("logbook_desktop_tractor_de"));
}

} // namespace
} // namespace kx
