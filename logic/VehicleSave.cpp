#include "logic/VehicleSave.h"

#include "catalog/App.h"
#include "core/Repo.h"
#include "core/Store.h"

namespace kx {

bool IsEmptyTank(const TKXTank& tank) {
    return tank.EnergyId.isEmpty() && tank.Capacity == 0;
}

void WriteVehicleParts(TKXRepo& repo, TKXVehicleParts& parts) {
    TKXVehicle& vehicle = parts.Vehicle;
    JoinOrRunInTransaction(repo.Store(), [&] {
        if (parts.PlaceLast)
            vehicle.Sort = repo.NextVehicleSort();
        // The vehicle row comes first so that its counters and tanks have an owner; it is written
        // again below with the id of its main counter, which only exists once the counter is saved.
        repo.Save(vehicle);
        for (size_t i = 0; i < parts.Counters.size(); ++i) {
            TKXCounter& counter = parts.Counters[i];
            counter.VehicleId = vehicle.Id;
            counter.IsMain = i == parts.MainCounter;
            repo.Save(counter);
        }
        vehicle.MainCounterId =
            parts.MainCounter < parts.Counters.size() ? parts.Counters[parts.MainCounter].Id : QString();
        for (size_t i = parts.Tanks.size(); i-- > 0;) {
            TKXTank& tank = parts.Tanks[i];
            tank.VehicleId = vehicle.Id;
            if (!IsEmptyTank(tank))
                repo.Save(tank);
            else if (!tank.Id.isEmpty())
                repo.DeleteTank(tank.Id);
        }
        repo.Save(vehicle);
    });
}

void SaveVehicle(TKXApp& app, TKXVehicleParts& parts) {
    RunInTransaction(app.Store(), [&] { WriteVehicleParts(app.Repo(), parts); });
    app.Changed(chVehicles);
}

std::optional<bool> ToggleVehicleArchived(TKXApp& app, const QString& vehicleId) {
    // The stored vehicle, not a form's copy: edits not saved stay out of it.
    std::optional<TKXVehicle> vehicle = app.Repo().LoadVehicle(vehicleId);
    if (!vehicle)
        return std::nullopt;
    vehicle->Archived = !vehicle->Archived;
    app.Repo().Save(*vehicle);
    if (vehicle->Archived && app.CurrentVehicleId() == vehicle->Id)
        app.SetCurrentVehicleId({});
    app.Changed(chVehicles);
    return vehicle->Archived;
}

void DeleteVehicle(TKXApp& app, const QString& vehicleId) {
    app.Repo().DeleteVehicle(vehicleId);
    app.Changed(chVehicles);
}

} // namespace kx
