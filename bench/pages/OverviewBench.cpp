// The rebuild of the overview dashboard (key figures, recent-entry loads, grid, chart and table) for a
// vehicle of the reference fleet (2,000 entries over 10 years) and for a vehicle with 10,000 entries,
// on the desktop and the phone, beside BuildInsights alone in the same run: the difference is what the
// page adds to the figures. The statistics page of the same vehicles is measured the same way. A frame
// of 60 Hz lasts 16.7 ms.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "logic/Insights.h"
#include "pages/start/Overview.h"
#include "pages/statistics/Stats.h"

#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

const TDate KToday = EncodeDate(2025, 9, 30);

const QDateTime KNow = QDateTime(QDate(2025, 9, 30), QTime(12, 0), QTimeZone::utc());

// busy: 2 vehicles with 20,000 entries; else the reference fleet.
bench::TFleetSize Size(bool busy) {
    return busy ? bench::TwoBusyVehicles() : bench::TFleetSize{};
}

// The rebuild of a page of the current vehicle's figures (the dashboard or the statistics).
template <class TPage>
void RebuildFiguresPage(benchmark::State& state) {
    const bool busy = state.range(0) != 0;
    bench::SelectVehicle(Size(busy), KNow, 1); // may replace the application context: first
    TBenchShell shell;
    TPage page(nullptr);
    shell.Place(page, bench::PhoneArg(state.range(1)));
    bench::MeasureRebuilds(state, page);
    state.counters["entries"] = page.Insights().EntryCount;
}

void BM_DashboardRebuild(benchmark::State& state) {
    RebuildFiguresPage<TKXOverviewPage>(state);
}

void BM_StatsRebuild(benchmark::State& state) {
    RebuildFiguresPage<TKXStatsPage>(state);
}

void BM_BuildInsightsAlone(benchmark::State& state) {
    const bool busy = state.range(0) != 0;
    const QString vehicle = bench::BenchApp(Size(busy), KNow).Fleet().VehicleIds.at(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildInsights(TKXApp::Current().Repo(), vehicle, 2025, KToday));
}
// Registered database by database, so each fleet is generated once.
BENCHMARK(BM_DashboardRebuild)
    ->ArgNames({"busy", "phone"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsRebuild)
    ->ArgNames({"busy", "phone"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildInsightsAlone)->ArgName("busy")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DashboardRebuild)
    ->ArgNames({"busy", "phone"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsRebuild)
    ->ArgNames({"busy", "phone"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildInsightsAlone)->ArgName("busy")->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
