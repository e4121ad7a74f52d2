// The report models: the vehicle file's records, logbook rows and sums, the statement's machines, farm
// tank stocks and movements, and the fleet report's totals, all made before anything is drawn.
#include "reports/ReportModels.h"

#include "catalog/Catalog.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Repo.h"
#include "logic/VehicleInfo.h"
#include "reports/Pdf.h"
#include "reports/Texts.h"

#include <algorithm>
#include <cmath>

namespace kx {

// FNames keeps the outcome of the first look-up, the fallback to the id included, so an id the
// catalog has no name for is not asked again either. The key is the id alone: a change of language
// does not reach names already kept.
QString TKXReportNames::Item(const QString& id) {
    if (id.isEmpty())
        return {};
    const auto found = FNames.constFind(id);
    if (found != FNames.constEnd())
        return *found;
    const QString stored = FCatalog ? FCatalog->ItemName(id, IsEnglish()) : QString();
    const QString name = stored.isEmpty() ? id : stored;
    FNames.insert(id, name);
    return name;
}

namespace {
const char* const KVehicleNotFound = "Fahrzeug nicht gefunden";
} // namespace

// The German text is the constant that RaiseVehicleNotFound throws. Sharing it keeps the
// registered pair and the raised message equal, which a second literal could not ensure.
void RegisterReportModelTexts() {
    static const char* const errors[] = {KVehicleNotFound, "Vehicle not found"};
    RegisterErrorTexts(errors);
}

void RaiseVehicleNotFound() {
    throw EKXReport(QString::fromUtf8(KVehicleNotFound));
}

// Only the litre is replaced for an electric energy; a tank that already has another unit keeps
// it. No tank counts as litres.
TKXEnergyUnit TankUnit(const TKXTank* tank) {
    if (!tank)
        return euLiter;
    if (IsElectricEnergy(tank->EnergyId) && tank->EnergyUnit == euLiter)
        return euKWh;
    return tank->EnergyUnit;
}

namespace {

// A plain search over the few units keeps the totals in the order of their first use, which a hash
// would lose.
void AddQuantity(std::vector<TKXQuantityTotal>& totals, TKXEnergyUnit unit, double quantity) {
    for (TKXQuantityTotal& total : totals)
        if (total.Unit == unit) {
            total.Quantity += quantity;
            return;
        }
    totals.push_back({unit, quantity});
}

// Each character is replaced on its own, so a Windows line end turns into two blanks.
QString OneLine(QString note) {
    return note.replace(u'\r', u' ').replace(u'\n', u' ');
}

// The logbook of the entries as TKXRepo::Entries lists them, with fuel lines that include theirs.
TKXLogbookModel LogbookOf(TKXReportNames& names, const std::vector<TKXEntry>& entries,
                          const std::vector<TKXFuelLine>& fuelLines, const std::vector<TKXTank>& tanks,
                          const std::vector<TKXCounter>& counters, TKXCounterKind mainKind) {
    // Holds pointers into fuelLines, so that vector must stay unchanged while the rows are built.
    // Should two lines name the same entry, the later one replaces the earlier.
    QHash<QString, const TKXFuelLine*> fuel;
    fuel.reserve(qsizetype(fuelLines.size()));
    for (const TKXFuelLine& line : fuelLines)
        fuel.insert(line.EntryId, &line);
    TKXLogbookModel model;
    model.Rows.reserve(entries.size());
    // The repository lists newest first; the logbook runs from the oldest entry to the newest.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const TKXEntry& e = *it;
        TKXLogbookRow row;
        row.Date = e.Date;
        row.Kind = EntryKindName(e.Kind, {});
        row.Amount = e.Amount;
        row.ReadingKind = ReadingKindOf(e.CounterId, counters, mainKind);
        // A value of 0 or less counts as no reading, and so does a value without a counter kind,
        // because it would have no unit to be shown in.
        row.Reading = e.CounterValue > 0 && row.ReadingKind != ckNone ? e.CounterValue : 0;
        const QString category = names.Item(e.CategoryId);
        const auto found = fuel.constFind(e.Id);
        if (found != fuel.constEnd()) {
            const TKXFuelLine& r = **found;
            row.Kind = EntryKindName(e.Kind, r.EnergyId);
            row.Unit = FillUnitOf(r.EnergyId, TankNumbered(tanks, r.TankNr), tanks);
            // A fill without a quantity adds no total. Otherwise its unit would appear in
            // Quantities with 0 and SingleQuantity would return null for a logbook that really has
            // one unit.
            if (r.Quantity > 0) {
                row.Quantity = r.Quantity;
                AddQuantity(model.Quantities, row.Unit, r.Quantity);
            }
            // The entry's own title goes before the energy name; the category is not used for fuel
            // rows.
            row.Description =
                JoinNonBlank({e.Title.isEmpty() ? names.Item(r.EnergyId) : e.Title, r.StationName});
        } else if (!e.Title.isEmpty() && e.Title.trimmed().compare(category, Qt::CaseInsensitive) != 0) {
            row.Description = JoinNonBlank({e.Title, category});
        } else {
            // Reached when the title is empty or equals the category apart from case and outer
            // blanks: title "reifen" in category "Reifen" gives "reifen", not both. Without title
            // and category the kind's name fills the cell.
            row.Description = !e.Title.isEmpty() ? e.Title : !category.isEmpty() ? category : row.Kind;
        }
        if (!e.Note.trimmed().isEmpty())
            row.Description = JoinNonBlank({row.Description, OneLine(e.Note)});
        // Counts every row, with or without a fuel line, whereas Quantities only grows from fuel
        // lines.
        model.AmountSum += e.Amount;
        model.Rows.push_back(std::move(row));
    }
    return model;
}

} // namespace

// The fuel lines are read for the whole vehicle, not for the period. Lines of entries outside from
// and to are never looked up and so have no effect on rows or sums.
TKXLogbookModel BuildLogbookModel(TKXRepo& repo, TKXReportNames& names, const TKXVehicle& vehicle,
                                  const std::vector<TKXTank>& tanks, const std::vector<TKXCounter>& counters,
                                  TKXCounterKind mainKind, TDate from, TDate to) {
    const std::vector<TKXFuelLine> fuelLines = repo.FuelLinesOf(vehicle.Id);
    return LogbookOf(names, repo.Entries(vehicle.Id, from, to, {}), fuelLines, tanks, counters, mainKind);
}

// Loads the vehicle with its tanks and counters first, because the main counter, the key figures
// and the logbook are built on them. An exception from progress leaves the function and no model
// is returned.
TKXVehicleFileModel BuildVehicleFileModel(TKXRepo& repo, TKXReportNames& names, const QString& vehicleId,
                                          const TKXVehicleReportOptions& options, TDate today,
                                          const TKXReportProgress& progress) {
    const auto tell = [&](double fraction) {
        if (progress)
            progress(fraction);
    };
    TKXVehicleFileModel model;
    model.Options = options;
    // The year is settled in the model's copy, so code below has to read model.Options.Year:
    // options.Year may still be 0.
    if (model.Options.Year <= 0)
        model.Options.Year = YearOf(today);
    std::optional<TKXVehicle> vehicle = repo.LoadVehicle(vehicleId);
    if (!vehicle || vehicle->Deleted)
        RaiseVehicleNotFound();
    model.Vehicle = std::move(*vehicle);
    // Refers to the vehicle inside the model; the optional above has been moved from and must not
    // be read again.
    const TKXVehicle& v = model.Vehicle;
    model.CurrencyCode = v.CurrencyCode.isEmpty() ? QStringLiteral("EUR") : v.CurrencyCode;
    model.Tanks = repo.TanksOf(v.Id);
    model.Counters = repo.CountersOf(v.Id);
    // The loop does not stop at a match, so of several tanks numbered 1 the last would count. An
    // index is kept because a pointer into Tanks would still point at the old model after a copy.
    for (std::size_t i = 0; i < model.Tanks.size(); ++i)
        if (model.Tanks[i].Nr == 1)
            model.FirstTank = int(i);
    if (model.FirstTank < 0 && !model.Tanks.empty())
        model.FirstTank = 0;
    QString counterId;
    model.CounterKind = MainCounterOf(repo, &v, counterId);
    tell(0.02);
    if (options.LogFrom == KNoDate && options.LogTo == KNoDate) {
        // The logbook of every entry reads what the key figures read: one read serves both.
        std::vector<TKXEntry> entries;
        std::vector<TKXFuelLine> fuelLines;
        {
            // The inner block releases the lock right after the two reads, before the figures are
            // worked out.
            const TKXStoreLock lock(repo.Store()); // entries and fuel lines of one state
            entries = repo.Entries(v.Id, KNoDate, KNoDate, {});
            fuelLines = repo.FuelLinesOf(v.Id);
        }
        model.Insights = BuildInsightsOfEntries(repo, v, entries, fuelLines, model.Options.Year, today);
        tell(0.1);
        model.Logbook = LogbookOf(names, entries, fuelLines, model.Tanks, model.Counters, model.CounterKind);
    } else {
        // The bounds apply to the logbook alone; the key figures still cover the report year and
        // therefore need their own read.
        model.Insights = BuildInsights(repo, v.Id, model.Options.Year, today);
        tell(0.1);
        model.Logbook = BuildLogbookModel(repo, names, v, model.Tanks, model.Counters, model.CounterKind,
                                          options.LogFrom, options.LogTo);
    }
    // Added up from the same list the category table shows, so the sum always fits its rows.
    for (const TKXCategoryCost& category : model.Insights.Categories)
        model.CategorySum += category.Amount;
    return model;
}

namespace {

// Needs model.Refund to be filled: its lines give the machines and its total the base of the
// shares. Farm is taken from the first vehicle in list order that has AgriDiesel set and a farm
// that is not blank.
void AddMachines(TKXAgriStatementModel& model, const std::vector<TKXVehicle>& vehicles,
                 const std::vector<TKXFarmMove>& moves) {
    QHash<QString, QString> idents;
    for (const TKXVehicle& v : vehicles) {
        idents.insert(v.Id, JoinNonBlank({v.Plate, v.Ident}));
        if (model.Farm.isEmpty() && v.AgriDiesel && !v.Farm.trimmed().isEmpty())
            model.Farm = v.Farm.trimmed();
    }
    QHash<QString, double> fromTank; // withdrawals of the year by vehicle
    // Withdrawals without a vehicle belong to no machine and are left out here; TankYear still
    // counts them for the tank.
    for (const TKXFarmMove& m : moves)
        if (m.Kind == fmWithdrawal && !m.VehicleId.isEmpty())
            fromTank[m.VehicleId] += m.Quantity;
    const double total = model.Refund.TotalLiters;
    for (const TKXAgriDieselLine& line : model.Refund.Lines) {
        TKXAgriMachineRow row;
        row.VehicleId = line.VehicleId;
        row.Name = line.VehicleName;
        row.Ident = idents.value(line.VehicleId);
        row.Liters = line.Liters;
        // The tank's part is capped at the line's litres, so both parts add up to them. With 400
        // litres, 300 withdrawn give 300 and 100; 500 withdrawn give 400 and 0.
        row.FromFarmTank = std::min(fromTank.value(line.VehicleId, 0.0), line.Liters);
        row.FromStation = std::max(0.0, line.Liters - row.FromFarmTank);
        // 400 of 1600 litres are 25 percent; a total of 0 gives 0 instead of a division by zero.
        row.SharePct = total > 0 ? line.Liters / total * 100 : 0;
        model.MachinesFromFarmTank += row.FromFarmTank;
        model.MachinesFromStation += row.FromStation;
        model.Machines.push_back(std::move(row));
    }
}

TKXAgriTankRow TankYear(TKXRepo& repo, const TKXAgriStatementModel& model, const TKXFarmTank& tank,
                        const std::vector<TKXFarmMove>& moves) {
    TKXAgriTankRow row;
    row.Tank = tank;
    // The opening stock is the balance at the end of the day before the year's first.
    row.Opening = FarmTankBalance(repo, tank.Id, model.First - 1);
    row.Closing = FarmTankBalance(repo, tank.Id, model.Last);
    for (const TKXFarmMove& m : moves) {
        if (m.FarmTankId != tank.Id)
            continue;
        if (m.Kind == fmPurchase)
            row.Purchases += m.Quantity;
        else if (m.Kind == fmWithdrawal)
            row.Withdrawals += m.Quantity;
    }
    // Stocktakes are not added up in the loop; their effect is what remains. Opening 1000,
    // purchases 2000 and withdrawals 1800 give 1200; a closing balance of 1150 makes the stocktake
    // -50.
    row.Stocktake = row.Closing - (row.Opening + row.Purchases - row.Withdrawals);
    return row;
}

// Carries the stock from move to move, so the moves have to come oldest first. From 1000, a
// purchase of 500 and a withdrawal of 200 give 1300; a stocktake of 1280 then sets the stock to
// 1280, whatever was reckoned before.
TKXAgriTankMoves TankMoves(TKXRepo& repo, const TKXAgriStatementModel& model, const TKXAgriTankRow& year,
                           const QHash<QString, QString>& vehicleNames) {
    TKXAgriTankMoves moves;
    moves.Tank = year.Tank;
    double stock = year.Opening;
    for (const TKXFarmMove& m : repo.FarmMoves(year.Tank.Id, model.First, model.Last)) {
        if (m.Kind == fmPurchase)
            stock += m.Quantity;
        else if (m.Kind == fmWithdrawal)
            stock -= m.Quantity;
        else
            stock = m.Quantity;
        moves.Rows.push_back(
            {m.Date, m.Kind, m.Quantity,
             JoinNonBlank({m.VehicleId.isEmpty() ? QString() : vehicleNames.value(m.VehicleId),
                           m.DeliveryNote, m.Note}),
             m.Price, stock});
    }
    return moves;
}

} // namespace

// The order matters: First and Last bound all reads below, and AddMachines needs Refund.
TKXAgriStatementModel BuildAgriStatementModel(TKXRepo& repo, int year, TDate today) {
    TKXAgriStatementModel model;
    model.Year = year;
    model.First = EncodeDate(year, 1, 1);
    model.Last = EncodeDate(year, 12, 31);
    // On 31 December itself the year already counts as over.
    model.Running = model.Last > today;
    model.Refund = AgriDieselReport(repo, year);
    const std::vector<TKXFarmMove> moves = repo.FarmMoves({}, model.First, model.Last);
    const std::vector<TKXVehicle> vehicles = repo.Vehicles(true);
    AddMachines(model, vehicles, moves);
    QHash<QString, QString> vehicleNames;
    for (const TKXVehicle& v : vehicles)
        vehicleNames.insert(v.Id, v.Name);
    for (const TKXFarmTank& tank : repo.FarmTanks()) {
        // Takes the moves of all tanks, read once, and picks out its own; TankMoves then starts
        // from the opening stock of the row just added.
        model.Tanks.push_back(TankYear(repo, model, tank, moves));
        model.Moves.push_back(TankMoves(repo, model, model.Tanks.back(), vehicleNames));
    }
    return model;
}

// The step starts as the power of ten at or below max / 4, so max / step lies between 4 and 40.
// Taking it times 5 above 20 and times 2 above 8 leaves 4 to 10 steps. For 950 the step is 100,
// 9.5 steps are too many, so 200 with 5 steps and a top of 1000. For 3500 it is 500 with 7 steps.
TKXChartAxis FleetChartAxis(double max) {
    const double e = std::floor(std::log10(max / 4));
    double step = std::pow(10.0, e);
    if (max / step > 20)
        step *= 5;
    else if (max / step > 8)
        step *= 2;
    return {step, int(std::ceil(max / step))};
}

TKXFleetReportModel BuildFleetReportModel(TKXRepo& repo, int year, TDate today) {
    TKXFleetReportModel model;
    model.Fleet = BuildFleet(repo, year, false, today);
    for (const TKXFleetVehicle& v : model.Fleet.Vehicles)
        model.VehicleCostSum += v.Cost;
    // The chart works in double, so money is converted here; the sum over the vehicles stays in
    // Currency.
    for (const TKXFleetGroup& g : model.Fleet.Groups)
        for (std::size_t m = 0; m < 12; ++m)
            model.MonthTotals[m] += g.MonthCosts[m].ToDouble();
    model.MonthMax = *std::max_element(model.MonthTotals.begin(), model.MonthTotals.end());
    // Without a positive month the logarithm in FleetChartAxis would have no finite value, so Axis
    // keeps 0 steps.
    if (model.MonthMax > 0)
        model.Axis = FleetChartAxis(model.MonthMax);
    for (const TKXFleetEnergy& e : model.Fleet.Energy)
        model.FillCount += e.FillCount;
    return model;
}

} // namespace kx
