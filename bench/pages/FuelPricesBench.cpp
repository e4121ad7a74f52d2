// The fuel price pages on the reference fleet, with the sample price source (no network; map tiles
// asked of a closed port on 127.0.0.1): the nearby page when the answer of a search arrives, with the 40
// stations the sample source finds within 25 km of the example place and with 400 stations (what the
// live service answers around a large town), five of them favourites; and the page of one station with
// its detail loaded. Beside them, what the builds read from the store alone in the same run: the
// favourites. A frame of 60 Hz lasts 16.7 ms.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "online/FuelDemo.h"
#include "online/FuelFavorites.h"
#include "pages/fuel/FuelNearby.h"
#include "pages/fuel/FuelStation.h"
#include "pages/Pages.h"
#include "ui/kit/Theme.h"

#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

const QDateTime KNow = QDateTime(QDate(2025, 12, 31), QTime(12, 0), QTimeZone::utc());
constexpr int KFavorites = 5;

// Background answers delivered and the main thread's queue run until nothing is left.
void Settle() {
    for (int round = 0; round < 4; ++round) {
        WaitForFuelTasks(-1);
        bench::RunEventLoopTurn();
    }
}

// The sample source's answer around the example place within 25 km.
TKXFuelResult SampleAnswer() {
    TKXDemoFuelProvider demo;
    return demo.Nearby({KExamplePlace.Lat, KExamplePlace.Lng, 25, ftE10, fsByPrice});
}

// count stations: the sample answer's stations repeated under ids of their own, spread over the area.
TKXFuelResult LargeAnswer(int count) {
    TKXFuelResult sample = SampleAnswer();
    TKXFuelResult large = sample;
    large.Stations.clear();
    for (int i = 0; i < count; ++i) {
        TKXFuelStation station = sample.Stations[static_cast<size_t>(i) % sample.Stations.size()];
        station.Id = QStringLiteral("fake_%1").arg(i);
        station.Lat += (i / 40) * 0.003;
        station.Dist += (i / 40) * 0.3;
        large.Stations.push_back(std::move(station));
    }
    return large;
}

// The reference fleet with the sample source, the example place as the search position, a radius of
// 25 km and the first stations of the sample answer as favourites.
void Data() {
    bench::SelectVehicle(bench::TFleetSize{}, KNow, 1);
    TKXApp& app = TKXApp::Current();
    if (app.Setting(QStringLiteral("fuel_demo")) == QLatin1String("1"))
        return;
    app.SetSetting(QStringLiteral("fuel_demo"), QStringLiteral("1"));
    app.SetSetting(QStringLiteral("fuel_radius"), QStringLiteral("25"));
    WriteExamplePosition();
    const TKXFuelResult sample = SampleAnswer();
    for (int i = 0; i < KFavorites && i < static_cast<int>(sample.Stations.size()); ++i)
        TKXFuelFavorites::Add(app.Store(), sample.Stations[static_cast<size_t>(i)], ftE10);
}

// The answer of a search arrives and the page is built with it (the page in its window, the first
// load done).
void BM_FuelNearbyAnswerBuild(benchmark::State& state) {
    Data();
    TBenchShell shell;
    TKXFuelPricesPage page(nullptr);
    shell.Place(page, bench::PhoneArg(state.range(0)));
    page.show();
    page.Rebuild();
    Settle();
    TKXFuelPageData data = page.Data();
    if (state.range(1) != 0)
        data.Nearby = LargeAnswer(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        page.ApplyData(data);
        bench::RunEventLoopTurn();
    }
    state.counters["stations"] = static_cast<double>(data.Nearby.Stations.size());
}

// What a build reads from the store: the favourites (the station list's stars come from them too).
void BM_FuelNearbyReadAlone(benchmark::State& state) {
    Data();
    TKXStore& store = TKXApp::Current().Store();
    for (auto _ : state)
        benchmark::DoNotOptimize(TKXFuelFavorites::All(store));
}

// The station page of a favourite, its detail loaded.
void BM_FuelStationBuild(benchmark::State& state) {
    Data();
    TBenchShell shell;
    TKXFuelStationPage page(nullptr);
    page.SetParam(SampleAnswer().Stations.front().Id);
    shell.Place(page, bench::PhoneArg(state.range(0)));
    page.show();
    page.Rebuild();
    Settle();
    bench::MeasureRebuilds(state, page);
}

void BM_FuelStationReadAlone(benchmark::State& state) {
    Data();
    TKXStore& store = TKXApp::Current().Store();
    const QString id = SampleAnswer().Stations.front().Id;
    for (auto _ : state) {
        TKXFavoriteStation favorite;
        benchmark::DoNotOptimize(TKXFuelFavorites::Find(store, id, favorite));
    }
}

} // namespace

BENCHMARK(BM_FuelNearbyAnswerBuild)
    ->ArgNames({"phone", "stations"})
    ->ArgsProduct({{0, 1}, {0, 400}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuelNearbyReadAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuelStationBuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuelStationReadAlone)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Map tiles are asked of a closed port on this machine: the pages never reach out.
    qputenv("KARVEX_TILE_URL", "http://127.0.0.1:9");
    return bench::RunBenchmarks(argc, argv, {.Prepare = [] {
                                    TKXTheme::LoadFonts();
                                    RegisterPageTexts();
                                }});
}
