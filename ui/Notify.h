#pragma once
// KX.UI.Notify: the notifier that shows the deadline notifications and the price alarms through the
// notification centre, and the start-up tasks that start it.

#include "core/Dates.h"
#include "core/Repo.h"
#include "logic/Notify.h"
#include "online/FuelPrices.h"
#include "ui/NotificationCenter.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace kx {

// Shows the deadline notifications and the price alarms. Reads the application context
// (TKXApp::Current) and listens to its changes while started. Where the centre delivers at a time by
// itself, the next 60 items are handed to it and their names kept in the setting notify_names; where
// it cannot (the freedesktop service), the notifier holds the next 60 items itself and a 60-second
// timer shows what fell due since the last check (setting notify_last_check), also what fell due while
// the program was closed, up to three days back: notifications appear only while the program runs.
// Main thread only; the one background step is the price fetch, whose result comes back queued.
// No exception leaves a timer, queued call or listener: it is logged.
class TKXNotifier : public QObject {
    Q_OBJECT
public:
    // Chooses the price source from the settings (FuelPriceProvider by default).
    using TKXProviderSource = std::function<std::shared_ptr<IKXFuelPriceProvider>(const TKXSettingGetter&)>;

    // The program's notifier on the session bus, made on first use; FreeCurrent ends it.
    static TKXNotifier& Current();
    static void FreeCurrent();
    // Makes notifier the program's notifier (tests give it a centre of their own); null frees it.
    static void SetCurrent(std::unique_ptr<TKXNotifier> notifier);

    // center: none = the freedesktop service on the session bus, made on first use.
    explicit TKXNotifier(std::unique_ptr<IKXNotificationCenter> center = nullptr,
                         TKXProviderSource providers = FuelPriceProvider);
    ~TKXNotifier() override;

    // Registers the change listener once, starts the catch-up timer where the centre cannot schedule,
    // then Reschedule.
    void Start();
    // Removes the listener and stops the catch-up timer; the price timer goes on.
    void Stop();
    bool Started() const { return FListening; }
    // One Reschedule on the main thread soon; further calls before it runs are absorbed.
    void QueueReschedule();
    // Plans the items anew (nothing before the context has started or without a supported centre).
    // The new items are planned before the old ones are taken back, so a planning error keeps them.
    // Raises what the repository raises.
    void Reschedule();
    // Shows what fell due since the last check (see the class comment); the first check only stores
    // its time. Raises what the repository raises.
    void CatchUp();

    // The platform has a notification centre (see IKXNotificationCenter::Available).
    bool HasNotificationCenter();
    bool RemindersEnabled();
    // Stores the switch; switching on also stores the check time now; then Reschedule.
    void SetRemindersEnabled(bool on);
    bool NotificationsSupported();
    // Shows the test notification at once when supported.
    bool SendTestNotification();
    // Scheduled notifications: the names in notify_names where the centre schedules, else the items
    // the notifier holds for its own timer.
    int ScheduledCount();

    // Creates the 30-minute price timer once, starts it and checks at once.
    void StartPrice();
    // Starts one background price fetch for the favourites with an alarm when none runs, the context
    // has started, the alarm is on and the centre is supported.
    void CheckPrice();
    bool PriceBusy() const { return FPriceBusy; }
    bool FuelAlarmEnabled();
    void SetFuelAlarmEnabled(bool on);

    IKXNotificationCenter& Center();

private:
    void HandlePriceResult(const TKXFuelResult& result, const std::vector<TKXFavoriteStation>& favorites,
                           bool demo);
    void CancelScheduled();
    void StoreLastCheck(TDateTime now);

    std::unique_ptr<IKXNotificationCenter> FCenter;
    TKXProviderSource FProviders;
    QTimer* FTimer = nullptr; // 60-second catch-up timer; only where the centre cannot schedule
    int FListener = 0;
    bool FListening = false;
    bool FPending = false;
    bool FChannelDone = false;
    QTimer* FPriceTimer = nullptr;
    bool FPriceBusy = false;
    std::vector<TKXNotifyItem> FHeld; // the next items, where the centre cannot schedule
};

// ---- start-up tasks ------------------------------------------------------------------------------

// The steps of the start-up tasks that may be replaced (tests replace them).
struct TKXStartupSteps {
    std::function<int(TKXRepo&, TDate)> BookSeries;
    // The automatic backup when due (store, now); the path written, empty when none.
    std::function<QString(TKXStore&, TDateTime)> AutoBackup;
    TKXNotifier* Notifier = nullptr; // none: TKXNotifier::Current()
};
// The program's own steps: RunDueSeries, AutoBackupIfDue every 7 days keeping 10 archives in the
// default folder, the program's notifier.
TKXStartupSteps DefaultStartupSteps();

inline constexpr int KStartupRetryMs = 200;
inline constexpr int KStartupMaxAttempt = 50;

// Queues the first attempt of the start-up tasks. Called once by the main window.
void StartStartupTasks();
// Queues attempt number attempt, to run on the main thread no sooner than 200 ms later: it runs the
// tasks when the context has started, else queues the next attempt, up to the attempt numbered 50,
// after which it logs "KX Start-Aufgaben: App nicht gestartet" and gives up.
void QueueStartupTasks(int attempt, TKXStartupSteps steps = DefaultStartupSteps());
// Runs the tasks once: set the version text backups record ("1.0.0"), book the due series, the automatic
// backup, start the notifier and the price alarm. Each step catches and logs its failure and the next one
// runs.
void RunStartupTasks(const TKXStartupSteps& steps = DefaultStartupSteps());

} // namespace kx
