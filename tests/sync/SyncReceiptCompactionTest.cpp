// Whether compaction removes a receipt version object that nothing here names: a table of its cases.
#include "sync/SyncReceiptCompaction.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

constexpr int64_t KDayMs = int64_t{24} * 3600 * 1000;

// An object a device saw unnamed 31 days ago with the minimum age of 30, read, put by a device whose
// packages up to 7 arrived here, the first of which that may name it is 5.
TKXUnnamedFacts OldAndApplied() {
    TKXUnnamedFacts facts;
    facts.UnnamedMs = 31 * KDayMs;
    facts.MinAgeMs = 30 * KDayMs;
    facts.Read = true;
    facts.MakerKnown = true;
    facts.NamedFrom = 5;
    facts.Applied = 7;
    return facts;
}

} // namespace

TEST(SyncReceiptCompaction, RemovesOnlyWhatWasUnnamedLongEnoughAndWhosePackagesArrived) {
    using TStep = TKXUnnamedStep;
    const struct {
        const char* Name;
        void (*Change)(TKXUnnamedFacts&);
        TStep Step;
    } cases[] = {
        {"old, its package applied", [](TKXUnnamedFacts&) {}, TStep::Remove},
        {"exactly the minimum age", [](TKXUnnamedFacts& f) { f.UnnamedMs = f.MinAgeMs; }, TStep::Remove},
        {"a millisecond short of it", [](TKXUnnamedFacts& f) { f.UnnamedMs = f.MinAgeMs - 1; }, TStep::Keep},
        {"just seen", [](TKXUnnamedFacts& f) { f.UnnamedMs = 0; }, TStep::Keep},
        {"no minimum age, just seen", [](TKXUnnamedFacts& f) { f.UnnamedMs = 0, f.MinAgeMs = 0; },
         TStep::Remove},
        {"a folder at its name", [](TKXUnnamedFacts& f) { f.Regular = false; }, TStep::Keep},
        {"a folder, no minimum age", [](TKXUnnamedFacts& f) { f.Regular = false, f.MinAgeMs = 0; },
         TStep::Keep},
        {"old, not read yet", [](TKXUnnamedFacts& f) { f.Read = false; }, TStep::Read},
        {"young, not read yet", [](TKXUnnamedFacts& f) { f.Read = false, f.UnnamedMs = KDayMs; },
         TStep::Keep},
        {"says nothing of its maker", [](TKXUnnamedFacts& f) { f.MakerKnown = false, f.Applied = 0; },
         TStep::Remove},
        {"its package not here", [](TKXUnnamedFacts& f) { f.Applied = 4; }, TStep::Keep},
        {"its package the last applied", [](TKXUnnamedFacts& f) { f.Applied = 5; }, TStep::Remove},
        {"nothing of its maker applied", [](TKXUnnamedFacts& f) { f.Applied = 0; }, TStep::Keep},
        {"its package awaited", [](TKXUnnamedFacts& f) { f.OldestAwaited = 5; }, TStep::Keep},
        {"an earlier one awaited", [](TKXUnnamedFacts& f) { f.OldestAwaited = 3; }, TStep::Keep},
        {"a later one awaited (its rows may come again there)",
         [](TKXUnnamedFacts& f) { f.OldestAwaited = 6; }, TStep::Keep},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TKXUnnamedFacts facts = OldAndApplied();
        row.Change(facts);
        EXPECT_EQ(DecideUnnamedObject(facts), row.Step);
    }
}
