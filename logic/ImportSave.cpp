/*
 * Builds and stores the vehicle of a CSV import, and afterwards updates the current vehicle before
 * announcing the change, so that whoever reacts to it already finds the new choice.
 */
#include "logic/ImportSave.h"

#include "catalog/App.h"
#include "core/Format.h"
#include "logic/VehicleSave.h"

namespace kx {

QString CreateImportVehicle(TKXRepo& repo, const TKXImportVehicleSpec& spec, const QString& rowEnergy) {
    const QString energy = rowEnergy.isEmpty() ? spec.Defaults.EnergyId : rowEnergy;
    TKXVehicleParts parts;
    parts.Vehicle.VehicleTypeId = spec.Type;
    parts.Vehicle.Country = spec.Country;
    parts.Vehicle.Name = spec.Name;
    parts.Vehicle.IdentType = DefaultIdentType(spec.Type);
    parts.Vehicle.PlateTypeId = spec.Defaults.PlateTypeId;
    parts.Counters.resize(1);
    parts.Counters[0].Kind = spec.Defaults.Counter;
    if (IsMotorizedType(spec.Type)) {
        TKXTank& tank = parts.Tanks.emplace_back();
        tank.Nr = 1;
        tank.EnergyId = energy;
        // Gas and hydrogen are stored as litres too; EnergyUnitOf turns that into kg on reading,
        // so energy.cng with euLiter counts as euKg.
        tank.EnergyUnit = IsElectricEnergy(energy) ? euKWh : euLiter;
    }
    WriteVehicleParts(repo, parts);
    // Nothing here sets the id beforehand, so it can be read only after the write.
    return parts.Vehicle.Id;
}

void AnnounceImportVehicle(TKXApp& app, const QString& vehicleId) {
    app.SetCurrentVehicleId(vehicleId);
    app.Changed(chVehicles);
}

void AnnounceImportedEntries(TKXApp& app, const QString& vehicleId) {
    if (app.CurrentVehicleId() != vehicleId)
        app.SetCurrentVehicleId(vehicleId);
    app.Changed(chEntries);
}

void AnnounceImportUndone(TKXApp& app, const QString& removedVehicleId) {
    if (removedVehicleId.isEmpty()) {
        app.Changed(chEntries);
        return;
    }
    // Another current vehicle stays chosen; only the removed id is cleared.
    if (app.CurrentVehicleId() == removedVehicleId)
        app.SetCurrentVehicleId(QString());
    app.Changed(chVehicles);
}

} // namespace kx
