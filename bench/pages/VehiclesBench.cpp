// The vehicle list of 200 vehicles beside reading the vehicles alone, and the data sheet of a vehicle
// with 10,000 entries beside its fill points and consumption alone, in the same run: the difference is
// what the pages add. A frame of 60 Hz lasts 16.7 ms.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "core/CounterScope.h"
#include "logic/Consumption.h"
#include "pages/vehicles/Vehicles.h"
#include "pages/vehicles/VehiclesSheet.h"

#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

const QDateTime KNow = QDateTime(QDate(2025, 12, 31), QTime(12, 0), QTimeZone::utc());

// many: 200 vehicles with 20,000 entries; else 2 vehicles with 20,000 entries (10,000 each).
bench::TBenchApp& Data(bool many) {
    return bench::BenchApp({.Vehicles = many ? 200 : 2, .Entries = 20000, .Contacts = 50, .FarmMoves = 200},
                           KNow);
}

void Rebuild(TKXPage& page, TBenchShell& shell, benchmark::State& state) {
    shell.Place(page, bench::PhoneArg(state.range(0)));
    for (auto _ : state) {
        page.Rebuild();
        // Left undelivered, the posted events would pile up from round to round.
        bench::RunEventLoopTurn();
    }
}

void BM_VehicleListRebuild(benchmark::State& state) {
    Data(true);
    TBenchShell shell;
    TKXVehiclesPage page(nullptr);
    Rebuild(page, shell, state);
    state.counters["vehicles"] = static_cast<double>(TKXApp::Current().Repo().Vehicles(false).size());
}

void BM_ReadVehiclesAlone(benchmark::State& state) {
    Data(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(TKXApp::Current().Repo().Vehicles(false));
}

QString BusyVehicle() {
    return Data(false).Fleet().VehicleIds.at(1);
}

void BM_DataSheetRebuild(benchmark::State& state) {
    const QString vehicle = BusyVehicle();
    TBenchShell shell;
    TKXVehiclePage page(nullptr);
    page.SetParam(vehicle);
    Rebuild(page, shell, state);
    state.counters["entries"] = static_cast<double>(TKXApp::Current().Store().ScalarInt(
        "SELECT COUNT(*) FROM entry WHERE vehicle_id = ? AND deleted = 0", {vehicle}, 0));
}

// What the sheet's consumption figure needs at least: the fill points of the primary tank and the
// consumption rule over them.
void BM_FuelPointsAndConsumptionAlone(benchmark::State& state) {
    const QString vehicle = BusyVehicle();
    TKXRepo& repo = TKXApp::Current().Repo();
    const std::vector<TKXTank> tanks = repo.TanksOf(vehicle);
    const TKXTank tank = tanks.at(PrimaryTankIndex(tanks));
    const TKXCounterKind kind = VehicleMainCounter(repo.Store(), vehicle).Kind;
    for (auto _ : state) {
        std::vector<TKXFillPoint> points;
        for (const TKXFuelPoint& p : repo.FuelPoints(vehicle, tank.Nr))
            points.push_back(
                {p.Id, p.Date, p.Counter, p.Quantity, p.Full, p.LevelAfter, p.MissedBefore, false});
        benchmark::DoNotOptimize(AverageConsumption(CalcConsumption(points, kind, tank.Capacity), kind));
    }
}

// Registered database by database, so each fleet is generated once.
BENCHMARK(BM_VehicleListRebuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadVehiclesAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSheetRebuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuelPointsAndConsumptionAlone)->Unit(benchmark::kMillisecond);

} // namespace
