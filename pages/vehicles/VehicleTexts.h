#pragma once
// The German/English pairs that the vehicle data sheet and the vehicle editor share: the names of the
// vehicle's fields and sections, and the state of a vehicle that is gone.

namespace kx {

// Registers the shared pairs; RegisterVehicleSheetTexts and RegisterVehicleEditTexts call it, so either
// page has them alone. Main thread, at start; again is harmless.
void RegisterVehicleDataTexts();

} // namespace kx
