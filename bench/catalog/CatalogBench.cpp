// The cost of one effective pick list for one vehicle: the largest built-in catalog (the makes) and a
// generated catalog of 2,000 items with 500 overrides over all three scopes.
#include "catalog/Catalog.h"
#include "core/Migrate.h"
#include "core/Store.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace kx;

namespace {

// A group and its children take five ids, g0 and g0.c0 to g0.c3, and the overrides find their
// items by rebuilding these ids, so KGroups bounds both loops.
constexpr int KGroups = 400;
constexpr int KChildrenPerGroup = 4; // 400 groups + 1,600 children = 2,000 items
constexpr int KOverrides = 500;

// A migrated, synced database with one tractor, kept for the whole run.
class TBenchDb {
public:
    // The schema must exist before the sync and the inserts. The tractor is stored before
    // Generate, whose vehicle overrides name its id.
    TBenchDb() : FStore(std::make_unique<TKXStore>(FDir.filePath("karvex.db"))), FCatalog(*FStore) {
        FStore->Open();
        MigrateSchema(*FStore);
        FCatalog.SyncSystemCatalog(false);
        FStore->Exec(
            "INSERT INTO vehicle (id, vehicle_type_id, name, created_at, updated_at) VALUES "
            "('bench-vehicle', 'vt.tractor', 'Schlepper', '2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z')");
        Generate();
    }
    TKXCatalog& Catalog() { return FCatalog; }

private:
    void Generate() {
        static const char* const appliesTo[] = {"*", "motorized", "g.agri,vt.car", "vt.tractor", "g.car", ""};
        // One transaction holds all 2,000 items and 500 overrides, which spares a commit per row.
        RunInTransaction(*FStore, [&] {
            FStore->Exec("INSERT INTO catalog (key, name_de, name_en, hierarchical, sort) "
                         "VALUES ('bench', 'Bench', 'Bench', 1, 999)");
            auto insert = FStore->NewQuery("INSERT INTO catalog_item (id, catalog, parent_id, name_de, "
                                           "name_en, applies_to, sort, is_system, "
                                           "created_at, updated_at) VALUES (:id, 'bench', :p, :de, :en, :ap, "
                                           ":s, 0, '2025-01-01T00:00:00Z', "
                                           "'2025-01-01T00:00:00Z')");
            // Counts groups and children together. With five items to a group and six patterns,
            // the start shifts each time: g0 takes pattern 0 and its children 1 to 4, g1 takes
            // pattern 5.
            int n = 0;
            for (int g = 0; g < KGroups; ++g) {
                const QString group = QStringLiteral("g%1").arg(g);
                // Names repeat after 37 groups and the sort values are just 0 to 60 in tens, so
                // many groups tie.
                insert->SetParams({group, TKXValue(), QStringLiteral("Gruppe %1").arg(g % 37), group,
                                   appliesTo[n++ % 6], (g % 7) * 10});
                insert->ExecSql();
                for (int c = 0; c < KChildrenPerGroup; ++c) {
                    const QString child = group + QStringLiteral(".c%1").arg(c);
                    insert->SetParams({child, group, QStringLiteral("Position %1").arg((g * 7 + c) % 11),
                                       child, appliesTo[n++ % 6], 0});
                    insert->ExecSql();
                }
            }
            for (int i = 0; i < KOverrides; ++i) {
                // 13 and 400 share no factor, so the first 400 overrides hit 400 different groups.
                // From i = 400 the items repeat, but under another scope: g0.c0 gets scope 0 at i
                // = 0 and scope 1 at i = 400.
                const int g = (i * 13) % KGroups;
                const QString item =
                    i % 2 ? QStringLiteral("g%1").arg(g) : QStringLiteral("g%1.c%2").arg(g).arg(i % 4);
                const int scope = i % 3;
                const QString scopeId = scope == 0 ? QString() : scope == 1 ? "vt.tractor" : "bench-vehicle";
                FCatalog.SetOverride(item, scope, scopeId, i % 17 == 0, i % 5 == 0 ? "Alias" : "",
                                     i % 4 ? -1 : i, i % 9 == 0, i % 50 == 0);
            }
        });
    }

    // Declaration order matters: the store needs the folder's path and the catalog needs the
    // store. Destruction runs in reverse, so the folder is removed last.
    QTemporaryDir FDir;
    std::unique_ptr<TKXStore> FStore;
    TKXCatalog FCatalog;
};

// Built on the first call and shared by both list benchmarks.
TBenchDb& Db() {
    static TBenchDb db;
    return db;
}

void RunList(benchmark::State& state, const QString& catalog) {
    // Fetched before the loop, so building the database is not timed.
    TKXCatalog& service = Db().Catalog();
    size_t listed = 0;
    for (auto _ : state) {
        const auto list = service.Items(catalog, "", "bench-vehicle", false, false);
        listed = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    // The length of the returned list, not the number of rows in the catalog.
    state.counters["items"] = static_cast<double>(listed);
}

// Generate adds no items or overrides to this catalog.
void BM_EffectiveListMakes(benchmark::State& state) {
    RunList(state, "make");
}
BENCHMARK(BM_EffectiveListMakes)->Unit(benchmark::kMillisecond);

void BM_EffectiveListGenerated2000(benchmark::State& state) {
    RunList(state, "bench");
}
BENCHMARK(BM_EffectiveListGenerated2000)->Unit(benchmark::kMillisecond);

// A catalog file of one parent chain of 20,000 own items, imported into a fresh database each round:
// the loop check walks the chain once for the whole file.
void BM_ImportParentChain20000(benchmark::State& state) {
    constexpr int KChain = 20000;
    QStringList items;
    // Each item names the one before it as parent: c0 has none, c1 has c0. Walking up from every
    // item separately would take 199,990,000 steps.
    for (int i = 0; i < KChain; ++i)
        items << QStringLiteral(
                     R"({"id":"c%1","catalog":"cost_category","name_de":"Glied %1","parent_id":"%2"})")
                     .arg(i)
                     .arg(i == 0 ? QString() : QStringLiteral("c%1").arg(i - 1));
    const QString file =
        QStringLiteral(R"({"format":"kx-catalog","version":1,"items":[)") + items.join(',') + "]}";
    for (auto _ : state) {
        // A fresh database keeps a round from meeting the ids the last one imported.
        state.PauseTiming();
        QTemporaryDir dir;
        TKXStore store(dir.filePath("karvex.db"));
        store.Open();
        MigrateSchema(store);
        TKXCatalog catalog(store);
        catalog.SyncSystemCatalog(false);
        state.ResumeTiming();
        catalog.ImportOwnJson(file);
    }
    state.counters["items"] = KChain;
    // The text is pure ASCII, so its length in characters is also its size in bytes.
    state.counters["file_mb"] = double(file.size()) / (1024 * 1024);
}
// Fixed at three rounds, as the untimed preparation is repeated in each.
BENCHMARK(BM_ImportParentChain20000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
