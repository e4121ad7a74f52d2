#include "logic/SeriesSave.h"

#include "FiguresFixture.h"
#include "catalog/App.h"
#include "core/Errors.h"
#include "tests/support/UseCaseProbe.h"

#include <QTimeZone>

using namespace kx;
using namespace kx::test;

namespace {

class SeriesSave : public TFiguresTest {
protected:
    SeriesSave() : FClock(QDateTime(QDate(2026, 5, 4), QTime(9, 0), QTimeZone::utc())) {}

    // A monthly series of the car from March: three entries are due by today.
    TKXCostSeries Monthly() const {
        TKXCostSeries series;
        series.VehicleId = FCar;
        series.Title = QStringLiteral("Leasing");
        series.Amount = Money(199);
        series.StartDate = Day(2026, 3, 1);
        series.IntervalUnit = iuMonth;
        return series;
    }

    // Live series, live entries and those booked from a series.
    QString Snapshot() {
        return RowFacts(Store(), {"SELECT COUNT(*) FROM cost_series WHERE deleted = 0",
                                  "SELECT COUNT(*) FROM entry WHERE deleted = 0",
                                  "SELECT COUNT(*) FROM entry WHERE deleted = 0 AND series_id IS NOT NULL"});
    }

    TFixedClock FClock;
    TKXApp FApp{Store()};
    QString FCar = AddVehicle(QStringLiteral("Golf"));
};

// Each use case fails in its last write, the series row's: nothing of it stays (no booked entry
// either) and nothing is announced; without the failure it announces exactly one change.
TEST_F(SeriesSave, EachWriteIsAllOrNothingAndAnnouncedOnce) {
    TKXCostSeries stored = Monthly();
    SaveSeries(FApp, stored);
    const TUseCaseRow cases[] = {
        {"save with the entries due", "cost_series", TFailingWrite::fwUpdate, chEntries,
         [this] {
             TKXCostSeries added = Monthly();
             EXPECT_EQ(SaveSeries(FApp, added), 3);
         }},
        {"delete with its entries", "cost_series", TFailingWrite::fwUpdate, chEntries,
         [this, &stored] { EXPECT_EQ(DeleteSeries(FApp, stored.Id, true), 3); }},
    };
    ExpectAllOrNothing(
        FApp, [this] { return Snapshot(); }, cases);
}

// The form keeps its series as it was when the save fails: saved again, it books the same entries
// (a booking mark left from the rolled-back try would skip them).
TEST_F(SeriesSave, AFailedSaveLeavesTheFormsSeriesToBeSavedAgain) {
    TKXCostSeries series = Monthly();
    {
        const TFailingWrite failing(Store(), QStringLiteral("cost_series"), TFailingWrite::fwUpdate);
        EXPECT_THROW(SaveSeries(FApp, series), EKXError);
    }
    EXPECT_TRUE(series.Id.isEmpty());
    EXPECT_EQ(series.LastGenerated, KNoDate);
    EXPECT_EQ(SaveSeries(FApp, series), 3);
    EXPECT_EQ(series.LastGenerated, Day(2026, 5, 1));
    EXPECT_EQ(Snapshot(), "1 3 3");
}

} // namespace
