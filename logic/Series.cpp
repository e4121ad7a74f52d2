// KX.Series: due dates of recurring cost series.

#include "logic/Series.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace kx {

namespace {

TDate LastCalendarDay() {
    static const TDate last = EncodeDate(9999, 12, 31);
    return last;
}

// Day and week intervals can point beyond the calendar for large counts; such a date ends the series
// like the month offset does, instead of wrapping around.
TDate DaysAfter(TDate start, int64_t days, bool& valid) {
    // Added in 64 bits so that a large count cannot overflow before the range check. The lower
    // bound keeps the cast back to TDate in range for negative counts.
    const int64_t date = int64_t{start} + days;
    valid = date <= LastCalendarDay() && date >= INT32_MIN;
    return valid ? static_cast<TDate>(date) : KNoDate;
}

TDate MonthsAfter(TDate start, int64_t months, bool& valid) {
    // Checked before the cast to int below, which a large product of count and steps would not
    // fit.
    valid = months < KSeriesEndMonthOffset && months > -KSeriesEndMonthOffset;
    if (!valid)
        return KNoDate;
    const TDate date = IncMonth(start, static_cast<int>(months));
    valid = date != KNoDate; // beyond the year 9999
    return date;
}

} // namespace

TKXSeriesDef SeriesDefOf(const TKXCostSeries& series) {
    TKXSeriesDef def;
    def.StartDate = series.StartDate;
    def.EndDate = series.EndDate;
    def.LastGenerated = series.LastGenerated;
    def.IntervalCount = series.IntervalCount;
    def.IntervalUnit = series.IntervalUnit;
    return def;
}

// Counts from StartDate rather than from the previous occurrence, so a day shifted in one month
// does not carry into the next. n = 0 is StartDate itself; every 2 weeks with n = 3 gives 6 steps,
// 42 days later.
TDate SeriesOccurrence(const TKXSeriesDef& def, int n, bool& valid) {
    const int64_t steps = int64_t{def.IntervalCount} * n;
    switch (def.IntervalUnit) {
    case iuDay:
        return DaysAfter(def.StartDate, steps, valid);
    case iuWeek:
        return DaysAfter(def.StartDate, 7 * steps, valid);
    case iuMonth:
        return MonthsAfter(def.StartDate, steps, valid);
    case iuYear:
        return MonthsAfter(def.StartDate, 12 * steps, valid);
    }
    valid = false;
    return KNoDate;
}

std::vector<TDate> SeriesDueDates(const TKXSeriesDef& def, TDate lastDay) {
    std::vector<TDate> dates;
    if (def.IntervalCount <= 0)
        return dates;
    for (int n = 0; n <= KSeriesMaxOccurrence; ++n) {
        bool valid = false;
        const TDate date = SeriesOccurrence(def, n, valid);
        // With a positive interval the dates rise with n, so the first one past a limit ends the
        // search.
        if (!valid || date > lastDay || (def.EndDate > 0 && date > def.EndDate))
            break;
        if (date > def.LastGenerated) {
            dates.push_back(date);
            if (static_cast<int>(dates.size()) == KSeriesMaxDueDates)
                break;
        }
    }
    return dates;
}

TDate NextSeriesDue(const TKXCostSeries* series, TDate day) {
    if (!series || series->IntervalCount <= 0 || series->StartDate <= 0)
        return KNoDate;
    TKXSeriesDef def = SeriesDefOf(*series);
    // SeriesDueDates takes dates after LastGenerated, so day - 1 lets an occurrence on day itself
    // count.
    def.LastGenerated = std::max(def.LastGenerated, day - 1);
    const TDate base = std::max(series->StartDate, day);
    // The extra month makes the horizon reach past the next occurrence: every 45 days gives 2
    // months, plus 1 is 3. Capping at one below the maximum first keeps the sum within it and free
    // of overflow.
    const int months = std::min(SeriesIntervalMonths(series->IntervalCount, series->IntervalUnit),
                                KSeriesMaxLookAheadMonths - 1) +
                       1;
    TDate horizon = IncMonth(base, months);
    if (horizon == KNoDate)
        horizon = LastCalendarDay();
    const std::vector<TDate> dates = SeriesDueDates(def, horizon);
    return dates.empty() ? KNoDate : dates.front();
}

int SeriesIntervalMonths(int count, TKXIntervalUnit unit) {
    const int64_t c = count;
    int64_t months = 0;
    switch (unit) {
    case iuDay:
        // Dividing by 28, the shortest month, and adding 1 rounds up on purpose: 45 days give 2
        // months, never too few.
        months = c / 28 + 1;
        break;
    case iuWeek:
        months = 7 * c / 28 + 1;
        break;
    case iuMonth:
        months = c;
        break;
    case iuYear:
        months = 12 * c;
        break;
    }
    // Twelve times a large year count can exceed int, so the result is clamped instead of
    // wrapping.
    return static_cast<int>(std::clamp<int64_t>(months, INT_MIN, INT_MAX));
}

double SeriesPerYear(int count, TKXIntervalUnit unit) {
    if (count <= 0)
        return 0;
    switch (unit) {
    case iuDay:
        return 365.0 / count;
    case iuWeek:
        return 52.0 / count;
    case iuMonth:
        return 12.0 / count;
    case iuYear:
        return 1.0 / count;
    }
    return 0;
}

Currency SeriesYearlyCost(const TKXCostSeries* series) {
    if (!series)
        return {};
    // An amount of 50 every 3 months is due 12 / 3 = 4 times a year, so it costs 200.
    return MulCurrency(series->Amount, SeriesPerYear(series->IntervalCount, series->IntervalUnit));
}

} // namespace kx
