/*
 * Turns due reminders and fuel price alarms into desktop notifications, all on the main thread
 * apart from one background price fetch. Application changes queue a Reschedule, which plans the
 * coming items and either hands them to a centre that can schedule or holds them and runs CatchUp,
 * which a timer then repeats. CatchUp presents what fell due between the stored check time and
 * now. CheckPrice starts a fetch in the thread pool, and its result returns through the event loop
 * to HandlePriceResult. What has to survive a restart is kept in application settings.
 */
#include "ui/Notify.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Errors.h"
#include "core/Lang.h"
#include "online/FuelFavorites.h"
#include "online/PriceAlarm.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QThreadPool>
#include <exception>

namespace kx {

namespace {

const QString KRemindersKey = QStringLiteral("notify_reminders");
// The names are stored as one text joined by commas, so an item name must not contain a comma or
// it would be cancelled as two names.
const QString KNamesKey = QStringLiteral("notify_names");
const QString KLastCheckKey = QStringLiteral("notify_last_check");
const QString KAlarmKey = QStringLiteral("fuel_alarm_notify");
const QString KAlarmSentKey = QStringLiteral("fuel_alarm_sent");

constexpr int KMaxScheduled = 60;
constexpr int KCatchUpMs = 60 * 1000;
constexpr int KPriceMs = 30 * 60 * 1000;
// Subtracted directly from a TDateTime, in which one unit is a day.
constexpr int KCatchUpDays = 3;
constexpr int KSummaryFrom = 4; // from this many items on, one summary instead

void LogLine(const QString& line) {
    qDebug().noquote() << line;
}

QString MessageOf(const std::exception_ptr& error) {
    return UserMessageOf(error);
}

// Runs f at an edge Qt calls (timer, queued call, listener, background task): what it raises is logged.
template <typename F>
void Guarded(const char* what, F&& f) {
    // Qt does not support exceptions passing through its event loop, so everything is caught here,
    // whatever its type.
    try {
        f();
    } catch (...) {
        LogLine(QStringLiteral("KX Mitteilungen: %1 fehlgeschlagen: %2")
                    .arg(QString::fromLatin1(what), MessageOf(std::current_exception())));
    }
}

// The getter looks up the current application on each call, so it must be used on the main thread
// and not carried into the price fetch.
TKXSettingGetter AppSettings() {
    return [](const QString& key, const QString& def) { return TKXApp::Current().Setting(key, def); };
}

// Started is tested first, because asking for support may wait on the bus for up to a second.
bool CenterReady(TKXNotifier& notifier) {
    return TKXApp::Current().Started() && notifier.NotificationsSupported();
}

std::unique_ptr<TKXNotifier>& CurrentNotifier() {
    static std::unique_ptr<TKXNotifier> notifier;
    return notifier;
}

} // namespace

TKXNotifier& TKXNotifier::Current() {
    auto& notifier = CurrentNotifier();
    if (!notifier) {
        notifier = std::make_unique<TKXNotifier>();
        // Qt runs this routine while the application object is being destroyed, when the
        // notifier's timers and bus connection can still be taken down in order.
        qAddPostRoutine(&TKXNotifier::FreeCurrent); // before the application object is gone
    }
    return *notifier;
}

void TKXNotifier::FreeCurrent() {
    CurrentNotifier().reset();
}

// The routine is registered only when the slot goes from empty to filled; replacing one notifier
// by another relies on the earlier registration. Filling it again after a null registers a second
// time, which does no harm since FreeCurrent on an empty slot does nothing.
void TKXNotifier::SetCurrent(std::unique_ptr<TKXNotifier> notifier) {
    const bool first = !CurrentNotifier();
    CurrentNotifier() = std::move(notifier);
    if (first && CurrentNotifier())
        qAddPostRoutine(&TKXNotifier::FreeCurrent);
}

bool TKXNotifier::HasNotificationCenter() {
    return Center().Available();
}

TKXNotifier::TKXNotifier(std::unique_ptr<IKXNotificationCenter> center, TKXProviderSource providers)
    : FCenter(std::move(center)), FProviders(std::move(providers)) {}

TKXNotifier::~TKXNotifier() {
    // The listener captures this, so it has to be removed before the members go.
    Stop();
}

// Created on demand, so that constructing a notifier does not yet touch the session bus.
IKXNotificationCenter& TKXNotifier::Center() {
    if (!FCenter)
        FCenter = NewDBusNotificationCenter();
    return *FCenter;
}

void TKXNotifier::Start() {
    if (!FListening) {
        // The listener only queues: a burst of changes leads to one planning run, and the
        // repository is not read in the middle of a change announcement.
        FListener = TKXApp::Current().AddListener([this](TKXChange change) {
            if (change == chVehicles || change == chReminders || change == chSettings ||
                change == chLanguage || change == chAll)
                QueueReschedule();
        });
        FListening = true;
    }
    if (!Center().CanSchedule()) {
        if (!FTimer) {
            FTimer = new QTimer(this);
            FTimer->setInterval(KCatchUpMs);
            connect(FTimer, &QTimer::timeout, this, [this] { Guarded("Nachholen", [this] { CatchUp(); }); });
        }
        FTimer->start();
    }
    Reschedule();
}

// A Reschedule that is already queued still runs after Stop; only destroying the notifier drops
// it.
void TKXNotifier::Stop() {
    if (FListening) {
        TKXApp::Current().RemoveListener(FListener);
        FListening = false;
    }
    if (FTimer)
        FTimer->stop();
}

void TKXNotifier::QueueReschedule() {
    if (FPending)
        return;
    FPending = true;
    QMetaObject::invokeMethod(
        this, [this] { Guarded("Planen", [this] { Reschedule(); }); }, Qt::QueuedConnection);
}

void TKXNotifier::Reschedule() {
    // Cleared before anything can return or raise. If it stayed set, QueueReschedule would ignore
    // every later change.
    FPending = false;
    if (!CenterReady(*this))
        return;
    TKXApp& app = TKXApp::Current();
    if (!RemindersEnabled()) {
        CancelScheduled();
        FHeld.clear();
        return;
    }
    std::vector<TKXNotifyItem> items =
        PlannedItems(app.Repo(), KNotifyHour, IsEnglish(), KMaxScheduled, TKXClock::Now());
    // FHeld only feeds ScheduledCount; CatchUp reads the due items afresh from the repository. It
    // is called here so that overdue items appear without waiting for the next timer tick.
    if (!Center().CanSchedule()) {
        FHeld = std::move(items);
        CatchUp();
        return;
    }
    CancelScheduled();
    FChannelDone = true; // the channel needs no preparation on the services the program knows
    QStringList names;
    for (const TKXNotifyItem& item : items) {
        Center().Schedule(item);
        names << item.Name;
    }
    // An empty plan needs no write, because CancelScheduled has already left the setting empty.
    if (!names.isEmpty())
        app.SetSetting(KNamesKey, names.join(QLatin1Char(',')));
}

// Works from the stored names and not from memory, so it also takes back what an earlier run of
// the program handed over.
void TKXNotifier::CancelScheduled() {
    TKXApp& app = TKXApp::Current();
    const QString names = app.Setting(KNamesKey);
    if (names.isEmpty())
        return;
    for (const QString& name : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
        Center().Cancel(name);
    app.SetSetting(KNamesKey, QString());
}

// Stores the local time together with its UTC offset, so the moment stays right when the time zone
// or summer time changes. A check at 10:00 with offset +02:00 reads back as 09:00 once the local
// offset is +01:00.
void TKXNotifier::StoreLastCheck(TDateTime now) {
    const QDateTime local = QFromDateTime(now);
    TKXApp::Current().SetSetting(KLastCheckKey,
                                 local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs));
}

void TKXNotifier::CatchUp() {
    TKXApp& app = TKXApp::Current();
    if (!app.Started() || !RemindersEnabled())
        return;
    const TDateTime now = TKXClock::Now();
    const QString stored = app.Setting(KLastCheckKey);
    if (stored.isEmpty()) {
        StoreLastCheck(now); // the first run shows nothing old
        return;
    }
    const QDateTime parsed = QDateTime::fromString(stored, Qt::ISODateWithMs);
    TDateTime since = parsed.isValid() ? DateTimeFromQ(parsed.toLocalTime()) : now;
    // Limits the look back after a long pause: with a last check ten days ago, the window starts
    // three days before now.
    since = std::max(since, now - KCatchUpDays);
    // After the clock was set back the stored time lies ahead of now. Nothing is shown and the
    // time is kept, so items already shown do not appear again.
    if (since >= now)
        return;
    const std::vector<TKXNotifyItem> items = ItemsBetween(app.Repo(), KNotifyHour, IsEnglish(), since, now);
    // Stored after the read, so a repository error leaves the old time and the next tick tries the
    // same window again; stored before presenting, so no item is shown twice if presenting fails.
    StoreLastCheck(now);
    // Three due items give three notifications, four give a single summary.
    if (static_cast<int>(items.size()) >= KSummaryFrom) {
        Center().Present(SummaryItem(items, IsEnglish()));
        return;
    }
    for (const TKXNotifyItem& item : items)
        Center().Present(item);
}

bool TKXNotifier::RemindersEnabled() {
    return TKXApp::Current().Setting(KRemindersKey, QStringLiteral("1")) == QLatin1String("1");
}

void TKXNotifier::SetRemindersEnabled(bool on) {
    TKXApp& app = TKXApp::Current();
    app.SetSetting(KRemindersKey, on ? QStringLiteral("1") : QStringLiteral("0"));
    // Moves the window's start to now, so that what fell due while reminders were off is not shown
    // afterwards.
    if (on)
        StoreLastCheck(TKXClock::Now());
    Reschedule();
}

bool TKXNotifier::NotificationsSupported() {
    return Center().Supported();
}

bool TKXNotifier::SendTestNotification() {
    if (!NotificationsSupported())
        return false;
    Center().Present(TestItem(IsEnglish(), TKXClock::Now()));
    return true;
}

// The number reflects the last planning run; items delivered since then are still counted until
// the next Reschedule.
int TKXNotifier::ScheduledCount() {
    if (!Center().CanSchedule())
        return static_cast<int>(FHeld.size());
    return static_cast<int>(
        TKXApp::Current().Setting(KNamesKey).split(QLatin1Char(','), Qt::SkipEmptyParts).size());
}

// ---- price alarm ---------------------------------------------------------------------------------

void TKXNotifier::StartPrice() {
    if (!FPriceTimer) {
        FPriceTimer = new QTimer(this);
        FPriceTimer->setInterval(KPriceMs);
        connect(FPriceTimer, &QTimer::timeout, this,
                [this] { Guarded("Preisalarm", [this] { CheckPrice(); }); });
    }
    FPriceTimer->start();
    // The timer first fires after a full interval, so the first check is made directly.
    CheckPrice();
}

bool TKXNotifier::FuelAlarmEnabled() {
    return TKXApp::Current().Setting(KAlarmKey, QStringLiteral("1")) == QLatin1String("1");
}

void TKXNotifier::SetFuelAlarmEnabled(bool on) {
    TKXApp::Current().SetSetting(KAlarmKey, on ? QStringLiteral("1") : QStringLiteral("0"));
    if (on)
        CheckPrice();
}

void TKXNotifier::CheckPrice() {
    TKXApp& app = TKXApp::Current();
    // The support test comes last because it may wait on the bus; the cheap tests before it spare
    // that wait.
    if (FPriceBusy || !app.Started() || !FuelAlarmEnabled() || !NotificationsSupported())
        return;
    const std::vector<TKXFavoriteStation> favorites = AlarmFavorites(TKXFuelFavorites::All(app.Store()));
    if (favorites.empty())
        return;
    // Settings, favourites and provider are read here on the main thread and captured by value, so
    // the background task uses neither the application context nor the notifier's members.
    const TKXSettingGetter settings = AppSettings();
    const bool demo = FuelDemoEnabled(settings);
    std::shared_ptr<IKXFuelPriceProvider> provider = FProviders ? FProviders(settings) : nullptr;

    FPriceBusy = true;
    // The notifier may be freed while the fetch runs. The task only passes this pointer along; it
    // is tested and used on the main thread, where the notifier is also destroyed.
    QPointer<TKXNotifier> self(this);
    try {
        QThreadPool::globalInstance()->start([self, provider, favorites, demo] {
            TKXFuelResult result;
            // An exception leaving the pool task would end the process, so it is turned into an
            // error result, which also makes sure that FPriceBusy is cleared.
            try {
                result = FetchAlarmPrices(provider, favorites);
            } catch (...) { // what FetchAlarmPrices cannot turn into a result (no memory ...)
                result = TKXFuelResult::Error(fpServer, 0, MessageOf(std::current_exception()));
            }
            // Posted to the application object and not to the notifier, which may no longer exist
            // when the fetch ends.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, result, favorites, demo] {
                    if (self)
                        self->HandlePriceResult(result, favorites, demo);
                },
                Qt::QueuedConnection);
        });
    } catch (...) {
        // Without a task no result comes back, and a flag left set would block all later checks.
        FPriceBusy = false;
        throw;
    }
}

void TKXNotifier::HandlePriceResult(const TKXFuelResult& result,
                                    const std::vector<TKXFavoriteStation>& favorites, bool demo) {
    // Cleared first, so that a failed fetch or an error below does not prevent the next check.
    FPriceBusy = false;
    Guarded("Preisalarm", [&] {
        TKXApp& app = TKXApp::Current();
        // The alarm may have been switched off while the fetch was running; its result is then
        // dropped.
        if (!app.Started() || !result.Ok() || !FuelAlarmEnabled())
            return;
        QString sent;
        const std::vector<TKXPriceAlarmHit> hits =
            AlarmHits(favorites, result.Stations, app.Setting(KAlarmSentKey), demo || result.IsDemo,
                      IsEnglish(), TKXClock::Today(), sent);
        if (hits.empty())
            return;
        // Recorded before presenting, so a failure while showing does not make the same alarm come
        // again at the next check.
        app.SetSetting(KAlarmSentKey, sent);
        for (const TKXPriceAlarmHit& hit : hits) {
            TKXNotifyItem item;
            item.Name = hit.Name;
            item.Title = hit.Title;
            item.Body = hit.Body;
            item.FireAt = TKXClock::Now();
            Center().Present(item);
            LogLine(QStringLiteral("KX Preisalarm: ") + hit.Body);
        }
    });
}

} // namespace kx
