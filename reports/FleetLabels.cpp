/*
 * Turns fleet values into short texts in the UI language. The German wording in the functions is
 * also the first half of its pair in the table at the end, so a changed text must be changed in
 * both places. Litre amounts take their rounding from LitresNumber, while other units go straight
 * to FormatQuantity.
 */
#include "reports/FleetLabels.h"

#include "core/Format.h"
#include "core/Lang.h"

#include <cmath>

namespace kx {

QString FleetEnergyName(TKXFleetEnergyKind kind) {
    switch (kind) {
    case feDiesel:
        return Tr("Diesel");
    case fePetrol:
        return Tr("Benzin");
    case feLpg:
        return Tr("Autogas (LPG)");
    case feGas:
        return Tr("Erdgas (CNG/LNG)");
    case feHydrogen:
        return Tr("Wasserstoff");
    case feElectric:
        return Tr("Strom");
    default:
        return Tr("Sonstige Energie");
    }
}

QString VehicleGroupName(TKXVehicleGroup group) {
    switch (group) {
    case vgCar:
        return Tr("Pkw");
    case vgTwoWheel:
        return Tr("Zweirad");
    case vgCommercial:
        return Tr("Nutzfahrzeuge");
    case vgTrailer:
        return Tr("Anhänger");
    case vgAgri:
        return Tr("Landtechnik");
    case vgMachine:
        return Tr("Maschinen");
    default:
        return Tr("Sonstige");
    }
}

// A negative DormantDays stands for a vehicle without entries; 0 is a real count and gives "seit 0
// Tagen ohne Eintrag".
QString IdleText(const TKXFleetVehicle& vehicle) {
    if (vehicle.DormantDays < 0)
        return Tr("noch keine Einträge");
    return Tr("seit %1 Tagen ohne Eintrag").arg(vehicle.DormantDays);
}

QString FleetEnergyQuantityText(const TKXFleetEnergy& energy) {
    if (energy.EnergyUnit == euLiter)
        return FormatLitres(energy.Quantity);
    // The unrounded quantity picks the decimals: 99.96 still gets one, 100 gets none.
    return FormatQuantity(energy.EnergyUnit, energy.Quantity >= 100 ? 0 : 1, energy.Quantity);
}

QString NamedFleetEnergyQuantity(const TKXFleetEnergy& energy) {
    return FleetEnergyQuantityText(energy) + u' ' + FleetEnergyName(energy.Kind);
}

QString VehicleCountText(int count) {
    return count == 1 ? Tr("1 Fahrzeug") : Tr("%1 Fahrzeuge").arg(count);
}

QString LitresNumber(double value) {
    // nearbyint rounds half to even in the default rounding mode.
    const double tenths = std::nearbyint(value * 10) / 10;
    // A tenth that is not whole lies about 0.1 or more from the next whole number, so 0.001 only
    // absorbs floating-point error. 49.96 becomes 500 / 10 = 50 and gets no decimals; 0.25 becomes
    // 2 / 10 = 0.2 and gets one.
    const bool whole = std::fabs(tenths - std::trunc(tenths)) < 0.001;
    return FormatDecimal(whole ? 0 : 1, tenths);
}

QString FormatLitres(double value) {
    return LitresNumber(value) + QStringLiteral(" l");
}

// The array is flat, each German text followed directly by its English one, so a left-out string
// would shift the later pairs. %1 must stay in both halves for arg to fill it.
void RegisterFleetLabelTexts() {
    // clang-format off
    static const char* const pairs[] = {
        "Diesel", "Diesel",
        "Benzin", "Gasoline",
        "Autogas (LPG)", "Autogas (LPG)",
        "Erdgas (CNG/LNG)", "Natural gas (CNG/LNG)",
        "Wasserstoff", "Hydrogen",
        "Strom", "Electricity",
        "Sonstige Energie", "Other energy",
        "Pkw", "Cars",
        "Zweirad", "Two-wheelers",
        "Nutzfahrzeuge", "Commercial vehicles",
        "Anhänger", "Trailers",
        "Landtechnik", "Agricultural",
        "Maschinen", "Machines",
        "Sonstige", "Other",
        "noch keine Einträge", "no entries yet",
        "seit %1 Tagen ohne Eintrag", "no entry for %1 days",
        "1 Fahrzeug", "1 vehicle",
        "%1 Fahrzeuge", "%1 vehicles",
    };
    // clang-format on
    RegisterTranslations(pairs);
}

} // namespace kx
