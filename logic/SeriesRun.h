#pragma once
// KX.SeriesRun: books the due dates of recurring cost series as cost entries (for one series and for
// all at start-up), keeps the series note and gives the figures of the booked entries.

#include "core/Dates.h"
#include "core/Model.h"
#include "core/Money.h"
#include "core/Repo.h"

#include <QString>

namespace kx {

// Booked entries are ordinary cost entries with SeriesId set. A due date counts as booked when an
// entry row of the series has that date, deleted or not; LastGenerated only moves forward, so a due
// date on or before it is never booked again. All operations run on the main thread and raise what
// the repository raises (EKXStore, EKXDatabase).

// Books one cost entry for every due date of series up to lastDay that has no entry row yet, each
// entry in its own transaction, then saves the series with LastGenerated advanced to the latest due
// date handled (booked or found booked). An empty series note is first filled from a note kept in the
// settings (see SeriesNote). Returns the number of entries created; 0 and nothing written for no
// series, a deleted one, one without id, count or start date, or no due date. Inside a transaction
// this thread holds, everything joins it (its caller commits or rolls back); else entries saved
// before an error stay.
int BookSeriesEntries(TKXRepo& repo, TKXCostSeries* series, TDate lastDay);
// Moves notes kept in the settings into their series (errors there are ignored), then books every
// live series of a live, not archived vehicle, ordered by start date and id. Returns the number of
// entries created; an error while booking passes on, what was booked before it stays.
int RunDueSeries(TKXRepo& repo, TDate lastDay);

// The series' note. A note that earlier versions kept in the settings ("series_note." + id) is moved
// into a series whose own note is empty and then returned; the settings row is deleted in any case,
// so such a note for a series that has a note is dropped. Empty for an empty id.
QString SeriesNote(TKXRepo& repo, const QString& seriesId);
// Writes the note (NULL when empty after trimming, else as given) and deletes the settings note.
// Does nothing for an empty id.
void SetSeriesNote(TKXRepo& repo, const QString& seriesId, const QString& note);

// Figures of the live booked entries of a series.
int SeriesEntryCount(TKXRepo& repo, const QString& seriesId);
Currency SeriesEntrySum(TKXRepo& repo, const QString& seriesId);
TDate SeriesLastBooked(TKXRepo& repo, const QString& seriesId); // 0 when none

// Soft-deletes the series and clears its note, with its live entries (one statement) when asked,
// under the store lock. Returns the number of entries deleted (0 without entries or for an empty id).
int DeleteSeries(TKXRepo& repo, const QString& seriesId, bool withEntries);

} // namespace kx
