// Kill safety of the database: a child process is killed (SIGKILL) in the middle of bulk saves, of
// booking recurring costs and of writing backups. The database it leaves must open (with the check
// of the whole file the start runs), pass the engine's integrity check and hold every transaction
// the child had reported as committed; an archive under its final name must be whole.
#include "core/Migrate.h"
#include "core/Repo.h"
#include "core/SeriesRows.h"
#include "core/Store.h"
#include "logic/Series.h"
#include "logic/SeriesRun.h"
#include "reports/Backup.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace kx;
using kx::test::TKilledChild;

namespace {

// Kills a child process at varying moments while it writes to a database, then checks from the
// parent what it left behind. Each test repeats this KKills times on one database: the parent
// closes its store, the child opens the same file through a store of its own and reports after
// each finished step, and the parent reopens the file and compares it with the number of reports.
// A report follows the finished work, so the count is a lower bound: the child may have finished
// one more step than it could report.
constexpr int KKills = 20;

// Opens the store as the program starts it and runs the engine's full integrity check.
void ExpectOpensWhole(TKXStore& store) {
    // A failed open leaves only this helper, so the caller's own checks still run after it.
    ASSERT_TRUE(store.Open()) << store.LastError().toStdString();
    EXPECT_EQ(store.ScalarStr(QStringLiteral("PRAGMA integrity_check"), {}, {}), QStringLiteral("ok"));
}

// Holds a migrated database with one vehicle in a temporary folder. GoogleTest builds a new
// fixture for each test, so no test sees the entries of another.
class KillSafety : public ::testing::Test {
protected:
    KillSafety() : FStore(FDir.File(QStringLiteral("data/karvex.db"))), FRepo(FStore) {
        QDir().mkpath(FDir.File(QStringLiteral("data")));
        EXPECT_TRUE(FStore.Open()) << FStore.LastError().toStdString();
        // The tables must exist before the vehicle can be saved, and its Id is read only after
        // Save, as nothing here sets it.
        MigrateSchema(FStore);
        TKXVehicle car;
        car.VehicleTypeId = QStringLiteral("vt.car");
        car.Name = QStringLiteral("Golf");
        FRepo.Save(car);
        FVehicleId = car.Id;
    }

    int64_t Count(const QString& sql) { return FStore.ScalarInt(sql, {}, -1); }
    int Spin() { return std::uniform_int_distribution<int>(0, 3000)(FRandom); }
    int Steps(int most) { return std::uniform_int_distribution<int>(0, most)(FRandom); }

    // The order of these members matters: the store takes its path from FDir and the repo takes
    // the store. Destruction runs the other way, so the store goes before its folder.
    test::TTempDir FDir;
    TKXStore FStore;
    TKXRepo FRepo;
    QString FVehicleId;
    // The fixed seed gives each test the same sequence of draws in every run; the exact moment of
    // a kill still depends on the machine.
    std::mt19937 FRandom{4711};
};

// The number n sets date and counter. The date wraps after 365 entries while the counter goes on:
// n = 400 gives 2025-02-05 and 1400.
TKXEntry Refuel(const QString& vehicleId, int n) {
    TKXEntry e;
    e.VehicleId = vehicleId;
    e.Kind = ekFuel;
    e.Date = EncodeDate(2025, 1, 1) + n % 365;
    e.CounterValue = 1000.0 + n;
    e.Amount = Currency::Units(70);
    e.HasFuel = true;
    e.Fuel.Quantity = 42.5;
    e.Fuel.UnitPrice = Currency::FromRaw(16490);
    return e;
}

} // namespace

// A batch must be there whole or not at all. If the child reports two batches and dies in the
// third, a database that was empty may hold 20 or 30 entries, but not 25.
TEST_F(KillSafety, BulkSavesKeepEveryCommittedBatchWhole) {
    constexpr int KBatch = 10;
    int committed = 0;
    for (int kill = 0; kill < KKills; ++kill) {
        SCOPED_TRACE(kill);
        FStore.Close();
        const int reported = TKilledChild::Run(
            [&](const TKilledChild::TReport& report) {
                TKXStore store(FStore.FileName());
                store.EnsureOpen();
                TKXRepo repo(store);
                for (int batch = 0; batch < 1000; ++batch) {
                    std::vector<TKXEntry> entries;
                    for (int i = 0; i < KBatch; ++i)
                        entries.push_back(Refuel(FVehicleId, batch * KBatch + i));
                    repo.SaveEntries(entries);
                    // Must stay after SaveEntries: a report sent earlier would count a batch that
                    // may not be committed yet.
                    report();
                }
            },
            Steps(2), Spin());
        committed += reported;
        ExpectOpensWhole(FStore);
        const int64_t entries = Count(QStringLiteral("SELECT COUNT(*) FROM entry"));
        EXPECT_GE(entries, int64_t(committed) * KBatch); // every reported batch is there
        EXPECT_EQ(entries % KBatch, 0);                  // and no batch is there in part
        // Refuel gives every entry fuel data, so an entry saved without its fuel row would make
        // the two counts differ.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM entry_fuel")), entries);
        // Takes over what is really there, including a batch committed but not reported. With 60
        // entries found the next round starts from 6 batches, so a later loss of any of them
        // shows.
        committed = int(entries / KBatch);
    }
}

TEST_F(KillSafety, SeriesBookingKeepsEveryBookedEntryAndCatchesUpWithoutDoubles) {
    constexpr int KSeries = 4;
    const TDate KLastDay = EncodeDate(2025, 2, 28);
    std::vector<TKXCostSeries> series;
    for (int i = 0; i < KSeries; ++i) {
        TKXCostSeries s;
        s.VehicleId = FVehicleId;
        s.CategoryId = QStringLiteral("cost.parking");
        s.Title = QStringLiteral("Parken %1").arg(i);
        s.Amount = Currency::Units(3);
        // Starts one day apart make the spans up to the last day 59, 58, 57 and 56 days long, so
        // series mixed up with each other would show in the counts.
        s.StartDate = EncodeDate(2025, 1, 1) + i;
        s.IntervalCount = 1;
        s.IntervalUnit = iuDay;
        FRepo.Save(s);
        // Copied after Save, because the checks below look the series up by Id.
        series.push_back(s);
    }
    size_t due = 0;
    for (const TKXCostSeries& s : series)
        due += SeriesDueDates(SeriesDefOf(s), KLastDay).size();

    for (int kill = 0; kill < KKills; ++kill) {
        SCOPED_TRACE(kill);
        // Every round books from scratch, so each kill lands in the middle of a booking.
        FStore.Exec(QStringLiteral("DELETE FROM entry WHERE series_id IS NOT NULL"));
        // Entries and last_generated are reset together: a mark still on the last day with no
        // entries behind it is a state that booking does not leave.
        FStore.Exec(QStringLiteral("UPDATE cost_series SET last_generated = NULL"));
        FStore.Close();
        const int finished = TKilledChild::Run(
            [&](const TKilledChild::TReport& report) {
                TKXStore store(FStore.FileName());
                store.EnsureOpen();
                TKXRepo repo(store);
                // As RunDueSeries books, one series after the other, with a report after each.
                for (TKXCostSeries& s : SeriesToBook(repo)) {
                    BookSeriesEntries(repo, &s, KLastDay);
                    report();
                }
            },
            Steps(1), Spin() * 5);
        ExpectOpensWhole(FStore);
        // Relies on SeriesToBook returning the series in the order they were saved: two reports
        // mean that series 0 and 1 must be complete. The second bound keeps the index inside the
        // vector.
        for (int i = 0; i < finished && i < KSeries; ++i) {
            const TKXCostSeries s = *FRepo.LoadCostSeries(series[size_t(i)].Id);
            EXPECT_EQ(s.LastGenerated, KLastDay);
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM entry WHERE series_id = '%1'").arg(s.Id)),
                      int64_t(SeriesDueDates(SeriesDefOf(series[size_t(i)]), KLastDay).size()));
        }
        // Starting again books what the killed run had not, each date once.
        RunDueSeries(FRepo, KLastDay);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM entry WHERE series_id IS NOT NULL")),
                  int64_t(due));
        // The total alone would miss one date lost and another booked twice. Then the distinct
        // pairs would be one short of due.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT series_id, date FROM entry "
                                       "WHERE series_id IS NOT NULL)")),
                  int64_t(due));
    }
}

TEST_F(KillSafety, BackupsLeaveTheDatabaseWholeAndNoPartialArchive) {
    for (int i = 0; i < 200; ++i) {
        std::vector<TKXEntry> entries{Refuel(FVehicleId, i)};
        FRepo.SaveEntries(entries);
    }
    const QString receipts = FDir.File(QStringLiteral("data/Belege/2025"));
    QDir().mkpath(receipts);
    for (int i = 0; i < 10; ++i) {
        // The file is closed at the end of each pass, so all ten are complete on disk before the
        // first backup starts.
        QFile file(receipts + QStringLiteral("/r%1.jpg").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64 * 1024, char('a' + i)));
    }
    const QString folder = FDir.File(QStringLiteral("backups"));
    const int64_t entries = Count(QStringLiteral("SELECT COUNT(*) FROM entry"));
    for (int kill = 0; kill < KKills; ++kill) {
        SCOPED_TRACE(kill);
        FStore.Close();
        // The number of reports is not used here, as the checks go through whatever archives the
        // folder holds.
        TKilledChild::Run(
            [&](const TKilledChild::TReport& report) {
                TKXStore store(FStore.FileName());
                store.EnsureOpen();
                for (int n = 0; n < 1000; ++n) {
                    CreateBackup(store, folder, QStringLiteral("manual"), EncodeDate(2026, 1, 1));
                    report();
                }
            },
            Steps(1), Spin() * 10);
        ExpectOpensWhole(FStore);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM entry")), entries);
        // The folder is not emptied between rounds, so archives from earlier kills are read again
        // each time.
        for (const TKXBackupInfo& info : ListBackups(folder)) {
            const TKXBackupInfo verified = ReadBackupInfo(info.FileName, true);
            EXPECT_TRUE(verified.Valid)
                << info.FileName.toStdString() << ": " << verified.Error.toStdString();
        }
    }
    // Without this the test would also pass if no archive had ever been finished, since the loop
    // above would have nothing to check.
    EXPECT_GE(ListBackups(folder).size(), 1u);
}
