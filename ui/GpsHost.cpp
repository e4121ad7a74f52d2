/*
 * Runs the portal import and the key check on a thread each and brings their outcome back to the
 * main thread. A fetch begins at TimerTick or a direct FetchNow, runs in the worker and comes back
 * through QueueToMain to FetchDone; CheckKeyAsync and CheckDone follow the same path. FRunning and
 * FChecking change on the main thread and keep a second run of the same kind from starting. The
 * two shared atomic flags are the way to cancel: Shutdown sets them first and then joins the
 * threads. The functions at the end turn stored settings and times into texts.
 */
#include "ui/GpsHost.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/TrakkorRows.h"
#include "online/TrakkorImport.h"
#include "ui/kit/Routines.h"

#include <QLocale>
#include <QTimeZone>
#include <QTimer>
#include <utility>
#include <vector>

namespace kx {

namespace {

// Five past two in the afternoon reads "2:05 PM" in English and "14:05" otherwise. The English
// locale is named so that AM and PM do not follow the system's language.
QString ClockText(const QDateTime& moment) {
    if (IsEnglish())
        return QLocale(QLocale::English).toString(moment.time(), QStringLiteral("h:mm AP"));
    return moment.time().toString(QStringLiteral("HH:mm"));
}

QString DateClockText(const QDateTime& moment) {
    return FormatDateOrDash(FromQDate(moment.date())) + QStringLiteral(", ") + ClockText(moment);
}

// The value goes in after the lookup, so "%s" must stand in the German key and in its translation:
// "Verbunden mit %s" with "Muster" gives "Connected to Muster".
QString Filled(const char* german, const QString& value) {
    return Tr(german).replace(QLatin1String("%s"), value);
}

} // namespace

// ---- life ---------------------------------------------------------------------------------------------

TKXGpsHost::TKXGpsHost()
    : FContext(std::make_unique<QObject>()), FStop(std::make_shared<std::atomic<bool>>(false)),
      FAbort(std::make_shared<std::atomic<bool>>(false)) {}

// A std::thread destroyed while still joinable ends the program, so both are joined here if the
// window has not done it.
TKXGpsHost::~TKXGpsHost() {
    Shutdown();
}

void TKXGpsHost::Start() {
    if (FStarted)
        return;
    FStarted = true;
    FTimer = new QTimer(FContext.get());
    FTimer->setInterval(KFirstTickMs);
    QObject::connect(FTimer, &QTimer::timeout, FContext.get(),
                     [this] { RunGuarded(nullptr, "GPS portal timer", [this] { TimerTick(); }); });
    FTimer->start();
}

void TKXGpsHost::Shutdown() {
    if (QTimer* timer = std::exchange(FTimer, nullptr))
        delete timer;
    FListeners.clear();
    // The running fetch and check see the cancel at their next question and their request in flight
    // ends at once; both threads are joined, so nothing of the portal import writes into a database
    // that the window closes next.
    FStop->store(true);
    // Both flags must be set before the join; otherwise it would wait until the import has run to
    // its natural end.
    FAbort->store(true);
    JoinThreads();
    // New flags instead of clearing the old ones: an executor or worker that still holds the old
    // pair stays cancelled, while a run after the next Start begins with false.
    FStop = std::make_shared<std::atomic<bool>>(false);
    FAbort = std::make_shared<std::atomic<bool>>(false);
    FStarted = false;
}

// Blocks the caller until both workers have returned. The joinable test is needed because join on
// a thread that was never started throws.
void TKXGpsHost::JoinThreads() {
    if (FFetchThread.joinable())
        FFetchThread.join();
    if (FCheckThread.joinable())
        FCheckThread.join();
}

bool TKXGpsHost::ContextReady() const {
    return TKXApp::Current().Started();
}

// The default executor is bound to the FAbort of this moment, so one made before a Shutdown stays
// aborted. One plugged in by SetHttp is not tied to the flag here.
TKXCloudHttp TKXGpsHost::Http() const {
    return FHttp ? FHttp : DefaultCloudHttp(FAbort);
}

// ---- timer --------------------------------------------------------------------------------------------

bool TKXGpsHost::TimerActive() const {
    return FTimer && FTimer->isActive();
}

int TKXGpsHost::TimerInterval() const {
    return FTimer ? FTimer->interval() : -1;
}

// Example: the first tick comes at 5 s; if a sync is running then, the next comes at 65 s; if that
// one fetches, the following one is 30 minutes later. Only the timer waits for a sync, a direct
// FetchNow does not ask for one.
void TKXGpsHost::TimerTick() {
    if (!FTimer)
        return;
    // Set before the checks, so each early return below leaves the normal interval in place, and
    // only the sync case shortens it.
    FTimer->setInterval(KTickMs);
    if (FRunning || !AutoFetchWanted())
        return;
    IKXSyncHost& sync = SyncHost();
    if (sync.Active() && sync.Status().Running) {
        FTimer->setInterval(KSyncRetryMs);
        return;
    }
    FetchNow(nullptr);
}

bool TKXGpsHost::AutoFetchWanted() {
    if (!ContextReady())
        return false;
    TKXStore& store = TKXApp::Current().Store();
    // Only a stored "0" turns the automatic fetch off; a missing setting counts as "1".
    if (GetSetting(store, QStringLiteral("trakkor.auto"), QStringLiteral("1")) == QLatin1String("0"))
        return false;
    if (!HasTrakkorKey(store))
        return false;
    return MappedTrakkorDeviceCount(store) > 0 || !TrakkorVehicleKeys(store).empty();
}

// ---- listeners ----------------------------------------------------------------------------------------

int TKXGpsHost::AddListener(TKXGpsListener listener) {
    // The counter only goes up, also across Shutdown, so a late RemoveListener with an old id
    // cannot hit a newer listener.
    FListeners[++FNextId] = std::move(listener);
    return FNextId;
}

void TKXGpsHost::RemoveListener(int id) {
    FListeners.erase(id);
}

void TKXGpsHost::Notify(TKXGpsEvent event) {
    // The round runs over a copy, because a listener may change FListeners during its call. The
    // copy also keeps a listener alive that removes itself, and one added during the round first
    // hears the next event.
    std::vector<std::pair<int, TKXGpsListener>> listeners(FListeners.begin(), FListeners.end());
    for (const auto& entry : listeners) {
        if (!FListeners.contains(entry.first))
            continue; // removed by an earlier listener of this round
        const TKXGpsListener& listener = entry.second;
        RunGuarded(nullptr, "GPS portal listener", [&] {
            if (listener)
                listener(event);
        });
    }
}

// ---- fetch --------------------------------------------------------------------------------------------

void TKXGpsHost::FetchNow(std::function<void(const TTrakkorRunResult&)> done) {
    if (FRunning || !ContextReady())
        return;
    // Assigning a new thread to one that is still joinable would end the program, so the finished
    // one is joined first.
    if (FFetchThread.joinable())
        FFetchThread.join(); // the last one has queued its result, so it is at its end
    // Store, executor, date and runner are taken here on the main thread, so a later SetRunner or
    // SetHttp does not touch this run. The store is held by reference and must outlive the thread.
    TKXStore& store = TKXApp::Current().Store();
    const TKXCloudHttp http = Http();
    const TDate today = TKXClock::Today();
    TRunner runner = FRunner ? FRunner : TRunner(RunTrakkorImport);
    const std::shared_ptr<std::atomic<bool>> stop = FStop;
    QObject* context = FContext.get();
    // Set before the event, so a listener already sees Running() and the first text, and a
    // FetchNow from within it returns at once.
    FRunning = true;
    FThreadActive = true;
    FProgress = Tr("Trakkor wird abgefragt …");
    Notify(gsStarted);
    FFetchThread = std::thread([this, &store, http, today, runner, stop, context, done] {
        TTrakkorRunResult result;
        try {
            result = runner(
                store, http,
                [this, context](const QString& text) {
                    // The runner calls this on the worker thread; FProgress and the listeners
                    // belong to the main thread, so the text is queued. One that arrives when no
                    // fetch runs is dropped.
                    QueueToMain(context, [this, text] {
                        if (!FRunning)
                            return;
                        FProgress = text;
                        Notify(gsProgress);
                    });
                },
                [stop] { return stop->load(); }, today);
        } catch (const std::exception& e) {
            result = TTrakkorRunResult();
            result.Ok = false;
            result.ErrorKind = geOther;
            result.Error = UserMessageOf(e);
        } catch (...) {
            result = TTrakkorRunResult();
            result.ErrorKind = geOther;
            result.Error = Tr("Unbekannter Fehler");
        }
        FThreadActive = false;
        QueueToMain(context, [this, result, done] { FetchDone(result, done); });
    });
}

void TKXGpsHost::FetchDone(const TTrakkorRunResult& result,
                           const std::function<void(const TTrakkorRunResult&)>& done) {
    FRunning = false;
    FLast = result;
    FHasLast = true;
    FProgress.clear();
    // Asks what was written, not whether the run succeeded: entries stored before a failure must
    // show up in the pages too.
    if (result.Total.Wrote() && ContextReady())
        TKXApp::Current().Changed(chEntries);
    Notify(gsDone);
    if (done)
        done(result);
}

// ---- key check ----------------------------------------------------------------------------------------

void TKXGpsHost::CheckKeyAsync(const QString& key, const QString& vehicleId,
                               std::function<void(bool ok, const QString& message)> done) {
    // Has its own flag and thread, so a key can be checked while a fetch runs.
    if (FChecking || !ContextReady())
        return;
    if (FCheckThread.joinable())
        FCheckThread.join();
    TKXStore& store = TKXApp::Current().Store();
    const TKXCloudHttp http = Http();
    TConnector connector = FConnector ? FConnector : TConnector(ConnectTrakkorKey);
    QObject* context = FContext.get();
    FChecking = true;
    // The same event as for a fetch; listeners tell the two apart by Running() and Checking().
    Notify(gsStarted);
    FCheckThread = std::thread([this, &store, http, connector, key, vehicleId, context, done] {
        bool ok = false;
        QString message;
        try {
            // The connector gets no cancel question; Shutdown reaches it through the abort flag of
            // the default executor. If it throws, ok stays false and the message carries the
            // reason.
            const TTrakkorMe me = connector(store, http, key, vehicleId);
            ok = true;
            message = me.CustomerName.isEmpty() ? Tr("Verbindung geprüft")
                                                : Filled("Verbunden mit %s", me.CustomerName);
        } catch (const std::exception& e) {
            message = UserMessageOf(e);
        } catch (...) {
            message = Tr("Unbekannter Fehler");
        }
        QueueToMain(context, [this, ok, message, done] { CheckDone(ok, message, done); });
    });
}

void TKXGpsHost::CheckDone(bool ok, const QString& message,
                           const std::function<void(bool, const QString&)>& done) {
    // Cleared before the listeners and done run, so either may start the next check.
    FChecking = false;
    Notify(gsChecked);
    if (done)
        done(ok, message);
}

// ---- texts --------------------------------------------------------------------------------------------

QString TKXGpsHost::TrakkorStatusText() {
    TKXStore& store = TKXApp::Current().Store();
    // The first case that fits wins: a missing key hides everything else, a running fetch hides
    // the last error, and an error hides the plain last time.
    if (!HasTrakkorKey(store))
        return Tr("Nicht verbunden – Fahrten aus Trakkor übernehmen");
    if (FRunning)
        return Tr("Abruf läuft …");
    const QString lastRun = GetSetting(store, QStringLiteral("trakkor.last_run"));
    if (!GetSetting(store, QStringLiteral("trakkor.last_error")).isEmpty())
        return Tr("Fehler beim letzten Abruf") + QStringLiteral(" · ") + TrakkorFetchTimeText(lastRun);
    if (!lastRun.isEmpty())
        return Filled("Verbunden · zuletzt %s", TrakkorFetchTimeText(lastRun));
    return Tr("Verbunden · noch nicht abgerufen");
}

QString TrakkorFetchTimeText(const QString& utcIso) {
    const QString text = utcIso.trimmed();
    if (text.isEmpty())
        return {};
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(text, Qt::ISODate);
    if (!moment.isValid())
        return {};
    // Only the meaning of the digits changes, not the digits: "2026-10-14T09:05:00" becomes 09:05
    // UTC and reads 11:05 on a device two hours ahead. A text with its own offset is left as it
    // is.
    if (moment.timeSpec() == Qt::LocalTime)
        moment.setTimeZone(QTimeZone::utc()); // a stamp without zone is UTC
    return DateClockText(moment.toLocalTime());
}

// Uses Central European time whatever the device's zone is, unlike TrakkorFetchTimeText, which
// follows the device.
QString TrakkorUnixTimeText(qint64 unix) {
    return DateClockText(UnixToCentralEuropean(unix));
}

TKXGpsHost& TheGpsHost() {
    static TKXGpsHost host;
    return host;
}

void RegisterGpsHostTexts() {
    // clang-format off
    RegisterTranslations({
        "Trakkor wird abgefragt …", "Contacting Trakkor …",
        "Verbunden mit %s", "Connected to %s",
        "Verbindung geprüft", "Connection checked",
        "Nicht verbunden – Fahrten aus Trakkor übernehmen", "Not connected – import trips from Trakkor",
        "Abruf läuft …", "Fetching …",
        "Fehler beim letzten Abruf", "Last fetch failed",
        "Verbunden · zuletzt %s", "Connected · last %s",
        "Verbunden · noch nicht abgerufen", "Connected · not fetched yet",
        "Unbekannter Fehler", "Unknown error",
    });
    // clang-format on
}

} // namespace kx
