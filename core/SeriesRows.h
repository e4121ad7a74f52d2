#pragma once
// The rows that the booking of recurring costs reads and writes besides the repository's records: the
// booked-date check, the series to book at start-up, the series note (and the notes earlier versions
// kept in the settings) and the figures of a series' booked entries. Each raises what the store raises.

#include "core/Dates.h"
#include "core/Model.h"
#include "core/Money.h"
#include "core/Repo.h"
#include "core/Store.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kx {

// Whether an entry row of the series (deleted or not) has a date. Prepares its statement once, so that
// a booking run asks it for every due date at the cost of a bound run each.
class TKXSeriesBookedCheck {
public:
    explicit TKXSeriesBookedCheck(TKXStore& store);
    ~TKXSeriesBookedCheck();
    TKXSeriesBookedCheck(const TKXSeriesBookedCheck&) = delete;
    TKXSeriesBookedCheck& operator=(const TKXSeriesBookedCheck&) = delete;

    bool On(const QString& seriesId, TDate date);

private:
    std::unique_ptr<TKXStoreQuery> FQuery;
};

// The live series of live, not archived vehicles, by start date and id.
std::vector<TKXCostSeries> SeriesToBook(TKXRepo& repo);

// The note of the series row (deleted or not); empty for an unknown id or without a note.
QString StoredSeriesNote(TKXStore& store, const QString& seriesId);
// Whether a series row has the id, deleted or not.
bool SeriesRowExists(TKXStore& store, const QString& seriesId);
// Writes the series' note (none: NULL) with a new updated_at; an unknown id changes nothing.
void WriteStoredSeriesNote(TKXStore& store, const QString& seriesId, const std::optional<QString>& note);

// A note that earlier versions kept in the settings under "series_note." + the series id.
struct TKXLegacySeriesNote {
    QString SeriesId;
    QString Note;
};
// Every such note, empty ones too, in query order. Only keys that begin with exactly that prefix count
// (a pattern would read "_" as any character and ignore letter case).
std::vector<TKXLegacySeriesNote> LegacySeriesNotes(TKXStore& store);
// The series' note in the settings; empty without one.
QString LegacySeriesNote(TKXStore& store, const QString& seriesId);
// Deletes the series' note in the settings.
void DeleteLegacySeriesNote(TKXStore& store, const QString& seriesId);

// Figures of the series' live booked entries.
int LiveSeriesEntryCount(TKXStore& store, const QString& seriesId);
Currency LiveSeriesEntrySum(TKXStore& store, const QString& seriesId);
TDate LastLiveSeriesEntryDate(TKXStore& store, const QString& seriesId); // KNoDate without one
// Soft-deletes the series' live booked entries (one statement, new updated_at).
void DeleteLiveSeriesEntries(TKXStore& store, const QString& seriesId);

} // namespace kx
