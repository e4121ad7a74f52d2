/*
 * Reads the links between tire events and entries, leaving out rows marked deleted.
 */
#include "core/TireRows.h"

#include "core/RowQuery.h"

namespace kx {

Currency LinkedTireEntryTotal(TKXStore& store, const QString& tireSetId) {
    // IN counts an entry once however many events link to it: an amount of 100 with two events
    // adds 100, where a join would add 200.
    return Currency::FromRaw(store.ScalarInt(
        QStringLiteral("SELECT COALESCE(SUM(e.amount), 0) FROM entry e WHERE e.deleted = 0 AND e.id IN "
                       "(SELECT t.entry_id FROM tire_event t WHERE t.tire_set_id = :p0 AND t.deleted = 0 "
                       "AND t.entry_id IS NOT NULL)"),
        {tireSetId}, 0));
}

std::optional<TKXTireEvent> NewestTireEventLinking(TKXRepo& repo, const QString& entryId) {
    std::vector<TKXTireEvent> events = QueryRecords<TKXTireEvent>(
        repo.Store(),
        QStringLiteral("SELECT * FROM tire_event WHERE entry_id = :p0 AND deleted = 0 "
                       "ORDER BY date DESC, created_at DESC"),
        {entryId});
    // The query sorts newest first, with created_at deciding between equal dates, so the front
    // element is the result.
    if (events.empty())
        return std::nullopt;
    return std::move(events.front());
}

} // namespace kx
