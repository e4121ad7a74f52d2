// Sync runs that bring little or nothing, in a space of 10,000 contacts over the folder store: a run
// with nothing new on either device (a device alone in its space, one whose partner wrote nothing, one
// whose partner wrote everything) and a run that brings one package of the other device. Beside the
// time, the store's traffic of one run: its gets, those of snapshots among them, and the bytes fetched,
// counted by a store that wraps the folder store.
#include "core/Migrate.h"
#include "core/Store.h"
#include "core/SyncLocal.h"
#include "sync/SyncEngine.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

using namespace kx;

constexpr int KContacts = 10000;

// Forwards to a folder store and counts what a run fetches.
class TCountingStore : public IKXSyncStore {
public:
    explicit TCountingStore(const QString& root) : FInner(root) {}
    QString Kind() const override { return FInner.Kind(); }
    std::vector<TKXSyncObject> List(const QString& prefix) override {
        ++Lists;
        return FInner.List(prefix);
    }
    QByteArray Get(const QString& name) override {
        ++Gets;
        if (name.startsWith(QLatin1String("snap/")))
            ++SnapshotGets;
        QByteArray bytes = FInner.Get(name);
        Bytes += bytes.size();
        return bytes;
    }
    bool Exists(const QString& name) override { return FInner.Exists(name); }
    void Put(const QString& name, const QByteArray& data) override { FInner.Put(name, data); }
    void Delete(const QString& name) override { FInner.Delete(name); }
    bool Quota(qint64& used, qint64& total) override { return FInner.Quota(used, total); }
    void Reset() { Lists = Gets = SnapshotGets = Bytes = 0; }

    int64_t Lists = 0;
    int64_t Gets = 0;
    int64_t SnapshotGets = 0;
    int64_t Bytes = 0;

private:
    TKXFolderSyncStore FInner;
};

// One device: its own database and an engine whose store counts its traffic.
struct TBenchDevice {
    explicit TBenchDevice(const QString& sharedRoot) : Db(Dir.filePath(QStringLiteral("karvex.db"))) {
        Db.EnsureOpen();
        MigrateSchema(Db);
        Engine = std::make_unique<TKXSyncEngine>(Db);
        Engine->SetEventsInMainThread(false);
        Engine->SetFolderRoot(sharedRoot);
        Engine->SetStoreFactory([this, sharedRoot](const QString&,
                                                   const QString& spaceId) -> IKXSyncStorePtr {
            if (!Store)
                Store =
                    std::make_shared<TCountingStore>(sharedRoot + QStringLiteral("/Karvex-Sync/") + spaceId);
            return Store;
        });
    }
    // A run whose failure ends the benchmark.
    bool Run(benchmark::State& state) {
        const TKXSyncResult result = Engine->SyncNow();
        if (!result.Ok)
            state.SkipWithError(result.Message.toStdString().c_str());
        return result.Ok;
    }
    // The first run in the space: it sends everything and compacts at once, so the space holds a
    // snapshot and no package, as a space does some time after its rows were written.
    void RunAndCompact() {
        const int packThreshold = Engine->PackThreshold;
        const int compactMinAgeDays = Engine->CompactMinAgeDays;
        Engine->PackThreshold = 0;
        Engine->CompactMinAgeDays = 0;
        Engine->SyncNow();
        Engine->PackThreshold = packThreshold;
        Engine->CompactMinAgeDays = compactMinAgeDays;
    }

    QTemporaryDir Dir;
    TKXStore Db;
    std::unique_ptr<TKXSyncEngine> Engine;
    std::shared_ptr<TCountingStore> Store;
};

// Contacts c1 … c<count> with every field filled, as a customer list brought in from elsewhere.
void PutContacts(TKXStore& db, int count, const QString& updated) {
    RunInTransaction(db, [&] {
        for (int i = 1; i <= count; ++i) {
            const QString n = QString::number(i);
            db.Exec(
                QStringLiteral(
                    "INSERT INTO contact (id, name, street, zip, city, country, phone, email, web, "
                    "customer_no, note, created_at, updated_at) VALUES (:i, :n, :s, :z, :c, 'DE', :p, :e, "
                    ":w, :k, :o, :u, :u) ON CONFLICT(id) DO UPDATE SET name = excluded.name, "
                    "updated_at = excluded.updated_at"),
                {QStringLiteral("c") + n, QStringLiteral("Autohaus Beispiel ") + n,
                 QStringLiteral("Industriestraße ") + n, QStringLiteral("%1").arg(10000 + i % 89999),
                 QStringLiteral("Musterstadt"), QStringLiteral("+49 30 ") + n,
                 QStringLiteral("werkstatt") + n + QStringLiteral("@beispiel.de"),
                 QStringLiteral("https://beispiel.de/") + n, QStringLiteral("K-") + n,
                 QStringLiteral("Termine nur nach Absprache, Hol- und Bringdienst."), updated});
        }
    });
}

// A wrote 10,000 contacts and compacted; with Partner, B joined and took them from the snapshot and
// wrote nothing.
struct TSpace {
    explicit TSpace(bool partner) : A(Shared.path()) {
        A.Engine->SetupNew(QStringLiteral("folder"));
        PutContacts(A.Db, KContacts, QStringLiteral("2026-11-02T10:00:00Z"));
        A.RunAndCompact();
        if (partner) {
            B = std::make_unique<TBenchDevice>(Shared.path());
            B->Engine->JoinWithCode(A.Engine->Status().Code, QStringLiteral("folder"));
            B->Engine->SyncNow();
        }
    }
    QTemporaryDir Shared;
    TBenchDevice A;
    std::unique_ptr<TBenchDevice> B;
};

// Each benchmark has a space of its own: one that brings a package changes what the others find.
TSpace& SpaceAlone() {
    static TSpace space(false);
    return space;
}
TSpace& SpaceOfTwo() {
    static TSpace space(true);
    return space;
}
TSpace& SpaceWithNews() {
    static TSpace space(true);
    return space;
}

// The store traffic of one run of device, averaged over the runs.
void RunMeasured(benchmark::State& state, TBenchDevice& device, const std::function<void()>& before = {}) {
    device.Run(state);
    int64_t gets = 0, snapshotGets = 0, bytes = 0, lists = 0;
    for (auto _ : state) {
        if (before) {
            state.PauseTiming();
            before();
            state.ResumeTiming();
        }
        device.Store->Reset();
        if (!device.Run(state))
            break;
        gets += device.Store->Gets;
        snapshotGets += device.Store->SnapshotGets;
        bytes += device.Store->Bytes;
        lists += device.Store->Lists;
    }
    const auto perRun = benchmark::Counter::kAvgIterations;
    state.counters["gets"] = benchmark::Counter(double(gets), perRun);
    state.counters["snap_gets"] = benchmark::Counter(double(snapshotGets), perRun);
    state.counters["kib_fetched"] = benchmark::Counter(double(bytes) / 1024, perRun);
    state.counters["lists"] = benchmark::Counter(double(lists), perRun);
}

// A alone in its space, nothing new.
void BM_IdleRun_Alone(benchmark::State& state) {
    RunMeasured(state, SpaceAlone().A);
}

// A, whose partner B joined and wrote nothing, nothing new.
void BM_IdleRun_PartnerWroteNothing(benchmark::State& state) {
    RunMeasured(state, SpaceOfTwo().A);
}

// B in the same space: its partner A wrote everything, nothing new.
void BM_IdleRun_PartnerWroteEverything(benchmark::State& state) {
    RunMeasured(state, *SpaceOfTwo().B);
}

// B changed one contact and sent it (not timed); A's run brings that one package.
void BM_RunBringingOnePackage(benchmark::State& state) {
    TSpace& space = SpaceWithNews();
    int change = 0;
    RunMeasured(state, space.A, [&space, &change] {
        ++change;
        space.B->Db.Exec(QStringLiteral("UPDATE contact SET name = :n, updated_at = :u WHERE id = 'c1'"),
                         {QStringLiteral("Geändert %1").arg(change),
                          QStringLiteral("2026-11-03T10:00:%1Z").arg(change % 60, 2, 10, QLatin1Char('0'))});
        space.B->Engine->SyncNow();
        // The packages A has read go, as compaction would remove them: every run finds one new package
        // among as many as the first.
        std::vector<TKXSyncObject> packages = space.B->Store->List(QStringLiteral("pk/"));
        std::sort(packages.begin(), packages.end(),
                  [](const TKXSyncObject& a, const TKXSyncObject& b) { return a.Name < b.Name; });
        for (size_t i = 0; i + 1 < packages.size(); ++i)
            space.B->Store->Delete(packages[i].Name);
    });
}

BENCHMARK(BM_IdleRun_Alone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleRun_PartnerWroteNothing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleRun_PartnerWroteEverything)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunBringingOnePackage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
