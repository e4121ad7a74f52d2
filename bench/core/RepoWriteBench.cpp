// The repository's write path: 100,000 refuels (entry and fuel row, every tenth with a service item)
// saved by TKXRepo::SaveEntries in one transaction, against the same rows written by the bare engine
// with prepared statements into a file of the same schema (indexes, foreign keys, outbox triggers),
// once unencrypted and once encrypted as the store encrypts. Each is run with sync switched off (the
// triggers test their condition and write nothing) and on (every row also goes to the outbox). Each
// round starts from a new file; building the records and the files is not timed.
#include "core/Migrate.h"
#include "core/Repo.h"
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

constexpr int KEntries = 100000;
constexpr int KDays = 3000;
const QString KStation = QStringLiteral("Aral Hauptstraße");
const QString KPart = QStringLiteral("Scheibenwasser");

bool HasItem(int n) {
    return n % 10 == 0;
}

TKXEntry NewRefuel(const QString& vehicleId, int n) {
    TKXEntry e;
    e.VehicleId = vehicleId;
    e.Kind = ekFuel;
    e.Date = EncodeDate(2016, 1, 1) + n % KDays;
    e.CounterValue = 1000.0 + n;
    e.Amount = Currency::Units(70);
    e.HasFuel = true;
    e.Fuel.Quantity = 42.5;
    e.Fuel.UnitPrice = Currency::FromRaw(16490);
    e.Fuel.StationName = KStation;
    if (HasItem(n)) {
        TKXServiceItem item;
        item.PartText = KPart;
        item.Price = Currency::Units(5);
        e.ServiceItems.push_back(item);
    }
    return e;
}

const char* const KSyncOn = "INSERT OR REPLACE INTO settings (key, value) VALUES ('sync.enabled', '1')";

// The schema as migration leaves it: tables first, then indexes and triggers, in creation order.
std::vector<std::string> MigratedSchema() {
    QTemporaryDir dir;
    TKXStore store(dir.filePath("schema.db"));
    store.EnsureOpen();
    MigrateSchema(store);
    std::vector<std::string> statements;
    auto query = store.NewQuery(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' "
                       "ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 ELSE 2 END, rowid"));
    for (query->Open(); !query->Eof(); query->Next())
        statements.push_back(query->Str(0).toStdString());
    return statements;
}

const std::vector<std::string>& Schema() {
    static const std::vector<std::string> schema = MigratedSchema();
    return schema;
}

// ---- the repository ------------------------------------------------------------------------------

// Arg: sync off (0) or on (1).
void BM_SaveEntriesRepo(benchmark::State& state) {
    const bool sync = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        TKXStore store(dir.filePath("karvex.db"));
        store.EnsureOpen();
        MigrateSchema(store);
        if (sync)
            store.Exec(QString::fromLatin1(KSyncOn));
        TKXRepo repo(store);
        TKXVehicle vehicle;
        vehicle.VehicleTypeId = QStringLiteral("vt.car");
        vehicle.Name = QStringLiteral("Messfahrzeug");
        repo.Save(vehicle);
        std::vector<TKXEntry> entries;
        entries.reserve(KEntries);
        for (int n = 0; n < KEntries; ++n)
            entries.push_back(NewRefuel(vehicle.Id, n));
        state.ResumeTiming();

        repo.SaveEntries(entries);

        state.PauseTiming();
        store.Close();
        entries.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * KEntries);
}

// ---- the bare engine -----------------------------------------------------------------------------

void Check(int rc, sqlite3* conn) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(conn));
}

void Exec(sqlite3* conn, const std::string& sql) {
    Check(sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, nullptr), conn);
}

// A new file with the migrated schema, keyed as the store keys it when encrypted, with the store's
// page cache and foreign keys.
sqlite3* OpenBare(const QString& fileName, bool encrypted, bool sync) {
    sqlite3* conn = nullptr;
    Check(sqlite3_open_v2(QFile::encodeName(fileName).constData(), &conn,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
          conn);
    if (encrypted) {
        const QByteArray passphrase =
            qEnvironmentVariableIsSet("KARVEX_DB_PASSPHRASE")
                ? qgetenv("KARVEX_DB_PASSPHRASE")
                : QString::fromUtf8("Quenlorpexfadt \u00B7 Tovrimal \u00B7 1987 \u00B7 "
                                    "BLF-448 \u00B7 d3f0c8e2a6")
                      .toUtf8();
        Exec(conn,
             "PRAGMA key = \"x'" +
                 QCryptographicHash::hash(passphrase, QCryptographicHash::Sha256).toHex().toStdString() +
                 "'\"");
    }
    Exec(conn, "PRAGMA foreign_keys = ON");
    Exec(conn, "PRAGMA cache_size = -65536");
    for (const std::string& statement : Schema())
        Exec(conn, statement);
    if (sync)
        Exec(conn, KSyncOn);
    return conn;
}

// What a bare writer has at hand before it starts: ids and texts as UTF-8.
struct TBareRows {
    std::string VehicleId = NewId().toStdString();
    std::string Now = NowUtcIso().toStdString();
    std::string Station = KStation.toStdString();
    std::string Part = KPart.toStdString();
    std::vector<std::string> EntryIds, ItemIds, Dates;
    TBareRows() {
        EntryIds.reserve(KEntries);
        ItemIds.reserve(KEntries / 10);
        for (int n = 0; n < KEntries; ++n) {
            EntryIds.push_back(NewId().toStdString());
            if (HasItem(n))
                ItemIds.push_back(NewId().toStdString());
        }
        for (int day = 0; day < KDays; ++day)
            Dates.push_back(DateToIso(EncodeDate(2016, 1, 1) + day).toStdString());
    }
};

class TStatement {
public:
    TStatement(sqlite3* conn, const char* sql) : FConn(conn) {
        Check(sqlite3_prepare_v2(conn, sql, -1, &FStmt, nullptr), conn);
    }
    ~TStatement() { sqlite3_finalize(FStmt); }
    TStatement& Text(int i, const std::string& v) {
        sqlite3_bind_text(FStmt, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        return *this;
    }
    TStatement& Int(int i, int64_t v) {
        sqlite3_bind_int64(FStmt, i, v);
        return *this;
    }
    TStatement& Real(int i, double v) {
        sqlite3_bind_double(FStmt, i, v);
        return *this;
    }
    void Run() {
        Check(sqlite3_step(FStmt), FConn);
        sqlite3_reset(FStmt);
    }

private:
    sqlite3* FConn;
    sqlite3_stmt* FStmt = nullptr;
};

void WriteBare(sqlite3* conn, const TBareRows& rows) {
    Exec(conn, "BEGIN");
    TStatement entry(conn, "INSERT INTO entry (id, vehicle_id, kind, date, counter_value, counter_reset, "
                           "amount, created_at, updated_at, deleted) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, 0)");
    TStatement fuel(conn, "INSERT INTO entry_fuel (entry_id, tank_nr, quantity, unit_price, full_tank, "
                          "missed_before, station_name, charge_place) VALUES (?, 1, ?, ?, 1, 0, ?, 0)");
    TStatement item(conn, "INSERT INTO entry_service_item (id, entry_id, part_text, price, sort, created_at, "
                          "updated_at, deleted) VALUES (?, ?, ?, ?, 0, ?, ?, 0)");
    size_t nextItem = 0;
    for (int n = 0; n < KEntries; ++n) {
        const std::string& id = rows.EntryIds[n];
        entry.Text(1, id)
            .Text(2, rows.VehicleId)
            .Int(3, ekFuel)
            .Text(4, rows.Dates[n % KDays])
            .Real(5, 1000.0 + n)
            .Int(6, Currency::Units(70).Raw())
            .Text(7, rows.Now)
            .Text(8, rows.Now)
            .Run();
        fuel.Text(1, id).Real(2, 42.5).Int(3, 16490).Text(4, rows.Station).Run();
        if (HasItem(n))
            item.Text(1, rows.ItemIds[nextItem++])
                .Text(2, id)
                .Text(3, rows.Part)
                .Int(4, Currency::Units(5).Raw())
                .Text(5, rows.Now)
                .Text(6, rows.Now)
                .Run();
    }
    Exec(conn, "COMMIT");
}

// Args: unencrypted (0) or encrypted (1) file; sync off (0) or on (1).
void BM_SaveEntriesBare(benchmark::State& state) {
    const bool encrypted = state.range(0) != 0;
    const bool sync = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        const TBareRows rows;
        QTemporaryDir dir;
        sqlite3* conn = OpenBare(dir.filePath("bare.db"), encrypted, sync);
        Exec(conn, "INSERT INTO vehicle (id, vehicle_type_id, name, created_at, updated_at) VALUES ('" +
                       rows.VehicleId + "', 'vt.car', 'Messfahrzeug', '" + rows.Now + "', '" + rows.Now +
                       "')");
        state.ResumeTiming();

        WriteBare(conn, rows);

        state.PauseTiming();
        sqlite3_close_v2(conn);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * KEntries);
}

// ---- one entry, one transaction --------------------------------------------------------------------
// What every save in the entry editor costs: a refuel (entry and fuel row) committed by itself, wall
// time, since the commit waits for the disk. The store as the program opens it, against the bare
// engine on a file of the same schema and key in the engine's default journal with full syncs (the
// store's mode before it kept a write-ahead log) and with the write-ahead log at NORMAL.

// A new file of the migrated schema for the one-by-one saves; the store's or the bare engine's.
struct TOneByOneFile {
    QTemporaryDir Dir;
    QString Path = Dir.filePath(QStringLiteral("karvex.db"));
};

void BM_SaveEntryOwnTransactionRepo(benchmark::State& state) {
    TOneByOneFile file;
    TKXStore store(file.Path);
    store.EnsureOpen();
    MigrateSchema(store);
    TKXRepo repo(store);
    TKXVehicle vehicle;
    vehicle.VehicleTypeId = QStringLiteral("vt.car");
    vehicle.Name = QStringLiteral("Messfahrzeug");
    repo.Save(vehicle);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TKXEntry entry = NewRefuel(vehicle.Id, n++);
        entry.ServiceItems.clear(); // the entry and its fuel row, as the bare side writes
        state.ResumeTiming();
        repo.SaveEntry(entry);
    }
}

// Arg: the engine's default journal with full syncs (0) or the write-ahead log at NORMAL (1).
void BM_SaveEntryOwnTransactionBare(benchmark::State& state) {
    TOneByOneFile file;
    sqlite3* conn = OpenBare(file.Path, true, false);
    if (state.range(0) != 0) {
        Exec(conn, "PRAGMA journal_mode = WAL");
        Exec(conn, "PRAGMA synchronous = NORMAL");
    } else {
        Exec(conn, "PRAGMA journal_mode = DELETE");
        Exec(conn, "PRAGMA synchronous = FULL");
    }
    const std::string vehicleId = NewId().toStdString();
    const std::string now = NowUtcIso().toStdString();
    const std::string station = KStation.toStdString();
    Exec(conn, "INSERT INTO vehicle (id, vehicle_type_id, name, created_at, updated_at) VALUES ('" +
                   vehicleId + "', 'vt.car', 'Messfahrzeug', '" + now + "', '" + now + "')");
    {
        TStatement entry(conn,
                         "INSERT INTO entry (id, vehicle_id, kind, date, counter_value, counter_reset, "
                         "amount, created_at, updated_at, deleted) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, 0)");
        TStatement fuel(conn, "INSERT INTO entry_fuel (entry_id, tank_nr, quantity, unit_price, full_tank, "
                              "missed_before, station_name, charge_place) VALUES (?, 1, ?, ?, 1, 0, ?, 0)");
        const std::string date = DateToIso(EncodeDate(2026, 1, 1)).toStdString();
        int n = 0;
        for (auto _ : state) {
            state.PauseTiming();
            const std::string id = NewId().toStdString();
            state.ResumeTiming();
            Exec(conn, "BEGIN");
            entry.Text(1, id)
                .Text(2, vehicleId)
                .Int(3, ekFuel)
                .Text(4, date)
                .Real(5, 1000.0 + n++)
                .Int(6, Currency::Units(70).Raw())
                .Text(7, now)
                .Text(8, now)
                .Run();
            fuel.Text(1, id).Real(2, 42.5).Int(3, 16490).Text(4, station).Run();
            Exec(conn, "COMMIT");
        }
    }
    sqlite3_close_v2(conn);
}

} // namespace

BENCHMARK(BM_SaveEntryOwnTransactionRepo)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_SaveEntryOwnTransactionBare)
    ->ArgName("wal")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(BM_SaveEntriesRepo)->ArgName("sync")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveEntriesBare)
    ->ArgNames({"encrypted", "sync"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
