/*
 * Checks the date and cost arithmetic of recurring series, which works on plain values and needs
 * no store. A start date, an interval and optional limits go in; out come the due dates, a single
 * numbered occurrence, the next due date or the yearly cost. Occurrences are numbered from 0 and
 * worked out from the start date, not from the date before. The tables also fix what happens at
 * the limits, where a series ends instead of overflowing.
 */
#include "logic/Series.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

using namespace kx;

namespace {

TDate SeriesDay(int year, int month, int day) {
    return EncodeDate(year, month, day);
}

// KNoDate as end means that the series runs on, and as last that nothing has been booked yet.
TKXSeriesDef Def(TDate start, int count, TKXIntervalUnit unit, TDate end = KNoDate, TDate last = KNoDate) {
    TKXSeriesDef def;
    def.StartDate = start;
    def.IntervalCount = count;
    def.IntervalUnit = unit;
    def.EndDate = end;
    def.LastGenerated = last;
    return def;
}

TKXCostSeries Series(TDate start, int count, TKXIntervalUnit unit, TDate end = KNoDate,
                     TDate last = KNoDate) {
    TKXCostSeries s;
    s.StartDate = start;
    s.IntervalCount = count;
    s.IntervalUnit = unit;
    s.EndDate = end;
    s.LastGenerated = last;
    return s;
}

} // namespace

TEST(Series, DueDatesCountFromTheStartWithinLastDayEndAndLastGenerated) {
    struct Row {
        const char* name;
        TKXSeriesDef def;
        TDate lastDay;
        std::vector<TDate> expected;
    };
    // In the first row 31 January plus one month is cut to 28 February, but plus two months is 31
    // March again. Stepping on from 28 February would give 28 March and lose the day for good. The
    // last day itself counts, as 3 February does for every 2 weeks, while the date in
    // LastGenerated does not.
    const Row rows[] = {
        {"day clamped to the month's end, never drifting",
         Def(SeriesDay(2025, 1, 31), 1, iuMonth),
         SeriesDay(2025, 5, 31),
         {SeriesDay(2025, 1, 31), SeriesDay(2025, 2, 28), SeriesDay(2025, 3, 31), SeriesDay(2025, 4, 30),
          SeriesDay(2025, 5, 31)}},
        {"leap February",
         Def(SeriesDay(2024, 1, 31), 1, iuMonth),
         SeriesDay(2024, 3, 31),
         {SeriesDay(2024, 1, 31), SeriesDay(2024, 2, 29), SeriesDay(2024, 3, 31)}},
        {"yearly from 29 February",
         Def(SeriesDay(2024, 2, 29), 1, iuYear),
         SeriesDay(2028, 3, 1),
         {SeriesDay(2024, 2, 29), SeriesDay(2025, 2, 28), SeriesDay(2026, 2, 28), SeriesDay(2027, 2, 28),
          SeriesDay(2028, 2, 29)}},
        {"every 2 weeks",
         Def(SeriesDay(2025, 1, 6), 2, iuWeek),
         SeriesDay(2025, 2, 3),
         {SeriesDay(2025, 1, 6), SeriesDay(2025, 1, 20), SeriesDay(2025, 2, 3)}},
        {"every 10 days",
         Def(SeriesDay(2025, 1, 1), 10, iuDay),
         SeriesDay(2025, 1, 30),
         {SeriesDay(2025, 1, 1), SeriesDay(2025, 1, 11), SeriesDay(2025, 1, 21)}},
        {"every 3 months",
         Def(SeriesDay(2025, 1, 15), 3, iuMonth),
         SeriesDay(2025, 12, 31),
         {SeriesDay(2025, 1, 15), SeriesDay(2025, 4, 15), SeriesDay(2025, 7, 15), SeriesDay(2025, 10, 15)}},
        {"end date",
         Def(SeriesDay(2025, 1, 1), 1, iuMonth, SeriesDay(2025, 3, 15)),
         SeriesDay(2025, 12, 31),
         {SeriesDay(2025, 1, 1), SeriesDay(2025, 2, 1), SeriesDay(2025, 3, 1)}},
        {"only after LastGenerated",
         Def(SeriesDay(2025, 1, 1), 1, iuMonth, KNoDate, SeriesDay(2025, 2, 1)),
         SeriesDay(2025, 4, 30),
         {SeriesDay(2025, 3, 1), SeriesDay(2025, 4, 1)}},
        {"start after the last day", Def(SeriesDay(2025, 6, 1), 1, iuMonth), SeriesDay(2025, 5, 31), {}},
        {"count 0", Def(SeriesDay(2025, 1, 1), 0, iuMonth), SeriesDay(2025, 5, 31), {}},
        {"negative count", Def(SeriesDay(2025, 1, 1), -1, iuDay), SeriesDay(2025, 5, 31), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SeriesDueDates(row.def, row.lastDay), row.expected);
    }
}

TEST(Series, LimitsBoundEveryComputation) {
    // At most 5,000 dates per computation.
    const TDate start = SeriesDay(2000, 1, 1);
    // Thirty years of days are more than 10,000 dates. The list keeps the earliest 5,000, so it
    // ends at start + 4999.
    const std::vector<TDate> daily = SeriesDueDates(Def(start, 1, iuDay), SeriesDay(2030, 1, 1));
    ASSERT_EQ(daily.size(), 5000u);
    EXPECT_EQ(daily.back(), start + 4999);

    // Occurrences 0..200,000 are examined: the 200,000th is the last that can be due.
    const TDate old = SeriesDay(1900, 1, 1);
    // LastGenerated rules out occurrences 0 to 199,999, so the limit on the length of the list
    // plays no part here. The last day would allow 100,000 more dates, but the one left is
    // occurrence 200,000.
    EXPECT_EQ(SeriesDueDates(Def(old, 1, iuDay, KNoDate, old + 199999), old + 300000),
              std::vector<TDate>{old + 200000});

    // A month offset of 96,001 or more ends the series, as does a date beyond the calendar.
    struct Row {
        const char* name;
        TKXSeriesDef def;
        int n;
        bool valid;
        TDate date;
    };
    // The offset is the count times n, with years turned into months: 8,000 years are 96,000
    // months and pass, 8,001 are 96,012 and do not. The rows just over the limit start in the year
    // 1000, where the result would still fit the calendar, so the offset alone decides. From 2000
    // an offset of 96,000 is allowed but leads to the year 10000.
    const Row rows[] = {
        {"96,000 months", Def(SeriesDay(1000, 1, 1), 96000, iuMonth), 1, true, SeriesDay(9000, 1, 1)},
        {"96,001 months", Def(SeriesDay(1000, 1, 1), 96001, iuMonth), 1, false, KNoDate},
        {"8,000 years", Def(SeriesDay(1999, 1, 1), 8000, iuYear), 1, true, SeriesDay(9999, 1, 1)},
        {"8,001 years", Def(SeriesDay(1000, 1, 1), 1, iuYear), 8001, false, KNoDate},
        {"occurrence 0 of any count", Def(SeriesDay(1999, 1, 1), 96001, iuMonth), 0, true,
         SeriesDay(1999, 1, 1)},
        {"beyond the year 9999", Def(SeriesDay(2000, 1, 1), 96000, iuMonth), 1, false, KNoDate},
        {"days beyond the calendar", Def(SeriesDay(2000, 1, 1), INT_MAX, iuDay), 1, false, KNoDate},
        {"weeks beyond the calendar", Def(SeriesDay(2000, 1, 1), INT_MAX, iuWeek), 200000, false, KNoDate},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts as the opposite of what is expected, so the check fails if SeriesOccurrence
        // leaves it unset.
        bool valid = !row.valid;
        EXPECT_EQ(SeriesOccurrence(row.def, row.n, valid), row.date);
        EXPECT_EQ(valid, row.valid);
    }
    // Occurrence 0 has offset 0 and is valid with any count; occurrence 1 goes past the limit and
    // ends the list without an error.
    EXPECT_EQ(SeriesDueDates(Def(SeriesDay(1999, 1, 1), 96001, iuMonth), SeriesDay(9999, 12, 31)),
              std::vector<TDate>{SeriesDay(1999, 1, 1)});
}

TEST(Series, NextDueIsTheFirstUnhandledDateOnOrAfterTheDay) {
    struct Row {
        const char* name;
        TKXCostSeries series;
        TDate day;
        TDate expected;
    };
    // Booked up to 1 July 2023, so 1 July 2024 is the first open date. Asked for 2 July 2024 the
    // answer is still 1 July 2025, as a date before the given day is not returned even when it is
    // unbooked.
    const TKXCostSeries yearly = Series(SeriesDay(2020, 7, 1), 1, iuYear, KNoDate, SeriesDay(2023, 7, 1));
    // The end on 15 March leaves 1 March as the last date; from 2 March on the next would be 1
    // April, which is past the end.
    const TKXCostSeries ended = Series(SeriesDay(2025, 1, 1), 1, iuMonth, SeriesDay(2025, 3, 15));
    const Row rows[] = {
        {"the day after a due day", yearly, SeriesDay(2024, 7, 2), SeriesDay(2025, 7, 1)},
        {"on the due day", yearly, SeriesDay(2024, 7, 1), SeriesDay(2024, 7, 1)},
        {"before the start", Series(SeriesDay(2026, 5, 10), 1, iuMonth), SeriesDay(2025, 1, 1),
         SeriesDay(2026, 5, 10)},
        {"a long day interval", Series(SeriesDay(2025, 1, 1), 100, iuDay), SeriesDay(2025, 1, 2),
         SeriesDay(2025, 1, 1) + 100},
        {"before the end date", ended, SeriesDay(2025, 2, 15), SeriesDay(2025, 3, 1)},
        {"after the last date before the end", ended, SeriesDay(2025, 3, 2), KNoDate},
        {"count 0", Series(SeriesDay(2025, 1, 1), 0, iuMonth), SeriesDay(2025, 2, 1), KNoDate},
        {"no start date", Series(KNoDate, 1, iuMonth), SeriesDay(2025, 2, 1), KNoDate},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NextSeriesDue(&row.series, row.day), row.expected);
    }
    EXPECT_EQ(NextSeriesDue(nullptr, SeriesDay(2025, 1, 1)), KNoDate);
}

TEST(Series, YearlyCostAndIntervalLengthPerUnit) {
    struct Row {
        const char* name;
        double amount;
        int count;
        TKXIntervalUnit unit;
        double yearly;
        int months;
    };
    // A year counts as 12 months, 52 weeks or 365 days: 10 every 4 weeks is 10 × 52 / 4 = 130, and
    // 1 every 3 days is 365 / 3, rounded to 121.67. The months are whole and no shorter than the
    // interval: 28 days give 2 and 100 days give 4. A count of 0 gives 0 for both instead of a
    // division by zero.
    const Row rows[] = {
        {"yearly", 120, 1, iuYear, 120, 12},
        {"every 2 years", 100, 2, iuYear, 50, 24},
        {"every 3 months", 90, 3, iuMonth, 360, 3},
        {"monthly", 10, 1, iuMonth, 120, 1},
        {"weekly", 10, 1, iuWeek, 520, 1},
        {"every 4 weeks", 10, 4, iuWeek, 130, 2},
        {"daily", 1, 1, iuDay, 365, 1},
        {"every 3 days", 1, 3, iuDay, 121.67, 1},
        {"every 100 days", 1, 100, iuDay, 3.65, 4},
        {"count 0", 120, 0, iuYear, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TKXCostSeries series = Series(SeriesDay(2025, 1, 1), row.count, row.unit);
        series.Amount = CurrencyFromDouble(2, row.amount);
        EXPECT_EQ(SeriesYearlyCost(&series), CurrencyFromDouble(2, row.yearly));
        EXPECT_EQ(SeriesIntervalMonths(row.count, row.unit), row.months);
    }
    // A null series costs nothing, in line with NextSeriesDue, which returns no date for it.
    EXPECT_EQ(SeriesYearlyCost(nullptr), Currency());
    EXPECT_EQ(SeriesIntervalMonths(INT_MAX, iuYear), INT_MAX); // saturates instead of overflowing
}
