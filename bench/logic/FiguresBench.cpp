// The key figures of one vehicle with 10,000 entries and the fleet overview of the reference fleet
// (50 vehicles, 100,000 entries over 10 years), each beside the reads it is built on, so the
// difference is the cost of the figures themselves. A page shows either with one call; the fleet
// page keeps its overview until the data changes.
//
// KX_BENCH_CACHE_KIB=<n> runs with a page cache of n KiB (PRAGMA cache_size = -n) instead of the
// store's 64 MiB (2000 is the engine's own default), to show how much of the time is decrypting pages
// that fell out of the cache.
#include "bench/support/FleetGenerator.h"
#include "catalog/Catalog.h"
#include "core/Repo.h"
#include "logic/Fleet.h"
#include "logic/Insights.h"

#include <benchmark/benchmark.h>

using namespace kx;

namespace {

constexpr int KYear = 2025;
const TDate KToday = EncodeDate(2025, 9, 30);

// A generated fleet with the built-in catalogs in place (the cost-category tree the figures read).
class TFiguresData {
public:
    explicit TFiguresData(const bench::TFleetSize& size) : FDatabase(size), FRepo(FDatabase.Store()) {
        TKXCatalog(FDatabase.Store()).SyncSystemCatalog(true);
        bool ok = false;
        const int cacheKib = qEnvironmentVariableIntValue("KX_BENCH_CACHE_KIB", &ok);
        if (ok && cacheKib > 0)
            FDatabase.Store().Exec(QStringLiteral("PRAGMA cache_size = -%1").arg(cacheKib));
    }
    TKXRepo& Repo() { return FRepo; }
    const bench::TFleet& Fleet() const { return FDatabase.Fleet(); }

private:
    bench::TFleetDatabase FDatabase;
    TKXRepo FRepo;
};

// Two vehicles of 10,000 entries each; vehicle 1 is a car with a km counter and a tank.
TFiguresData& SingleCar() {
    static TFiguresData data([] {
        bench::TFleetSize size;
        size.Vehicles = 2;
        size.Entries = 20000;
        size.FarmMoves = 200;
        return size;
    }());
    return data;
}

TFiguresData& ReferenceFleet() {
    static TFiguresData data{bench::TFleetSize()};
    return data;
}

QString BusyCar() {
    return SingleCar().Fleet().VehicleIds.at(1);
}

void BM_EntriesOfOneVehicle(benchmark::State& state) {
    TKXRepo& repo = SingleCar().Repo();
    const QString car = BusyCar();
    for (auto _ : state)
        benchmark::DoNotOptimize(repo.Entries(car, KNoDate, KNoDate, TKXEntryKinds()));
}
BENCHMARK(BM_EntriesOfOneVehicle)->Unit(benchmark::kMillisecond);

void BM_FuelPointsOfOneVehicle(benchmark::State& state) {
    TKXRepo& repo = SingleCar().Repo();
    const QString car = BusyCar();
    for (auto _ : state)
        benchmark::DoNotOptimize(repo.FuelPoints(car, 1));
}
BENCHMARK(BM_FuelPointsOfOneVehicle)->Unit(benchmark::kMillisecond);

void BM_BuildInsights(benchmark::State& state) {
    TKXRepo& repo = SingleCar().Repo();
    const QString car = BusyCar();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildInsights(repo, car, KYear, KToday));
    const TKXInsights figures = BuildInsights(repo, car, KYear, KToday);
    state.counters["entries"] = figures.EntryCount;
    state.counters["intervals"] = static_cast<double>(figures.Intervals.size());
}
BENCHMARK(BM_BuildInsights)->Unit(benchmark::kMillisecond);

// A vehicle of the reference fleet (2,000 entries over 10 years): the usual dashboard rebuild.
void BM_BuildInsightsFleetCar(benchmark::State& state) {
    TFiguresData& data = ReferenceFleet();
    const QString car = data.Fleet().VehicleIds.at(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildInsights(data.Repo(), car, KYear, KToday));
    state.counters["entries"] = BuildInsights(data.Repo(), car, KYear, KToday).EntryCount;
}
BENCHMARK(BM_BuildInsightsFleetCar)->Unit(benchmark::kMillisecond);

void BM_EntriesOfAllVehicles(benchmark::State& state) {
    TFiguresData& data = ReferenceFleet();
    for (auto _ : state)
        for (const QString& id : data.Fleet().VehicleIds)
            benchmark::DoNotOptimize(data.Repo().Entries(id, KNoDate, KNoDate, TKXEntryKinds()));
}
BENCHMARK(BM_EntriesOfAllVehicles)->Unit(benchmark::kMillisecond);

void BM_BuildFleet(benchmark::State& state) {
    TFiguresData& data = ReferenceFleet();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildFleet(data.Repo(), KYear, true, KToday));
    const TKXFleet fleet = BuildFleet(data.Repo(), KYear, true, KToday);
    state.counters["vehicles"] = fleet.VehicleCount;
    state.counters["deadlines"] = static_cast<double>(fleet.Deadlines.size());
}
BENCHMARK(BM_BuildFleet)->Unit(benchmark::kMillisecond);

// A rebuild of the overview page while the data stayed the same: the kept overview is checked
// against the store's stamp and handed out again.
void BM_FleetPageRebuild(benchmark::State& state) {
    TFiguresData& data = ReferenceFleet();
    TKXFleetCache cache;
    cache.Overview(data.Repo(), KYear, true, KToday);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.Overview(data.Repo(), KYear, true, KToday));
}
BENCHMARK(BM_FleetPageRebuild)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
