/*
 * Builds one year's cost, usage and energy summary over the vehicles and keeps the latest in a
 * cache. ReadFleet turns each vehicle's insights into a row and adds it to the totals, then
 * computes shares and sorts, which needs the finished totals, and last adds the refuelled
 * quantities and the farm diesel refund. BuildFleet runs these reads in one transaction.
 * ComputeFleetOverview pairs the result with a key holding the store's stamp, and TKXFleetCache
 * hands out the kept fleet while that key matches. The functions take the store lock nested, so it
 * must be re-entrant.
 */
#include "logic/Fleet.h"
#include "core/Text.h"

#include "catalog/VehicleGroups.h"
#include "core/FarmTankRows.h"
#include "core/FigureRows.h"
#include "core/Lang.h"
#include "core/Store.h"
#include "core/Units.h"
#include "logic/FarmTank.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <climits>

namespace kx {

namespace {

void AddMonths(TKXMonthAmounts& into, const TKXMonthAmounts& months) {
    for (size_t m = 0; m < months.size(); ++m)
        into[m] += months[m];
}

void AddSplit(TKXCostSplit& into, const TKXCostSplit& split) {
    into.Energy += split.Energy;
    into.Maintenance += split.Maintenance;
    into.Fixed += split.Fixed;
    into.Other += split.Other;
    into.Total += split.Total;
}

// A part of 25 in a whole of 200 gives 12.5. A zero whole gives 0 instead of a division by zero,
// as in a year without costs.
double SharePct(Currency part, Currency whole) {
    return whole.IsZero() ? 0 : part.ToDouble() / whole.ToDouble() * 100;
}

TDate LastEntryDate(TKXRepo& repo, const QString& vehicleId, TDate day) {
    return LastEntryDateUpTo(repo.Store(), vehicleId, day);
}

TKXFleetVehicle VehicleRow(TKXRepo& repo, const TKXVehicle& vehicle, const TKXInsights& figures,
                           TDate today) {
    TKXFleetVehicle row;
    row.VehicleId = vehicle.Id;
    row.Name = vehicle.Name;
    row.Plate = vehicle.Plate;
    row.TypeKey = vehicle.VehicleTypeId;
    row.Group = VehicleGroupOf(vehicle.VehicleTypeId);
    row.Archived = vehicle.Archived;
    row.CounterKind = figures.CounterKind;
    row.EnergyUnit = figures.EnergyUnit;
    row.HasTank = figures.HasTank;
    row.Cost = figures.CostYear;
    row.CostToDate = figures.CostYearToDate;
    row.PrevToDate = figures.CostPrevToDate;
    row.Split = figures.Split;
    row.Distance = figures.Distance;
    row.CostPerUnit = figures.CostPerUnit;
    // A year without a usable average of its own falls back to the vehicle's general average, so
    // the row does not drop to 0 for lack of refuels in that year.
    row.AvgConsumption = figures.AvgConsumptionYear > 0 ? figures.AvgConsumptionYear : figures.AvgConsumption;
    // Sums the cost groups into one amount per month; AddVehicle adds the same twelve sums to the
    // vehicle's group.
    for (const TKXMonthAmounts& group : figures.MonthCosts)
        AddMonths(row.MonthCosts, group);
    row.YearEntryCount = figures.YearEntryCount;
    row.EntryCount = figures.EntryCount;
    // Looked up to today, not to the end of the shown year, so dormancy is the same whichever year
    // is on view.
    row.LastEntry = LastEntryDate(repo, vehicle.Id, today);
    // -1 stands for no entry at all, since 0 already means an entry dated today.
    row.DormantDays = row.LastEntry > 0 ? today - row.LastEntry : -1;
    // Exactly KDormantDays is not yet dormant, one day more is. An archived vehicle does not count
    // as dormant, even without entries.
    row.Dormant = !row.Archived && (row.DormantDays < 0 || row.DormantDays > KDormantDays);
    return row;
}

// Adds one vehicle to every running total. The row is stored without its share, because the
// fleet's cost is not complete until the last vehicle is in.
void AddVehicle(TKXFleet& fleet, std::array<TKXFleetGroup, KVehicleGroupCount>& groups,
                const TKXFleetVehicle& row, const TKXInsights& figures) {
    ++fleet.VehicleCount;
    if (!row.Archived)
        ++fleet.ActiveCount;
    fleet.CostYear += figures.CostYear;
    fleet.CostYearToDate += figures.CostYearToDate;
    fleet.CostPrevToDate += figures.CostPrevToDate;
    AddSplit(fleet.Split, figures.Split);
    fleet.HasPrev = fleet.HasPrev || figures.HasPrev;
    for (int group = 0; group < KCostGroupCount; ++group)
        for (size_t m = 0; m < 12; ++m)
            fleet.MonthCosts[group][m] += figures.MonthCosts[group][m];

    // Usage is kept per counter kind, so kilometres, miles and hours are never added together.
    // Vehicles without a counter still contribute their count and cost.
    TKXFleetUsage& usage = fleet.Usage[row.CounterKind];
    ++usage.VehicleCount;
    usage.Cost += figures.CostYear;
    if (row.CounterKind != ckNone)
        usage.Distance += figures.Distance;

    TKXFleetGroup& group = groups[row.Group];
    ++group.VehicleCount;
    group.Amount += figures.CostYear;
    AddMonths(group.MonthCosts, row.MonthCosts);

    for (const TKXReminderState& state : figures.Reminders) {
        if (state.Done)
            continue;
        // Every open reminder is listed, but only the due and soon ones are counted, so the two
        // counts can add up to less than the list.
        fleet.Deadlines.push_back({row.VehicleId, row.Name, row.TypeKey, row.CounterKind, state});
        if (state.Status == dsDue)
            ++fleet.DueCount;
        else if (state.Status == dsSoon)
            ++fleet.SoonCount;
    }
    fleet.Vehicles.push_back(row);
}

// Call once, after the last AddVehicle: the shares divide by the finished CostYear, and groups
// without a vehicle are dropped here.
void SortRows(TKXFleet& fleet, std::array<TKXFleetGroup, KVehicleGroupCount>& groups) {
    for (TKXFleetVehicle& row : fleet.Vehicles)
        row.SharePct = SharePct(row.Cost, fleet.CostYear);
    std::stable_sort(fleet.Vehicles.begin(), fleet.Vehicles.end(),
                     [](const TKXFleetVehicle& a, const TKXFleetVehicle& b) {
                         if (a.Cost != b.Cost)
                             return a.Cost > b.Cost;
                         return CompareAscii(a.Name, b.Name) < 0;
                     });

    for (TKXFleetGroup& group : groups) {
        if (group.VehicleCount == 0)
            continue;
        group.SharePct = SharePct(group.Amount, fleet.CostYear);
        fleet.Groups.push_back(group);
    }
    // Stable, so equal amounts keep the groups' enumeration order.
    std::stable_sort(fleet.Groups.begin(), fleet.Groups.end(),
                     [](const TKXFleetGroup& a, const TKXFleetGroup& b) { return a.Amount > b.Amount; });

    // Higher status values come first, then smaller sort keys; title and vehicle name settle ties
    // so that the order does not depend on the order of the vehicles.
    std::stable_sort(fleet.Deadlines.begin(), fleet.Deadlines.end(),
                     [](const TKXFleetDeadline& a, const TKXFleetDeadline& b) {
                         if (a.State.Status != b.State.Status)
                             return a.State.Status > b.State.Status;
                         if (a.State.SortKey != b.State.SortKey)
                             return a.State.SortKey < b.State.SortKey;
                         const int byTitle = CompareAscii(a.State.Title, b.State.Title);
                         if (byTitle != 0)
                             return byTitle < 0;
                         return CompareAscii(a.VehicleName, b.VehicleName) < 0;
                     });

    // Copies the rows only now, so that the dormant list carries the shares set above.
    for (const TKXFleetVehicle& row : fleet.Vehicles)
        if (row.Dormant)
            fleet.Dormant.push_back(row);
    // A vehicle without any entry (-1) has been unused longest of all.
    const auto idle = [](const TKXFleetVehicle& row) {
        return row.DormantDays < 0 ? INT_MAX : row.DormantDays;
    };
    std::stable_sort(fleet.Dormant.begin(), fleet.Dormant.end(),
                     [&idle](const TKXFleetVehicle& a, const TKXFleetVehicle& b) {
                         if (idle(a) != idle(b))
                             return idle(a) > idle(b);
                         return CompareAscii(a.Name, b.Name) < 0;
                     });
}

// Only gallons are converted. Kilowatt-hours and kilograms pass through unchanged, as their kinds
// are summed in those units.
double InLitres(double quantity, TKXEnergyUnit unit) {
    if (unit == euGallonUS)
        return GallonsToLitres(false, quantity);
    if (unit == euGallonUK)
        return GallonsToLitres(true, quantity);
    return quantity;
}

void FillEnergy(TKXRepo& repo, const QStringList& vehicleIds, int year, TKXFleet& fleet) {
    std::array<TKXFleetEnergy, KFleetEnergyKindCount> sums{};
    // The kind's value is also its index in sums, so the enumerators must run from 0 without gaps
    // up to KFleetEnergyKindCount.
    for (int kind = 0; kind < KFleetEnergyKindCount; ++kind) {
        sums[kind].Kind = static_cast<TKXFleetEnergyKind>(kind);
        sums[kind].EnergyUnit = EnergyUnitOfKind(sums[kind].Kind);
    }
    QHash<QString, std::vector<TKXTank>> tanks;
    // A vehicle without tanks gets an empty list here, so its refuels are still found below and
    // counted.
    for (const QString& vehicleId : vehicleIds)
        tanks.insert(vehicleId, repo.TanksOf(vehicleId));

    // Refuels of vehicles without a row drop out there, those of vehicles not shown here.
    for (const TKXFleetRefuelRow& row :
         FleetRefuelRows(repo.Store(), EncodeDate(year, 1, 1), EncodeDate(year, 12, 31))) {
        const auto own = tanks.constFind(row.VehicleId);
        if (own == tanks.constEnd())
            continue;
        const TKXTank* tank = TankNumbered(*own, row.TankNr);
        const QString energy = FillEnergyOf(row.EnergyId, tank);
        const TKXEnergyUnit unit = FillUnitOf(row.EnergyId, tank, *own);
        TKXFleetEnergy& sum = sums[FleetEnergyKindOf(energy, unit)];
        sum.Quantity += InLitres(row.Quantity, unit);
        sum.Amount += row.Amount;
        ++sum.FillCount;
    }
    for (const TKXFleetEnergy& sum : sums) {
        // Kinds without a refuel are left out; the others keep their enumeration order.
        if (sum.FillCount == 0)
            continue;
        fleet.Energy.push_back(sum);
        fleet.EnergyAmount += sum.Amount;
    }
}

void FillAgriDiesel(TKXRepo& repo, bool anyFlagged, int year, TKXFleet& fleet) {
    // The report draws only on farm tank withdrawals and on refuels of flagged vehicles, so
    // without a live tank or a flagged vehicle among the rows its queries are spared.
    if (!anyFlagged && LiveFarmTankCount(repo.Store()) <= 0)
        return;
    const TKXAgriDieselReport report = AgriDieselReport(repo, year);
    fleet.AgriDieselLiters = report.TotalLiters;
    fleet.AgriDieselRefund = report.Refund;
    // A farm tank without withdrawals in the year, and no other counted refuels, leaves this false
    // although the report was built.
    fleet.HasAgriDiesel = fleet.AgriDieselLiters > 0;
}

} // namespace

// The energy id decides first and the unit is only a fallback: hydrogen in kilograms is
// feHydrogen, while an unlisted id in kilograms becomes feGas and one in kilowatt-hours
// feElectric.
TKXFleetEnergyKind FleetEnergyKindOf(const QString& energyId, TKXEnergyUnit unit) {
    const QString key = AsciiLower(energyId);
    if (IsOneOf(key, {"energy.diesel", "energy.hvo100", "energy.vegoil"}))
        return feDiesel;
    if (IsOneOf(key,
                {"energy.e5", "energy.e10", "energy.super_plus", "energy.two_stroke", "energy.alkylate"}))
        return fePetrol;
    if (key == QLatin1String("energy.lpg"))
        return feLpg;
    if (IsOneOf(key, {"energy.cng", "energy.lng"}))
        return feGas;
    if (key == QLatin1String("energy.hydrogen"))
        return feHydrogen;
    if (IsOneOf(key, {"energy.ac", "energy.dc"}) || unit == euKWh)
        return feElectric;
    return unit == euKg ? feGas : feOther;
}

TKXEnergyUnit EnergyUnitOfKind(TKXFleetEnergyKind kind) {
    switch (kind) {
    case feGas:
    case feHydrogen:
        return euKg;
    case feElectric:
        return euKWh;
    default:
        return euLiter;
    }
}

namespace {

// The overview from reads that see one state of the database.
TKXFleet ReadFleet(TKXRepo& repo, int year, bool includeArchived, TDate today) {
    TKXFleet fleet;
    fleet.Year = year;
    fleet.Today = today;
    fleet.IncludeArchived = includeArchived;
    // For 2024 seen in March 2025 this is 31 December 2024; for the running year it is today.
    fleet.RefDate = std::min(today, EncodeDate(year, 12, 31));
    std::array<TKXFleetGroup, KVehicleGroupCount> groups{};
    for (int group = 0; group < KVehicleGroupCount; ++group)
        groups[group].Group = static_cast<TKXVehicleGroup>(group);

    const std::vector<TKXVehicle> vehicles = repo.Vehicles(includeArchived);
    // The overview shows no refuel, so the newest one is not looked up.
    const std::vector<TKXInsights> all = BuildInsightsOfAll(
        repo, vehicles, year, today, TKXInsightsParts{.LastFuel = false, .Intervals = false});
    QStringList vehicleIds;
    bool anyFlagged = false;
    for (size_t i = 0; i < vehicles.size(); ++i) {
        // Results are matched to vehicles by index. A vehicle skipped here is missing from the
        // totals, and its refuels drop out of the energy sums too.
        if (!all[i].Found)
            continue;
        vehicleIds << vehicles[i].Id;
        anyFlagged = anyFlagged || vehicles[i].AgriDiesel;
        AddVehicle(fleet, groups, VehicleRow(repo, vehicles[i], all[i], today), all[i]);
    }

    fleet.ChangePct = ChangePct(fleet.CostPrevToDate, fleet.CostYearToDate);
    // Divides the summed cost by the summed distance, which weights by use: 100 over 1,000 km and
    // 300 over 9,000 km go in as 400 over 10,000. Vehicles without a counter have no distance to
    // divide by.
    for (TKXCounterKind kind : {ckKm, ckMiles, ckHours})
        fleet.Usage[kind].CostPerUnit = CalcCostPerUnit(fleet.Usage[kind].Cost, fleet.Usage[kind].Distance);
    SortRows(fleet, groups);
    FillEnergy(repo, vehicleIds, year, fleet);
    FillAgriDiesel(repo, anyFlagged, year, fleet);
    return fleet;
}

} // namespace

TKXFleet BuildFleet(TKXRepo& repo, int year, bool includeArchived, TDate today) {
    // The fuel parts read once must match the entries read for the key figures, so no write of
    // this or another connection may come between them: all reads run in one transaction, which
    // also lets the engine take its file lock once instead of for every statement.
    TKXFleet fleet;
    JoinOrRunInTransaction(repo.Store(), [&] { fleet = ReadFleet(repo, year, includeArchived, today); });
    return fleet;
}

// Everything the overview depends on is in the key. The date belongs to it because dormant days
// and the to-date costs move on even when nothing is written.
TKXFleetKey FleetKeyNow(TKXRepo& repo, int year, bool includeArchived, TDate today) {
    TKXStore& store = repo.Store();
    const TKXStoreLock lock(store);
    return TKXFleetKey{&store, store.Stamp(), year, includeArchived, today, IsEnglish()};
}

TKXFleetOverview ComputeFleetOverview(TKXRepo& repo, int year, bool includeArchived, TDate today) {
    // Held from reading the stamp until the fleet is built; a write in between would file newer
    // figures under an older stamp.
    const TKXStoreLock lock(repo.Store());
    TKXFleetOverview overview;
    overview.Key = FleetKeyNow(repo, year, includeArchived, today);
    overview.Fleet = std::make_shared<const TKXFleet>(BuildFleet(repo, year, includeArchived, today));
    // BuildFleet's own transaction has ended by now, so an open one is the caller's. Its changes
    // may still be rolled back, so figures read inside it must not be kept.
    overview.Cacheable = !repo.Store().InTransaction();
    return overview;
}

std::shared_ptr<const TKXFleet> TKXFleetCache::Overview(TKXRepo& repo, int year, bool includeArchived,
                                                        TDate today) {
    // The key is read again under the lock ComputeFleetOverview takes, so no write comes between.
    const TKXStoreLock lock(repo.Store());
    if (std::shared_ptr<const TKXFleet> kept = Find(FleetKeyNow(repo, year, includeArchived, today)))
        return kept;
    // Emptied before computing, so an error or a result that may not be kept leaves no outdated
    // fleet behind. Callers holding the old pointer keep their fleet alive.
    Clear();
    const TKXFleetOverview overview = ComputeFleetOverview(repo, year, includeArchived, today);
    Keep(overview);
    return overview.Fleet;
}

std::shared_ptr<const TKXFleet> TKXFleetCache::Find(const TKXFleetKey& key) const {
    // An empty FKey equals no key, so a cleared cache always misses.
    return FKey == key ? FFleet : nullptr;
}

void TKXFleetCache::Keep(const TKXFleetOverview& overview) {
    if (!overview.Cacheable)
        return;
    FKey = overview.Key;
    FFleet = overview.Fleet;
}

void TKXFleetCache::Clear() {
    FKey.reset();
    FFleet.reset();
}

std::vector<int> FleetYears(TKXRepo& repo, bool includeArchived) {
    return EntryYearsOfVehicles(repo.Store(), includeArchived);
}

// Never returns an empty list, which FleetShownYear relies on.
std::vector<int> FleetChipYears(TKXRepo& repo, TDate today) {
    std::vector<int> years = FleetYears(repo, false);
    if (years.empty())
        years.push_back(YearOf(today));
    return years;
}

// years must not be empty. With 2025 and 2023 in the list, asking for 2024 gives 2025, the first
// one.
int FleetShownYear(const std::vector<int>& years, int year) {
    return std::find(years.begin(), years.end(), year) != years.end() ? year : years.front();
}

TKXFleetFigures ReadFleetFigures(TKXRepo& repo, int year, TDate today) {
    // One lock spans all three steps, so the year chosen from the list and the overview built for
    // it come from the same state of the store.
    const TKXStoreLock lock(repo.Store());
    TKXFleetFigures figures;
    figures.Years = FleetChipYears(repo, today);
    figures.Year = FleetShownYear(figures.Years, year);
    figures.Overview = ComputeFleetOverview(repo, figures.Year, false, today);
    return figures;
}

} // namespace kx
