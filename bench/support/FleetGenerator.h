#pragma once
// A large, realistic fleet written through the repository, for the benchmarks of the data layer and
// of the record logic that reads it.

#include "core/Dates.h"
#include "core/Store.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace kx::bench {

// How much the generator writes. The defaults are the reference fleet of the benchmarks.
struct TFleetSize {
    int Vehicles = 50;
    int Entries = 100000; // over all vehicles and all entry kinds
    int Years = 10;       // the entries spread over this many years up to LastDay
    TDate LastDay = EncodeDate(2025, 12, 31);
    int RemindersPerVehicle = 6;
    int TireSetsPerVehicle = 3;
    int Contacts = 200;
    int FarmTanks = 2;
    int FarmMoves = 2000;
    unsigned Seed = 4711; // the same seed gives the same values (ids and timestamps differ)

    bool operator==(const TFleetSize&) const = default;
};

// Two vehicles sharing 20,000 entries (10,000 each), with 200 farm moves: the fleet of the benchmarks
// of one busy vehicle, VehicleIds[1] (a car).
TFleetSize TwoBusyVehicles();

// What the generator wrote that benchmarks look things up by. Vehicle i has main counter
// MainCounterIds[i]; every fifth vehicle (0, 5, 10 ...) is a tractor with hours and a second tank.
struct TFleet {
    std::vector<QString> VehicleIds;
    std::vector<QString> MainCounterIds;
    std::vector<QString> ContactIds;
    std::vector<QString> FarmTankIds;
};

// Fills an open store whose schema is migrated with the fleet, through TKXRepo (entries in bulk
// transactions). Raises what the repository raises.
TFleet GenerateFleet(TKXStore& store, const TFleetSize& size = {});

// A new migrated database in its own temporary folder, filled with a fleet on construction (which
// takes seconds for the reference fleet); for benchmarks that share one database. Removes its folder
// when destroyed. One thread.
class TFleetDatabase {
public:
    explicit TFleetDatabase(const TFleetSize& size = {});
    TKXStore& Store() { return *FStore; }
    const TFleet& Fleet() const { return FFleet; }

private:
    QTemporaryDir FDir;
    std::unique_ptr<TKXStore> FStore;
    TFleet FFleet;
};

} // namespace kx::bench
