#pragma once
// KX.Fleet: the overview of all vehicles for one calendar year, built on each vehicle's key figures.

#include "core/Dates.h"
#include "core/Money.h"
#include "core/Repo.h"
#include "core/Types.h"
#include "logic/Deadlines.h"
#include "logic/Insights.h"
#include "logic/Stats.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace kx {

enum TKXFleetEnergyKind { feDiesel, fePetrol, feLpg, feGas, feHydrogen, feElectric, feOther };
inline constexpr int KFleetEnergyKindCount = 7;
inline constexpr int KVehicleGroupCount = 7;
inline constexpr int KCounterKindCount = 4;
// A vehicle without an entry for longer than this many days is dormant.
inline constexpr int KDormantDays = 90;

// One vehicle of the overview.
struct TKXFleetVehicle {
    QString VehicleId, Name, Plate, TypeKey;
    TKXVehicleGroup Group = vgOther;
    bool Archived = false;
    TKXCounterKind CounterKind = ckNone;
    TKXEnergyUnit EnergyUnit = euLiter;
    bool HasTank = false;
    Currency Cost, CostToDate, PrevToDate; // the year, the year to date, the previous year to date
    double SharePct = 0;                   // of the fleet's year costs
    TKXCostSplit Split;
    double Distance = 0;
    Currency CostPerUnit;
    double AvgConsumption = 0;    // the year's when > 0, else the overall average
    TKXMonthAmounts MonthCosts{}; // all cost groups together
    int YearEntryCount = 0, EntryCount = 0;
    TDate LastEntry = KNoDate; // newest entry on or before today
    bool Dormant = false;      // not archived and no entry within the last KDormantDays days
    int DormantDays = -1;      // days from LastEntry to today; -1 without entry
};

struct TKXFleetGroup {
    TKXVehicleGroup Group = vgOther;
    int VehicleCount = 0;
    Currency Amount;
    double SharePct = 0;
    TKXMonthAmounts MonthCosts{};
};

// Usage of the vehicles with one counter kind.
struct TKXFleetUsage {
    int VehicleCount = 0;
    double Distance = 0; // stays 0 for vehicles without counter
    Currency Cost;
    Currency CostPerUnit;
};

// Energy bought of one kind; quantities in US or imperial gallons are counted as litres.
struct TKXFleetEnergy {
    TKXFleetEnergyKind Kind = feOther;
    TKXEnergyUnit EnergyUnit = euLiter;
    double Quantity = 0;
    Currency Amount;
    int FillCount = 0;
};

// One open deadline of a vehicle.
struct TKXFleetDeadline {
    QString VehicleId, VehicleName, TypeKey;
    TKXCounterKind CounterKind = ckNone;
    TKXReminderState State;
};

// The overview of a year. A value owned by the caller.
struct TKXFleet {
    int Year = 0;
    TDate Today = KNoDate;
    TDate RefDate = KNoDate; // the earlier of Today and 31 December of Year
    bool IncludeArchived = false;
    int VehicleCount = 0;
    int ActiveCount = 0; // not archived
    Currency CostYear, CostYearToDate, CostPrevToDate;
    bool HasPrev = false;
    double ChangePct = 0;
    TKXCostSplit Split;
    TKXMonthCosts MonthCosts{};
    std::vector<TKXFleetVehicle> Vehicles;                // by cost descending, then name
    std::vector<TKXFleetGroup> Groups;                    // groups with vehicles, by amount descending
    std::array<TKXFleetUsage, KCounterKindCount> Usage{}; // index = TKXCounterKind
    std::vector<TKXFleetEnergy> Energy;                   // kinds with fills, in kind order
    Currency EnergyAmount;
    double AgriDieselLiters = 0;
    Currency AgriDieselRefund;
    bool HasAgriDiesel = false;
    std::vector<TKXFleetDeadline> Deadlines; // most urgent first
    int DueCount = 0, SoonCount = 0;
    std::vector<TKXFleetVehicle> Dormant; // longest unused first
};

// The overview of year at today over the live vehicles (archived ones only when included).
// Repository and store errors propagate.
TKXFleet BuildFleet(TKXRepo& repo, int year, bool includeArchived, TDate today);

// The state of the data an overview was computed from: the same key, the same overview.
struct TKXFleetKey {
    const TKXStore* Store = nullptr;
    TKXStoreStamp Stamp;
    int Year = 0;
    bool IncludeArchived = false;
    TDate Today = KNoDate;
    bool English = false; // the reminder titles are in the language of the moment
    bool operator==(const TKXFleetKey&) const = default;
};

// An overview with the key it was computed under. Cacheable is false when it was read inside a
// pending transaction, whose rows may still be rolled back.
struct TKXFleetOverview {
    TKXFleetKey Key;
    std::shared_ptr<const TKXFleet> Fleet;
    bool Cacheable = false;
};

// The key of the overview of year at today with the data as it is now; a few microseconds (it waits
// while another thread holds the store's lock). Any thread.
TKXFleetKey FleetKeyNow(TKXRepo& repo, int year, bool includeArchived, TDate today);
// BuildFleet with the key read before it under the same lock, so that a write can only make the key
// older than the data, never an old overview look current. Any thread; errors propagate.
TKXFleetOverview ComputeFleetOverview(TKXRepo& repo, int year, bool includeArchived, TDate today);

// The overview kept between rebuilds of a page: reading every entry of a large fleet takes several
// frames, while the page is drawn again far more often than its data changes. Built anew only when
// the store's data, the year, the archived switch, the day or the language changed; never kept
// while a transaction is pending. One per page; main thread (the overview itself may be computed
// elsewhere by ComputeFleetOverview and handed in by Keep).
class TKXFleetCache {
public:
    // The overview as BuildFleet gives it, shared with earlier calls while nothing changed. Errors
    // propagate and keep nothing.
    std::shared_ptr<const TKXFleet> Overview(TKXRepo& repo, int year, bool includeArchived, TDate today);
    // The overview kept for key; null when the cache holds none for it.
    std::shared_ptr<const TKXFleet> Find(const TKXFleetKey& key) const;
    // Keeps overview in place of the one held, when it may be kept.
    void Keep(const TKXFleetOverview& overview);
    void Clear();

private:
    std::optional<TKXFleetKey> FKey;
    std::shared_ptr<const TKXFleet> FFleet;
};

// The years with live entries of live vehicles (archived ones only when they count), newest first.
std::vector<int> FleetYears(TKXRepo& repo, bool includeArchived);

// The years of the year chips, newest first; the year of today when no entry has a year yet.
std::vector<int> FleetChipYears(TKXRepo& repo, TDate today);
// The year the page shows of years: year when it is among them, else the newest.
int FleetShownYear(const std::vector<int>& years, int year);

// What a build of the page shows besides its widgets: the years of the chips, the year shown and its
// overview, read in one state of the data.
struct TKXFleetFigures {
    std::vector<int> Years;
    int Year = 0;
    TKXFleetOverview Overview;
};
// Reads the figures of year (FleetShownYear) at today. Any thread; errors propagate.
TKXFleetFigures ReadFleetFigures(TKXRepo& repo, int year, TDate today);

// The fleet energy kind of an energy key (ASCII case ignored) measured in unit.
TKXFleetEnergyKind FleetEnergyKindOf(const QString& energyId, TKXEnergyUnit unit);
// The unit a kind is summed in: kg for gas and hydrogen, kWh for electricity, else litres.
TKXEnergyUnit EnergyUnitOfKind(TKXFleetEnergyKind kind);

} // namespace kx
