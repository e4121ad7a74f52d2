// The sync host on the application's database, with a folder space shared with a second device.
#include "ui/SyncHost.h"

#include "catalog/App.h"
#include "core/Migrate.h"
#include "reports/Backup.h"
#include "sync/SyncStore.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimeZone>
#include <atomic>
#include <thread>

namespace kx {
namespace {

using test::TFixedClock;
using test::TTempDir;
using test::TTempStore;
using test::WaitFor;

// A host that records how it drives the engine's worker instead of starting it.
class TRecordingHost : public TKXSyncHost {
public:
    // One entry per call, holding the delay in seconds, so the size also counts the requests.
    std::vector<int> Requests;
    int AutoStarts = 0;
    int AutoStops = 0;

protected:
    // None of the three overrides calls the base class, so these hooks start no worker and the
    // tests trigger their runs themselves.
    void StartAutoSync() override { ++AutoStarts; }
    void StopAutoSync() override { ++AutoStops; }
    void RequestRun(int delaySec) override { Requests.push_back(delaySec); }
};

// A folder store whose package uploads wait while Hold is set.
class THoldingStore : public IKXSyncStore {
public:
    // The flag is shared and atomic because the test changes it while another thread may be
    // waiting in Put.
    THoldingStore(std::shared_ptr<IKXSyncStore> inner, std::shared_ptr<std::atomic<bool>> hold)
        : FInner(std::move(inner)), FHold(std::move(hold)) {}
    QString Kind() const override { return FInner->Kind(); }
    std::vector<TKXSyncObject> List(const QString& prefix) override { return FInner->List(prefix); }
    QByteArray Get(const QString& name) override { return FInner->Get(name); }
    void Put(const QString& name, const QByteArray& data) override {
        // Only names starting with pk/ wait, so other objects still pass. The flag is read again
        // every 2 ms without a time limit, so it must be cleared before anything joins the
        // uploading thread.
        while (name.startsWith(QLatin1String("pk/")) && FHold->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        FInner->Put(name, data);
    }
    void Delete(const QString& name) override { FInner->Delete(name); }
    bool Quota(qint64& used, qint64& total) override { return FInner->Quota(used, total); }

private:
    std::shared_ptr<IKXSyncStore> FInner;
    std::shared_ptr<std::atomic<bool>> FHold;
};

// Another device of the same folder space, without host.
struct TOtherDevice {
    explicit TOtherDevice(const QString& folder) {
        MigrateSchema(Db.Store());
        Engine = std::make_unique<TKXSyncEngine>(Db.Store());
        Engine->SetEventsInMainThread(false);
        Engine->SetFolderRoot(folder);
    }
    // Declared before Engine, so the engine is destroyed first and does not outlive the store it
    // works on.
    TTempStore Db;
    std::unique_ptr<TKXSyncEngine> Engine;
};

class SyncHostTest : public ::testing::Test {
protected:
    SyncHostTest() {
        TKXApp::SetCurrent(std::make_unique<TKXApp>(FDb.Store()));
        QString error;
        EXPECT_TRUE(TKXApp::Current().Start(error)) << error.toStdString();
        FChanges = TKXApp::Current().AddListener([this](TKXChange change) { Seen.push_back(change); });
        // The setup and the store factory capture this and read Shared and Hold through it, so the
        // engine must be gone before those members are. The destructor sees to that with Shutdown.
        Host.SetEngineSetup([this](TKXSyncEngine& engine) {
            engine.SetFolderRoot(Shared.Path());
            engine.SetStoreFactory([this](const QString& kind, const QString& space) -> IKXSyncStorePtr {
                if (kind != QLatin1String("folder"))
                    return nullptr;
                // The other device sets no factory and reaches the space through SetFolderRoot
                // alone, so this path has to name the same directory or the two would not meet.
                return std::make_shared<THoldingStore>(
                    std::make_shared<TKXFolderSyncStore>(Shared.Path() + "/Karvex-Sync/" + space), Hold);
            });
        });
    }
    ~SyncHostTest() override {
        // Cleared first, because Shutdown waits for the worker and an upload still stalled in Put
        // would keep it from returning.
        Hold->store(false);
        Host.Shutdown();
        // Seen is declared after Host and so destroyed before it; the listener that writes to it
        // has to go while it still exists.
        TKXApp::Current().RemoveListener(FChanges);
        TKXApp::FreeCurrent();
    }
    // Started with sync set up on the shared folder; the calls of the set-up are forgotten.
    QString StartEnabled() {
        // This may be a second Start, when a test has already started the host to look at it
        // before the set-up.
        Host.Start();
        EXPECT_TRUE(Host.Active());
        const QString code = Host.SetupNew(QStringLiteral("folder"));
        Host.Requests.clear();
        Host.AutoStarts = Host.AutoStops = 0;
        return code;
    }
    void PutContact(const QString& id) {
        // The statement goes straight to the store without a call of Changed here; the final sync
        // tests need only the row to be pending. The second value fills :u in both places.
        TKXApp::Current().Store().Exec(
            "INSERT INTO contact (id, name, created_at, updated_at) VALUES (:i, 'Werkstatt', :u, :u)",
            {id, QStringLiteral("2026-11-02T10:00:00Z")});
    }

    TTempStore FDb;
    TTempDir Shared;
    std::shared_ptr<std::atomic<bool>> Hold = std::make_shared<std::atomic<bool>>(false);
    TRecordingHost Host;
    std::vector<TKXChange> Seen;
    int FChanges = 0;
};

TEST_F(SyncHostTest, BeforeStartItIsOffAndNeverCallsBack) {
    EXPECT_FALSE(Host.Active());
    EXPECT_EQ(Host.Status().State, TKXSyncState::ssOff);
    EXPECT_FALSE(Host.Status().Enabled);
    bool finished = false;
    // Before the start there is nothing to wait for, so the callback runs inside the call and a
    // caller that waits for it is not left hanging.
    Host.FinalSync(8000, [&] { finished = true; });
    EXPECT_TRUE(finished);
    bool called = false;
    Host.RemoveDeviceAsync("d", [&](bool, const QString&) { called = true; });
    Host.SwitchProviderAsync("gdrive", [&](const TKXSyncResult&) { called = true; });
    // Delivers queued events, so a callback that was merely postponed would show up here.
    test::FlushEvents();
    EXPECT_FALSE(called);
    EXPECT_FALSE(Host.WantsFinalSync());
    EXPECT_FALSE(Host.IsBusy());
}

TEST_F(SyncHostTest, DataChangesRequestOneRunLaterButNotWhilePaused) {
    Host.Start();
    TKXApp::Current().Changed(chEntries); // sync not set up: nothing
    EXPECT_TRUE(Host.Requests.empty());
    EXPECT_EQ(Host.AutoStarts, 0);
    StartEnabled();
    TKXApp::Current().Changed(chEntries);
    // A data change asks for a run 30 seconds later.
    EXPECT_EQ(Host.Requests, std::vector<int>{30});
    for (const TKXChange quiet : {chCurrentVehicle, chSettings, chLanguage})
        TKXApp::Current().Changed(quiet);
    EXPECT_EQ(Host.Requests, std::vector<int>{30});
    TKXApp::Current().Changed(chVehicles);
    // Each data change asks again; the host does not merge the requests itself.
    EXPECT_EQ(Host.Requests, (std::vector<int>{30, 30}));

    Host.Requests.clear();
    // Pauses are counted, so two of them need two calls of Resume before the worker starts again.
    Host.Pause();
    Host.Pause();
    TKXApp::Current().Changed(chEntries);
    Host.Resume();
    EXPECT_EQ(Host.AutoStarts, 0); // still paused once
    TKXApp::Current().Changed(chEntries);
    Host.Resume();
    EXPECT_EQ(Host.AutoStarts, 1);
    Host.Resume(); // one too many: nothing
    EXPECT_EQ(Host.AutoStarts, 1);
    EXPECT_EQ(Host.PauseDepth(), 0);
    // Changes made while paused are not made up for: neither of the two leaves a request behind,
    // even after the last Resume.
    EXPECT_TRUE(Host.Requests.empty());
    // Each Pause stops the worker, nested or not, while only the Resume that reaches depth 0
    // starts it: two stops against one start.
    EXPECT_EQ(Host.AutoStops, 2);
}

TEST_F(SyncHostTest, RowsFromAnotherDeviceAreAnnouncedOnceWithoutANewRun) {
    const QString code = StartEnabled();
    ASSERT_EQ(Host.Engine()->SyncNow().Status, TKXSyncState::ssOk); // the space exists from the first run
    TOtherDevice other(Shared.Path());
    other.Engine->JoinWithCode(code, QStringLiteral("folder"));
    other.Db.Store().Exec("INSERT INTO contact (id, name, created_at, updated_at) VALUES ('c9', 'Huber', "
                          "'2026-11-02T10:00:00Z', '2026-11-02T10:00:00Z')");
    ASSERT_EQ(other.Engine->SyncNow().Status, TKXSyncState::ssOk);
    // Forgets the changes announced so far, so that only those of the next run are compared below.
    Seen.clear();
    int statusEvents = 0;
    Host.AddListener([&](TKXSyncEvent event) { statusEvents += event == seStatus ? 1 : 0; });
    ASSERT_EQ(Host.Engine()->SyncNow().Status, TKXSyncState::ssOk);
    WaitFor([&] { return !Seen.empty() && statusEvents > 0; }, 2000);
    // Gives a second announcement still in the queue the chance to arrive, which the exact
    // comparison would then catch.
    test::FlushEvents();
    EXPECT_EQ(Seen, std::vector<TKXChange>{chAll});
    // If imported rows asked for a run as local changes do, each download would lead to another
    // run.
    EXPECT_TRUE(Host.Requests.empty());
    EXPECT_GT(statusEvents, 0);
}

TEST_F(SyncHostTest, DeviceListLoadsAtMostOnceAMinuteUnlessForced) {
    TFixedClock clock(QDateTime(QDate(2026, 11, 2), QTime(10, 0), QTimeZone::utc()));
    StartEnabled();
    ASSERT_EQ(Host.Engine()->SyncNow().Status, TKXSyncState::ssOk); // writes this device's record
    int loads = 0;
    // Counts the events that arrive in the loading state, which is one per load begun; the event
    // at its end finds another state.
    Host.AddListener([&](TKXSyncEvent event) {
        if (event == seDevices && Host.DevicesLoad() == dlLoading)
            ++loads;
    });
    // A failed load ends the wait too, so the check after it can print the error instead of
    // running into a timeout.
    const auto loaded = [&] { return Host.DevicesLoad() == dlLoaded || Host.DevicesLoad() == dlFailed; };
    Host.LoadDevices(false);
    Host.LoadDevices(false); // one is running: nothing
    ASSERT_TRUE(WaitFor(loaded));
    EXPECT_EQ(Host.DevicesLoad(), dlLoaded) << Host.DevicesError().toStdString();
    Host.LoadDevices(false);
    // 59 seconds after the first load is still within the minute, so only the forced call below
    // loads again.
    test::TFixedClock later(QDateTime(QDate(2026, 11, 2), QTime(10, 0, 59), QTimeZone::utc()));
    Host.LoadDevices(false);
    EXPECT_EQ(loads, 1);
    Host.LoadDevices(true);
    ASSERT_TRUE(WaitFor(loaded));
    EXPECT_EQ(loads, 2);
    // The minute counts from the forced load at 10:00:59, and 10:02:00 is 61 seconds after it.
    test::TFixedClock minute(QDateTime(QDate(2026, 11, 2), QTime(10, 2, 0), QTimeZone::utc()));
    Host.LoadDevices(false);
    ASSERT_TRUE(WaitFor(loaded));
    EXPECT_EQ(loads, 3);
    ASSERT_EQ(Host.Devices().size(), 1u); // this device's record
}

TEST_F(SyncHostTest, FinalSyncEndsOnTheTickAfterTheRun) {
    StartEnabled();
    ASSERT_EQ(Host.Engine()->SyncNow().Status, TKXSyncState::ssOk);
    EXPECT_FALSE(Host.WantsFinalSync()); // nothing waits
    PutContact("c1");
    EXPECT_TRUE(Host.HasPending());
    EXPECT_TRUE(Host.WantsFinalSync());
    bool finished = false;
    Host.FinalSync(8000, [&] { finished = true; });
    // With a row pending the callback must not run inside the call; it comes later, while WaitFor
    // is waiting.
    EXPECT_FALSE(finished);
    ASSERT_TRUE(WaitFor([&] { return finished; }, 5000));
    EXPECT_FALSE(Host.HasPending());
    EXPECT_EQ(Host.Status().State, TKXSyncState::ssOk);
}

TEST_F(SyncHostTest, FinalSyncGivesUpAtTheDeadlineAndShutdownStillJoins) {
    TFixedClock clock(QDateTime(QDate(2026, 11, 2), QTime(10, 0), QTimeZone::utc()));
    StartEnabled();
    PutContact("c1");
    // Set before FinalSync starts the run, or the upload could slip through.
    Hold->store(true); // the package upload stalls
    bool finished = false;
    Host.FinalSync(8000, [&] { finished = true; });
    // The condition is never true, so this waits the full 300 ms. The fixed clock stands still
    // meanwhile and the deadline comes no closer.
    WaitFor([] { return false; }, 300);
    EXPECT_FALSE(finished);
    // Nine seconds after the start is past the limit of 8000 ms, so the callback comes although
    // the upload is still stalled.
    TFixedClock late(QDateTime(QDate(2026, 11, 2), QTime(10, 0, 9), QTimeZone::utc()));
    ASSERT_TRUE(WaitFor([&] { return finished; }, 2000));
    // Shutdown blocks this thread until the worker ends, so another thread has to release the
    // upload. The delay of 100 ms lets Shutdown begin its wait first.
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Hold->store(false);
    });
    QElapsedTimer timer;
    timer.start();
    Host.Shutdown();
    // Destroying a std::thread that has not been joined ends the program, so no ASSERT may return
    // between its creation and this line.
    release.join();
    EXPECT_FALSE(Host.Active());
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(SyncHostTest, SetupOperationsPauseAndRestoreHooksResume) {
    StartEnabled();
    int statusEvents = 0;
    Host.AddListener([&](TKXSyncEvent event) { statusEvents += event == seStatus ? 1 : 0; });
    const QString fresh = Host.ChangeCode();
    EXPECT_FALSE(fresh.isEmpty());
    EXPECT_EQ(Host.Status().Code, fresh);
    // Changing the code pauses and resumes the host once, which gives one stop and one start.
    EXPECT_EQ(Host.AutoStops, 1);
    EXPECT_EQ(Host.AutoStarts, 1);
    EXPECT_GE(statusEvents, 1);
    ASSERT_TRUE(BeforeRestoreHook && AfterRestoreHook);
    // Called by hand in place of a real restore: the first hook pauses the host and the second
    // resumes it, so they have to be called as a pair.
    BeforeRestoreHook();
    EXPECT_EQ(Host.PauseDepth(), 1);
    AfterRestoreHook();
    EXPECT_EQ(Host.PauseDepth(), 0);
    EXPECT_EQ(Host.AutoStarts, 2);
    Host.Disable();
    EXPECT_FALSE(Host.Status().Enabled);
    EXPECT_EQ(Host.AutoStarts, 2); // not enabled any more
    EXPECT_THROW(Host.JoinWithCode("KXS-nope", "folder"), std::exception);
    EXPECT_EQ(Host.PauseDepth(), 0); // released although the engine raised
    Host.Shutdown();
    // The hook is global, so it has to be taken away before the host it refers to is gone.
    EXPECT_FALSE(BeforeRestoreHook);
}

TEST_F(SyncHostTest, StorageKindsOnOffer) {
    EXPECT_TRUE(Host.ProviderAvailable("velteric"));
    // The engine can use this kind, as the other tests do through SetupNew, but it is not among
    // those offered.
    EXPECT_FALSE(Host.ProviderAvailable("folder"));
    EXPECT_FALSE(Host.ProviderAvailable("icloud"));
    EXPECT_FALSE(Host.NeedsSignIn("velteric"));
    bool ok = false;
    // Without a need to sign in, the success callback runs inside the call, and the null passed as
    // the other one is not used.
    Host.EnsureSignedIn(
        "velteric", [&] { ok = true; }, nullptr);
    EXPECT_TRUE(ok);
}

} // namespace
} // namespace kx
