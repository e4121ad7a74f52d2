#pragma once
// KX.Series: the due dates of a recurring cost series and the figures derived from its interval
// (next due date, occurrences and cost per year). Pure functions over values.

#include "core/Dates.h"
#include "core/Model.h"
#include "core/Money.h"
#include "core/Types.h"

#include <vector>

namespace kx {

// Limits that keep one computation bounded whatever a series holds.
inline constexpr int KSeriesMaxDueDates = 5000;        // dates one SeriesDueDates call returns at most
inline constexpr int KSeriesMaxOccurrence = 200000;    // occurrences 0..this are examined, no more
inline constexpr int KSeriesEndMonthOffset = 96001;    // a month offset this large ends the series
inline constexpr int KSeriesMaxLookAheadMonths = 2400; // how far NextSeriesDue looks ahead

// What the date computation needs of a series. Dates are whole days, 0 = none.
struct TKXSeriesDef {
    TDate StartDate = KNoDate;
    TDate EndDate = KNoDate;       // 0 = open end
    TDate LastGenerated = KNoDate; // due dates on or before it are handled
    int IntervalCount = 0;
    TKXIntervalUnit IntervalUnit = iuMonth;
};

TKXSeriesDef SeriesDefOf(const TKXCostSeries& series);

// Occurrence n (0 = the start date) counted from the start date, never from the occurrence before:
// a monthly series from 31 January falls on 28/29 February, 31 March, 30 April ... valid is false
// when the series has ended there: a month offset of KSeriesEndMonthOffset or more, or a date
// beyond the calendar's last year.
TDate SeriesOccurrence(const TKXSeriesDef& def, int n, bool& valid);
// The due dates after LastGenerated, on or before lastDay and the end date, ascending; at most
// KSeriesMaxDueDates of them, from the occurrences 0..KSeriesMaxOccurrence. None for a count <= 0.
std::vector<TDate> SeriesDueDates(const TKXSeriesDef& def, TDate lastDay);
// The first due date on or after day that is not yet handled; 0 without series, count or start
// date, and when the series ends before it.
TDate NextSeriesDue(const TKXCostSeries* series, TDate day);

// The approximate length of one interval in whole months (a day or week interval at least 1).
int SeriesIntervalMonths(int count, TKXIntervalUnit unit);
// Occurrences per year: 365, 52, 12 or 1 divided by the count; 0 for a count <= 0.
double SeriesPerYear(int count, TKXIntervalUnit unit);
// Amount x occurrences per year, rounded to 2 decimals; 0 without series.
Currency SeriesYearlyCost(const TKXCostSeries* series);

} // namespace kx
