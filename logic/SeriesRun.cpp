// KX.SeriesRun: booking of recurring cost series, their notes and the figures of booked entries.

#include "logic/SeriesRun.h"

#include "catalog/EntryCalc.h"
#include "core/SeriesRows.h"
#include "logic/Series.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace kx {

namespace {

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
    const QString own = StoredSeriesNote(store, seriesId);
    bool moved = false;
    if (own.trimmed().isEmpty() && !note.trimmed().isEmpty() && SeriesRowExists(store, seriesId)) {
        WriteStoredSeriesNote(store, seriesId, note);
        moved = true;
    }
    DeleteLegacySeriesNote(store, seriesId);
    return moved;
}

int MigrateSeriesNotes(TKXStore& store) {
    TKXStoreLock lock(store);
    const std::vector<TKXLegacySeriesNote> notes = LegacySeriesNotes(store);
    int moved = 0;
    if (notes.empty())
        return moved;
    RunInTransaction(store, [&] {
        for (const TKXLegacySeriesNote& legacy : notes)
            moved += MoveLegacySeriesNote(store, legacy.SeriesId, legacy.Note) ? 1 : 0;
    });
    return moved;
}

void WriteSeriesNote(TKXStore& store, const QString& seriesId, const QString& note) {
    TKXStoreLock lock(store);
    WriteStoredSeriesNote(store, seriesId,
                          note.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(note));
    DeleteLegacySeriesNote(store, seriesId);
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
    JoinOrRunInTransaction(repo.Store(), [&] {
        TKXSeriesBookedCheck booked(repo.Store());
        for (TDate date : dates)
            if (!booked.On(series->Id, date))
                entries.push_back(EntryOf(*series, date));
    });
    // Each entry in a transaction of its own, so that what was booked before a failure stays, unless
    // the caller's transaction is to take all of it.
    if (repo.Store().InTransaction())
        repo.SaveEntriesInTransaction(entries);
    else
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
    std::vector<TKXCostSeries> all = SeriesToBook(repo);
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
    const QString own = StoredSeriesNote(store, seriesId);
    const QString legacy = LegacySeriesNote(store, seriesId);
    if (!legacy.isEmpty() && MoveLegacySeriesNote(store, seriesId, legacy))
        return legacy;
    return own;
}

void SetSeriesNote(TKXRepo& repo, const QString& seriesId, const QString& note) {
    if (!seriesId.isEmpty())
        WriteSeriesNote(repo.Store(), seriesId, note);
}

int SeriesEntryCount(TKXRepo& repo, const QString& seriesId) {
    return LiveSeriesEntryCount(repo.Store(), seriesId);
}

Currency SeriesEntrySum(TKXRepo& repo, const QString& seriesId) {
    return LiveSeriesEntrySum(repo.Store(), seriesId);
}

TDate SeriesLastBooked(TKXRepo& repo, const QString& seriesId) {
    return LastLiveSeriesEntryDate(repo.Store(), seriesId);
}

int DeleteSeries(TKXRepo& repo, const QString& seriesId, bool withEntries) {
    if (seriesId.isEmpty())
        return 0;
    TKXStore& store = repo.Store();
    TKXStoreLock lock(store);
    int deleted = 0;
    if (withEntries) {
        deleted = SeriesEntryCount(repo, seriesId);
        DeleteLiveSeriesEntries(store, seriesId);
    }
    repo.DeleteCostSeries(seriesId);
    WriteSeriesNote(store, seriesId, QString());
    return deleted;
}

} // namespace kx
