// Booking of recurring costs on the reference fleet (50 vehicles, 100,000 entries over 10 years, made
// by bench/support) with a daily, a weekly, a monthly and a yearly series per vehicle:
// - catching up after the series were left unbooked for a number of years (the argument), beside
//   writing the same entries through SaveEntries in one transaction: the difference is what one
//   transaction per booked entry costs;
// - an ordinary start one day after the last booking, with and without the index on the series
//   column that keeps the booked-date check from reading every entry;
// - a start with nothing due, which every start pays.
#include "bench/support/FleetGenerator.h"
#include "catalog/EntryCalc.h"
#include "core/Repo.h"
#include "core/SeriesRows.h"
#include "logic/Series.h"
#include "logic/SeriesRun.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

using namespace kx;

namespace {

const TDate KLastDay = bench::TFleetSize().LastDay;

// The reference fleet with four series per vehicle that start ten years back and are not booked.
class TSeriesData {
public:
    TSeriesData() : FRepo(FDatabase.Store()) {
        const std::pair<TKXIntervalUnit, double> kinds[] = {
            {iuDay, 4.5}, {iuWeek, 25}, {iuMonth, 119}, {iuYear, 890}};
        for (const QString& vehicleId : FDatabase.Fleet().VehicleIds)
            for (const auto& [unit, amount] : kinds) {
                TKXCostSeries s;
                s.VehicleId = vehicleId;
                s.CategoryId = QStringLiteral("cost.parking");
                s.Title = QStringLiteral("Serie");
                s.Amount = CurrencyFromDouble(2, amount);
                s.VatRate = 19;
                s.StartDate = IncYear(KLastDay, -10) + 1;
                s.IntervalUnit = unit;
                FRepo.Save(s);
            }
        FAll = SeriesToBook(FRepo);
    }
    TKXRepo& Repo() { return FRepo; }
    TKXStore& Store() { return FDatabase.Store(); }

    // Every series handled up to handledUpTo (0 = never booked) and no booked entry after it.
    void ResetTo(TDate handledUpTo) {
        RunInTransaction(Store(), [&] {
            Store().Exec(QStringLiteral("DELETE FROM entry WHERE series_id IS NOT NULL AND date > :d"),
                         {DateToIso(handledUpTo)});
            for (const TKXCostSeries& s : FAll)
                Store().Exec(QStringLiteral("UPDATE cost_series SET last_generated = :g WHERE id = :i"),
                             {handledUpTo > 0 ? TKXValue(DateToIso(handledUpTo)) : TKXValue(), s.Id});
        });
    }

    // The entries a booking up to lastDay writes, built as the booking builds them.
    std::vector<TKXEntry> DueEntries(TDate lastDay) {
        std::vector<TKXEntry> entries;
        for (const TKXCostSeries& s : SeriesToBook(FRepo)) {
            for (TDate date : SeriesDueDates(SeriesDefOf(s), lastDay)) {
                TKXEntry e;
                e.VehicleId = s.VehicleId;
                e.Date = date;
                e.CategoryId = s.CategoryId;
                e.Amount = s.Amount;
                e.VatRate = s.VatRate;
                e.AmountNet = NetFromGross(s.Amount, s.VatRate);
                e.Title = s.Title;
                e.SeriesId = s.Id;
                entries.push_back(e);
            }
        }
        return entries;
    }

private:
    bench::TFleetDatabase FDatabase;
    TKXRepo FRepo;
    std::vector<TKXCostSeries> FAll; // every series: the fleet's own and the four made here
};

TSeriesData& Data() {
    static TSeriesData data;
    return data;
}

TDate YearsBack(int years) {
    return IncYear(KLastDay, -years);
}

void BM_RunDueSeriesCatchUp(benchmark::State& state) {
    TSeriesData& data = Data();
    int64_t booked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        data.ResetTo(YearsBack(state.range(0)));
        state.ResumeTiming();
        booked = RunDueSeries(data.Repo(), KLastDay);
    }
    state.counters["entries"] = static_cast<double>(booked);
    state.counters["per_entry"] =
        benchmark::Counter(static_cast<double>(booked),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunDueSeriesCatchUp)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveEntriesOneTransaction(benchmark::State& state) {
    TSeriesData& data = Data();
    int64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        data.ResetTo(YearsBack(state.range(0)));
        std::vector<TKXEntry> entries = data.DueEntries(KLastDay);
        state.ResumeTiming();
        data.Repo().SaveEntries(entries);
        written = static_cast<int64_t>(entries.size());
    }
    state.counters["entries"] = static_cast<double>(written);
    state.counters["per_entry"] =
        benchmark::Counter(static_cast<double>(written),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SaveEntriesOneTransaction)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// The start on the day after the last booking: each daily series has one date due.
void OneDayDue(benchmark::State& state, bool withIndex) {
    TSeriesData& data = Data();
    data.ResetTo(KLastDay - 1);
    RunDueSeries(data.Repo(), KLastDay - 1); // everything before is booked
    if (!withIndex)
        data.Store().Exec(QStringLiteral("DROP INDEX ix_entry_series"));
    int booked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        data.ResetTo(KLastDay - 1);
        state.ResumeTiming();
        booked = RunDueSeries(data.Repo(), KLastDay);
    }
    if (!withIndex)
        data.Store().Exec(QStringLiteral("CREATE INDEX ix_entry_series ON entry(series_id, date)"));
    state.counters["entries"] = booked;
}
void BM_RunDueSeriesOneDay(benchmark::State& state) {
    OneDayDue(state, true);
}
BENCHMARK(BM_RunDueSeriesOneDay)->Unit(benchmark::kMillisecond);
void BM_RunDueSeriesOneDayWithoutIndex(benchmark::State& state) {
    OneDayDue(state, false);
}
BENCHMARK(BM_RunDueSeriesOneDayWithoutIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RunDueSeriesNothingDue(benchmark::State& state) {
    TSeriesData& data = Data();
    data.ResetTo(KLastDay - 1);
    RunDueSeries(data.Repo(), KLastDay);
    for (auto _ : state)
        benchmark::DoNotOptimize(RunDueSeries(data.Repo(), KLastDay));
}
BENCHMARK(BM_RunDueSeriesNothingDue)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
