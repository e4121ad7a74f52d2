#include "logic/Consumption.h"

namespace kx {

bool PreviewConsumption(const std::vector<TKXFillPoint>& points, const TKXFillPoint& current,
                        TKXCounterKind counterKind, double tankCapacity, TKXConsumptionInterval& interval) {
    interval = TKXConsumptionInterval();
    if (current.Counter <= 0 || current.Quantity <= 0 || current.OtherKind)
        return false;
    // The stored version of the fill being edited gives way to the values in the editor.
    std::vector<TKXFillPoint> withCurrent;
    withCurrent.reserve(points.size() + 1);
    for (const TKXFillPoint& point : points)
        if (point.Id != current.Id)
            withCurrent.push_back(point);
    withCurrent.push_back(current);
    for (const TKXConsumptionInterval& candidate : CalcConsumption(withCurrent, counterKind, tankCapacity)) {
        if (candidate.ToId == current.Id) {
            interval = candidate;
            return true;
        }
    }
    return false;
}

} // namespace kx
