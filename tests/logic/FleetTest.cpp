/*
 * Checks the fleet overview from stored rows to finished figures: each database test writes
 * vehicles, entries, reminders or farm tank moves through the fixture, calls BuildFleet with a
 * year, the archived flag and a fixed day, and compares rows, groups, energy, deadlines and
 * refunds with sums worked out by hand. The mapping from energy key to kind is tested without a
 * database. The last test covers TKXFleetCache, which has to return the same object while nothing
 * changed and a new one after a change of data, language or arguments.
 */
#include "logic/Fleet.h"

#include "FiguresFixture.h"
#include "core/Lang.h"
#include "logic/FarmTank.h"

using namespace kx;
using namespace kx::test;

namespace {

// Passed to BuildFleet as today, so dormancy and due dates do not depend on the clock of the
// machine. Being in the middle of 2024, it leaves room for entries of the same year that lie after
// it.
const TDate KToday = Day(2024, 6, 30);

// GoogleTest constructs the fixture anew for each TEST_F, so vehicles of one test do not show up
// in the totals of another.
class Fleet : public TFiguresTest {
protected:
    // Sets a due date only and no counter reading, so the state of the reminder follows from the
    // distance between due and today.
    void AddDueReminder(const QString& vehicleId, const QString& title, TDate due) {
        TKXReminder reminder;
        reminder.VehicleId = vehicleId;
        reminder.Title = title;
        reminder.DueDate = due;
        Repo().Save(reminder);
    }

    // The pointer leads into fleet.Vehicles and is valid only as long as that fleet lives, so do
    // not pass a temporary. The first row with exactly this name is returned, nullptr if there is
    // none.
    static const TKXFleetVehicle* Row(const TKXFleet& fleet, const QString& name) {
        for (const TKXFleetVehicle& row : fleet.Vehicles)
            if (row.Name == name)
                return &row;
        return nullptr;
    }
};

} // namespace

// Pins the limit from both sides: 90 days without an entry are still fine, 91 make a vehicle
// dormant. Archived vehicles are left out of that list however old their last entry is.
TEST_F(Fleet, DormantVehicles) {
    const QString recent = AddVehicle(QStringLiteral("Recent"));
    const QString limit = AddVehicle(QStringLiteral("Limit"));
    const QString idle = AddVehicle(QStringLiteral("Idle"));
    AddVehicle(QStringLiteral("never"));
    const QString future = AddVehicle(QStringLiteral("Future"));
    const QString archived = AddVehicle(QStringLiteral("Archived"), {.Archived = true});
    AddEntry(recent, {.Date = KToday});
    // 90 days before 30 June is 1 April; the idle vehicle's entry is from 31 March, one day beyond
    // the limit.
    AddEntry(limit, {.Date = KToday - 90});
    AddEntry(idle, {.Date = KToday - 91});
    AddEntry(future, {.Date = KToday + 1}); // nothing on or before today
    AddEntry(archived, {.Date = Day(2020, 1, 1)});

    const TKXFleet fleet = BuildFleet(Repo(), 2024, true, KToday);
    EXPECT_EQ(fleet.VehicleCount, 6);
    // The archived vehicle is in the count of 6 because the flag is true, but does not count as
    // active.
    EXPECT_EQ(fleet.ActiveCount, 5);
    EXPECT_EQ(Row(fleet, QStringLiteral("Limit"))->DormantDays, 90);
    EXPECT_FALSE(Row(fleet, QStringLiteral("Limit"))->Dormant);
    EXPECT_EQ(Row(fleet, QStringLiteral("Recent"))->LastEntry, KToday);
    // An entry dated tomorrow does not count as the last one, so this vehicle is treated like one
    // without entries and gets -1 as its idle days.
    EXPECT_EQ(Row(fleet, QStringLiteral("Future"))->LastEntry, KNoDate);
    EXPECT_FALSE(Row(fleet, QStringLiteral("Archived"))->Dormant);

    QStringList dormant;
    for (const TKXFleetVehicle& row : fleet.Dormant)
        dormant << QStringLiteral("%1:%2").arg(row.Name).arg(row.DormantDays);
    // Without any entry first (by name, ignoring case), then the longest idle.
    EXPECT_EQ(dormant, (QStringList{"Future:-1", "never:-1", "Idle:91"}));
}

// Both overviews are built from the same rows, so the differences come from the archived flag
// alone.
TEST_F(Fleet, ArchivedVehiclesStayOutUnlessIncluded) {
    const QString active = AddVehicle(QStringLiteral("Golf"), {.TankEnergy = "energy.e5"});
    const QString archived =
        AddVehicle(QStringLiteral("Käfer"), {.TankEnergy = "energy.e5", .Archived = true});
    AddEntry(active, {.Date = Day(2024, 2, 1), .Kind = ekFuel, .Amount = 70, .Quantity = 40});
    AddEntry(archived, {.Date = Day(2024, 3, 1), .Kind = ekFuel, .Amount = 35, .Quantity = 20});
    // Lies outside 2024 and so adds nothing to the 105 below; its purpose is to bring 2021 into
    // the list of years.
    AddEntry(archived, {.Date = Day(2021, 3, 1), .Amount = 10});

    const TKXFleet without = BuildFleet(Repo(), 2024, false, KToday);
    EXPECT_EQ(without.VehicleCount, 1);
    EXPECT_EQ(without.CostYear, Money(70));
    // ASSERT rather than EXPECT, since the next line reads element 0 and must not run on an empty
    // list.
    ASSERT_EQ(without.Energy.size(), 1u);
    EXPECT_DOUBLE_EQ(without.Energy[0].Quantity, 40);
    EXPECT_EQ(FleetYears(Repo(), false), std::vector<int>{2024});

    const TKXFleet with = BuildFleet(Repo(), 2024, true, KToday);
    EXPECT_EQ(with.VehicleCount, 2);
    EXPECT_EQ(with.ActiveCount, 1);
    // 70 of the Golf and 35 of the archived car; the quantities add up the same way, 40 + 20 = 60,
    // over two fills in one energy row.
    EXPECT_EQ(with.CostYear, Money(105));
    EXPECT_DOUBLE_EQ(with.Energy[0].Quantity, 60);
    EXPECT_EQ(with.Energy[0].FillCount, 2);
    EXPECT_EQ(with.EnergyAmount, Money(105));
    // The years come newest first, and 2021 appears only here because just the archived car has an
    // entry in it.
    EXPECT_EQ(FleetYears(Repo(), true), (std::vector<int>{2024, 2021}));
}

// The costs of 2024 are 300 for the tractor, 200 each for alpha and Beta and 50 for the trailer,
// 750 together. The expectations on order, shares, groups and usage all derive from these four
// sums.
TEST_F(Fleet, RowsGroupsAndTotals) {
    const QString alpha = AddVehicle(QStringLiteral("alpha"));
    const QString beta = AddVehicle(QStringLiteral("Beta"));
    const QString tractor = AddVehicle(QStringLiteral("Traktor"), {.Type = "vt.tractor", .Counter = ckHours});
    const QString trailer =
        AddVehicle(QStringLiteral("Anhänger"), {.Type = "vt.trailer", .Counter = std::nullopt});
    AddEntry(alpha, {.Date = Day(2024, 1, 10), .Amount = 100, .Counter = 1000});
    AddEntry(alpha, {.Date = Day(2024, 3, 10), .Amount = 100, .Counter = 3000});
    AddEntry(beta, {.Date = Day(2024, 2, 10), .Amount = 200});
    AddEntry(beta, {.Date = Day(2023, 2, 10), .Amount = 50});
    AddEntry(tractor, {.Date = Day(2024, 1, 1), .Kind = ekService, .Amount = 300, .Counter = 100});
    // Costs nothing and lies after KToday, yet its reading counts: the hours of the year are 250 -
    // 100 = 150.
    AddEntry(tractor, {.Date = Day(2024, 12, 31), .Counter = 250});
    AddEntry(trailer, {.Date = Day(2024, 5, 5), .Amount = 50});

    const TKXFleet fleet = BuildFleet(Repo(), 2024, false, KToday);
    // Rows are expected with the highest cost first, 300, 200, 200, 50.
    QStringList order;
    for (const TKXFleetVehicle& row : fleet.Vehicles)
        order << row.Name;
    // Equal costs (alpha, Beta) by name without regard to case.
    EXPECT_EQ(order, (QStringList{"Traktor", "alpha", "Beta", "Anhänger"}));
    EXPECT_EQ(fleet.CostYear, Money(750));
    // Beta's 50 from 10 February 2023, which falls before 30 June of that year.
    EXPECT_EQ(fleet.CostPrevToDate, Money(50));
    EXPECT_TRUE(fleet.HasPrev);
    EXPECT_EQ(fleet.Split.Maintenance, Money(300));
    EXPECT_EQ(fleet.Split.Total, Money(750));
    // 300 of 750 is 40 percent. The expected value is written as a calculation so that it rounds
    // like a double.
    EXPECT_DOUBLE_EQ(Row(fleet, QStringLiteral("Traktor"))->SharePct, 300.0 / 750 * 100);
    // Months count from 0, so index 0 is January and holds alpha's entry of 10 January but not the
    // one of March.
    EXPECT_EQ(Row(fleet, QStringLiteral("alpha"))->MonthCosts[0], Money(100));
    // For the whole fleet the first index is the cost group and the second the month; the
    // tractor's service on 1 January lands here.
    EXPECT_EQ(fleet.MonthCosts[cgMaintenance][0], Money(300));

    ASSERT_EQ(fleet.Groups.size(), 3u);
    EXPECT_EQ(fleet.Groups[0].Group, vgCar);
    EXPECT_EQ(fleet.Groups[0].VehicleCount, 2);
    // Both cars, 200 + 200. The tractor and the trailer each form a group of their own.
    EXPECT_EQ(fleet.Groups[0].Amount, Money(400));
    EXPECT_EQ(fleet.Groups[1].Group, vgAgri);
    EXPECT_EQ(fleet.Groups[2].Group, vgTrailer);
    EXPECT_DOUBLE_EQ(fleet.Groups[2].SharePct, 50.0 / 750 * 100);

    // Hours add to the hours usage; a vehicle without counter only its count and cost.
    EXPECT_EQ(fleet.Usage[ckKm].VehicleCount, 2);
    EXPECT_DOUBLE_EQ(fleet.Usage[ckKm].Distance, 2000); // alpha's; Beta has no readings
    // 400 / 2000 = 0.2: the costs of both cars are divided by the distance, although Beta
    // contributed no distance. With alpha's 200 alone it would be 0.1.
    EXPECT_EQ(fleet.Usage[ckKm].CostPerUnit, Money(0.2));
    EXPECT_DOUBLE_EQ(fleet.Usage[ckHours].Distance, 150);
    // 300 / 150 hours.
    EXPECT_EQ(fleet.Usage[ckHours].CostPerUnit, Money(2));
    EXPECT_EQ(fleet.Usage[ckNone].VehicleCount, 1);
    EXPECT_EQ(fleet.Usage[ckNone].Cost, Money(50));
    EXPECT_DOUBLE_EQ(fleet.Usage[ckNone].Distance, 0);
    // Without a distance there is nothing to divide by, and the result has to be zero.
    EXPECT_TRUE(fleet.Usage[ckNone].CostPerUnit.IsZero());
}

// With a total of 0 every share would be 0 / 0. The comparisons with 0 would fail on a NaN, so
// they prove that the division is avoided, also for the change against a year without costs.
TEST_F(Fleet, ZeroCostsGiveNoShares) {
    AddEntry(AddVehicle(QStringLiteral("A")), {.Date = Day(2024, 1, 1)});
    AddVehicle(QStringLiteral("B"));
    const TKXFleet fleet = BuildFleet(Repo(), 2024, false, KToday);
    for (const TKXFleetVehicle& row : fleet.Vehicles)
        EXPECT_EQ(row.SharePct, 0);
    ASSERT_EQ(fleet.Groups.size(), 1u);
    EXPECT_EQ(fleet.Groups[0].SharePct, 0);
    EXPECT_EQ(fleet.ChangePct, 0);
}

// Quantities are converted before they are added: 10 US gallons are 37.85411784 litres and 10
// imperial gallons 45.4609 litres. Fills without an energy of their own take that of the vehicle's
// tank.
TEST_F(Fleet, EnergyByKindAndUnit) {
    const QString us =
        AddVehicle(QStringLiteral("Pickup"), {.TankEnergy = "energy.diesel", .TankUnit = euGallonUS});
    const QString uk =
        AddVehicle(QStringLiteral("Mini"), {.TankEnergy = "energy.e5", .TankUnit = euGallonUK});
    // The tank keeps the default unit, litres, and still the 30 are expected as kWh, because the
    // energy decides.
    const QString ev = AddVehicle(QStringLiteral("Stromer"), {.TankEnergy = "energy.ac"});
    const QString gas =
        AddVehicle(QStringLiteral("Gasser"), {.TankEnergy = "energy.biogas", .TankUnit = euKg});
    AddEntry(us, {.Date = Day(2024, 1, 1), .Kind = ekFuel, .Amount = 40, .Quantity = 10});
    AddEntry(uk, {.Date = Day(2024, 1, 2), .Kind = ekFuel, .Amount = 20, .Quantity = 10});
    AddEntry(ev, {.Date = Day(2024, 1, 3), .Kind = ekFuel, .Amount = 9, .Quantity = 30});
    AddEntry(gas, {.Date = Day(2024, 1, 4), .Kind = ekFuel, .Amount = 15, .Quantity = 12});
    // Another energy than the tank's biogas, but of the same kind: both fills share one gas row
    // with 12 + 4 = 16 kg and 15 + 5 = 20 in costs.
    AddEntry(gas,
             {.Date = Day(2024, 1, 5), .Kind = ekFuel, .Amount = 5, .Quantity = 4, .Energy = "energy.cng"});
    // The last day before the year begins; if it slipped in, the diesel row would show a second
    // fill.
    AddEntry(us, {.Date = Day(2023, 12, 31), .Kind = ekFuel, .Amount = 99, .Quantity = 99}); // other year
    // A refuel noted against a second tank the vehicle does not have: litres, by its own energy.
    AddEntry(ev, {.Date = Day(2024, 1, 6),
                  .Kind = ekFuel,
                  .Amount = 3,
                  .Quantity = 2,
                  .Energy = "energy.lpg",
                  .TankNr = 2});

    const TKXFleet fleet = BuildFleet(Repo(), 2024, false, KToday);
    // The rows are listed in the order BuildFleet must return them. It follows the kind and not
    // the amount, since LPG with 3 stands before gas with 20.
    struct Expected {
        TKXFleetEnergyKind kind;
        TKXEnergyUnit unit;
        double quantity;
        double amount;
        int fills;
    } expected[] = {
        {feDiesel, euLiter, 37.85411784, 40, 1},
        {fePetrol, euLiter, 45.4609, 20, 1},
        {feLpg, euLiter, 2, 3, 1},
        {feGas, euKg, 16, 20, 2},
        {feElectric, euKWh, 30, 9, 1},
    };
    ASSERT_EQ(fleet.Energy.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        // Adds the index to a failure message, as the checks in the loop look alike for each row.
        SCOPED_TRACE(i);
        EXPECT_EQ(fleet.Energy[i].Kind, expected[i].kind);
        EXPECT_EQ(fleet.Energy[i].EnergyUnit, expected[i].unit);
        // Gallons go through a floating point factor, so a small tolerance is allowed here, while
        // amounts must match exactly.
        EXPECT_NEAR(fleet.Energy[i].Quantity, expected[i].quantity, 1e-9);
        EXPECT_EQ(fleet.Energy[i].Amount, Money(expected[i].amount));
        EXPECT_EQ(fleet.Energy[i].FillCount, expected[i].fills);
    }
    // 40 + 20 + 3 + 20 + 9, the sum over the five rows.
    EXPECT_EQ(fleet.EnergyAmount, Money(92));
}

// A fill stored against a tank of the other kind counts in the unit of its own energy: the charge of
// the gallon pickup as kWh (not as 22.5 gallons of electricity), the diesel of the electric car as
// litres next to the pickup's gallons.
TEST_F(Fleet, AFillOfTheOtherKindCountsInItsOwnEnergysUnit) {
    const QString us =
        AddVehicle(QStringLiteral("Pickup"), {.TankEnergy = "energy.diesel", .TankUnit = euGallonUS});
    const QString ev = AddVehicle(QStringLiteral("Stromer"), {.TankEnergy = "energy.ac", .TankUnit = euKWh});
    AddEntry(us, {.Date = Day(2024, 1, 1), .Kind = ekFuel, .Amount = 40, .Quantity = 10});
    AddEntry(us,
             {.Date = Day(2024, 1, 2), .Kind = ekFuel, .Amount = 9, .Quantity = 22.5, .Energy = "energy.ac"});
    // Names no energy, so it counts as the tank's own: 40 kWh.
    AddEntry(ev, {.Date = Day(2024, 1, 3), .Kind = ekFuel, .Amount = 12, .Quantity = 40});
    AddEntry(
        ev, {.Date = Day(2024, 1, 4), .Kind = ekFuel, .Amount = 8, .Quantity = 5, .Energy = "energy.diesel"});

    const TKXFleet fleet = BuildFleet(Repo(), 2024, false, KToday);
    ASSERT_EQ(fleet.Energy.size(), 2u);
    EXPECT_EQ(fleet.Energy[0].Kind, feDiesel);
    // 10 US gallons from the pickup plus 5 litres from the electric car. Taking the 5 in the
    // pickup's unit would give about 56.8 instead.
    EXPECT_NEAR(fleet.Energy[0].Quantity, 37.85411784 + 5, 1e-9);
    EXPECT_EQ(fleet.Energy[0].FillCount, 2);
    EXPECT_EQ(fleet.Energy[1].Kind, feElectric);
    // 22.5 kWh charged by the pickup and 40 by the electric car, added without conversion.
    EXPECT_DOUBLE_EQ(fleet.Energy[1].Quantity, 62.5);
    EXPECT_EQ(fleet.Energy[1].FillCount, 2);
}

// A known key decides alone, whatever the unit: vegetable oil in kg stays diesel and LPG in kWh
// stays LPG. Upper and lower case make no difference. For a key it does not know, such as "own",
// the unit decides: kWh gives electric, kg gives gas, and litres or gallons give other.
TEST(FleetEnergyKinds, KindOfEnergyKeyAndUnit) {
    struct Row {
        const char* key;
        TKXEnergyUnit unit;
        TKXFleetEnergyKind kind;
    } rows[] = {
        {"energy.diesel", euLiter, feDiesel},
        {"ENERGY.HVO100", euLiter, feDiesel},
        {"energy.vegoil", euKg, feDiesel},
        {"energy.e10", euLiter, fePetrol},
        {"energy.alkylate", euLiter, fePetrol},
        {"energy.lpg", euKWh, feLpg},
        {"energy.lng", euLiter, feGas},
        {"energy.hydrogen", euLiter, feHydrogen},
        {"energy.dc", euLiter, feElectric},
        {"own", euKWh, feElectric},
        {"own", euKg, feGas},
        {"own", euLiter, feOther},
        {"", euGallonUS, feOther},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(FleetEnergyKindOf(QString::fromLatin1(row.key), row.unit), row.kind);
    }
    // The reverse direction: the unit in which a kind is totalled, whatever unit its fills were
    // noted in.
    EXPECT_EQ(EnergyUnitOfKind(feHydrogen), euKg);
    EXPECT_EQ(EnergyUnitOfKind(feElectric), euKWh);
    EXPECT_EQ(EnergyUnitOfKind(feLpg), euLiter);
}

// The deadlines of all vehicles form one list by due date. On the shared day Golf comes before
// polo.
TEST_F(Fleet, DeadlinesAcrossVehicles) {
    const QString golf = AddVehicle(QStringLiteral("Golf"));
    const QString polo = AddVehicle(QStringLiteral("polo"));
    AddDueReminder(golf, QStringLiteral("HU"), KToday - 1);
    AddDueReminder(polo, QStringLiteral("hu"), KToday - 1);
    AddDueReminder(polo, QStringLiteral("Ölwechsel"), KToday + 10);
    AddDueReminder(golf, QStringLiteral("Reifen"), KToday + 200);
    // Filled by hand because AddDueReminder sets no DoneAt. It would be overdue by 5 days, but as
    // it is done it must appear neither in the list nor in the counts.
    TKXReminder done;
    done.VehicleId = golf;
    done.Title = QStringLiteral("Erledigt");
    done.DueDate = KToday - 5;
    done.DoneAt = KToday - 5;
    Repo().Save(done);

    const TKXFleet fleet = BuildFleet(Repo(), 2024, false, KToday);
    QStringList order;
    for (const TKXFleetDeadline& deadline : fleet.Deadlines)
        order << deadline.VehicleName + u'/' + deadline.State.Title;
    EXPECT_EQ(order, (QStringList{"Golf/HU", "polo/hu", "polo/Ölwechsel", "Golf/Reifen"}));
    // The two from yesterday are due and the one in 10 days is soon. The one in 200 days is listed
    // but raises neither count.
    EXPECT_EQ(fleet.DueCount, 2);
    EXPECT_EQ(fleet.SoonCount, 1);
    // Each deadline also carries the counter kind and type of its vehicle, here the defaults of
    // TNewVehicleSpec.
    EXPECT_EQ(fleet.Deadlines[0].CounterKind, ckKm);
    EXPECT_EQ(fleet.Deadlines[0].TypeKey, QStringLiteral("vt.car"));
}

// Ordinary diesel alone must not bring up the refund, so the first overview is built before a
// flagged vehicle exists.
TEST_F(Fleet, AgriculturalDieselOfTheYear) {
    const QString car = AddVehicle(QStringLiteral("Golf"), {.TankEnergy = "energy.diesel"});
    AddEntry(car, {.Date = Day(2024, 1, 10), .Kind = ekFuel, .Amount = 70, .Quantity = 40});
    const TKXFleet none = BuildFleet(Repo(), 2024, false, KToday);
    EXPECT_FALSE(none.HasAgriDiesel);
    EXPECT_EQ(none.AgriDieselLiters, 0);
    EXPECT_TRUE(none.AgriDieselRefund.IsZero());

    // Gets no tank, and its refuel names no energy; the flag on the vehicle is enough for the
    // litres to count.
    const QString tractor = AddVehicle(QStringLiteral("Fendt"), {.Type = "vt.tractor", .AgriDiesel = true});
    AddEntry(tractor, {.Date = Day(2024, 1, 15), .Kind = ekFuel, .Amount = 1500, .Quantity = 1000});
    const TKXFleet flagged = BuildFleet(Repo(), 2024, false, KToday);
    EXPECT_TRUE(flagged.HasAgriDiesel);
    // Only the tractor's 1000 litres; the Golf's 40 stay out. The refund below is 1000 x 0.2148 =
    // 214.80.
    EXPECT_DOUBLE_EQ(flagged.AgriDieselLiters, 1000);
    EXPECT_EQ(flagged.AgriDieselRefund, Money(214.80));
}

// The car is not flagged for agricultural diesel and has no refuels. The withdrawal from the farm
// tank alone brings in its 500 litres, and 500 x 0.2148 = 107.40.
TEST_F(Fleet, FarmTankAloneBringsTheRefund) {
    const QString car = AddVehicle(QStringLiteral("Golf"));
    const QString tank = AddFarmTank(QStringLiteral("Hof"));
    AddMove(tank, Day(2024, 2, 1), fmWithdrawal, 500, car);
    const TKXFleet fleet = BuildFleet(Repo(), 2024, false, KToday);
    EXPECT_TRUE(fleet.HasAgriDiesel);
    EXPECT_DOUBLE_EQ(fleet.AgriDieselLiters, 500);
    EXPECT_EQ(fleet.AgriDieselRefund, Money(107.40));
}

// The checks build on each other: costs go from 100 to 150 to 300, so their order matters.
// Comparing two overviews compares the objects and not the figures, which is how a rebuild shows
// even when the numbers stay equal.
TEST_F(Fleet, CacheKeepsTheOverviewUntilSomethingItShowsChanged) {
    const QString golf = AddVehicle(QStringLiteral("Golf"));
    AddEntry(golf, {.Date = Day(2024, 3, 1), .Amount = 100});
    TKXReminder hu;
    hu.VehicleId = golf;
    // A template instead of a title, so the title has to be looked up in the current language when
    // the overview is built.
    hu.TemplateId = QStringLiteral("dl.hu");
    hu.DueDate = KToday - 1;
    Repo().Save(hu);
    TKXFleetCache cache;
    // The defaults repeat the first call exactly, so a test line varies one argument and leaves
    // the others alone.
    const auto overview = [&](int year = 2024, bool archived = false, TDate today = KToday) {
        return cache.Overview(Repo(), year, archived, today);
    };
    const auto first = overview();
    EXPECT_EQ(first->CostYear, Money(100));
    EXPECT_FALSE(Store().InTransaction()) << "its reads' transaction is over";
    EXPECT_EQ(overview(), first) << "nothing changed: the same overview";

    // Each thing the overview depends on builds it anew.
    EXPECT_NE(overview(2023), first);
    // Both results live until the end of the statement, so they cannot be the same object by a
    // reused address.
    EXPECT_NE(overview(2024, true), overview(2024, false));
    EXPECT_EQ(overview(2024, false, KToday + 1)->Today, KToday + 1);
    // Titles are part of the built overview; if the cache ignored the language, the German text
    // would remain. The test switches back to German afterwards.
    SetLanguage("en");
    EXPECT_EQ(overview()->Deadlines.at(0).State.Title, QStringLiteral("Periodic technical inspection"));
    SetLanguage("de");
    EXPECT_EQ(overview()->Deadlines.at(0).State.Title, QStringLiteral("Hauptuntersuchung (HU/Pickerl/MFK)"));

    AddEntry(golf, {.Date = Day(2024, 4, 1), .Amount = 50});
    EXPECT_EQ(overview()->CostYear, Money(150)) << "a write through the store";
    // A second connection to the same file. Its update does not pass through Store(), so the cache
    // has to notice the change in the database itself; doubling turns 150 into 300.
    TKXStore other(Store().FileName());
    ASSERT_TRUE(other.Open());
    other.Exec(QStringLiteral("UPDATE entry SET amount = amount * 2"));
    EXPECT_EQ(overview()->CostYear, Money(300)) << "a commit of another connection";

    // Rows of a pending transaction are shown but not kept: after the rollback they are gone again.
    const auto before = overview();
    // Inside the transaction the cache must neither return the old 300 nor keep the zero it shows,
    // since the rollback takes that back.
    Store().StartTransaction();
    Store().Exec(QStringLiteral("UPDATE entry SET amount = 0"));
    EXPECT_TRUE(overview()->CostYear.IsZero());
    EXPECT_TRUE(Store().InTransaction()) << "the caller's transaction stays open";
    Store().Rollback();
    EXPECT_EQ(overview()->CostYear, Money(300));
    EXPECT_NE(overview(), before) << "built again after the rollback";

    const auto kept = overview();
    // Drops what the cache holds, but kept still has its own hold on the overview and can be read
    // below.
    cache.Clear();
    EXPECT_NE(overview(), kept);
    EXPECT_EQ(kept->CostYear, Money(300)) << "a caller's overview outlives the cache's";
}
