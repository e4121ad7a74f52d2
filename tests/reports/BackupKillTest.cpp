// A restore killed with SIGKILL (in a child process) at every step of its swap, during its rollback and
// at random moments, then the program's data layer started on the data folder: each time it holds the
// old data or the restored data, whole, with this device's sync set-up, and nothing left over.
#include "reports/Backup.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "core/Store.h"
#include "core/SyncLocal.h"
#include "tests/reports/BackupFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace kx;

namespace {

const QString KThisDevice = QStringLiteral("KXS-THIS-DEVICE");

// The receipts below a folder, "name=content", sorted.
QStringList Receipts(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files << QDir(folder).relativeFilePath(path) + "=" + QString::fromUtf8(test::ReadAllOf(path));
    }
    files.sort();
    return files;
}

// Leftovers of a restore or of an archive being written.
QStringList Leftovers(const QString& dataDir) {
    QStringList found = QDir(dataDir).entryList({"_restore_*", "*.restore", "*.restore.tmp"},
                                                QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    found += QDir(dataDir + "/Backup").entryList({"*.tmp", "*.tmp.*"}, QDir::Files | QDir::Hidden);
    return found;
}

// Runs body in a child process and waits for it to end; true when it was killed by SIGKILL.
template <class F>
bool KilledInChild(F&& body, std::optional<std::chrono::microseconds> killAfter = std::nullopt) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            body();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    if (killAfter) {
        ::usleep(useconds_t(killAfter->count()));
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class BackupKill : public ::testing::Test {
protected:
    void SetUp() override {
        // The archive: one live vehicle and one receipt, written on another device.
        SetSyncSetting(Template.Store(), "sync.code", "KXS-OTHER-DEVICE");
        Template.WriteFile(Template.Receipts() + "/2026/x.pdf", "archived receipt");
        Archive = CreateBackup(Template.Store(), Template.Temp("archives"), "manual",
                               test::LocalTime(2026, 3, 14, 9, 5));
        // The live data: this device, two live vehicles, other receipts.
        SetSyncSetting(Template.Store(), "sync.code", KThisDevice);
        Template.AddVehicle("v3");
        Template.WriteFile(Template.Receipts() + "/2026/x.pdf", "live receipt");
        Template.WriteFile(Template.Receipts() + "/y.pdf", "live receipt y");
        Template.Store().Close();
    }

    // A fresh copy of the live data folder; its database file.
    QString FreshData() {
        Runs.emplace_back(std::make_unique<test::TTempDir>());
        const QString data = Runs.back()->File("data");
        test::Shell("cp -a " + test::Quoted(Template.DataDir()) + " " + test::Quoted(data));
        return data + "/karvex.db";
    }

    // The start of the program after the kill, then the check of what it finds.
    void ExpectOldOrNew(const QString& db, int& oldSeen, int& newSeen) {
        const QString dataDir = QFileInfo(db).absolutePath();
        TKXStore store(db);
        TKXApp app(store);
        QString error;
        const bool started = app.Start(error);
        SetLanguage(QStringLiteral("de")); // the start took the database's language (none: the system's)
        ASSERT_TRUE(started) << error.toStdString();
        const int64_t vehicles = store.ScalarInt("SELECT COUNT(*) FROM vehicle WHERE deleted = 0", {}, -1);
        const QStringList receipts = Receipts(dataDir + "/Belege");
        if (vehicles == 2) {
            EXPECT_EQ(receipts, (QStringList{"2026/x.pdf=live receipt", "y.pdf=live receipt y"}));
            ++oldSeen;
        } else {
            EXPECT_EQ(vehicles, 1);
            EXPECT_EQ(receipts, QStringList{"2026/x.pdf=archived receipt"});
            ++newSeen;
        }
        EXPECT_EQ(GetSyncSetting(store, "sync.code"), KThisDevice) << "this device's sync set-up";
        EXPECT_TRUE(Leftovers(dataDir).isEmpty()) << Leftovers(dataDir).join(", ").toStdString();
    }

    test::TBackupData Template;
    QString Archive;
    std::vector<std::unique_ptr<test::TTempDir>> Runs;
};

// The probe names every step of the swap; a kill before each of them, and before each move back of
// a rollback, is recovered at the next start.
TEST_F(BackupKill, AtEachStepOfTheSwapAndOfTheRollback) {
    size_t steps = 0;
    {
        const QString db = FreshData();
        TKXStore store(db);
        SetRestoreSwapProbe([&](TKXSwapStep, const QString&) { ++steps; });
        RestoreBackup(Archive, store);
        SetRestoreSwapProbe({});
    }
    ASSERT_GE(steps, 9u);
    int oldSeen = 0, newSeen = 0;
    for (size_t killAt = 0; killAt < steps; ++killAt) {
        SCOPED_TRACE(testing::Message() << "killed before step " << killAt);
        const QString db = FreshData();
        EXPECT_TRUE(KilledInChild([&] {
            size_t call = 0;
            SetRestoreSwapProbe([&](TKXSwapStep, const QString&) {
                if (call++ == killAt)
                    ::raise(SIGKILL);
            });
            TKXStore store(db);
            RestoreBackup(Archive, store);
        }));
        ExpectOldOrNew(db, oldSeen, newSeen);
    }
    // The reopening fails, then the kill comes before each move back.
    for (int killAt = 0; killAt < 4; ++killAt) {
        SCOPED_TRACE(testing::Message() << "killed before move back " << killAt);
        const QString db = FreshData();
        EXPECT_TRUE(KilledInChild([&] {
            int call = 0;
            SetRestoreSwapProbe([&](TKXSwapStep step, const QString&) {
                if (step == TKXSwapStep::Open)
                    throw std::runtime_error("injected");
                if (step == TKXSwapStep::RollbackMove && call++ == killAt)
                    ::raise(SIGKILL);
            });
            TKXStore store(db);
            RestoreBackup(Archive, store);
        }));
        ExpectOldOrNew(db, oldSeen, newSeen);
    }
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
}

TEST_F(BackupKill, AtTwentyFiveRandomMoments) {
    const QString timed = FreshData();
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(KilledInChild([&] {
        TKXStore store(timed);
        RestoreBackup(Archive, store);
    }));
    const int64_t whole = std::max<int64_t>(timer.nsecsElapsed() / 1000, 1000);
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int64_t> moment(0, whole);
    int oldSeen = 0, newSeen = 0;
    for (int run = 0; run < 25; ++run) {
        const int64_t after = moment(random);
        SCOPED_TRACE(testing::Message() << "killed after " << after << " µs of " << whole);
        const QString db = FreshData();
        KilledInChild(
            [&] {
                TKXStore store(db);
                RestoreBackup(Archive, store);
            },
            std::chrono::microseconds(after));
        ExpectOldOrNew(db, oldSeen, newSeen);
    }
    std::cout << "random kills: " << oldSeen << " old, " << newSeen << " restored\n";
}

} // namespace
