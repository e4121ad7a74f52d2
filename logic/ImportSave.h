#pragma once
// The CSV import's own vehicle and its announcements. The import's writes (the vehicle made for it, the
// run, the undo) run on a worker thread, where the application context may not be used; once a write
// has returned, its announcement is made here, on the main thread, with the choice of the current
// vehicle that goes with it.

#include "catalog/VehicleRules.h"
#include "core/Types.h"

#include <QString>

namespace kx {

class TKXApp;
class TKXRepo;

// What a new vehicle for the import is made of, gathered on the main thread.
struct TKXImportVehicleSpec {
    QString Name;
    QString Type;
    TKXCountry Country = cDE;
    TKXTypeDefaults Defaults;
};

// Writes the vehicle with its main counter and, for a motorised type, tank 1 of the energy of the
// file's first valid row (else the type's), in one transaction (WriteVehicleParts); any thread.
// Returns its id; announces nothing (AnnounceImportVehicle does). Store errors pass on, and then no
// part of it stays.
QString CreateImportVehicle(TKXRepo& repo, const TKXImportVehicleSpec& spec, const QString& rowEnergy);

// The vehicle made for the import becomes the current one; announces chVehicles. Called also when the
// run failed after the vehicle was written.
void AnnounceImportVehicle(TKXApp& app, const QString& vehicleId);
// The vehicle of the imported entries becomes the current one; announces chEntries.
void AnnounceImportedEntries(TKXApp& app, const QString& vehicleId);
// After an undo: chEntries; when the undo removed the vehicle made for the import (removedVehicleId
// not empty), that vehicle stops being the current one and chVehicles is announced instead.
void AnnounceImportUndone(TKXApp& app, const QString& removedVehicleId);

} // namespace kx
