#pragma once
// The two background hosts the main window starts and stops: the sync host and the GPS portal host,
// as interfaces, with idle hosts for tests and for the portal import until it is part of the program.

#include "sync/SyncEngine.h"

#include <QString>
#include <functional>
#include <map>

namespace kx {

enum TKXSyncEvent { seStatus, seProgress, seDevices, seBusy };

// Receives the host's events on the main thread.
using TKXSyncListener = std::function<void(TKXSyncEvent)>;

// The UI-side owner of the sync engine. Main thread only.
class IKXSyncHost {
public:
    virtual ~IKXSyncHost() = default;
    // Creates the engine once and starts the automatic sync when sync is enabled.
    virtual void Start() = 0;
    // Removes its listener, cancels a running sync (waiting at most 2000 ms) and stops its timer.
    virtual void Shutdown() = 0;
    // Sync is set up on this device.
    virtual bool Active() = 0;
    virtual TKXSyncStatus Status() = 0;
    // Handles are never 0.
    virtual int AddListener(TKXSyncListener listener) = 0;
    virtual void RemoveListener(int handle) = 0;
    // Closing should first run a final sync (enabled and changes waiting).
    virtual bool WantsFinalSync() = 0;
    // Runs a final sync and calls done on the main thread when it ended or limitMs passed.
    virtual void FinalSync(int limitMs, std::function<void()> done) = 0;
};

// The UI-side host of the GPS portal import. Main thread only.
class IKXGpsHost {
public:
    virtual ~IKXGpsHost() = default;
    // Starts the automatic fetch as its setting says.
    virtual void Start() = 0;
    // Stops its timer, a running fetch and its listeners.
    virtual void Shutdown() = 0;
};

// A sync host without an engine: never active, status off, a final sync ends at once.
class TKXIdleSyncHost : public IKXSyncHost {
public:
    void Start() override {}
    void Shutdown() override {}
    bool Active() override { return false; }
    TKXSyncStatus Status() override { return TKXSyncStatus(); }
    int AddListener(TKXSyncListener listener) override;
    void RemoveListener(int handle) override;
    bool WantsFinalSync() override { return false; }
    void FinalSync(int limitMs, std::function<void()> done) override;

private:
    std::map<int, TKXSyncListener> FListeners;
    int FNext = 0;
};

// A GPS host without a portal client: starting and stopping do nothing.
class TKXIdleGpsHost : public IKXGpsHost {
public:
    void Start() override {}
    void Shutdown() override {}
};

// The process-wide hosts, created on first use.
IKXSyncHost& SyncHost();
// Puts host in the place of the process-wide sync host (the sync library, tests); nullptr puts the
// idle host back. The caller keeps host alive while it is set.
void SetSyncHost(IKXSyncHost* host);
IKXGpsHost& GpsHost();

} // namespace kx
