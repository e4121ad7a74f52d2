/*
 * The host owns the sync engine and stands between it, the application's change events and the
 * pages that listen. Local data changes become delayed runs, while engine events go out to the
 * listeners through Notify. Slow actions run on background threads and post their results back
 * with QueueToMain, where a token tells whether the engine they used is still current. Set-up work
 * and restores happen between Pause and Resume, which nest. Shutdown must join the threads before
 * it frees the engine, because they hold plain pointers to it.
 */
#include "ui/SyncHost.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Errors.h"
#include "core/SyncLedger.h"
#include "reports/Backup.h"
#include "sync/CloudConfig.h"
#include "sync/CloudRegister.h"
#include "sync/OAuthSignIn.h"
#include "ui/kit/Routines.h"

#include <QTimer>
#include <chrono>

namespace kx {

namespace {

constexpr int KAutoMinutes = 15;
constexpr int KChangeDelaySec = 30;
constexpr int KShutdownWaitMs = 2000;
constexpr int KPauseWaitMs = 60000;
constexpr int KDevicesMaxAgeSec = 60;
constexpr int KFinalTickMs = 100;
constexpr auto KFinalRetry = std::chrono::milliseconds(100);

} // namespace

// FContext is the guard object for queued work: once it is destroyed with the host, results still
// in the queue are dropped.
TKXSyncHost::TKXSyncHost() : FContext(std::make_unique<QObject>()) {}

TKXSyncHost::~TKXSyncHost() {
    Shutdown();
}

// ---- start and shut-down ----------------------------------------------------------------------------

void TKXSyncHost::Start() {
    if (FEngine)
        return;
    try {
        // The engine is built in a local and moved to FEngine only after Reload succeeds. A
        // failure therefore leaves FEngine null, which the other methods take as "no sync", and a
        // later Start can try again.
        auto engine = std::make_unique<TKXSyncEngine>(TKXApp::Current().Store());
        engine->SetEventsInMainThread(true);
        engine->SetOnStatus([this](const TKXSyncStatus&) { Notify(seStatus); });
        engine->SetOnProgress([this](const TKXSyncProgress& progress) {
            FProgress = progress;
            Notify(seProgress);
        });
        engine->SetOnRemoteChanges([this](const QStringList&) {
            // Announcing what another device sent must not schedule a run of its own.
            FApplyingRemote = true;
            try {
                TKXApp::Current().Changed(chAll);
            } catch (...) {
                // If the flag stayed set after an exception, DataChanged would ignore local
                // changes from then on.
                FApplyingRemote = false;
                throw;
            }
            FApplyingRemote = false;
        });
        if (FEngineSetup)
            FEngineSetup(*engine);
        engine->Reload();
        FEngine = std::move(engine);
    } catch (const std::exception& e) {
        qWarning("KX Sync: the sync host could not start: %s", e.what());
        return;
    }
    // Only the token's lifetime matters, not its value. Background actions keep a weak_ptr to it
    // and discard their result once it has expired.
    FEngineToken = std::make_shared<int>(0);
    FAppListener = TKXApp::Current().AddListener([this](TKXChange change) { DataChanged(change); });
    FHasAppListener = true;
    // A restore is bracketed by these two hooks. The engine reloads before Resume, so automatic
    // sync doesn't start again on the state from before the restore.
    BeforeRestoreHook = [this] { Pause(); };
    AfterRestoreHook = [this] {
        if (FEngine)
            FEngine->Reload();
        Resume();
        Notify(seStatus);
    };
    if (Enabled())
        StartAutoSync();
}

void TKXSyncHost::Shutdown() {
    StopFinal();
    if (FHasAppListener) {
        TKXApp::Current().RemoveListener(FAppListener);
        FHasAppListener = false;
    }
    BeforeRestoreHook = nullptr;
    AfterRestoreHook = nullptr;
    FListeners.clear();
    if (!FEngine)
        return;
    FEngineToken.reset(); // results of background work still on their way are dropped
    FEngine->SetOnStatus(nullptr);
    FEngine->SetOnProgress(nullptr);
    FEngine->SetOnRemoteChanges(nullptr);
    FEngine->Cancel();
    // The wait is bounded, so a slow run can't hold up this step for more than 2 seconds; the
    // joins below have no such limit.
    FEngine->WaitIdle(KShutdownWaitMs);
    // Set before the second Cancel: when the cancelled SyncNow returns, the final thread finds the
    // flag and leaves its loop instead of retrying.
    if (FFinalStop)
        FFinalStop->store(true);
    // Everything that uses the engine ends before it goes: the final run and the background actions
    // were cancelled above; the engine's destructor aborts a transfer still in flight and joins its own
    // threads, so no thread touches the database once the window closes it.
    FEngine->Cancel();
    JoinBackground();
    StopAutoSync();
    FEngine.reset();
    FDevices.clear();
    FDevicesLoad = dlNone;
    // Results dropped through the token never reach their EndBusy or Resume, so the counters must
    // be zeroed here. Otherwise a later Start would find the host still busy or paused.
    FBusy = 0;
    FBusyText.clear();
    FPaused = 0;
}

// Finished threads stay in FBackground until they are joined here. Destroying a std::thread that
// is still joinable would terminate the program.
void TKXSyncHost::JoinBackground() {
    if (FFinalThread.joinable())
        FFinalThread.join();
    for (std::thread& thread : FBackground)
        if (thread.joinable())
            thread.join();
    FBackground.clear();
}

// ---- status and listeners ---------------------------------------------------------------------------

TKXSyncStatus TKXSyncHost::Status() {
    if (!FEngine)
        return TKXSyncStatus();
    return FEngine->Status();
}

bool TKXSyncHost::Enabled() {
    return FEngine && FEngine->Status().Enabled;
}

int TKXSyncHost::AddListener(TKXSyncListener listener) {
    // Ids count up and aren't handed out again, so a late RemoveListener with an old id can't
    // remove a newer listener.
    FListeners[++FNextId] = std::move(listener);
    return FNextId;
}

void TKXSyncHost::RemoveListener(int id) {
    FListeners.erase(id);
}

void TKXSyncHost::Notify(TKXSyncEvent event) {
    // A listener may add or remove listeners while it is called: call a copy.
    std::vector<TKXSyncListener> listeners;
    listeners.reserve(FListeners.size());
    for (const auto& [id, listener] : FListeners)
        listeners.push_back(listener);
    // Since the round works on the copy, a listener removed by an earlier one is still called this
    // once, and a newly added one first hears the next event. Each failure is caught on its own so
    // the rest are still told.
    for (const TKXSyncListener& listener : listeners) {
        try {
            if (listener)
                listener(event);
        } catch (const std::exception& e) {
            qWarning("KX Sync: a sync listener failed: %s", e.what());
        } catch (...) {
            qWarning("KX Sync: a sync listener failed");
        }
    }
}

void TKXSyncHost::DataChanged(int change) {
    if (FApplyingRemote || !FEngine || FPaused > 0)
        return;
    // These kinds of change don't request a run; the others do, after 30 seconds.
    if (change == chCurrentVehicle || change == chSettings || change == chLanguage)
        return;
    if (Enabled())
        RequestRun(KChangeDelaySec);
}

// ---- the engine's worker ------------------------------------------------------------------------------

void TKXSyncHost::StartAutoSync() {
    if (FEngine)
        FEngine->StartAuto(KAutoMinutes);
}

void TKXSyncHost::StopAutoSync() {
    if (FEngine)
        FEngine->StopAuto();
}

void TKXSyncHost::RequestRun(int delaySec) {
    if (FEngine)
        FEngine->RequestSync(delaySec);
}

void TKXSyncHost::Pause() {
    // Counted even without an engine, so that the matching Resume stays balanced.
    ++FPaused;
    if (!FEngine)
        return;
    FEngine->Cancel();
    StopAutoSync();
    // The automatic worker can begin another run between the first Cancel and its stop; this
    // second Cancel catches it before the wait of up to 60 seconds.
    FEngine->Cancel();
    FEngine->WaitIdle(KPauseWaitMs);
}

void TKXSyncHost::Resume() {
    if (FPaused < 1)
        return; // one Resume too many changes nothing
    // After two Pauses the first Resume goes from 2 to 1 and changes nothing else. The second
    // reaches 0 and restarts automatic sync if sync is enabled.
    --FPaused;
    if (FPaused < 1 && Enabled())
        StartAutoSync();
}

void TKXSyncHost::SyncNowAsync() {
    if (FEngine)
        FEngine->SyncAsync();
}

bool TKXSyncHost::HasPending() {
    if (!FEngine)
        return false;
    try {
        TKXSyncLedger ledger(FEngine->Store());
        return ledger.OutboxMax() > 0;
    } catch (const std::exception&) {
        // An unreadable ledger counts as nothing pending, so WantsFinalSync answers false rather
        // than delaying the exit with an error.
        return false;
    }
}

// ---- set-up operations -------------------------------------------------------------------------------

template <class Op>
auto TKXSyncHost::Paused(Op op) {
    Pause();
    struct TResume {
        TKXSyncHost* Host;
        ~TResume() { Host->Resume(); }
    } resume{this};
    return op(*FEngine);
}

void TKXSyncHost::AfterSetup(bool clearDevices) {
    // LoadDevices trusts the age of its list only in the state dlLoaded, so dlNone makes the next
    // call fetch again even within 60 seconds. With clearDevices false the old list stays readable
    // until then.
    FDevicesLoad = dlNone;
    if (clearDevices)
        FDevices.clear();
    Notify(seStatus);
}

QString TKXSyncHost::SetupNew(const QString& provider) {
    // When the engine throws, the exception passes on to the caller after the resume, and
    // AfterSetup is skipped. The other set-up operations built on Paused behave the same way.
    const QString code = Paused([&](TKXSyncEngine& engine) { return engine.SetupNew(provider); });
    AfterSetup(true);
    return code;
}

void TKXSyncHost::JoinWithCode(const QString& code, const QString& provider) {
    Paused([&](TKXSyncEngine& engine) { engine.JoinWithCode(code, provider); });
    AfterSetup(true);
}

void TKXSyncHost::Disable() {
    Paused([](TKXSyncEngine& engine) { engine.Disable(); });
    AfterSetup(true);
}

QString TKXSyncHost::ChangeCode() {
    const QString code = Paused([](TKXSyncEngine& engine) { return engine.ChangeCode(); });
    AfterSetup(true);
    return code;
}

void TKXSyncHost::AcceptMove() {
    Paused([](TKXSyncEngine& engine) { engine.AcceptMove(); });
    AfterSetup(false);
}

void TKXSyncHost::SetDeviceName(const QString& name) {
    FEngine->SetDeviceName(name);
    RequestRun(0);
    Notify(seStatus);
}

std::vector<TKXSyncRun> TKXSyncHost::History() {
    return FEngine ? FEngine->History() : std::vector<TKXSyncRun>();
}

// ---- background actions ------------------------------------------------------------------------------

void TKXSyncHost::BeginBusy() {
    ++FBusy;
    Notify(seBusy);
}

void TKXSyncHost::EndBusy() {
    // Actions may overlap, so the text is cleared only when the last one ends. The clamp keeps a
    // surplus call from driving the count below zero.
    FBusy = std::max(0, FBusy - 1);
    if (FBusy == 0)
        FBusyText.clear();
    Notify(seBusy);
}

void TKXSyncHost::LoadDevices(bool force) {
    if (!FEngine || FDevicesLoad == dlLoading || !Enabled())
        return;
    // A list fetched at 12:00:00 is reused at 12:00:59 and counts as stale from 12:01:00. After a
    // failed load the state isn't dlLoaded, so the next call tries again whatever the age.
    const bool stale = !FDevicesAt.isValid() || FDevicesAt.secsTo(TKXClock::NowUtc()) >= KDevicesMaxAgeSec;
    if (!force && FDevicesLoad == dlLoaded && !stale)
        return;
    // Set before the thread starts, so a second call returns at the check above, even with force.
    FDevicesLoad = dlLoading;
    Notify(seDevices);
    // The plain pointer stays valid in the thread because Shutdown joins the background threads
    // before it resets FEngine.
    TKXSyncEngine* engine = FEngine.get();
    std::weak_ptr<int> token = FEngineToken;
    FBackground.emplace_back([this, engine, token] {
        std::vector<TKXSyncDevice> devices;
        QString failure;
        bool ok = true;
        try {
            devices = engine->Devices();
        } catch (const std::exception& e) {
            ok = false;
            failure = UserMessageOf(e);
        }
        // The thread touches only its own locals and the engine; the host's fields are written in
        // this queued part, on the main thread.
        QueueToMain(FContext.get(), [this, token, ok, devices = std::move(devices), failure] {
            if (token.expired())
                return; // the host shut down or started another engine
            if (ok) {
                FDevices = devices;
                FDevicesLoad = dlLoaded;
                FDevicesError.clear();
            } else {
                FDevicesLoad = dlFailed;
                FDevicesError = failure;
            }
            FDevicesAt = TKXClock::NowUtc();
            Notify(seDevices);
        });
    });
}

void TKXSyncHost::RemoveDeviceAsync(const QString& deviceId,
                                    std::function<void(bool ok, const QString& message)> done) {
    if (!FEngine)
        return;
    BeginBusy();
    TKXSyncEngine* engine = FEngine.get();
    std::weak_ptr<int> token = FEngineToken;
    FBackground.emplace_back([this, engine, token, deviceId, done = std::move(done)] {
        bool ok = true;
        QString message;
        try {
            engine->RemoveDevice(deviceId);
        } catch (const std::exception& e) {
            ok = false;
            message = UserMessageOf(e);
        }
        QueueToMain(FContext.get(), [this, token, ok, message, done] {
            if (token.expired())
                return;
            EndBusy();
            if (done)
                done(ok, message);
            // The list is fetched again after a failed removal too, so it shows what the engine
            // really reports.
            LoadDevices(true);
        });
    });
}

void TKXSyncHost::SwitchProviderAsync(const QString& kind,
                                      std::function<void(const TKXSyncResult& result)> done) {
    if (!FEngine)
        return;
    // This pause outlives the method: the queued result below resumes, or Shutdown resets the
    // count when that result is dropped.
    Pause();
    BeginBusy();
    TKXSyncEngine* engine = FEngine.get();
    std::weak_ptr<int> token = FEngineToken;
    FBackground.emplace_back([this, engine, token, kind, done = std::move(done)] {
        TKXSyncResult result;
        try {
            result = engine->SwitchProvider(kind);
        } catch (const std::exception& e) {
            // An exception is turned into an error result, so done has a single form of failure to
            // handle.
            result = TKXSyncResult();
            result.Status = TKXSyncState::ssError;
            result.Ok = false;
            result.Message = UserMessageOf(e);
        }
        QueueToMain(FContext.get(), [this, token, result, done] {
            if (token.expired())
                return;
            // The busy state and the pause end before done is called, so the callback may start a
            // new action from a settled host.
            EndBusy();
            Resume();
            FDevicesLoad = dlNone;
            Notify(seStatus);
            if (done)
                done(result);
        });
    });
}

// ---- storage kinds and sign-in -----------------------------------------------------------------------

bool TKXSyncHost::ProviderAvailable(const QString& kind) const {
    if (kind == QLatin1String("velteric"))
        return true;
    // A sign-in service is offered only when this program is configured for it.
    if (IsOAuthKind(kind))
        return OAuthConfigured(kind);
    return false; // the folder kind is a tool of tests and development only
}

bool TKXSyncHost::NeedsSignIn(const QString& kind) const {
    return IsOAuthKind(kind) && !OAuthSignedIn(kind);
}

void TKXSyncHost::EnsureSignedIn(const QString& kind, std::function<void()> onOk,
                                 std::function<void(const QString& message)> onFail) {
    // When no sign-in is needed, onOk runs at once, before this method returns. Callers must be
    // ready for both this direct call and the later one from the sign-in.
    if (!NeedsSignIn(kind)) {
        if (onOk)
            onOk();
        return;
    }
    StartOAuthSignIn(kind,
                     [onOk = std::move(onOk), onFail = std::move(onFail)](bool ok, const QString& message) {
                         if (ok && onOk)
                             onOk();
                         else if (!ok && onFail)
                             onFail(message);
                     });
}

// ---- final sync --------------------------------------------------------------------------------------

bool TKXSyncHost::WantsFinalSync() {
    if (!Enabled() || !HasPending())
        return false;
    QString reason;
    // The reason is needed only to make the call; the caller just learns yes or no.
    return FEngine->SyncAllowed(reason);
}

void TKXSyncHost::FinalSync(int limitMs, std::function<void()> done) {
    StopFinal();
    // If an earlier final sync was still being polled, its callback is replaced here and won't be
    // called.
    FFinalDone = std::move(done);
    if (!FEngine) {
        std::function<void()> call = std::move(FFinalDone);
        FFinalDone = nullptr;
        if (call)
            call();
        return;
    }
    // Assigning a new thread to one that is still joinable would terminate the program, so the
    // earlier one is joined first.
    if (FFinalThread.joinable())
        FFinalThread.join();
    // Each run gets fresh flags, and the thread holds its own shared references, so it can't
    // signal or be stopped through those of another run.
    FFinalFinished = std::make_shared<std::atomic<int>>(0);
    FFinalStop = std::make_shared<std::atomic<bool>>(false);
    FFinalDeadline = TKXClock::NowUtc().addMSecs(limitMs);
    FFinalThread = std::thread([engine = FEngine.get(), finished = FFinalFinished, stop = FFinalStop] {
        for (;;) {
            const TKXSyncResult result = engine->SyncNow();
            // ssRunning is the one answer that leads to another try, 100 ms later; any other
            // result, good or bad, ends the loop. The flag is read again after the sleep so that a
            // stop during it doesn't begin one more run.
            if (result.Status != TKXSyncState::ssRunning || stop->load())
                break;
            std::this_thread::sleep_for(KFinalRetry);
            if (stop->load())
                break;
        }
        finished->exchange(1);
    });
    FFinalTimer = new QTimer();
    FFinalTimer->setInterval(KFinalTickMs);
    QObject::connect(FFinalTimer, &QTimer::timeout, FFinalTimer,
                     [this] { RunGuarded(nullptr, "final sync", [this] { FinalTick(); }); });
    FFinalTimer->start();
}

void TKXSyncHost::FinalTick() {
    const bool finished = FFinalFinished && FFinalFinished->load() != 0;
    // Polled every 100 ms, so a limit of 5000 ms ends at the first tick at or after the deadline,
    // or earlier once the thread reports that it has finished.
    if (!finished && TKXClock::NowUtc() < FFinalDeadline)
        return;
    if (!finished) {
        // At the deadline the thread is told to stop but isn't waited for, so done isn't held up.
        // The join comes later, in Shutdown or the next FinalSync.
        FFinalStop->store(true);
        if (FEngine)
            FEngine->Cancel();
    }
    FFinalTimer->stop();
    std::function<void()> done = std::move(FFinalDone);
    FFinalDone = nullptr;
    QTimer* timer = FFinalTimer;
    // This code runs inside the timer's own timeout signal, so freeing the timer and calling done
    // are left to a later turn of the event loop.
    QueueToMain(FContext.get(), [this, timer, done] {
        // StopFinal may have run in the meantime and already released this timer, or a new
        // FinalSync may have set its own. Only a timer that is still current is cleared here,
        // while done is called either way.
        if (FFinalTimer == timer) {
            FFinalTimer = nullptr;
            timer->deleteLater();
        }
        if (done)
            done();
    });
}

// Ends only the polling: the thread keeps running, and a callback still stored is not called.
void TKXSyncHost::StopFinal() {
    if (FFinalTimer) {
        FFinalTimer->stop();
        FFinalTimer->deleteLater();
        FFinalTimer = nullptr;
    }
}

TKXSyncHost& TheSyncHost() {
    // Created on first use; its destructor calls Shutdown, which does little if the host was
    // already shut down.
    static TKXSyncHost host;
    return host;
}

} // namespace kx
