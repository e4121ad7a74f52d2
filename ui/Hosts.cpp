#include "ui/Hosts.h"

namespace kx {

int TKXIdleSyncHost::AddListener(TKXSyncListener listener) {
    FListeners.emplace(++FNext, std::move(listener));
    return FNext;
}

void TKXIdleSyncHost::RemoveListener(int handle) {
    FListeners.erase(handle);
}

void TKXIdleSyncHost::FinalSync(int, std::function<void()> done) {
    if (done)
        done();
}

IKXSyncHost& SyncHost() {
    static TKXIdleSyncHost host;
    return host;
}

IKXGpsHost& GpsHost() {
    static TKXIdleGpsHost host;
    return host;
}

} // namespace kx
