// Backup and restore of a large data set beside the least they can cost: a plain copy of the same
// files plus one SHA-256 pass over the database. Sizes come from the environment so the full case
// (KX_BENCH_BACKUP_MB=100, KX_BENCH_BACKUP_RECEIPTS=1000) can be run by hand; the defaults are small.
// The counter peak_rss_mb is the process's peak resident memory after the run: it stays flat while
// the database grows, because the database entry is streamed, never held whole.
#include "core/Migrate.h"
#include "core/Store.h"
#include "reports/Backup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>
#include <sys/resource.h>

using namespace kx;

namespace {

int EnvInt(const char* name, int def) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : def;
}

const int KDbMegabytes = EnvInt("KX_BENCH_BACKUP_MB", 10);
const int KReceipts = EnvInt("KX_BENCH_BACKUP_RECEIPTS", 100);
constexpr int KReceiptSize = 200 * 1024;

QByteArray RandomBytes(std::mt19937_64& random, int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i + 8 <= size; i += 8) {
        const uint64_t v = random();
        memcpy(bytes.data() + i, &v, 8);
    }
    return bytes;
}

// A data folder with a database of about KDbMegabytes and KReceipts receipts of 200 KB.
struct TBenchData {
    TBenchData() : Store(Dir.filePath(QStringLiteral("data/karvex.db"))) {
        QDir().mkpath(Dir.filePath(QStringLiteral("data/Belege/2026")));
        Store.Open();
        MigrateSchema(Store);
        Store.Exec(QStringLiteral("INSERT INTO vehicle (id, vehicle_type_id, name, created_at, updated_at) "
                                  "VALUES ('v1', 'vt.car', 'Golf', 'x', 'x')"));
        Store.Exec(QStringLiteral("CREATE TABLE bench_fill (x BLOB)"));
        std::mt19937_64 random(42);
        RunInTransaction(Store, [&] {
            for (int i = 0; i < KDbMegabytes * 16; ++i)
                Store.Exec(QStringLiteral("INSERT INTO bench_fill VALUES (randomblob(65536))"));
        });
        for (int i = 0; i < KReceipts; ++i) {
            QFile file(Dir.filePath(QStringLiteral("data/Belege/2026/r%1.jpg").arg(i)));
            file.open(QIODevice::WriteOnly);
            file.write(RandomBytes(random, KReceiptSize));
        }
        Store.Close();
    }
    QTemporaryDir Dir;
    TKXStore Store;
};

TBenchData& Data() {
    static TBenchData data;
    return data;
}

void ReportMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
    state.counters["db_mb"] = KDbMegabytes;
    state.counters["receipts"] = KReceipts;
}

void BM_CreateBackup(benchmark::State& state) {
    TBenchData& data = Data();
    const QString folder = data.Dir.filePath(QStringLiteral("out"));
    for (auto _ : state) {
        const QString archive = CreateBackup(data.Store, folder, QStringLiteral("manual"), 0);
        state.PauseTiming();
        QFile::remove(archive);
        state.ResumeTiming();
    }
    ReportMemory(state);
}
BENCHMARK(BM_CreateBackup)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the same bytes copied as plain files and the database hashed once.
void BM_PlainCopyAndHash(benchmark::State& state) {
    TBenchData& data = Data();
    const QString target = data.Dir.filePath(QStringLiteral("copy"));
    for (auto _ : state) {
        QDir().mkpath(target + QStringLiteral("/Belege/2026"));
        QFile::copy(data.Store.FileName(), target + QStringLiteral("/karvex.db"));
        for (int i = 0; i < KReceipts; ++i) {
            const QString name = QStringLiteral("/Belege/2026/r%1.jpg").arg(i);
            QFile::copy(data.Dir.filePath(QStringLiteral("data")) + name, target + name);
        }
        QFile db(target + QStringLiteral("/karvex.db"));
        db.open(QIODevice::ReadOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&db);
        benchmark::DoNotOptimize(hash.result());
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainCopyAndHash)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RestoreBackup(benchmark::State& state) {
    TBenchData& data = Data();
    const QString archive =
        CreateBackup(data.Store, data.Dir.filePath(QStringLiteral("source")), QStringLiteral("manual"), 0);
    for (auto _ : state) {
        const QString safety = RestoreBackup(archive, data.Store);
        state.PauseTiming();
        QFile::remove(safety);
        state.ResumeTiming();
    }
    ReportMemory(state);
}
BENCHMARK(BM_RestoreBackup)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
