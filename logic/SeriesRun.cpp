// KX.SeriesRun: booking of recurring cost series, their notes and the figures of booked entries.

#include "logic/SeriesRun.h"

#include "catalog/EntryCalc.h"
#include "logic/Series.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kx {

namespace {

const QString KNotePrefix = QStringLiteral("series_note.");

QString SeriesNoteKey(const QString& seriesId) {
    return KNotePrefix + seriesId;
}

// Whether an entry row of the series (deleted or not) has a date. Prepared once per booking run.
class TBookedCheck {
public:
    explicit TBookedCheck(TKXStore& store)
        : FQuery(store.NewQuery(
              QStringLiteral("SELECT EXISTS (SELECT 1 FROM entry WHERE series_id = :s AND date = :d)"))) {}

    bool On(const QString& seriesId, TDate date) {
        FQuery->Bind(0, seriesId);
        FQuery->Bind(1, DateToIso(date));
        FQuery->Open();
        const bool booked = FQuery->Int(0) != 0;
        FQuery->Close();
        return booked;
    }

private:
    std::unique_ptr<TKXStoreQuery> FQuery;
};

TKXEntry EntryOf(const TKXCostSeries& series, TDate date) {
    TKXEntry entry;
    entry.VehicleId = series.VehicleId;
    entry.Kind = ekCost;
    entry.Date = date;
    entry.CategoryId = series.CategoryId;
    entry.Amount = series.Amount;
    entry.VatRate = series.VatRate;
    entry.AmountNet = series.VatRate > 0 ? NetFromGross(series.Amount, series.VatRate) : Currency();
    entry.PaymentId = series.PaymentId;
    entry.ContactId = series.ContactId;
    entry.Title = series.Title;
    entry.Note = series.Note;
    entry.SeriesId = series.Id;
    return entry;
}

// Moves a note found in the settings into a series whose own note is empty; the settings row goes in
// any case. Returns whether the note was moved.
bool MoveLegacySeriesNote(TKXStore& store, const QString& seriesId, const QString& note) {
    TKXStoreLock lock(store);
    const QString own =
        store.ScalarStr(QStringLiteral("SELECT note FROM cost_series WHERE id = :i"), {seriesId}, QString());
    bool moved = false;
    if (own.trimmed().isEmpty() && !note.trimmed().isEmpty() &&
        store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM cost_series WHERE id = :i"), {seriesId}, 0) >
            0) {
        store.Exec(QStringLiteral("UPDATE cost_series SET note = :n, updated_at = :u WHERE id = :i"),
                   {note, NowUtcIso(), seriesId});
        moved = true;
    }
    store.Exec(QStringLiteral("DELETE FROM settings WHERE key = :k"), {SeriesNoteKey(seriesId)});
    return moved;
}

struct TLegacyNote {
    QString SeriesId;
    QString Note;
};

// Exactly the keys that begin with the prefix: LIKE would read its "_" as any character (and ignore
// letter case), so other settings rows could be moved and deleted.
std::vector<TLegacyNote> LegacyNotes(TKXStore& store) {
    std::vector<TLegacyNote> notes;
    auto query =
        store.NewQuery(QStringLiteral("SELECT key, value FROM settings WHERE substr(key, 1, :n) = :p"));
    query->SetParams({static_cast<int>(KNotePrefix.size()), KNotePrefix});
    for (query->Open(); !query->Eof(); query->Next())
        notes.push_back({query->Str(0).mid(KNotePrefix.size()), query->Str(1)});
    return notes;
}

int MigrateSeriesNotes(TKXStore& store) {
    TKXStoreLock lock(store);
    const std::vector<TLegacyNote> notes = LegacyNotes(store);
    int moved = 0;
    if (notes.empty())
        return moved;
    RunInTransaction(store, [&] {
        for (const TLegacyNote& legacy : notes)
            moved += MoveLegacySeriesNote(store, legacy.SeriesId, legacy.Note) ? 1 : 0;
    });
    return moved;
}

void WriteSeriesNote(TKXStore& store, const QString& seriesId, const QString& note) {
    TKXStoreLock lock(store);
    store.Exec(QStringLiteral("UPDATE cost_series SET note = :n, updated_at = :u WHERE id = :i"),
               {note.trimmed().isEmpty() ? TKXValue() : TKXValue(note), NowUtcIso(), seriesId});
    store.Exec(QStringLiteral("DELETE FROM settings WHERE key = :k"), {SeriesNoteKey(seriesId)});
}

} // namespace

int BookSeriesEntries(TKXRepo& repo, TKXCostSeries* series, TDate lastDay) {
    if (!series || series->Deleted || series->Id.isEmpty() || series->IntervalCount <= 0 ||
        series->StartDate <= 0)
        return 0;
    const std::vector<TDate> dates = SeriesDueDates(SeriesDefOf(*series), lastDay);
    if (dates.empty())
        return 0;
    if (series->Note.isEmpty())
        series->Note = SeriesNote(repo, series->Id);

    // The checks read in one transaction: the engine takes its read lock once, not once a date.
    std::vector<TKXEntry> entries;
    RunInTransaction(repo.Store(), [&] {
        TBookedCheck booked(repo.Store());
        for (TDate date : dates)
            if (!booked.On(series->Id, date))
                entries.push_back(EntryOf(*series, date));
    });
    // Each entry in a transaction of its own, so that what was booked before a failure stays.
    repo.SaveEntriesEach(entries);
    const int count = static_cast<int>(entries.size());
    const TDate latest = std::max(series->LastGenerated, dates.back());
    if (latest > series->LastGenerated) {
        series->LastGenerated = latest;
        repo.Save(*series);
    }
    return count;
}

int RunDueSeries(TKXRepo& repo, TDate lastDay) {
    try {
        MigrateSeriesNotes(repo.Store());
    } catch (const std::exception&) {
        // Old notes stay where they are; they are moved again on the next start or when read.
    }
    std::vector<TKXCostSeries> all = repo.QueryCostSeriesList(
        QStringLiteral("SELECT * FROM cost_series WHERE deleted = 0 AND vehicle_id IN (SELECT id FROM "
                       "vehicle WHERE deleted = 0 AND archived = 0) ORDER BY start_date, id"));
    int count = 0;
    for (TKXCostSeries& series : all)
        count += BookSeriesEntries(repo, &series, lastDay);
    return count;
}

QString SeriesNote(TKXRepo& repo, const QString& seriesId) {
    if (seriesId.isEmpty())
        return {};
    TKXStore& store = repo.Store();
    TKXStoreLock lock(store);
    const QString own =
        store.ScalarStr(QStringLiteral("SELECT note FROM cost_series WHERE id = :i"), {seriesId}, QString());
    const QString legacy = store.ScalarStr(QStringLiteral("SELECT value FROM settings WHERE key = :k"),
                                           {SeriesNoteKey(seriesId)}, QString());
    if (!legacy.isEmpty() && MoveLegacySeriesNote(store, seriesId, legacy))
        return legacy;
    return own;
}

void SetSeriesNote(TKXRepo& repo, const QString& seriesId, const QString& note) {
    if (!seriesId.isEmpty())
        WriteSeriesNote(repo.Store(), seriesId, note);
}

int SeriesEntryCount(TKXRepo& repo, const QString& seriesId) {
    return static_cast<int>(repo.Store().ScalarInt(
        QStringLiteral("SELECT COUNT(*) FROM entry WHERE series_id = :s AND deleted = 0"), {seriesId}, 0));
}

Currency SeriesEntrySum(TKXRepo& repo, const QString& seriesId) {
    return Currency::FromRaw(repo.Store().ScalarInt(
        QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM entry WHERE series_id = :s AND deleted = 0"),
        {seriesId}, 0));
}

TDate SeriesLastBooked(TKXRepo& repo, const QString& seriesId) {
    return IsoToDate(repo.Store().ScalarStr(
        QStringLiteral("SELECT MAX(date) FROM entry WHERE series_id = :s AND deleted = 0"), {seriesId},
        QString()));
}

int DeleteSeries(TKXRepo& repo, const QString& seriesId, bool withEntries) {
    if (seriesId.isEmpty())
        return 0;
    TKXStore& store = repo.Store();
    TKXStoreLock lock(store);
    int deleted = 0;
    if (withEntries) {
        deleted = SeriesEntryCount(repo, seriesId);
        store.Exec(QStringLiteral("UPDATE entry SET deleted = 1, updated_at = :u WHERE series_id = :s AND "
                                  "deleted = 0"),
                   {NowUtcIso(), seriesId});
    }
    repo.DeleteCostSeries(seriesId);
    WriteSeriesNote(store, seriesId, QString());
    return deleted;
}

} // namespace kx
