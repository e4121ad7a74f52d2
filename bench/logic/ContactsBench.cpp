// Contacts: the search list typed into key by key over 10,000 contacts, against folding their names
// alone; and the usage figures, the entries and the deletion of a contact on the reference fleet
// (50 vehicles, 100,000 entries) with 500 contacts. The counter "frames" is the time as a share of
// one 60 Hz frame (16.7 ms).
#include "bench/support/FleetGenerator.h"
#include "core/Migrate.h"
#include "core/Repo.h"
#include "logic/Contacts.h"

#include <benchmark/benchmark.h>
#include <stdexcept>
#include <vector>

using namespace kx;

namespace {

constexpr int KSearchContacts = 10000;
constexpr int KUsageContacts = 500;

// The query typed by the user, and the same with two letters swapped: its first word then matches
// no word start and no part of any contact, so every contact takes the edit-distance path.
const QString KTyped = QStringLiteral("werkstatt muenchen");
const QString KTypo = QStringLiteral("wekrstatt muenchen");

void SetFrames(benchmark::State& state) {
    state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct TSearchData {
    std::vector<TKXContact> Contacts;

    TSearchData() {
        bench::TFleetSize size;
        size.Vehicles = 1;
        size.Entries = 100;
        size.Contacts = KSearchContacts;
        size.FarmMoves = 0;
        bench::TFleetDatabase db(size);
        TKXRepo repo(db.Store());
        Contacts = repo.Contacts(); // as the contact list loads them: by name
    }
};

TSearchData& Search() {
    static TSearchData data;
    return data;
}

// One keystroke: the first n characters of the query.
void FilterKeystroke(benchmark::State& state, const QString& query) {
    const std::vector<TKXContact>& contacts = Search().Contacts;
    const QString typed = query.left(state.range(0));
    size_t found = 0;
    for (auto _ : state) {
        const auto result = FilterContacts(contacts, typed, {});
        found = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.SetLabel(typed.toStdString());
    state.counters["found"] = static_cast<double>(found);
    SetFrames(state);
}

void BM_FilterContactsTyped(benchmark::State& state) {
    FilterKeystroke(state, KTyped);
}
BENCHMARK(BM_FilterContactsTyped)->DenseRange(1, 18)->Unit(benchmark::kMillisecond);

void BM_FilterContactsTypo(benchmark::State& state) {
    FilterKeystroke(state, KTypo);
}
BENCHMARK(BM_FilterContactsTypo)->DenseRange(4, 18, 2)->Unit(benchmark::kMillisecond);

// The floor of any search that folds the names afresh on every keystroke.
void BM_NormalizeNamesOnly(benchmark::State& state) {
    const std::vector<TKXContact>& contacts = Search().Contacts;
    for (auto _ : state)
        for (const TKXContact& c : contacts)
            benchmark::DoNotOptimize(NormalizeSearch(c.Name));
    SetFrames(state);
}
BENCHMARK(BM_NormalizeNamesOnly)->Unit(benchmark::kMillisecond);

// ---- usage on the reference fleet ----------------------------------------------------------------

struct TUsageData {
    bench::TFleetDatabase Db{[] {
        bench::TFleetSize size;
        size.Contacts = KUsageContacts;
        return size;
    }()};
    TKXRepo Repo{Db.Store()};
    size_t Next = 0;

    const QString& AnyContact() { return Db.Fleet().ContactIds[Next++ % Db.Fleet().ContactIds.size()]; }
};

TUsageData& Usage() {
    static TUsageData data;
    return data;
}

// Argument 1: with the index on the contact column that the store makes when it opens; 0: without
// it, to show what it saves.
TUsageData& UsageWithIndex(benchmark::State& state) {
    TUsageData& data = Usage();
    const bool index = state.range(0) != 0;
    if (index)
        MigrateSchema(data.Db.Store()); // makes the lookup indexes that are missing
    else
        data.Db.Store().Exec(QStringLiteral("DROP INDEX IF EXISTS ix_entry_contact"));
    state.SetLabel(index ? "with contact index" : "without contact index");
    return data;
}

void BM_ContactUsage(benchmark::State& state) {
    TUsageData& data = UsageWithIndex(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(ContactUsage(data.Repo, {}, KNoDate, KNoDate));
    SetFrames(state);
}
BENCHMARK(BM_ContactUsage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ContactUsageOf(benchmark::State& state) {
    TUsageData& data = UsageWithIndex(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(ContactUsageOf(data.Repo, data.AnyContact(), {}));
    SetFrames(state);
}
BENCHMARK(BM_ContactUsageOf)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_RecentContactIds(benchmark::State& state) {
    TUsageData& data = UsageWithIndex(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(RecentContactIds(data.Repo, QStringLiteral("ck.workshop"), 3, {}));
    SetFrames(state);
}
BENCHMARK(BM_RecentContactIds)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ContactEntries(benchmark::State& state) {
    TUsageData& data = UsageWithIndex(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(ContactEntries(data.Repo, data.AnyContact(), {}));
    SetFrames(state);
}
BENCHMARK(BM_ContactEntries)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The deletion runs inside a transaction that is rolled back, so every round deletes a contact that
// still has its entries (about 60 of them).
void BM_DeleteContactUnlinked(benchmark::State& state) {
    TUsageData& data = UsageWithIndex(state);
    TKXStore& store = data.Db.Store();
    for (auto _ : state) {
        store.StartTransaction();
        benchmark::DoNotOptimize(DeleteContactUnlinked(data.Repo, data.AnyContact()));
        state.PauseTiming();
        store.Rollback();
        state.ResumeTiming();
    }
    SetFrames(state);
}
BENCHMARK(BM_DeleteContactUnlinked)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
