// The repository on the reference fleet (50 vehicles, 100,000 entries over 10 years): saving entries
// one transaction each against one bulk transaction, and the reads the pages and the consumption rule
// run for one vehicle.
#include "bench/support/FleetGenerator.h"
#include "core/Repo.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace kx;

namespace {

// Built on first use; the saving benchmarks write to a vehicle of their own, so the reading ones see
// the fleet as generated whatever order they run in.
struct TBenchData {
    bench::TFleetDatabase Db;
    TKXRepo Repo{Db.Store()};
    QString SaveVehicleId;

    TBenchData() {
        TKXVehicle v;
        v.VehicleTypeId = QStringLiteral("vt.car");
        v.Name = QStringLiteral("Messfahrzeug");
        Repo.Save(v);
        SaveVehicleId = v.Id;
    }
};

TBenchData& Data() {
    static TBenchData data;
    return data;
}

TKXEntry NewRefuel(const QString& vehicleId, int n) {
    TKXEntry e;
    e.VehicleId = vehicleId;
    e.Kind = ekFuel;
    e.Date = EncodeDate(2026, 1, 1) + n % 3000;
    e.CounterValue = 1000.0 + n;
    e.Amount = Currency::Units(70);
    e.HasFuel = true;
    e.Fuel.Quantity = 42.5;
    e.Fuel.UnitPrice = Currency::FromRaw(16490);
    e.Fuel.StationName = QStringLiteral("Aral Hauptstraße");
    if (n % 10 == 0) {
        TKXServiceItem item;
        item.PartText = QStringLiteral("Scheibenwasser");
        item.Price = Currency::Units(5);
        e.ServiceItems.push_back(item);
    }
    return e;
}

void BM_SaveEntryOneByOne(benchmark::State& state) {
    TBenchData& data = Data();
    int n = 0;
    for (auto _ : state) {
        TKXEntry e = NewRefuel(data.SaveVehicleId, n++);
        data.Repo.SaveEntry(e);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaveEntryOneByOne)->Unit(benchmark::kMicrosecond);

void BM_SaveEntriesBulk(benchmark::State& state) {
    TBenchData& data = Data();
    const int batchSize = static_cast<int>(state.range(0));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<TKXEntry> batch;
        batch.reserve(batchSize);
        for (int i = 0; i < batchSize; ++i)
            batch.push_back(NewRefuel(data.SaveVehicleId, n++));
        state.ResumeTiming();
        data.Repo.SaveEntries(batch);
    }
    state.SetItemsProcessed(state.iterations() * batchSize);
}
BENCHMARK(BM_SaveEntriesBulk)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_EntriesOfVehicle(benchmark::State& state) {
    TBenchData& data = Data();
    const QString vehicle = data.Db.Fleet().VehicleIds[1];
    for (auto _ : state)
        benchmark::DoNotOptimize(data.Repo.Entries(vehicle, KNoDate, KNoDate, {}));
}
BENCHMARK(BM_EntriesOfVehicle)->Unit(benchmark::kMillisecond);

void BM_FuelPoints(benchmark::State& state) {
    TBenchData& data = Data();
    const QString vehicle = data.Db.Fleet().VehicleIds[1];
    for (auto _ : state)
        benchmark::DoNotOptimize(data.Repo.FuelPoints(vehicle, 0));
}
BENCHMARK(BM_FuelPoints)->Unit(benchmark::kMillisecond);

// Arg 0: over all counters of the vehicle; 1: of its main counter.
void BM_LastCounterValue(benchmark::State& state) {
    TBenchData& data = Data();
    const QString vehicle = data.Db.Fleet().VehicleIds[1];
    const QString counter = state.range(0) ? data.Db.Fleet().MainCounterIds[1] : QString();
    for (auto _ : state)
        benchmark::DoNotOptimize(data.Repo.LastCounterValue(vehicle, counter));
}
BENCHMARK(BM_LastCounterValue)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
