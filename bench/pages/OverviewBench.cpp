// The rebuild of the overview dashboard (key figures, recent-entry loads, grid, chart and table) for a
// vehicle of the reference fleet (2,000 entries over 10 years) and for a vehicle with 10,000 entries,
// on the desktop and the phone, beside BuildInsights alone in the same run: the difference is what the
// page adds to the figures. The statistics page of the same vehicles is measured the same way. A frame
// of 60 Hz lasts 16.7 ms.
#include "bench/support/BenchShell.h"
#include "bench/support/FleetGenerator.h"
#include "catalog/App.h"
#include "core/Clock.h"
#include "logic/Insights.h"
#include "pages/Overview.h"
#include "pages/Pages.h"
#include "pages/Stats.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

const TDate KToday = EncodeDate(2025, 9, 30);

const QDateTime KNow = QDateTime(QDate(2025, 9, 30), QTime(12, 0), QTimeZone::utc());

// One database at a time: the context works on one store. Released by main before the program ends,
// while the engine can still close its files.
std::unique_ptr<bench::TBenchApp>& DataSlot() {
    static std::unique_ptr<bench::TBenchApp> data;
    return data;
}

bench::TBenchApp& Data(bool busy) {
    static int which = -1;
    std::unique_ptr<bench::TBenchApp>& data = DataSlot();
    if (which != int(busy)) {
        TKXApp::FreeCurrent();
        data.reset();
        bench::TFleetSize size;
        if (busy) {
            size.Vehicles = 2;
            size.Entries = 20000;
            size.FarmMoves = 200;
        }
        data = std::make_unique<bench::TBenchApp>(size, KNow);
        which = int(busy);
    }
    return *data;
}

QString Vehicle(bool busy) {
    return Data(busy).Fleet().VehicleIds.at(1);
}

void BM_DashboardRebuild(benchmark::State& state) {
    const bool busy = state.range(0) != 0;
    TBenchShell shell;
    shell.Factor = state.range(1) != 0 ? ffMobile : ffDesktop;
    const QString vehicle = Vehicle(busy); // may replace the application context: first
    TKXApp::Current().SetCurrentVehicleId(vehicle);
    TKXOverviewPage page(nullptr);
    page.SetShell(&shell);
    page.SetSize(shell.Factor == ffMobile ? 400 : 1100, 900);
    for (auto _ : state) {
        page.Rebuild();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // free the last build's controls
    }
    state.counters["entries"] = page.Insights().EntryCount;
}

void BM_StatsRebuild(benchmark::State& state) {
    const bool busy = state.range(0) != 0;
    TBenchShell shell;
    shell.Factor = state.range(1) != 0 ? ffMobile : ffDesktop;
    const QString vehicle = Vehicle(busy);
    TKXApp::Current().SetCurrentVehicleId(vehicle);
    TKXStatsPage page(nullptr);
    page.SetShell(&shell);
    page.SetSize(shell.Factor == ffMobile ? 400 : 1100, 900);
    for (auto _ : state) {
        page.Rebuild();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["entries"] = page.Insights().EntryCount;
}

void BM_BuildInsightsAlone(benchmark::State& state) {
    const bool busy = state.range(0) != 0;
    const QString vehicle = Vehicle(busy);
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

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TKXTheme::LoadFonts();
    RegisterPageTexts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TKXApp::FreeCurrent();
    DataSlot().reset();
    return 0;
}
