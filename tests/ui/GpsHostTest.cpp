// The GPS portal host on the application's database: its timer, one fetch and one key check at a time,
// the order of its events, the status line, and a shut-down in the middle of a slow portal answer.
#include "ui/GpsHost.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "core/TrakkorRows.h"
#include "tests/support/FakeTrakkorPortal.h"
#include "tests/support/FakeWebServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimeZone>
#include <atomic>
#include <thread>

namespace kx {
namespace {

using test::TFakeWebServer;
using test::TFixedClock;
using test::TTempStore;
using test::WaitFor;

// A sync host whose run the test switches on and off.
class TBusySyncHost : public TKXIdleSyncHost {
public:
    // Stays active throughout, so Status().Running alone decides in these tests whether a tick
    // puts its fetch off.
    bool Active() override { return true; }
    TKXSyncStatus Status() override {
        TKXSyncStatus status;
        status.Running = Running;
        return status;
    }
    bool Running = false;
};

// Runs the host on a temporary store with a scripted runner in place of the real import. A test
// steers the runner through Hold, Fail and NewTrips and reads back Runs and RunDay. Settings
// written with Set go to the same store the app was built on, so the host sees them at its next
// call.
class GpsHostTest : public ::testing::Test {
protected:
    GpsHostTest() {
        TKXApp::SetCurrent(std::make_unique<TKXApp>(FDb.Store()));
        QString error;
        EXPECT_TRUE(TKXApp::Current().Start(error)) << error.toStdString();
        RegisterGpsHostTexts();
        SetLanguage("de");
        // The host calls this off the test's thread: FetchNow returns while the loop on Hold is
        // still spinning, and the test clears Hold afterwards.
        Host.SetRunner([this](TKXStore&, TKXCloudHttp, std::function<void(const QString&)> progress,
                              std::function<bool()>, TDate today) {
            ++Runs;
            RunDay = today;
            if (progress)
                progress(QStringLiteral("Gerät 1 von 1"));
            // Progress has been reported before this point, so a test can wait for that text and
            // know the run is parked here. The run cannot end until Hold is cleared.
            while (Hold.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Thrown before a result is filled in, so a failing run has counted in Runs and
            // reported progress but hands back no totals.
            if (Fail)
                throw EKXError(QStringLiteral("Datenbank gesperrt"));
            TTrakkorRunResult result;
            result.Ok = true;
            result.Total.TripsNew = NewTrips;
            result.Total.EntriesNew = NewTrips;
            return result;
        });
        FChanges = TKXApp::Current().AddListener([this](TKXChange change) { Changes.push_back(change); });
    }
    // The order matters. Hold is cleared first, or a parked runner would never return to the host.
    // The sync host is unset because it may point at a local of the finished test body. The
    // listener captures this fixture, so it is removed before the app is freed. The members go
    // after this body, which keeps the store alive until the app is gone.
    ~GpsHostTest() override {
        Hold = false;
        Host.Shutdown();
        SetSyncHost(nullptr);
        TKXApp::Current().RemoveListener(FChanges);
        TKXApp::FreeCurrent();
    }
    void Set(const char* key, const QString& value) {
        SetSetting(FDb.Store(), QString::fromLatin1(key), value);
    }
    // Events are collected from this call on, so it has to come before the first fetch or check of
    // a test that compares them.
    void Record() {
        Host.AddListener([this](TKXGpsEvent event) { Events.push_back(event); });
    }
    // Waits for a fetch as well as a key check. On a timeout the assertion leaves this helper, not
    // the test that called it.
    void WaitIdle() {
        ASSERT_TRUE(WaitFor([this] { return !Host.Running() && !Host.Checking(); }, 5000));
    }

    // Members are destroyed in reverse order, so the clock and the store outlive the host that
    // works with them.
    TFixedClock FClock{QDateTime(QDate(2026, 10, 14), QTime(9, 0), QTimeZone::utc())};
    TTempStore FDb;
    TKXGpsHost Host;
    // Atomic because the runner touches these while the test thread reads or sets them. NewTrips
    // and RunDay are plain: tests set or read them while no run is in flight.
    std::atomic<int> Runs{0};
    std::atomic<bool> Hold{false};
    std::atomic<bool> Fail{false};
    int NewTrips = 0;
    TDate RunDay = KNoDate;
    std::vector<TKXGpsEvent> Events;
    std::vector<TKXChange> Changes;
    // Handle from AddListener, needed to take the listener off again.
    int FChanges = 0;
};

TEST_F(GpsHostTest, TimerFetchesFiveSecondsAfterStartThenEveryHalfHourAndWaitsForASync) {
    Host.Start();
    // A second Start must leave the one timer at its first interval of 5000 ms.
    Host.Start();
    ASSERT_TRUE(Host.TimerActive());
    EXPECT_EQ(Host.TimerInterval(), 5000);

    // No key: the tick plans the next one and fetches nothing.
    Host.TimerTick();
    EXPECT_EQ(Host.TimerInterval(), 30 * 60 * 1000);
    EXPECT_EQ(Runs, 0);

    TBusySyncHost sync;
    SetSyncHost(&sync);
    Set("trakkor.key", QStringLiteral("trk_live_x"));
    // The value "-" marks the device as not imported, so at this tick there is a key but still
    // nothing to fetch for.
    Set("trakkor.map.7", QStringLiteral("-"));
    Host.TimerTick();
    EXPECT_EQ(Runs, 0) << "a device not imported does not count";
    Set("trakkor.map.8", QStringLiteral("v1"));

    // Key and mapped device are now in place, so the sync is the sole reason left for not
    // fetching. The tick plans 60,000 ms instead of 1,800,000, and the first tick after the sync
    // fetches and returns to the half hour.
    sync.Running = true;
    Host.TimerTick();
    EXPECT_EQ(Host.TimerInterval(), 60 * 1000) << "a running sync puts the fetch off by a minute";
    EXPECT_EQ(Runs, 0);

    sync.Running = false;
    Host.TimerTick();
    EXPECT_EQ(Host.TimerInterval(), 30 * 60 * 1000);
    // The tick only starts the run; Runs and RunDay are settled once the host is idle.
    WaitIdle();
    EXPECT_EQ(Runs, 1);
    EXPECT_EQ(RunDay, FromQDate(QDate(2026, 10, 14))) << "today comes from the program's clock";

    // Switching the automatic fetch off stops the fetches, not the timer: the tick still plans the
    // next half hour, so switching it on again needs no restart.
    Set("trakkor.auto", QStringLiteral("0"));
    Host.TimerTick();
    WaitIdle();
    EXPECT_EQ(Runs, 1);
    EXPECT_EQ(Host.TimerInterval(), 30 * 60 * 1000);

    Host.Shutdown();
    EXPECT_FALSE(Host.TimerActive());
    EXPECT_EQ(Host.TimerInterval(), -1);
}

TEST_F(GpsHostTest, AutomaticFetchNeedsAMappedDeviceOrAVehicleKey) {
    const struct {
        const char* Name;
        std::vector<std::pair<const char*, const char*>> Settings;
        bool Wanted;
    } rows[] = {
        {"nothing", {}, false},
        {"key without devices", {{"trakkor.key", "k"}}, false},
        {"key and a mapped device", {{"trakkor.key", "k"}, {"trakkor.map.1", "v1"}}, true},
        {"switched off", {{"trakkor.key", "k"}, {"trakkor.map.1", "v1"}, {"trakkor.auto", "0"}}, false},
        {"any other switch value",
         {{"trakkor.key", "k"}, {"trakkor.map.1", "v1"}, {"trakkor.auto", "no"}},
         true},
        {"vehicle key alone", {{"trakkor.vkey.v1", "k"}}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Each row starts from no portal settings. Without this the key left by the earlier rows
        // would hide that a vehicle key alone is enough in the last one.
        FDb.Store().Exec(QStringLiteral("DELETE FROM settings WHERE key LIKE 'trakkor.%'"));
        for (const auto& [key, value] : row.Settings)
            Set(key, QString::fromLatin1(value));
        EXPECT_EQ(Host.AutoFetchWanted(), row.Wanted);
    }
}

TEST_F(GpsHostTest, OneFetchAtATimeWithItsEventsInOrder) {
    Record();
    NewTrips = 2;
    // Keeps the first run in flight, so the second FetchNow is sure to meet a running one.
    Hold = true;
    int done = 0;
    TTrakkorRunResult seen;
    Host.FetchNow([&](const TTrakkorRunResult& result) {
        ++done;
        seen = result;
    });
    EXPECT_TRUE(Host.Running());
    EXPECT_EQ(Host.ProgressText(), "Trakkor wird abgefragt …");
    int second = 0;
    Host.FetchNow([&](const TTrakkorRunResult&) { ++second; });
    // Releasing Hold before the progress text has arrived would leave it open whether gsProgress
    // is seen between start and end.
    ASSERT_TRUE(WaitFor([this] { return Host.ProgressText() == "Gerät 1 von 1"; }));
    Hold = false;
    WaitIdle();
    EXPECT_EQ(Runs, 1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(second, 0) << "a fetch asked for while one runs is dropped";
    EXPECT_TRUE(seen.Ok);
    EXPECT_TRUE(Host.HasLastResult());
    EXPECT_EQ(Host.LastResult().Total.TripsNew, 2);
    EXPECT_TRUE(Host.ProgressText().isEmpty());
    // Three events for two calls: the dropped fetch announces nothing of its own. Two new trips
    // likewise lead to a single chEntries.
    EXPECT_EQ(Events, (std::vector<TKXGpsEvent>{gsStarted, gsProgress, gsDone}));
    EXPECT_EQ(Changes, std::vector<TKXChange>{chEntries}) << "written entries are announced";

    // A run that raises ends as a failed result; the listeners still hear its end.
    Events.clear();
    Changes.clear();
    // NewTrips is still 2 and seen still holds the first run's total. The zero checked below
    // therefore shows that the callback was handed a new, empty result.
    Fail = true;
    Host.FetchNow([&](const TTrakkorRunResult& result) { seen = result; });
    WaitIdle();
    EXPECT_FALSE(seen.Ok);
    EXPECT_EQ(seen.ErrorKind, geOther);
    EXPECT_EQ(seen.Error, "Datenbank gesperrt");
    EXPECT_EQ(seen.Total.TripsNew, 0);
    EXPECT_EQ(Events.back(), gsDone);
    EXPECT_TRUE(Changes.empty());
}

TEST_F(GpsHostTest, KeyCheckReportsTheCustomerOrItsFailure) {
    Record();
    std::atomic<bool> hold{true};
    QString customer;
    // Called off the test's thread, like the runner. An empty customer name gives the plain
    // success text, a filled one is named in it, and a thrown error becomes a false answer with
    // the error's own message.
    Host.SetConnector([&](TKXStore&, TKXCloudHttp, const QString& key, const QString& vehicle) {
        while (hold.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (key == QLatin1String("bad"))
            throw ETrakkorAuth(401, QStringLiteral("key_revoked"), QString(),
                               QStringLiteral("Trakkor: Der Schlüssel wurde widerrufen."));
        EXPECT_EQ(vehicle, "v1");
        TTrakkorMe me;
        me.CustomerName = customer;
        return me;
    });
    std::vector<std::pair<bool, QString>> answers;
    const auto record = [&](bool ok, const QString& message) { answers.emplace_back(ok, message); };
    Host.CheckKeyAsync(QStringLiteral("good"), QStringLiteral("v1"), record);
    Host.CheckKeyAsync(QStringLiteral("good"), QStringLiteral("v1"), record); // dropped
    EXPECT_TRUE(Host.Checking());
    hold = false;
    WaitIdle();
    // Changed while the host is idle, because the connector reads it by reference during a check.
    customer = QStringLiteral("Spedition Mertens");
    Host.CheckKeyAsync(QStringLiteral("good"), QStringLiteral("v1"), record);
    WaitIdle();
    Host.CheckKeyAsync(QStringLiteral("bad"), QStringLiteral("v1"), record);
    WaitIdle();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], std::make_pair(true, QStringLiteral("Verbindung geprüft")));
    EXPECT_EQ(answers[1], std::make_pair(true, QStringLiteral("Verbunden mit Spedition Mertens")));
    EXPECT_EQ(answers[2], std::make_pair(false, QStringLiteral("Trakkor: Der Schlüssel wurde widerrufen.")));
    EXPECT_EQ(Events.front(), gsStarted);
    EXPECT_EQ(Events[1], gsChecked);
    // Three checks ran, each with gsStarted and gsChecked. The dropped call adds neither an event
    // nor an answer.
    EXPECT_EQ(Events.size(), 6u);
}

TEST_F(GpsHostTest, StatusLinePrefersTheRunningFetchThenTheErrorThenTheLastRun) {
    EXPECT_EQ(Host.TrakkorStatusText(), "Nicht verbunden – Fahrten aus Trakkor übernehmen");
    Set("trakkor.key", QStringLiteral("k"));
    EXPECT_EQ(Host.TrakkorStatusText(), "Verbunden · noch nicht abgerufen");
    Set("trakkor.last_run", QStringLiteral("2026-10-14T07:05:00Z"));
    // Built with the host's own function, so the expected line holds in whatever time zone the
    // test runs.
    const QString when = TrakkorFetchTimeText(QStringLiteral("2026-10-14T07:05:00Z"));
    EXPECT_EQ(Host.TrakkorStatusText(), "Verbunden · zuletzt " + when);
    Set("trakkor.last_error", QStringLiteral("Trakkor: Zu viele Abrufe."));
    EXPECT_EQ(Host.TrakkorStatusText(), "Fehler beim letzten Abruf · " + when);
    // The error setting is still there, so this shows the running fetch taking precedence over it.
    Hold = true;
    Host.FetchNow(nullptr);
    EXPECT_EQ(Host.TrakkorStatusText(), "Abruf läuft …");
    Hold = false;
    WaitIdle();
}

TEST(GpsHostTexts, FetchTimeInTheActiveLanguage) {
    RegisterGpsHostTexts();
    const QString stamp = QStringLiteral("2026-10-14T07:05:00Z");
    // The stamp is in UTC and the text in local time, so the expectation is converted the same
    // way.
    const QDateTime local = QDateTime(QDate(2026, 10, 14), QTime(7, 5), QTimeZone::utc()).toLocalTime();
    SetLanguage("de");
    EXPECT_EQ(TrakkorFetchTimeText(stamp), local.toString(QStringLiteral("dd.MM.yyyy, HH:mm")));
    SetLanguage("en");
    EXPECT_TRUE(TrakkorFetchTimeText(stamp).endsWith(local.toString(QStringLiteral("h:mm AP"))));
    EXPECT_TRUE(TrakkorFetchTimeText(stamp).startsWith(QStringLiteral("Oct 14, 2026, ")));
    SetLanguage("de");
    // A missing stamp and an unreadable one both give an empty text.
    EXPECT_TRUE(TrakkorFetchTimeText(QString()).isEmpty());
    EXPECT_TRUE(TrakkorFetchTimeText(QStringLiteral("gestern")).isEmpty());
}

TEST_F(GpsHostTest, ShutdownDuringASlowPortalAnswerReturnsPromptly) {
    // The import itself against a portal that holds its answer: closing the window aborts the request
    // in flight and the run ends as cancelled instead of being waited out.
    test::TFakeTrakkorPortal portal;
    std::atomic<bool> release{false};
    portal.SetOverride(
        [&](const test::TFakeTrakkorPortal::TRequest&) -> std::optional<TFakeWebServer::TAnswer> {
            // The portal would hold its answer for up to 20 seconds, well beyond the 5 allowed
            // below, so a shut-down that waited for it would fail the check.
            QElapsedTimer waited;
            waited.start();
            while (!release.load() && waited.elapsed() < 20000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return std::nullopt;
        });
    portal.AddKey(QStringLiteral("trk_live_slow"), {QStringLiteral("7")});
    Set("trakkor.base_url", portal.BaseUrl());
    Set("trakkor.key", QStringLiteral("trk_live_slow"));
    Set("trakkor.map.7", QStringLiteral("v1"));
    // Null takes the fixture's scripted runner out again, so the import really talks to the fake
    // portal.
    Host.SetRunner(nullptr);
    Host.Start();
    TTrakkorRunResult seen;
    Host.FetchNow([&](const TTrakkorRunResult& result) { seen = result; });
    // Shutting down before the request has arrived would not exercise the abort.
    ASSERT_TRUE(WaitFor([&] { return !portal.Requests().empty(); }, 5000));
    QElapsedTimer timer;
    timer.start();
    Host.Shutdown();
    const qint64 took = timer.elapsed();
    // Set after the time was taken, so the portal's answer cannot have helped the shut-down. It
    // lets the waiting handler end.
    release = true;
    EXPECT_LT(took, 5000) << "the request in flight is aborted, not waited out";
    ASSERT_TRUE(WaitFor([this] { return !Host.Running(); }, 5000));
    EXPECT_FALSE(seen.Ok);
    // An aborted request may surface as a cancelled run or as a network error; both count.
    EXPECT_TRUE(seen.ErrorKind == geCancelled || seen.ErrorKind == geNetwork) << seen.Error.toStdString();
}

} // namespace
} // namespace kx
