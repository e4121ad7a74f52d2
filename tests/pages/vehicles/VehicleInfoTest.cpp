/*
 * Checks the condensed vehicle data that other logic works with: units and capacities of tanks,
 * the main counter with its fallback, and the fill points taken from fuel entries. The first test
 * uses plain values; the others store vehicles and entries through the fixture's repository and
 * load them back.
 */
#include "logic/VehicleInfo.h"

#include "tests/pages/PageTestSupport.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using VehicleInfoTest = test::PageTest;

TEST(VehicleInfo, DefaultUnitsAndTankLookups) {
    // Energy keys are compared without regard to case. Gases sold by weight default to kilograms,
    // while LPG is counted in litres.
    EXPECT_EQ(DefaultEnergyUnit(QStringLiteral("energy.AC")), euKWh);
    EXPECT_EQ(DefaultEnergyUnit(QStringLiteral("Energy.CNG")), euKg);
    EXPECT_EQ(DefaultEnergyUnit(QStringLiteral("energy.hydrogen")), euKg);
    EXPECT_EQ(DefaultEnergyUnit(QStringLiteral("energy.lng")), euKg);
    EXPECT_EQ(DefaultEnergyUnit(QStringLiteral("energy.lpg")), euLiter);
    TKXVehicleInfo info;
    info.Tanks = {{1, QStringLiteral("energy.diesel"), euGallonUS, 15},
                  {2, QStringLiteral("energy.ac"), euKWh, 0}};
    // A tank's own unit wins over the default. No tank holds energy.cng, so the next line gets the
    // default, kilograms.
    EXPECT_EQ(info.UnitOf(QStringLiteral("ENERGY.DIESEL")), euGallonUS);
    EXPECT_EQ(info.UnitOf(QStringLiteral("energy.cng")), euKg);
    EXPECT_DOUBLE_EQ(info.CapacityOf(1), 15);
    EXPECT_DOUBLE_EQ(info.CapacityOf(3), 0);
    TKXTankInfo tank;
    // A failed lookup leaves the caller's tank at its initial values.
    EXPECT_FALSE(info.TankByNr(3, tank));
    EXPECT_EQ(tank.Nr, 0);
    EXPECT_EQ(tank.EnergyUnit, euLiter);
}

TEST_F(VehicleInfoTest, MainCounterAndDefaults) {
    // Without a vehicle the kind falls back to kilometres, whereas a stored vehicle without a
    // counter reports ckNone.
    EXPECT_EQ(LoadVehicleInfo(Repo(), QString()).CounterKind, ckKm);
    const QString bare = AddVehicle(QStringLiteral("vt.trailer"), ckNone, {});
    const TKXVehicleInfo none = LoadVehicleInfo(Repo(), bare);
    EXPECT_EQ(none.CounterKind, ckNone);
    EXPECT_EQ(none.CurrencyCode, QStringLiteral("EUR"));
    EXPECT_TRUE(none.MainCounterId.isEmpty());

    // A stored main counter that is none of the vehicle's counters: the first counter stands in.
    const QString tractor =
        AddVehicle(QStringLiteral("vt.tractor"), ckHours, {{QStringLiteral("energy.diesel")}});
    std::optional<TKXVehicle> vehicle = Repo().LoadVehicle(tractor);
    const QString hours = vehicle->MainCounterId;
    vehicle->MainCounterId = QStringLiteral("elsewhere");
    vehicle->CurrencyCode = QStringLiteral("CHF");
    Repo().Save(*vehicle);
    const TKXVehicleInfo info = LoadVehicleInfo(Repo(), tractor);
    EXPECT_EQ(info.MainCounterId, hours);
    EXPECT_EQ(info.CounterKind, ckHours);
    EXPECT_EQ(info.CurrencyCode, QStringLiteral("CHF"));
    ASSERT_EQ(info.Tanks.size(), 1u);
    EXPECT_EQ(info.Tanks[0].EnergyId, QStringLiteral("energy.diesel"));
}

TEST_F(VehicleInfoTest, FillPointsKeepALevelOnlyForPartialFills) {
    const QString car = AddVehicle(QStringLiteral("vt.car"), ckKm, {{QStringLiteral("energy.diesel")}});
    struct Fill {
        bool Full;
        double Level;
        double Expected;
    };
    // A full fill has no level to report, so its 80 is dropped and becomes -1. A level of 0 on a
    // partial fill counts as not given and is -1 too, so only the 40 survives.
    const Fill fills[] = {{true, 80, -1}, {false, 40, 40}, {false, 0, -1}};
    int day = 1;
    for (const Fill& fill : fills) {
        TKXEntry entry;
        entry.VehicleId = car;
        entry.Kind = ekFuel;
        entry.Date = EncodeDate(2026, 5, day);
        // The date above uses the day before it is raised here, giving days 1 to 3 with readings
        // of 1000, 2000 and 3000.
        entry.CounterValue = 1000 * day++;
        entry.HasFuel = true;
        entry.Fuel.Quantity = 30;
        entry.Fuel.FullTank = fill.Full;
        entry.Fuel.LevelAfter = fill.Level;
        AddEntry(entry);
    }
    const std::vector<TKXFillPoint> points = LoadFillPoints(Repo(), car, 1);
    ASSERT_EQ(points.size(), 3u);
    // Comparing by index also checks that the points come back in order of entry.
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(points[i].LevelAfterPct, fills[i].Expected);
        EXPECT_EQ(points[i].Full, fills[i].Full);
        EXPECT_DOUBLE_EQ(points[i].Counter, 1000.0 * (i + 1));
    }
}

} // namespace
} // namespace kx
