// The vehicle editor's form rebuilt after a change of type (car and tractor in turn; the tractor shows
// every section), with the built-in make list and 200 contacts in the seller and insurer fields, on the
// desktop and the phone, beside loading the effective make list alone in the same run. A frame of
// 60 Hz lasts 16.7 ms.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "catalog/Catalog.h"
#include "pages/vehicles/VehicleEdit.h"

#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

// A small fleet (with the reference fleet's 200 contacts) behind the application context.
void EnsureData() {
    bench::BenchApp({.Vehicles = 10, .Entries = 2000, .FarmMoves = 100},
                    QDateTime(QDate(2025, 9, 30), QTime(12, 0), QTimeZone::utc()));
}

void BM_RebuildAfterTypeChange(benchmark::State& state) {
    EnsureData();
    TBenchShell shell;
    TKXVehicleEditPage page(nullptr);
    page.SetParam(QStringLiteral("new"));
    shell.Place(page, bench::PhoneArg(state.range(0)));
    page.Rebuild();
    bool tractor = false;
    for (auto _ : state) {
        // Every turn is a real change of type; the tractor shows every section.
        tractor = !tractor;
        page.ApplyVehicleType(tractor ? QStringLiteral("vt.tractor") : QStringLiteral("vt.car"));
        page.Rebuild();
        // Then what the event loop does on that turn: the posted work of the new controls and freeing
        // the last build's controls. The third row leaves both out of the timing: the build alone.
        const bool buildAlone = state.range(1) != 0;
        if (buildAlone)
            state.PauseTiming();
        bench::RunEventLoopTurn();
        if (buildAlone)
            state.ResumeTiming();
    }
}

void BM_MakeListAlone(benchmark::State& state) {
    EnsureData();
    for (auto _ : state)
        benchmark::DoNotOptimize(TKXApp::Current().Catalog().Items(
            QStringLiteral("make"), QStringLiteral("vt.tractor"), {}, false, false));
}

BENCHMARK(BM_RebuildAfterTypeChange)
    ->ArgNames({"phone", "build_alone"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeListAlone)->Unit(benchmark::kMillisecond);

} // namespace
