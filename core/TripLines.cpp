/*
 * Reads the trip parts of one vehicle's live entries with a single joined query, in no guaranteed
 * order.
 */
#include "core/TripLines.h"

namespace kx {

std::vector<TKXTripLine> TripLinesOf(TKXStore& store, const QString& vehicleId) {
    // Positions in the SELECT list below, so both must keep the same order: cPurpose is 3, as is
    // t.purpose_id.
    enum { cEntry, cFrom, cTo, cPurpose, cCounterFrom, cCounterTo };
    std::vector<TKXTripLine> lines;
    TKXStoreLock lock(store);
    const auto query = store.NewQuery(QStringLiteral(
        "SELECT t.entry_id, t.place_from, t.place_to, t.purpose_id, t.counter_from, t.counter_to "
        "FROM entry_trip t JOIN entry e ON e.id = t.entry_id WHERE e.vehicle_id = :p0 AND e.deleted = 0"));
    query->Bind(0, vehicleId);
    for (query->Open(); !query->Eof(); query->Next())
        lines.push_back({query->Str(cEntry), query->Str(cFrom), query->Str(cTo), query->Str(cPurpose),
                         query->Dbl(cCounterFrom), query->Dbl(cCounterTo)});
    query->Close();
    return lines;
}

} // namespace kx
