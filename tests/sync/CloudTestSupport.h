#pragma once
// Helpers of the cloud tests: a recording wait in place of real sleeping and exception catching.

#include "sync/CloudHttp.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

namespace kx::test {

// Records every wait of the cloud layer instead of sleeping, for its lifetime.
class TRecordedSleeps {
public:
    TRecordedSleeps() {
        FPrevious = SetCloudSleep([this](int ms) {
            std::lock_guard guard(FLock);
            FWaits.push_back(ms);
        });
    }
    ~TRecordedSleeps() { SetCloudSleep(FPrevious); }
    std::vector<int> Waits() const {
        std::lock_guard guard(FLock);
        return FWaits;
    }

private:
    mutable std::mutex FLock;
    std::vector<int> FWaits;
    TKXCloudSleep FPrevious;
};

// The exception of class E that call raises; a failure of the test when it raises none or another.
template <class E>
E CaughtCloud(const std::function<void()>& call) {
    try {
        call();
    } catch (const E& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "another exception: " << e.what();
        return E(QString());
    }
    ADD_FAILURE() << "no exception";
    return E(QString());
}

} // namespace kx::test
