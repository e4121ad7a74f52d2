/*
 * Assigns vehicle-type keys to groups through one fixed table and derives from it which types
 * drive themselves. VehicleGroupOf does the lookup; IsMotorized asks it first and consults a
 * second list only where the group alone cannot decide. VehicleGroupKey turns a group into its
 * text key. A new built-in type needs a row in the table, and a self-propelled farm or work
 * machine also an entry in the second list.
 */
#include "catalog/VehicleGroups.h"
#include "core/Text.h"

#include <array>

namespace kx {

namespace {

struct TGroupRow {
    const char* TypeKey;
    TKXVehicleGroup Group;
};

// Built-in type keys only: an own vehicle type must never fall into a group by accident.
constexpr TGroupRow KGroupRows[] = {
    {"vt.car", vgCar},
    {"vt.car_taxi", vgCar},
    {"vt.motorhome", vgCar},
    {"vt.microcar", vgCar},
    {"vt.escooter", vgTwoWheel},
    {"vt.pedelec_s", vgTwoWheel},
    {"vt.mofa", vgTwoWheel},
    {"vt.moped", vgTwoWheel},
    {"vt.motorcycle", vgTwoWheel},
    {"vt.light_motorcycle", vgTwoWheel},
    {"vt.scooter", vgTwoWheel},
    {"vt.trike", vgTwoWheel},
    {"vt.quad", vgTwoWheel},
    {"vt.van", vgCommercial},
    {"vt.truck_medium", vgCommercial},
    {"vt.truck_heavy", vgCommercial},
    {"vt.tractor_unit", vgCommercial},
    {"vt.bus_small", vgCommercial},
    {"vt.bus", vgCommercial},
    {"vt.trailer_light", vgTrailer},
    {"vt.trailer", vgTrailer},
    {"vt.caravan", vgTrailer},
    {"vt.trailer_heavy", vgTrailer},
    {"vt.semitrailer", vgTrailer},
    {"vt.tractor", vgAgri},
    {"vt.crawler_tractor", vgAgri},
    {"vt.agri_trailer", vgAgri},
    {"vt.agri_implement", vgAgri},
    {"vt.combine", vgAgri},
    {"vt.wheel_loader", vgMachine},
    {"vt.excavator", vgMachine},
    {"vt.telehandler", vgMachine},
    {"vt.forklift", vgMachine},
    {"vt.lawn_tractor", vgMachine},
    {"vt.generator", vgMachine},
};

// Self-propelled types outside the car, two-wheel and commercial groups.
constexpr std::array<const char*, 8> KMotorizedMachines{
    "vt.tractor",   "vt.crawler_tractor", "vt.combine",  "vt.wheel_loader",
    "vt.excavator", "vt.telehandler",     "vt.forklift", "vt.lawn_tractor",
};

} // namespace

TKXVehicleGroup VehicleGroupOf(const QString& vehicleTypeKey) {
    // Each key stands in the table once, so the order of the rows does not matter.
    for (const auto& row : KGroupRows)
        if (SameKey(vehicleTypeKey, row.TypeKey))
            return row.Group;
    return vgOther;
}

QString VehicleGroupKey(TKXVehicleGroup group) {
    switch (group) {
    case vgCar:
        return QStringLiteral("g.car");
    case vgTwoWheel:
        return QStringLiteral("g.twowheel");
    case vgCommercial:
        return QStringLiteral("g.commercial");
    case vgTrailer:
        return QStringLiteral("g.trailer");
    case vgAgri:
        return QStringLiteral("g.agri");
    case vgMachine:
        return QStringLiteral("g.machine");
    case vgOther:
        // Leaves the switch, so that a value outside the enumeration ends at "g.other" as well.
        break;
    }
    return QStringLiteral("g.other");
}

bool IsMotorized(const QString& vehicleTypeKey) {
    switch (VehicleGroupOf(vehicleTypeKey)) {
    case vgCar:
    case vgTwoWheel:
    case vgCommercial:
        return true;
    default:
        break;
    }
    // The farm and machine groups mix both sorts: "vt.tractor" is found here, while
    // "vt.agri_trailer" of the same group is not and gives false.
    for (const char* key : KMotorizedMachines)
        if (SameKey(vehicleTypeKey, key))
            return true;
    return false;
}

} // namespace kx
