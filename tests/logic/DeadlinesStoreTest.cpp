/*
 * Checks how stored vehicles, reminders and cost entries become the input of the inspection
 * calculation and the list of reminder states. Each test gets a fresh database with one saved car;
 * helpers add reminders and costs to it, and HuInputOf or ReminderStates reads them back. Vehicle
 * facts are taken from the object passed in, so tests change Vehicle in memory without saving it
 * again.
 */
#include "core/Migrate.h"
#include "core/Repo.h"
#include "logic/Deadlines.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TDate Ds(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

// Db must stay declared before Repo, because members are initialised in that order and Repo is
// built on Db.Store(). The clock stands at 10 May 2026, noon UTC.
struct DeadlinesStore : ::testing::Test {
    test::TFixedClock Clock{QDateTime(QDate(2026, 5, 10), QTime(12, 0), Qt::UTC)};
    test::TTempStore Db;
    TKXRepo Repo{Db.Store()};
    TKXVehicle Vehicle;

    // The schema has to exist before the first Save, and the vehicle is saved before any helper
    // links a row to its Id.
    DeadlinesStore() {
        MigrateSchema(Db.Store());
        Vehicle.VehicleTypeId = "vt.car";
        Vehicle.Name = "Testwagen";
        Repo.Save(Vehicle);
    }

    // A reminder counts as open while doneAt is KNoDate. The template id doubles as the title,
    // since these tests do not look at titles.
    void AddReminder(const char* templateId, TDate doneAt, TDate due = KNoDate, bool deleted = false) {
        TKXReminder r;
        r.VehicleId = Vehicle.Id;
        r.TemplateId = QString::fromLatin1(templateId);
        r.Title = QString::fromLatin1(templateId);
        r.DueDate = due;
        r.DoneAt = doneAt;
        r.Deleted = deleted;
        Repo.Save(r);
    }

    void AddCost(const char* category, TDate date, bool deleted = false) {
        TKXEntry e;
        e.VehicleId = Vehicle.Id;
        e.Kind = ekCost;
        e.Date = date;
        e.CategoryId = QString::fromLatin1(category);
        e.Deleted = deleted;
        Repo.SaveEntry(e);
    }
};

TEST_F(DeadlinesStore, LastInspectionIsTheLatestOfThreeSources) {
    Vehicle.LastInspection = Ds(2024, 1, 5);
    EXPECT_EQ(HuInputOf(Repo, &Vehicle).LastInspection, Ds(2024, 1, 5));

    // Two later dates are planted as traps: a deleted dl.hu of 1 September 2025 and a dl.sp one
    // day after it. Neither may count, which leaves 1 June 2024 as the latest.
    AddReminder("dl.hu", Ds(2024, 6, 1));
    AddReminder("dl.hu", Ds(2025, 9, 1), KNoDate, /*deleted=*/true);
    AddReminder("dl.sp", Ds(2025, 9, 2));
    EXPECT_EQ(HuInputOf(Repo, &Vehicle).LastInspection, Ds(2024, 6, 1));

    // Same idea for costs. The deleted entry and the one in another inspection category are both
    // later, yet 3 February 2025 must win.
    AddCost("cost.inspection.pickerl", Ds(2025, 2, 3));
    AddCost("cost.inspection.hu", Ds(2025, 12, 1), /*deleted=*/true);
    AddCost("cost.inspection.other", Ds(2025, 12, 2));
    EXPECT_EQ(HuInputOf(Repo, &Vehicle).LastInspection, Ds(2025, 2, 3));

    Vehicle.LastInspection = Ds(2026, 1, 1);
    EXPECT_EQ(HuInputOf(Repo, &Vehicle).LastInspection, Ds(2026, 1, 1));
}

TEST_F(DeadlinesStore, VehicleFactsBecomeTheInput) {
    Vehicle.Country = cAT;
    // The key is handed on in its original case, while the taxi flag asserted below shows that it
    // is recognised regardless of case.
    Vehicle.VehicleTypeId = "VT.CAR_TAXI";
    Vehicle.FirstReg = Ds(2020, 4, 1);
    // The national mass takes precedence, hence 2000 and not 2100. The technical one is used only
    // when the national one is 0, as the end of the test checks.
    Vehicle.MassTotalTech = 2100;
    Vehicle.MassTotalNat = 2000;
    Vehicle.Vmax = 180;
    Vehicle.EgClass = "M1";
    Vehicle.RentalSelf = false;
    Vehicle.RentalLongTerm = true; // without self-drive rental it means nothing
    Vehicle.AtReplacementPlate = true;
    Vehicle.Ambulance = true;
    Vehicle.PlateTypeId = "PK.HISTORIC";
    const TKXHuInput in = HuInputOf(Repo, &Vehicle);
    EXPECT_EQ(in.Country, cAT);
    EXPECT_EQ(in.VehicleTypeKey, "VT.CAR_TAXI");
    EXPECT_EQ(in.FirstRegistration, Ds(2020, 4, 1));
    EXPECT_EQ(in.MassTotalKg, 2000);
    EXPECT_EQ(in.VmaxKmh, 180);
    EXPECT_EQ(in.EgClass, "M1");
    EXPECT_TRUE(in.Taxi);
    EXPECT_TRUE(in.Ambulance);
    EXPECT_FALSE(in.RentalWithoutDriver);
    EXPECT_FALSE(in.RentalLongTerm);
    EXPECT_TRUE(in.AtReplacementPlate);
    EXPECT_EQ(in.PlateKind, pkHistoric);
    EXPECT_EQ(in.LastInspection, KNoDate);

    Vehicle.MassTotalNat = 0;
    EXPECT_EQ(HuInputOf(Repo, &Vehicle).MassTotalKg, 2100);
}

TEST_F(DeadlinesStore, SeasonMonthsAndPlateKinds) {
    struct TCase {
        const char* Plate;
        int From, To;
        TKXPlateKind Kind;
        int InputFrom;
    };
    // Season months turn a regular or empty plate type into a season plate, but leave a red one
    // red. A month outside the calendar such as 13 is passed on as 0, and an unknown plate key
    // counts as regular.
    const TCase cases[] = {
        {"pk.regular", 4, 10, pkSeason, 4},
        {"", 4, 10, pkSeason, 4},
        {"pk.red", 4, 10, pkRed, 4},
        {"pk.season", 0, 10, pkSeason, 0},
        {"pk.none", 0, 0, pkNone, 0},
        {"pk.short_term", 13, 2, pkShortTerm, 0},
        {"own-plate-kind", 0, 0, pkRegular, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Plate);
        Vehicle.PlateTypeId = QString::fromLatin1(c.Plate);
        Vehicle.SeasonFrom = c.From;
        Vehicle.SeasonTo = c.To;
        const TKXHuInput in = HuInputOf(Repo, &Vehicle);
        EXPECT_EQ(in.PlateKind, c.Kind);
        EXPECT_EQ(in.SeasonFromMonth, c.InputFrom);
    }
    // A null vehicle is allowed and gives an input with an empty type key.
    EXPECT_EQ(HuInputOf(Repo, nullptr).VehicleTypeKey, QString());
}

TEST_F(DeadlinesStore, ReminderStatesOfAVehicle) {
    AddReminder("dl.tacho", KNoDate, Ds(2026, 5, 20));
    AddReminder("dl.gas", KNoDate, Ds(2026, 5, 1));
    AddReminder("dl.uvv", Ds(2026, 1, 2), Ds(2026, 1, 1));
    AddReminder("dl.chain", KNoDate, Ds(2026, 4, 1), /*deleted=*/true);
    // The bool before the date asks for done reminders as well. Without it only dl.gas, overdue
    // since 1 May, and dl.tacho remain, the overdue one first. With it dl.uvv joins and makes
    // three; the deleted dl.chain stays out in both calls.
    const auto open = ReminderStates(Repo, Vehicle.Id, ckKm, false, Ds(2026, 5, 10), 0, 0);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].TemplateId, "dl.gas");
    EXPECT_EQ(open[0].Status, dsDue);
    EXPECT_EQ(open[1].TemplateId, "dl.tacho");
    EXPECT_EQ(ReminderStates(Repo, Vehicle.Id, ckKm, true, Ds(2026, 5, 10), 0, 0).size(), 3u);
}

} // namespace
} // namespace kx
