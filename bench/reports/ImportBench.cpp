// The CSV import on a generated file of 100,000 rows (refuels and costs of one vehicle):
// - RunImport: evaluation with the duplicate check against the database, and the inserts, in one
//   transaction;
// - the same entries written through TKXRepo::SaveEntries in one transaction, for comparison: the
//   difference is what evaluating the rows costs beyond writing them;
// - BuildImportPreview with a limit of 50, which evaluates every row too;
// - reading the file into a document.
#include "bench/support/ImportCsv.h"
#include "catalog/Catalog.h"
#include "core/Migrate.h"
#include "core/Repo.h"
#include "reports/Import.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace kx;

namespace {

constexpr int KRows = 100000;

// A migrated database with the built-in catalog, one vehicle and the generated file parsed.
class TImportData {
public:
    TImportData()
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
        FText = bench::GenerateImportCsv(KRows);
        FDoc = ParseImportText(FText, QStringLiteral("bench.csv"));
        const TImportCtx ctx = BuildImportCtx(FRepo, FVehicleId);
        EvaluateImportRows(FRepo, *FDoc, FVehicleId, [&](TKXImportRow&& row) {
            if (row.Status == rsOk)
                FEntries.push_back(ImportRowToEntry(FVehicleId, row, ctx));
        });
    }
    TKXRepo& Repo() { return FRepo; }
    TKXStore& Store() { return *FStore; }
    const QString& VehicleId() const { return FVehicleId; }
    const QString& Text() const { return FText; }
    const TKXImportDoc& Doc() const { return *FDoc; }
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
    QString FText;
    std::unique_ptr<TKXImportDoc> FDoc;
    std::vector<TKXEntry> FEntries;
};

TImportData& Data() {
    static TImportData data;
    return data;
}

void BM_RunImport(benchmark::State& state) {
    TImportData& data = Data();
    for (auto _ : state) {
        state.PauseTiming();
        data.Clear();
        state.ResumeTiming();
        const TKXImportResult result = RunImport(data.Repo(), data.Doc(), data.VehicleId(), false);
        benchmark::DoNotOptimize(result.Imported);
        state.counters["imported"] = result.Imported;
    }
}
BENCHMARK(BM_RunImport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveEntriesSameRows(benchmark::State& state) {
    TImportData& data = Data();
    for (auto _ : state) {
        state.PauseTiming();
        data.Clear();
        std::vector<TKXEntry> entries = data.Entries();
        state.ResumeTiming();
        data.Repo().SaveEntries(entries);
        state.counters["saved"] = double(entries.size());
    }
}
BENCHMARK(BM_SaveEntriesSameRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Preview50(benchmark::State& state) {
    TImportData& data = Data();
    data.Clear();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildImportPreview(data.Repo(), data.Doc(), data.VehicleId(), 50).Valid);
}
BENCHMARK(BM_Preview50)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ParseFile(benchmark::State& state) {
    TImportData& data = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseImportText(data.Text(), QStringLiteral("bench.csv"))->RowCount());
}
BENCHMARK(BM_ParseFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
