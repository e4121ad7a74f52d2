// Creating the sample data set (the command-line option demo, the welcome and settings pages) on a new
// database, beside two yardsticks: the same entries (with their fuel parts and service items) written
// through TKXRepo::SaveEntries in one transaction into a new database that holds the same vehicles; and
// every row the set writes (its entries through the same entry save, every other record through its
// plain repository save, the recorded ids as the setting) in one transaction into a new database.
// Each round starts from a new file; making it is not timed. Wall time: the commits wait for the disk.
#include "core/Clock.h"
#include "core/DemoRows.h"
#include "core/Migrate.h"
#include "core/Repo.h"
#include "logic/Demo.h"

#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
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

// Every record one sample run writes, read back from such a run, in the order a writer of all of them
// needs: what a row refers to comes before it.
struct TSampleRecords {
    std::vector<TKXContact> Contacts;
    std::vector<TKXVehicle> Vehicles;
    std::vector<TKXCounter> Counters;
    std::vector<TKXTank> Tanks;
    std::vector<TKXFarmTank> FarmTanks;
    std::vector<TKXEntry> Entries; // with their parts and items, oldest first
    std::vector<TKXFarmMove> FarmMoves;
    std::vector<TKXReminder> Reminders;
    std::vector<TKXTireSet> TireSets;
    std::vector<TKXTireEvent> TireEvents;
    QString DemoIds;

    static const TSampleRecords& OfOneRun() {
        static const TSampleRecords records = Read();
        return records;
    }

private:
    static TSampleRecords Read() {
        TNewDatabase db;
        TKXRepo repo(*db.Store);
        CreateDemoData(repo, KToday);
        TSampleRecords r;
        r.Contacts = repo.Contacts();
        r.Vehicles = repo.Vehicles(true);
        for (const TKXVehicle& vehicle : r.Vehicles) {
            for (const TKXCounter& counter : repo.CountersOf(vehicle.Id))
                r.Counters.push_back(counter);
            for (const TKXTank& tank : repo.TanksOf(vehicle.Id))
                r.Tanks.push_back(tank);
            for (const TKXReminder& reminder : repo.Reminders(vehicle.Id))
                r.Reminders.push_back(reminder);
            for (const TKXTireSet& set : repo.TireSets(vehicle.Id)) {
                r.TireSets.push_back(set);
                for (const TKXTireEvent& event : repo.TireEvents(set.Id))
                    r.TireEvents.push_back(event);
            }
        }
        r.FarmTanks = repo.FarmTanks();
        r.FarmMoves = repo.FarmMoves({}, KNoDate, KNoDate);
        std::vector<TKXEntry> rows = repo.Entries({}, KNoDate, KNoDate, {});
        std::reverse(rows.begin(), rows.end());
        for (const TKXEntry& row : rows)
            r.Entries.push_back(*repo.EntryWithDetails(row.Id));
        r.DemoIds = DemoIdsText(*db.Store);
        return r;
    }
};

// Writes the records as new rows of the same values in one transaction: each record is saved without
// id (as a new one), and what refers to it gets its new id. Counters get their ids first, since the
// vehicle row names its main counter and the counter row its vehicle.
class TAllRowsWriter {
public:
    explicit TAllRowsWriter(TKXRepo& repo) : FRepo(repo) {}

    void Write(TSampleRecords& r) {
        RunInTransaction(FRepo.Store(), [&] {
            for (TKXCounter& counter : r.Counters)
                FIds.insert(counter.Id, NewId());
            SaveAll(r.Contacts, [](TKXContact&) {});
            SaveAll(r.Vehicles, [&](TKXVehicle& v) {
                Refer(v.MainCounterId);
                Refer(v.InsurerId);
            });
            for (TKXCounter& counter : r.Counters) {
                Stampless(counter);
                counter.Id = FIds.value(counter.Id);
                Refer(counter.VehicleId);
                FRepo.Save(counter);
            }
            SaveAll(r.Tanks, [&](TKXTank& t) { Refer(t.VehicleId); });
            SaveAll(r.FarmTanks, [](TKXFarmTank&) {});
            SaveEntries(r.Entries);
            SaveAll(r.FarmMoves, [&](TKXFarmMove& m) {
                Refer(m.FarmTankId);
                Refer(m.VehicleId);
                Refer(m.EntryId);
            });
            SaveAll(r.Reminders, [&](TKXReminder& m) {
                Refer(m.VehicleId);
                Refer(m.DoneEntryId);
            });
            SaveAll(r.TireSets, [&](TKXTireSet& s) { Refer(s.VehicleId); });
            SaveAll(r.TireEvents, [&](TKXTireEvent& e) {
                Refer(e.TireSetId);
                Refer(e.EntryId);
            });
            QString ids = r.DemoIds;
            for (auto it = FIds.cbegin(); it != FIds.cend(); ++it)
                ids.replace(it.key(), it.value());
            WriteDemoIdsText(FRepo.Store(), ids);
        });
    }

private:
    static void Stampless(TKXBase& record) {
        record.CreatedAt.clear();
        record.UpdatedAt.clear();
    }
    void Refer(QString& id) const {
        if (!id.isEmpty())
            id = FIds.value(id, id);
    }
    template <class T, class F>
    void SaveAll(std::vector<T>& records, F refer) {
        for (T& record : records) {
            const QString old = record.Id;
            record.Id.clear();
            Stampless(record);
            refer(record);
            FRepo.Save(record);
            FIds.insert(old, record.Id);
        }
    }
    void SaveEntries(std::vector<TKXEntry>& entries) {
        QStringList old;
        for (TKXEntry& entry : entries) {
            old << entry.Id;
            entry.Id.clear();
            Stampless(entry);
            Refer(entry.VehicleId);
            Refer(entry.CounterId);
            Refer(entry.ContactId);
            Refer(entry.Fuel.FarmTankId);
            for (TKXServiceItem& item : entry.ServiceItems) {
                item.Id.clear();
                item.EntryId.clear();
                Stampless(item);
            }
        }
        FRepo.SaveEntriesInTransaction(entries);
        for (size_t i = 0; i < entries.size(); ++i)
            FIds.insert(old[static_cast<qsizetype>(i)], entries[i].Id);
    }

    TKXRepo& FRepo;
    QHash<QString, QString> FIds; // the record's id in the run read -> its id here
};

void BM_SaveAllRowsOfDemoOneTransaction(benchmark::State& state) {
    const TSampleRecords& source = TSampleRecords::OfOneRun();
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<TNewDatabase>();
        TKXRepo repo(*db->Store);
        TSampleRecords records = source;
        const int64_t before = RowsInStore(*db->Store);
        state.ResumeTiming();
        TAllRowsWriter(repo).Write(records);
        state.PauseTiming();
        state.counters["entries"] = double(records.Entries.size());
        state.counters["rows"] = double(RowsInStore(*db->Store) - before);
        db.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveAllRowsOfDemoOneTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
