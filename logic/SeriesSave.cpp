#include "logic/SeriesSave.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Repo.h"
#include "core/Store.h"
#include "logic/SeriesRun.h"

namespace kx {

int SaveSeries(TKXApp& app, TKXCostSeries& series) {
    // The series object is the caller's form state: a failed save must not leave it with the id or the
    // booking mark of a row that was rolled back.
    TKXCostSeries saved = series;
    int booked = 0;
    RunInTransaction(app.Store(), [&] {
        app.Repo().Save(saved);
        booked = BookSeriesEntries(app.Repo(), &saved, TKXClock::Today());
    });
    series = saved;
    app.Changed(chEntries);
    return booked;
}

int DeleteSeries(TKXApp& app, const QString& seriesId, bool withEntries) {
    int deleted = 0;
    RunInTransaction(app.Store(), [&] { deleted = DeleteSeries(app.Repo(), seriesId, withEntries); });
    app.Changed(chEntries);
    return deleted;
}

} // namespace kx
