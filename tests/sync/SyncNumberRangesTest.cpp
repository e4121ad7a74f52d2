/*
 * Exercises a set of package numbers that is held as ranges. Most checks parse a short text,
 * change the set and compare its text again, so parsing, set operations and output are tested
 * together. The rest covers the upper bound of the numbers and the JSON form, which must read back
 * to the same set.
 */
#include "sync/SyncNumberRanges.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <limits>

using namespace kx;

namespace {

TKXNumberRanges Parsed(const char* text) {
    return TKXNumberRanges::FromText(QString::fromLatin1(text));
}

} // namespace

// Adding and removing keep the ranges apart and never touching, whatever the order: the text shows
// every range as it is held.
TEST(SyncNumberRanges, AddAndRemoveKeepRangesApart) {
    const struct {
        const char* Name;
        const char* Start;
        // A pair of 0 and -1 is an empty span that changes nothing, so each row tests either
        // adding or removing.
        int64_t AddFirst, AddLast, RemoveFirst, RemoveLast;
        const char* Result;
        int64_t Count;
    } cases[] = {
        {"joins both neighbours", "1-3,7-9", 4, 6, 0, -1, "1-9", 9},
        {"touching on the left", "5-9", 2, 4, 0, -1, "2-9", 8},
        {"inside another", "1-10", 3, 4, 0, -1, "1-10", 10},
        {"swallows several", "2,4,6-7,9", 1, 8, 0, -1, "1-9", 9},
        {"below 1 is no number", "", -5, 0, 0, -1, "", 0},
        {"cut in two", "1-10", 0, -1, 4, 6, "1-3,7-10", 7},
        {"cut off both ends", "1-5,8-12", 0, -1, 4, 9, "1-3,10-12", 6},
        {"removes whole ranges", "1,3,5-6", 0, -1, 1, 6, "", 0},
        {"a gap of a million costs one range", "7", 10, 1000009, 0, -1, "7,10-1000009", 1000001},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TKXNumberRanges ranges = Parsed(row.Start);
        // Worked example for "cut off both ends": 1-5 and 8-12 lose 4 to 9, which leaves 1-3 and
        // 10-12, six numbers in two ranges.
        ranges.AddSpan(row.AddFirst, row.AddLast);
        ranges.RemoveSpan(row.RemoveFirst, row.RemoveLast);
        EXPECT_EQ(ranges.Text(), QString::fromLatin1(row.Result));
        EXPECT_EQ(ranges.Count(), row.Count);
        // Bounds what is stored, not what is counted: in the last row 1000001 numbers take two
        // ranges.
        EXPECT_LE(ranges.Ranges().size(), 3u);
    }
}

TEST(SyncNumberRanges, ContainsCommonAndRemoveOfSets) {
    const TKXNumberRanges awaited = Parsed("3-9,20-25");
    EXPECT_TRUE(awaited.Contains(3));
    EXPECT_TRUE(awaited.Contains(25));
    EXPECT_FALSE(awaited.Contains(10));
    EXPECT_FALSE(awaited.Contains(0));
    EXPECT_EQ(awaited.Lowest(), 3);
    EXPECT_EQ(awaited.Common(Parsed("1-4,8-21,30")).Text(), QStringLiteral("3-4,8-9,20-21"));
    TKXNumberRanges rest = awaited;
    // Takes away the same set whose common part was just checked. 3-4, 8-9 and 20-21 go, so 5-7
    // and 22-25 remain, and the two results together make up the awaited set.
    rest.Remove(Parsed("1-4,8-21,30"));
    EXPECT_EQ(rest.Text(), QStringLiteral("5-7,22-25"));
    // Zero is no package number, so it can tell that the set is empty.
    EXPECT_EQ(TKXNumberRanges().Lowest(), 0);
    // Package numbers end with the ten-digit form of their names: what lies beyond is cut off, so no
    // count or joining of neighbours can overflow.
    const int64_t max = TKXNumberRanges::KMaxNumber;
    TKXNumberRanges huge = TKXNumberRanges::Span(1, std::numeric_limits<int64_t>::max());
    huge.AddSpan(max - 1, max);
    EXPECT_EQ(huge.Count(), max);
    huge.Add(TKXNumberRanges::Span(1, max));
    EXPECT_EQ(huge.Ranges().size(), 1u);
    TKXNumberRanges beyond;
    // A single number beyond the bound is dropped, whereas a span that begins below it is cut to
    // end there.
    beyond.Add(max + 1);
    beyond.Add(std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(beyond.Empty());
    EXPECT_EQ(Parsed("9999999998-99999999999999,9223372036854775807").Text(),
              QStringLiteral("9999999998-9999999999"));
    // The upper end 1e300 fits no 64-bit integer, yet the range must survive, cut at the bound.
    // The two single numbers lie beyond it and vanish.
    const QJsonDocument large = QJsonDocument::fromJson("[[9999999990, 1e300], 9223372036854775807, 1e19]");
    EXPECT_EQ(TKXNumberRanges::FromJson(large.array()).Text(), QStringLiteral("9999999990-9999999999"));
}

// Settings of earlier versions kept single numbers, and awaited ones with the time they were first
// awaited; records of earlier versions read only the single numbers of a JSON array.
TEST(SyncNumberRanges, TextAndJsonAcrossVersions) {
    const struct {
        const char* Name;
        const char* Text;
        const char* Ranges;
        const char* Json;
    } cases[] = {
        {"ranges", "3,7-9,12", "3,7-9,12", "[3,[7,9],12]"},
        {"two in a row stay single numbers", "4-5", "4-5", "[4,5]"},
        {"an earlier plain list", "8,3,7", "3,7-8", "[3,7,8]"},
        {"awaited with their times", "2@1700000000000,3@1700000000001", "2-3", "[2,3]"},
        {"what is no number is left out", "x,-3,0,5-2,9-x, 6 ,1-", "6", "[6]"},
        {"empty", "", "", "[]"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        const TKXNumberRanges ranges = Parsed(row.Text);
        EXPECT_EQ(ranges.Text(), QString::fromLatin1(row.Ranges));
        EXPECT_EQ(ranges.Json(), QString::fromLatin1(row.Json));
        // Reads back what was just written, so both the single numbers and the pairs of the JSON
        // form must lead to an equal set.
        const QJsonDocument json = QJsonDocument::fromJson(ranges.Json().toUtf8());
        EXPECT_EQ(TKXNumberRanges::FromJson(json.array()), ranges);
    }
    // A pair must have two whole numbers of at least 1 in rising order. [0,2] is left out
    // entirely, not trimmed to 1-2, and strings are not converted.
    const QJsonDocument odd = QJsonDocument::fromJson(R"([1,[5,3],[7],[8,9,10],"4",[11,"12"],-2,[0,2],2.5])");
    EXPECT_EQ(TKXNumberRanges::FromJson(odd.array()).Text(), QStringLiteral("1"));
    // A value that is no array gives an empty set.
    EXPECT_TRUE(TKXNumberRanges::FromJson(QJsonValue(3)).Empty());
}
