// Packing changed rows: reading 10,000 rows of several tables as JSON and encoding them into one
// container, against the bare engine writing the same row texts into a file of the container's shape
// and against encrypting, authenticating and writing the same bytes with OpenSSL alone (the floor of
// any format); and decoding.
#include "bench/support/FleetGenerator.h"
#include "core/SyncLocal.h"
#include "sync/SyncCrypto.h"
#include "sync/SyncRowCodec.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace kx;

constexpr int KRows = 10000;
const QByteArray KKey(32, '\x17');

struct TChanged {
    int TablePos;
    QString Key;
};

// The database and the changed rows, made once: a small fleet whose rows of several tables stand in
// for one run's outbox.
struct TSetup {
    TSetup() : Db(bench::TFleetSize{.Vehicles = 10, .Entries = 8000, .Contacts = 300}) {
        for (const char* table :
             {"vehicle", "contact", "counter", "reminder", "tire_set", "entry_fuel", "entry"}) {
            const int pos = SyncTableIndex(table);
            auto query = Db.Store().NewQuery(QStringLiteral("SELECT ") + SyncTables()[pos].KeyCol +
                                             QStringLiteral(" FROM ") + table);
            for (query->Open(); !query->Eof() && int(Rows.size()) < KRows; query->Next())
                Rows.push_back({pos, query->Str(0)});
        }
    }
    bench::TFleetDatabase Db;
    std::vector<TChanged> Rows;
};

TSetup& Setup() {
    static TSetup setup;
    return setup;
}

// As a push reads a package: every row in one read transaction, then the rows of the container.
TKXSyncContainer ReadRows(TKXSyncRowCodec& codec) {
    std::vector<TKXRowRead> reads;
    reads.reserve(Setup().Rows.size());
    for (const TChanged& row : Setup().Rows)
        reads.push_back({row.TablePos, row.Key, {}, {}});
    codec.ReadRows(reads);
    TKXSyncContainer content;
    content.SetMeta(QStringLiteral("kind"), QStringLiteral("pk"));
    content.Rows.reserve(reads.size());
    for (TKXRowRead& read : reads)
        content.Rows.push_back({SyncTables()[read.TablePos].Name, std::move(read.Key),
                                QStringLiteral("1741356309000-0000-ab"), QStringLiteral("0123456789abcdef"),
                                std::move(read.Json)});
    return content;
}

void BM_RowJson(benchmark::State& state) {
    TKXSyncRowCodec codec(Setup().Db.Store());
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRows(codec).Rows.size());
    state.SetItemsProcessed(state.iterations() * int64_t(Setup().Rows.size()));
}

void BM_PackRows_RowJsonAndEncode(benchmark::State& state) {
    TKXSyncRowCodec codec(Setup().Db.Store());
    int64_t bytes = 0;
    for (auto _ : state)
        bytes = EncodeContainer(KKey, ReadRows(codec)).size();
    state.SetItemsProcessed(state.iterations() * int64_t(Setup().Rows.size()));
    state.counters["container_kib"] = double(bytes) / 1024;
}

void BM_EncodeContainer(benchmark::State& state) {
    TKXSyncRowCodec codec(Setup().Db.Store());
    const TKXSyncContainer content = ReadRows(codec);
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeContainer(KKey, content).size());
    state.SetItemsProcessed(state.iterations() * int64_t(content.Rows.size()));
}

// The floor: the rows' bytes encrypted with AES-256-CBC, authenticated with HMAC-SHA-256 and written
// to a file and read back, without a database in between.
void BM_BareEncryptMacWrite(benchmark::State& state) {
    TKXSyncRowCodec codec(Setup().Db.Store());
    QByteArray plain;
    for (const TKXSyncRow& row : ReadRows(codec).Rows)
        plain += (row.Tbl + row.Id + row.Hlc + row.Device + row.Json).toUtf8();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bare.bin"));
    for (auto _ : state) {
        unsigned char iv[16];
        RAND_bytes(iv, sizeof iv);
        QByteArray cipher(plain.size() + 32, Qt::Uninitialized);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int n = 0, tail = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(KKey.constData()), iv);
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &n,
                          reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()));
        EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(cipher.data()) + n, &tail);
        EVP_CIPHER_CTX_free(ctx);
        cipher.truncate(n + tail);
        unsigned char mac[32];
        unsigned int macLength = 0;
        HMAC(EVP_sha256(), KKey.constData(), int(KKey.size()),
             reinterpret_cast<const unsigned char*>(cipher.constData()), size_t(cipher.size()), mac,
             &macLength);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(cipher);
        file.write(reinterpret_cast<const char*>(mac), macLength);
        file.close();
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(file.readAll().size());
        QFile::remove(path);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Setup().Rows.size()));
    state.counters["plain_kib"] = double(plain.size()) / 1024;
}

// The bare engine: the same row texts written with one prepared statement into a fresh file of the
// container's shape (three tables, no journal on disk, no syncs), keyed with the same kind of raw key,
// read back and authenticated with one HMAC-SHA-256. What any container written through the engine
// costs at least.
void BM_BareEngineContainer(benchmark::State& state) {
    TKXSyncRowCodec codec(Setup().Db.Store());
    struct TUtf8Row {
        std::string Tbl, Id, Hlc, Device, Json;
    };
    std::vector<TUtf8Row> rows;
    for (const TKXSyncRow& row : ReadRows(codec).Rows)
        rows.push_back({row.Tbl.toStdString(), row.Id.toStdString(), row.Hlc.toStdString(),
                        row.Device.toStdString(), row.Json.toStdString()});
    const std::string keyPragma = "PRAGMA key = \"x'" + KKey.toHex().toStdString() + "'\"";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bare.db"));
    const auto exec = [](sqlite3* conn, const char* sql) {
        sqlite3_exec(conn, sql, nullptr, nullptr, nullptr);
    };
    for (auto _ : state) {
        sqlite3* conn = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &conn,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        exec(conn, keyPragma.c_str());
        exec(conn, "PRAGMA journal_mode = MEMORY");
        exec(conn, "PRAGMA synchronous = OFF");
        exec(conn, "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)");
        exec(conn, "CREATE TABLE rows (tbl TEXT NOT NULL, id TEXT NOT NULL, hlc TEXT NOT NULL, device TEXT, "
                   "json TEXT)");
        exec(conn, "CREATE TABLE blob (data BLOB)");
        exec(conn, "BEGIN");
        exec(conn, "INSERT INTO meta (key, value) VALUES ('kind', 'pk')");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(conn, "INSERT INTO rows (tbl, id, hlc, device, json) VALUES (?, ?, ?, ?, ?)", -1,
                           &insert, nullptr);
        for (const TUtf8Row& row : rows) {
            sqlite3_bind_text(insert, 1, row.Tbl.data(), int(row.Tbl.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, row.Id.data(), int(row.Id.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, row.Hlc.data(), int(row.Hlc.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, row.Device.data(), int(row.Device.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, row.Json.data(), int(row.Json.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec(conn, "COMMIT");
        sqlite3_close_v2(conn);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        file.close();
        unsigned char mac[32];
        unsigned int macLength = 0;
        HMAC(EVP_sha256(), KKey.constData(), int(KKey.size()),
             reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()), mac,
             &macLength);
        benchmark::DoNotOptimize(mac);
        QFile::remove(path);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rows.size()));
}

void BM_DecodeContainer(benchmark::State& state) {
    TKXSyncRowCodec codec(Setup().Db.Store());
    const QByteArray bytes = EncodeContainer(KKey, ReadRows(codec));
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeContainer(KKey, bytes).Rows.size());
    state.SetItemsProcessed(state.iterations() * int64_t(Setup().Rows.size()));
}

BENCHMARK(BM_RowJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackRows_RowJsonAndEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEncryptMacWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEngineContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeContainer)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
