#pragma once
// Small readers the pages share: the header data of one vehicle (name, currency, main counter, tanks),
// the fill points of one tank for the consumption rule and the totals of a vehicle's entries.

#include "core/Repo.h"
#include "core/Types.h"
#include "logic/Consumption.h"

#include <QString>
#include <vector>

namespace kx {

// The kind a reading of an entry that names counterId is counted in: that counter's kind among
// counters, the main counter's (mainKind) when the entry names none or a counter not among them. An
// hours counter's readings are shown as hours, whatever the main counter counts.
TKXCounterKind ReadingKindOf(const QString& counterId, const std::vector<TKXCounter>& counters,
                             TKXCounterKind mainKind);

// One tank of a vehicle as the pages need it.
struct TKXTankInfo {
    int Nr = 0;
    QString EnergyId; // catalog key such as "energy.diesel"
    TKXEnergyUnit EnergyUnit = euLiter;
    double Capacity = 0; // in EnergyUnit; 0 = unknown
};

// The header data of one vehicle. A value; LoadVehicleInfo fills it.
struct TKXVehicleInfo {
    QString Id;
    QString Name;
    QString VehicleType; // vehicle type key
    QString CurrencyCode = QStringLiteral("EUR");
    QString MainCounterId;
    TKXCounterKind CounterKind = ckKm;
    bool AgriDiesel = false;
    std::vector<TKXTankInfo> Tanks;   // by tank number
    std::vector<TKXCounter> Counters; // the live counters (TKXRepo::CountersOf)

    // The kind an entry's reading on counterId is shown in (ReadingKindOf).
    TKXCounterKind ReadingKind(const QString& counterId) const {
        return ReadingKindOf(counterId, Counters, CounterKind);
    }

    // The first tank with that number; false and an empty tank (number 0, litres) when there is none.
    bool TankByNr(int nr, TKXTankInfo& tank) const;
    // The unit of the first tank holding that energy (ASCII case ignored), else DefaultEnergyUnit.
    TKXEnergyUnit UnitOf(const QString& energyId) const;
    // The capacity of tank nr; 0 when there is no such tank.
    double CapacityOf(int nr) const;
};

// kWh for an electric energy; kg for "energy.cng", "energy.lng" and "energy.hydrogen" (ASCII case
// ignored); litres for any other.
TKXEnergyUnit DefaultEnergyUnit(const QString& energyId);

// The header data of the vehicle. An empty id gives the defaults (km, "EUR") with that id; a missing
// vehicle keeps them too, with its counters and tanks (none). The main counter is VehicleMainCounter's;
// a vehicle without live counters has none (empty id, counter kind ckNone). Counters holds all its live
// counters. Store errors pass on.
TKXVehicleInfo LoadVehicleInfo(TKXRepo& repo, const QString& vehicleId);

// The live refuels of the vehicle's tank (tankNr <= 0: all tanks) read on its main counter or on
// none (TKXRepo::FuelPoints) as fill points, oldest first. The
// level after a fill is kept only for a partial fill with a level above 0; otherwise -1 (unknown).
// A fill of another kind than its tank's is marked (TKXFillPoint::OtherKind); with tankNr <= 0 each
// fill is judged against the vehicle's first tank. Store errors pass on.
std::vector<TKXFillPoint> LoadFillPoints(TKXRepo& repo, const QString& vehicleId, int tankNr);
// One stored refuel of the tank holding tankEnergyId as a fill point, as LoadFillPoints gives it.
TKXFillPoint FillPointOf(const TKXFuelPoint& fuel, const QString& tankEnergyId);

struct TKXEntryTotals; // core/FigureRows.h

// The sum of the vehicle's live entries and their lowest counter reading (EntryTotalsOf). Store errors
// pass on.
TKXEntryTotals VehicleEntryTotals(TKXRepo& repo, const QString& vehicleId);

} // namespace kx
