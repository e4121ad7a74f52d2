/*
 * Checks the notifier and the start-up tasks by what they schedule, present, cancel, store and
 * log. A recording centre takes the place of the desktop, a fixed clock sets the time, and a
 * temporary store holds the data. Changes announced through the application are handled later from
 * the event loop, so tests wait for an effect, or spin for a while to show that none comes. The
 * price alarm and start-up fixtures build on the notifier fixture and add a fake price source and
 * replaceable steps.
 */
#include "ui/Notify.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Lang.h"
#include "reports/Backup.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kx;
using namespace kx::test;

namespace {

// A notification centre that records what it is asked to do.
class TRecordingCenter : public IKXNotificationCenter {
public:
    TRecordingCenter(bool supported, bool canSchedule) : FSupported(supported), FCanSchedule(canSchedule) {}
    bool Supported() override { return FSupported; }
    bool CanSchedule() const override { return FCanSchedule; }
    bool Authorized() override { return true; }
    void RequestPermission() override {}
    void Schedule(const TKXNotifyItem& item) override { Scheduled.push_back(item); }
    void Present(const TKXNotifyItem& item) override { Presented.push_back(item); }
    void Cancel(const QString& name) override { Cancelled << name; }
    // The lists only grow otherwise, so a test calls this between phases to count what the next
    // action does by itself.
    void Clear() {
        Scheduled.clear();
        Presented.clear();
        Cancelled.clear();
    }

    std::vector<TKXNotifyItem> Scheduled, Presented;
    QStringList Cancelled;

private:
    bool FSupported, FCanSchedule;
};

// A Qt message handler is a plain function and cannot reach a fixture, so the lines are kept in a
// static list. It outlives each test, which is why the fixture's constructor empties it.
QStringList& LogLines() {
    static QStringList lines;
    return lines;
}

void RecordLog(QtMsgType, const QMessageLogContext&, const QString& line) {
    LogLines() << line;
}

// The condition never holds, so the event loop runs for the full time. This is how a test shows
// that something does not happen.
void Spin(int ms) {
    WaitFor([] { return false; }, ms);
}

QDateTime Local(int year, int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

class NotifierTest : public ::testing::Test {
protected:
    // Installs the application context without starting it; tests of the start-up tasks need to
    // see it in that state. Others call StartApp() first.
    NotifierTest() {
        TKXApp::SetCurrent(std::make_unique<TKXApp>(FDb.Store()));
        LogLines().clear();
        FOldHandler = qInstallMessageHandler(RecordLog);
    }
    // The order matters: the notifier goes before the context it works with. Left to member
    // destruction it would go after FreeCurrent(). The language is global and is set back for the
    // next test.
    ~NotifierTest() override {
        qInstallMessageHandler(FOldHandler);
        FNotifier.reset();
        SetLanguage(QStringLiteral("de"));
        TKXApp::FreeCurrent();
    }

    void StartApp() {
        QString error;
        ASSERT_TRUE(App().Start(error)) << error.toStdString();
        SetLanguage(QStringLiteral("de")); // the system's choice otherwise
    }
    TKXApp& App() { return TKXApp::Current(); }

    // Replaces the notifier of an earlier call, so references returned before become invalid. The
    // defaults give a centre that schedules by itself; canSchedule = false makes the notifier keep
    // time on its own.
    TKXNotifier& MakeNotifier(bool supported = true, bool canSchedule = true,
                              TKXNotifier::TKXProviderSource providers = FuelPriceProvider) {
        auto center = std::make_unique<TRecordingCenter>(supported, canSchedule);
        // The notifier takes ownership of the centre, so the raw pointer is taken before the move.
        // It stays valid until the notifier is replaced or reset.
        FCenter = center.get();
        FNotifier = std::make_unique<TKXNotifier>(std::move(center), std::move(providers));
        return *FNotifier;
    }

    QString AddVehicle(const QString& name, bool archived = false) {
        TKXVehicle v;
        v.Name = name;
        v.VehicleTypeId = QStringLiteral("vt.car");
        v.Archived = archived;
        App().Repo().Save(v);
        return v.Id;
    }
    QString AddReminder(const QString& vehicleId, TDate due,
                        const QString& title = QStringLiteral("Ölwechsel")) {
        TKXReminder r;
        r.VehicleId = vehicleId;
        r.Title = title;
        r.DueDate = due;
        App().Repo().Save(r);
        return r.Id;
    }
    QStringList ScheduledNames() const {
        QStringList names;
        for (const TKXNotifyItem& item : FCenter->Scheduled)
            names << item.Name;
        return names;
    }
    // The stored check time: local time with milliseconds and the offset from UTC.
    void ExpectCheckTime(const QDateTime& local) {
        // The text comparison proves that local time is written, such as 2027-01-01T08:00:00.000.
        // Parsing it back compares the instant, which also proves the offset that follows.
        const QString stored = App().Setting("notify_last_check");
        EXPECT_TRUE(stored.startsWith(local.toString("yyyy-MM-ddTHH:mm:ss.zzz"))) << stored.toStdString();
        EXPECT_EQ(QDateTime::fromString(stored, Qt::ISODateWithMs), local);
    }
    bool Logged(const QString& line) const { return LogLines().contains(line); }

    TTempStore FDb;
    // The time at which each test begins. A test moves on by creating a later TFixedClock of its
    // own.
    TFixedClock FClock{Local(2027, 1, 1, 8)};
    TRecordingCenter* FCenter = nullptr;
    std::unique_ptr<TKXNotifier> FNotifier;
    QtMessageHandler FOldHandler = nullptr;
};

// ---- scheduling centre ---------------------------------------------------------------------------

TEST_F(NotifierTest, SchedulesTheSixtyEarliestAndReplacesThemAfterAChange) {
    StartApp();
    const QString car = AddVehicle(QStringLiteral("Golf"));
    // The reminder of an archived vehicle must not be planned. It is due as early as the first of
    // the others, so it would make the cut if it counted.
    AddReminder(AddVehicle(QStringLiteral("Alt"), /*archived=*/true), EncodeDate(2027, 3, 1));
    // Each reminder yields a warning and a due item, so 35 of them give 70 candidates for 60
    // places.
    for (int i = 0; i < 35; ++i)
        AddReminder(car, EncodeDate(2027, 3, 1) + i);
    TKXNotifier& notifier = MakeNotifier();
    notifier.Start();
    ASSERT_EQ(FCenter->Scheduled.size(), 60u);
    const QStringList first = ScheduledNames();
    EXPECT_EQ(App().Setting("notify_names"), first.join(','));
    EXPECT_EQ(notifier.ScheduledCount(), 60);
    for (const TKXNotifyItem& item : FCenter->Scheduled)
        EXPECT_NE(item.Body.indexOf("Golf"), -1);

    FCenter->Clear();
    // Due before all the others, so its two items push two later ones out and the total stays at
    // 60.
    AddReminder(car, EncodeDate(2027, 2, 15));
    App().Changed(chReminders);
    ASSERT_TRUE(WaitFor([&] { return !FCenter->Scheduled.empty(); }));
    // The whole earlier set is cancelled, not just the items that dropped out.
    EXPECT_EQ(FCenter->Cancelled, first);
    EXPECT_EQ(FCenter->Scheduled.size(), 60u);
    EXPECT_EQ(App().Setting("notify_names"), ScheduledNames().join(','));
}

TEST_F(NotifierTest, APlanningErrorKeepsTheScheduledNotifications) {
    StartApp();
    AddReminder(AddVehicle(QStringLiteral("Golf")), EncodeDate(2027, 3, 1));
    TKXNotifier& notifier = MakeNotifier();
    notifier.Start();
    const QString names = App().Setting("notify_names");
    ASSERT_FALSE(names.isEmpty());
    FCenter->Clear();
    // Makes reading the reminders fail. The plan has to be complete before anything is cancelled,
    // or an error here would leave the user with no notifications at all.
    App().Store().Exec(QStringLiteral("DROP TABLE reminder"));
    EXPECT_ANY_THROW(notifier.Reschedule());
    EXPECT_TRUE(FCenter->Cancelled.isEmpty());
    EXPECT_EQ(App().Setting("notify_names"), names);
    // Queued by a change, the same error is logged and does not reach the event loop.
    App().Changed(chReminders);
    EXPECT_TRUE(WaitFor([] { return !LogLines().isEmpty(); }));
}

TEST_F(NotifierTest, WhichChangesRescheduleOnceAndInTheNewLanguage) {
    StartApp();
    AddReminder(AddVehicle(QStringLiteral("Golf")), EncodeDate(2027, 3, 1));
    TKXNotifier& notifier = MakeNotifier();
    notifier.Start();
    // None of these changes may cause a new plan.
    for (TKXChange change : {chEntries, chCurrentVehicle, chCatalog, chFarmTank, chTires, chContacts}) {
        FCenter->Clear();
        App().Changed(change);
        Spin(50);
        EXPECT_TRUE(FCenter->Scheduled.empty()) << change;
    }
    for (TKXChange change : {chVehicles, chReminders, chSettings, chLanguage, chAll}) {
        FCenter->Clear();
        App().Changed(change);
        App().Changed(change); // absorbed by the waiting one
        Spin(50);
        // One reminder gives two items. As the recorded list adds up, a second run for the second
        // change would show 4.
        EXPECT_EQ(FCenter->Scheduled.size(), 2u) << change;
    }
    FCenter->Clear();
    // No change is announced by hand here: setting the language has to lead to the new plan. The
    // title shows that the texts were built again in English.
    App().SetLanguage(QStringLiteral("en"));
    ASSERT_TRUE(WaitFor([&] { return FCenter->Scheduled.size() == 2; }));
    EXPECT_EQ(FCenter->Scheduled[0].Title, "Deadline coming up");

    // After Stop() a change must no longer lead to a plan, even though the notifier still exists.
    notifier.Stop();
    FCenter->Clear();
    App().Changed(chReminders);
    Spin(50);
    EXPECT_TRUE(FCenter->Scheduled.empty());
}

TEST_F(NotifierTest, RemindersSwitchedOffAndOn) {
    StartApp();
    AddReminder(AddVehicle(QStringLiteral("Golf")), EncodeDate(2027, 3, 1));
    TKXNotifier& notifier = MakeNotifier();
    notifier.Start();
    EXPECT_TRUE(notifier.RemindersEnabled());
    FCenter->Clear();
    // Takes effect within the call, so no waiting is needed: both items are cancelled and the
    // stored check time is empty.
    notifier.SetRemindersEnabled(false);
    EXPECT_EQ(FCenter->Cancelled.size(), 2);
    EXPECT_TRUE(FCenter->Scheduled.empty());
    EXPECT_EQ(App().Setting("notify_reminders"), "0");
    EXPECT_EQ(notifier.ScheduledCount(), 0);
    EXPECT_TRUE(App().Setting("notify_last_check").isEmpty());

    notifier.SetRemindersEnabled(true);
    EXPECT_EQ(FCenter->Scheduled.size(), 2u);
    // Switching on stores the present moment as the check time, the point from which a later
    // catch-up looks back.
    ExpectCheckTime(Local(2027, 1, 1, 8));
}

TEST_F(NotifierTest, NothingWithoutAService) {
    StartApp();
    AddReminder(AddVehicle(QStringLiteral("Golf")), EncodeDate(2027, 3, 1));
    TKXNotifier& notifier = MakeNotifier(/*supported=*/false);
    notifier.Start();
    // The return value tells the caller that nothing could be shown; the centre is not asked to
    // present anything.
    EXPECT_FALSE(notifier.SendTestNotification());
    EXPECT_TRUE(FCenter->Scheduled.empty());
    EXPECT_TRUE(FCenter->Presented.empty());
    EXPECT_EQ(notifier.ScheduledCount(), 0);

    // From here on the first notifier is gone, and FCenter points to the new centre.
    TKXNotifier& working = MakeNotifier();
    EXPECT_TRUE(working.SendTestNotification());
    ASSERT_EQ(FCenter->Presented.size(), 1u);
    EXPECT_EQ(FCenter->Presented[0].Name, "kx_test");
}

// ---- centre without scheduling: the notifier's own timer -----------------------------------------

TEST_F(NotifierTest, CatchUpStartsQuietShowsWhatFellDueAndNothingTwice) {
    StartApp();
    const QString car = AddVehicle(QStringLiteral("Golf"));
    const QString r = AddReminder(car, EncodeDate(2027, 1, 10)); // warn 2026-12-11, due 2027-01-10 9:00
    TKXNotifier& notifier = MakeNotifier(true, /*canSchedule=*/false);
    // The warning of 2026-12-11 has already passed. With no check time stored, it is left out, so
    // a first start does not bring up old deadlines.
    notifier.Start();
    EXPECT_TRUE(FCenter->Presented.empty()); // the first run only stores the check time
    ExpectCheckTime(Local(2027, 1, 1, 8));
    EXPECT_EQ(notifier.ScheduledCount(), 1); // the due item is held

    // One minute after the due item's time of 9:00, so it lies between the stored check time and
    // now.
    TFixedClock later(Local(2027, 1, 10, 9, 1));
    notifier.CatchUp();
    ASSERT_EQ(FCenter->Presented.size(), 1u);
    EXPECT_EQ(FCenter->Presented[0].Name, "kx_rem_" + r + "_d");

    // The next start shows it no more.
    FCenter->Clear();
    // A new notifier on the same store knows nothing but what was saved, so it is the stored check
    // time that prevents a repeat.
    TKXNotifier& restarted = MakeNotifier(true, false);
    restarted.Start();
    EXPECT_TRUE(FCenter->Presented.empty());
}

TEST_F(NotifierTest, CatchUpLooksThreeDaysBackAndSumsUpFourOrMore) {
    StartApp();
    const QString car = AddVehicle(QStringLiteral("Golf"));
    // Nine days before the clock below, so the limit of three days decides and not the stored
    // time.
    App().SetSetting("notify_last_check", "2027-01-01T08:00:00.000+01:00");
    for (int day = 2; day <= 10; ++day)
        AddReminder(car, EncodeDate(2027, 1, day), QStringLiteral("Frist %1").arg(day));
    // Three days back from here is the 7th at 12:00, so the item due on the 7th at 9:00 just falls
    // outside. The warnings of all nine reminders lie in December.
    TFixedClock later(Local(2027, 1, 10, 12));
    TKXNotifier& notifier = MakeNotifier(true, false);
    notifier.Start(); // since 2027-01-07 12:00: the due items of the 8th, 9th and 10th
    ASSERT_EQ(FCenter->Presented.size(), 3u);
    EXPECT_EQ(FCenter->Presented[0].Body, "Frist 8 für Golf heute fällig");

    FCenter->Clear();
    // Two more on the 9th make five in the window: one on the 8th, three on the 9th and one on the
    // 10th. Three were shown singly above; five become one summary.
    AddReminder(car, EncodeDate(2027, 1, 9));
    AddReminder(car, EncodeDate(2027, 1, 9));
    App().SetSetting("notify_last_check", "2027-01-06T00:00:00.000+01:00"); // still three days back
    notifier.CatchUp();
    ASSERT_EQ(FCenter->Presented.size(), 1u);
    EXPECT_EQ(FCenter->Presented[0].Name, "kx_rem_summary");
    EXPECT_EQ(FCenter->Presented[0].Title, "5 Fristen stehen an");
}

// ---- price alarm ---------------------------------------------------------------------------------

class TFakeProvider : public IKXFuelPriceProvider {
public:
    // Counts the call before it may throw, so a failed fetch is counted as well. Otherwise it
    // answers with one open station, whatever ids are asked for.
    TKXFuelResult Prices(const QStringList&) override {
        ++Calls;
        if (Raise)
            throw std::runtime_error("kaputt");
        TKXFuelResult result;
        TKXFuelStation s;
        s.Id = QStringLiteral("s1");
        s.IsOpen = true;
        s.Prices[ftE10].Price = CurrencyFromDouble(3, 1.699);
        result.Stations = {s};
        return result;
    }
    TKXFuelResult Nearby(const TKXFuelQuery&) override { return {}; }
    TKXFuelResult Detail(const QString&) override { return {}; }
    bool IsDemo() const override { return false; }
    QString SourceText() const override { return {}; }
    void ClearCache() override {}
    // Atomic, so that a fetch on another thread can count while the test reads.
    std::atomic<int> Calls = 0;
    bool Raise = false;
};

class PriceAlarmTest : public NotifierTest {
protected:
    PriceAlarmTest() {
        StartApp();
        // The station id matches the one the fake provider returns, which is how the price finds
        // this favourite. The row has no coordinates; the test with the live service adds them.
        App().Store().Exec(QStringLiteral(
            "INSERT INTO favorite_station (id, station_id, name, place, alarm_price, created_at, updated_at) "
            "VALUES ('f1', 's1', 'Aral', 'Berlin', 16990, 'x', 'x')"));
    }
    TKXNotifier& Notifier() {
        // FProvider is read when the notifier asks for its source, not when the notifier is made.
        // A null pointer stands for having no source.
        return MakeNotifier(true, false, [this](const TKXSettingGetter&) { return FProvider; });
    }
    std::shared_ptr<TFakeProvider> FProvider = std::make_shared<TFakeProvider>();
};

TEST_F(PriceAlarmTest, ShowsAnAlarmOncePerDayAndLogsIt) {
    TKXNotifier& notifier = Notifier();
    notifier.StartPrice();
    // Busy is set before StartPrice() returns. If it were set later, the wait below could end
    // before the fetch had begun.
    EXPECT_TRUE(notifier.PriceBusy());
    ASSERT_TRUE(WaitFor([&] { return !notifier.PriceBusy(); }));
    ASSERT_EQ(FCenter->Presented.size(), 1u);
    EXPECT_EQ(FCenter->Presented[0].Name, "kx_price_s1");
    EXPECT_EQ(FCenter->Presented[0].Title, "Preisalarm");
    EXPECT_TRUE(Logged("KX Preisalarm: Aral Berlin: Super E10 1,699 € – unter deinem Alarmpreis"));
    // Station and day together mark the alarm as sent. The second check fetches again, giving 2
    // calls, but finds this mark and presents nothing new.
    EXPECT_EQ(App().Setting("fuel_alarm_sent"), "s1@2027-01-01");

    notifier.CheckPrice();
    ASSERT_TRUE(WaitFor([&] { return !notifier.PriceBusy(); }));
    EXPECT_EQ(FProvider->Calls, 2);
    EXPECT_EQ(FCenter->Presented.size(), 1u);

    notifier.SetFuelAlarmEnabled(false);
    notifier.CheckPrice();
    // With the alarm off, CheckPrice() starts no fetch, so this can be checked at once without
    // running events.
    EXPECT_FALSE(notifier.PriceBusy());
    EXPECT_EQ(FProvider->Calls, 2);
}

TEST_F(PriceAlarmTest, AFailedOrRaisingFetchShowsNothingAndClearsBusy) {
    // The exception must end inside the fetch and still clear the busy state, or the wait below
    // would time out. No alarm is marked as sent, so the day stays open for a later one.
    FProvider->Raise = true;
    TKXNotifier& notifier = Notifier();
    notifier.CheckPrice();
    ASSERT_TRUE(WaitFor([&] { return !notifier.PriceBusy(); }));
    EXPECT_TRUE(FCenter->Presented.empty());
    EXPECT_TRUE(App().Setting("fuel_alarm_sent").isEmpty());

    FProvider = nullptr; // no price source yet
    TKXNotifier& without = Notifier();
    without.CheckPrice();
    ASSERT_TRUE(WaitFor([&] { return !without.PriceBusy(); }));
    EXPECT_TRUE(FCenter->Presented.empty());
}

TEST_F(PriceAlarmTest, TheSharedProviderAsksTheLivePriceService) {
    // The service gives prices in thousandths of a euro: 1689 becomes the 1,689 € in the log line
    // below.
    TFakeHttpServer service([](const TFakeHttpServer::TRequest&) {
        return TFakeHttpServer::TAnswer{200, R"({"stations":[{"id":"s1","e10":1689,"isOpen":true}]})", {}};
    });
    // Both variables must be set before the check, as they lead the provider to the local server
    // and supply the key that is expected in the request header.
    TEnvGuard url("KARVEX_FUEL_API_URL", (service.BaseUrl() + QStringLiteral("/v1/api.php")).toUtf8());
    TEnvGuard key("KARVEX_FUEL_API_KEY", "test-key");
    App().Store().Exec(QStringLiteral("UPDATE favorite_station SET lat = 52.5, lng = 13.4"));
    // Uses the default source, FuelPriceProvider, and not the fake one of this fixture.
    TKXNotifier& notifier = MakeNotifier(true, false);
    notifier.CheckPrice();
    ASSERT_TRUE(WaitFor([&] { return !notifier.PriceBusy(); }));
    ASSERT_EQ(service.RequestCount(), 1);
    EXPECT_EQ(service.Requests()[0].Header("X-API-Key"), "test-key");
    ASSERT_EQ(FCenter->Presented.size(), 1u);
    EXPECT_TRUE(Logged("KX Preisalarm: Aral Berlin: Super E10 1,689 € – unter deinem Alarmpreis"));
}

// ---- start-up tasks ------------------------------------------------------------------------------

class StartupTest : public NotifierTest {
protected:
    // The steps read the fixture's fields when they run, so a test may change results or failures
    // after building them. Each call also makes a new notifier, which ends the one that earlier
    // steps point to.
    TKXStartupSteps Steps() {
        TKXStartupSteps steps;
        steps.BookSeries = [this](TKXRepo&, TDate today) {
            ++FSeriesRuns;
            // The day handed to the step has to come from the fixed clock and not from the system.
            EXPECT_EQ(today, EncodeDate(2027, 1, 1));
            if (FSeriesFails)
                throw std::runtime_error("Serienfehler");
            return FBooked;
        };
        steps.AutoBackup = [this](TKXStore&, TDateTime) -> QString {
            if (FBackupFails)
                throw std::runtime_error("Ordner nicht beschreibbar");
            return FBackupPath;
        };
        steps.Notifier = &MakeNotifier();
        return steps;
    }
    void ListenForChanges() {
        App().AddListener([this](TKXChange change) { FChanges.push_back(change); });
    }
    int Count(TKXChange change) const {
        return static_cast<int>(std::count(FChanges.begin(), FChanges.end(), change));
    }

    int FSeriesRuns = 0;
    int FBooked = 0;
    bool FSeriesFails = false;
    bool FBackupFails = false;
    QString FBackupPath;
    std::vector<TKXChange> FChanges;
};

TEST_F(StartupTest, RetriesUntilTheContextHasStartedAndRunsOnce) {
    TKXStartupSteps steps = Steps();
    QueueStartupTasks(0, steps);
    // Several attempts may pass in this time; while the context has not started, none of them may
    // run a step.
    Spin(500);
    EXPECT_EQ(FSeriesRuns, 0);
    StartApp();
    ASSERT_TRUE(WaitFor([&] { return FSeriesRuns > 0; }));
    // Long enough for a leftover attempt to show up as a second run.
    Spin(500);
    EXPECT_EQ(FSeriesRuns, 1);
    EXPECT_TRUE(FNotifier->Started());
}

TEST_F(StartupTest, GivesUpAfterTheFiftiethAttemptWithTheLogLine) {
    // Attempts count from 0, so this begins with the last one allowed, and the test need not wait
    // through those before it.
    QueueStartupTasks(KStartupMaxAttempt - 1, Steps());
    ASSERT_TRUE(WaitFor([&] { return Logged("KX Start-Aufgaben: App nicht gestartet"); }));
    Spin(300);
    EXPECT_EQ(FSeriesRuns, 0);
    // Giving up must be final: another attempt would have logged the line again during the spin.
    EXPECT_EQ(LogLines().count("KX Start-Aufgaben: App nicht gestartet"), 1);
}

TEST_F(StartupTest, BookedSeriesAndAWrittenBackupAnnounceTheirChanges) {
    StartApp();
    // Stored before listening begins, so that anything this preparation announces is not counted.
    // The successful backup has to clear it.
    App().SetSetting("backup_auto_error", "alt");
    ListenForChanges();
    FBooked = 2;
    FBackupPath = QStringLiteral("/daten/Sicherungen/auto.zip");
    RunStartupTasks(Steps());
    EXPECT_TRUE(Logged("KX Start-Aufgaben: 2 Serienbuchungen"));
    EXPECT_TRUE(Logged("KX Start-Aufgaben: automatische Sicherung: /daten/Sicherungen/auto.zip"));
    // Two bookings lead to one announcement: it is made per run, not per booking.
    EXPECT_EQ(Count(chEntries), 1);
    EXPECT_EQ(Count(chSettings), 1);
    EXPECT_EQ(App().Setting("backup_auto_error"), "");

    FChanges.clear();
    FBooked = 0;
    FBackupPath.clear();
    // With nothing booked and no archive written, the results are still logged but no change is
    // announced, which spares listeners a useless refresh.
    RunStartupTasks(Steps());
    EXPECT_TRUE(Logged("KX Start-Aufgaben: 0 Serienbuchungen"));
    EXPECT_TRUE(Logged("KX Start-Aufgaben: automatische Sicherung: "));
    EXPECT_EQ(Count(chEntries), 0);
    EXPECT_EQ(Count(chSettings), 0);
}

TEST_F(StartupTest, FailingStepsAreLoggedAndTheLaterOnesStillRun) {
    StartApp();
    ListenForChanges();
    FSeriesFails = true;
    FBackupFails = true;
    RunStartupTasks(Steps());
    EXPECT_TRUE(Logged("KX Start-Aufgaben: Serien fehlgeschlagen: Unerwarteter Fehler: Serienfehler"));
    EXPECT_TRUE(Logged(
        "KX Start-Aufgaben: Sicherung fehlgeschlagen: Unerwarteter Fehler: Ordner nicht beschreibbar"));
    // The failure is kept in the settings as well as logged, and announced as a settings change. A
    // failed series step announces no change to the entries.
    EXPECT_EQ(App().Setting("backup_auto_error"), "Unerwarteter Fehler: Ordner nicht beschreibbar");
    EXPECT_EQ(Count(chSettings), 1);
    EXPECT_EQ(Count(chEntries), 0);
    // The notifier starts even though both steps before it threw.
    EXPECT_TRUE(FNotifier->Started());
}

TEST_F(StartupTest, TheProgramsOwnStepsWriteTheAutomaticBackupOnlyWithVehicles) {
    StartApp();
    ListenForChanges();
    // A value the run has to overwrite; otherwise the check of the version below could pass on a
    // setting left by something else.
    SetBackupAppVersion(QStringLiteral("0.0.0"));
    TKXStartupSteps steps = DefaultStartupSteps();
    // The real steps stay in place, but the notifier is replaced so that nothing reaches the
    // desktop.
    steps.Notifier = &MakeNotifier();
    RunStartupTasks(steps);
    EXPECT_EQ(BackupAppVersion(), "1.0.0");
    EXPECT_TRUE(Logged("KX Start-Aufgaben: 0 Serienbuchungen"));
    EXPECT_TRUE(Logged("KX Start-Aufgaben: automatische Sicherung: ")); // no vehicle, no archive
    EXPECT_EQ(Count(chSettings), 0);

    AddVehicle(QStringLiteral("Golf"));
    // The first run logged a line with the same text, and filter() matches parts of lines, so it
    // would be counted too.
    LogLines().clear();
    RunStartupTasks(steps);
    ASSERT_EQ(LogLines().filter("automatische Sicherung: ").size(), 1);
    // Splitting at ": " gives the prefix as part 0, the label as part 1 and the path from part 2
    // on. Everything to the end is kept, even if the path contains the separator.
    const QString path = LogLines().filter("automatische Sicherung: ")[0].section(": ", 2);
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    // Counted over both runs: the first wrote no archive and announced nothing, so the one change
    // belongs to the second.
    EXPECT_EQ(Count(chSettings), 1);
}

} // namespace
