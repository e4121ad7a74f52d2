/*
 * Holds the process-wide hosts; SyncHost falls back to an idle host, so callers need no null
 * check.
 */
#include "ui/Hosts.h"

namespace kx {

int TKXIdleSyncHost::AddListener(TKXSyncListener listener) {
    FListeners.emplace(++FNext, std::move(listener));
    return FNext;
}

void TKXIdleSyncHost::RemoveListener(int handle) {
    FListeners.erase(handle);
}

// Calls done before it returns, so the caller must be ready for it by then.
void TKXIdleSyncHost::FinalSync(int, std::function<void()> done) {
    if (done)
        done();
}

namespace {

// Returns the pointer by reference so that SetSyncHost can replace it.
IKXSyncHost*& InstalledSyncHost() {
    static IKXSyncHost* host = nullptr;
    return host;
}

} // namespace

IKXSyncHost& SyncHost() {
    static TKXIdleSyncHost idle;
    IKXSyncHost* installed = InstalledSyncHost();
    return installed ? *installed : idle;
}

void SetSyncHost(IKXSyncHost* host) {
    InstalledSyncHost() = host;
}

IKXGpsHost& GpsHost() {
    static TKXIdleGpsHost host;
    return host;
}

} // namespace kx
