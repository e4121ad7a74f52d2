// The deadlines page of a vehicle with 200 reminders and the recurring cost list of a vehicle with 300
// series, on the reference fleet, on the desktop and the phone, each beside reading its rows alone in
// the same run: the difference is what the page adds. The deadlines page also computes the vehicle's key
// figures (for the counter reading the due states need); BuildInsights alone shows that share. A frame
// of 60 Hz lasts 16.7 ms.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "core/Clock.h"
#include "logic/Insights.h"
#include "pages/deadlines/Deadlines.h"
#include "pages/series/Series.h"

#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

const QDateTime KNow = QDateTime(QDate(2025, 12, 31), QTime(12, 0), QTimeZone::utc());
constexpr int KReminders = 200;
constexpr int KSeries = 300;

// Open and done reminders of every urgency, dated and by reading.
TKXReminder BenchReminder(const QString& vehicleId, int i, TDate today) {
    TKXReminder reminder;
    reminder.VehicleId = vehicleId;
    reminder.Title = QStringLiteral("Frist %1").arg(i);
    reminder.DueDate = i % 5 == 4 ? KNoDate : today - 60 + i * 3;
    reminder.DueCounter = i % 5 == 4 ? 150000 + i * 100 : 0;
    reminder.RepeatMonths = i % 2 == 0 ? 12 : 0;
    reminder.DoneAt = i % 4 == 3 ? today - i : KNoDate;
    return reminder;
}

// Monthly, quarterly and yearly series, a fifth of them ended; all booked up to today already.
TKXCostSeries BenchSeries(const QString& vehicleId, int i, TDate today) {
    TKXCostSeries series;
    series.VehicleId = vehicleId;
    series.Title = QStringLiteral("Serie %1").arg(i);
    series.CategoryId = i % 2 == 0 ? QStringLiteral("cost.insurance") : QStringLiteral("cost.tax");
    series.Amount = CurrencyFromDouble(2, 20 + i);
    series.VatRate = 19;
    series.StartDate = today - 400 - i;
    series.EndDate = i % 5 == 0 ? today - 30 : KNoDate;
    series.IntervalCount = i % 3 == 0 ? 3 : 1;
    series.IntervalUnit = i % 3 == 2 ? iuYear : iuMonth;
    series.LastGenerated = today;
    return series;
}

// The reference fleet with vehicle 1 current, its reminders filled up to 200 and 300 series added once.
QString TopicVehicle() {
    const QString vehicleId = bench::SelectVehicle(bench::TFleetSize{}, KNow, 1);
    static QString filled;
    if (filled == vehicleId)
        return vehicleId;
    TKXRepo& repo = TKXApp::Current().Repo();
    const TDate today = TKXClock::Today();
    RunInTransaction(repo.Store(), [&] {
        for (int i = static_cast<int>(repo.Reminders(vehicleId).size()); i < KReminders; ++i) {
            TKXReminder reminder = BenchReminder(vehicleId, i, today);
            repo.Save(reminder);
        }
        for (int i = static_cast<int>(repo.SeriesForVehicle(vehicleId).size()); i < KSeries; ++i) {
            TKXCostSeries series = BenchSeries(vehicleId, i, today);
            repo.Save(series);
        }
    });
    filled = vehicleId;
    return vehicleId;
}

template <class TPage>
void Rebuild(benchmark::State& state) {
    TopicVehicle();
    TBenchShell shell;
    TPage page(nullptr);
    shell.Place(page, bench::PhoneArg(state.range(0)));
    bench::MeasureRebuilds(state, page);
}

void BM_DeadlinesRebuild(benchmark::State& state) {
    Rebuild<TKXDeadlinesPage>(state);
    state.counters["reminders"] =
        static_cast<double>(TKXApp::Current().Repo().Reminders(TopicVehicle()).size());
}

void BM_RemindersReadAlone(benchmark::State& state) {
    const QString vehicle = TopicVehicle();
    for (auto _ : state)
        benchmark::DoNotOptimize(TKXApp::Current().Repo().Reminders(vehicle));
}

void BM_DeadlinesInsightsAlone(benchmark::State& state) {
    const QString vehicle = TopicVehicle();
    const TDate today = TKXClock::Today();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildInsights(TKXApp::Current().Repo(), vehicle, YearOf(today), today));
}

void BM_SeriesListRebuild(benchmark::State& state) {
    Rebuild<TKXSeriesPage>(state);
    state.counters["series"] =
        static_cast<double>(TKXApp::Current().Repo().SeriesForVehicle(TopicVehicle()).size());
}

void BM_SeriesReadAlone(benchmark::State& state) {
    const QString vehicle = TopicVehicle();
    for (auto _ : state)
        benchmark::DoNotOptimize(TKXApp::Current().Repo().SeriesForVehicle(vehicle));
}

BENCHMARK(BM_DeadlinesRebuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemindersReadAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeadlinesInsightsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeriesListRebuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeriesReadAlone)->Unit(benchmark::kMillisecond);

} // namespace
