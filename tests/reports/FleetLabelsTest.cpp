/*
 * Checks the short texts the fleet report puts beside its figures: litres, energy quantities,
 * vehicle counts, idle times, and the names of energies and vehicle groups. The fixture registers
 * the report texts before each test, since the labels are looked up in the current language. That
 * language is shared state: tests switch it midway, and the fixture sets German again afterwards.
 */
#include "reports/FleetLabels.h"

#include "core/Format.h"
#include "core/Lang.h"
#include "reports/Texts.h"

#include <gtest/gtest.h>

namespace kx {

namespace {

// Tests that expect German without choosing a language rely on TearDown, because both tests here
// end in English.
class FleetLabels : public ::testing::Test {
protected:
    void SetUp() override { RegisterReportsTexts(); }
    void TearDown() override { SetLanguage(QStringLiteral("de")); }
};

TKXFleetEnergy Energy(TKXEnergyUnit unit, double quantity) {
    TKXFleetEnergy energy;
    energy.EnergyUnit = unit;
    energy.Quantity = quantity;
    return energy;
}

} // namespace

TEST_F(FleetLabels, LitresRoundToTenthsInTheUiLanguage) {
    struct Row {
        double Value;
        const char* German;
        const char* English;
    };
    // 1234.56 rounds to 1234.6, while 300.04 rounds to 300.0 and loses its zero decimal. Both
    // languages share the rounding and differ in their separators.
    const Row rows[] = {
        {1234.56, "1.234,6 l", "1,234.6 l"},
        {300.04, "300 l", "300 l"},
        {0.25, "0,2 l", "0.2 l"}, // half a tenth goes to the even tenth
        {0, "0 l", "0 l"},
    };
    for (const Row& row : rows) {
        SetLanguage(QStringLiteral("de"));
        EXPECT_EQ(FormatLitres(row.Value), QString::fromUtf8(row.German)) << row.Value;
        SetLanguage(QStringLiteral("en"));
        EXPECT_EQ(FormatLitres(row.Value), QString::fromUtf8(row.English)) << row.Value;
    }
}

TEST_F(FleetLabels, QuantitiesCountsAndIdleTimes) {
    EXPECT_EQ(FleetEnergyQuantityText(Energy(euLiter, 1234.56)), QStringLiteral("1.234,6 l"));
    // At 99.94 kWh the expected call passes 1, at 100 it passes 0. Litres keep their tenth above
    // 100, as the line before shows.
    EXPECT_EQ(FleetEnergyQuantityText(Energy(euKWh, 99.94)), FormatQuantity(euKWh, 1, 99.94));
    EXPECT_EQ(FleetEnergyQuantityText(Energy(euKWh, 100)), FormatQuantity(euKWh, 0, 100));
    EXPECT_EQ(VehicleCountText(0), QStringLiteral("0 Fahrzeuge"));
    EXPECT_EQ(VehicleCountText(1), QStringLiteral("1 Fahrzeug"));
    TKXFleetVehicle vehicle;
    // A vehicle with nothing set counts as having no entries; the day count is used once it is
    // filled in.
    EXPECT_EQ(IdleText(vehicle), QStringLiteral("noch keine Einträge"));
    vehicle.DormantDays = 120;
    SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(IdleText(vehicle), QStringLiteral("no entry for 120 days"));
    EXPECT_EQ(VehicleCountText(3), QStringLiteral("3 vehicles"));
    EXPECT_EQ(FleetEnergyName(fePetrol), QStringLiteral("Gasoline"));
    // A value outside the known kinds gets a general name, and the same goes for groups below.
    EXPECT_EQ(FleetEnergyName(static_cast<TKXFleetEnergyKind>(99)), QStringLiteral("Other energy"));
    EXPECT_EQ(VehicleGroupName(vgAgri), QStringLiteral("Agricultural"));
    EXPECT_EQ(VehicleGroupName(static_cast<TKXVehicleGroup>(99)), QStringLiteral("Other"));
}

} // namespace kx
