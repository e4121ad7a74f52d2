#include "logic/Insights.h"

#include "FiguresFixture.h"
#include "logic/Fleet.h"
#include "logic/VehicleInfo.h"
#include "tests/support/ChargeOnFuelCar.h"
#include "tests/support/FillsWithoutReading.h"
#include "tests/support/HoursCounterTruck.h"

using namespace kx;
using namespace kx::test;

namespace {

class Insights : public TFiguresTest {
protected:
    void AddCostTree() {
        for (const char* top : {"cost.fuel", "cost.maint", "cost.insurance", "cost.other", "cost.tire"})
            AddCostCategory(QString::fromLatin1(top));
        AddCostCategory(QStringLiteral("cost.fuel.e5"), QStringLiteral("cost.fuel"));
        AddCostCategory(QStringLiteral("cost.insurance.liability"), QStringLiteral("cost.insurance"));
        AddCostCategory(QStringLiteral("cost.other.parking"), QStringLiteral("cost.other"));
    }

    QString AddReminder(const QString& vehicleId, const QString& title, TDate due, TDate done = KNoDate) {
        TKXReminder reminder;
        reminder.VehicleId = vehicleId;
        reminder.Title = title;
        reminder.DueDate = due;
        reminder.DoneAt = done;
        Repo().Save(reminder);
        return reminder.Id;
    }
};

} // namespace

TEST_F(Insights, TopCategoriesAndCostGroups) {
    AddCostTree();
    // A parent loop must not hang the resolver.
    AddCostCategory(QStringLiteral("cost.loop.a"), QStringLiteral("cost.loop.b"));
    AddCostCategory(QStringLiteral("cost.loop.b"), QStringLiteral("cost.loop.a"));
    const TTopResolver resolver(Repo());
    struct Row {
        const char* key;
        TKXEntryKind kind;
        const char* top;
    } rows[] = {
        {"cost.insurance.liability", ekCost, "cost.insurance"},
        {"cost.fuel.e5", ekFuel, "cost.fuel"},
        {"cost.fuel.super", ekFuel, "cost.fuel"}, // not in the catalog
        {"cost.unknown", ekCost, "cost.unknown"},
        {"own-guid", ekCost, "own-guid"},
        {"", ekFuel, "cost.fuel"},
        {"", ekService, "cost.maint"},
        {"", ekFluid, "cost.maint"},
        {"", ekTire, "cost.tire"},
        {"", ekTrip, "cost.other"},
        {"", ekEvent, "cost.other"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(resolver.Top(QString::fromLatin1(row.key), row.kind), QString::fromLatin1(row.top));
    }
    EXPECT_TRUE(resolver.Top(QStringLiteral("cost.loop.a"), ekCost).startsWith(QStringLiteral("cost.loop.")));

    struct GroupRow {
        const char* top;
        TKXEntryKind kind;
        const char* series;
        TKXCostGroup group;
    } groups[] = {
        {"cost.insurance", ekCost, "", cgFixed},    {"COST.TAX", ekCost, "", cgFixed},
        {"cost.finance", ekFuel, "", cgFixed},      {"cost.fuel", ekFuel, "s1", cgFixed},
        {"cost.other", ekCost, "s1", cgFixed},      {"cost.other", ekFuel, "", cgEnergy},
        {"Cost.Fuel", ekCost, "", cgEnergy},        {"cost.other", ekTire, "", cgMaintenance},
        {"cost.care", ekCost, "", cgMaintenance},   {"cost.inspection", ekCost, "", cgMaintenance},
        {"cost.repair", ekCost, "", cgMaintenance}, {"cost.other", ekTrip, "", cgOther},
    };
    for (const GroupRow& row : groups) {
        SCOPED_TRACE(row.top);
        EXPECT_EQ(CostGroupOf(QString::fromLatin1(row.top), row.kind, QString::fromLatin1(row.series)),
                  row.group);
    }
}

TEST_F(Insights, YearWindowsAroundTheLeapDay) {
    const QString car = AddVehicle(QStringLiteral("Golf"), {.Counter = std::nullopt});
    AddEntry(car, {.Date = Day(2023, 2, 28), .Amount = 10});
    AddEntry(car, {.Date = Day(2023, 3, 1), .Amount = 20});
    AddEntry(car, {.Date = Day(2024, 1, 10), .Amount = 100});
    AddEntry(car, {.Date = Day(2024, 2, 29), .Amount = 40});
    AddEntry(car, {.Date = Day(2024, 3, 1), .Amount = 1000});
    AddEntry(car, {.Date = Day(2024, 3, 2)}); // no amount: an entry, but no cost

    const TKXInsights figures = BuildInsights(Repo(), car, 2024, Day(2024, 2, 29));
    EXPECT_TRUE(figures.Found);
    EXPECT_EQ(figures.RefDate, Day(2024, 2, 29));
    EXPECT_EQ(figures.EntryCount, 6);
    EXPECT_EQ(figures.YearEntryCount, 4);
    EXPECT_EQ(figures.CostYear, Money(1140));
    EXPECT_EQ(figures.CostYearToDate, Money(140));
    EXPECT_EQ(figures.CostPrevToDate, Money(10)); // 1 January to 28 February 2023
    EXPECT_TRUE(figures.HasPrev);
    EXPECT_DOUBLE_EQ(figures.ChangePct, 1300);

    // A year that has not begun: nothing to date, but its entries already count for the year.
    AddEntry(car, {.Date = Day(2025, 5, 1), .Amount = 5});
    const TKXInsights future = BuildInsights(Repo(), car, 2025, Day(2024, 2, 29));
    EXPECT_EQ(future.RefDate, Day(2024, 2, 29));
    EXPECT_EQ(future.CostYear, Money(5));
    EXPECT_TRUE(future.CostYearToDate.IsZero());
    EXPECT_EQ(future.CostPrevToDate, Money(0)); // 2024-01-01 .. 2023-02-28 is empty
    EXPECT_TRUE(future.HasPrev);

    const TKXInsights past = BuildInsights(Repo(), car, 2023, Day(2024, 2, 29));
    EXPECT_EQ(past.RefDate, Day(2023, 12, 31));
    EXPECT_EQ(past.CostYearToDate, Money(30));
    EXPECT_FALSE(past.HasPrev);
    EXPECT_DOUBLE_EQ(past.ChangePct, 0);
}

TEST_F(Insights, SplitMonthsAndCategoriesFollowTheCostGroups) {
    AddCostTree();
    const QString car = AddVehicle(QStringLiteral("Golf"), {.Counter = std::nullopt});
    AddEntry(car, {.Date = Day(2024, 1, 5), .Kind = ekFuel, .Amount = 60, .Category = "cost.fuel.e5"});
    AddEntry(car, {.Date = Day(2024, 1, 20), .Amount = 40, .Category = "cost.fuel.super"});
    AddEntry(car, {.Date = Day(2024, 2, 1), .Amount = 300, .Category = "cost.insurance.liability"});
    AddEntry(car, {.Date = Day(2024, 2, 2), .Kind = ekService, .Amount = 100});
    AddEntry(car, {.Date = Day(2024, 3, 3), .Amount = 20, .Category = "cost.other.parking", .Series = "s"});
    AddEntry(car, {.Date = Day(2024, 3, 4), .Kind = ekTire, .Amount = 50});
    AddEntry(car, {.Date = Day(2024, 12, 31), .Amount = 30, .Category = "cost.other"});
    AddEntry(car, {.Date = Day(2023, 12, 31), .Amount = 999, .Category = "cost.other"});

    const TKXInsights figures = BuildInsights(Repo(), car, 2024, Day(2025, 1, 15));
    EXPECT_EQ(figures.Split.Energy, Money(100));
    EXPECT_EQ(figures.Split.Maintenance, Money(150));
    EXPECT_EQ(figures.Split.Fixed, Money(320));
    EXPECT_EQ(figures.Split.Other, Money(30));
    EXPECT_EQ(figures.Split.Total, Money(600));
    EXPECT_EQ(figures.MonthCosts[cgEnergy][0], Money(100));
    EXPECT_EQ(figures.MonthCosts[cgFixed][1], Money(300));
    EXPECT_EQ(figures.MonthCosts[cgFixed][2], Money(20));
    EXPECT_EQ(figures.MonthCosts[cgMaintenance][1], Money(100));
    EXPECT_EQ(figures.MonthCosts[cgMaintenance][2], Money(50));
    EXPECT_EQ(figures.MonthCosts[cgOther][11], Money(30));

    struct Expected {
        const char* key;
        double amount;
    } expected[] = {{"cost.insurance", 300},
                    {"cost.fuel", 100},
                    {"cost.maint", 100},
                    {"cost.other", 50},
                    {"cost.tire", 50}};
    ASSERT_EQ(figures.Categories.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(figures.Categories[i].CategoryKey, QString::fromLatin1(expected[i].key));
        EXPECT_EQ(figures.Categories[i].Amount, Money(expected[i].amount));
        EXPECT_DOUBLE_EQ(figures.Categories[i].SharePct, expected[i].amount / 600 * 100);
    }
}

TEST_F(Insights, VehicleWithoutCounterHasCostsButNoDistance) {
    const QString trailer =
        AddVehicle(QStringLiteral("Anhänger"),
                   {.Type = "vt.trailer", .Counter = std::nullopt, .TankEnergy = "energy.diesel"});
    AddEntry(trailer,
             {.Date = Day(2024, 4, 1), .Kind = ekFuel, .Amount = 50, .Counter = 1000, .Quantity = 30});
    AddEntry(trailer,
             {.Date = Day(2024, 5, 1), .Kind = ekFuel, .Amount = 60, .Counter = 1500, .Quantity = 35});
    AddReminder(trailer, QStringLiteral("HU"), Day(2024, 6, 1));
    const TKXInsights figures = BuildInsights(Repo(), trailer, 2024, Day(2024, 5, 20));
    EXPECT_EQ(figures.CounterKind, ckNone);
    EXPECT_TRUE(figures.HasTank);
    EXPECT_EQ(figures.CostYear, Money(110));
    EXPECT_EQ(figures.Distance, 0);
    EXPECT_EQ(figures.Forecast, 0);
    EXPECT_EQ(figures.DailyRate, 0);
    EXPECT_EQ(figures.CurrentCounter, 0);
    EXPECT_TRUE(figures.CostPerUnit.IsZero());
    EXPECT_TRUE(figures.Intervals.empty());
    EXPECT_TRUE(figures.LastFuel.Found);
    ASSERT_EQ(figures.Reminders.size(), 1u);
    EXPECT_EQ(figures.Reminders[0].Status, dsSoon);
}

TEST_F(Insights, CounterWithoutTankGivesDistanceRateAndCostPerUnit) {
    const QString car = AddVehicle(QStringLiteral("Golf"));
    AddEntry(car, {.Date = Day(2023, 3, 1), .Amount = 300, .Counter = 10000});
    AddEntry(car, {.Date = Day(2023, 5, 1), .Amount = 310, .Counter = 16100});
    const TKXInsights figures = BuildInsights(Repo(), car, 2023, Day(2023, 6, 30));
    EXPECT_EQ(figures.CounterKind, ckKm);
    EXPECT_FALSE(figures.HasTank);
    EXPECT_DOUBLE_EQ(figures.CurrentCounter, 16100);
    EXPECT_DOUBLE_EQ(figures.Distance, 6100);
    EXPECT_DOUBLE_EQ(figures.Forecast, 36500);
    EXPECT_DOUBLE_EQ(figures.DailyRate, 100);
    EXPECT_EQ(figures.CostPerUnit, Money(0.10));
    EXPECT_EQ(figures.OtherPerUnit, Money(0.10));
    EXPECT_DOUBLE_EQ(figures.MonthDistance[2], 3100);
    EXPECT_DOUBLE_EQ(figures.MonthDistance[3], 3000);
    EXPECT_DOUBLE_EQ(figures.MonthDistance[4], 0);
    EXPECT_TRUE(figures.Intervals.empty());

    // No progress observed in the current year: the rate falls back to all readings.
    EXPECT_DOUBLE_EQ(BuildInsights(Repo(), car, 2023, Day(2025, 1, 10)).DailyRate, 100);
}

TEST(InsightsReadings, MonotoneReadingsDropReadingsThatGoBack) {
    const std::vector<TKXCounterReading> readings = {{Day(2024, 3, 1), 2000},
                                                     {Day(2024, 1, 1), 1000},
                                                     {Day(2024, 2, 1), 50000},
                                                     {Day(2024, 4, 1), 60000},
                                                     {Day(2024, 2, 1), 1500}};
    const std::vector<TKXCounterReading> kept = MonotoneReadings(readings);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_DOUBLE_EQ(kept[0].Value, 1000);
    EXPECT_DOUBLE_EQ(kept[1].Value, 1500);
    EXPECT_DOUBLE_EQ(kept[2].Value, 50000); // typed too high once: kept
    EXPECT_DOUBLE_EQ(kept[3].Value, 60000); // 2000 is dropped until the counter passes 50000

    const std::array<double, 12> months =
        MonthDistances({{Day(2024, 12, 1), 1300}, {Day(2025, 1, 1), 1000}, {Day(2024, 11, 1), 1000}}, 2024);
    EXPECT_DOUBLE_EQ(months[10], 300);
    EXPECT_DOUBLE_EQ(months[11], 0); // the counter went back: no negative distance
    EXPECT_DOUBLE_EQ(MonthDistances({{Day(2024, 12, 1), 1300}}, 2024)[11], 0);
}

TEST(InsightsUnits, EnergyUnitOfTank) {
    EXPECT_EQ(EnergyUnitOf(QStringLiteral("energy.AC"), euLiter), euKWh);
    EXPECT_EQ(EnergyUnitOf(QStringLiteral("energy.dc"), euLiter), euKWh);
    EXPECT_EQ(EnergyUnitOf(QStringLiteral("energy.cng"), euLiter), euKg);
    EXPECT_EQ(EnergyUnitOf(QStringLiteral("energy.hydrogen"), euLiter), euKg);
    EXPECT_EQ(EnergyUnitOf(QStringLiteral("energy.diesel"), euLiter), euLiter);
    EXPECT_EQ(EnergyUnitOf(QStringLiteral("energy.ac"), euGallonUS), euGallonUS);
}

// A fill is counted in the unit of its own energy on the vehicle, whatever tank it was stored against:
// tank 1 of each vehicle is the fill's tank.
TEST(InsightsUnits, FillUnitIsThatOfItsOwnEnergy) {
    const auto tank = [](int nr, const char* energy, TKXEnergyUnit unit) {
        TKXTank t;
        t.Nr = nr;
        t.EnergyId = QString::fromLatin1(energy);
        t.EnergyUnit = unit;
        return t;
    };
    const std::vector<TKXTank> electric{tank(1, "energy.ac", euKWh)};
    const std::vector<TKXTank> diesel{tank(1, "energy.diesel", euLiter)};
    const std::vector<TKXTank> dieselGallons{tank(1, "energy.diesel", euGallonUS)};
    const std::vector<TKXTank> rangeExtender{tank(1, "energy.ac", euKWh), tank(2, "energy.e5", euGallonUK)};
    const std::vector<TKXTank> bivalent{tank(1, "energy.e5", euLiter), tank(2, "energy.cng", euKg)};
    const std::vector<TKXTank> legacy{tank(1, "energy.ac", euLiter), tank(2, "energy.cng", euLiter)};
    const struct {
        const char* name;
        const char* fill;
        const std::vector<TKXTank>* tanks;
        int tankNr;
        TKXEnergyUnit unit;
    } rows[] = {
        {"charge of an electric car", "energy.ac", &electric, 1, euKWh},
        {"diesel stored against a battery", "energy.diesel", &electric, 1, euLiter},
        {"gas stored against a battery", "energy.cng", &electric, 1, euKg},
        {"charge of a diesel car", "energy.dc", &diesel, 1, euKWh},
        {"charge of a diesel car in gallons", "energy.ac", &dieselGallons, 1, euKWh},
        {"diesel in gallons", "energy.diesel", &dieselGallons, 1, euGallonUS},
        {"petrol against the battery, kept in gallons", "energy.e5", &rangeExtender, 1, euGallonUK},
        {"charge against the petrol tank", "Energy.AC", &rangeExtender, 2, euKWh},
        {"petrol against the gas tank", "energy.e5", &bivalent, 2, euLiter},
        {"diesel against the gas tank", "energy.diesel", &bivalent, 2, euLiter},
        {"no energy: its tank's", "", &dieselGallons, 1, euGallonUS},
        {"no energy: the gas tank's", " ", &bivalent, 2, euKg},
        {"no energy and no tank", "", &diesel, 3, euLiter},
        {"charge without a tank", "energy.ac", &diesel, 3, euKWh},
        {"litres of electricity and gas read as key figures read them", "energy.cng", &legacy, 1, euKg},
        {"no energy in a battery kept in litres", "", &legacy, 1, euKWh},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TKXTank* fillTank = TankNumbered(*row.tanks, row.tankNr);
        EXPECT_EQ(fillTank != nullptr, row.tankNr <= int(row.tanks->size()));
        EXPECT_EQ(FillUnitOf(QString::fromLatin1(row.fill), fillTank, *row.tanks), row.unit);
    }
}

TEST_F(Insights, ConsumptionOfTheFirstTank) {
    const QString car = AddVehicle(QStringLiteral("Golf"), {.TankEnergy = "energy.e5", .TankCapacity = 60});
    // Intervals of 500 km: 6.0 and 8.0 in 2023, then 7.0, 7.2, 6.8, 7.1, 6.9 in 2024.
    const double values[] = {6.0, 8.0, 7.0, 7.2, 6.8, 7.1, 6.9};
    TDate date = Day(2023, 10, 15);
    double counter = 10000;
    AddEntry(car, {.Date = date, .Kind = ekFuel, .Amount = 50, .Counter = counter, .Quantity = 30});
    for (double value : values) {
        date += 30;
        counter += 500;
        AddEntry(car,
                 {.Date = date, .Kind = ekFuel, .Amount = 50, .Counter = counter, .Quantity = value * 5});
    }
    // A part fill with a stored level of 0 % is no level anchor: it ends no interval.
    AddEntry(car,
             {.Date = date + 5, .Kind = ekFuel, .Counter = counter + 100, .Quantity = 10, .Full = false});

    const TKXInsights figures = BuildInsights(Repo(), car, 2024, Day(2024, 6, 30));
    EXPECT_EQ(figures.EnergyUnit, euLiter);
    EXPECT_EQ(figures.EnergyId, QStringLiteral("energy.e5"));
    ASSERT_EQ(figures.Intervals.size(), std::size(values));
    for (const TKXConsumptionInterval& interval : figures.Intervals)
        EXPECT_TRUE(interval.Valid && !interval.Outlier);
    EXPECT_NEAR(figures.AvgConsumption, 49.0 / 7, 1e-9);
    EXPECT_NEAR(figures.AvgConsumptionYear, (7.0 + 7.2 + 6.8 + 7.1 + 6.9) / 5, 1e-9);
    EXPECT_EQ(figures.RecentCount, 5);
    EXPECT_NEAR(figures.RecentMin, 6.8, 1e-9);
    EXPECT_NEAR(figures.RecentMax, 7.2, 1e-9);
}

TEST_F(Insights, LastRefuelAgainstTheMarketPrice) {
    const QString car = AddVehicle(QStringLiteral("Golf"), {.TankEnergy = "energy.diesel"});
    AddEntry(car, {.Date = Day(2024, 1, 1),
                   .Kind = ekFuel,
                   .Amount = 80,
                   .Quantity = 50,
                   .UnitPrice = 1.6,
                   .MarketPrice = 1.7});
    const QString newest = AddEntry(car, {.Date = Day(2024, 2, 1),
                                          .Kind = ekFuel,
                                          .Amount = 71.96,
                                          .Quantity = 40,
                                          .UnitPrice = 1.799,
                                          .MarketPrice = 1.859,
                                          .Energy = "energy.diesel",
                                          .Station = "Hofladen"});
    AddEntry(car, {.Date = Day(2024, 3, 1), .Amount = 10}); // newer, but no refuel

    const TKXLastFuel last = BuildInsights(Repo(), car, 2024, Day(2024, 3, 5)).LastFuel;
    ASSERT_TRUE(last.Found);
    EXPECT_EQ(last.EntryId, newest);
    EXPECT_EQ(last.Date, Day(2024, 2, 1));
    EXPECT_EQ(last.Amount, Money(71.96));
    EXPECT_DOUBLE_EQ(last.Quantity, 40);
    EXPECT_TRUE(last.HasMarket);
    EXPECT_EQ(last.Saving, Money(2.40));
    EXPECT_EQ(last.PriceDiff, Money(0.06));
    EXPECT_EQ(last.EnergyId, QStringLiteral("energy.diesel"));
    EXPECT_EQ(last.StationName, QStringLiteral("Hofladen"));

    AddEntry(car, {.Date = Day(2024, 3, 2), .Kind = ekFuel, .Amount = 70, .Quantity = 40, .UnitPrice = 1.75});
    const TKXLastFuel withoutMarket = BuildInsights(Repo(), car, 2024, Day(2024, 3, 5)).LastFuel;
    EXPECT_FALSE(withoutMarket.HasMarket);
    EXPECT_TRUE(withoutMarket.Saving.IsZero());
}

TEST_F(Insights, MissingAndDeletedVehicles) {
    const TKXInsights missing = BuildInsights(Repo(), QStringLiteral("no-such-id"), 2024, Day(2024, 5, 1));
    EXPECT_FALSE(missing.Found);
    EXPECT_EQ(missing.EntryCount, 0);
    EXPECT_EQ(missing.CounterKind, ckNone);

    const QString car = AddVehicle(QStringLiteral("Golf"));
    AddEntry(car, {.Date = Day(2024, 2, 1), .Amount = 10});
    Repo().DeleteVehicle(car);
    const TKXInsights deleted = BuildInsights(Repo(), car, 2024, Day(2024, 5, 1));
    EXPECT_FALSE(deleted.Found);
    EXPECT_EQ(deleted.CostYear, Money(10));
}

TEST_F(Insights, OnlyOpenRemindersAreListed) {
    const QString car = AddVehicle(QStringLiteral("Golf"));
    AddReminder(car, QStringLiteral("Ölwechsel"), Day(2024, 9, 1));
    AddReminder(car, QStringLiteral("HU"), Day(2024, 4, 1));
    AddReminder(car, QStringLiteral("Erledigt"), Day(2024, 3, 1), Day(2024, 3, 1));
    const TKXInsights figures = BuildInsights(Repo(), car, 2024, Day(2024, 5, 1));
    ASSERT_EQ(figures.Reminders.size(), 2u);
    EXPECT_EQ(figures.Reminders[0].Title, QStringLiteral("HU"));
    EXPECT_EQ(figures.Reminders[0].Status, dsDue);
    EXPECT_EQ(figures.Reminders[1].Status, dsGood);
}

TEST_F(Insights, MainCounterAndEntryYears) {
    TKXVehicle vehicle;
    vehicle.Name = QStringLiteral("Traktor");
    vehicle.VehicleTypeId = QStringLiteral("vt.tractor");
    Repo().Save(vehicle);
    QString counterId = QStringLiteral("stale");
    EXPECT_EQ(MainCounterOf(Repo(), nullptr, counterId), ckNone);
    EXPECT_TRUE(counterId.isEmpty());
    EXPECT_EQ(MainCounterOf(Repo(), &vehicle, counterId), ckNone);

    TKXCounter km, hours;
    km.VehicleId = hours.VehicleId = vehicle.Id;
    km.Kind = ckKm;
    hours.Kind = ckHours;
    Repo().Save(km);
    Repo().Save(hours);
    EXPECT_EQ(MainCounterOf(Repo(), &vehicle, counterId), ckKm); // the first one
    EXPECT_EQ(counterId, km.Id);
    hours.IsMain = true;
    Repo().Save(hours);
    EXPECT_EQ(MainCounterOf(Repo(), &vehicle, counterId), ckHours); // the flagged one
    vehicle.MainCounterId = km.Id;
    Repo().Save(vehicle);
    EXPECT_EQ(MainCounterOf(Repo(), &vehicle, counterId), ckKm); // the vehicle's own choice
    EXPECT_EQ(counterId, km.Id);

    for (TDate date : {Day(2022, 5, 1), Day(2024, 1, 1), Day(2022, 7, 1), Day(2019, 1, 1)})
        AddEntry(vehicle.Id, {.Date = date, .Amount = 1});
    const QString gone = AddEntry(vehicle.Id, {.Date = Day(2025, 1, 1)});
    Repo().DeleteEntry(gone);
    EXPECT_EQ(EntryYears(Repo(), vehicle.Id), (std::vector<int>{2024, 2022, 2019}));
}

TEST_F(Insights, IntervalsMatchTheRepositoryFillPoints) {
    const QString car = AddVehicle(QStringLiteral("Golf"), {.TankEnergy = "energy.e5", .TankCapacity = 50});
    TKXTank second;
    second.VehicleId = car;
    second.Nr = 2;
    second.EnergyId = QStringLiteral("energy.lpg");
    Repo().Save(second);
    const struct {
        int day;
        double counter;
        double quantity;
        bool full;
        double level;
        int tank;
    } fills[] = {{1, 1000, 40, true, 0, 1},    {5, 1300, 20, false, 0, 1}, {9, 1500, 30, false, 60, 1},
                 {12, 1800, 25, true, 0, 2},   {15, 2000, 35, true, 0, 1}, {20, 2400, 28, true, 0, 1},
                 {25, 2700, 10, false, 40, 1}, {30, 3000, 44, true, 0, 1}};
    for (const auto& fill : fills)
        AddEntry(car, {.Date = Day(2024, 3, fill.day),
                       .Kind = ekFuel,
                       .Amount = 40,
                       .Counter = fill.counter,
                       .Quantity = fill.quantity,
                       .Full = fill.full,
                       .LevelAfter = fill.level,
                       .TankNr = fill.tank});
    const QString gone =
        AddEntry(car, {.Date = Day(2024, 3, 22), .Kind = ekFuel, .Counter = 2500, .Quantity = 5});
    Repo().DeleteEntry(gone);
    AddEntry(car, {.Date = Day(2024, 3, 23), .Amount = 10, .Counter = 2550});

    std::vector<TKXFillPoint> points;
    for (const TKXFuelPoint& fuel : Repo().FuelPoints(car, 1))
        points.push_back({fuel.Id, fuel.Date, fuel.Counter, fuel.Quantity, fuel.Full,
                          fuel.LevelAfter > 0 ? fuel.LevelAfter : -1, fuel.MissedBefore, false});
    const std::vector<TKXConsumptionInterval> expected = CalcConsumption(points, ckKm, 50);
    const std::vector<TKXConsumptionInterval> actual =
        BuildInsights(Repo(), car, 2024, Day(2024, 4, 1)).Intervals;
    ASSERT_EQ(actual.size(), expected.size());
    ASSERT_GE(actual.size(), 4u);
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].FromId, expected[i].FromId);
        EXPECT_EQ(actual[i].ToId, expected[i].ToId);
        EXPECT_DOUBLE_EQ(actual[i].Quantity, expected[i].Quantity);
        EXPECT_EQ(actual[i].Method, expected[i].Method);
        EXPECT_EQ(actual[i].Valid, expected[i].Valid);
    }
}

TEST_F(Insights, CounterFiguresAreThoseOfTheKeyFigures) {
    const QString car = AddVehicle(QStringLiteral("Golf"));
    AddEntry(car, {.Date = Day(2023, 3, 1), .Amount = 300, .Counter = 10000});
    AddEntry(car, {.Date = Day(2023, 5, 1), .Counter = 16100});
    // Typed too high once: the readings below it count only once the counter passes it again.
    AddEntry(car, {.Date = Day(2024, 1, 10), .Counter = 90000});
    AddEntry(car, {.Date = Day(2024, 2, 1), .Kind = ekFuel, .Amount = 60, .Counter = 18000, .Quantity = 40});
    AddEntry(car, {.Date = Day(2024, 4, 1), .Amount = 20});
    AddEntry(car, {.Date = Day(2024, 6, 1), .Counter = 95000});
    Repo().DeleteEntry(AddEntry(car, {.Date = Day(2024, 7, 1), .Counter = 120000}));
    const QString tractor =
        AddVehicle(QStringLiteral("Traktor"), {.Type = QStringLiteral("vt.tractor"),
                                               .Counter = ckHours,
                                               .TankEnergy = QStringLiteral("energy.diesel")});
    AddEntry(tractor, {.Date = Day(2024, 3, 1), .Counter = 1200.5});
    AddEntry(tractor,
             {.Date = Day(2024, 9, 1), .Kind = ekFuel, .Amount = 90, .Counter = 1400, .Quantity = 70});
    const QString trailer = AddVehicle(QStringLiteral("Anhänger"), {.Counter = std::nullopt});
    AddEntry(trailer, {.Date = Day(2024, 3, 1), .Amount = 50, .Counter = 500});
    const QString fresh = AddVehicle(QStringLiteral("Neu"));

    for (const QString& id : {car, tractor, trailer, fresh}) {
        const std::optional<TKXVehicle> vehicle = Repo().LoadVehicle(id);
        ASSERT_TRUE(vehicle);
        for (const TDate today : {Day(2023, 4, 1), Day(2024, 6, 30), Day(2024, 12, 31), Day(2026, 2, 1)}) {
            SCOPED_TRACE((vehicle->Name + QLatin1Char(' ') + DateToIso(today)).toStdString());
            const TKXInsights full = BuildInsights(Repo(), id, YearOf(today), today);
            const TKXCounterFigures figures = CounterFiguresOf(Repo(), &*vehicle, today);
            EXPECT_EQ(figures.Kind, full.CounterKind);
            EXPECT_DOUBLE_EQ(figures.CurrentCounter, full.CurrentCounter);
            EXPECT_DOUBLE_EQ(figures.DailyRate, full.DailyRate);
        }
    }
    // Not zeros alike: the readings and rates above are there.
    const std::optional<TKXVehicle> golf = Repo().LoadVehicle(car);
    const std::optional<TKXVehicle> traktor = Repo().LoadVehicle(tractor);
    EXPECT_DOUBLE_EQ(CounterFiguresOf(Repo(), &*golf, Day(2024, 6, 30)).CurrentCounter, 95000);
    EXPECT_GT(CounterFiguresOf(Repo(), &*traktor, Day(2024, 12, 31)).DailyRate, 0);
    EXPECT_EQ(CounterFiguresOf(Repo(), nullptr, Day(2024, 6, 30)).Kind, ckNone);
}

// A km truck with an hours counter: every figure of the main counter reads the odometer's readings
// only, whichever way the key figures are read (one vehicle, all vehicles for the fleet, the entries
// the vehicle file read).
TEST_F(Insights, HoursCounterReadingsStayOutOfTheMainCounterFigures) {
    const THoursCounterTruck truck = AddHoursCounterTruck(Repo());
    const TDate today = Day(2025, 3, 31);
    const TKXVehicle vehicle = *Repo().LoadVehicle(truck.Vehicle);
    const std::vector<TKXEntry> entries = Repo().Entries(truck.Vehicle, KNoDate, KNoDate, {});
    const struct {
        const char* name;
        TKXInsights figures;
    } rows[] = {
        {"one vehicle", BuildInsights(Repo(), truck.Vehicle, 2025, today)},
        {"all vehicles", BuildInsightsOfAll(Repo(), {vehicle}, 2025, today).front()},
        {"entries read",
         BuildInsightsOfEntries(Repo(), vehicle, entries, Repo().FuelLinesOf(truck.Vehicle), 2025, today)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TKXInsights& figures = row.figures;
        EXPECT_EQ(figures.CounterKind, ckKm);
        EXPECT_DOUBLE_EQ(figures.CurrentCounter, 50800);
        EXPECT_DOUBLE_EQ(figures.Distance, 800);
        // The refuel on the hours counter makes no interval.
        ASSERT_EQ(figures.Intervals.size(), 1u);
        EXPECT_EQ(figures.Intervals[0].FromId, truck.KmFill);
        EXPECT_EQ(figures.Intervals[0].ToId, truck.NextKmFill);
        EXPECT_DOUBLE_EQ(figures.Intervals[0].Distance, 800);
        EXPECT_DOUBLE_EQ(figures.AvgConsumption, 7.5);
        ASSERT_EQ(figures.Reminders.size(), 1u);
        EXPECT_DOUBLE_EQ(figures.Reminders[0].CounterLeft, 200);
        EXPECT_EQ(figures.CostYear, Money(200)); // the hours counter's entries cost all the same
    }
    EXPECT_DOUBLE_EQ(CounterFiguresOf(Repo(), &vehicle, today).CurrentCounter, 50800);
    const TKXFleet fleet = BuildFleet(Repo(), 2025, true, today);
    ASSERT_EQ(fleet.Vehicles.size(), 1u);
    EXPECT_DOUBLE_EQ(fleet.Vehicles[0].AvgConsumption, 7.5);
    EXPECT_DOUBLE_EQ(fleet.Usage[ckKm].Distance, 800);
}

// A charge stored in the only tank of a diesel car: the key figures, however read, the fleet and the
// fill points of the editor and the data sheet give the one diesel interval; the petrol car's charge
// makes none.
TEST_F(Insights, AChargeOfACarWithoutAnElectricTankCountsInNoConsumption) {
    const TDate today = Day(2025, 12, 31);
    const TChargeOnFuelCar diesel = AddCarWithCharge(Repo(), ccDiesel);
    const TChargeOnFuelCar petrol = AddCarWithCharge(Repo(), ccPetrol);
    const auto figuresOf = [&](const TChargeOnFuelCar& car) {
        const TKXVehicle vehicle = *Repo().LoadVehicle(car.Vehicle);
        const std::vector<TKXEntry> entries = Repo().Entries(car.Vehicle, KNoDate, KNoDate, {});
        return std::vector<std::pair<const char*, TKXInsights>>{
            {"one vehicle", BuildInsights(Repo(), car.Vehicle, 2025, today)},
            {"all vehicles", BuildInsightsOfAll(Repo(), {vehicle}, 2025, today).front()},
            {"entries read",
             BuildInsightsOfEntries(Repo(), vehicle, entries, Repo().FuelLinesOf(car.Vehicle), 2025, today)},
        };
    };
    for (const auto& [name, figures] : figuresOf(diesel)) {
        SCOPED_TRACE(name);
        ASSERT_EQ(figures.Intervals.size(), 1u);
        const TKXConsumptionInterval& interval = figures.Intervals.front();
        EXPECT_EQ(interval.FromId, diesel.Fills[0]);
        EXPECT_EQ(interval.ToId, diesel.Fills[2]);
        EXPECT_DOUBLE_EQ(interval.Distance, KChargeCarDistance);
        EXPECT_DOUBLE_EQ(interval.Quantity, KChargeCarLitres);
        EXPECT_NEAR(interval.Value, KChargeCarValue, 1e-9);
        EXPECT_NEAR(figures.AvgConsumption, KChargeCarValue, 1e-9);
        EXPECT_NEAR(figures.AvgConsumptionYear, KChargeCarValue, 1e-9);
        EXPECT_EQ(figures.RecentCount, 1);
        EXPECT_EQ(figures.EnergyUnit, euLiter);
    }
    for (const auto& [name, figures] : figuresOf(petrol)) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(figures.Intervals.empty());
        EXPECT_EQ(figures.AvgConsumption, 0);
        EXPECT_EQ(figures.AvgConsumptionYear, 0);
        EXPECT_EQ(figures.RecentCount, 0);
    }
    {
        SCOPED_TRACE("fill points of tank 1");
        const auto intervals = CalcConsumption(LoadFillPoints(Repo(), diesel.Vehicle, 1), ckKm, 55);
        ASSERT_EQ(intervals.size(), 1u);
        EXPECT_NEAR(intervals[0].Value, KChargeCarValue, 1e-9);
        EXPECT_TRUE(CalcConsumption(LoadFillPoints(Repo(), petrol.Vehicle, 1), ckKm, 50).empty());
    }
    const TKXFleet fleet = BuildFleet(Repo(), 2025, true, today);
    ASSERT_EQ(fleet.Vehicles.size(), 2u);
    for (const TKXFleetVehicle& vehicle : fleet.Vehicles) {
        SCOPED_TRACE(vehicle.Name.toStdString());
        EXPECT_NEAR(vehicle.AvgConsumption, vehicle.VehicleId == diesel.Vehicle ? KChargeCarValue : 0, 1e-9);
    }
}

// Refuels without a reading between full fills: the key figures, however read, the fleet and the fill
// points the entry editor and the data sheet read show the same three intervals and average.
TEST_F(Insights, FillsWithoutAReadingCountInTheIntervalSpanningTheirDate) {
    const TFillsWithoutReadingCar car = AddCarWithFillsWithoutReading(Repo());
    const TDate today = Day(2025, 12, 31);
    const TKXVehicle vehicle = *Repo().LoadVehicle(car.Vehicle);
    const std::vector<TKXEntry> entries = Repo().Entries(car.Vehicle, KNoDate, KNoDate, {});
    const auto expectTheCar = [&](const std::vector<TKXConsumptionInterval>& intervals) {
        ASSERT_EQ(intervals.size(), 3u);
        for (size_t i = 0; i < intervals.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(intervals[i].ToId, car.IntervalEnds()[i]);
            EXPECT_NEAR(intervals[i].Value, KFillsWithoutReadingValues[i], 1e-9);
            EXPECT_TRUE(intervals[i].Valid && !intervals[i].Outlier);
        }
    };
    const struct {
        const char* name;
        TKXInsights figures;
    } rows[] = {
        {"one vehicle", BuildInsights(Repo(), car.Vehicle, 2025, today)},
        {"all vehicles", BuildInsightsOfAll(Repo(), {vehicle}, 2025, today).front()},
        {"entries read",
         BuildInsightsOfEntries(Repo(), vehicle, entries, Repo().FuelLinesOf(car.Vehicle), 2025, today)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        expectTheCar(row.figures.Intervals);
        EXPECT_NEAR(row.figures.AvgConsumption, KFillsWithoutReadingAverage, 1e-9);
        EXPECT_NEAR(row.figures.AvgConsumptionYear, KFillsWithoutReadingAverage, 1e-9);
        EXPECT_EQ(row.figures.RecentCount, 3);
        EXPECT_NEAR(row.figures.RecentMin, 9.6, 1e-9);
        EXPECT_NEAR(row.figures.RecentMax, 10.4, 1e-9);
        EXPECT_DOUBLE_EQ(row.figures.Distance, 1400); // fills without a reading add no distance
    }
    {
        SCOPED_TRACE("fill points of tank 1");
        const auto intervals = CalcConsumption(LoadFillPoints(Repo(), car.Vehicle, 1), ckKm, 55);
        expectTheCar(intervals);
        EXPECT_NEAR(AverageConsumption(intervals, ckKm), KFillsWithoutReadingAverage, 1e-9);
    }
    const TKXFleet fleet = BuildFleet(Repo(), 2025, true, today);
    ASSERT_EQ(fleet.Vehicles.size(), 1u);
    EXPECT_NEAR(fleet.Vehicles[0].AvgConsumption, KFillsWithoutReadingAverage, 1e-9);
}
