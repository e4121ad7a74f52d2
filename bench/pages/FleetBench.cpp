// The fleet page on the reference fleet and on 200 vehicles beside BuildFleet alone: its first opening
// (the frame at once, the figures computed by a worker, the page built once they arrive), its rebuild with
// unchanged data (the page's fleet cache answers, the rows are built again), what an announced change
// costs the page of 200 vehicles when its figures stayed (the rows stay) and when a cost was saved
// (the figures computed by a worker, the rows anew once they arrive: the CPU time is the main
// thread's, the wall time includes waiting for the worker), and the statistics page of a vehicle with 10,000
// entries beside BuildInsights alone, in the same run: the difference is what the pages add. A frame of 60 Hz
// lasts 16.7 ms.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "core/Clock.h"
#include "logic/Fleet.h"
#include "logic/Insights.h"
#include "pages/statistics/Stats.h"
#include "pages/vehicles/Fleet.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

const QDateTime KNow = QDateTime(QDate(2025, 12, 31), QTime(12, 0), QTimeZone::utc());

enum TData { dReference, dMany, dBusy };

// dReference: the reference fleet; dMany: 200 vehicles with 20,000 entries; dBusy: 2 vehicles with
// 10,000 entries each.
bench::TFleetSize Size(TData which) {
    if (which == dReference)
        return {};
    return {.Vehicles = which == dMany ? 200 : 2, .Entries = 20000, .Contacts = 50, .FarmMoves = 200};
}

bench::TBenchApp& Data(TData which) {
    return bench::BenchApp(Size(which), KNow);
}

// The page's first build: its frame, then the figures from the worker while the main thread waits
// for events, then the rows built with them.
void OpenAndWaitForFigures(TKXFleetPage& page) {
    page.Rebuild();
    while (page.ComputingFigures())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    bench::RunEventLoopTurn();
}

// A new page each round: its cache is empty, so the overview is computed as on opening the page. The
// page shows its frame, a worker computes the figures while the main thread waits for events, and the
// page is built with them.
void FirstBuild(benchmark::State& state, TData which) {
    Data(which);
    TBenchShell shell;
    for (auto _ : state) {
        TKXFleetPage page(nullptr);
        shell.Place(page, bench::PhoneArg(state.range(0)));
        OpenAndWaitForFigures(page);
    }
    state.counters["vehicles"] = static_cast<double>(TKXApp::Current().Repo().Vehicles(false).size());
}

void Rebuild(benchmark::State& state, TData which) {
    Data(which);
    TBenchShell shell;
    TKXFleetPage page(nullptr);
    shell.Place(page, bench::PhoneArg(state.range(0)));
    OpenAndWaitForFigures(page);
    bench::MeasureRebuilds(state, page);
}

// The shell's call on an announced change, with the data as it was.
void BM_FleetChangeAnnouncedUnchanged200(benchmark::State& state) {
    Data(dMany);
    TBenchShell shell;
    TKXFleetPage page(nullptr);
    shell.Place(page, bench::PhoneArg(state.range(0)));
    OpenAndWaitForFigures(page);
    for (auto _ : state) {
        page.DataChanged();
        bench::RunEventLoopTurn();
    }
}

// The same after a cost of the first vehicle was saved with another amount (not timed): a worker
// computes the overview while the main thread waits for events, then the rows are made anew.
void BM_FleetChangeAnnouncedChanged200(benchmark::State& state) {
    const QString vehicle = Data(dMany).Fleet().VehicleIds.at(0);
    TBenchShell shell;
    TKXFleetPage page(nullptr);
    shell.Place(page, bench::PhoneArg(state.range(0)));
    OpenAndWaitForFigures(page);
    TKXEntry cost;
    cost.VehicleId = vehicle;
    cost.Kind = ekCost;
    cost.Date = TKXClock::Today();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cost.Amount = CurrencyFromDouble(2, 10 + round++ % 2);
        TKXApp::Current().Repo().SaveEntry(cost);
        state.ResumeTiming();
        page.DataChanged();
        while (page.ComputingFigures())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        bench::RunEventLoopTurn();
    }
}

void BuildFleetAlone(benchmark::State& state, TData which) {
    Data(which);
    const TDate today = TKXClock::Today();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildFleet(TKXApp::Current().Repo(), YearOf(today), false, today));
}

// The years of the year chips, which every build reads.
void BM_FleetYearsAlone(benchmark::State& state) {
    Data(dReference);
    for (auto _ : state)
        benchmark::DoNotOptimize(FleetYears(TKXApp::Current().Repo(), false));
}

void BM_FleetFirstBuild(benchmark::State& state) {
    FirstBuild(state, dReference);
}
void BM_FleetRebuildUnchanged(benchmark::State& state) {
    Rebuild(state, dReference);
}
void BM_BuildFleetAlone(benchmark::State& state) {
    BuildFleetAlone(state, dReference);
}
void BM_FleetFirstBuild200(benchmark::State& state) {
    FirstBuild(state, dMany);
}
void BM_FleetRebuildUnchanged200(benchmark::State& state) {
    Rebuild(state, dMany);
}
void BM_BuildFleetAlone200(benchmark::State& state) {
    BuildFleetAlone(state, dMany);
}

QString BusyVehicle() {
    return Data(dBusy).Fleet().VehicleIds.at(1);
}

void BM_StatsRebuild(benchmark::State& state) {
    bench::SelectVehicle(Size(dBusy), KNow, 1);
    TBenchShell shell;
    TKXStatsPage page(nullptr);
    shell.Place(page, bench::PhoneArg(state.range(0)));
    bench::MeasureRebuilds(state, page);
}

void BM_BuildInsightsAlone(benchmark::State& state) {
    const QString vehicle = BusyVehicle();
    const TDate today = TKXClock::Today();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildInsights(TKXApp::Current().Repo(), vehicle, YearOf(today), today));
}

// Registered database by database, so each fleet is generated once.
BENCHMARK(BM_FleetFirstBuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FleetRebuildUnchanged)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFleetAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FleetYearsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FleetFirstBuild200)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FleetRebuildUnchanged200)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FleetChangeAnnouncedUnchanged200)
    ->ArgName("phone")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FleetChangeAnnouncedChanged200)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFleetAlone200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsRebuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildInsightsAlone)->Unit(benchmark::kMillisecond);

} // namespace
