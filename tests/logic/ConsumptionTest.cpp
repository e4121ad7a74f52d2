#include "logic/Consumption.h"
#include "core/Lang.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TKXFillPoint Full(const char* id, double counter, double quantity, TDate date = 45000) {
    TKXFillPoint p;
    p.Id = QString::fromLatin1(id);
    p.Date = date;
    p.Counter = counter;
    p.Quantity = quantity;
    p.Full = true;
    return p;
}

TKXFillPoint Partial(const char* id, double counter, double quantity, double levelPct = -1) {
    TKXFillPoint p = Full(id, counter, quantity);
    p.Full = false;
    p.LevelAfterPct = levelPct;
    return p;
}

TKXFillPoint Missed(TKXFillPoint p) {
    p.MissedBefore = true;
    return p;
}

TEST(Consumption, NoIntervalWithoutTwoAnchors) {
    EXPECT_TRUE(CalcConsumption({}, ckKm, 60).empty());
    EXPECT_TRUE(CalcConsumption({Full("a", 1000, 40)}, ckKm, 60).empty());
    EXPECT_TRUE(CalcConsumption({Partial("a", 1000, 40), Partial("b", 1500, 30)}, ckKm, 0).empty());
}

TEST(Consumption, FullToFullCountsTheSecondFill) {
    const auto intervals = CalcConsumption({Full("a", 1000, 40), Full("b", 1600, 42)}, ckKm, 0);
    ASSERT_EQ(intervals.size(), 1u);
    const auto& i = intervals[0];
    EXPECT_EQ(i.FromId, "a");
    EXPECT_EQ(i.ToId, "b");
    EXPECT_EQ(i.Method, cmFullToFull);
    EXPECT_TRUE(i.Valid);
    EXPECT_DOUBLE_EQ(i.Distance, 600);
    EXPECT_DOUBLE_EQ(i.Quantity, 42);
    EXPECT_DOUBLE_EQ(i.Value, 7.0);
    EXPECT_TRUE(i.Reason.isEmpty());
}

TEST(Consumption, InputIsSortedByCounterThenDateThenId) {
    // Given out of order; the interval must run from the lower reading to the higher one.
    const auto intervals = CalcConsumption({Full("b", 1600, 42, 45010), Full("a", 1000, 40, 45020)}, ckKm, 0);
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_EQ(intervals[0].FromId, "a");
    EXPECT_EQ(intervals[0].ToDate, 45010);

    // Two fills at one reading: the later one starts the interval to the next reading.
    struct TCase {
        const char* Name;
        TKXFillPoint First, Second;
        const char* StartOfNext;
    };
    const TCase cases[] = {
        {"earlier date first", Full("a", 1000, 40, 45002), Full("b", 1000, 40, 45001), "a"},
        {"readings within the tolerance are equal", Full("a", 1000 + 1e-10, 40, 45001),
         Full("b", 1000, 40, 45002), "b"},
        {"same day: ids in code-unit order", Full("a", 1000, 40, 45001), Full("B", 1000, 40, 45001), "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto pair = CalcConsumption({c.First, c.Second, Full("z", 1600, 42, 45009)}, ckKm, 0);
        ASSERT_EQ(pair.size(), 2u);
        EXPECT_EQ(pair[1].FromId, QString::fromLatin1(c.StartOfNext));
    }
}

TEST(Consumption, PartialFillsCountIntoTheNextFullOne) {
    const auto intervals =
        CalcConsumption({Full("a", 1000, 40), Partial("p", 1300, 20), Full("b", 1600, 22)}, ckKm, 60);
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_DOUBLE_EQ(intervals[0].Quantity, 42);
    EXPECT_DOUBLE_EQ(intervals[0].Value, 7.0);
}

TEST(Consumption, LevelIsAnAnchorOnlyWithACapacity) {
    const std::vector<TKXFillPoint> points{Partial("a", 1000, 10, 50), Full("b", 1500, 35)};
    const auto withCapacity = CalcConsumption(points, ckKm, 60);
    ASSERT_EQ(withCapacity.size(), 1u);
    EXPECT_EQ(withCapacity[0].Method, cmLevel);
    EXPECT_DOUBLE_EQ(withCapacity[0].Quantity, 5); // 0.5 x 60 + 35 - 60
    EXPECT_DOUBLE_EQ(withCapacity[0].Value, 1.0);

    EXPECT_TRUE(CalcConsumption(points, ckKm, 0).empty());
}

TEST(Consumption, InvalidReasonsInPriorityOrder) {
    struct TCase {
        const char* Name;
        std::vector<TKXFillPoint> Points;
        const char* Reason;
    };
    const TCase cases[] = {
        {"same reading wins over bad quantities",
         {Full("a", 1000, 40), Full("b", 1000, -5)},
         "Zählerstand nicht steigend (Distanz ≤ 0)"},
        {"readings given in falling order are sorted first",
         {Full("a", 1000, 40, 45000), Full("b", 900, 30, 45010)},
         nullptr},
        {"negative quantity before a gap",
         {Full("a", 1000, 40), Missed(Full("b", 1500, -3))},
         "Negative Menge"},
        {"gap inside",
         {Full("a", 1000, 40), Missed(Partial("p", 1200, 10)), Full("b", 1500, 20)},
         "Vorherige Füllung fehlt"},
        {"gap at the end", {Full("a", 1000, 40), Missed(Full("b", 1500, 30))}, "Vorherige Füllung fehlt"},
        {"zero quantity", {Full("a", 1000, 40), Full("b", 1500, 0)}, "Verbrauch nicht plausibel (Menge ≤ 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto intervals = CalcConsumption(c.Points, ckKm, 60);
        ASSERT_EQ(intervals.size(), 1u);
        if (!c.Reason) { // sorting puts the lower reading first: a valid interval
            EXPECT_TRUE(intervals[0].Valid);
            continue;
        }
        EXPECT_FALSE(intervals[0].Valid);
        EXPECT_EQ(intervals[0].Reason, QString::fromUtf8(c.Reason));
        EXPECT_EQ(intervals[0].Value, 0);
    }
}

TEST(Consumption, GapFlagOfTheStartAnchorBelongsToTheIntervalBefore) {
    const auto intervals =
        CalcConsumption({Full("a", 1000, 40), Missed(Full("b", 1500, 35)), Full("c", 2000, 35)}, ckKm, 0);
    ASSERT_EQ(intervals.size(), 2u);
    EXPECT_FALSE(intervals[0].Valid);
    EXPECT_TRUE(intervals[1].Valid);
}

TEST(Consumption, OutliersAreJudgedAgainstTheMeanOfTheOthers) {
    // Values 7.0, 7.2 and 12.0 l/100 km.
    const std::vector<TKXFillPoint> three{Full("a", 0, 40), Full("b", 1000, 70), Full("c", 2000, 72),
                                          Full("d", 3000, 120)};
    const auto intervals = CalcConsumption(three, ckKm, 0);
    ASSERT_EQ(intervals.size(), 3u);
    EXPECT_FALSE(intervals[0].Outlier);
    EXPECT_FALSE(intervals[1].Outlier);
    EXPECT_TRUE(intervals[2].Outlier);
    EXPECT_TRUE(intervals[2].Valid);
    EXPECT_DOUBLE_EQ(intervals[2].Value, 12.0);

    // With only two valid intervals nothing is judged.
    for (const auto& i :
         CalcConsumption({Full("a", 0, 40), Full("b", 1000, 70), Full("d", 2000, 120)}, ckKm, 0))
        EXPECT_FALSE(i.Outlier);
}

TEST(Consumption, AverageIsDistanceWeightedOverUsableIntervals) {
    std::vector<TKXConsumptionInterval> intervals(4);
    intervals[0] = {"", "", 0, 0, 500, 35, 7, cmFullToFull, true, false, ""};
    intervals[1] = {"", "", 0, 0, 100, 10, 10, cmFullToFull, true, false, ""};
    intervals[2] = {"", "", 0, 0, 100, 50, 50, cmFullToFull, true, true, ""};   // outlier
    intervals[3] = {"", "", 0, 0, 100, 90, 0, cmFullToFull, false, false, "x"}; // invalid
    EXPECT_DOUBLE_EQ(AverageConsumption(intervals, ckKm), 7.5);
    EXPECT_DOUBLE_EQ(AverageConsumption(intervals, ckHours), 0.075);
    EXPECT_EQ(AverageConsumption({}, ckKm), 0);
}

TEST(Consumption, HoursCounterGivesQuantityPerHour) {
    const auto intervals = CalcConsumption({Full("a", 100, 50), Full("b", 110, 80)}, ckHours, 0);
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_DOUBLE_EQ(intervals[0].Value, 8.0);
    EXPECT_DOUBLE_EQ(ConsumptionFactor(ckMiles), 100);
    EXPECT_DOUBLE_EQ(ConsumptionFactor(ckNone), 100);
}

TEST(Consumption, ReasonsHaveEnglishTexts) {
    SetLanguage("en");
    EXPECT_EQ(Tr("Vorherige Füllung fehlt"), "Previous fill missing");
    EXPECT_EQ(Tr("Zählerstand nicht steigend (Distanz ≤ 0)"),
              QString::fromUtf8("Reading not increasing (distance ≤ 0)"));
    SetLanguage("de");
}

} // namespace
} // namespace kx
