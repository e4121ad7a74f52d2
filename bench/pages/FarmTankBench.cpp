// The farm tank page on the reference fleet (two tanks with 1,000 movements each): its build as it opens
// (the newest six movements of each tank) and with every movement of the first tank shown, beside
// reading what the first build shows alone in the same run (the vehicles, the tanks, each tank's newest
// movements, their count and its stock, the agricultural diesel figures of the year). A frame of 60 Hz
// lasts 16.7 ms.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "core/Clock.h"
#include "logic/FarmTank.h"
#include "pages/farmtank/FarmTank.h"
#include "pages/farmtank/FarmTankLook.h"

#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

const QDateTime KNow = QDateTime(QDate(2025, 12, 31), QTime(12, 0), QTimeZone::utc());

const bench::TFleet& Fleet() {
    return bench::BenchApp(bench::TFleetSize{}, KNow).Fleet();
}

// The page shown in its window; with all set, the first tank shows every movement.
void Build(benchmark::State& state, bool all) {
    const bench::TFleet& fleet = Fleet();
    TBenchShell shell;
    TKXFarmTankPage page(nullptr);
    shell.Place(page, bench::PhoneArg(state.range(0)));
    page.show();
    if (all)
        page.ToggleShowAll(fleet.FarmTankIds.front());
    page.Rebuild();
    bench::RunEventLoopTurn();
    bench::MeasureRebuilds(state, page);
    state.counters["moves"] = static_cast<double>(
        TKXApp::Current().Repo().FarmMoves(fleet.FarmTankIds.front(), KNoDate, KNoDate).size());
}

void BM_FarmTankBuild(benchmark::State& state) {
    Build(state, false);
}

void BM_FarmTankAllMovesBuild(benchmark::State& state) {
    Build(state, true);
}

void BM_FarmTankReadAlone(benchmark::State& state) {
    Fleet();
    TKXRepo& repo = TKXApp::Current().Repo();
    const TDate today = TKXClock::Today();
    for (auto _ : state) {
        benchmark::DoNotOptimize(repo.Vehicles(true));
        for (const TKXFarmTank& tank : repo.FarmTanks()) {
            benchmark::DoNotOptimize(repo.NewestFarmMoves(tank.Id, TKXFarmTankLook::MovesShown));
            benchmark::DoNotOptimize(repo.FarmMoveCount(tank.Id));
            benchmark::DoNotOptimize(FarmTankBalance(repo, tank.Id, today));
        }
        benchmark::DoNotOptimize(AgriDieselReport(repo, YearOf(today)));
    }
}

} // namespace

BENCHMARK(BM_FarmTankBuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FarmTankAllMovesBuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FarmTankReadAlone)->Unit(benchmark::kMillisecond);
