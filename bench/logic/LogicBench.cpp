// The record logic against the reads it needs: consumption of a vehicle with 10,000 refuels, and the
// statistics of one vehicle and year on the reference fleet (50 vehicles, 100,000 entries). Each
// pair measures the reading alone and the reading with the computation, so the difference is the
// cost of the logic.
#include "bench/support/FleetGenerator.h"
#include "core/Migrate.h"
#include "core/Repo.h"
#include "logic/Consumption.h"
#include "logic/Stats.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

using namespace kx;

namespace {

// Sets both the number of refuels generated and the items per iteration reported by the three
// refuel benchmarks, so the rate stays right when it changes.
constexpr int KRefuels = 10000;
constexpr int KStatsYear = 2025;

// One car with KRefuels refuels in a database of its own: mostly full fills, some partial ones with
// a level, a few with a gap before them.
struct TRefuelData {
    // Declared before Store because members are built in this order: the path of the database file
    // comes from Dir. Destruction runs in reverse, so Repo and Store are gone before the folder is
    // removed.
    QTemporaryDir Dir;
    std::unique_ptr<TKXStore> Store;
    std::unique_ptr<TKXRepo> Repo;
    QString VehicleId;

    TRefuelData() : Store(std::make_unique<TKXStore>(Dir.filePath(QStringLiteral("karvex.db")))) {
        if (!Dir.isValid() || !Store->Open())
            throw std::runtime_error("cannot create the benchmark database");
        MigrateSchema(*Store);
        Repo = std::make_unique<TKXRepo>(*Store);
        TKXVehicle car;
        car.VehicleTypeId = QStringLiteral("vt.car");
        car.Name = QStringLiteral("Vielfahrer");
        Repo->Save(car);
        // Read after the save, since the car is handed over without an id and the refuels need the
        // one it got there.
        VehicleId = car.Id;
        AddRefuels();
    }

    void AddRefuels() {
        // The fixed seed gives the same sequence of refuels on every run, so timings of two runs
        // compare like with like.
        std::mt19937 random(4711);
        std::uniform_real_distribution<double> litres(25, 55);
        std::uniform_real_distribution<double> km(400, 800);
        std::uniform_int_distribution<int> percent(0, 99);
        std::vector<TKXEntry> batch;
        double counter = 1000;
        for (int i = 0; i < KRefuels; ++i) {
            // Added up rather than drawn afresh, so the counter rises by 400 to 800 with each
            // refuel.
            counter += km(random);
            TKXEntry e;
            e.VehicleId = VehicleId;
            e.Kind = ekFuel;
            // One refuel a day keeps the dates distinct and in the same order as the counter;
            // 10,000 of them reach from 1 January 1999 to 18 May 2026.
            e.Date = EncodeDate(1999, 1, 1) + i;
            e.CounterValue = counter;
            e.Amount = Currency::Units(70);
            e.HasFuel = true;
            e.Fuel.Quantity = litres(random);
            // One roll decides all three flags: 0 to 4 is a partial fill with level 60, 5 to 9 a
            // partial fill without a level, 10 to 98 a plain full fill, and 99 a full fill with a
            // gap before it.
            const int roll = percent(random);
            e.Fuel.FullTank = roll >= 10;
            e.Fuel.LevelAfter = roll < 5 ? 60 : 0;
            e.Fuel.MissedBefore = roll == 99;
            batch.push_back(std::move(e));
        }
        Repo->SaveEntries(batch);
    }
};

// Built on the first call and then shared by the refuel benchmarks, which call it before their
// timed loop so that generating the data is not measured.
TRefuelData& Refuels() {
    static TRefuelData data;
    return data;
}

// Turns stored points into the input of CalcConsumption. A level of 0 becomes -1, so a partial
// fill without a level (roll 7) passes -1, while one with a level (roll 3) keeps its 60.
std::vector<TKXFillPoint> FillPointsOf(const std::vector<TKXFuelPoint>& points) {
    std::vector<TKXFillPoint> fills;
    fills.reserve(points.size());
    for (const auto& p : points)
        fills.push_back({p.Id, p.Date, p.Counter, p.Quantity, p.Full, p.LevelAfter > 0 ? p.LevelAfter : -1,
                         p.MissedBefore, false});
    return fills;
}

void BM_ReadFuelPoints(benchmark::State& state) {
    TRefuelData& data = Refuels();
    for (auto _ : state)
        benchmark::DoNotOptimize(data.Repo->FuelPoints(data.VehicleId, 1));
    state.SetItemsProcessed(state.iterations() * KRefuels);
}
BENCHMARK(BM_ReadFuelPoints)->Unit(benchmark::kMillisecond);

// The timed part also holds the conversion by FillPointsOf, so the difference to BM_ReadFuelPoints
// covers conversion and computation together.
void BM_ReadFuelPointsAndConsumption(benchmark::State& state) {
    TRefuelData& data = Refuels();
    for (auto _ : state) {
        const auto intervals =
            CalcConsumption(FillPointsOf(data.Repo->FuelPoints(data.VehicleId, 1)), ckKm, 60);
        benchmark::DoNotOptimize(AverageConsumption(intervals, ckKm));
    }
    state.SetItemsProcessed(state.iterations() * KRefuels);
}
BENCHMARK(BM_ReadFuelPointsAndConsumption)->Unit(benchmark::kMillisecond);

// Reads and converts once before the loop, leaving only the interval computation and the average
// in the timing.
void BM_ConsumptionOnly(benchmark::State& state) {
    TRefuelData& data = Refuels();
    const auto fills = FillPointsOf(data.Repo->FuelPoints(data.VehicleId, 1));
    for (auto _ : state) {
        const auto intervals = CalcConsumption(fills, ckKm, 60);
        benchmark::DoNotOptimize(AverageConsumption(intervals, ckKm));
    }
    state.SetItemsProcessed(state.iterations() * KRefuels);
}
BENCHMARK(BM_ConsumptionOnly)->Unit(benchmark::kMillisecond);

// ---- statistics of one vehicle and year on the reference fleet ----

struct TFleetData {
    // Has to stay the first member: Repo and VehicleId are initialised from it.
    bench::TFleetDatabase Db;
    TKXRepo Repo{Db.Store()};
    QString VehicleId = Db.Fleet().VehicleIds.at(1); // a car with a km counter
};

TFleetData& Fleet() {
    static TFleetData data;
    return data;
}

// The top-level category of a key such as cost.fuel.diesel, as the key figures group costs.
QString TopCategory(const QString& key) {
    // Starting at index 5 skips the dot of "cost.", so the search finds the second one:
    // "cost.fuel.diesel" has it at 9 and yields "cost.fuel". A key without a second dot is
    // returned whole.
    const qsizetype second = key.indexOf(QLatin1Char('.'), 5);
    return second < 0 ? key : key.left(second);
}

struct TYearFigures {
    Currency Year, YearToDate;
    TKXCostSplit Split;
    TKXMonthAmounts Months{};
    std::vector<TKXGroupCost> Groups;
    double Distance = 0, Forecast = 0;
    std::array<double, 12> MonthDistance{};
};

// Splits the entries in one pass into cost items and counter readings, then derives every figure
// from these two lists. The entries may span many years; each figure picks out its own range.
TYearFigures YearFigures(const std::vector<TKXEntry>& entries, int year, TDate today) {
    std::vector<TKXCostItem> items;
    std::vector<TKXCounterReading> readings;
    items.reserve(entries.size());
    readings.reserve(entries.size());
    for (const auto& e : entries) {
        // An entry can feed both lists, one or neither: a zero amount adds no cost item, and a
        // counter value of 0 adds no reading.
        if (!e.Amount.IsZero())
            items.push_back(
                {e.Date, e.Amount, e.CategoryId, TopCategory(e.CategoryId), e.Kind, !e.SeriesId.isEmpty()});
        if (e.CounterValue > 0)
            readings.push_back({e.Date, e.CounterValue});
    }
    const TDate from = EncodeDate(year, 1, 1);
    const TDate to = EncodeDate(year, 12, 31);
    TYearFigures f;
    f.Year = SumInRange(items, from, to);
    // The end is capped at 31 December, so for a year already past this equals the full-year sum.
    f.YearToDate = SumInRange(items, from, std::min(today, to));
    f.Split = SplitCosts(items, from, to);
    f.Months = MonthSums(items, year);
    f.Groups = CostsByGroup(items, from, to);
    f.Distance = YearDistance(readings, year);
    f.Forecast = DistanceForecast(readings, year, today);
    const auto sorted = SortedReadings(readings);
    // With fewer than two readings there is no distance to measure, and all twelve months keep
    // their 0.
    for (int m = 1; m <= 12 && sorted.size() >= 2; ++m) {
        // December ends at 1 January of the following year, as there is no month 13 to build a
        // date from.
        const TDate next = m == 12 ? EncodeDate(year + 1, 1, 1) : EncodeDate(year, m + 1, 1);
        // A month's distance is the reading at the start of the next month less that at its own
        // start: 12,000 on 1 March and 12,900 on 1 April put 900 at index 2. A falling counter
        // gives 0 instead of a negative distance.
        f.MonthDistance[m - 1] =
            std::max(0.0, ReadingAt(sorted, next) - ReadingAt(sorted, EncodeDate(year, m, 1)));
    }
    return f;
}

void BM_ReadVehicleEntries(benchmark::State& state) {
    TFleetData& data = Fleet();
    size_t rows = 0;
    for (auto _ : state) {
        const auto entries = data.Repo.Entries(data.VehicleId, KNoDate, KNoDate, {});
        rows = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ReadVehicleEntries)->Unit(benchmark::kMillisecond);

void BM_ReadVehicleEntriesAndYearStatistics(benchmark::State& state) {
    TFleetData& data = Fleet();
    // A fixed day instead of the clock's keeps the year-to-date sum and the forecast the same
    // whenever the benchmark runs.
    const TDate today = EncodeDate(KStatsYear, 9, 30);
    for (auto _ : state) {
        const auto entries = data.Repo.Entries(data.VehicleId, KNoDate, KNoDate, {});
        benchmark::DoNotOptimize(YearFigures(entries, KStatsYear, today));
    }
}
BENCHMARK(BM_ReadVehicleEntriesAndYearStatistics)->Unit(benchmark::kMillisecond);

// The entries are read once outside the loop and passed by const reference, so each iteration
// works on the same input. The result is shown in microseconds, unlike the two benchmarks above.
void BM_YearStatisticsOnly(benchmark::State& state) {
    TFleetData& data = Fleet();
    const TDate today = EncodeDate(KStatsYear, 9, 30);
    const auto entries = data.Repo.Entries(data.VehicleId, KNoDate, KNoDate, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(YearFigures(entries, KStatsYear, today));
}
BENCHMARK(BM_YearStatisticsOnly)->Unit(benchmark::kMicrosecond);

} // namespace

// Expands to main, which has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
