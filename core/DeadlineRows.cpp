/*
 * Finds the latest inspection dates by letting SQL take MAX over stored date texts, which works
 * because yyyy-mm-dd sorts in calendar order.
 */
#include "core/DeadlineRows.h"

namespace kx {

TDate LastDoneInspectionReminder(TKXStore& store, const QString& vehicleId) {
    // IsoToDate reads just the first ten characters and turns the empty fallback text into
    // KNoDate.
    return IsoToDate(
        store.ScalarStr(QStringLiteral("SELECT MAX(done_at) FROM reminder WHERE vehicle_id = :p0 "
                                       "AND deleted = 0 AND template_id = 'dl.hu' AND done_at IS "
                                       "NOT NULL"),
                        {vehicleId}, QString()));
}

TDate LastInspectionCostDate(TKXStore& store, const QString& vehicleId) {
    return IsoToDate(store.ScalarStr(
        QStringLiteral(
            "SELECT MAX(date) FROM entry WHERE vehicle_id = :p0 AND deleted = 0 AND category_id IN "
            "('cost.inspection.hu', 'cost.inspection.hu_au', 'cost.inspection.pickerl', "
            "'cost.inspection.mfk')"),
        {vehicleId}, QString()));
}

} // namespace kx
