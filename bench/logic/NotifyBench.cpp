// Planning of the deadline notifications on the reference fleet (50 vehicles, 6 reminders each) and on
// the same fleet with 50 reminders per vehicle: PlannedItems (load, build the texts of two items per
// reminder, sort, keep the next 60) beside loading the vehicles and reminders alone, so the difference
// is what the planning itself costs.
#include "bench/support/FleetGenerator.h"
#include "core/Repo.h"
#include "logic/Notify.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace kx;

namespace {

// One fleet database per reminder count, made on first use and kept for the run.
TKXRepo& RepoWith(int remindersPerVehicle) {
    struct TData {
        explicit TData(int reminders)
            : Database(bench::TFleetSize{.RemindersPerVehicle = reminders}), Repo(Database.Store()) {}
        bench::TFleetDatabase Database;
        TKXRepo Repo;
    };
    static std::map<int, std::unique_ptr<TData>> made;
    auto& data = made[remindersPerVehicle];
    if (!data)
        data = std::make_unique<TData>(remindersPerVehicle);
    return data->Repo;
}

// Before the first warn day of the fleet's reminders, so every item is still to come.
const TDateTime KNow = EncodeDate(2020, 1, 1);

void BM_PlannedItems(benchmark::State& state) {
    TKXRepo& repo = RepoWith(static_cast<int>(state.range(0)));
    size_t planned = 0;
    for (auto _ : state) {
        const auto items = PlannedItems(repo, KNotifyHour, false, 60, KNow);
        planned = items.size();
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["planned"] = static_cast<double>(planned);
    state.counters["items"] = static_cast<double>(AllItems(repo, KNotifyHour, false).size());
}
BENCHMARK(BM_PlannedItems)->Arg(6)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_LoadVehiclesAndReminders(benchmark::State& state) {
    TKXRepo& repo = RepoWith(static_cast<int>(state.range(0)));
    size_t reminders = 0;
    for (auto _ : state) {
        const auto vehicles = repo.Vehicles(false);
        const auto loaded = repo.Reminders(QString());
        reminders = loaded.size();
        benchmark::DoNotOptimize(vehicles.data());
        benchmark::DoNotOptimize(loaded.data());
    }
    state.counters["reminders"] = static_cast<double>(reminders);
}
BENCHMARK(BM_LoadVehiclesAndReminders)->Arg(6)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
