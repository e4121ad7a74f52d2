// A sync run with 10,000 changed rows of a fleet: the push (rows read as JSON per package in one read
// transaction, packed into containers, written to the folder store) against writing the same row texts
// into a container-shaped database bare, and against encrypting the bytes with OpenSSL alone; the pull
// and apply on a second device against inserting the same rows bare with the outbox triggers silenced
// as the apply silences them.
#include "bench/support/FleetGenerator.h"
#include "core/Migrate.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "sync/SyncCode.h"
#include "sync/SyncCrypto.h"
#include "sync/SyncEngine.h"
#include "sync/SyncRowCodec.h"

#include <benchmark/benchmark.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

using namespace kx;

constexpr int KRows = 10000;
const QStringList KTables{"vehicle", "contact", "counter", "reminder", "tire_set", "entry_fuel", "entry"};

struct TChanged {
    int TablePos;
    QString Key;
};

// Device A: a fleet whose first 10,000 rows of several tables stand in for one run's outbox; device B:
// an empty database that joined A's space. Both sync through one folder.
struct TSetup {
    enum class TStamps { Gone, Kept };

    TSetup() : A(bench::TFleetSize{.Vehicles = 10, .Entries = 8000, .Contacts = 300}) {
        for (const QString& table : KTables) {
            const int pos = SyncTableIndex(table);
            auto query = A.Store().NewQuery(QStringLiteral("SELECT ") + SyncTables()[pos].KeyCol +
                                            QStringLiteral(" FROM ") + table);
            for (query->Open(); !query->Eof() && int(Rows.size()) < KRows; query->Next())
                Rows.push_back({pos, query->Str(0)});
        }
        EngineA = std::make_unique<TKXSyncEngine>(A.Store());
        EngineA->SetEventsInMainThread(false);
        EngineA->SetFolderRoot(Shared.path());
        Code = EngineA->SetupNew(QStringLiteral("folder"));
        SetSyncSetting(A.Store(), QStringLiteral("sync.initialized"), QStringLiteral("1"));
        QString payload;
        ParseSyncCode(Code, payload);
        Keys = DeriveSyncKeys(payload);

        StoreB = std::make_unique<TKXStore>(DirB.filePath(QStringLiteral("karvex.db")));
        StoreB->EnsureOpen();
        MigrateSchema(*StoreB);
        EngineB = std::make_unique<TKXSyncEngine>(*StoreB);
        EngineB->SetEventsInMainThread(false);
        EngineB->SetFolderRoot(Shared.path());
        EngineB->JoinWithCode(Code, QStringLiteral("folder"));
    }

    // The changed rows back in A's outbox, its earlier packages gone from the space; the stamps of
    // earlier pushes kept or gone.
    void RefillOutbox(TStamps stamps = TStamps::Gone) {
        TKXStore& store = A.Store();
        RunInTransaction(store, [&] {
            store.Exec(QStringLiteral("DELETE FROM sync_outbox"));
            if (stamps == TStamps::Gone)
                store.Exec(QStringLiteral("DELETE FROM sync_row"));
            for (const TChanged& row : Rows)
                store.Exec(QStringLiteral("INSERT INTO sync_outbox (tbl, id) VALUES (:t, :i)"),
                           {SyncTables()[row.TablePos].Name, row.Key});
        });
        QDir(SpaceFolder() + QStringLiteral("/pk")).removeRecursively();
        SetSyncSetting(store, QStringLiteral("sync.seq"), QStringLiteral("0"));
        SetSyncSetting(store, QStringLiteral("sync.seq_checked"), {});
    }

    // B as before its first pull: no synchronised rows, no read marks.
    void EmptyB() {
        TKXStore& store = *StoreB;
        store.Exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        RunInTransaction(store, [&] {
            for (const TKXSyncTableDef& table : SyncTables())
                store.Exec(QStringLiteral("DELETE FROM ") + table.Name);
            store.Exec(QStringLiteral("DELETE FROM sync_row"));
            store.Exec(QStringLiteral("DELETE FROM sync_outbox"));
            store.Exec(QStringLiteral("DELETE FROM settings WHERE key LIKE 'sync.read.%'"));
        });
        store.Exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    }

    QString SpaceFolder() const { return Shared.path() + QStringLiteral("/Karvex-Sync/") + Keys.SpaceId; }

    std::vector<TKXSyncRow> RowTexts() {
        TKXSyncRowCodec codec(A.Store());
        std::vector<TKXSyncRow> rows;
        TKXRowFacts facts;
        RunInTransaction(A.Store(), [&] {
            for (const TChanged& row : Rows)
                rows.push_back({SyncTables()[row.TablePos].Name, row.Key,
                                QStringLiteral("1741356309000-0000-ab"), QStringLiteral("0123456789abcdef"),
                                codec.RowJson(row.TablePos, row.Key, facts)});
        });
        return rows;
    }

    bench::TFleetDatabase A;
    QTemporaryDir Shared;
    QTemporaryDir DirB;
    std::vector<TChanged> Rows;
    std::unique_ptr<TKXSyncEngine> EngineA;
    std::unique_ptr<TKXStore> StoreB;
    std::unique_ptr<TKXSyncEngine> EngineB;
    QString Code;
    TKXSyncKeys Keys;
};

TSetup& Setup() {
    static TSetup setup;
    return setup;
}

void BM_Push(benchmark::State& state) {
    TSetup& setup = Setup();
    for (auto _ : state) {
        state.PauseTiming();
        setup.RefillOutbox();
        state.ResumeTiming();
        const TKXSyncResult result = setup.EngineA->SyncNow();
        if (result.Sent != KRows)
            state.SkipWithError(result.Message.toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * KRows);
}

// The same push of rows that were all sent before (edited rows, the everyday case): each row's stamp
// is there to be updated.
void BM_PushOfRowsSentBefore(benchmark::State& state) {
    TSetup& setup = Setup();
    setup.RefillOutbox();
    setup.EngineA->SyncNow();
    for (auto _ : state) {
        state.PauseTiming();
        setup.RefillOutbox(TSetup::TStamps::Kept);
        state.ResumeTiming();
        const TKXSyncResult result = setup.EngineA->SyncNow();
        if (result.Sent != KRows)
            state.SkipWithError(result.Message.toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * KRows);
}

// The floor of a container: the same row texts inserted into a new database of the container's shape,
// encrypted under the same raw key, read back and authenticated; packages of 2,000 rows as the push.
void BM_BareContainerWrite(benchmark::State& state) {
    const std::vector<TKXSyncRow> rows = Setup().RowTexts();
    const QByteArray keyHex = HmacSha256(Setup().Keys.EncKey, "kxsc-db-k1").toHex();
    QTemporaryDir dir;
    int64_t bytes = 0;
    for (auto _ : state) {
        for (size_t first = 0; first < rows.size(); first += 2000) {
            const QString path = dir.filePath(QStringLiteral("bare.db"));
            {
                auto db = TKXStore::OpenWithRawKey(path, keyHex);
                db->Exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
                db->Exec(QStringLiteral("PRAGMA synchronous = OFF"));
                db->Exec(QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)"));
                db->Exec(
                    QStringLiteral("CREATE TABLE rows (tbl TEXT NOT NULL, id TEXT NOT NULL, hlc TEXT NOT "
                                   "NULL, device TEXT, json TEXT)"));
                db->Exec(QStringLiteral("CREATE TABLE blob (data BLOB)"));
                RunInTransaction(*db, [&] {
                    auto insert = db->NewQuery(QStringLiteral(
                        "INSERT INTO rows (tbl, id, hlc, device, json) VALUES (?, ?, ?, ?, ?)"));
                    for (size_t i = first; i < std::min(rows.size(), first + 2000); ++i) {
                        insert->SetParams(
                            {rows[i].Tbl, rows[i].Id, rows[i].Hlc, rows[i].Device, rows[i].Json});
                        insert->ExecSql();
                    }
                });
            }
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            const QByteArray data = file.readAll();
            file.close();
            QFile::remove(path);
            bytes += data.size();
            benchmark::DoNotOptimize(HmacSha256(Setup().Keys.EncKey, data));
        }
    }
    state.SetItemsProcessed(state.iterations() * KRows);
    state.counters["kib"] = double(bytes) / 1024 / double(state.iterations());
}

// The rows' bytes as one text, for the OpenSSL floors below.
QByteArray PlainRowBytes() {
    QByteArray plain;
    for (const TKXSyncRow& row : Setup().RowTexts())
        plain += (row.Tbl + row.Id + row.Hlc + row.Device + row.Json).toUtf8();
    return plain;
}

// AES-256-CBC under a random IV, the IV in front, an HMAC-SHA-256 of both behind.
QByteArray SealBytes(const QByteArray& key, const QByteArray& plain) {
    QByteArray sealed(16 + plain.size() + 16 + 32, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    RAND_bytes(out, 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0, tail = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.constData()), out);
    EVP_EncryptUpdate(ctx, out + 16, &n, reinterpret_cast<const unsigned char*>(plain.constData()),
                      int(plain.size()));
    EVP_EncryptFinal_ex(ctx, out + 16 + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    const int signedSize = 16 + n + tail;
    unsigned int macLength = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()), out, size_t(signedSize), out + signedSize,
         &macLength);
    sealed.truncate(signedSize + int(macLength));
    return sealed;
}

// For the record: the rows' bytes encrypted with AES-256-CBC, authenticated and written, nothing else.
void BM_BareOpenSslWrite(benchmark::State& state) {
    const QByteArray plain = PlainRowBytes();
    const QByteArray& key = Setup().Keys.EncKey;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bare.bin"));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(SealBytes(key, plain));
        file.close();
        QFile::remove(path);
    }
    state.SetItemsProcessed(state.iterations() * KRows);
}

// The same for the pull: the sealed bytes read, their HMAC checked and decrypted, nothing else.
void BM_BareOpenSslRead(benchmark::State& state) {
    const QByteArray& key = Setup().Keys.EncKey;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bare.bin"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(SealBytes(key, PlainRowBytes()));
    }
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray sealed = file.readAll();
        const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
        const int signedSize = int(sealed.size()) - 32;
        unsigned char mac[32];
        unsigned int macLength = 0;
        HMAC(EVP_sha256(), key.constData(), int(key.size()), in, size_t(signedSize), mac, &macLength);
        if (CRYPTO_memcmp(mac, in + signedSize, sizeof mac) != 0)
            state.SkipWithError("the MAC does not match");
        QByteArray plain(signedSize, Qt::Uninitialized);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int n = 0, tail = 0;
        EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()), in);
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &n, in + 16, signedSize - 16);
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + n, &tail);
        EVP_CIPHER_CTX_free(ctx);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetItemsProcessed(state.iterations() * KRows);
}

void BM_PullAndApply(benchmark::State& state) {
    TSetup& setup = Setup();
    setup.RefillOutbox();
    setup.EngineA->SyncNow();
    for (auto _ : state) {
        state.PauseTiming();
        setup.EmptyB();
        state.ResumeTiming();
        const TKXSyncResult result = setup.EngineB->SyncNow();
        if (result.Received != KRows)
            state.SkipWithError(result.Message.toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * KRows);
}

// The floor of an apply: the same rows, their values already taken out of the JSON, inserted with one
// prepared statement per table in one transaction on the joined device B, inside the ledger's apply
// bracket (foreign keys off, the outbox triggers silenced by the applying flag). Without that bracket
// every insert would also write an outbox row, which the apply never does.
void BM_BareInsert(benchmark::State& state) {
    TSetup& setup = Setup();
    struct TPlain {
        TKXStoreQuery* Insert;
        TKXParams Values;
    };
    std::map<QString, std::unique_ptr<TKXStoreQuery>> inserts;
    std::vector<TPlain> plain;
    TKXStore& store = *setup.StoreB;
    for (const TKXSyncRow& row : setup.RowTexts()) {
        const QJsonObject object = QJsonDocument::fromJson(row.Json.toUtf8()).object();
        QStringList names;
        QStringList marks;
        TKXParams values;
        for (auto it = object.begin(); it != object.end(); ++it) {
            names << it.key();
            marks << QStringLiteral("?");
            const QJsonValue value = it.value();
            if (value.isNull())
                values.emplace_back(nullptr);
            else if (value.isDouble())
                values.emplace_back(value.toDouble());
            else
                values.emplace_back(value.toString());
        }
        const QString sql = QStringLiteral("INSERT INTO ") + row.Tbl + QStringLiteral(" (") +
                            names.join(',') + QStringLiteral(") VALUES (") + marks.join(',') +
                            QLatin1Char(')');
        auto& insert = inserts[sql];
        if (!insert)
            insert = store.NewQuery(sql);
        plain.push_back({insert.get(), std::move(values)});
    }
    int64_t outboxRows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup.EmptyB();
        state.ResumeTiming();
        const TKXStoreLock lock(store);
        TKXSyncLedger ledger(store);
        ledger.BeginApply();
        try {
            for (const TPlain& row : plain) {
                row.Insert->SetParams(row.Values);
                row.Insert->ExecSql();
            }
            ledger.EndApply();
        } catch (...) {
            ledger.AbortApply();
            throw;
        }
        state.PauseTiming();
        outboxRows += store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM sync_outbox"), {}, 0);
        state.ResumeTiming();
    }
    if (outboxRows != 0)
        state.SkipWithError("the bare inserts wrote outbox rows");
    state.SetItemsProcessed(state.iterations() * KRows);
}

BENCHMARK(BM_Push)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PushOfRowsSentBefore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareContainerWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareOpenSslWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareOpenSslRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PullAndApply)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
