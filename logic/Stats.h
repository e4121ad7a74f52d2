#pragma once
// KX.Stats: statistical building blocks of the key figures and the fleet overview; pure functions
// over arrays that the caller has built.

#include "core/Dates.h"
#include "core/Money.h"
#include "core/Types.h"

#include <QString>
#include <array>
#include <vector>

namespace kx {

// One cost for the statistics; dates are whole days.
struct TKXCostItem {
    TDate Date = KNoDate;
    Currency Amount;     // gross
    QString CategoryKey; // such as cost.fuel.diesel
    QString GroupKey;    // its top-level category, such as cost.fuel
    TKXEntryKind Kind = ekCost;
    bool IsFixed = false; // fixed cost whatever its kind
};

struct TKXCostSplit {
    Currency Energy, Maintenance, Fixed, Other, Total;
};

// The summed amount of one top-level cost category.
struct TKXGroupCost {
    QString Key;
    Currency Amount;
};

struct TKXCounterReading {
    TDate Date = KNoDate;
    double Value = 0; // in the counter's unit
};

using TKXMonthAmounts = std::array<Currency, 12>; // index 0 = January

// The item's day lies in [from, to], both bounds included.
bool InDateRange(const TKXCostItem& item, TDate from, TDate to);
Currency SumInRange(const std::vector<TKXCostItem>& items, TDate from, TDate to);
// Sums per month of the items of that calendar year (no range).
TKXMonthAmounts MonthSums(const std::vector<TKXCostItem>& items, int year);
// Fixed first, then by kind: fuel = energy; service, tyres, fluids = maintenance; the rest = other.
TKXCostSplit SplitCosts(const std::vector<TKXCostItem>& items, TDate from, TDate to);
// Per group key (an empty key is a group of its own), largest amount first, ties by key (ordinal).
std::vector<TKXGroupCost> CostsByGroup(const std::vector<TKXCostItem>& items, TDate from, TDate to);
// Amount per distance unit rounded to 2 decimals (ties away from zero); 0 when distance <= 0.
Currency CalcCostPerUnit(Currency amount, double distance);
// (current - previous) / previous x 100; 0 when previous is 0.
double ChangePct(Currency previous, Currency current);
// (market - paid) x quantity rounded to 2 decimals; positive = paid less than the market.
Currency FuelSaving(Currency paidUnitPrice, Currency marketUnitPrice, double quantity);

// Date ascending, then value ascending.
std::vector<TKXCounterReading> SortedReadings(const std::vector<TKXCounterReading>& readings);
// The same order, given to the caller's own array (no copy of a long history).
void SortReadings(std::vector<TKXCounterReading>& readings);
// Reading at a day, interpolated linearly between the neighbours and held flat outside the span.
// The readings must be sorted (SortedReadings); none at all gives 0.
double ReadingAt(const std::vector<TKXCounterReading>& sorted, TDate date);
// Distance covered in the calendar year (>= 0); 0 with fewer than 2 readings.
double YearDistance(const std::vector<TKXCounterReading>& readings, int year);
// The whole year's distance projected from the rate observed up to refDate; 0 with fewer than 2
// readings, an observed span under 30 days or no progress.
double DistanceForecast(const std::vector<TKXCounterReading>& readings, int year, TDate refDate);
// The same two for readings already in the order of SortedReadings (that order is not checked):
// a caller that evaluates one history several times sorts it once.
double YearDistanceOfSorted(const std::vector<TKXCounterReading>& sorted, int year);
double DistanceForecastOfSorted(const std::vector<TKXCounterReading>& sorted, int year, TDate refDate);
// A forecast as every page and report shows it: rounded to whole hundreds, halves to even (12,350
// gives 12,400; 12,250 gives 12,200), so that no two places print the projection differently.
double ForecastHundreds(double forecast);

} // namespace kx
