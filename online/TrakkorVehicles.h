#pragma once
// The user's vehicles as the GPS portal import needs them: the references for matching devices, the
// defaults of a vehicle type, and the vehicle created from a portal device with its main counter and tank.

#include "catalog/VehicleRules.h"
#include "core/Store.h"
#include "core/Types.h"
#include "online/TrakkorApi.h"
#include "online/TrakkorImport.h"

#include <QString>
#include <vector>

namespace kx {

class TKXApp;

// The catalog defaults of a vehicle type; without a catalog text only the counter kind and the energy
// of the type.
TKXTypeDefaults VehicleDefaultsForType(TKXStore& store, const QString& typeId);
// The counter start value of a portal device for a counter kind: the odometer in whole kilometres or
// miles, the engine hours with one decimal; 0 when the portal gave none.
double DeviceCounterStart(const TTrakkorDevice& device, TKXCounterKind kind);
// The vehicle name of a device: its name, unless that is only the tracker's designation; then the plate,
// the model, "GPS " + id.
QString DeviceVehicleName(const TTrakkorDevice& device);
// The id of the device's vehicle (deterministic for customer and device). A missing or deleted vehicle
// is written with its main counter and, where the type has an energy, its tank, all in one transaction.
QString CreateVehicleForDevice(TKXStore& store, const QString& customer, const TTrakkorDevice& device,
                               TKXCountry country);
// The GPS page's new vehicle for a device: CreateVehicleForDevice (in the country of app) and the device
// mapped to it, in one transaction, then chVehicles on app. Answers the vehicle id. Store errors pass
// on, and then nothing is written or announced.
QString AddVehicleForDevice(TKXApp& app, const QString& customer, const TTrakkorDevice& device);
// The live vehicles for matching devices, by sort number, then name. Raises what the store raises.
std::vector<TGpsVehicleRef> LoadVehicleRefs(TKXStore& store);

} // namespace kx
