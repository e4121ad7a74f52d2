#include "logic/Consumption.h"

#include "core/Format.h"
#include "core/Lang.h"
#include "logic/Texts.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

const char* const KReasonDistance = "Zählerstand nicht steigend (Distanz ≤ 0)";
const char* const KReasonNegative = "Negative Menge";
const char* const KReasonMissed = "Vorherige Füllung fehlt";
const char* const KReasonQuantity = "Verbrauch nicht plausibel (Menge ≤ 0)";

} // namespace

void RegisterConsumptionTexts() {
    // clang-format off
    RegisterTranslations({
        KReasonDistance, "Reading not increasing (distance ≤ 0)",
        KReasonNegative, "Negative quantity",
        KReasonMissed, "Previous fill missing",
        KReasonQuantity, "Implausible consumption (quantity ≤ 0)",
    });
    // clang-format on
}

namespace {

// A relative deviation this large against the mean of the other intervals marks an outlier.
constexpr double KOutlierShare = 0.3;
// Outliers need enough company to be judged: below this many valid intervals none is marked.
constexpr size_t KOutlierMinCount = 3;

// The store keeps a reading of 0 as none; a fill without one has no place in the order of readings.
bool HasReading(const TKXFillPoint& point) {
    return point.Counter > 0;
}

bool FillBefore(const TKXFillPoint& a, const TKXFillPoint& b) {
    if (!SameReading(a.Counter, b.Counter))
        return a.Counter < b.Counter;
    if (a.Date != b.Date)
        return a.Date < b.Date;
    // Ordinal (code unit) order keeps the sort independent of the user's locale.
    return QString::compare(a.Id, b.Id, Qt::CaseSensitive) < 0;
}

// A fill without a reading cannot end a distance, so it anchors no interval whatever its flags say.
bool IsAnchorFill(const TKXFillPoint& point, double tankCapacity) {
    return !point.OtherKind && HasReading(point) &&
           (point.Full || (tankCapacity > 0 && point.LevelAfterPct >= 0));
}

bool DatedBefore(const TKXFillPoint& a, const TKXFillPoint& b) {
    if (a.Date != b.Date)
        return a.Date < b.Date;
    return QString::compare(a.Id, b.Id, Qt::CaseSensitive) < 0;
}

// The fills with a reading in the order of their readings, and each fill without one right before the
// first of them dated on or after its day (at the end when there is none): its quantity then counts in
// the interval that spans its date. On the day of a fill with a reading it counts in the interval that
// ends there: a tank filled up then could hardly have taken it later that day.
// The fills are ordered through pointers: a vehicle has thousands of them, and copying every fill
// with its id cost more than the rule itself. The readers deliver the readings in their order
// already, which one pass confirms.
std::vector<const TKXFillPoint*> OrderedFills(const std::vector<TKXFillPoint>& points) {
    std::vector<const TKXFillPoint*> read;
    std::vector<const TKXFillPoint*> unread;
    read.reserve(points.size());
    for (const TKXFillPoint& point : points)
        if (!point.OtherKind)
            (HasReading(point) ? read : unread).push_back(&point);
    const auto byReading = [](const TKXFillPoint* a, const TKXFillPoint* b) { return FillBefore(*a, *b); };
    if (!std::is_sorted(read.begin(), read.end(), byReading))
        std::stable_sort(read.begin(), read.end(), byReading);
    if (unread.empty())
        return read;
    std::stable_sort(unread.begin(), unread.end(),
                     [](const TKXFillPoint* a, const TKXFillPoint* b) { return DatedBefore(*a, *b); });
    std::vector<const TKXFillPoint*> ordered;
    ordered.reserve(read.size() + unread.size());
    auto next = unread.begin();
    for (const TKXFillPoint* fill : read) {
        for (; next != unread.end() && (*next)->Date <= fill->Date; ++next)
            ordered.push_back(*next);
        ordered.push_back(fill);
    }
    ordered.insert(ordered.end(), next, unread.end());
    return ordered;
}

double LevelFraction(const TKXFillPoint& point) {
    if (point.Full)
        return 1.0;
    return std::clamp(point.LevelAfterPct, 0.0, 100.0) / 100.0;
}

QString InvalidReason(const TKXConsumptionInterval& interval, bool negative, bool missed) {
    if (interval.Distance <= 0)
        return QString::fromUtf8(KReasonDistance);
    if (negative)
        return QString::fromUtf8(KReasonNegative);
    if (missed)
        return QString::fromUtf8(KReasonMissed);
    if (interval.Quantity <= 0)
        return QString::fromUtf8(KReasonQuantity);
    return {};
}

TKXConsumptionInterval BuildInterval(const std::vector<const TKXFillPoint*>& sorted, size_t from, size_t to,
                                     double tankCapacity, double factor) {
    const TKXFillPoint& start = *sorted[from];
    const TKXFillPoint& end = *sorted[to];
    TKXConsumptionInterval interval;
    interval.FromId = start.Id;
    interval.FromDate = start.Date;
    interval.ToId = end.Id;
    interval.ToDate = end.Date;
    interval.Distance = end.Counter - start.Counter;
    interval.Method = start.Full && end.Full ? cmFullToFull : cmLevel;

    // The start anchor's own quantity and gap flag belong to the interval before it.
    double filled = 0;
    bool negative = false;
    bool missed = false;
    for (size_t i = from + 1; i <= to; ++i) {
        filled += sorted[i]->Quantity;
        negative = negative || sorted[i]->Quantity < 0;
        missed = missed || sorted[i]->MissedBefore;
    }
    const double capacity = tankCapacity > 0 ? tankCapacity : 0;
    interval.Quantity = LevelFraction(start) * capacity + filled - LevelFraction(end) * capacity;

    interval.Reason = InvalidReason(interval, negative, missed);
    interval.Valid = interval.Reason.isEmpty();
    interval.Value = interval.Valid ? interval.Quantity / interval.Distance * factor : 0;
    return interval;
}

// Each valid interval is judged against the mean of all the others, from one sum taken before any
// marking, so the order of the tests cannot change their outcome.
void MarkOutliers(std::vector<TKXConsumptionInterval>& intervals) {
    size_t count = 0;
    double sum = 0;
    for (const auto& interval : intervals)
        if (interval.Valid) {
            ++count;
            sum += interval.Value;
        }
    if (count < KOutlierMinCount)
        return;
    for (auto& interval : intervals) {
        if (!interval.Valid)
            continue;
        const double meanOthers = (sum - interval.Value) / static_cast<double>(count - 1);
        interval.Outlier = std::fabs(interval.Value - meanOthers) > KOutlierShare * meanOthers;
    }
}

} // namespace

TKXFillKind TankFillKind(const QString& tankEnergyId) {
    return IsElectricEnergy(tankEnergyId) ? fkCharge : fkRefuel;
}

TKXFillKind FillKindOf(const QString& fillEnergyId, const QString& tankEnergyId) {
    if (fillEnergyId.trimmed().isEmpty())
        return TankFillKind(tankEnergyId);
    return IsElectricEnergy(fillEnergyId) ? fkCharge : fkRefuel;
}

bool IsOwnKindFill(const QString& fillEnergyId, const QString& tankEnergyId) {
    if (tankEnergyId.trimmed().isEmpty())
        return true;
    return FillKindOf(fillEnergyId, tankEnergyId) == TankFillKind(tankEnergyId);
}

bool SameReading(double a, double b) {
    const double tolerance = std::max(1e-12, 1e-12 * std::min(std::fabs(a), std::fabs(b)));
    return std::fabs(a - b) <= tolerance;
}

double ConsumptionFactor(TKXCounterKind kind) {
    return kind == ckHours ? 1.0 : 100.0;
}

std::vector<TKXConsumptionInterval> CalcConsumption(const std::vector<TKXFillPoint>& points,
                                                    TKXCounterKind kind, double tankCapacity) {
    std::vector<TKXConsumptionInterval> intervals;
    if (points.empty())
        return intervals;
    const std::vector<const TKXFillPoint*> sorted = OrderedFills(points);

    const double factor = ConsumptionFactor(kind);
    // One interval per anchor after the first, so the result is allocated once.
    const auto anchors =
        std::count_if(points.begin(), points.end(), [tankCapacity](const TKXFillPoint& point) {
            return IsAnchorFill(point, tankCapacity);
        });
    intervals.reserve(anchors > 0 ? anchors - 1 : 0);
    bool haveAnchor = false;
    size_t previous = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (!IsAnchorFill(*sorted[i], tankCapacity))
            continue;
        if (haveAnchor)
            intervals.push_back(BuildInterval(sorted, previous, i, tankCapacity, factor));
        previous = i;
        haveAnchor = true;
    }
    MarkOutliers(intervals);
    return intervals;
}

double AverageConsumption(const std::vector<TKXConsumptionInterval>& intervals, TKXCounterKind kind) {
    double distance = 0;
    double quantity = 0;
    for (const auto& interval : intervals)
        if (interval.Valid && !interval.Outlier) {
            distance += interval.Distance;
            quantity += interval.Quantity;
        }
    if (distance <= 0)
        return 0;
    return quantity / distance * ConsumptionFactor(kind);
}

} // namespace kx
