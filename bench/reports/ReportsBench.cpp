// The vehicle file of a vehicle with 10,000 entries, built into memory and saved into the reports
// folder, beside its yardstick, reading the vehicle's entries with their fuel lines, and beside laying
// out its logbook table alone with the PDF writer (rows made beforehand); and the fleet report of the
// reference fleet (50 vehicles, 100,000 entries) for one year, beside BuildFleet alone, on which it is
// built. Compare in one run, interleaved:
//   bench_report_files --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//                      --benchmark_report_aggregates_only=true
#include "bench/support/FleetGenerator.h"
#include "catalog/Catalog.h"
#include "core/Format.h"
#include "core/Paths.h"
#include "core/Repo.h"
#include "logic/Fleet.h"
#include "reports/FleetReport.h"
#include "reports/Reports.h"
#include "reports/Texts.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kx;

namespace {

constexpr int KYear = 2025;
const TDate KToday = EncodeDate(2025, 9, 30);

// A generated fleet with the built-in catalogs, and a data folder of its own for the reports.
class TReportData {
public:
    explicit TReportData(const bench::TFleetSize& size)
        : FDatabase(size), FRepo(FDatabase.Store()), FCatalog(FDatabase.Store()) {
        RegisterReportsTexts();
        FCatalog.SyncSystemCatalog(true);
        TKXPaths::SetRootForTests(FData.path());
    }
    TKXRepo& Repo() { return FRepo; }
    TKXCatalog& Catalog() { return FCatalog; }
    const bench::TFleet& Fleet() const { return FDatabase.Fleet(); }

private:
    QTemporaryDir FData;
    bench::TFleetDatabase FDatabase;
    TKXRepo FRepo;
    TKXCatalog FCatalog;
};

TReportData& BusyCar() {
    static TReportData data(bench::TwoBusyVehicles());
    return data;
}

TReportData& ReferenceFleet() {
    static TReportData data{bench::TFleetSize()};
    return data;
}

void BM_VehicleFile(benchmark::State& state) {
    TReportData& data = BusyCar();
    const QString car = data.Fleet().VehicleIds.at(1);
    const TKXVehicleReportOptions options = TKXVehicleReportOptions::Defaults(KToday);
    for (auto _ : state) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        RunVehicleReport(data.Repo(), &data.Catalog(), car, options, buffer);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_VehicleFile)->Unit(benchmark::kMillisecond);

// The yardstick of the vehicle file: what it must read at least, its entries and their fuel lines.
void BM_VehicleEntriesWithFuelLines(benchmark::State& state) {
    TReportData& data = BusyCar();
    const QString car = data.Fleet().VehicleIds.at(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(data.Repo().Entries(car, KNoDate, KNoDate, {}));
        benchmark::DoNotOptimize(data.Repo().FuelLinesOf(car));
    }
}
BENCHMARK(BM_VehicleEntriesWithFuelLines)->Unit(benchmark::kMillisecond);

void BM_VehicleFileSaved(benchmark::State& state) {
    TReportData& data = BusyCar();
    const QString car = data.Fleet().VehicleIds.at(1);
    const TKXVehicleReportOptions options = TKXVehicleReportOptions::Defaults(KToday);
    QString path;
    for (auto _ : state)
        path = CreateVehicleReportFile(data.Repo(), data.Catalog(), car, options);
    state.counters["entries"] = double(data.Repo().Entries(car, KNoDate, KNoDate, {}).size());
    state.counters["MiB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_VehicleFileSaved)->Unit(benchmark::kMillisecond);

// The logbook's rows as the vehicle file shows them, made once; the benchmark lays them out.
void BM_LogbookTableAlone(benchmark::State& state) {
    TReportData& data = BusyCar();
    const QString car = data.Fleet().VehicleIds.at(1);
    const std::vector<TKXEntry> entries = data.Repo().Entries(car, KNoDate, KNoDate, {});
    std::vector<QStringList> rows;
    rows.reserve(entries.size());
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        rows.push_back({FormatDateOrDash(it->Date), EntryKindName(it->Kind, {}),
                        it->Title + QStringLiteral(" · ") + it->Note, FormatCounter(ckKm, it->CounterValue),
                        FormatQuantity(euLiter, 2, 42.5), FormatMoney(it->Amount, QStringLiteral("EUR"))});
    const std::vector<TKXPdfColumn> columns = {TKXPdfColumn::Make(QStringLiteral("Datum"), 52, paLeft),
                                               TKXPdfColumn::Make(QStringLiteral("Art"), 62, paLeft),
                                               TKXPdfColumn::Make(QStringLiteral("Beschreibung"), 0, paLeft),
                                               TKXPdfColumn::Make(QStringLiteral("Stand"), 66, paRight),
                                               TKXPdfColumn::Make(QStringLiteral("Menge"), 60, paRight),
                                               TKXPdfColumn::Make(QStringLiteral("Betrag"), 66, paRight)};
    for (auto _ : state) {
        TKXPdf pdf;
        pdf.BeginTable(columns, 8, 15, true);
        for (const QStringList& row : rows)
            pdf.TableRow(row);
        pdf.EndTable();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        pdf.SaveToStream(buffer);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_LogbookTableAlone)->Unit(benchmark::kMillisecond);

void BM_FleetReport(benchmark::State& state) {
    TReportData& data = ReferenceFleet();
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        RunFleetReport(data.Repo(), &data.Catalog(), KYear, buffer, KToday);
        bytes = out.size();
    }
    state.counters["KiB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_FleetReport)->Unit(benchmark::kMillisecond);

void BM_BuildFleetAlone(benchmark::State& state) {
    TReportData& data = ReferenceFleet();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildFleet(data.Repo(), KYear, false, KToday));
}
BENCHMARK(BM_BuildFleetAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
