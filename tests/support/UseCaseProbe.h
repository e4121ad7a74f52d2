#pragma once
// Probes for the tests of use cases: a write of the store made to fail inside the engine, and the
// changes an application context announces.

#include "catalog/App.h"
#include "core/Store.h"

#include <QString>
#include <vector>

namespace kx::test {

// While it lives, every insert into (or update of) the table fails in the engine, as a full disk or a
// refused row would: a temporary trigger that raises. The table name is the test's own.
class TFailingWrite {
public:
    enum TWrite { fwInsert, fwUpdate };

    TFailingWrite(TKXStore& store, const QString& table, TWrite write = fwInsert) : FStore(store) {
        FStore.Exec(QStringLiteral("CREATE TEMP TRIGGER kx_failing_write BEFORE %1 ON %2 "
                                   "BEGIN SELECT RAISE(ABORT, 'injected failure'); END")
                        .arg(write == fwInsert ? QStringLiteral("INSERT") : QStringLiteral("UPDATE"), table));
    }
    ~TFailingWrite() {
        try {
            FStore.Exec(QStringLiteral("DROP TRIGGER IF EXISTS kx_failing_write"));
        } catch (...) {
        }
    }
    TFailingWrite(const TFailingWrite&) = delete;
    TFailingWrite& operator=(const TFailingWrite&) = delete;

private:
    TKXStore& FStore;
};

// Records the changes app announces while the probe lives.
class TChangeProbe {
public:
    explicit TChangeProbe(TKXApp& app) : FApp(app) {
        FHandle = FApp.AddListener([this](TKXChange change) { FChanges.push_back(change); });
    }
    ~TChangeProbe() { FApp.RemoveListener(FHandle); }
    TChangeProbe(const TChangeProbe&) = delete;
    TChangeProbe& operator=(const TChangeProbe&) = delete;

    const std::vector<TKXChange>& Changes() const { return FChanges; }
    // Forgets what was recorded so far.
    void Clear() { FChanges.clear(); }

private:
    TKXApp& FApp;
    int FHandle = 0;
    std::vector<TKXChange> FChanges;
};

} // namespace kx::test
