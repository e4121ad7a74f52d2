/*
 * Checks the farm tank figures against a real store: balances from dated movements, the
 * agricultural diesel refund with its rates and minimum, the yearly statement, and the withdrawal
 * that mirrors a refuel from a farm tank. The tests write entries and movements through the
 * fixture or the repository and read the results back through FarmTankBalance, AgriDieselReport or
 * the stored movements. Saving an entry through the repository does not create its withdrawal;
 * SyncFarmWithdrawal does that in a second step and needs the entry to be stored first. Deleted
 * rows stay in their tables with a mark, so counts and balances concern live rows only.
 */
#include "logic/FarmTank.h"

#include "FiguresFixture.h"

#include <stdexcept>

using namespace kx;
using namespace kx::test;

namespace {

class FarmTank : public TFiguresTest {
protected:
    // Selects by entry id alone, without regard to kind or tank, so a withdrawal left behind in a
    // former tank would be counted as well.
    int LiveWithdrawals(const QString& entryId) {
        return static_cast<int>(Store().ScalarInt(
            QStringLiteral("SELECT COUNT(*) FROM farm_tank_move WHERE entry_id = :p0 AND deleted = 0"),
            {entryId}, -1));
    }
};

} // namespace

TEST_F(FarmTank, StockTakesCountFirstOnTheirDay) {
    const QString tank = AddFarmTank(QStringLiteral("Hof"));
    // The withdrawal is created before the stock-take of the same day, yet applies on top of it.
    AddMove(tank, Day(2024, 5, 2), fmWithdrawal, 50);
    // A stock-take sets the stock instead of adding to it. Taken first, it gives 1000 - 50 = 950;
    // in order of creation the withdrawal would be lost and the result would be 1000.
    AddMove(tank, Day(2024, 5, 2), fmInventory, 1000);
    EXPECT_DOUBLE_EQ(FarmTankBalance(Repo(), tank, Day(2024, 5, 2)), 950);
    AddMove(tank, Day(2024, 5, 3), fmPurchase, 500);
    // Asked again after a later purchase: a balance includes its own day but nothing after it, so
    // 2 May stays at 950 and 3 May gives 950 + 500 = 1450.
    EXPECT_DOUBLE_EQ(FarmTankBalance(Repo(), tank, Day(2024, 5, 2)), 950);
    EXPECT_DOUBLE_EQ(FarmTankBalance(Repo(), tank, Day(2024, 5, 3)), 1450);
    // Before the first movement the stock is 0, not an error.
    EXPECT_DOUBLE_EQ(FarmTankBalance(Repo(), tank, Day(2024, 5, 1)), 0);

    // A second tank has its own balance: 1000 + 500 = 1500, then 1500 - 1700 = -200. A negative
    // stock is reported as it is and not cut off at zero.
    const QString other = AddFarmTank(QStringLiteral("Feld"));
    AddMove(other, Day(2024, 1, 10), fmInventory, 1000);
    AddMove(other, Day(2024, 1, 11), fmPurchase, 500);
    AddMove(other, Day(2024, 1, 12), fmWithdrawal, 1700);
    EXPECT_DOUBLE_EQ(FarmTankBalance(Repo(), other, Day(2024, 1, 11)), 1500);
    EXPECT_DOUBLE_EQ(FarmTankBalance(Repo(), other, Day(2024, 1, 12)), -200); // more out than in
}

// Needs no store, as the rates depend on the date alone. The rows sit on both sides of each
// change: 29 February and 1 March 2024, the turn to 2025 and the turn to 2026. The last row shows
// that the rate of 2026 goes on applying in later years.
TEST(FarmTankRates, RatesAndPeriodsOfAYear) {
    struct Row {
        TDate date;
        double rate;
    } rows[] = {
        {Day(2022, 6, 1), 0.21480}, {Day(2023, 12, 31), 0.21480}, {Day(2024, 2, 29), 0.21480},
        {Day(2024, 3, 1), 0.12888}, {Day(2025, 1, 1), 0.06444},   {Day(2025, 12, 31), 0.06444},
        {Day(2026, 1, 1), 0.21480}, {Day(2031, 7, 1), 0.21480},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(DateToIso(row.date).toStdString());
        EXPECT_DOUBLE_EQ(AgriRefundRate(row.date), row.rate);
    }
    // For the year with two rates the single figure is the later one, in force from March to
    // December.
    EXPECT_DOUBLE_EQ(AgriRefundRateOfYear(2024), 0.12888);

    // Both ends of a period belong to it, and the second starts the day after the first ends, so
    // each day of 2024 falls under exactly one rate.
    const std::vector<TKXAgriDieselPeriod> periods = AgriRefundPeriods(2024);
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(periods[0].DateFrom, Day(2024, 1, 1));
    EXPECT_EQ(periods[0].DateTo, Day(2024, 2, 29));
    EXPECT_DOUBLE_EQ(periods[0].RateExact, 0.21480);
    EXPECT_EQ(periods[1].DateFrom, Day(2024, 3, 1));
    EXPECT_EQ(periods[1].DateTo, Day(2024, 12, 31));
    EXPECT_DOUBLE_EQ(periods[1].RateExact, 0.12888);
    // A rate that changes on 1 January does not split a year, so 2025 and 2026 have one period
    // each. Any day of such a year gives its rate; 1 June is used here.
    for (int year : {2022, 2023, 2025, 2026, 2027}) {
        SCOPED_TRACE(year);
        const std::vector<TKXAgriDieselPeriod> one = AgriRefundPeriods(year);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].DateFrom, Day(year, 1, 1));
        EXPECT_EQ(one[0].DateTo, Day(year, 12, 31));
        EXPECT_DOUBLE_EQ(one[0].RateExact, AgriRefundRate(Day(year, 6, 1)));
    }
}

TEST_F(FarmTank, RefundOfAYearWithTwoRates) {
    const QString tractor = AddVehicle(QStringLiteral("Fendt"), {.Type = "vt.tractor", .AgriDiesel = true});
    // One refuel of 1000 litres falls in each period of 2024: 1000 x 0.21480 = 214.80 and 1000 x
    // 0.12888 = 128.88, together 343.68.
    AddEntry(tractor, {.Date = Day(2024, 1, 15),
                       .Kind = ekFuel,
                       .Amount = 1500,
                       .Quantity = 1000,
                       .Energy = "energy.diesel"});
    AddEntry(tractor, {.Date = Day(2024, 4, 15),
                       .Kind = ekFuel,
                       .Amount = 1500,
                       .Quantity = 1000,
                       .Energy = "energy.diesel"});
    const TKXAgriDieselReport report = AgriDieselReport(Repo(), 2024);
    ASSERT_EQ(report.Periods.size(), 2u);
    EXPECT_DOUBLE_EQ(report.Periods[0].Liters, 1000);
    EXPECT_EQ(report.Periods[0].Refund, Money(214.80));
    EXPECT_DOUBLE_EQ(report.Periods[1].Liters, 1000);
    EXPECT_EQ(report.Periods[1].Refund, Money(128.88));
    EXPECT_EQ(report.Refund, Money(343.68));
    // The exact rate of a mixed year is refund by litres, 343.68 / 2000 = 0.17184, and is compared
    // with a tolerance because it comes from a division. The rate per litre shown next to it is
    // rounded to four decimals, 0.1718.
    EXPECT_NEAR(report.RateExact, 0.17184, 1e-12);
    EXPECT_EQ(report.RatePerLiter, Money(0.1718));
    EXPECT_DOUBLE_EQ(report.TotalLiters, 2000);
    EXPECT_FALSE(report.BelowMinimum);
    // Both refuels belong to one vehicle and make one line, although they fall into different
    // periods.
    ASSERT_EQ(report.Lines.size(), 1u);
    EXPECT_EQ(report.Lines[0].VehicleName, QStringLiteral("Fendt"));
}

TEST_F(FarmTank, RefundIsRoundedOnceFromTheExactSum) {
    // 0.006444 + 0.006444 = 0.012888 -> 0.01, while each period rounds up to 0.01.
    const QString tractor = AddVehicle(QStringLiteral("Deutz"), {.Type = "vt.tractor", .AgriDiesel = true});
    // The quantities are chosen so that both periods give the same tiny refund: 0.03 x 0.21480 and
    // 0.05 x 0.12888 are each 0.006444. Adding the rounded periods would give 0.02, so the total
    // may differ from the sum of the periods shown.
    AddEntry(tractor, {.Date = Day(2024, 2, 29), .Kind = ekFuel, .Quantity = 0.03});
    AddEntry(tractor, {.Date = Day(2024, 3, 1), .Kind = ekFuel, .Quantity = 0.05});
    const TKXAgriDieselReport report = AgriDieselReport(Repo(), 2024);
    EXPECT_EQ(report.Periods[0].Refund, Money(0.01));
    EXPECT_EQ(report.Periods[1].Refund, Money(0.01));
    EXPECT_EQ(report.Refund, Money(0.01));
}

// The minimum of 50.00 is compared with the rounded refund, and reaching it exactly is enough.
// 232.77 x 0.2148 = 49.998996 is under 50 before rounding but passes as 50.00, while 232.73 x
// 0.2148 = 49.990404 becomes 49.99 and stays below.
TEST_F(FarmTank, MinimumRefundRule) {
    struct Row {
        const char* name;
        double liters;
        double refund;
        bool below;
    } rows[] = {
        {"exactly 50.00", 232.77, 50.00, false}, // 49.9990 rounds to 50.00
        {"49.99", 232.73, 49.99, true},
        {"nothing at all", 0, 0, true},
    };
    int year = 2030; // one year per row, rate 0.21480 each
    const QString tractor = AddVehicle(QStringLiteral("Claas"), {.Type = "vt.tractor", .AgriDiesel = true});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Moves on before anything is written, so the rows use 2031 to 2033 and no report sees the
        // refuel of another row.
        ++year;
        // The empty row stores no refuel at all. Its report must still have one period and the
        // full rate, although there are no litres to divide by.
        if (row.liters > 0)
            AddEntry(tractor, {.Date = Day(year, 6, 1), .Kind = ekFuel, .Quantity = row.liters});
        const TKXAgriDieselReport report = AgriDieselReport(Repo(), year);
        EXPECT_EQ(report.Refund, Money(row.refund));
        EXPECT_EQ(report.BelowMinimum, row.below);
        EXPECT_EQ(report.Periods.size(), 1u);
        EXPECT_DOUBLE_EQ(report.RateExact, 0.2148);
    }
}

// The litres are distinct powers of two, so a wrong total tells which refuels were counted or
// missed. The four rows that count add up to 1 + 2 + 4 + 8 = 15.
TEST_F(FarmTank, WhichRefuelsCount) {
    // The id of this item says nothing about the fuel; only its name contains Diesel, and that
    // must be enough for its refuel to count.
    AddCatalogItem(QStringLiteral("energy"), QStringLiteral("own-guid-1"), {},
                   QStringLiteral("Eigener Diesel"));
    const QString flagged =
        AddVehicle(QStringLiteral("A Traktor"), {.Type = "vt.tractor", .AgriDiesel = true});
    const QString plain = AddVehicle(QStringLiteral("B Pkw"), {.Type = "vt.car"});
    const QString farm = AddFarmTank(QStringLiteral("Hoftank"));
    struct Row {
        const char* name;
        // Points to the local strings above, which outlive the loop.
        const QString* vehicle;
        TDate date;
        const char* energy;
        const char* farmTank;
        double liters;
        bool counts;
    } rows[] = {
        {"diesel", &flagged, Day(2025, 3, 1), "energy.diesel", "", 1, true},
        {"no energy", &flagged, Day(2025, 3, 2), "", "", 2, true},
        {"hvo", &flagged, Day(2025, 3, 3), "energy.hvo100", "", 4, true},
        {"own diesel item by its name", &flagged, Day(2025, 3, 4), "own-guid-1", "", 8, true},
        {"petrol", &flagged, Day(2025, 3, 5), "energy.e5", "", 16, false},
        {"vegetable oil before 2026", &flagged, Day(2025, 12, 31), "energy.vegoil", "", 32, false},
        {"unflagged vehicle", &plain, Day(2025, 3, 6), "energy.diesel", "", 64, false},
        {"other year", &flagged, Day(2024, 12, 31), "energy.diesel", "", 128, false},
    };
    // Summed from the rows marked as counting, so a new row needs no change to the checks below,
    // as long as it keeps to these two vehicles.
    double expected = 0;
    for (const Row& row : rows) {
        AddEntry(*row.vehicle, {.Date = row.date,
                                .Kind = ekFuel,
                                .Quantity = row.liters,
                                .Energy = QString::fromLatin1(row.energy),
                                .FarmTank = QString::fromLatin1(row.farmTank)});
        if (row.counts)
            expected += row.liters;
    }
    // A refuel from the farm tank is not read from the entries: its withdrawal counts instead, and a
    // withdrawal counts for the vehicle it names whatever that vehicle's flag.
    TKXEntry fromFarm = MakeEntry(plain, {.Date = Day(2025, 4, 1),
                                          .Kind = ekFuel,
                                          .Quantity = 256,
                                          .Energy = "energy.diesel",
                                          .FarmTank = farm});
    Repo().SaveEntry(fromFarm);
    // The withdrawal is made from the stored entry, so this has to follow SaveEntry. The vehicle
    // is the unflagged one on purpose.
    SyncFarmWithdrawal(Repo(), fromFarm);

    const TKXAgriDieselReport report = AgriDieselReport(Repo(), 2025);
    // One line per vehicle with counted litres. The second holds 256 and not 320, as the 64 litres
    // which the unflagged car took elsewhere stay out.
    ASSERT_EQ(report.Lines.size(), 2u);
    EXPECT_EQ(report.Lines[0].VehicleName, QStringLiteral("A Traktor"));
    EXPECT_DOUBLE_EQ(report.Lines[0].Liters, expected);
    EXPECT_EQ(report.Lines[1].VehicleName, QStringLiteral("B Pkw"));
    EXPECT_DOUBLE_EQ(report.Lines[1].Liters, 256);
    // 15 litres from entries and 256 from the withdrawal make 271. Had the farm refuel been read
    // from its entry as well, it would have been counted twice.
    EXPECT_DOUBLE_EQ(report.TotalLiters, expected + 256);
    EXPECT_DOUBLE_EQ(report.Withdrawals, 256);

    // Vegetable oil counts from 1 January 2026, one day after the row above that must not. The
    // report of 2026 holds nothing but these 10 litres.
    AddEntry(flagged, {.Date = Day(2026, 1, 1), .Kind = ekFuel, .Quantity = 10, .Energy = "energy.vegoil"});
    EXPECT_DOUBLE_EQ(AgriDieselReport(Repo(), 2026).TotalLiters, 10);
}

TEST_F(FarmTank, StatementStocksOfTheYear) {
    const QString north = AddFarmTank(QStringLiteral("Nord"));
    const QString south = AddFarmTank(QStringLiteral("Süd"));
    // Not flagged for agricultural diesel, yet its withdrawal makes a line below.
    const QString tractor = AddVehicle(QStringLiteral("Traktor"), {.Type = "vt.tractor"});
    // Dated before the year, so it belongs to the opening stock and not to the purchases.
    AddMove(north, Day(2024, 12, 1), fmPurchase, 3000);
    AddMove(north, Day(2025, 2, 1), fmWithdrawal, 400, tractor);
    AddMove(north, Day(2025, 6, 1), fmInventory, 2500); // counted: 100 l less than booked
    // The movements of the south tank test the edges of the year: 1 January counts as a purchase
    // of the year and not as opening stock, 31 December is still included, and 1 January 2026 is
    // out.
    AddMove(south, Day(2025, 1, 1), fmPurchase, 1000);
    AddMove(south, Day(2025, 12, 31), fmWithdrawal, 300);
    AddMove(south, Day(2026, 1, 1), fmPurchase, 5000);

    const TKXAgriDieselReport report = AgriDieselReport(Repo(), 2025);
    EXPECT_DOUBLE_EQ(report.OpeningStock, 3000);
    EXPECT_DOUBLE_EQ(report.Purchases, 1000);
    EXPECT_DOUBLE_EQ(report.Withdrawals, 700);
    // The statement adds up both tanks: 2500 as counted in the north and 1000 - 300 = 700 in the
    // south. Opening stock plus purchases less withdrawals would give 3300; the stock-take
    // accounts for the missing 100.
    EXPECT_DOUBLE_EQ(report.ClosingStock, 2500 + 700);
    // Only the withdrawal that names a vehicle makes a line.
    ASSERT_EQ(report.Lines.size(), 1u);
    EXPECT_DOUBLE_EQ(report.Lines[0].Liters, 400);
    EXPECT_EQ(report.Year, 2025);
}

// Takes one refuel through its changes: synced twice, moved to another tank, taken off the farm
// tank, put back and deleted. After each sync there is one live withdrawal or none, matching the
// entry as passed in.
TEST_F(FarmTank, RefuelKeepsExactlyOneLiveWithdrawal) {
    const QString tankA = AddFarmTank(QStringLiteral("A"));
    const QString tankB = AddFarmTank(QStringLiteral("B"));
    const QString tractor = AddVehicle(QStringLiteral("Traktor"), {.Type = "vt.tractor"});
    TKXEntry entry = MakeEntry(tractor, {.Date = Day(2025, 5, 5),
                                         .Kind = ekFuel,
                                         .Amount = 120,
                                         .Quantity = 80,
                                         .UnitPrice = 1.5,
                                         .FarmTank = tankA});
    Repo().SaveEntry(entry);
    SyncFarmWithdrawal(Repo(), entry);
    SyncFarmWithdrawal(Repo(), entry); // again: still one
    ASSERT_EQ(LiveWithdrawals(entry.Id), 1);
    EXPECT_DOUBLE_EQ(FarmTankBalance(Repo(), tankA, Day(2025, 12, 31)), -80);

    // Tank and quantity change together. The old withdrawal must not stay in tank A, whose balance
    // returns to 0, and tank B gets the new 60 litres, not the former 80.
    entry.Fuel.FarmTankId = tankB;
    entry.Fuel.Quantity = 60;
    Repo().SaveEntry(entry);
    SyncFarmWithdrawal(Repo(), entry);
    EXPECT_EQ(LiveWithdrawals(entry.Id), 1);
    EXPECT_DOUBLE_EQ(FarmTankBalance(Repo(), tankA, Day(2025, 12, 31)), 0);
    EXPECT_DOUBLE_EQ(FarmTankBalance(Repo(), tankB, Day(2025, 12, 31)), -60);
    // KNoDate on both sides leaves the range open, so a withdrawal under a wrong date would show
    // up here too.
    const std::vector<TKXFarmMove> moves = Repo().FarmMoves(tankB, KNoDate, KNoDate);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].Kind, fmWithdrawal);
    EXPECT_EQ(moves[0].VehicleId, tractor);
    EXPECT_EQ(moves[0].Price, Money(1.5));
    EXPECT_EQ(moves[0].Date, Day(2025, 5, 5));

    // From here on the entry is changed only in memory and not saved again. The sync goes by the
    // object it is given, while the stored row still names tank B.
    entry.Fuel.FarmTankId.clear();
    SyncFarmWithdrawal(Repo(), entry);
    EXPECT_EQ(LiveWithdrawals(entry.Id), 0);

    entry.Fuel.FarmTankId = tankA;
    SyncFarmWithdrawal(Repo(), entry);
    EXPECT_EQ(LiveWithdrawals(entry.Id), 1);
    // The entry still names tank A; the deleted mark alone must be enough to remove the
    // withdrawal.
    entry.Deleted = true;
    SyncFarmWithdrawal(Repo(), entry);
    EXPECT_EQ(LiveWithdrawals(entry.Id), 0);
}

TEST_F(FarmTank, SecondLiveWithdrawalOfAnEntryIsRemoved) {
    const QString tank = AddFarmTank(QStringLiteral("A"));
    const QString tractor = AddVehicle(QStringLiteral("Traktor"), {.Type = "vt.tractor"});
    TKXEntry entry =
        MakeEntry(tractor, {.Date = Day(2025, 5, 5), .Kind = ekFuel, .Quantity = 80, .FarmTank = tank});
    Repo().SaveEntry(entry);
    for (int i = 0; i < 2; ++i) { // as two devices might each have made one
        TKXFarmMove move;
        move.FarmTankId = tank;
        move.Date = entry.Date;
        move.Kind = fmWithdrawal;
        move.Quantity = 80;
        move.EntryId = entry.Id;
        // Saved directly as movements, past the sync, which would not create a second one.
        // Together they take 160 litres for a refuel of 80.
        Repo().Save(move);
    }
    // The sync keeps one of the two and removes the other, which brings the balance back to -80.
    SyncFarmWithdrawal(Repo(), entry);
    EXPECT_EQ(LiveWithdrawals(entry.Id), 1);
    EXPECT_DOUBLE_EQ(FarmTankBalance(Repo(), tank, Day(2025, 12, 31)), -80);
}

// The sync must not commit on its own: inside a caller's transaction its withdrawal stands or
// falls with the other steps.
TEST_F(FarmTank, WithdrawalJoinsTheCallersTransaction) {
    const QString tank = AddFarmTank(QStringLiteral("A"));
    const QString tractor = AddVehicle(QStringLiteral("Traktor"), {.Type = "vt.tractor"});
    TKXEntry entry =
        MakeEntry(tractor, {.Date = Day(2025, 5, 5), .Kind = ekFuel, .Quantity = 80, .FarmTank = tank});
    // Stored before the transaction begins, so the entry survives the rollback and the second sync
    // still finds it.
    Repo().SaveEntry(entry);
    EXPECT_THROW(RunInTransaction(Store(),
                                  [&] {
                                      SyncFarmWithdrawal(Repo(), entry);
                                      // Thrown after the sync has finished, so the withdrawal is
                                      // already written when the rollback comes.
                                      throw std::runtime_error("a later step of the caller fails");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(LiveWithdrawals(entry.Id), 0); // rolled back with the caller's work
    RunInTransaction(Store(), [&] { SyncFarmWithdrawal(Repo(), entry); });
    EXPECT_EQ(LiveWithdrawals(entry.Id), 1);
}

// A withdrawal refers to its entry by id, so one for an unsaved entry would point to nothing. The
// sync then does nothing and does not throw.
TEST_F(FarmTank, UnsavedEntryMakesNoWithdrawal) {
    const QString tank = AddFarmTank(QStringLiteral("A"));
    const QString tractor = AddVehicle(QStringLiteral("Traktor"), {.Type = "vt.tractor"});
    const TKXEntry entry =
        MakeEntry(tractor, {.Date = Day(2025, 5, 5), .Kind = ekFuel, .Quantity = 80, .FarmTank = tank});
    SyncFarmWithdrawal(Repo(), entry);
    EXPECT_TRUE(Repo().FarmMoves(tank, KNoDate, KNoDate).empty());
}

TEST_F(FarmTank, DeletingATankTakesItsMovementsAlongOrNothing) {
    const QString tank = AddFarmTank(QStringLiteral("Hof"));
    const QString other = AddFarmTank(QStringLiteral("Feld"));
    for (int day = 1; day <= 3; ++day)
        AddMove(tank, Day(2025, 5, day), fmPurchase, 100);
    AddMove(other, Day(2025, 5, 1), fmPurchase, 100);

    // A failing tank update after the movements were deleted undoes them too.
    Store().Exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON farm_tank "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_ANY_THROW(DeleteFarmTankWithMoves(Repo(), tank));
    // FarmMoves returns live movements only, so three rows here mean that none kept a deleted
    // mark.
    EXPECT_EQ(Repo().FarmMoves(tank, KNoDate, KNoDate).size(), 3u);
    EXPECT_FALSE(Repo().LoadFarmTank(tank)->Deleted);

    // Has to go before the second attempt, which updates the same table and would be refused
    // again.
    Store().Exec(QStringLiteral("DROP TRIGGER refuse"));
    DeleteFarmTankWithMoves(Repo(), tank);
    // A deleted tank can still be loaded by its id and carries the mark, whereas its movements no
    // longer appear in the list.
    EXPECT_TRUE(Repo().LoadFarmTank(tank)->Deleted);
    EXPECT_TRUE(Repo().FarmMoves(tank, KNoDate, KNoDate).empty());
    // The movement of the other tank, dated like one of the deleted ones, must remain.
    EXPECT_EQ(Repo().FarmMoves(other, KNoDate, KNoDate).size(), 1u);
}
