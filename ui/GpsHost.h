#pragma once
// The GPS portal host: the window's owner of the portal import. It fetches automatically (5 s after
// start, then every 30 minutes, a minute later while a sync runs), runs a manual fetch and a key check
// on threads of its own, and tells its listeners on the main thread when they start, progress and end.
// Also the one-line connection status and the text of a stored fetch time. Main thread only.

#include "core/Dates.h"
#include "online/TrakkorRun.h"
#include "sync/CloudHttp.h"
#include "ui/Hosts.h"

#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>

class QObject;
class QTimer;

namespace kx {

class TKXStore;

enum TKXGpsEvent { gsStarted, gsProgress, gsDone, gsChecked };

// Receives the host's events on the main thread.
using TKXGpsListener = std::function<void(TKXGpsEvent)>;

// The process-wide portal host (TheGpsHost). The fetch and the key check run on one thread each; they
// reach the host back only through the main thread's queue, and only while the host has not been shut
// down since they started. Shutdown cancels them, aborts a request in flight and joins both threads,
// so no portal work touches the database once the window has closed it.
class TKXGpsHost : public IKXGpsHost {
public:
    // The import run and the key check as the host calls them: the portal import's own by default;
    // tests plug in their own.
    using TRunner = std::function<TTrakkorRunResult(TKXStore& store, TKXCloudHttp http,
                                                    std::function<void(const QString&)> onProgress,
                                                    std::function<bool()> cancelled, TDate today)>;
    using TConnector = std::function<TTrakkorMe(TKXStore& store, TKXCloudHttp http, const QString& key,
                                                const QString& vehicleId)>;

    static constexpr int KFirstTickMs = 5000;
    static constexpr int KTickMs = 30 * 60 * 1000;
    static constexpr int KSyncRetryMs = 60 * 1000;

    TKXGpsHost();
    ~TKXGpsHost() override;
    TKXGpsHost(const TKXGpsHost&) = delete;
    TKXGpsHost& operator=(const TKXGpsHost&) = delete;

    // Starts the automatic-fetch timer (first tick after 5 s); nothing when started.
    void Start() override;
    // Stops the timer, drops every listener, cancels a running fetch and key check, aborts their
    // requests and waits for both threads. Again is harmless; Start may follow.
    void Shutdown() override;

    bool Running() const { return FRunning; }
    bool Checking() const { return FChecking; }
    const QString& ProgressText() const { return FProgress; }
    const TTrakkorRunResult& LastResult() const { return FLast; }
    bool HasLastResult() const { return FHasLast; }

    // A fetch in the background; done gets its result on the main thread. Nothing (and no done) while
    // a fetch runs or without a started application context.
    void FetchNow(std::function<void(const TTrakkorRunResult&)> done);
    // Checks and stores the account key (empty vehicle) or the device key of a vehicle in the
    // background; done(ok, message) on the main thread. Nothing while a check runs or without a
    // started application context.
    void CheckKeyAsync(const QString& key, const QString& vehicleId,
                       std::function<void(bool ok, const QString& message)> done);

    // Ids start at 1; a listener may remove itself or others while it is called.
    int AddListener(TKXGpsListener listener);
    void RemoveListener(int id);

    // The executor of every portal request: the default one, aborted by Shutdown.
    TKXCloudHttp Http() const;
    // The one-line connection status of the settings page.
    QString TrakkorStatusText();
    // Automatic fetch is on, a key is stored and some device is mapped or some vehicle has a key.
    bool AutoFetchWanted();

    // The timer's tick: plans the next one and fetches when wanted.
    void TimerTick();
    bool TimerActive() const;
    int TimerInterval() const; // -1 without timer

    // Tests: the import run, the key check and the executor in place of the real ones (empty: real).
    void SetRunner(TRunner runner) { FRunner = std::move(runner); }
    void SetConnector(TConnector connector) { FConnector = std::move(connector); }
    void SetHttp(TKXCloudHttp http) { FHttp = std::move(http); }

private:
    void Notify(TKXGpsEvent event);
    bool ContextReady() const;
    void JoinThreads();
    void FetchDone(const TTrakkorRunResult& result,
                   const std::function<void(const TTrakkorRunResult&)>& done);
    void CheckDone(bool ok, const QString& message, const std::function<void(bool, const QString&)>& done);

    // Queued results are dropped once the host is gone or was shut down after they started.
    std::unique_ptr<QObject> FContext;
    std::shared_ptr<int> FToken;
    bool FStarted = false;
    QTimer* FTimer = nullptr;
    std::map<int, TKXGpsListener> FListeners;
    int FNextId = 0;
    bool FRunning = false;
    bool FChecking = false;
    // Read by the worker threads' cancel check, set by Shutdown.
    std::shared_ptr<std::atomic<bool>> FStop;
    // Ends the transfer in flight of every request the host's executor makes.
    std::shared_ptr<std::atomic<bool>> FAbort;
    std::atomic<bool> FThreadActive{false};
    QString FProgress;
    TTrakkorRunResult FLast;
    bool FHasLast = false;
    std::thread FFetchThread;
    std::thread FCheckThread;
    TRunner FRunner;
    TConnector FConnector;
    TKXCloudHttp FHttp;
};

// The process-wide GPS portal host, created on first use, freed at the end of the program.
TKXGpsHost& TheGpsHost();

// A stored UTC fetch time (ISO 8601) as local date and time in the active language ("14.10.2026,
// 11:05", "Oct 14, 2026, 11:05 AM"); empty for an empty or unreadable text.
QString TrakkorFetchTimeText(const QString& utcIso);
// A Unix time in Central European time as the page shows it: date, ", " and the clock.
QString TrakkorUnixTimeText(qint64 unix);

void RegisterGpsHostTexts();

} // namespace kx
