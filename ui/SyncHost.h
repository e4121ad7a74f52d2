#pragma once
// The sync host: the window's owner of the one sync engine. It turns data changes into delayed sync
// requests, runs the automatic sync every 15 minutes while sync is enabled, fans the engine's events
// out to listeners on the main thread, wraps the engine's set-up operations (pausing the automatic
// sync around them), runs device list, device removal and storage switch in the background, and runs
// the final sync when the program closes. Main thread only.

#include "sync/SyncEngine.h"
#include "ui/Hosts.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

class QObject;
class QTimer;

namespace kx {

enum TKXDevicesLoad { dlNone, dlLoading, dlLoaded, dlFailed };

class TKXSyncHost : public IKXSyncHost {
public:
    TKXSyncHost();
    ~TKXSyncHost() override;
    TKXSyncHost(const TKXSyncHost&) = delete;
    TKXSyncHost& operator=(const TKXSyncHost&) = delete;

    // Creates the engine on the application's store, wires its events, listens to data changes,
    // installs the restore hooks and starts the automatic sync when sync is enabled. Nothing when an
    // engine exists; a failure to create or load the engine leaves the host inactive.
    void Start() override;
    // Unwires everything, cancels a run and frees the engine, which aborts a transfer in flight and joins
    // its threads, so nothing of sync touches the database after this. Again is harmless.
    void Shutdown() override;
    bool Active() override { return FEngine != nullptr; }
    // The engine's status; "off" without engine.
    TKXSyncStatus Status() override;
    int AddListener(TKXSyncListener listener) override;
    void RemoveListener(int id) override;
    // An engine exists, sync is enabled and allowed, and changes wait in the outbox.
    bool WantsFinalSync() override;
    // Runs sync until a run was not blocked by another one (retrying every 100 ms) and calls done on
    // the main thread on the first 100 ms tick after it returned, or after limitMs (the run is then
    // cancelled and not waited for).
    void FinalSync(int limitMs, std::function<void()> done) override;

    TKXSyncEngine* Engine() const { return FEngine.get(); }
    const TKXSyncProgress& Progress() const { return FProgress; }

    // Nestable; automatic sync and change requests are off while paused. Pause waits up to 60 s for a
    // running sync to end.
    void Pause();
    void Resume();
    int PauseDepth() const { return FPaused; }
    // A run in the background; nothing without engine.
    void SyncNowAsync();
    // Changes wait in the outbox.
    bool HasPending();

    // The set-up operations: paused around the engine's call; its exceptions pass on.
    QString SetupNew(const QString& provider);
    void JoinWithCode(const QString& code, const QString& provider);
    void Disable();
    QString ChangeCode();
    void AcceptMove();
    void SetDeviceName(const QString& name);
    std::vector<TKXSyncRun> History();

    // Loads the device list in the background when forced, not loaded, or 60 s old.
    void LoadDevices(bool force);
    const std::vector<TKXSyncDevice>& Devices() const { return FDevices; }
    TKXDevicesLoad DevicesLoad() const { return FDevicesLoad; }
    const QString& DevicesError() const { return FDevicesError; }
    // Removes another device in the background; done(ok, message) on the main thread, then the list
    // is reloaded. Without engine nothing happens.
    void RemoveDeviceAsync(const QString& deviceId,
                           std::function<void(bool ok, const QString& message)> done);
    // Moves the space to another storage kind in the background (paused meanwhile).
    void SwitchProviderAsync(const QString& kind, std::function<void(const TKXSyncResult& result)> done);
    bool IsBusy() const { return FBusy > 0; }

    // The maker's cloud always; a cloud drive when this build is registered with it; nothing else.
    bool ProviderAvailable(const QString& kind) const;
    // A cloud drive that is not signed in.
    bool NeedsSignIn(const QString& kind) const;
    // Runs the browser sign-in when needed, then onOk, or onFail with the message.
    void EnsureSignedIn(const QString& kind, std::function<void()> onOk,
                        std::function<void(const QString& message)> onFail);

    // Called with every engine the host creates, before it is loaded (tests plug stores and clocks in).
    void SetEngineSetup(std::function<void(TKXSyncEngine&)> setup) { FEngineSetup = std::move(setup); }

protected:
    // The engine's worker, as the host drives it (tests see the calls).
    virtual void StartAutoSync();
    virtual void StopAutoSync();
    virtual void RequestRun(int delaySec);

private:
    void Notify(TKXSyncEvent event);
    void DataChanged(int change);
    bool Enabled();
    void BeginBusy();
    void EndBusy();
    void AfterSetup(bool clearDevices);
    template <class Op>
    auto Paused(Op op);
    void FinalTick();
    void StopFinal();
    void JoinBackground();

    // Queued results are dropped once the host is gone.
    std::unique_ptr<QObject> FContext;
    std::unique_ptr<TKXSyncEngine> FEngine;
    std::function<void(TKXSyncEngine&)> FEngineSetup;
    std::map<int, TKXSyncListener> FListeners;
    int FNextId = 0;
    TKXSyncProgress FProgress;
    int FAppListener = 0;
    bool FHasAppListener = false;
    bool FApplyingRemote = false;
    std::vector<TKXSyncDevice> FDevices;
    TKXDevicesLoad FDevicesLoad = dlNone;
    QString FDevicesError;
    QDateTime FDevicesAt;
    int FBusy = 0;
    QString FBusyText;
    int FPaused = 0;
    // the final sync
    QTimer* FFinalTimer = nullptr;
    QDateTime FFinalDeadline;
    std::function<void()> FFinalDone;
    std::shared_ptr<std::atomic<int>> FFinalFinished;
    std::shared_ptr<std::atomic<bool>> FFinalStop;
    std::thread FFinalThread;
    // background actions, joined before the engine goes
    std::vector<std::thread> FBackground;
    // The token of the current engine: results of background work compare it with theirs.
    std::shared_ptr<int> FEngineToken;
};

// The process-wide sync host, created on first use, freed at the end of the program.
TKXSyncHost& TheSyncHost();

} // namespace kx
