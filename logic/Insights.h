#pragma once
// KX.Insights: the key figures of one vehicle and one calendar year (costs, distance, consumption,
// last refuel, open reminders), computed in one call from the repository.

#include "core/Dates.h"
#include "core/Model.h"
#include "core/Money.h"
#include "core/Repo.h"
#include "core/Types.h"
#include "logic/Consumption.h"
#include "logic/Deadlines.h"
#include "logic/Stats.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kx {

enum TKXCostGroup { cgEnergy, cgMaintenance, cgFixed, cgOther };
inline constexpr int KCostGroupCount = 4;

// Per cost group (index = TKXCostGroup) the 12 month amounts of a year (index 0 = January).
using TKXMonthCosts = std::array<TKXMonthAmounts, KCostGroupCount>;

// The year's costs of one top-level category.
struct TKXCategoryCost {
    QString CategoryKey; // top-level key such as cost.fuel
    Currency Amount;
    double SharePct = 0; // of the year's costs
};

// The newest refuel of the vehicle.
struct TKXLastFuel {
    bool Found = false;
    QString EntryId;
    TDate Date = KNoDate;
    Currency Amount; // gross
    double Quantity = 0;
    Currency UnitPrice;     // paid per unit
    Currency MarketPrice;   // market price per unit stored with the refuel
    bool HasMarket = false; // market price, unit price and quantity all > 0
    Currency Saving;        // (market - paid) x quantity, 2 decimals; positive = paid less
    Currency PriceDiff;     // market - paid
    QString EnergyId;
    QString StationName;
};

// The key figures of a vehicle and a year. A value owned by the caller.
struct TKXInsights {
    QString VehicleId;
    bool Found = false; // the vehicle exists and is not deleted
    int Year = 0;
    TDate Today = KNoDate;
    TDate RefDate = KNoDate; // the earlier of Today and 31 December of Year
    TKXCounterKind CounterKind = ckNone;
    TKXEnergyUnit EnergyUnit = euLiter; // of the first tank
    QString EnergyId;                   // of the first tank
    bool HasTank = false;
    double CurrentCounter = 0; // only with a counter
    int EntryCount = 0;        // live entries, all years
    int YearEntryCount = 0;    // of those, dated in Year
    Currency CostYear;         // 1 January .. 31 December
    Currency CostYearToDate;   // 1 January .. RefDate
    Currency CostPrevToDate;   // 1 January of the year before .. RefDate twelve months back
    bool HasPrev = false;      // the whole previous year has costs
    double ChangePct = 0;      // CostPrevToDate -> CostYearToDate
    TKXCostSplit Split;
    double Distance = 0;  // in Year
    double Forecast = 0;  // over the whole of Year
    double DailyRate = 0; // distance per day at present
    Currency CostPerUnit;
    Currency EnergyPerUnit, MaintenancePerUnit, FixedPerUnit, OtherPerUnit;
    double AvgConsumption = 0;     // over all intervals
    double AvgConsumptionYear = 0; // over the intervals ending in Year
    double RecentMin = 0, RecentMax = 0;
    int RecentCount = 0; // how many of the last usable intervals (at most 5) gave RecentMin/Max
    std::vector<TKXConsumptionInterval> Intervals; // of the first tank
    TKXLastFuel LastFuel;
    TKXMonthCosts MonthCosts{};
    std::array<double, 12> MonthDistance{};
    std::vector<TKXCategoryCost> Categories; // largest first
    std::vector<TKXReminderState> Reminders; // open reminders, most urgent first
};

// The top-level category of a cost-category key, from the catalog's parent links (deleted items
// included) read once at creation. Lives for one computation; main thread.
class TTopResolver {
public:
    // Reads the cost-category tree. Store errors propagate.
    explicit TTopResolver(TKXRepo& repo);
    // Follows the parents (at most 20 steps); an unknown "cost.x.y" becomes "cost.x"; an empty key
    // is chosen by the entry kind (refuel cost.fuel, service and fluid cost.maint, tyres cost.tire,
    // others cost.other).
    QString Top(const QString& categoryKey, TKXEntryKind kind) const;

private:
    QHash<QString, QString> FParents; // item id -> parent id
};

// The cost group of an entry from its top-level category, kind and series (keys ignore ASCII case):
// series and insurance, tax, finance are fixed; refuels energy; service, tyres, fluids maintenance.
TKXCostGroup CostGroupOf(const QString& topKey, TKXEntryKind kind, const QString& seriesId);

// The kind of the vehicle's main counter (VehicleMainCounter, by the vehicle's stored row) with its id
// in counterId; ckNone and an empty id without vehicle or live counter.
TKXCounterKind MainCounterOf(TKXRepo& repo, const TKXVehicle* vehicle, QString& counterId);

// ---- Reminders from deadline templates (InsightsReminders.cpp) ----------------------------------

// The templates of the vehicle's type and country that the vehicle can still use, in table order:
// without those of its open reminders, the season templates only when both season months are set,
// the GHG quota only when every one of its (at least one) tanks is electric. Empty without vehicle.
std::vector<TKXDeadlineTemplate> SuggestedTemplates(TKXRepo& repo, const TKXVehicle* vehicle,
                                                    TKXCountry country);
// A new, unsaved reminder from a template with its first due date (and due counter) at today; note
// receives the guidance to show with it (the inspection rule and its note for dl.hu and dl.sp, else
// the template's note). The template's counter interval (repeat and first due counter) is taken only
// when the vehicle's main counter counts what it means, hours or distance. Repository errors pass to
// the caller.
TKXReminder ReminderFromTemplate(TKXRepo& repo, const TKXVehicle* vehicle, const TKXDeadlineTemplate& tmpl,
                                 bool english, QString& note, TDate today);
// Marks the reminder done at doneDate and, when it repeats, saves its follow-up with the next due
// date or counter, both in one transaction. Returns the follow-up's id; empty (and nothing written
// but the done mark) without follow-up, and empty with nothing written for a missing, deleted or
// already done reminder. Announces nothing; joins the transaction the caller holds.
QString CompleteReminder(TKXRepo& repo, const QString& reminderId, TDate doneDate);

// The years with live entries of the vehicle, newest first.
std::vector<int> EntryYears(TKXRepo& repo, const QString& vehicleId);

// The fuel part of a refuel's first tank as a consumption fill point needs it.
struct TKXFillPart {
    double Quantity = 0;
    double LevelPct = -1; // the level after filling; -1 when not given (a stored 0 % neither)
    bool Full = false;
    bool MissedBefore = false;
    QString EnergyId; // the energy filled; empty when none was given
};

// The fuel parts of the first tank of all entries, read in one pass and found by entry id: for the
// key figures of all vehicles, which need the fill points of every refuel. Lives for one pass; main
// thread.
class TKXFillIndex {
public:
    explicit TKXFillIndex(TKXRepo& repo); // store errors propagate
    // entryId as the engine holds it (UTF-8); nullopt when the entry has no fuel part of tank 1.
    std::optional<TKXFillPart> Find(QByteArrayView entryId) const;

private:
    // One fuel part with the place of its entry id in FIds. The ids stand back to back in one buffer
    // and the table holds only slot numbers: a hash table of tens of thousands of separately
    // allocated keys cost more to build than the index searches it saves.
    struct TSlot {
        qsizetype IdFrom, IdLength;
        TKXFillPart Part;
    };
    QByteArrayView IdOf(const TSlot& slot) const;

    std::vector<TSlot> FSlots;
    QByteArray FIds;
    std::vector<uint32_t> FTable; // open addressing: slot number + 1, 0 = free; a power of two long
};

// The parts of the key figures that a caller may leave out because it does not show them.
struct TKXInsightsParts {
    bool LastFuel = true;  // the newest refuel, which takes several reads of its own
    bool Intervals = true; // the consumption intervals themselves; their averages are always there
};

// What the due states of a vehicle's reminders take from its key figures: the same kind, reading and
// rate as BuildInsights gives for the vehicle at today, read without its costs and fill points.
struct TKXCounterFigures {
    TKXCounterKind Kind = ckNone; // of the main counter
    double CurrentCounter = 0;
    double DailyRate = 0;
};
// Zero figures without vehicle or counter. Repository errors propagate.
TKXCounterFigures CounterFiguresOf(TKXRepo& repo, const TKXVehicle* vehicle, TDate today);

// The key figures of the vehicle for year at today. A missing vehicle gives Found false and zero
// figures; a deleted one Found false with the figures computed. Repository errors propagate.
TKXInsights BuildInsights(TKXRepo& repo, const QString& vehicleId, int year, TDate today);
// The key figures of vehicle (a record the caller loaded) from all its live entries as TKXRepo::Entries
// lists them with open dates and all kinds, and their fuel lines (TKXRepo::FuelLinesOf), which the
// caller read already: the same figures as BuildInsights, without reading the entries a second time.
// Repository errors propagate.
TKXInsights BuildInsightsOfEntries(TKXRepo& repo, const TKXVehicle& vehicle,
                                   const std::vector<TKXEntry>& entries,
                                   const std::vector<TKXFuelLine>& fuelLines, int year, TDate today);
// The key figures of each of the vehicle records the caller loaded (Found = not Deleted), in their
// order: the same figures as one call per vehicle, read in one pass over all entries for the fleet
// overview. A part left out of parts stays at its zero value. Repository errors propagate.
std::vector<TKXInsights> BuildInsightsOfAll(TKXRepo& repo, const std::vector<TKXVehicle>& vehicles, int year,
                                            TDate today, const TKXInsightsParts& parts = {});

// The unit a tank's quantities are shown in: a stored unit other than litres is kept; litres of
// electricity are kWh and of gas and hydrogen kg.
TKXEnergyUnit EnergyUnitOf(const QString& energyId, TKXEnergyUnit storedUnit);
// The energy of a fill: its own, or (it names none) its tank's; tank may be null.
QString FillEnergyOf(const QString& fillEnergyId, const TKXTank* tank);
// The tank numbered nr among tanks; null when there is none.
const TKXTank* TankNumbered(const std::vector<TKXTank>& tanks, int nr);
// The unit a fill's quantity is counted in: that of its own energy, as the entry form asks for it (the
// unit of the first of tanks holding that energy, else the energy's default, DefaultEnergyUnit), read
// as EnergyUnitOf reads a tank's unit. A fill that names no energy is one of its tank's; tank is the
// fill's tank among tanks, null when it has none. So a refuel stored against a battery is in litres and
// a charge stored against a fuel tank in kWh, whatever the tank's unit.
TKXEnergyUnit FillUnitOf(const QString& fillEnergyId, const TKXTank* tank, const std::vector<TKXTank>& tanks);
// The readings sorted (date, value) with every reading that goes back below the last kept one dropped.
std::vector<TKXCounterReading> MonotoneReadings(const std::vector<TKXCounterReading>& readings);
// The distance of each month of year (>= 0) from interpolated readings; zeros with fewer than 2.
std::array<double, 12> MonthDistances(const std::vector<TKXCounterReading>& readings, int year);

} // namespace kx
