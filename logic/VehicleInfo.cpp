/*
 * Gathers a vehicle's base data, counters and tanks into one TKXVehicleInfo, so that later
 * questions about units and capacities need no repository call. LoadVehicleInfo fills it once;
 * TankByNr, UnitOf and CapacityOf then search the copied tank list and see the state at load time.
 * LoadFillPoints is a separate path: it reads the stored fuel points and passes each through
 * FillPointOf with the energy of one tank.
 */
#include "logic/VehicleInfo.h"

#include "core/CounterScope.h"
#include "core/FigureRows.h"
#include "core/Format.h"
#include "core/Text.h"

#include <algorithm>

namespace kx {

// The first tank with the number wins. On a miss the caller's tank is reset, so no values of an
// earlier lookup remain in it.
bool TKXVehicleInfo::TankByNr(int nr, TKXTankInfo& tank) const {
    for (const TKXTankInfo& each : Tanks) {
        if (each.Nr == nr) {
            tank = each;
            return true;
        }
    }
    tank = TKXTankInfo();
    return false;
}

// The first tank holding this energy decides, even if a later one uses another unit; the default
// by energy applies only when no tank matches.
TKXEnergyUnit TKXVehicleInfo::UnitOf(const QString& energyId) const {
    for (const TKXTankInfo& tank : Tanks)
        if (SameAscii(tank.EnergyId, energyId))
            return tank.EnergyUnit;
    return DefaultEnergyUnit(energyId);
}

// 0 means either an unknown tank number or a tank stored with capacity 0.
double TKXVehicleInfo::CapacityOf(int nr) const {
    TKXTankInfo tank;
    return TankByNr(nr, tank) ? tank.Capacity : 0;
}

TKXEnergyUnit DefaultEnergyUnit(const QString& energyId) {
    if (IsElectricEnergy(energyId))
        return euKWh;
    for (const char* gas : {"energy.cng", "energy.lng", "energy.hydrogen"})
        if (SameAscii(energyId, QString::fromLatin1(gas)))
            return euKg;
    return euLiter;
}

TKXCounterKind ReadingKindOf(const QString& counterId, const std::vector<TKXCounter>& counters,
                             TKXCounterKind mainKind) {
    if (counterId.isEmpty())
        return mainKind;
    // An id not found in counters falls back to mainKind, just like an empty one.
    const auto named = std::find_if(counters.begin(), counters.end(),
                                    [&](const TKXCounter& c) { return c.Id == counterId; });
    return named != counters.end() ? named->Kind : mainKind;
}

TKXVehicleInfo LoadVehicleInfo(TKXRepo& repo, const QString& vehicleId) {
    TKXVehicleInfo info;
    info.Id = vehicleId;
    if (vehicleId.isEmpty())
        return info;
    if (const std::optional<TKXVehicle> vehicle = repo.LoadVehicle(vehicleId)) {
        info.Name = vehicle->Name;
        info.VehicleType = vehicle->VehicleTypeId;
        // An empty code must not overwrite the default currency of info.
        if (!vehicle->CurrencyCode.isEmpty())
            info.CurrencyCode = vehicle->CurrencyCode;
        info.AgriDiesel = vehicle->AgriDiesel;
    }
    info.Counters = repo.CountersOf(vehicleId);
    // Without a live counter the id stays empty: a link to a deleted counter names none.
    const TKXMainCounter main = VehicleMainCounter(repo.Store(), vehicleId);
    info.MainCounterId = main.Id;
    info.CounterKind = main.Kind;
    for (const TKXTank& tank : repo.TanksOf(vehicleId))
        info.Tanks.push_back({tank.Nr, tank.EnergyId, tank.EnergyUnit, tank.Capacity});
    return info;
}

std::vector<TKXFillPoint> LoadFillPoints(TKXRepo& repo, const QString& vehicleId, int tankNr) {
    std::vector<TKXFillPoint> points;
    const std::vector<TKXFuelPoint> stored = repo.FuelPoints(vehicleId, tankNr);
    if (stored.empty())
        return points;
    QString tankEnergyId;
    const std::vector<TKXTank> tanks = repo.TanksOf(vehicleId);
    // With tankNr 0 or less the first tank listed supplies the energy for all points; without a
    // match it stays empty.
    const auto tank = std::find_if(tanks.begin(), tanks.end(), [tankNr](const TKXTank& each) {
        return tankNr <= 0 || each.Nr == tankNr;
    });
    if (tank != tanks.end())
        tankEnergyId = tank->EnergyId;
    points.reserve(stored.size());
    for (const TKXFuelPoint& fuel : stored)
        points.push_back(FillPointOf(fuel, tankEnergyId));
    return points;
}

TKXFillPoint FillPointOf(const TKXFuelPoint& fuel, const QString& tankEnergyId) {
    TKXFillPoint point;
    point.Id = fuel.Id;
    point.Date = fuel.Date;
    point.Counter = fuel.Counter;
    point.Quantity = fuel.Quantity;
    point.Full = fuel.Full;
    point.MissedBefore = fuel.MissedBefore;
    // -1 stands for no usable level: a partial fill with 40 gives 40, a full one with 40 or a
    // partial one with 0 gives -1.
    point.LevelAfterPct = !fuel.Full && fuel.LevelAfter > 0 ? fuel.LevelAfter : -1;
    point.OtherKind = !IsOwnKindFill(fuel.EnergyId, tankEnergyId);
    return point;
}

TKXEntryTotals VehicleEntryTotals(TKXRepo& repo, const QString& vehicleId) {
    return EntryTotalsOf(repo.Store(), vehicleId);
}

} // namespace kx
