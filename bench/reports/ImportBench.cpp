// The CSV import of a generated file (refuels and costs of one vehicle) of 10,000, 100,000 and
// 1,000,000 rows, against writing the same rows bare. Run interleaved, for CPU medians:
//   bench_import --benchmark_enable_random_interleaving=true --benchmark_repetitions=5
//                --benchmark_report_aggregates_only=true
// - Import: reading the file into a document, then RunImport (evaluation with the duplicate checks,
//   and the inserts, in one transaction);
// - Wizard: what the import page does: reading, the preview's evaluation of every row (50 shown), and
//   the run that takes the preview's verdicts;
// - BareInsert: the same entry and fuel rows, already made, through the import's two prepared insert
//   statements in one transaction: the engine's share of an import;
// - SaveEntries: the same entries through TKXRepo::SaveEntries, the program's general writer;
// - Read, Preview: the two steps alone.
#include "bench/support/ImportCsv.h"
#include "catalog/Catalog.h"
#include "core/ImportRows.h"
#include "core/Migrate.h"
#include "core/Repo.h"
#include "reports/Import.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

using namespace kx;

namespace {

// A migrated database with the built-in catalog and one vehicle, the generated file on disk and the
// entries the import makes of it.
class TImportData {
public:
    explicit TImportData(int rows)
        : FStore(std::make_unique<TKXStore>(FDir.filePath(QStringLiteral("karvex.db")))), FRepo(*FStore) {
        FStore->Open();
        MigrateSchema(*FStore);
        TKXCatalog(*FStore).SyncSystemCatalog(true);
        TKXVehicle v;
        v.Name = QStringLiteral("Bench");
        v.VehicleTypeId = QStringLiteral("vt.car");
        FRepo.Save(v);
        TKXCounter c;
        c.VehicleId = v.Id;
        c.IsMain = true;
        FRepo.Save(c);
        FVehicleId = v.Id;
        FPath = FDir.filePath(QStringLiteral("bench.csv"));
        bench::WriteImportCsv(FPath, rows);
        const auto doc = LoadImportFile(FPath);
        const TImportCtx ctx = BuildImportCtx(FRepo, FVehicleId);
        EvaluateImportRows(FRepo, *doc, FVehicleId, [&](TKXImportRow&& row) {
            if (row.Status == rsOk)
                FEntries.push_back(ImportRowToEntry(FVehicleId, row, ctx));
        });
    }
    TKXRepo& Repo() { return FRepo; }
    TKXStore& Store() { return *FStore; }
    const QString& VehicleId() const { return FVehicleId; }
    const QString& Path() const { return FPath; }
    const std::vector<TKXEntry>& Entries() const { return FEntries; }

    void Clear() {
        RunInTransaction(*FStore, [&] {
            FStore->Exec(QStringLiteral("DELETE FROM entry_fuel"));
            FStore->Exec(QStringLiteral("DELETE FROM entry"));
        });
    }

private:
    QTemporaryDir FDir;
    std::unique_ptr<TKXStore> FStore;
    TKXRepo FRepo;
    QString FVehicleId;
    QString FPath;
    std::vector<TKXEntry> FEntries;
};

TImportData& Data(int rows) {
    static std::map<int, std::unique_ptr<TImportData>> data;
    auto& slot = data[rows];
    if (!slot)
        slot = std::make_unique<TImportData>(rows);
    return *slot;
}

void BM_Import(benchmark::State& state) {
    TImportData& data = Data(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        data.Clear();
        state.ResumeTiming();
        const auto doc = LoadImportFile(data.Path());
        const TKXImportResult result = RunImport(data.Repo(), *doc, data.VehicleId(), false);
        state.counters["imported"] = result.Imported;
    }
}

void BM_Wizard(benchmark::State& state) {
    TImportData& data = Data(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        data.Clear();
        state.ResumeTiming();
        const auto doc = LoadImportFile(data.Path());
        const TKXImportPreview preview = BuildImportPreview(data.Repo(), *doc, data.VehicleId(), 50);
        const TKXImportResult result =
            RunImport(data.Repo(), *doc, data.VehicleId(), false, {}, preview.Verdicts.get());
        state.counters["imported"] = result.Imported;
    }
}

void BM_BareInsert(benchmark::State& state) {
    TImportData& data = Data(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        data.Clear();
        std::vector<TKXEntry> entries = data.Entries();
        state.ResumeTiming();
        TKXStoreLock lock(data.Store());
        RunInTransaction(data.Store(), [&] {
            TKXImportWriter writer(data.Store());
            const QString importId = NewId();
            for (TKXEntry& entry : entries)
                writer.Insert(entry, importId);
        });
        state.counters["saved"] = double(entries.size());
    }
}

void BM_SaveEntries(benchmark::State& state) {
    TImportData& data = Data(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        data.Clear();
        std::vector<TKXEntry> entries = data.Entries();
        state.ResumeTiming();
        data.Repo().SaveEntries(entries);
        state.counters["saved"] = double(entries.size());
    }
}

void BM_Read(benchmark::State& state) {
    TImportData& data = Data(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadImportFile(data.Path())->RowCount());
}

void BM_Preview(benchmark::State& state) {
    TImportData& data = Data(int(state.range(0)));
    data.Clear();
    const auto doc = LoadImportFile(data.Path());
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildImportPreview(data.Repo(), *doc, data.VehicleId(), 50).Valid);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(10000)->Arg(100000)->Arg(1000000);
}

BENCHMARK(BM_Import)->Apply(Sizes);
BENCHMARK(BM_Wizard)->Apply(Sizes);
BENCHMARK(BM_BareInsert)->Apply(Sizes);
BENCHMARK(BM_SaveEntries)->Apply(Sizes);
BENCHMARK(BM_Read)->Apply(Sizes);
BENCHMARK(BM_Preview)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
