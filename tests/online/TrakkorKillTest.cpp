// Kill safety of the GPS import: a child process runs the import from the fake portal and is killed
// (SIGKILL) at a varying point. The database it leaves must open whole, hold no entry without its part
// and every entry committed before the kill; the next run finishes the import without duplicates.
#include "online/TrakkorRun.h"

#include "tests/online/TrakkorFixture.h"
#include "tests/support/FakeTrakkorPortal.h"
#include "tests/support/KilledChild.h"

#include <random>

namespace kx {
namespace {

using test::KMonday;
using test::TKilledChild;

constexpr int KKills = 6;
constexpr int KTrips = 60;
constexpr int KRefuels = 10;
const QString KKey = QStringLiteral("trk_live_0123456789abcdefghijABCDEFGHIJ0123456789");

class TrakkorKill : public test::TrakkorFixture {
protected:
    TrakkorKill() {
        Portal.AddDevice(QJsonObject{{QStringLiteral("id"), QStringLiteral("7")}});
        for (int i = 0; i < KTrips; ++i)
            Portal.PutTrip("7", test::FakeTrip(QString::number(i), KMonday - i * 3600,
                                               KMonday - i * 3600 + 900, 9000, 1000000 + i * 9000,
                                               "Weg 1, 10115 Berlin", "Weg 2, 14467 Potsdam"));
        for (int i = 0; i < KRefuels; ++i)
            Portal.PutFueling(
                "7", test::FakeFueling(QStringLiteral("f%1").arg(i), KMonday - i * 7200 - 60, 30 + i, 5000));
        Portal.AddKey(KKey, {"7"});
        SetSetting(Store(), QStringLiteral("trakkor.base_url"), Portal.BaseUrl());
        SetSetting(Store(), QStringLiteral("trakkor.key"), KKey);
        SetMappedVehicle(Store(), "7", VehicleId);
        TTrakkorOptions opts = TTrakkorOptions::Defaults(EncodeDate(2024, 5, 1));
        opts.PerDay = false;
        opts.Track = false;
        SaveTrakkorOptions(Store(), "7", opts, EncodeDate(2024, 5, 1));
    }
    void ExpectConsistent() {
        EXPECT_EQ(Store().ScalarStr(QStringLiteral("PRAGMA integrity_check"), {}, {}), QStringLiteral("ok"));
        EXPECT_EQ(
            Count("SELECT COUNT(*) FROM entry e WHERE e.import_id IS NOT NULL AND (e.ext_hash IS NULL OR "
                  "(e.kind = 3 AND NOT EXISTS (SELECT 1 FROM entry_trip t WHERE t.entry_id = e.id)) OR "
                  "(e.kind = 0 AND NOT EXISTS (SELECT 1 FROM entry_fuel f WHERE f.entry_id = e.id)))"),
            0);
    }

    test::TFakeTrakkorPortal Portal;
    std::mt19937 FRandom{4711};
};

TEST_F(TrakkorKill, KilledRunLeavesAWholeDatabaseAndTheNextRunFinishes) {
    const QString file = Store().FileName();
    for (int kill = 0; kill < KKills; ++kill) {
        SCOPED_TRACE(kill);
        Store().Close();
        // Each cancel check of the run is a step: the run's start, the trip list, and for a new trip
        // entry one before it and one before its route (also with routes off); every entry before the
        // reported step is committed.
        const int reported = TKilledChild::Run(
            [&](const TKilledChild::TReport& report) {
                TKXStore store(file);
                store.EnsureOpen();
                RunTrakkorImport(
                    store, nullptr, {},
                    [&] {
                        report();
                        return false;
                    },
                    EncodeDate(2024, 6, 10));
            },
            std::uniform_int_distribution<int>(1, KTrips + KRefuels)(FRandom),
            std::uniform_int_distribution<int>(0, 3000)(FRandom));
        ASSERT_TRUE(Store().Open()) << Store().LastError().toStdString();
        ExpectConsistent();
        EXPECT_GE(Count("SELECT COUNT(*) FROM entry WHERE import_id = 'trakkor:7'"),
                  std::min((reported - 3) / 2, KTrips));
    }

    const TTrakkorRunResult last = RunTrakkorImport(Store(), nullptr, {}, {}, EncodeDate(2024, 6, 10));
    EXPECT_TRUE(last.Ok) << last.Error.toStdString();
    ExpectConsistent();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM entry WHERE import_id = 'trakkor:7' AND deleted = 0 AND kind = 3"),
              KTrips);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM entry WHERE import_id = 'trakkor:7' AND deleted = 0 AND kind = 0"),
              KRefuels);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM entry"), KTrips + KRefuels);
    EXPECT_FALSE(RunTrakkorImport(Store(), nullptr, {}, {}, EncodeDate(2024, 6, 10)).Total.Wrote());
}

} // namespace
} // namespace kx
