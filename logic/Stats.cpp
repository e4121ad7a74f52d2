/*
 * Reduces cost items and counter readings to the sums, shares, rates and forecasts shown as key
 * figures. The cost functions walk the items once and keep those inside the day range or year
 * asked for. The distance functions rest on ReadingAt, which interpolates in a history sorted by
 * SortReadings; the variants ending in OfSorted take that order for granted, while the others sort
 * a copy first. Nothing is kept between calls.
 */
#include "logic/Stats.h"

#include "logic/Consumption.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kx {

namespace {

// A forecast from a shorter observation would swing wildly with a single reading.
constexpr int KMinForecastDays = 30;

// Returns a reference into split, so the caller adds straight to the bucket. IsFixed is tested
// before the kind: a service item marked fixed counts as Fixed, not as Maintenance.
Currency& BucketOf(TKXCostSplit& split, const TKXCostItem& item) {
    if (item.IsFixed)
        return split.Fixed;
    switch (item.Kind) {
    case ekFuel:
        return split.Energy;
    case ekService:
    case ekTire:
    case ekFluid:
        return split.Maintenance;
    default:
        return split.Other;
    }
}

TDate NewYear(int year) {
    return EncodeDate(year, 1, 1);
}

} // namespace

bool InDateRange(const TKXCostItem& item, TDate from, TDate to) {
    return item.Date >= from && item.Date <= to;
}

Currency SumInRange(const std::vector<TKXCostItem>& items, TDate from, TDate to) {
    Currency sum;
    for (const auto& item : items)
        if (InDateRange(item, from, to))
            sum += item.Amount;
    return sum;
}

TKXMonthAmounts MonthSums(const std::vector<TKXCostItem>& items, int year) {
    TKXMonthAmounts sums{};
    for (const auto& item : items) {
        int y, m, d;
        DecodeDate(item.Date, y, m, d);
        // DecodeDate gives months from 1 to 12, the array counts from 0.
        if (y == year)
            sums[m - 1] += item.Amount;
    }
    return sums;
}

TKXCostSplit SplitCosts(const std::vector<TKXCostItem>& items, TDate from, TDate to) {
    TKXCostSplit split;
    for (const auto& item : items) {
        if (!InDateRange(item, from, to))
            continue;
        // An item in range goes into Total and into exactly one bucket, so Total equals the sum of
        // the other four.
        split.Total += item.Amount;
        BucketOf(split, item) += item.Amount;
    }
    return split;
}

std::vector<TKXGroupCost> CostsByGroup(const std::vector<TKXCostItem>& items, TDate from, TDate to) {
    std::map<QString, Currency> sums;
    for (const auto& item : items)
        if (InDateRange(item, from, to))
            sums[item.GroupKey] += item.Amount;
    std::vector<TKXGroupCost> result;
    result.reserve(sums.size());
    for (const auto& [key, amount] : sums)
        result.push_back({key, amount});
    // The map hands out its groups by key; this puts the largest amount first and makes the order
    // of equal amounts explicit.
    std::stable_sort(result.begin(), result.end(), [](const TKXGroupCost& a, const TKXGroupCost& b) {
        if (a.Amount != b.Amount)
            return a.Amount > b.Amount;
        return QString::compare(a.Key, b.Key, Qt::CaseSensitive) < 0;
    });
    return result;
}

Currency CalcCostPerUnit(Currency amount, double distance) {
    if (distance <= 0)
        return {};
    // For example, 50.00 over 400 units is 0.125 and becomes 0.13.
    return CurrencyFromDouble(2, amount.ToDouble() / distance);
}

double ChangePct(Currency previous, Currency current) {
    if (previous.IsZero())
        return 0;
    // From 80 to 100 this gives 25, from 100 to 80 it gives -20.
    return (current - previous).ToDouble() / previous.ToDouble() * 100.0;
}

Currency FuelSaving(Currency paidUnitPrice, Currency marketUnitPrice, double quantity) {
    return MulCurrency(marketUnitPrice - paidUnitPrice, quantity);
}

std::vector<TKXCounterReading> SortedReadings(const std::vector<TKXCounterReading>& readings) {
    std::vector<TKXCounterReading> sorted = readings;
    SortReadings(sorted);
    return sorted;
}

void SortReadings(std::vector<TKXCounterReading>& readings) {
    std::stable_sort(readings.begin(), readings.end(),
                     [](const TKXCounterReading& a, const TKXCounterReading& b) {
                         if (a.Date != b.Date)
                             return a.Date < b.Date;
                         // Values that SameReading takes as equal are not ordered here; the stable
                         // sort leaves them as they came.
                         return !SameReading(a.Value, b.Value) && a.Value < b.Value;
                     });
}

double ReadingAt(const std::vector<TKXCounterReading>& sorted, TDate date) {
    if (sorted.empty())
        return 0;
    if (date <= sorted.front().Date)
        return sorted.front().Value;
    if (date >= sorted.back().Date)
        return sorted.back().Value;
    // The first reading from the second on that is on or after the date; the dates are ascending,
    // so a binary search finds it (the figures ask for dozens of days of a history of thousands).
    const auto found = std::partition_point(sorted.begin() + 1, sorted.end(),
                                            [date](const TKXCounterReading& r) { return r.Date < date; });
    // The two early returns leave only days strictly between the first and the last reading, so
    // found is a real element and has a predecessor dated before the day.
    const TKXCounterReading& before = *(found - 1);
    const TKXCounterReading& after = *found;
    if (after.Date == before.Date)
        return after.Value;
    // With 1000 on day 100 and 1200 on day 110, day 103 gives 1000 + 3 * 200 / 10 = 1060.
    return before.Value + static_cast<double>(date - before.Date) * (after.Value - before.Value) /
                              static_cast<double>(after.Date - before.Date);
}

double YearDistance(const std::vector<TKXCounterReading>& readings, int year) {
    return YearDistanceOfSorted(SortedReadings(readings), year);
}

double YearDistanceOfSorted(const std::vector<TKXCounterReading>& sorted, int year) {
    if (sorted.size() < 2)
        return 0;
    // The year runs from 1 January to the next 1 January. Because ReadingAt is flat outside the
    // history, a year covered in part counts only the covered part; a counter that fell gives 0.
    return std::max(0.0, ReadingAt(sorted, NewYear(year + 1)) - ReadingAt(sorted, NewYear(year)));
}

double DistanceForecast(const std::vector<TKXCounterReading>& readings, int year, TDate refDate) {
    return DistanceForecastOfSorted(SortedReadings(readings), year, refDate);
}

double DistanceForecastOfSorted(const std::vector<TKXCounterReading>& sorted, int year, TDate refDate) {
    if (sorted.size() < 2)
        return 0;
    const TDate yearStart = NewYear(year);
    const TDate yearEnd = NewYear(year + 1);
    const TDate observedFrom = std::max(yearStart, sorted.front().Date);
    // The observation ends at the earliest of the reference day, the last reading and the year's
    // end. A reference before the year makes the span negative, which the minimum below turns into
    // 0.
    const TDate observedTo = std::min({refDate, sorted.back().Date, yearEnd});
    const int observedDays = observedTo - observedFrom;
    if (observedDays < KMinForecastDays)
        return 0;
    const double delta = ReadingAt(sorted, observedTo) - ReadingAt(sorted, observedFrom);
    if (delta <= 0)
        return 0;
    // 3000 units in 90 observed days of a 365-day year give 365 * 3000 / 90, about 12167.
    return static_cast<double>(yearEnd - yearStart) * delta / observedDays;
}

double ForecastHundreds(double forecast) {
    return std::nearbyint(forecast / 100) * 100;
}

} // namespace kx
