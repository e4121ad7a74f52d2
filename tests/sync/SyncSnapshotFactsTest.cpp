#include "sync/SyncSnapshotFacts.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::syncengine;

namespace {

// One snapshot as a row of the tables below: what it covers ("a:5 b:3") and what it lacks ("a:3-4",
// "" for nothing). Lacks null: a snapshot of an older program that does not say what it lacks. Covers
// null: a snapshot that cannot be read.
struct TSnapshotRow {
    const char* Covers;
    const char* Lacks;
};

std::map<QString, TKXNumberRanges> NumbersOf(const char* text) {
    std::map<QString, TKXNumberRanges> numbers;
    for (const QString& item : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        numbers[item.section(QLatin1Char(':'), 0, 0)] =
            TKXNumberRanges::FromText(item.section(QLatin1Char(':'), 1));
    return numbers;
}

TKXListedSnapshot ListedSnapshotOf(const TSnapshotRow& row, int position) {
    TKXListedSnapshot listed{QStringLiteral("snap/%1.kxs").arg(position), std::nullopt};
    if (!row.Covers)
        return listed;
    TKXSnapshotFacts facts;
    for (const auto& [device, numbers] : NumbersOf(row.Covers))
        facts.Covers[device] = numbers.Ranges().empty() ? 0 : numbers.Ranges().rbegin()->second;
    facts.LacksKnown = row.Lacks != nullptr;
    if (row.Lacks)
        facts.Lacks = NumbersOf(row.Lacks);
    listed.Facts = facts;
    return listed;
}

} // namespace

// An old snapshot goes only when what it may hold is held by newer snapshots that stay or by packages
// still listed; a number it alone holds keeps it, also the last of a range. Names are the snapshots'
// places, oldest first (1, 2, 3).
TEST(SyncSnapshotFacts, AnOldSnapshotGoesOnlyWhenEverythingItHoldsIsHeldElsewhere) {
    const struct {
        const char* Name;
        std::vector<TSnapshotRow> Snapshots;
        int Keep;
        const char* Listed;
        QStringList Removed;
    } cases[] = {
        {"the newer one holds everything", {{"a:5 b:2", ""}, {"a:5 b:2", ""}}, 1, "", {"snap/1.kxs"}},
        {"the newer one ends one short", {{"a:5", ""}, {"a:4", ""}}, 1, "", {}},
        {"one device of two ends one short", {{"a:5 b:3", ""}, {"a:5 b:2", ""}}, 1, "", {}},
        {"the number it alone holds is listed as a package",
         {{"a:5", ""}, {"a:4", ""}},
         1,
         "a:5",
         {"snap/1.kxs"}},
        {"a package listed one below is not the one it alone holds",
         {{"a:5", ""}, {"a:4", ""}},
         1,
         "a:4",
         {}},
        {"the newer one lacks the old one's last number", {{"a:5", ""}, {"a:6", "a:5"}}, 1, "", {}},
        {"the newer one lacks a range one longer", {{"a:9", "a:3"}, {"a:9", "a:3-4"}}, 1, "", {}},
        {"the newer one lacks a range one longer at its start",
         {{"a:9", "a:4"}, {"a:9", "a:3-4"}},
         1,
         "",
         {}},
        {"both lack the same range", {{"a:9", "a:3-4"}, {"a:9", "a:3-4"}}, 1, "", {"snap/1.kxs"}},
        {"a newer one that does not say what it lacks holds nothing",
         {{"a:5", ""}, {"a:6", nullptr}},
         1,
         "",
         {}},
        {"an old one that does not say what it lacks may hold what it covers",
         {{"a:6", nullptr}, {"a:5", ""}},
         1,
         "",
         {}},
        {"an old one that does not say, held whole by a newer one",
         {{"a:5", nullptr}, {"a:5", ""}},
         1,
         "",
         {"snap/1.kxs"}},
        {"a candidate that stays holds for the older ones",
         {{"a:5", ""}, {"a:5", ""}, {"a:4", ""}},
         1,
         "",
         {"snap/1.kxs"}},
        {"the two newest stay whatever they hold",
         {{"a:5", ""}, {"a:1", ""}, {"a:5", ""}},
         2,
         "",
         {"snap/1.kxs"}},
        {"an unreadable snapshot is never removed",
         {{"a:5", ""}, {nullptr, nullptr}, {"a:5", ""}},
         1,
         "",
         {"snap/1.kxs"}},
        {"an unreadable newest does not count as kept",
         {{"a:5", ""}, {"a:5", ""}, {nullptr, nullptr}},
         1,
         "",
         {"snap/1.kxs"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        std::vector<TKXListedSnapshot> listed;
        for (size_t i = 0; i < row.Snapshots.size(); ++i)
            listed.push_back(ListedSnapshotOf(row.Snapshots[i], static_cast<int>(i) + 1));
        const std::vector<QString> removed = SnapshotsToRemove(listed, row.Keep, NumbersOf(row.Listed));
        EXPECT_EQ(QStringList(removed.begin(), removed.end()), row.Removed);
    }
}

// A snapshot's meta says what it covers and what it lacks; one of an older program without the word for
// what it lacks may lack any number it covers (compaction keeps those packages) and proves it holds
// none.
TEST(SyncSnapshotFacts, ASnapshotThatDoesNotSayWhatItLacksMayLackAnything) {
    const struct {
        const char* Name;
        const char* Awaited; // null: no such meta
        bool Lacks2, Lacks3;
        const char* Held;
    } cases[] = {
        {"an older program's snapshot", nullptr, true, true, ""},
        {"lacks nothing", "{}", false, false, "1-4"},
        {"lacks number 3", R"({"a":[3]})", false, true, "1-2,4"},
        {"lacks numbers of another device only", R"({"b":[2,3]})", false, false, "1-4"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TKXSyncContainer snapshot;
        snapshot.SetMeta(QStringLiteral("covers"), QStringLiteral(R"({"a":4,"b":4})"));
        if (row.Awaited)
            snapshot.SetMeta(QStringLiteral("awaited"), QString::fromLatin1(row.Awaited));
        const TKXSnapshotFacts facts = SnapshotFactsOf(snapshot);
        EXPECT_EQ(facts.MayLack(QStringLiteral("a"), 2), row.Lacks2);
        EXPECT_EQ(facts.MayLack(QStringLiteral("a"), 3), row.Lacks3);
        EXPECT_EQ(facts.HeldOf(QStringLiteral("a")).Text(), QString::fromLatin1(row.Held));
        EXPECT_EQ(facts.MayHoldOf(QStringLiteral("a")).Text(),
                  QString::fromLatin1(row.Awaited ? row.Held : "1-4"));
    }
}

// Snapshots are ranked by what they hold, never by the clock in their names: one written by a clock a
// year ahead ranks below a later one that holds more; what a snapshot lacks counts against it; names
// break ties; one that cannot be read ranks lowest. Names are the rows' places; the expected order is
// the best last.
TEST(SyncSnapshotFacts, SnapshotsRankByWhatTheyHold) {
    const struct {
        const char* Name;
        std::vector<TSnapshotRow> Snapshots;
        QStringList Order;
    } cases[] = {
        {"more of one device", {{"a:9", ""}, {"a:5", ""}}, {"snap/2.kxs", "snap/1.kxs"}},
        {"more in all, less of one", {{"a:9 b:1", ""}, {"a:5 b:8", ""}}, {"snap/1.kxs", "snap/2.kxs"}},
        {"what it lacks counts", {{"a:9", "a:2-6"}, {"a:6", ""}}, {"snap/1.kxs", "snap/2.kxs"}},
        {"an older program's says nothing it lacks",
         {{"a:9", nullptr}, {"a:8", ""}},
         {"snap/2.kxs", "snap/1.kxs"}},
        {"equal: the name decides", {{"a:4", ""}, {"a:4", ""}}, {"snap/1.kxs", "snap/2.kxs"}},
        {"unreadable first", {{"a:1", ""}, {nullptr, nullptr}}, {"snap/2.kxs", "snap/1.kxs"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        std::vector<TKXListedSnapshot> listed;
        for (size_t i = 0; i < row.Snapshots.size(); ++i)
            listed.push_back(ListedSnapshotOf(row.Snapshots[i], static_cast<int>(i) + 1));
        RankSnapshots(listed);
        QStringList order;
        for (const TKXListedSnapshot& snapshot : listed)
            order << snapshot.Name;
        EXPECT_EQ(order, row.Order);
    }
}
