// The report models checked by their figures, without drawing: the vehicle file's logbook rows and sums
// (litres and kWh kept apart, the period bounds counted), the agricultural diesel statement's rate
// periods, machines and farm tank stocks (the last day of a period counted), and the fleet report's
// totals.
#include "reports/ReportModels.h"

#include "tests/reports/ReportFixture.h"

namespace kx {
namespace {

using namespace kx::test;

class ReportModels : public TReportTest {
protected:
    TKXVehicleFileModel VehicleModel(const QString& vehicleId, TDate from = KNoDate, TDate to = KNoDate) {
        TKXVehicleReportOptions options = TKXVehicleReportOptions::Defaults(Today());
        options.LogFrom = from;
        options.LogTo = to;
        TKXReportNames names(&Catalog());
        return BuildVehicleFileModel(Repo(), names, vehicleId, options, Today());
    }
    TKXVehicle Tractor() {
        TKXVehicle v = AddVehicle(QStringLiteral("Fendt"), ckHours, QStringLiteral("vt.tractor"));
        v.AgriDiesel = true;
        v.Plate = QStringLiteral("LA-X 7");
        Repo().Save(v);
        return v;
    }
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

TEST_F(ReportModels, VehicleFileKeepsLitresAndKilowattHoursApart) {
    const TKXVehicle v = AddVehicle(QStringLiteral("Hybrid"));
    TKXTank battery;
    battery.VehicleId = v.Id;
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
    EXPECT_EQ(log.AmountSum, CurrencyFromDouble(2, 216));
    ASSERT_EQ(log.Quantities.size(), 2u);
    EXPECT_EQ(log.Quantities[0].Unit, euLiter); // the oldest refuel comes first
    EXPECT_DOUBLE_EQ(log.Quantities[0].Quantity, 70);
    EXPECT_EQ(log.Quantities[1].Unit, euKWh);
    EXPECT_DOUBLE_EQ(log.Quantities[1].Quantity, 11);
    EXPECT_EQ(log.SingleQuantity(), nullptr);
    EXPECT_EQ(log.Rows.front().Date, EncodeDate(2025, 1, 10));
    EXPECT_EQ(log.Rows.back().Unit, euKWh);
    EXPECT_DOUBLE_EQ(log.Rows.back().Reading, 1100);
    EXPECT_EQ(log.Rows[1].Description, QStringLiteral("Ölwechsel · Wartung & Inspektion"));
    EXPECT_DOUBLE_EQ(log.Rows[1].Quantity, 0);
    EXPECT_EQ(model.CategorySum, model.Insights.CostYear);
    EXPECT_EQ(model.CategorySum, CurrencyFromDouble(2, 216));
}

TEST_F(ReportModels, VehicleFileLogbookCountsTheDaysOfItsBounds) {
    const TKXVehicle v = AddVehicle(QStringLiteral("Golf"));
    AddRefuel(v.Id, EncodeDate(2024, 12, 31), 10, 15, 100);
    AddRefuel(v.Id, EncodeDate(2025, 1, 1), 20, 30, 200);
    AddRefuel(v.Id, EncodeDate(2025, 1, 31), 30, 45, 300);
    AddRefuel(v.Id, EncodeDate(2025, 2, 1), 40, 60, 400);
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
        ASSERT_EQ(litres != nullptr, row.count > 0);
        if (litres) {
            EXPECT_EQ(litres->Unit, euLiter);
            EXPECT_DOUBLE_EQ(litres->Quantity, row.litres);
        }
    }
}

TEST_F(ReportModels, AgriStatementCountsTheLastDayOfEachRatePeriod) {
    const TKXVehicle v = Tractor();
    AddRefuel(v.Id, EncodeDate(2023, 12, 31), 5000, 1, 50); // the year before
    AddRefuel(v.Id, EncodeDate(2024, 2, 29), 1000, 1, 100); // last day of the first rate
    AddRefuel(v.Id, EncodeDate(2024, 3, 1), 500, 1, 200);   // first day of the second
    AddRefuel(v.Id, EncodeDate(2024, 12, 31), 200, 1, 300); // last day of the year
    AddRefuel(v.Id, EncodeDate(2025, 1, 1), 7000, 1, 400);  // the year after

    const TKXAgriStatementModel model = BuildAgriStatementModel(Repo(), 2024, Today());
    const TKXAgriDieselReport& refund = model.Refund;
    struct Row {
        TDate from, to;
        double litres, refund;
    } periods[] = {{EncodeDate(2024, 1, 1), EncodeDate(2024, 2, 29), 1000, 214.80},
                   {EncodeDate(2024, 3, 1), EncodeDate(2024, 12, 31), 700, 90.22}};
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
    EXPECT_FALSE(model.Running);
    EXPECT_TRUE(BuildAgriStatementModel(Repo(), 2025, Today()).Running);
}

TEST_F(ReportModels, AgriStatementSplitsMachinesAndFarmTankStocks) {
    const TKXVehicle v = Tractor();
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
    EXPECT_DOUBLE_EQ(machine.FromFarmTank, 300);
    EXPECT_DOUBLE_EQ(machine.FromStation, 700);
    EXPECT_DOUBLE_EQ(machine.Liters, 1000);
    EXPECT_DOUBLE_EQ(machine.SharePct, 100);
    EXPECT_DOUBLE_EQ(model.MachinesFromFarmTank, 300);
    EXPECT_DOUBLE_EQ(model.MachinesFromStation, 700);
    EXPECT_DOUBLE_EQ(model.Refund.Periods[0].Liters, 300); // the withdrawal on 29 February

    ASSERT_EQ(model.Tanks.size(), 1u);
    const TKXAgriTankRow& stock = model.Tanks[0];
    EXPECT_DOUBLE_EQ(stock.Opening, 1000);
    EXPECT_DOUBLE_EQ(stock.Purchases, 0);
    EXPECT_DOUBLE_EQ(stock.Withdrawals, 300);
    EXPECT_DOUBLE_EQ(stock.Stocktake, -50);
    EXPECT_DOUBLE_EQ(stock.Closing, 650);
    ASSERT_EQ(model.Moves.size(), 1u);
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
    for (const TDate date : {EncodeDate(2024, 12, 31), EncodeDate(2025, 1, 1)}) {
        TKXEntry tax =
            MakeEntry(van.Id, ekCost, date, YearOf(date) == 2024 ? 1200 : 999, QStringLiteral("Steuer"));
        Repo().SaveEntry(tax);
    }

    const TKXFleetReportModel model = BuildFleetReportModel(Repo(), 2024, Today());
    EXPECT_EQ(model.VehicleCostSum, CurrencyFromDouble(2, 1435));
    EXPECT_EQ(model.VehicleCostSum, model.Fleet.CostYear);
    const std::array<double, 12> months = {70, 165, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1200};
    for (std::size_t m = 0; m < 12; ++m) {
        SCOPED_TRACE(m + 1);
        EXPECT_DOUBLE_EQ(model.MonthTotals[m], months[m]);
    }
    EXPECT_DOUBLE_EQ(model.MonthMax, 1200);
    EXPECT_DOUBLE_EQ(model.Axis.Step * model.Axis.Steps, 1200); // steps of 200 up to 1,200
    EXPECT_EQ(model.FillCount, 3);

    const TKXFleetReportModel empty = BuildFleetReportModel(Repo(), 2023, Today());
    EXPECT_EQ(empty.VehicleCostSum, Currency());
    EXPECT_DOUBLE_EQ(empty.MonthMax, 0);
    EXPECT_EQ(empty.Axis.Steps, 0);
    EXPECT_EQ(empty.FillCount, 0);
}

} // namespace
} // namespace kx
