#pragma once
// KX.Consumption: consumption between anchor fills (full tank or known level) of one tank.

#include "core/Dates.h"
#include "core/Types.h"

#include <QString>
#include <vector>

namespace kx {

enum TKXConsumptionMethod {
    cmFullToFull, // both anchors are fills to full
    cmLevel       // at least one anchor is a fill with a known level
};

// What a fill puts into a tank: fuel (litres, kilograms) or electricity.
enum TKXFillKind { fkRefuel, fkCharge };

// The kind of a fill of the tank holding tankEnergyId: a fill of an electric energy is a charge, one of
// any other energy a refuel, and a fill that names no energy takes its tank's. This one rule decides for
// every figure which fills a tank's consumption counts: only those of the tank's own kind
// (TankFillKind), so a charge stored against a fuel tank is never one of its fills, nor a refuel one of
// a battery's.
TKXFillKind FillKindOf(const QString& fillEnergyId, const QString& tankEnergyId);
// The kind of the fills that make a tank's consumption: charges for an electric energy, else refuels.
TKXFillKind TankFillKind(const QString& tankEnergyId);
// FillKindOf is the tank's own kind. A tank whose energy is not known (none given, no such tank)
// takes every fill, as it cannot tell them apart.
bool IsOwnKindFill(const QString& fillEnergyId, const QString& tankEnergyId);

// One fill of one tank, built by the callers from the repository's fill points.
struct TKXFillPoint {
    QString Id; // the fuel entry
    TDate Date = KNoDate;
    double Counter = 0;  // distance or operating hours at the fill; 0 (or less) when it has none
    double Quantity = 0; // in the tank's energy unit
    bool Full = false;
    double LevelAfterPct = -1; // 0..100; negative = unknown
    bool MissedBefore = false; // a fill before this one was not recorded
    // A fill of another kind than its tank's (IsOwnKindFill false), such as a charge of a car whose only
    // tank takes fuel: it is neither an anchor nor part of an interval, so it counts in no consumption.
    bool OtherKind = false;
};

// One interval between two anchor fills.
struct TKXConsumptionInterval {
    QString FromId, ToId;
    TDate FromDate = KNoDate, ToDate = KNoDate;
    double Distance = 0; // end counter - start counter
    double Quantity = 0; // energy used over the interval
    double Value = 0;    // per 100 distance units or per hour; 0 when not valid
    TKXConsumptionMethod Method = cmFullToFull;
    bool Valid = false;
    bool Outlier = false; // valid, but far from the mean of the other valid intervals
    QString Reason;       // German reason when not valid (shown through Tr)
};

// 1 for an hours counter (quantity per hour), 100 for every other kind (quantity per 100 units).
double ConsumptionFactor(TKXCounterKind kind);

// Intervals between successive anchors in counter order, invalid ones with their reason, outliers
// marked. Fills of another kind than the tank's (OtherKind) are left out: an interval runs from a fill
// to the next fill of the tank's kind. tankCapacity is in the tank's unit, 0 when unknown (then levels make
// no anchor). A fill without a reading (Counter <= 0) is never an anchor: it stands right before the first
// fill with a reading dated on or after its day, so its quantity counts in the interval that spans its date
// (the one ending on its day included); before the first anchor or after the last it counts in none. Never
// raises: defects of the data become invalid intervals.
std::vector<TKXConsumptionInterval> CalcConsumption(const std::vector<TKXFillPoint>& points,
                                                    TKXCounterKind kind, double tankCapacity);

// Distance-weighted average over the valid intervals that are no outliers; 0 when there is none.
double AverageConsumption(const std::vector<TKXConsumptionInterval>& intervals, TKXCounterKind kind);

// Two readings or dates count as equal within max(1e-12, 1e-12 x the smaller magnitude).
bool SameReading(double a, double b);

// The interval that the fill being edited (current, not yet saved) would end, computed as if its
// values were stored: points are the tank's stored fills, the stored version of current among them
// is replaced. False (and an empty interval) when current has no counter reading or no quantity,
// is of another kind than its tank's, or ends no interval (for example because it is no anchor).
bool PreviewConsumption(const std::vector<TKXFillPoint>& points, const TKXFillPoint& current,
                        TKXCounterKind counterKind, double tankCapacity, TKXConsumptionInterval& interval);

} // namespace kx
