#pragma once
// Vehicle groups: the fixed grouping of the built-in vehicle-type keys that templates, inspection
// rules, tyre rules, vehicle rules and the fleet overview build on.

#include "core/Types.h"

#include <QString>

namespace kx {

// The group of a vehicle-type key ("vt.car" ...), compared ASCII case-insensitively. Every key that
// the fixed lists do not name (own types, "vt.boat", "vt.other", the empty key) is vgOther.
TKXVehicleGroup VehicleGroupOf(const QString& vehicleTypeKey);

// The text key of a group as used in applicability lists: "g.car", "g.twowheel", "g.commercial",
// "g.trailer", "g.agri", "g.machine", "g.other".
QString VehicleGroupKey(TKXVehicleGroup group);

// True for every type of the car, two-wheel and commercial groups and for the self-propelled
// agricultural and work machines; trailers, implements, generators and vgOther types are not.
bool IsMotorized(const QString& vehicleTypeKey);

} // namespace kx
