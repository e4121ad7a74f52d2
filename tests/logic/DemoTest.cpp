// The sample data set on a database: what one run writes, that a day fixes the values, the tyre
// history, the contact links and the removal that leaves the user's own data alone.
#include "logic/Demo.h"

#include "FiguresFixture.h"
#include "logic/Deadlines.h"
#include "logic/FarmTank.h"
#include "logic/Tires.h"

#include <algorithm>

using namespace kx;
using namespace kx::test;

namespace {

// The tables a sample run may write to. The removal and rollback tests count the live rows of
// each, so a table newly filled by the sample data belongs in this list.
const char* const KSampleTables[] = {
    "vehicle",  "counter",    "tank",    "entry",     "entry_service_item", "reminder",
    "tire_set", "tire_event", "contact", "farm_tank", "farm_tank_move"};

// The items of one run in "demo_ids": car, farm tank, tractor, motorcycle, trailer, four contacts.
struct TRun {
    // Farm holds the bare id, as Runs() cuts off the "farm:" prefix. Contacts keep their
    // "contact:" prefix, and the tests strip it with mid(8).
    QString Car, Farm, Tractor, Bike, Trailer;
    QStringList Contacts;
};

class Demo : public TFiguresTest {
protected:
    // Counts only rows not marked as deleted. The -1 stands for a query without a result, so it
    // cannot pass for an empty table. The table name goes in as text because SQL cannot bind it as
    // a parameter.
    int Live(const QString& table) {
        return static_cast<int>(Store().ScalarInt(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE deleted = 0").arg(table), {}, -1));
    }

    QString DemoIds() {
        return Store().ScalarStr(QStringLiteral("SELECT value FROM settings WHERE key = 'demo_ids'"), {},
                                 QString());
    }

    std::vector<TRun> Runs() {
        const QStringList items = SplitCommaText(DemoIds());
        std::vector<TRun> runs;
        // Each run appends nine items to the setting, so 18 items give the offsets 0 and 9. An
        // incomplete rest at the end is dropped instead of being read past the list.
        for (qsizetype i = 0; i + 9 <= items.size(); i += 9)
            runs.push_back({items[i], items[i + 1].mid(5), items[i + 2], items[i + 3], items[i + 4],
                            items.mid(i + 5, 4)});
        return runs;
    }

    // The live entries of a vehicle, oldest first.
    std::vector<TKXEntry> EntriesOf(const QString& vehicleId, TKXEntryKinds kinds = {}) {
        // The repository returns the newest entry first, hence the reversal. An empty set of kinds
        // means no filter.
        std::vector<TKXEntry> entries = Repo().Entries(vehicleId, KNoDate, KNoDate, kinds);
        std::reverse(entries.begin(), entries.end());
        return entries;
    }

    // Every value of the vehicle's entries but ids and time stamps, dates moved back by shift days;
    // sorted, since entries of one day and second have no fixed order.
    QStringList Signature(const QString& vehicleId, TKXEntryKinds kinds, int shift = 0) {
        QStringList lines;
        for (const TKXEntry& row : EntriesOf(vehicleId, kinds)) {
            // The row is loaded again with its details, because fuel data and service items are
            // part of the signature.
            const TKXEntry e = *Repo().EntryWithDetails(row.Id);
            // Subtracting shift maps a later run onto the earlier one: with 365, 5 May 2027 is
            // written as 5 May 2026. Money goes in as its raw value, so no formatting can hide a
            // difference. The three texts are passed in one call, which keeps a percent sign and
            // digit inside a title from being taken for a placeholder.
            QString line = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                               .arg(DateToIso(e.Date - shift))
                               .arg(e.Kind)
                               .arg(e.CounterValue, 0, 'f', 1)
                               .arg(e.Amount.Raw())
                               .arg(e.Title, e.CategoryId, e.PaymentId);
            if (e.HasFuel)
                line += QStringLiteral("|%1|%2|%3|%4|%5")
                            .arg(e.Fuel.Quantity, 0, 'f', 2)
                            .arg(e.Fuel.UnitPrice.Raw())
                            .arg(e.Fuel.MarketPrice.Raw())
                            .arg(e.Fuel.StationName, e.Fuel.EnergyId);
            for (const TKXServiceItem& item : e.ServiceItems)
                line += QStringLiteral("|%1=%2").arg(item.ItemId).arg(item.Price.Raw());
            lines << line;
        }
        lines.sort();
        return lines;
    }

    std::vector<TKXReminder> RemindersOf(const QString& vehicleId) { return Repo().Reminders(vehicleId); }

    // Returns the first reminder made from the template, or nothing, so a test can assert that it
    // exists before reading it.
    std::optional<TKXReminder> ReminderOf(const QString& vehicleId, const QString& templateKey) {
        for (const TKXReminder& reminder : RemindersOf(vehicleId))
            if (reminder.TemplateId == templateKey)
                return reminder;
        return std::nullopt;
    }

    TKXTireSet SetNamed(const QString& vehicleId, const QString& model) {
        for (const TKXTireSet& set : Repo().TireSets(vehicleId))
            if (set.Model == model)
                return set;
        // An ASSERT cannot be used in a function that returns a value. The failure is recorded and
        // the test goes on with an empty set.
        ADD_FAILURE() << "no tyre set " << model.toStdString();
        return {};
    }

    int LastStatusKind(const QString& setId) {
        int kind = -1;
        // Kept in a named variable because SortedEvents hands out pointers, and the events have to
        // outlive the loop that follows them.
        const std::vector<TKXTireEvent> events = Repo().TireEvents(setId);
        // Tread measurements and other events do not change where a set is, so they are skipped.
        // The last of the remaining events tells its present state; -1 means there was none.
        for (const TKXTireEvent* event : SortedEvents(events))
            if (event->Kind != tekTread && event->Kind != tekOther)
                kind = event->Kind;
        return kind;
    }
};

TEST(DemoCommaText, SplitsAndJoinsQuotedItems) {
    EXPECT_EQ(SplitCommaText(QString()), QStringList());
    // The empty item between the two commas is dropped, so four fields give three items.
    EXPECT_EQ(SplitCommaText(QStringLiteral("a,farm:b,,contact:c")),
              (QStringList{"a", "farm:b", "contact:c"}));
    // One plain item and one for each reason to quote: a blank, a comma and a quote character,
    // which is doubled inside the quotes. Splitting the joined text must give the same list again.
    const QStringList odd{"plain", "with blank", "with,comma", "with \"quote\""};
    EXPECT_EQ(JoinCommaText(odd),
              QStringLiteral("plain,\"with blank\",\"with,comma\",\"with \"\"quote\"\"\""));
    EXPECT_EQ(SplitCommaText(JoinCommaText(odd)), odd);
}

TEST_F(Demo, OneDayGivesTheSameValuesAnotherDayShiftsTheDates) {
    const TDate day = Day(2026, 5, 5);
    EXPECT_FALSE(HasDemoData(Repo()));
    // The return value is the number of entries written, which the checks below confirm twice:
    // against the table, and against the sum over the four vehicles.
    const int first = CreateDemoData(Repo(), day);
    const int second = CreateDemoData(Repo(), day + 0.75); // the time of day does not matter
    EXPECT_TRUE(HasDemoData(Repo()));
    EXPECT_EQ(first, second);
    EXPECT_GT(first, 100);

    const std::vector<TRun> runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    // Two runs with four vehicles each. A second run adds its own set and does not replace the
    // first.
    EXPECT_EQ(Live(QStringLiteral("vehicle")), 8);
    EXPECT_EQ(Live(QStringLiteral("entry")), 2 * first);
    int counted = 0;
    // Walks the vehicle fields of TRun through member pointers, comparing each vehicle with its
    // twin of the other run. Ids differ between the runs and are therefore left out of the
    // signature.
    for (const auto& pick : {&TRun::Car, &TRun::Tractor, &TRun::Bike, &TRun::Trailer}) {
        const QStringList a = Signature(runs[0].*pick, {});
        EXPECT_EQ(a, Signature(runs[1].*pick, {}));
        counted += static_cast<int>(a.size());
    }
    EXPECT_EQ(counted, first);

    // A year later (no 29 February in between): the same refuels, each on the same day a year later.
    const QStringList car = Signature(runs[0].Car, {ekFuel});
    // Both signatures are taken before the removal, since the entries they are read from are gone
    // afterwards.
    const QStringList tractor = Signature(runs[0].Tractor, {ekFuel});
    RemoveDemoData(Repo());
    const TDate later = Day(2027, 5, 5);
    CreateDemoData(Repo(), later);
    const TRun run = Runs().at(0);
    // later - day is 365, so the dates are moved back onto those of the first run before
    // comparing.
    EXPECT_EQ(Signature(run.Car, {ekFuel}, later - day), car);
    EXPECT_EQ(Signature(run.Tractor, {ekFuel}, later - day), tractor);
    // Without the shift the lists must differ. This proves that the signature really contains the
    // dates and that the two checks above are not empty.
    EXPECT_NE(Signature(run.Car, {ekFuel}), car);
}

TEST_F(Demo, RefuelsStayInsideTheirLimitsAndTheYearBeforeLastDependsOnTheDay) {
    struct TRow {
        const char* Name;
        TDate Today;
        bool InsuranceTwoYearsBack; // 2 January of Y - 2
        bool TaxTwoYearsBack;       // 20 March of Y - 2
        int BikeRefuels;            // -1: between 1 and 6
    };
    // The days sit on both sides of each limit. The sample history begins 26 months before today:
    // from 2 March 2026 that is 2 January 2024, so the insurance of that day is still in, and from
    // 3 March it is out. The tax of 20 March 2024 is likewise in on 20 May and out on 21 May. The
    // motorcycle has no refuel by 7 April and all six by the end of November.
    const TRow rows[] = {
        {"new year's day", Day(2026, 1, 1), true, true, 0},  {"2 March", Day(2026, 3, 2), true, true, 0},
        {"3 March", Day(2026, 3, 3), false, true, 0},        {"7 April", Day(2026, 4, 7), false, true, 0},
        {"20 May", Day(2026, 5, 20), false, true, -1},       {"21 May", Day(2026, 5, 21), false, false, -1},
        {"late autumn", Day(2026, 11, 30), false, false, 6},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Each row gets its own database, so the setting holds exactly one run and nothing from
        // the row before.
        TTempStore db;
        MigrateSchema(db.Store());
        TKXRepo repo(db.Store());
        CreateDemoData(repo, row.Today);
        const QStringList items = SplitCommaText(db.Store().ScalarStr(
            QStringLiteral("SELECT value FROM settings WHERE key = 'demo_ids'"), {}, {}));
        ASSERT_EQ(items.size(), 9);
        // Refuels of one vehicle, oldest first, so front() is the start of the history and back()
        // its end.
        const auto refuels = [&](const QString& id) {
            std::vector<TKXEntry> list = repo.Entries(id, KNoDate, KNoDate, {ekFuel});
            std::reverse(list.begin(), list.end());
            return list;
        };
        const std::vector<TKXEntry> car = refuels(items[0]);
        ASSERT_FALSE(car.empty());
        // The first refuel lies exactly on the start of the history, and the last one at least
        // three days before today. Together with the next check this bounds the end from both
        // sides: for 20 May the limit is 17 May, and the last refuel must be later than 26 April.
        EXPECT_EQ(car.front().Date, IncMonth(row.Today, -26));
        EXPECT_LE(car.back().Date, row.Today - 3);
        EXPECT_GT(car.back().Date + 21, row.Today - 3); // the next step would have passed the limit
        const std::vector<TKXEntry> tractor = refuels(items[2]);
        ASSERT_FALSE(tractor.empty());
        // The tractor's history is two months shorter than the car's and stops at least five days
        // before today.
        EXPECT_EQ(tractor.front().Date, IncMonth(row.Today, -24));
        EXPECT_LE(tractor.back().Date, row.Today - 5);

        const std::vector<TKXEntry> bike = refuels(items[3]);
        // On the two days in May the number is not fixed, so only the range of one to six is
        // checked.
        if (row.BikeRefuels >= 0)
            EXPECT_EQ(static_cast<int>(bike.size()), row.BikeRefuels);
        else
            EXPECT_TRUE(!bike.empty() && bike.size() <= 6);
        // Starting with March makes April the earliest month that passes. As each refuel must lie
        // in a later month than the one before, two in the same month fail.
        int lastMonth = 3;
        for (const TKXEntry& refuel : bike) {
            EXPECT_EQ(YearOf(refuel.Date), 2026);
            EXPECT_GT(MonthOf(refuel.Date), lastMonth); // at most one a month, April to September
            EXPECT_LE(MonthOf(refuel.Date), 9);
            EXPECT_GE(DayOf(refuel.Date), 8);
            EXPECT_LE(DayOf(refuel.Date), 19);
            EXPECT_LE(refuel.Date, row.Today);
            lastMonth = MonthOf(refuel.Date);
        }

        // Looks for a cost of the car with this title on exactly this day, by using the date as
        // both ends of the range.
        const auto has = [&](TDate date, const char* title) {
            for (const TKXEntry& e : repo.Entries(items[0], date, date, {ekCost}))
                if (e.Title == QLatin1String(title))
                    return true;
            return false;
        };
        // The year can be written out because each row's today lies in 2026, so two years back is
        // 2024.
        EXPECT_EQ(has(Day(2024, 1, 2), "Kfz-Versicherung (Vollkasko)"), row.InsuranceTwoYearsBack);
        EXPECT_EQ(has(Day(2024, 3, 20), "Kfz-Steuer"), row.TaxTwoYearsBack);
        // The entries of this year are written even when they lie ahead.
        EXPECT_TRUE(has(Day(2026, 1, 2), "Kfz-Versicherung (Vollkasko)"));
        EXPECT_TRUE(has(Day(2026, 3, 20), "Kfz-Steuer"));
    }
}

TEST_F(Demo, EveryTractorRefuelTakesItsDieselFromTheFarmTank) {
    const TDate today = Day(2026, 9, 14);
    CreateDemoData(Repo(), today);
    const TRun run = Runs().at(0);
    const std::vector<TKXEntry> refuels = EntriesOf(run.Tractor, {ekFuel});
    ASSERT_FALSE(refuels.empty());
    // Summed up here from the entries, to be compared with the balance that FarmTankBalance works
    // out from the tank's side.
    double litres = 0;
    for (const TKXEntry& refuel : refuels) {
        const TKXEntry e = *Repo().EntryWithDetails(refuel.Id);
        EXPECT_EQ(e.Fuel.FarmTankId, run.Farm);
        // The expected amount is computed with MulCurrency, so the comparison is exact to the
        // stored unit.
        EXPECT_EQ(e.Amount, MulCurrency(e.Fuel.UnitPrice, e.Fuel.Quantity));
        EXPECT_LE(e.Fuel.Quantity, 390);
        litres += e.Fuel.Quantity;
    }
    int deliveries = 0;
    QStringList withdrawn; // the refuels with a withdrawal, each as often as it has one
    for (const TKXFarmMove& move : Repo().FarmMoves(run.Farm, KNoDate, KNoDate)) {
        if (move.Kind == fmPurchase) {
            ++deliveries;
            EXPECT_EQ(move.Quantity, 3000);
        } else if (move.Kind == fmWithdrawal) {
            // A withdrawal and its refuel are two records of one event, joined by EntryId.
            // Vehicle, date, quantity and price have to agree, or the tank and the tractor would
            // tell different stories.
            EXPECT_EQ(move.VehicleId, run.Tractor);
            const TKXEntry e = *Repo().EntryWithDetails(move.EntryId);
            EXPECT_EQ(move.Date, e.Date);
            EXPECT_EQ(move.Quantity, e.Fuel.Quantity);
            EXPECT_EQ(move.Price, e.Fuel.UnitPrice);
            withdrawn << move.EntryId;
        }
    }
    EXPECT_EQ(deliveries, 7);
    QStringList refuelIds;
    for (const TKXEntry& refuel : refuels)
        refuelIds << refuel.Id;
    withdrawn.sort();
    refuelIds.sort();
    // Comparing the sorted lists, not just their lengths, finds a refuel without a withdrawal as
    // well as one that was booked twice.
    EXPECT_EQ(withdrawn, refuelIds);
    // Seven deliveries of 3000 make 21000, less what the tractor took. The small tolerance is for
    // the rounding of summed floating-point values.
    EXPECT_NEAR(FarmTankBalance(Repo(), run.Farm, today), 7 * 3000 - litres, 1e-6);
    const std::vector<TKXFarmMove> moves = Repo().FarmMoves(run.Farm, KNoDate, KNoDate);
    EXPECT_EQ(moves.front().DeliveryNote, QStringLiteral("LS-2024-100"));
    // 25 months before today, while the tractor's first refuel comes 24 months before. The tank is
    // therefore filled before anything is taken out. Moves come oldest first, unlike entries.
    EXPECT_EQ(moves.front().Date, Day(2024, 8, 14));
}

TEST_F(Demo, RemindersGoThroughTheTitleRuleAndTheTrailerIsOverdueAtOnce) {
    const TDate today = Day(2026, 9, 14);
    CreateDemoData(Repo(), today);
    const TRun run = Runs().at(0);
    struct TRow {
        QString Vehicle;
        const char* Template;
        const char* Given;
    };
    // The last column is the title as the sample data words it. The expected value is that text
    // sent through ReminderStoredTitle, so the row holds whether the rule replaces the title or
    // keeps it.
    const TRow rows[] = {
        {run.Car, "dl.tires_winter", "Winterreifen montieren"},
        {run.Car, "dl.inspection", "Inspektion mit Ölwechsel"},
        {run.Car, "dl.hu", "Hauptuntersuchung (HU)"},
        {run.Tractor, "dl.tractor_service", "Service alle 500 h"},
        {run.Tractor, "dl.hu", "Hauptuntersuchung (HU)"},
        {run.Bike, "dl.season_start", "Saisonstart"},
        {run.Trailer, "dl.hu", "Hauptuntersuchung (HU)"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Template);
        const std::optional<TKXReminder> reminder =
            ReminderOf(row.Vehicle, QString::fromLatin1(row.Template));
        // Stops the test when the reminder is missing, because the next line dereferences it.
        ASSERT_TRUE(reminder);
        EXPECT_EQ(reminder->Title,
                  ReminderStoredTitle(QString::fromLatin1(row.Template), QString::fromUtf8(row.Given)));
    }
    // An old standard title is stored as the template's name.
    EXPECT_EQ(ReminderOf(run.Car, "dl.hu")->Title, DeadlineTemplateName("dl.hu", false));
    // The exact counts make sure that there are no reminders on these two vehicles besides those
    // in the table.
    EXPECT_EQ(RemindersOf(run.Car).size(), 3u);
    EXPECT_EQ(RemindersOf(run.Tractor).size(), 2u);

    const TKXReminder trailer = *ReminderOf(run.Trailer, "dl.hu");
    // The trailer has no counter, so the status can come from the date alone, and it is overdue on
    // the very day the data is created.
    EXPECT_EQ(ReminderStateOf(trailer, ckNone, today, 0, 0).Status, dsDue);

    const double odometer = Repo().LastCounterValue(run.Car, QString());
    const double inspection = ReminderOf(run.Car, "dl.inspection")->DueCounter;
    EXPECT_EQ(std::fmod(inspection, 100), 0);
    // The target is 1785 km past the last reading, rounded to full hundreds, so it may be off by
    // up to 50. For example, 48230 gives 50015 and is stored as 50000. The extra 0.1 allows for
    // decimals in the reading.
    EXPECT_NEAR(inspection, odometer + 1785, 50.1);
    const double hours = Repo().LastCounterValue(run.Tractor, QString());
    const double service = ReminderOf(run.Tractor, "dl.tractor_service")->DueCounter;
    EXPECT_EQ(std::fmod(service, 500), 0);
    // The next full multiple of 500 hours that is not below the reading: 1240 hours lead to 1500.
    // The 0.05 lets a reading pass that is a rounding step above the multiple.
    EXPECT_TRUE(service >= hours - 0.05 && service < hours + 500);
}

TEST_F(Demo, ContactsAreLinkedToTheMatchingEntriesAndInsureCarAndTractor) {
    CreateDemoData(Repo(), Day(2026, 9, 14));
    CreateDemoData(Repo(), Day(2026, 9, 14)); // a second run links its own vehicles
    for (const TRun& run : Runs()) {
        ASSERT_EQ(run.Contacts.size(), 4);
        // Skips the eight characters of "contact:" to get the id. The position in the list
        // matters: car dealer, machine dealer, inspection, insurer.
        const auto contact = [&](int i) { return *Repo().LoadContact(run.Contacts[i].mid(8)); };
        EXPECT_EQ(contact(0).KindId, "ck.dealer");
        EXPECT_EQ(contact(0).CustomerNo, "K-4711");
        EXPECT_EQ(contact(1).KindId, "ck.dealer");
        EXPECT_EQ(contact(2).KindId, "ck.inspection");
        EXPECT_EQ(contact(3).KindId, "ck.insurer");
        EXPECT_EQ(contact(3).CustomerNo, "KH-4471-2298");
        const QString carDealer = contact(0).Id, machineDealer = contact(1).Id, insurer = contact(3).Id;

        int linked = 0;
        for (const QString& vehicle : {run.Car, run.Tractor, run.Bike, run.Trailer}) {
            for (const TKXEntry& e : EntriesOf(vehicle)) {
                SCOPED_TRACE(e.Title.toStdString());
                // Stays empty for entries that should have no contact, so the comparison below
                // also catches a link that is there by mistake.
                QString expected;
                if (vehicle == run.Car &&
                    (e.Title.startsWith("Inspektion") || e.Title.startsWith("Reifenwechsel")))
                    expected = carDealer;
                else if (vehicle == run.Tractor && e.Title.startsWith("Service"))
                    expected = machineDealer;
                else if ((vehicle == run.Car && e.Title.startsWith("Kfz-Versicherung")) ||
                         (vehicle == run.Tractor && e.Title.startsWith("Maschinenversicherung")))
                    expected = insurer;
                EXPECT_EQ(e.ContactId, expected);
                // Counting the links guards against titles that no longer match. Without the
                // count, entries lacking both an expected and an actual contact would pass
                // unnoticed.
                linked += expected.isEmpty() ? 0 : 1;
            }
        }
        // The two insurance entries depend on the chosen day: 26 months before 14 September 2026
        // is 14 July 2024, so only 2 January of 2025 and of 2026 fall into the history.
        EXPECT_EQ(linked,
                  2 + 1 + 2 + 1); // inspection and tyre change, service, insurance of two years, machinery
        EXPECT_EQ(Repo().LoadVehicle(run.Car)->InsurerId, insurer);
        EXPECT_EQ(Repo().LoadVehicle(run.Tractor)->InsurerId, insurer);
        EXPECT_EQ(Repo().LoadVehicle(run.Bike)->InsurerId, QString());
    }
}

TEST_F(Demo, RemovalTakesEverySampleRowAndOnlyTheUsersLinksToThem) {
    const QString own = AddVehicle(QStringLiteral("Eigener Passat"));
    RemoveDemoData(Repo()); // without the setting: nothing happens
    EXPECT_EQ(Live(QStringLiteral("vehicle")), 1);

    CreateDemoData(Repo(), Day(2026, 9, 14));
    CreateDemoData(Repo(), Day(2026, 9, 14));
    // Works on the second run, so the test would notice if removal handled only the first nine
    // items.
    const TRun run = Runs().at(1);
    const QString sampleContact = run.Contacts[0].mid(8);
    // The user links an own entry to a sample contact and adds an entry to a sample vehicle.
    TKXEntry linked = MakeEntry(own, {Day(2026, 9, 1), ekService, 120, "cost.maint", 50000});
    linked.Title = QStringLiteral("Ölwechsel");
    linked.ContactId = sampleContact;
    Repo().SaveEntry(linked);
    TKXVehicle ownVehicle = *Repo().LoadVehicle(own);
    // The second kind of link from the user's data to a sample contact: the insurer of a vehicle.
    // It has to be cleared in the same way as the contact of an entry.
    ownVehicle.InsurerId = run.Contacts[3].mid(8);
    Repo().Save(ownVehicle);
    // An entry the user adds to a sample vehicle belongs to that vehicle and is expected to go
    // with it.
    const QString onSample = AddEntry(run.Car, {Day(2026, 9, 10), ekCost, 30, "cost.care"});

    RemoveDemoData(Repo());
    EXPECT_FALSE(HasDemoData(Repo()));
    for (const char* table : KSampleTables) {
        SCOPED_TRACE(table);
        const QString name = QString::fromLatin1(table);
        // What remains is the user's own: one vehicle, one entry and one counter. In the other
        // tables nothing of the user's was written, so they must be empty.
        const int expected = name == "vehicle" || name == "entry" || name == "counter" ? 1 : 0;
        EXPECT_EQ(Live(name), expected);
    }
    // Removal marks rows as deleted and keeps them, which is why the entry can still be loaded.
    EXPECT_TRUE(Repo().LoadEntry(onSample)->Deleted);
    const TKXEntry kept = *Repo().LoadEntry(linked.Id);
    EXPECT_FALSE(kept.Deleted);
    // Only the link is cut. The entry itself stays live and keeps its title.
    EXPECT_EQ(kept.ContactId, QString());
    EXPECT_EQ(kept.Title, QStringLiteral("Ölwechsel"));
    EXPECT_EQ(Repo().LoadVehicle(own)->InsurerId, QString());

    RemoveDemoData(Repo()); // again: nothing more happens
    EXPECT_EQ(Live(QStringLiteral("vehicle")), 1);
}

TEST_F(Demo, AnInterruptedCreationLeavesNothing) {
    // The trigger makes the database reject the first contact, so creation fails at a defined
    // point without any special hook in the code under test.
    Store().Exec(QStringLiteral("CREATE TRIGGER refuse_contact BEFORE INSERT ON contact "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_THROW(CreateDemoData(Repo(), Day(2026, 9, 14)), EKXDatabase);
    EXPECT_FALSE(HasDemoData(Repo()));
    // Creation has to close its transaction on the way out of the exception. One left open would
    // swallow whatever is written next.
    EXPECT_FALSE(Store().InTransaction());
    for (const char* table : KSampleTables) {
        SCOPED_TRACE(table);
        // The tables are checked one by one, since rows written before the failing contact must be
        // rolled back too.
        EXPECT_EQ(Live(QString::fromLatin1(table)), 0);
    }
}

TEST_F(Demo, TheCarEndsOnItsNewestSummerSetWithTheWinterSetStored) {
    const TDate today = Day(2026, 9, 14);
    CreateDemoData(Repo(), today);
    const TRun run = Runs().at(0);
    // The test reads single sets by model name below; the count makes sure there is no fourth one.
    ASSERT_EQ(Repo().TireSets(run.Car).size(), 3u);
    const TKXTireSet oldest = SetNamed(run.Car, "Turanza T005");
    const TKXTireSet winter = SetNamed(run.Car, "WinterContact TS 870");
    const TKXTireSet newest = SetNamed(run.Car, "Primacy 4+");
    EXPECT_TRUE(newest.Active);
    EXPECT_FALSE(winter.Active);
    EXPECT_FALSE(oldest.Active);
    // The active flag and the event history are stored separately and have to agree: the active
    // set was last mounted, the winter set last put into storage.
    EXPECT_EQ(LastStatusKind(newest.Id), tekMount);
    EXPECT_EQ(LastStatusKind(winter.Id), tekStorage);
    EXPECT_EQ(winter.Storage, QStringLiteral("Reifenhotel Autohaus Brenner, Regal C-17"));
    EXPECT_EQ(winter.Note, QStringLiteral("Alufelgen 16\", RDKS-Sensoren"));
    EXPECT_TRUE(IsSetDisposed(Repo().TireEvents(oldest.Id)));

    // The last change is the tyre change entry, with its date and reading.
    const TKXEntry change = EntriesOf(run.Car, {ekService}).back();
    // Entries come oldest first, so this is the newest service entry. The checks below make sense
    // only if it is the tyre change.
    ASSERT_EQ(change.CategoryId, "cost.tire");
    const std::optional<TKXTireEvent> mount = TireEventOfEntry(Repo(), change.Id);
    ASSERT_TRUE(mount);
    // The mounting event is found through the entry's id, which ties the cost to the set that was
    // put on. Seven months before today is 14 February 2026.
    EXPECT_EQ(mount->TireSetId, newest.Id);
    EXPECT_EQ(mount->Date, IncMonth(today, -7));
    EXPECT_EQ(mount->CounterValue, change.CounterValue);

    for (const QString& vehicle : {run.Tractor, run.Bike, run.Trailer}) {
        const std::vector<TKXTireSet> sets = Repo().TireSets(vehicle);
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_TRUE(sets[0].Active);
    }
    EXPECT_EQ(Repo().TireSets(run.Tractor)[0].Size, QStringLiteral("600/70 R30 \u00b7 710/70 R42"));
    EXPECT_EQ(AddDemoTireSets(Repo(), today), 0); // every candidate has its sets already
}

TEST_F(Demo, TyreSetsGoToTheFirstVehicleOfEachSampleTypeOnly) {
    const TDate today = Day(2026, 9, 14);
    const QString car = AddVehicle(QStringLiteral("Erstes Auto"));
    const QString secondCar = AddVehicle(QStringLiteral("Zweites Auto"));
    TKXVehicle second = *Repo().LoadVehicle(secondCar);
    // The higher sort value puts this car behind the other one, so that it is clear which of the
    // two is the first.
    second.Sort = 5;
    Repo().Save(second);
    const QString van = AddVehicle(QStringLiteral("Transporter"), {.Type = QStringLiteral("vt.van")});
    const QString tractor = AddVehicle(QStringLiteral("Schlepper"), {.Type = QStringLiteral("vt.tractor")});
    const QString bike = AddVehicle(QStringLiteral("Motorrad"), {.Type = QStringLiteral("vt.motorcycle")});
    const QString trailer = AddVehicle(QStringLiteral("Anhänger"), {.Type = QStringLiteral("vt.trailer")});

    // Other types, farm tanks and ids of no vehicle are skipped.
    const QStringList ids{van, QStringLiteral("farm:") + car, QStringLiteral("kein-fahrzeug")};
    // The car has no sets yet, so the 0 cannot come from sets already present. An id with the
    // "farm:" prefix must not be taken for the vehicle behind it.
    EXPECT_EQ(SeedDemoTires(Repo(), &ids, today), 0);

    // Three sets for the car and one each for tractor, motorcycle and trailer. The van adds none,
    // as its type is not one of the sample types.
    EXPECT_EQ(AddDemoTireSets(Repo(), today), 3 + 1 + 1 + 1);
    EXPECT_EQ(Repo().TireSets(car).size(), 3u);
    EXPECT_EQ(Repo().TireSets(secondCar).size(), 0u);
    EXPECT_EQ(Repo().TireSets(van).size(), 0u);
    for (const QString& vehicle : {tractor, bike, trailer})
        EXPECT_EQ(Repo().TireSets(vehicle).size(), 1u);
    // Without readings every counter would lie below 0: it is 0.
    EXPECT_EQ(
        Store().ScalarInt(QStringLiteral("SELECT COUNT(*) FROM tire_event WHERE counter_value <> 0"), {}, -1),
        0);
    EXPECT_TRUE(SetNamed(car, "Primacy 4+").Active);
    // The second car still has no sets at this point. The 0 shows that a repeated call does not
    // move on to the next vehicle of the same type.
    EXPECT_EQ(AddDemoTireSets(Repo(), today), 0);
}

} // namespace
