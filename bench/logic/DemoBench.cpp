// Creating the sample data set (the command-line option demo, the welcome and settings pages) on a new
// database, beside its yardstick: the same entries (with their fuel parts and service items) written
// through TKXRepo::SaveEntries in one transaction into a new database that holds the same vehicles.
// Each round starts from a new file; making it is not timed. Wall time: the commits wait for the disk.
#include "core/Clock.h"
#include "core/Migrate.h"
#include "core/Repo.h"
#include "logic/Demo.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace kx;

namespace {

const TDateTime KToday = EncodeDate(2026, 9, 14) + 0.5;

// A new migrated database in its own folder.
struct TNewDatabase {
    TNewDatabase() : Store(std::make_unique<TKXStore>(Dir.filePath(QStringLiteral("karvex.db")))) {
        Store->EnsureOpen();
        MigrateSchema(*Store);
    }
    QTemporaryDir Dir;
    std::unique_ptr<TKXStore> Store;
};

// The rows of every table of the store: the sample set writes rows of many kinds besides its entries,
// and the counters show how many of each side's work are rows.
int64_t RowsInStore(TKXStore& store) {
    int64_t rows = 0;
    const auto tables = store.NewQuery(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    std::vector<QString> names;
    for (tables->Open(); !tables->Eof(); tables->Next())
        names.push_back(tables->Str(0));
    tables->Close();
    for (const QString& name : names)
        rows += store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(name), {}, 0);
    return rows;
}

void BM_CreateDemoData(benchmark::State& state) {
    int entries = 0;
    int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<TNewDatabase>();
        TKXRepo repo(*db->Store);
        const int64_t before = RowsInStore(*db->Store);
        state.ResumeTiming();
        entries = CreateDemoData(repo, KToday);
        state.PauseTiming();
        rows = RowsInStore(*db->Store) - before;
        db.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = entries;
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_CreateDemoData)->Unit(benchmark::kMillisecond)->UseRealTime();

// The entries of one sample run as new records (fuel parts and service items included), and a database
// that holds everything of the run but its entries.
struct TDemoEntries {
    std::unique_ptr<TNewDatabase> Db = std::make_unique<TNewDatabase>();
    std::vector<TKXEntry> Entries;

    TDemoEntries() {
        TKXRepo repo(*Db->Store);
        CreateDemoData(repo, KToday);
        for (const TKXEntry& row : repo.Entries({}, KNoDate, KNoDate, {})) {
            TKXEntry entry = *repo.EntryWithDetails(row.Id);
            entry.Id.clear();
            entry.CreatedAt.clear();
            entry.UpdatedAt.clear();
            for (TKXServiceItem& item : entry.ServiceItems) {
                item.Id.clear();
                item.EntryId.clear();
                item.CreatedAt.clear();
                item.UpdatedAt.clear();
            }
            Entries.push_back(entry);
        }
        TKXStore& store = *Db->Store;
        RunInTransaction(store, [&] {
            for (const char* table : {"entry_service_item", "entry_fuel", "entry_trip"})
                store.Exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
            store.Exec(QStringLiteral("DELETE FROM farm_tank_move WHERE entry_id IS NOT NULL"));
            store.Exec(QStringLiteral("UPDATE tire_event SET entry_id = NULL"));
            store.Exec(QStringLiteral("DELETE FROM entry"));
        });
    }
};

void BM_SaveEntriesOfDemoOneTransaction(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto data = std::make_unique<TDemoEntries>();
        TKXRepo repo(*data->Db->Store);
        const int64_t before = RowsInStore(*data->Db->Store);
        state.ResumeTiming();
        repo.SaveEntries(data->Entries);
        state.PauseTiming();
        state.counters["entries"] = double(data->Entries.size());
        state.counters["rows"] = double(RowsInStore(*data->Db->Store) - before);
        data.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveEntriesOfDemoOneTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
