#pragma once
// The report models: what the vehicle file, the agricultural diesel statement and the fleet report show
// as rows, groups and totals in the report's own units, made from the data before anything is drawn.
// The drawing only formats and lays a model out, so every figure of a report is checked without a PDF.

#include "core/Dates.h"
#include "core/Model.h"
#include "core/Money.h"
#include "logic/FarmTank.h"
#include "logic/Fleet.h"
#include "logic/Insights.h"
#include "reports/Reports.h"

#include <QHash>
#include <QString>
#include <array>
#include <vector>

namespace kx {

class TKXCatalog;
class TKXRepo;

// The catalog names of one report run: each item id is looked up once, however many rows show it. In
// the UI language at the time of the first look-up. References the catalog (may be null: ids are then
// shown as they are). One thread.
class TKXReportNames {
public:
    explicit TKXReportNames(TKXCatalog* catalog) : FCatalog(catalog) {}
    // The catalog name of id; id itself when the catalog does not know it; empty for an empty id.
    QString Item(const QString& id);

private:
    TKXCatalog* FCatalog;
    QHash<QString, QString> FNames;
};

// ---- vehicle file ----------------------------------------------------------------------------------

// One row of the vehicle file's logbook. Quantity 0: none; Reading 0: none.
struct TKXLogbookRow {
    TDate Date = KNoDate;
    QString Kind;        // the entry kind's name (a refuel's by its energy)
    QString Description; // title or energy, station, category and note, joined
    double Reading = 0;  // in the unit of ReadingKind
    double Quantity = 0; // in Unit
    TKXEnergyUnit Unit = euLiter;
    Currency Amount;
    // The kind of the counter the entry names; the main counter's when it names none (ReadingKindOf
    // in logic/VehicleInfo.h): an hours counter's reading is shown as hours on a km vehicle.
    TKXCounterKind ReadingKind = ckNone;
};

// The quantities of one unit summed over a logbook.
struct TKXQuantityTotal {
    TKXEnergyUnit Unit = euLiter;
    double Quantity = 0;
};

// The logbook of the chosen period, oldest entry first, with its sums.
struct TKXLogbookModel {
    std::vector<TKXLogbookRow> Rows;
    Currency AmountSum;
    // One total per unit, in the order the units first appear; litres and kWh are never added up.
    std::vector<TKXQuantityTotal> Quantities;

    int Count() const { return int(Rows.size()); }
    // The logbook's one quantity total; null when it has no quantity or more than one unit.
    const TKXQuantityTotal* SingleQuantity() const {
        return Quantities.size() == 1 ? &Quantities[0] : nullptr;
    }
};

// Everything the vehicle file shows of its vehicle. A value.
struct TKXVehicleFileModel {
    TKXVehicleReportOptions Options; // Year is the report's year (never 0)
    TKXVehicle Vehicle;
    QString CurrencyCode; // "EUR" when the vehicle names none
    TKXCounterKind CounterKind = ckNone;
    std::vector<TKXTank> Tanks;
    int FirstTank = -1; // index into Tanks of tank 1 (else the first tank); -1 without tanks
    std::vector<TKXCounter> Counters;
    TKXInsights Insights;
    Currency CategorySum; // the year's costs over all categories
    TKXLogbookModel Logbook;

    const TKXTank* Tank1() const { return FirstTank >= 0 ? &Tanks[std::size_t(FirstTank)] : nullptr; }
};

// Raises EKXReport "Fahrzeug nicht gefunden": the report's vehicle is missing or deleted.
[[noreturn]] void RaiseVehicleNotFound();
// The unit of a tank's quantities in the report: litres of an electric energy are kWh.
TKXEnergyUnit TankUnit(const TKXTank* tank);

// The model of the vehicle file. Raises EKXReport "Fahrzeug nicht gefunden" for a missing or deleted
// vehicle; store errors pass on. progress (optional) is told 0.02 and 0.1 on the way.
TKXVehicleFileModel BuildVehicleFileModel(TKXRepo& repo, TKXReportNames& names, const QString& vehicleId,
                                          const TKXVehicleReportOptions& options, TDate today,
                                          const TKXReportProgress& progress = {});
// The logbook of a vehicle between from and to (no date: open); each reading in the kind of its
// counter among counters, mainKind for an entry that names none.
TKXLogbookModel BuildLogbookModel(TKXRepo& repo, TKXReportNames& names, const TKXVehicle& vehicle,
                                  const std::vector<TKXTank>& tanks, const std::vector<TKXCounter>& counters,
                                  TKXCounterKind mainKind, TDate from, TDate to);

// ---- agricultural diesel statement -----------------------------------------------------------------

// The litres of one machine in the year, split by where they came from.
struct TKXAgriMachineRow {
    QString VehicleId;
    QString Name;
    QString Ident; // plate and identification number
    double FromFarmTank = 0;
    double FromStation = 0;
    double Liters = 0;
    double SharePct = 0; // of all eligible litres
};

// The year of one farm tank. Stocktake: the difference the stocktakes made (closing minus the stock
// the movements alone give).
struct TKXAgriTankRow {
    TKXFarmTank Tank;
    double Opening = 0;
    double Purchases = 0;
    double Withdrawals = 0;
    double Stocktake = 0;
    double Closing = 0;
};

// One movement of a farm tank with the stock after it.
struct TKXAgriMoveRow {
    TDate Date = KNoDate;
    TKXFarmMoveKind Kind = fmPurchase;
    double Quantity = 0;
    QString Machine; // vehicle name, delivery note and note, joined
    Currency Price;  // per litre; 0: none
    double Stock = 0;
};

struct TKXAgriTankMoves {
    TKXFarmTank Tank;
    std::vector<TKXAgriMoveRow> Rows; // by date
};

// Everything the statement of one year shows. A value.
struct TKXAgriStatementModel {
    int Year = 0;
    TDate First = KNoDate, Last = KNoDate; // 1 January and 31 December
    bool Running = false;                  // the year is not over on the report date
    QString Farm;                          // the first farm named by an eligible vehicle
    TKXAgriDieselReport Refund;            // litres, rate periods and refund of the year
    std::vector<TKXAgriMachineRow> Machines;
    double MachinesFromFarmTank = 0, MachinesFromStation = 0;
    std::vector<TKXAgriTankRow> Tanks;
    std::vector<TKXAgriTankMoves> Moves; // one per farm tank, in the order of Tanks
};

// The model of the statement of year on today. Store errors pass on.
TKXAgriStatementModel BuildAgriStatementModel(TKXRepo& repo, int year, TDate today);

// ---- fleet report ----------------------------------------------------------------------------------

// The value-axis steps of the monthly chart for the largest month total max (> 0): the step and the
// number of steps whose product is the axis top.
struct TKXChartAxis {
    double Step = 0;
    int Steps = 0;
};
TKXChartAxis FleetChartAxis(double max);

// The fleet report's figures: the overview and the totals the report adds to it. A value.
struct TKXFleetReportModel {
    TKXFleet Fleet;
    Currency VehicleCostSum;              // the rows of the costs per vehicle
    std::array<double, 12> MonthTotals{}; // all groups, January first
    double MonthMax = 0;
    TKXChartAxis Axis; // Steps 0 when no month has costs
    int FillCount = 0; // refuels and charges over all energy kinds
};

// The model of the fleet report of year on today. Store errors pass on.
TKXFleetReportModel BuildFleetReportModel(TKXRepo& repo, int year, TDate today);

} // namespace kx
