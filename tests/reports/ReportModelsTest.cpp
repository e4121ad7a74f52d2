// The report models checked by their figures, without drawing: the vehicle file's logbook rows and sums
// (litres and kWh kept apart, the period bounds counted), the agricultural diesel statement's rate
// periods, machines and farm tank stocks (the last day of a period counted), and the fleet report's
// totals.
#include "reports/ReportModels.h"

#include "core/Format.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ChargeOnFuelCar.h"
#include "tests/support/FillsWithoutReading.h"
#include "tests/support/HoursCounterTruck.h"

namespace kx {
namespace {

using namespace kx::test;

// Adds shorthands for the report builders and agricultural records to the shared fixture.
// GoogleTest constructs a new fixture object for every TEST_F, so a test sees no records saved by
// another one.
class ReportModels : public TReportTest {
protected:
    // Builds the model as of the fixture's fixed day, 14 March 2025. The bounds go to the logbook,
    // and KNoDate leaves that side open, so a call with just the vehicle id takes in its whole
    // history. The names object lives only until the model is returned.
    TKXVehicleFileModel VehicleModel(const QString& vehicleId, TDate from = KNoDate, TDate to = KNoDate) {
        TKXVehicleReportOptions options = TKXVehicleReportOptions::Defaults(Today());
        options.LogFrom = from;
        options.LogTo = to;
        TKXReportNames names(&Catalog());
        return BuildVehicleFileModel(Repo(), names, vehicleId, options, Today());
    }
    // AddVehicle has already saved the record and given it an id, so the second Save updates that
    // vehicle instead of adding another. The statement later shows the plate as the machine's
    // Ident, while the farm tank's moves show the name.
    TKXVehicle Tractor() {
        TKXVehicle v = AddVehicle(QStringLiteral("Fendt"), ckHours, QStringLiteral("vt.tractor"));
        v.AgriDiesel = true;
        v.Plate = QStringLiteral("LA-X 7");
        Repo().Save(v);
        return v;
    }
    // Litres are passed as a positive number for a withdrawal too; the kind decides the direction.
    // For fmInventory the number is the level found in the tank, not a change to it. The vehicle
    // stays empty for moves that belong to no machine.
    void Move(const QString& tankId, TKXFarmMoveKind kind, TDate date, double litres,
              const QString& vehicle = {}) {
        TKXFarmMove move;
        move.FarmTankId = tankId;
        move.Kind = kind;
        move.Date = date;
        move.Quantity = litres;
        move.VehicleId = vehicle;
        Repo().Save(move);
    }
};

// Two energies in one vehicle must give two sums. The entries are saved out of date order so that
// the row checks below also prove the sorting.
TEST_F(ReportModels, VehicleFileKeepsLitresAndKilowattHoursApart) {
    const TKXVehicle v = AddVehicle(QStringLiteral("Hybrid"));
    TKXTank battery;
    battery.VehicleId = v.Id;
    // AddVehicle has taken tank number 1 for diesel, so the battery needs its own number, which
    // the charge further down names as its tank.
    battery.Nr = 2;
    battery.EnergyId = QStringLiteral("energy.ac");
    Repo().Save(battery);
    AddRefuel(v.Id, EncodeDate(2025, 1, 20), 40, 70, 1000);
    AddRefuel(v.Id, EncodeDate(2025, 1, 10), 30, 50, 900);
    AddRefuel(v.Id, EncodeDate(2025, 1, 25), 11, 6, 1100, QStringLiteral("energy.ac"), 2);
    TKXEntry oil = MakeEntry(v.Id, ekService, EncodeDate(2025, 1, 15), 90, QStringLiteral("Ölwechsel"));
    oil.CategoryId = QStringLiteral("cost.maint");
    Repo().SaveEntry(oil);

    const TKXVehicleFileModel model = VehicleModel(v.Id);
    const TKXLogbookModel& log = model.Logbook;
    ASSERT_EQ(log.Count(), 4);
    // 70 + 50 + 6 + 90 = 216: money is added across energies and services, unlike the quantities.
    EXPECT_EQ(log.AmountSum, CurrencyFromDouble(2, 216));
    ASSERT_EQ(log.Quantities.size(), 2u);
    EXPECT_EQ(log.Quantities[0].Unit, euLiter); // the oldest refuel comes first
    // 40 + 30 litres; the 11 kWh of the charge must not raise this to 81.
    EXPECT_DOUBLE_EQ(log.Quantities[0].Quantity, 70);
    EXPECT_EQ(log.Quantities[1].Unit, euKWh);
    EXPECT_DOUBLE_EQ(log.Quantities[1].Quantity, 11);
    // With two units there is no one figure to show, so the model answers null and a caller has to
    // go through Quantities.
    EXPECT_EQ(log.SingleQuantity(), nullptr);
    EXPECT_EQ(log.Rows.front().Date, EncodeDate(2025, 1, 10));
    EXPECT_EQ(log.Rows.back().Unit, euKWh);
    EXPECT_DOUBLE_EQ(log.Rows.back().Reading, 1100);
    // The service of 15 January falls between the refuels of the 10th and the 20th, hence index 1.
    // The title and the category name are joined, the latter in German because the fixture sets
    // that language.
    EXPECT_EQ(log.Rows[1].Description, QStringLiteral("Ölwechsel · Wartung & Inspektion"));
    EXPECT_DOUBLE_EQ(log.Rows[1].Quantity, 0);
    // Every entry lies in 2025, the year of the report, so the sum over the categories, the year's
    // cost and the logbook's amount must all come to 216.
    EXPECT_EQ(model.CategorySum, model.Insights.CostYear);
    EXPECT_EQ(model.CategorySum, CurrencyFromDouble(2, 216));
}

// A refuel stored against the battery of an electric car counts in litres, apart from its charges.
TEST_F(ReportModels, VehicleFileCountsAFillInItsOwnEnergysUnit) {
    const TKXVehicle v = AddElectricCarWithADieselRefuel();

    // The unit must follow the energy stored with the fill, not the tank it was booked on: the
    // tank says kWh for all three rows, yet the last one is diesel.
    const TKXLogbookModel log = VehicleModel(v.Id).Logbook;
    ASSERT_EQ(log.Count(), 3);
    EXPECT_EQ(log.Rows[0].Unit, euKWh);
    EXPECT_EQ(log.Rows[2].Unit, euLiter);
    ASSERT_EQ(log.Quantities.size(), 2u);
    EXPECT_EQ(log.Quantities[0].Unit, euKWh);
    // 40 + 45 from the two charges. Adding the stray 5 litres would give 90.
    EXPECT_DOUBLE_EQ(log.Quantities[0].Quantity, 85);
    EXPECT_EQ(log.Quantities[1].Unit, euLiter);
    EXPECT_DOUBLE_EQ(log.Quantities[1].Quantity, 5);
    EXPECT_EQ(log.SingleQuantity(), nullptr);
}

// The key figures field by field; doubles to the last few bits, as both sides add in the same order.
void ExpectSameInsights(const TKXInsights& a, const TKXInsights& b) {
    // The checks on single values use EXPECT so that one run reports every field that differs. A
    // new field of TKXInsights needs a line here, or a difference in it goes unnoticed.
    EXPECT_EQ(a.Found, b.Found);
    EXPECT_EQ(a.CounterKind, b.CounterKind);
    EXPECT_EQ(a.EnergyUnit, b.EnergyUnit);
    EXPECT_EQ(a.EnergyId, b.EnergyId);
    EXPECT_DOUBLE_EQ(a.CurrentCounter, b.CurrentCounter);
    EXPECT_EQ(a.EntryCount, b.EntryCount);
    EXPECT_EQ(a.YearEntryCount, b.YearEntryCount);
    EXPECT_EQ(a.CostYear, b.CostYear);
    EXPECT_EQ(a.CostYearToDate, b.CostYearToDate);
    EXPECT_EQ(a.CostPrevToDate, b.CostPrevToDate);
    EXPECT_EQ(a.HasPrev, b.HasPrev);
    EXPECT_DOUBLE_EQ(a.ChangePct, b.ChangePct);
    EXPECT_EQ(a.Split.Energy, b.Split.Energy);
    EXPECT_EQ(a.Split.Maintenance, b.Split.Maintenance);
    EXPECT_EQ(a.Split.Fixed, b.Split.Fixed);
    EXPECT_EQ(a.Split.Other, b.Split.Other);
    EXPECT_DOUBLE_EQ(a.Distance, b.Distance);
    EXPECT_DOUBLE_EQ(a.Forecast, b.Forecast);
    EXPECT_DOUBLE_EQ(a.DailyRate, b.DailyRate);
    EXPECT_EQ(a.CostPerUnit, b.CostPerUnit);
    EXPECT_EQ(a.EnergyPerUnit, b.EnergyPerUnit);
    EXPECT_DOUBLE_EQ(a.AvgConsumption, b.AvgConsumption);
    EXPECT_DOUBLE_EQ(a.AvgConsumptionYear, b.AvgConsumptionYear);
    EXPECT_DOUBLE_EQ(a.RecentMin, b.RecentMin);
    EXPECT_DOUBLE_EQ(a.RecentMax, b.RecentMax);
    EXPECT_EQ(a.RecentCount, b.RecentCount);
    // ASSERT guards the loop, which indexes both lists by the size of the first. A failure returns
    // from this helper alone; the calling test carries on. The same holds for the categories and
    // reminders below.
    ASSERT_EQ(a.Intervals.size(), b.Intervals.size());
    for (std::size_t i = 0; i < a.Intervals.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.Intervals[i].FromId, b.Intervals[i].FromId);
        EXPECT_EQ(a.Intervals[i].ToId, b.Intervals[i].ToId);
        EXPECT_DOUBLE_EQ(a.Intervals[i].Quantity, b.Intervals[i].Quantity);
        EXPECT_DOUBLE_EQ(a.Intervals[i].Value, b.Intervals[i].Value);
        EXPECT_EQ(a.Intervals[i].Method, b.Intervals[i].Method);
        EXPECT_EQ(a.Intervals[i].Valid, b.Intervals[i].Valid);
        EXPECT_EQ(a.Intervals[i].Outlier, b.Intervals[i].Outlier);
    }
    EXPECT_EQ(a.LastFuel.Found, b.LastFuel.Found);
    EXPECT_EQ(a.LastFuel.EntryId, b.LastFuel.EntryId);
    EXPECT_DOUBLE_EQ(a.LastFuel.Quantity, b.LastFuel.Quantity);
    EXPECT_EQ(a.LastFuel.EnergyId, b.LastFuel.EnergyId);
    // Money is compared exactly and as a whole, while the distances are doubles and need the
    // tolerant comparison month by month.
    EXPECT_EQ(a.MonthCosts, b.MonthCosts);
    for (int month = 0; month < 12; ++month)
        EXPECT_DOUBLE_EQ(a.MonthDistance[month], b.MonthDistance[month]) << month;
    ASSERT_EQ(a.Categories.size(), b.Categories.size());
    for (std::size_t i = 0; i < a.Categories.size(); ++i) {
        EXPECT_EQ(a.Categories[i].CategoryKey, b.Categories[i].CategoryKey);
        EXPECT_EQ(a.Categories[i].Amount, b.Categories[i].Amount);
        EXPECT_DOUBLE_EQ(a.Categories[i].SharePct, b.Categories[i].SharePct);
    }
    ASSERT_EQ(a.Reminders.size(), b.Reminders.size());
    for (std::size_t i = 0; i < a.Reminders.size(); ++i) {
        EXPECT_EQ(a.Reminders[i].Id, b.Reminders[i].Id);
        EXPECT_EQ(a.Reminders[i].Status, b.Reminders[i].Status);
        EXPECT_DOUBLE_EQ(a.Reminders[i].SortKey, b.Reminders[i].SortKey);
    }
}

// The vehicle file of all entries takes its key figures from the entries it read for the logbook; they
// must be those of the key-figure rule itself, whatever the fills, units, categories and years.
TEST_F(ReportModels, VehicleFileKeyFiguresAreThoseOfTheKeyFigureRule) {
    const TKXVehicle v = AddVehicle(QStringLiteral("Hybrid"));
    // The diesel tank that AddVehicle saved, read back because AddVehicle returns just the
    // vehicle. It must be fetched before the battery is saved, so that front() can be no other
    // tank.
    TKXTank diesel = Repo().TanksOf(v.Id).front();
    diesel.Capacity = 60; // so that a level after a fill makes an anchor
    Repo().Save(diesel);
    TKXTank battery;
    battery.VehicleId = v.Id;
    battery.Nr = 2;
    battery.EnergyId = QStringLiteral("energy.ac");
    Repo().Save(battery);
    // A second vehicle with a refuel of its own. Its entry must stay out of the count of 13 below
    // and out of the figures.
    const TKXVehicle other = AddVehicle(QStringLiteral("Nachbar"));
    AddRefuel(other.Id, EncodeDate(2025, 2, 1), 50, 80, 5000);

    AddRefuel(v.Id, EncodeDate(2019, 5, 1), 40, 55, 100); // years before the figures' costs
    AddRefuel(v.Id, EncodeDate(2024, 1, 10), 45, 70, 1000);
    AddRefuel(v.Id, EncodeDate(2024, 6, 1), 30, 48, 1500, QStringLiteral("energy.diesel"));
    // Built by hand because AddRefuel marks every fill as a full tank, and this one has to be
    // partial with a level given.
    TKXEntry partial = MakeEntry(v.Id, ekFuel, EncodeDate(2024, 8, 3), 30);
    partial.CounterValue = 1900;
    partial.HasFuel = true;
    partial.Fuel.EnergyId = QStringLiteral("energy.diesel");
    partial.Fuel.Quantity = 20;
    partial.Fuel.FullTank = false;
    partial.Fuel.LevelAfter = 75;
    Repo().SaveEntry(partial);
    TKXEntry missed = partial;
    // The copy carries the id that saving gave to the partial fill. Without clearing it, saving
    // would address that same entry, and the logbook would not reach 13 rows.
    missed.Id.clear();
    missed.Date = EncodeDate(2024, 11, 20);
    missed.CounterValue = 2600;
    missed.Fuel.FullTank = true;
    missed.Fuel.LevelAfter = 0; // not given
    missed.Fuel.MissedBefore = true;
    Repo().SaveEntry(missed);
    AddRefuel(v.Id, EncodeDate(2025, 1, 5), 35, 56, 3100);
    AddRefuel(v.Id, EncodeDate(2025, 1, 5), 38, 60, 3100); // the same day and reading
    AddRefuel(v.Id, EncodeDate(2025, 2, 12), 41, 66, 3700);
    // Saved after later entries, so the order of saving differs from the order of dates.
    AddRefuel(v.Id, EncodeDate(2024, 12, 2), 22, 9, 2800, QStringLiteral("energy.ac"), 2);
    // The same battery charged with another energy id, so one tank holds fills of two energies.
    AddRefuel(v.Id, EncodeDate(2025, 3, 1), 18, 7, 3900, QStringLiteral("energy.dc"), 2);
    TKXEntry oil = MakeEntry(v.Id, ekService, EncodeDate(2025, 2, 20), 180, QStringLiteral("Ölwechsel"));
    oil.CategoryId = QStringLiteral("cost.maint");
    Repo().SaveEntry(oil);
    TKXEntry insurance = MakeEntry(v.Id, ekCost, EncodeDate(2025, 1, 2), 420);
    insurance.CategoryId = QStringLiteral("cost.insurance");
    insurance.SeriesId = QStringLiteral("a-series");
    Repo().SaveEntry(insurance);
    TKXEntry wash = MakeEntry(v.Id, ekCost, EncodeDate(2024, 3, 9), 12);
    wash.CategoryId = QStringLiteral("cost.care.wash.unknown");
    Repo().SaveEntry(wash);
    // Saved and then deleted: its 999 must appear neither in the costs nor in the row count.
    // DeleteEntry can use the id because SaveEntry has written it into the object.
    TKXEntry gone = MakeEntry(v.Id, ekCost, EncodeDate(2025, 2, 2), 999);
    Repo().SaveEntry(gone);
    Repo().DeleteEntry(gone.Id);
    TKXReminder tuv;
    tuv.VehicleId = v.Id;
    tuv.Title = QStringLiteral("HU");
    // Due 18 days after the fixture's day, so there is a reminder whose status and sort key can be
    // compared.
    tuv.DueDate = EncodeDate(2025, 4, 1);
    Repo().Save(tuv);

    const TKXVehicleFileModel model = VehicleModel(v.Id);
    // The reference result takes the year from the model's own options and the same day, since
    // another year or day would make the two sides differ for no fault of the logbook.
    const TKXInsights rule = BuildInsights(Repo(), v.Id, model.Options.Year, Today());
    // Eight fills from AddRefuel, the partial and the missed one, plus service, insurance and
    // wash. The neighbour's refuel and the deleted cost are left out.
    ASSERT_EQ(model.Logbook.Count(), 13);
    // These three checks make sure the comparison has something to compare: two empty results
    // would agree as well.
    ASSERT_FALSE(rule.Intervals.empty());
    ASSERT_TRUE(rule.LastFuel.Found);
    ASSERT_EQ(rule.Reminders.size(), 1u);
    ExpectSameInsights(model.Insights, rule);
    // A logbook of a period reads its own entries; its key figures are the rule's all the same.
    ExpectSameInsights(VehicleModel(v.Id, EncodeDate(2025, 1, 1)).Insights, rule);
}

TEST_F(ReportModels, VehicleFileLogbookCountsTheDaysOfItsBounds) {
    // The refuels sit on both sides of the two month borders, and their litres and amounts differ,
    // so a day wrongly added or dropped shows up in the sums as well as in the count.
    const TKXVehicle v = AddVehicle(QStringLiteral("Golf"));
    AddRefuel(v.Id, EncodeDate(2024, 12, 31), 10, 15, 100);
    AddRefuel(v.Id, EncodeDate(2025, 1, 1), 20, 30, 200);
    AddRefuel(v.Id, EncodeDate(2025, 1, 31), 30, 45, 300);
    AddRefuel(v.Id, EncodeDate(2025, 2, 1), 40, 60, 400);
    // KNoDate leaves a bound open. January, for instance, takes the fills of the 1st and the 31st:
    // 20 + 30 = 50 litres and 30 + 45 = 75 in money, without the neighbours of 31 December and 1
    // February.
    struct Row {
        const char* name;
        TDate from, to;
        int count;
        double litres, amount;
    } rows[] = {
        {"all", KNoDate, KNoDate, 4, 100, 150},
        {"January", EncodeDate(2025, 1, 1), EncodeDate(2025, 1, 31), 2, 50, 75},
        {"from February", EncodeDate(2025, 2, 1), KNoDate, 1, 40, 60},
        {"up to New Year's Eve", KNoDate, EncodeDate(2024, 12, 31), 1, 10, 15},
        {"none", EncodeDate(2025, 3, 1), EncodeDate(2025, 3, 31), 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TKXLogbookModel log = VehicleModel(v.Id, row.from, row.to).Logbook;
        EXPECT_EQ(log.Count(), row.count);
        EXPECT_EQ(log.AmountSum, CurrencyFromDouble(2, row.amount));
        const TKXQuantityTotal* litres = log.SingleQuantity();
        // SingleQuantity answers null for an empty period just as it does for mixed units, so the
        // pointer must be tested before its litres are read.
        ASSERT_EQ(litres != nullptr, row.count > 0);
        if (litres) {
            EXPECT_EQ(litres->Unit, euLiter);
            EXPECT_DOUBLE_EQ(litres->Quantity, row.litres);
        }
    }
}

TEST_F(ReportModels, AgriStatementCountsTheLastDayOfEachRatePeriod) {
    const TKXVehicle v = Tractor();
    // The money amount is 1 throughout because the refund is worked out from litres. The two fills
    // outside 2024 are large, so that counting one of them would be plain in the totals.
    AddRefuel(v.Id, EncodeDate(2023, 12, 31), 5000, 1, 50); // the year before
    AddRefuel(v.Id, EncodeDate(2024, 2, 29), 1000, 1, 100); // last day of the first rate
    AddRefuel(v.Id, EncodeDate(2024, 3, 1), 500, 1, 200);   // first day of the second
    AddRefuel(v.Id, EncodeDate(2024, 12, 31), 200, 1, 300); // last day of the year
    AddRefuel(v.Id, EncodeDate(2025, 1, 1), 7000, 1, 400);  // the year after

    const TKXAgriStatementModel model = BuildAgriStatementModel(Repo(), 2024, Today());
    const TKXAgriDieselReport& refund = model.Refund;
    // The year splits where the rate changes, after 29 February. The expected refunds come to
    // 0.2148 per litre before it (1000 l give 214.80) and 0.12888 after it (500 + 200 = 700 l give
    // 90.216, shown as 90.22).
    struct Row {
        TDate from, to;
        double litres, refund;
    } periods[] = {{EncodeDate(2024, 1, 1), EncodeDate(2024, 2, 29), 1000, 214.80},
                   {EncodeDate(2024, 3, 1), EncodeDate(2024, 12, 31), 700, 90.22}};
    // The size is asserted first because the loop indexes the model's periods by the table's
    // length.
    ASSERT_EQ(refund.Periods.size(), std::size(periods));
    for (std::size_t i = 0; i < std::size(periods); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(refund.Periods[i].DateFrom, periods[i].from);
        EXPECT_EQ(refund.Periods[i].DateTo, periods[i].to);
        EXPECT_DOUBLE_EQ(refund.Periods[i].Liters, periods[i].litres);
        EXPECT_EQ(refund.Periods[i].Refund, CurrencyFromDouble(2, periods[i].refund));
    }
    EXPECT_DOUBLE_EQ(refund.TotalLiters, 1700);
    EXPECT_EQ(refund.Refund, CurrencyFromDouble(2, 305.02)); // 214.80 + 90.216, rounded once
    // Seen from 14 March 2025, the year 2024 is over while 2025 is still open.
    EXPECT_FALSE(model.Running);
    EXPECT_TRUE(BuildAgriStatementModel(Repo(), 2025, Today()).Running);
}

TEST_F(ReportModels, AgriStatementSplitsMachinesAndFarmTankStocks) {
    const TKXVehicle v = Tractor();
    // Fuel from a station is an ordinary refuel entry, whereas fuel from the farm's own tank is a
    // withdrawal that names the vehicle. The statement has to bring both together for the machine.
    AddRefuel(v.Id, EncodeDate(2024, 5, 1), 700, 1, 100);
    TKXFarmTank tank;
    tank.Name = QStringLiteral("Haupttank");
    tank.EnergyId = QStringLiteral("energy.diesel");
    Repo().Save(tank);
    Move(tank.Id, fmPurchase, EncodeDate(2023, 12, 31), 1000); // counts into the opening stock
    Move(tank.Id, fmWithdrawal, EncodeDate(2024, 2, 29), 300, v.Id);
    Move(tank.Id, fmInventory, EncodeDate(2024, 12, 31), 650); // counts into the closing stock

    const TKXAgriStatementModel model = BuildAgriStatementModel(Repo(), 2024, Today());
    ASSERT_EQ(model.Machines.size(), 1u);
    const TKXAgriMachineRow& machine = model.Machines[0];
    EXPECT_EQ(machine.Ident, QStringLiteral("LA-X 7"));
    // 300 withdrawn plus 700 from the station make 1000 litres, and as the sole machine the
    // tractor has a share of 100 %.
    EXPECT_DOUBLE_EQ(machine.FromFarmTank, 300);
    EXPECT_DOUBLE_EQ(machine.FromStation, 700);
    EXPECT_DOUBLE_EQ(machine.Liters, 1000);
    EXPECT_DOUBLE_EQ(machine.SharePct, 100);
    EXPECT_DOUBLE_EQ(model.MachinesFromFarmTank, 300);
    EXPECT_DOUBLE_EQ(model.MachinesFromStation, 700);
    // The first period ends on 29 February, so it holds the withdrawal of that day but not the
    // station refuel of 1 May.
    EXPECT_DOUBLE_EQ(model.Refund.Periods[0].Liters, 300); // the withdrawal on 29 February

    ASSERT_EQ(model.Tanks.size(), 1u);
    const TKXAgriTankRow& stock = model.Tanks[0];
    EXPECT_DOUBLE_EQ(stock.Opening, 1000);
    EXPECT_DOUBLE_EQ(stock.Purchases, 0);
    EXPECT_DOUBLE_EQ(stock.Withdrawals, 300);
    // 1000 opening less 300 withdrawn leaves 700 on paper; the count of 650 books the missing 50
    // as a negative correction and becomes the closing stock.
    EXPECT_DOUBLE_EQ(stock.Stocktake, -50);
    EXPECT_DOUBLE_EQ(stock.Closing, 650);
    ASSERT_EQ(model.Moves.size(), 1u);
    // The purchase of 2023 is part of the opening stock and gets no row. The two rows of 2024
    // carry the running stock: 700 after the withdrawal, then 650 as counted.
    ASSERT_EQ(model.Moves[0].Rows.size(), 2u);
    EXPECT_DOUBLE_EQ(model.Moves[0].Rows[0].Stock, 700);
    EXPECT_EQ(model.Moves[0].Rows[0].Machine, QStringLiteral("Fendt"));
    EXPECT_DOUBLE_EQ(model.Moves[0].Rows[1].Stock, 650);
}

TEST_F(ReportModels, FleetReportTotals) {
    const TKXVehicle car = AddVehicle(QStringLiteral("Golf"));
    const TKXVehicle van = AddVehicle(QStringLiteral("Sprinter"), ckKm, QStringLiteral("vt.van"));
    AddRefuel(car.Id, EncodeDate(2024, 1, 31), 40, 70, 1000);
    AddRefuel(car.Id, EncodeDate(2024, 2, 1), 30, 55, 1500);
    AddRefuel(van.Id, EncodeDate(2024, 2, 29), 60, 110, 5000);
    // The same tax on the last day of 2024 and the first of 2025, with different amounts: 1200
    // belongs to the report, 999 must stay out.
    for (const TDate date : {EncodeDate(2024, 12, 31), EncodeDate(2025, 1, 1)}) {
        TKXEntry tax =
            MakeEntry(van.Id, ekCost, date, YearOf(date) == 2024 ? 1200 : 999, QStringLiteral("Steuer"));
        Repo().SaveEntry(tax);
    }

    const TKXFleetReportModel model = BuildFleetReportModel(Repo(), 2024, Today());
    // 70 + 55 for the car and 110 + 1200 for the van give 1435. The next check ties this sum to
    // the fleet's own yearly cost, so the vehicle table and the key figure cannot drift apart.
    EXPECT_EQ(model.VehicleCostSum, CurrencyFromDouble(2, 1435));
    EXPECT_EQ(model.VehicleCostSum, model.Fleet.CostYear);
    // Index 0 is January. February adds both vehicles, 55 + 110 = 165, including the van's refuel
    // on the leap day.
    const std::array<double, 12> months = {70, 165, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1200};
    for (std::size_t m = 0; m < 12; ++m) {
        SCOPED_TRACE(m + 1);
        EXPECT_DOUBLE_EQ(model.MonthTotals[m], months[m]);
    }
    EXPECT_DOUBLE_EQ(model.MonthMax, 1200);
    EXPECT_DOUBLE_EQ(model.Axis.Step * model.Axis.Steps, 1200); // steps of 200 up to 1,200
    // The three refuels; the tax is a cost entry and no fill.
    EXPECT_EQ(model.FillCount, 3);

    // A year before the first entry: the sums are zero and the axis has no steps, so whoever draws
    // the chart must not divide by their number.
    const TKXFleetReportModel empty = BuildFleetReportModel(Repo(), 2023, Today());
    EXPECT_EQ(empty.VehicleCostSum, Currency());
    EXPECT_DOUBLE_EQ(empty.MonthMax, 0);
    EXPECT_EQ(empty.Axis.Steps, 0);
    EXPECT_EQ(empty.FillCount, 0);
}

TEST_F(ReportModels, VehicleFileShowsHoursAsHoursAndCountsTheOdometer) {
    const THoursCounterTruck truck = AddHoursCounterTruck(Repo());
    // Every entry (read once for figures and logbook) and a logbook period (read by itself).
    for (const TDate from : {KNoDate, EncodeDate(2025, 3, 1)}) {
        SCOPED_TRACE(from);
        // The two passes are an open logbook and the whole of March 2025. Both must give the same
        // four rows, whichever way the entries were read.
        const TDate to = from == KNoDate ? KNoDate : EncodeDate(2025, 3, 31);
        const TKXVehicleFileModel model = VehicleModel(truck.Vehicle, from, to);
        QStringList readings;
        for (const TKXLogbookRow& row : model.Logbook.Rows)
            readings << FormatCounter(row.ReadingKind, row.Reading);
        // Kilometres and hours alternate, so the row's own ReadingKind has to choose the unit; one
        // kind for the whole vehicle would print 1,200 hours as kilometres.
        EXPECT_EQ(readings, (QStringList{"50.000 km", "1.200 h", "50.800 km", "1.230 h"}));
        // The current counter is the last odometer reading, 50,800 km, although the newest row
        // carries 1,230 hours.
        EXPECT_DOUBLE_EQ(model.Insights.CurrentCounter, 50800);
        EXPECT_DOUBLE_EQ(model.Insights.AvgConsumption, 7.5);
    }
}

// The vehicle file's key figures count refuels without a reading in the interval spanning their date,
// as every other view of the consumption does.
TEST_F(ReportModels, VehicleFileCountsFillsWithoutAReadingByTheirDate) {
    const TFillsWithoutReadingCar car = AddCarWithFillsWithoutReading(Repo());
    // VehicleModel is tied to 14 March 2025, so the builder is called directly here, with the end
    // of the year both as the day of the options and as the day of the report.
    const TDate yearEnd = EncodeDate(2025, 12, 31);
    TKXReportNames names(&Catalog());
    const TKXVehicleFileModel model = BuildVehicleFileModel(
        Repo(), names, car.Vehicle, TKXVehicleReportOptions::Defaults(yearEnd), yearEnd);
    const TKXInsights& figures = model.Insights;
    // Stops the test before the loop indexes the expected ends and values by the number of
    // intervals found.
    ASSERT_EQ(figures.Intervals.size(), 3u);
    for (size_t i = 0; i < figures.Intervals.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(figures.Intervals[i].ToId, car.IntervalEnds()[i]);
        // Consumption is the result of a division, so a small tolerance takes the place of exact
        // equality.
        EXPECT_NEAR(figures.Intervals[i].Value, KFillsWithoutReadingValues[i], 1e-9);
    }
    // What the key figure "Durchschnittsverbrauch" shows: the year's average and the recent range.
    EXPECT_EQ(FormatConsumption(ckKm, figures.EnergyUnit, figures.AvgConsumptionYear), "10,0 l/100 km");
    EXPECT_NEAR(figures.AvgConsumptionYear, KFillsWithoutReadingAverage, 1e-9);
    EXPECT_NEAR(figures.RecentMin, 9.6, 1e-9);
    EXPECT_NEAR(figures.RecentMax, 10.4, 1e-9);
    EXPECT_EQ(model.Logbook.Count(), 6);
}

} // namespace
// The vehicle file's key figures leave a charge of a car without an electric tank out: the diesel car
// has its one diesel interval, the petrol car none.
TEST_F(ReportModels, VehicleFileLeavesAChargeOutOfTheFuelTanksConsumption) {
    const TDate yearEnd = EncodeDate(2025, 12, 31);
    TKXReportNames names(&Catalog());
    // Both cars are in the same store, so the petrol car's empty result below also shows that the
    // diesel car's interval does not reach it.
    const TChargeOnFuelCar diesel = AddCarWithCharge(Repo(), ccDiesel);
    const TChargeOnFuelCar petrol = AddCarWithCharge(Repo(), ccPetrol);
    const TKXInsights figures = BuildVehicleFileModel(Repo(), names, diesel.Vehicle,
                                                      TKXVehicleReportOptions::Defaults(yearEnd), yearEnd)
                                    .Insights;
    ASSERT_EQ(figures.Intervals.size(), 1u);
    EXPECT_DOUBLE_EQ(figures.Intervals[0].Distance, KChargeCarDistance);
    // The interval's quantity is the litres alone; a charge counted in would raise it and with it
    // the consumption.
    EXPECT_DOUBLE_EQ(figures.Intervals[0].Quantity, KChargeCarLitres);
    EXPECT_EQ(FormatConsumption(ckKm, figures.EnergyUnit, figures.AvgConsumptionYear), "4,0 l/100 km");
    const TKXInsights none = BuildVehicleFileModel(Repo(), names, petrol.Vehicle,
                                                   TKXVehicleReportOptions::Defaults(yearEnd), yearEnd)
                                 .Insights;
    // Without an interval the average is plain 0, so a reader of the figures must take 0 as no
    // value and not as a consumption.
    EXPECT_TRUE(none.Intervals.empty());
    EXPECT_EQ(none.AvgConsumption, 0);
}

} // namespace kx
