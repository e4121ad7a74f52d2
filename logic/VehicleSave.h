#pragma once
// Writing a vehicle: the vehicle with its counters and tanks as one whole (the editor, the import, the
// sample data and the GPS portal all write it through here), archiving and deleting it.

#include "core/Model.h"

#include <QString>
#include <optional>
#include <vector>

namespace kx {

class TKXApp;
class TKXRepo;

// A vehicle as it is written: the vehicle, its counters and its tanks. A value; the write fills in the
// ids of new rows, the vehicle id of each counter and tank, IsMain and Vehicle.MainCounterId.
struct TKXVehicleParts {
    TKXVehicle Vehicle;
    std::vector<TKXCounter> Counters; // Counters[MainCounter] is the main counter (none when out of range)
    size_t MainCounter = 0;
    std::vector<TKXTank> Tanks; // an empty tank (IsEmptyTank) is not written; a stored one is deleted
    bool PlaceLast = false;     // the vehicle gets the sort number after every other vehicle
};

// A tank without energy and capacity: the form's unused tank line, which stands for no tank.
bool IsEmptyTank(const TKXTank& tank);

// Writes parts inside the transaction this thread holds, or inside one of its own: a failure leaves
// no vehicle without its main counter behind. Store errors pass on. Sends no change: for callers that
// write more in the same transaction (the import, the sample data, the GPS portal) and announce it.
void WriteVehicleParts(TKXRepo& repo, TKXVehicleParts& parts);

// The vehicle editor's save: WriteVehicleParts in a transaction of its own, then chVehicles on app.
// On failure nothing is written and nothing is announced; parts may then hold ids never committed.
void SaveVehicle(TKXApp& app, TKXVehicleParts& parts);

// Turns the stored vehicle's archived flag over and announces chVehicles; an archived vehicle stops
// being the current one. Returns the new flag, or nothing for an unknown or deleted id (then nothing
// is written or announced). Store errors pass on.
std::optional<bool> ToggleVehicleArchived(TKXApp& app, const QString& vehicleId);

// Deletes the vehicle (soft) and announces chVehicles. Store errors pass on, and then nothing is
// announced.
void DeleteVehicle(TKXApp& app, const QString& vehicleId);

} // namespace kx
