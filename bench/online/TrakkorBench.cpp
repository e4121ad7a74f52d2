// The GPS import from the fake portal on 127.0.0.1: the first import of 5,000 trips and 500 refuels
// (one entry per trip, each entry in a transaction of its own), the second run over the same, unchanged
// data (a full read: every entry is compared and none written), and beside them the bare insert of the
// same entries with the same statements, one transaction each.
#include "core/Migrate.h"
#include "core/TrakkorRows.h"
#include "online/Texts.h"
#include "online/TrakkorContent.h"
#include "online/TrakkorRun.h"
#include "online/TrakkorVehicles.h"
#include "tests/support/FakeTrakkorPortal.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

using namespace kx;

// The trips and refuels put into the portal; the first import's check compares its result with
// both counts, so it follows a change here.
constexpr int KTrips = 5000;
constexpr int KRefuels = 500;
constexpr qint64 KStart = 1704096000; // 2024-01-01 08:00 UTC
const QString KKey = QStringLiteral("trk_live_0123456789abcdefghijABCDEFGHIJ0123456789");

// The portal is made and filled on the first call and then shared by the benchmarks. That call
// comes from TImportStore's constructor, outside the timed sections, and after main has made the
// QCoreApplication. Device id "7" has to match in the key, the device, the trips and the settings
// of TImportStore.
test::TFakeTrakkorPortal& Portal() {
    static test::TFakeTrakkorPortal portal;
    static const bool filled = [] {
        portal.AddKey(KKey, {QStringLiteral("7")});
        portal.AddDevice(QJsonObject{{QStringLiteral("id"), QStringLiteral("7")}});
        portal.SetPageSize(500);
        for (int i = 0; i < KTrips; ++i) {
            const qint64 start = KStart + qint64(i) * 5400;
            // A trip starts every 5400 s and ends after 1800 s, so trips never overlap: trip 0
            // covers 08:00 to 08:30 UTC, trip 1 begins at 09:30.
            portal.PutTrip(QStringLiteral("7"),
                           test::FakeTrip(QString::number(i), start, start + 1800, 12000 + i % 700,
                                          1000000 + qint64(i) * 13000, QStringLiteral("Weg 1, 10115 Berlin"),
                                          QStringLiteral("Weg 2, 14467 Potsdam")));
        }
        // 54000 s is ten trip steps, so refuel i falls 60 s into trip 10 * i; refuel 1 comes at
        // KStart + 54060, while trip 10 starts at KStart + 54000. The 500 refuels thus spread over
        // the whole span of the trips.
        for (int i = 0; i < KRefuels; ++i)
            portal.PutFueling(
                QStringLiteral("7"),
                test::FakeFueling(QStringLiteral("f%1").arg(i), KStart + qint64(i) * 54000 + 60, 40, 6800));
        return true;
    }();
    (void)filled;
    return portal;
}

// A fresh database with the device's vehicle, mapping and per-trip options (no routes).
struct TImportStore {
    // Dir must stay declared before Store: the store's path is built from it, and in the reverse
    // order of destruction the store goes before its directory is removed.
    QTemporaryDir Dir;
    TKXStore Store{Dir.filePath(QStringLiteral("karvex.db"))};
    QString VehicleId;
    TImportStore() {
        Store.EnsureOpen();
        MigrateSchema(Store);
        TTrakkorDevice device;
        device.Id = QStringLiteral("7");
        device.VehicleType = QStringLiteral("van");
        VehicleId = CreateVehicleForDevice(Store, QStringLiteral("bench"), device, cDE);
        SetSetting(Store, QStringLiteral("trakkor.base_url"), Portal().BaseUrl());
        SetSetting(Store, QStringLiteral("trakkor.key"), KKey);
        SetMappedVehicle(Store, QStringLiteral("7"), VehicleId);
        TTrakkorOptions opts = TTrakkorOptions::Decode(QStringLiteral("from=all;mode=trip;track=0"), KNoDate);
        SaveTrakkorOptions(Store, QStringLiteral("7"), opts, KNoDate);
    }
    TTrakkorRunResult Run() { return RunTrakkorImport(Store, nullptr, {}, {}, KNoDate); }
};

void BM_Trakkor_FirstImport(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that both setup and teardown happen while the timer is paused; a
        // local object would be destroyed in timed code at the end of the round.
        auto db = std::make_unique<TImportStore>();
        state.ResumeTiming();
        const TTrakkorRunResult r = db->Run();
        // A partial import would look fast, so it is reported as an error instead of a time.
        if (r.Total.EntriesNew != KTrips || r.Total.FuelNew != KRefuels)
            state.SkipWithError("incomplete import");
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
}

void BM_Trakkor_SecondRunUnchanged(benchmark::State& state) {
    TImportStore db;
    db.Run();
    for (auto _ : state) {
        state.PauseTiming();
        // Without its marks the run reads everything again, as the weekly full read does.
        DeleteSettingsWithPrefix(db.Store, QStringLiteral("trakkor.since."));
        // Neither prefix covers the other, so both need their own deletion.
        DeleteSettingsWithPrefix(db.Store, QStringLiteral("trakkor.fsince."));
        state.ResumeTiming();
        if (db.Run().Total.Wrote())
            state.SkipWithError("the second run wrote");
    }
}

void BM_BareInsert_SameEntries(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<TImportStore>();
        db->Run();
        std::vector<TGpsEntryContent> contents;
        // The contents are read into memory before the tables are emptied, so the timed loop only
        // inserts.
        for (const QString& id : TrakkorEntryIds(db->Store, QStringLiteral("7"), false))
            contents.push_back(LoadImportedEntryRow(db->Store, id)->Content);
        db->Store.Exec(QStringLiteral("DELETE FROM entry_trip"));
        db->Store.Exec(QStringLiteral("DELETE FROM entry_fuel"));
        db->Store.Exec(QStringLiteral("DELETE FROM entry"));
        state.ResumeTiming();
        // The transaction belongs inside the loop: one around it would commit once for 5,500
        // entries and no longer compare with the import.
        for (const TGpsEntryContent& c : contents)
            RunInTransaction(db->Store, [&] { InsertImportedEntry(db->Store, c, QStringLiteral("h")); });
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
}

// The count is fixed because the library otherwise picks it from the timed part alone and would
// repeat the costly untimed setup many times.
BENCHMARK(BM_Trakkor_FirstImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Trakkor_SecondRunUnchanged)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareInsert_SameEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Written out in place of BENCHMARK_MAIN, as the application object and the texts must be in place
// before the first benchmark runs.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RegisterOnlineTexts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
