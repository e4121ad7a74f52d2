#pragma once
// Probes for the tests of use cases: a write of the store made to fail inside the engine, the changes
// an application context announces, and the all-or-nothing check of a table of use cases.

#include "catalog/App.h"
#include "core/Errors.h"
#include "core/Store.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

namespace kx::test {

// While it lives, every insert into (or update of, or delete from) the table fails in the engine, as a
// full disk or a refused row would: a temporary trigger that raises. The table name is the test's own.
class TFailingWrite {
public:
    enum TWrite { fwInsert, fwUpdate, fwDelete };

    TFailingWrite(TKXStore& store, const QString& table, TWrite write = fwInsert) : FStore(store) {
        FStore.Exec(QStringLiteral("CREATE TEMP TRIGGER kx_failing_write BEFORE %1 ON %2 "
                                   "BEGIN SELECT RAISE(ABORT, 'injected failure'); END")
                        .arg(QString::fromLatin1(KWords[write]), table));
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
    static constexpr const char* KWords[] = {"INSERT", "UPDATE", "DELETE"};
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

// The first value of each statement's first row as text ("-" for none or NULL), joined by blanks: the
// fingerprint of the rows a use case writes, compared before and after it.
inline QString RowFacts(TKXStore& store, std::initializer_list<const char*> statements) {
    QStringList facts;
    for (const char* sql : statements)
        facts << store.ScalarStr(QString::fromUtf8(sql), {}, QStringLiteral("-"));
    return facts.join(u' ');
}

// A use case under the all-or-nothing check: the table whose write fails (its last write), and the one
// change it announces when it succeeds.
struct TUseCaseRow {
    const char* Name;
    const char* Table;
    TFailingWrite::TWrite LastWrite;
    TKXChange Announced;
    std::function<void()> Act;
};

// For each row in turn: with the table's write failing, Act raises an EKXError, leaves snapshot() as
// it was, holds no transaction open and announces nothing; then, without the failure, it changes
// snapshot() and announces exactly its change. Rows run one after the other on the same data.
inline void ExpectAllOrNothing(TKXApp& app, const std::function<QString()>& snapshot,
                               std::span<const TUseCaseRow> rows) {
    for (const TUseCaseRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString before = snapshot();
        TChangeProbe probe(app);
        {
            const TFailingWrite failing(app.Store(), QString::fromLatin1(row.Table), row.LastWrite);
            EXPECT_THROW(row.Act(), EKXError);
        }
        EXPECT_FALSE(app.Store().InTransaction());
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(probe.Changes().empty());
        row.Act();
        EXPECT_NE(snapshot(), before);
        EXPECT_EQ(probe.Changes(), std::vector<TKXChange>{row.Announced});
    }
}

} // namespace kx::test
