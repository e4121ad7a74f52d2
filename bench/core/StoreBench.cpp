// The cost of the store: opening and migrating a new database, opening the reference fleet with the
// check of the whole file the start runs, and a bulk insert through the store against the same
// statements on the bare cipher engine (the ratio of the two is the figure).
#include "bench/support/FleetGenerator.h"
#include "core/Migrate.h"
#include "core/Store.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kx;

namespace {

constexpr int KRows = 100000;
const char* const KCreate =
    "CREATE TABLE t (id TEXT PRIMARY KEY, n BIGINT NOT NULL, amount BIGINT, note TEXT)";
const char* const KInsert = "INSERT INTO t (id, n, amount, note) VALUES (:id, :n, :a, :note)";

// The rows both sides insert, made before the clock runs.
struct TRows {
    std::vector<QString> Ids;
    std::vector<std::string> IdsUtf8;
    TRows() {
        Ids.reserve(KRows);
        IdsUtf8.reserve(KRows);
        for (int i = 0; i < KRows; ++i) {
            Ids.push_back(NewId());
            IdsUtf8.push_back(Ids.back().toStdString());
        }
    }
};
const TRows& Rows() {
    static const TRows rows;
    return rows;
}
const QString KNote = QStringLiteral("Tankstelle Mitte");

void Check(int rc, sqlite3* conn) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(conn));
}

// The bare engine keyed and sized the way the store opens it (its page cache included), so both
// sides pay the same page encryption.
sqlite3* OpenBare(const QString& fileName) {
    sqlite3* conn = nullptr;
    Check(sqlite3_open_v2(QFile::encodeName(fileName).constData(), &conn,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
          conn);
    // A passphrase of the user's goes through the cipher's key derivation, the built-in one is raw.
    const QByteArray key =
        qEnvironmentVariableIsSet("KARVEX_DB_PASSPHRASE")
            ? "PRAGMA key = '" + qgetenv("KARVEX_DB_PASSPHRASE").replace("'", "''") + "'"
            : "PRAGMA key = \"x'" +
                  QCryptographicHash::hash(QString::fromUtf8("Quenlorpexfadt \u00B7 Tovrimal \u00B7 1987 "
                                                             "\u00B7 BLF-448 \u00B7 d3f0c8e2a6")
                                               .toUtf8(),
                                           QCryptographicHash::Sha256)
                      .toHex() +
                  "'\"";
    Check(sqlite3_exec(conn, key.constData(), nullptr, nullptr, nullptr), conn);
    Check(sqlite3_exec(conn, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr), conn);
    Check(sqlite3_exec(conn, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr), conn);
    return conn;
}

void BM_OpenAndMigrate(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        state.ResumeTiming();
        TKXStore store(dir.filePath("karvex.db"));
        if (!store.Open())
            state.SkipWithError(store.LastError().toStdString().c_str());
        MigrateSchema(store);
        store.Close();
    }
}

// The reference fleet (50 vehicles, 100,000 entries), written once and closed.
const QString& ReferenceFleetFile() {
    static bench::TFleetDatabase fleet;
    static const QString file = [] {
        fleet.Store().Close();
        return fleet.Store().FileName();
    }();
    return file;
}

// What the start pays to open the reference fleet: the key, the first read and the check of the whole
// file (PRAGMA quick_check).
void BM_OpenReferenceFleet(benchmark::State& state) {
    const QString& file = ReferenceFleetFile();
    for (auto _ : state) {
        TKXStore store(file);
        if (!store.Open())
            state.SkipWithError(store.LastError().toStdString().c_str());
        store.Close();
    }
}

// The check alone, on a connection that has read nothing yet.
void BM_QuickCheckReferenceFleet(benchmark::State& state) {
    const QString& file = ReferenceFleetFile();
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* conn = OpenBare(file);
        state.ResumeTiming();
        Check(sqlite3_exec(conn, "PRAGMA quick_check", nullptr, nullptr, nullptr), conn);
        state.PauseTiming();
        sqlite3_close_v2(conn);
        state.ResumeTiming();
    }
}

void BM_BulkInsertStore(benchmark::State& state) {
    const TRows& rows = Rows();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        TKXStore store(dir.filePath("karvex.db"));
        store.Open();
        store.Exec(KCreate);
        state.ResumeTiming();

        RunInTransaction(store, [&] {
            auto insert = store.NewQuery(KInsert);
            for (int i = 0; i < KRows; ++i) {
                insert->Bind(0, rows.Ids[i]);
                insert->Bind(1, i);
                insert->Bind(2, Currency::FromRaw(i * 125LL));
                insert->Bind(3, KNote);
                insert->ExecSql();
            }
        });

        state.PauseTiming();
        store.Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * KRows);
}

void BM_BulkInsertBare(benchmark::State& state) {
    const TRows& rows = Rows();
    const std::string note = KNote.toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        sqlite3* conn = OpenBare(dir.filePath("bare.db"));
        Check(sqlite3_exec(conn, KCreate, nullptr, nullptr, nullptr), conn);
        state.ResumeTiming();

        Check(sqlite3_exec(conn, "BEGIN", nullptr, nullptr, nullptr), conn);
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(conn, KInsert, -1, &insert, nullptr), conn);
        for (int i = 0; i < KRows; ++i) {
            sqlite3_bind_text(insert, 1, rows.IdsUtf8[i].data(), int(rows.IdsUtf8[i].size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 2, i);
            sqlite3_bind_int64(insert, 3, i * 125LL);
            sqlite3_bind_text(insert, 4, note.data(), int(note.size()), SQLITE_TRANSIENT);
            Check(sqlite3_step(insert), conn);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Check(sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr), conn);

        state.PauseTiming();
        sqlite3_close_v2(conn);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * KRows);
}

} // namespace

BENCHMARK(BM_OpenAndMigrate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenReferenceFleet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickCheckReferenceFleet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkInsertStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkInsertBare)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
