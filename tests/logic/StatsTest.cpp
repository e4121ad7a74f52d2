/*
 * Checks the cost and distance statistics of logic/Stats.h on small lists built in memory, so that
 * each expected figure can be worked out by hand. Dated cost items go through the sums by range,
 * month, kind and group; counter readings go through sorting, interpolation, the distance of a
 * year and its forecast. The tests share two short helpers for dates and items and keep no common
 * state, so their order does not matter.
 */
#include "logic/Stats.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TDate Dt(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

TKXCostItem Item(TDate date, int64_t euros, TKXEntryKind kind, const char* group = "", bool fixed = false) {
    TKXCostItem item;
    item.Date = date;
    item.Amount = Currency::Units(euros);
    item.GroupKey = QString::fromLatin1(group);
    item.Kind = kind;
    item.IsFixed = fixed;
    return item;
}

TEST(Stats, RangeBoundsAreWholeDaysAndIncluded) {
    const std::vector<TKXCostItem> items{Item(Dt(2025, 1, 1), 10, ekCost), Item(Dt(2025, 12, 31), 20, ekCost),
                                         Item(Dt(2026, 1, 1), 40, ekCost)};
    // Both bounds count: 10 on 1 January plus 20 on 31 December make 30, and the 40 of the day
    // after stay out.
    EXPECT_EQ(SumInRange(items, Dt(2025, 1, 1), Dt(2025, 12, 31)), Currency::Units(30));
    EXPECT_EQ(SumInRange(items, Dt(2025, 12, 31), Dt(2025, 12, 31)), Currency::Units(20));
}

TEST(Stats, MonthSumsTakeTheWholeYear) {
    const auto sums = MonthSums({Item(Dt(2025, 1, 5), 10, ekCost), Item(Dt(2025, 1, 31), 5, ekFuel),
                                 Item(Dt(2025, 12, 1), 7, ekCost), Item(Dt(2024, 1, 5), 99, ekCost)},
                                2025);
    EXPECT_EQ(sums[0], Currency::Units(15));
    EXPECT_EQ(sums[11], Currency::Units(7));
    EXPECT_EQ(sums[5], Currency());
}

TEST(Stats, SplitPutsFixedFirstThenByKind) {
    const TDate day = Dt(2025, 6, 1);
    const auto split =
        SplitCosts({Item(day, 100, ekFuel, "", true), Item(day, 50, ekFuel), Item(day, 20, ekService),
                    Item(day, 10, ekTire), Item(day, 5, ekFluid), Item(day, 3, ekTrip), Item(day, 2, ekEvent),
                    Item(day, 1, ekCost), Item(Dt(2024, 1, 1), 1000, ekFuel)},
                   Dt(2025, 1, 1), Dt(2025, 12, 31));
    // The fixed flag wins over the kind, so the fixed fuel item of 100 is not in Energy.
    // Maintenance is service 20, tyre 10 and fluid 5; Other is trip 3, event 2 and cost 1. The
    // four parts add up to Total without the 1000 dated before the range.
    EXPECT_EQ(split.Fixed, Currency::Units(100));
    EXPECT_EQ(split.Energy, Currency::Units(50));
    EXPECT_EQ(split.Maintenance, Currency::Units(35));
    EXPECT_EQ(split.Other, Currency::Units(6));
    EXPECT_EQ(split.Total, Currency::Units(191));
}

TEST(Stats, GroupsLargestFirstTiesByKey) {
    const TDate day = Dt(2025, 6, 1);
    const auto groups = CostsByGroup({Item(day, 30, ekCost, "cost.fuel"), Item(day, 30, ekCost, "cost.care"),
                                      Item(day, 10, ekCost, ""), Item(day, 25, ekCost, "cost.tax"),
                                      Item(day, 25, ekCost, "cost.tax")},
                                     day, day);
    // The two tax items merge to 50 and lead, care and fuel tie at 30 and follow their keys, and
    // items without a group keep a line of their own.
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].Key, "cost.tax");
    EXPECT_EQ(groups[0].Amount, Currency::Units(50));
    EXPECT_EQ(groups[1].Key, "cost.care");
    EXPECT_EQ(groups[2].Key, "cost.fuel");
    EXPECT_EQ(groups[3].Key, "");
}

TEST(Stats, PerUnitChangeAndSaving) {
    // A raw unit is a ten-thousandth: 1234.56 over 10,000 is 0.123456, rounded to cents 0.12, or
    // raw 1200.
    EXPECT_EQ(CalcCostPerUnit(Currency::FromRaw(12345600), 10000), Currency::FromRaw(1200));
    EXPECT_EQ(CalcCostPerUnit(Currency::Units(100), 0), Currency());
    EXPECT_EQ(CalcCostPerUnit(Currency::Units(1), 8), Currency::FromRaw(1300)); // 0.125 rounds away from zero
    EXPECT_DOUBLE_EQ(ChangePct(Currency::Units(200), Currency::Units(250)), 25);
    EXPECT_EQ(ChangePct(Currency(), Currency::Units(250)), 0);
    // Paid 1.699, market 1.759, 40 l: saved 2.40.
    EXPECT_EQ(FuelSaving(Currency::FromRaw(16990), Currency::FromRaw(17590), 40), Currency::FromRaw(24000));
}

TEST(Stats, ReadingsInterpolateAndForecast) {
    const std::vector<TKXCounterReading> readings{{Dt(2025, 5, 1), 16100}, {Dt(2025, 3, 1), 10000}};
    const auto sorted = SortedReadings(readings);
    EXPECT_EQ(sorted.front().Date, Dt(2025, 3, 1));
    EXPECT_DOUBLE_EQ(ReadingAt(sorted, Dt(2025, 4, 1)), 13100);
    EXPECT_DOUBLE_EQ(ReadingAt(sorted, Dt(2025, 1, 1)), 10000); // held flat before
    EXPECT_DOUBLE_EQ(ReadingAt(sorted, Dt(2025, 9, 1)), 16100); // and after
    EXPECT_EQ(ReadingAt({}, Dt(2025, 9, 1)), 0);
    EXPECT_DOUBLE_EQ(YearDistance(readings, 2025), 6100);
    // The rate comes from the observed span, 1 March to 1 May: 6100 / 61 days * 365 = 36500.
    // Counting on to 30 June would spread the same distance over 121 days and halve the result.
    EXPECT_DOUBLE_EQ(DistanceForecast(readings, 2025, Dt(2025, 6, 30)), 36500);
}

TEST(Stats, ForecastShownRoundsToHundredsHalvesToEven) {
    const struct {
        double Forecast, Shown;
    } rows[] = {{2581, 2600},   {2549.9, 2500}, {12350, 12400}, {12250, 12200}, {12251, 12300},
                {36500, 36500}, {49, 0},        {50, 0},        {150, 200},     {0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Forecast);
        // 12350 is 123.5 hundreds and goes up to the even 124, 12250 is 122.5 and goes down to
        // 122.
        EXPECT_EQ(ForecastHundreds(row.Forecast), row.Shown);
    }
}

TEST(Stats, ReadingsOfOneDaySortByValue) {
    const auto sorted = SortedReadings(
        {{Dt(2025, 3, 1), 100}, {Dt(2025, 3, 10), 300}, {Dt(2025, 3, 10), 200}, {Dt(2025, 3, 20), 400}});
    // The lower value of the shared day comes first and answers for that day, while later days
    // start from the higher one: halfway from 300 to 400 is 350.
    EXPECT_DOUBLE_EQ(sorted[1].Value, 200);
    EXPECT_DOUBLE_EQ(ReadingAt(sorted, Dt(2025, 3, 10)), 200);
    EXPECT_DOUBLE_EQ(ReadingAt(sorted, Dt(2025, 3, 15)), 350);
}

TEST(Stats, DistanceGuards) {
    struct TCase {
        const char* Name;
        std::vector<TKXCounterReading> Readings;
        TDate Ref;
        double Distance;
        double Forecast;
    };
    // The forecast needs at least 30 observed days: 2000 in 20 days counts as distance but gives
    // no forecast, 3000 in 30 days gives 100 * 365. A reference of 20 March leaves 19 days of the
    // span, too few, and does not touch the distance. A counter that runs backwards yields 0, not
    // a negative distance.
    const TCase cases[] = {
        {"one reading", {{Dt(2025, 3, 1), 100}}, Dt(2025, 12, 31), 0, 0},
        {"20 days observed", {{Dt(2025, 3, 1), 100}, {Dt(2025, 3, 21), 2100}}, Dt(2025, 12, 31), 2000, 0},
        {"exactly 30 days", {{Dt(2025, 3, 1), 100}, {Dt(2025, 3, 31), 3100}}, Dt(2025, 12, 31), 3000, 36500},
        {"reference cuts the span",
         {{Dt(2025, 3, 1), 100}, {Dt(2025, 6, 1), 9300}},
         Dt(2025, 3, 20),
         9200,
         0},
        {"counter going back", {{Dt(2025, 3, 1), 5000}, {Dt(2025, 6, 1), 1000}}, Dt(2025, 12, 31), 0, 0},
        {"leap year counts 366 days",
         {{Dt(2024, 1, 1), 0}, {Dt(2024, 2, 1), 3100}},
         Dt(2024, 12, 31),
         3100,
         36600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const int year = YearOf(c.Readings.front().Date);
        EXPECT_DOUBLE_EQ(YearDistance(c.Readings, year), c.Distance);
        EXPECT_DOUBLE_EQ(DistanceForecast(c.Readings, year, c.Ref), c.Forecast);
    }
}

TEST(Stats, YearDistanceUsesOnlyThatYear) {
    // 365 days from 2024-07-01 (0) to 2025-07-01 (36500): 2025 runs through half of it.
    const std::vector<TKXCounterReading> readings{{Dt(2024, 7, 1), 0}, {Dt(2025, 7, 1), 36500}};
    // The cut lies on 1 January 2025, 184 days in at 100 a day. Both years use that same boundary
    // value, so together they give the whole 36500.
    EXPECT_NEAR(YearDistance(readings, 2025), 36500 - 18400, 1e-6);
    EXPECT_NEAR(YearDistance(readings, 2024), 18400, 1e-6);
}

} // namespace
} // namespace kx
