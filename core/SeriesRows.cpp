/*
 * Reads and writes the rows behind recurring costs with fixed SQL statements, passing ids, dates
 * and texts as bound parameters. The functions keep no state between calls; only
 * TKXSeriesBookedCheck holds on to a query, which it runs again for each question. Statements on
 * entries differ on purpose in whether they skip soft-deleted rows.
 */
#include "core/SeriesRows.h"

#include "core/RowQuery.h"

namespace kx {

namespace {

// Shared by the search, the read and the delete below, so all three agree on the key's form.
const QString KLegacyNotePrefix = QStringLiteral("series_note.");

} // namespace

// EXISTS delivers exactly one row holding 0 or 1, which lets On read the result without testing
// for an end.
TKXSeriesBookedCheck::TKXSeriesBookedCheck(TKXStore& store)
    : FQuery(store.NewQuery(
          QStringLiteral("SELECT EXISTS (SELECT 1 FROM entry WHERE series_id = :p0 AND date = :p1)"))) {}

TKXSeriesBookedCheck::~TKXSeriesBookedCheck() = default;

// The value must be read before Close, which ends this run so that the next call can bind again.
// The date is compared as ISO text.
bool TKXSeriesBookedCheck::On(const QString& seriesId, TDate date) {
    FQuery->Bind(0, seriesId);
    FQuery->Bind(1, DateToIso(date));
    FQuery->Open();
    const bool booked = FQuery->Int(0) != 0;
    FQuery->Close();
    return booked;
}

std::vector<TKXCostSeries> SeriesToBook(TKXRepo& repo) {
    // All columns are selected because QueryRecords raises when one is missing. The id settles the
    // order of equal start dates.
    return QueryRecords<TKXCostSeries>(
        repo.Store(),
        QStringLiteral("SELECT * FROM cost_series WHERE deleted = 0 AND vehicle_id IN (SELECT id FROM "
                       "vehicle WHERE deleted = 0 AND archived = 0) ORDER BY start_date, id"));
}

QString StoredSeriesNote(TKXStore& store, const QString& seriesId) {
    return store.ScalarStr(QStringLiteral("SELECT note FROM cost_series WHERE id = :p0"), {seriesId},
                           QString());
}

bool SeriesRowExists(TKXStore& store, const QString& seriesId) {
    // Tells an unknown id from a series without a note, which StoredSeriesNote answers alike.
    return store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM cost_series WHERE id = :p0"), {seriesId}, 0) >
           0;
}

void WriteStoredSeriesNote(TKXStore& store, const QString& seriesId, const std::optional<QString>& note) {
    store.Exec(QStringLiteral("UPDATE cost_series SET note = :p0, updated_at = :p1 WHERE id = :p2"),
               {note ? TKXValue(*note) : TKXValue(), NowUtcIso(), seriesId});
}

std::vector<TKXLegacySeriesNote> LegacySeriesNotes(TKXStore& store) {
    std::vector<TKXLegacySeriesNote> notes;
    auto query =
        store.NewQuery(QStringLiteral("SELECT key, value FROM settings WHERE substr(key, 1, :p0) = :p1"));
    // The prefix has 12 characters, so for the key "series_note.abc" the first 12 are compared and
    // "abc" becomes the series id.
    query->SetParams({static_cast<int>(KLegacyNotePrefix.size()), KLegacyNotePrefix});
    for (query->Open(); !query->Eof(); query->Next())
        notes.push_back({query->Str(0).mid(KLegacyNotePrefix.size()), query->Str(1)});
    return notes;
}

QString LegacySeriesNote(TKXStore& store, const QString& seriesId) {
    return store.ScalarStr(QStringLiteral("SELECT value FROM settings WHERE key = :p0"),
                           {KLegacyNotePrefix + seriesId}, QString());
}

void DeleteLegacySeriesNote(TKXStore& store, const QString& seriesId) {
    store.Exec(QStringLiteral("DELETE FROM settings WHERE key = :p0"), {KLegacyNotePrefix + seriesId});
}

int LiveSeriesEntryCount(TKXStore& store, const QString& seriesId) {
    return static_cast<int>(store.ScalarInt(
        QStringLiteral("SELECT COUNT(*) FROM entry WHERE series_id = :p0 AND deleted = 0"), {seriesId}, 0));
}

Currency LiveSeriesEntrySum(TKXStore& store, const QString& seriesId) {
    // SUM over no rows is NULL, hence COALESCE. Raw amounts add exactly: 125000 and 30000 give
    // 155000, which is 15.5.
    return Currency::FromRaw(store.ScalarInt(
        QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM entry WHERE series_id = :p0 AND deleted = 0"),
        {seriesId}, 0));
}

TDate LastLiveSeriesEntryDate(TKXStore& store, const QString& seriesId) {
    // MAX on text finds the latest day because ISO dates sort by time: "2024-09-30" comes before
    // "2024-10-01".
    return IsoToDate(
        store.ScalarStr(QStringLiteral("SELECT MAX(date) FROM entry WHERE series_id = :p0 AND deleted = 0"),
                        {seriesId}, QString()));
}

void DeleteLiveSeriesEntries(TKXStore& store, const QString& seriesId) {
    // The rows stay in the table, so TKXSeriesBookedCheck still finds their dates as booked. Rows
    // deleted earlier keep their updated_at.
    store.Exec(QStringLiteral(
                   "UPDATE entry SET deleted = 1, updated_at = :p0 WHERE series_id = :p1 AND deleted = 0"),
               {NowUtcIso(), seriesId});
}

} // namespace kx
