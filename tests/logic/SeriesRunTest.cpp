/*
 * Checks how cost entries are booked from recurring series, directly on the repository. A series
 * is stored first; then either one series is booked up to a given last day, or a run picks up all
 * that are due. Both move LastGenerated forward, the mark from which the next booking goes on. The
 * later tests cover the series note, which may still lie in the settings table, and the figures
 * and deletion of a series. Entries are read back with deleted rows included, so a test also sees
 * what a live count would hide.
 */
#include "logic/SeriesRun.h"

#include "tests/logic/FiguresFixture.h"
#include "tests/support/EntryRows.h"

#include <gtest/gtest.h>
#include <vector>

using namespace kx;
using namespace kx::test;

namespace {

// The defaults describe a monthly series from 1 January 2025 over 119 with 19 % VAT. Tests name
// just the fields that differ, and designated initialisers must keep the order of declaration
// here.
struct TSeriesSpec {
    TDate Start = Day(2025, 1, 1);
    int Count = 1;
    TKXIntervalUnit Unit = iuMonth;
    TDate End = KNoDate;
    TDate LastGenerated = KNoDate;
    double Amount = 119;
    double Vat = 19;
    QString Note = {};
};

class SeriesRunTest : public TFiguresTest {
protected:
    // The returned object is a copy that carries the id of the stored row. A later RunDueSeries
    // changes the row but not this copy.
    TKXCostSeries AddSeries(const QString& vehicleId, const TSeriesSpec& spec = {}) {
        TKXCostSeries s;
        s.VehicleId = vehicleId;
        s.CategoryId = QStringLiteral("cost.insurance");
        s.Title = QStringLiteral("Haftpflicht");
        s.PaymentId = QStringLiteral("pay.debit");
        s.ContactId = QStringLiteral("c-1");
        s.Amount = Money(spec.Amount);
        s.VatRate = spec.Vat;
        s.StartDate = spec.Start;
        s.EndDate = spec.End;
        s.IntervalCount = spec.Count;
        s.IntervalUnit = spec.Unit;
        s.LastGenerated = spec.LastGenerated;
        s.Note = spec.Note;
        Repo().Save(s);
        return s;
    }

    // Every entry row of the series, deleted ones too, by date.
    std::vector<TKXEntry> RowsOf(const QString& seriesId) {
        return EntryRowsOf(Repo(), QStringLiteral("SELECT id FROM entry WHERE series_id = :p0 ORDER BY date"),
                           {seriesId});
    }
    std::vector<TDate> DatesOf(const QString& seriesId) {
        std::vector<TDate> dates;
        for (const TKXEntry& e : RowsOf(seriesId))
            dates.push_back(e.Date);
        return dates;
    }
    // Reads the mark from the database, so it proves what was saved and not just what a series in
    // memory holds. The id must be that of a stored series.
    TDate LastGeneratedOf(const QString& seriesId) { return Repo().LoadCostSeries(seriesId)->LastGenerated; }

    void PutSetting(const QString& key, const QString& value) {
        Store().Exec(QStringLiteral("INSERT INTO settings (key, value, updated_at) VALUES (:k, :v, 'x')"),
                     {key, value});
    }
    bool HasSetting(const QString& key) {
        return Store().ScalarInt(QStringLiteral("SELECT COUNT(*) FROM settings WHERE key = :k"), {key}, 0) >
               0;
    }
    // A NULL note comes back as "<null>", so that a test can tell it from an empty text.
    QString StoredNote(const QString& seriesId) {
        return Store().ScalarStr(
            QStringLiteral("SELECT COALESCE(note, '<null>') FROM cost_series WHERE id = :i"), {seriesId},
            QString());
    }

    TFixedClock FClock{QDateTime(QDate(2025, 6, 1), QTime(8, 0), Qt::UTC)};
};

} // namespace

TEST_F(SeriesRunTest, BookedEntriesCarryTheSeriesValuesAndTheNetAmount) {
    const QString car = AddVehicle(QStringLiteral("Auto"));
    TKXCostSeries withVat = AddSeries(car, {.Note = QStringLiteral("Vertrag 42")});
    TKXCostSeries noVat = AddSeries(car, {.Amount = 50, .Vat = 0});

    // Due up to 31 March are 1 January, 1 February and 1 March.
    EXPECT_EQ(BookSeriesEntries(Repo(), &withVat, Day(2025, 3, 31)), 3);
    EXPECT_EQ(BookSeriesEntries(Repo(), &noVat, Day(2025, 1, 31)), 1);

    const std::vector<TKXEntry> rows = RowsOf(withVat.Id);
    ASSERT_EQ(rows.size(), 3u);
    const TKXEntry& e = rows.back();
    EXPECT_EQ(e.Date, Day(2025, 3, 1));
    EXPECT_EQ(e.Kind, ekCost);
    EXPECT_EQ(e.VehicleId, car);
    EXPECT_EQ(e.Amount, Money(119));
    // The net amount is taken out of the gross one: 119 / 1.19 = 100.
    EXPECT_EQ(e.AmountNet, Money(100));
    EXPECT_EQ(e.VatRate, 19);
    EXPECT_EQ(e.CategoryId, QStringLiteral("cost.insurance"));
    EXPECT_EQ(e.PaymentId, QStringLiteral("pay.debit"));
    EXPECT_EQ(e.ContactId, QStringLiteral("c-1"));
    EXPECT_EQ(e.Title, QStringLiteral("Haftpflicht"));
    EXPECT_EQ(e.Note, QStringLiteral("Vertrag 42"));
    EXPECT_TRUE(e.TimeText.isEmpty());
    EXPECT_EQ(e.CounterValue, 0);
    EXPECT_FALSE(e.Deleted);
    // Without VAT the net amount stays zero; it is not set to the gross 50.
    EXPECT_EQ(RowsOf(noVat.Id).front().AmountNet, Currency());

    // The mark moves in the caller's object and in the stored row alike. It holds the last due
    // date, 1 March, and not the last day asked for, 31 March.
    EXPECT_EQ(withVat.LastGenerated, Day(2025, 3, 1));
    EXPECT_EQ(LastGeneratedOf(withVat.Id), Day(2025, 3, 1));
}

TEST_F(SeriesRunTest, EachDueDateIsBookedOnceAndLastGeneratedOnlyMovesForward) {
    const QString car = AddVehicle(QStringLiteral("Auto"));
    TKXCostSeries series = AddSeries(car);

    EXPECT_EQ(RunDueSeries(Repo(), Day(2025, 3, 15)), 3);
    EXPECT_EQ(RunDueSeries(Repo(), Day(2025, 3, 15)), 0); // the same day again

    // A deleted booked entry on or before LastGenerated is not booked again.
    Repo().DeleteEntry(RowsOf(series.Id).at(1).Id);
    EXPECT_EQ(RunDueSeries(Repo(), Day(2025, 3, 15)), 0);

    // An earlier last day moves nothing back.
    EXPECT_EQ(RunDueSeries(Repo(), Day(2025, 1, 15)), 0);
    EXPECT_EQ(LastGeneratedOf(series.Id), Day(2025, 3, 1));

    // A row of the series on a due date after LastGenerated, even a deleted one, counts as booked,
    // and LastGenerated still moves past it.
    TKXEntry manual = MakeEntry(car, {.Date = Day(2025, 4, 1), .Series = series.Id});
    manual.Deleted = true;
    Repo().SaveEntry(manual);
    // After 1 March the dates 1 April and 1 May are due. The deleted manual row already takes
    // April, so one entry is booked.
    EXPECT_EQ(RunDueSeries(Repo(), Day(2025, 5, 1)), 1);
    EXPECT_EQ(DatesOf(series.Id), (std::vector<TDate>{Day(2025, 1, 1), Day(2025, 2, 1), Day(2025, 3, 1),
                                                      Day(2025, 4, 1), Day(2025, 5, 1)}));
    EXPECT_EQ(LastGeneratedOf(series.Id), Day(2025, 5, 1));

    // A start moved back books nothing before LastGenerated.
    TKXCostSeries edited = *Repo().LoadCostSeries(series.Id);
    edited.StartDate = Day(2024, 1, 1);
    Repo().Save(edited);
    // From the new start 17 dates, January 2024 to May 2025, lie on or before the mark and are
    // skipped; 1 June 2025 is the one left.
    EXPECT_EQ(BookSeriesEntries(Repo(), &edited, Day(2025, 6, 1)), 1);
    EXPECT_EQ(DatesOf(series.Id).back(), Day(2025, 6, 1));
}

TEST_F(SeriesRunTest, NothingIsBookedForSeriesThatCannotBeBooked) {
    const QString car = AddVehicle(QStringLiteral("Auto"));
    struct Row {
        const char* name;
        void (*spoil)(TKXCostSeries&);
    };
    const Row rows[] = {
        {"deleted", [](TKXCostSeries& s) { s.Deleted = true; }},
        {"without id", [](TKXCostSeries& s) { s.Id.clear(); }},
        {"count 0", [](TKXCostSeries& s) { s.IntervalCount = 0; }},
        {"no start date", [](TKXCostSeries& s) { s.StartDate = KNoDate; }},
        {"nothing due yet", [](TKXCostSeries& s) { s.StartDate = Day(2026, 1, 1); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TKXCostSeries series = AddSeries(car);
        // Kept apart because the "without id" row clears series.Id, and the entries are still
        // looked up by it below.
        const QString id = series.Id;
        // Spoiled in memory after saving, so the stored row stays bookable and the refusal has to
        // come from the object passed in.
        row.spoil(series);
        // Looking for entries alone would miss a rewritten series row; an unchanged stamp covers
        // that too.
        const TKXStoreStamp before = Store().Stamp();
        EXPECT_EQ(BookSeriesEntries(Repo(), &series, Day(2025, 12, 31)), 0);
        EXPECT_EQ(Store().Stamp(), before);
        EXPECT_TRUE(RowsOf(id).empty());
    }
    EXPECT_EQ(BookSeriesEntries(Repo(), nullptr, Day(2025, 12, 31)), 0);
}

TEST_F(SeriesRunTest, StartUpRunSkipsSeriesOfDeletedAndArchivedVehicles) {
    const QString live = AddVehicle(QStringLiteral("Auto"));
    const QString archived = AddVehicle(QStringLiteral("Alt"), {.Archived = true});
    const QString gone = AddVehicle(QStringLiteral("Weg"));
    const QString kept = AddSeries(live).Id;
    const QString deletedSeries = AddSeries(live).Id;
    Repo().DeleteCostSeries(deletedSeries);
    // The whole object is kept, not just its id, since it is booked directly at the end.
    TKXCostSeries ofArchived = AddSeries(archived);
    const QString ofGone = AddSeries(gone).Id;
    Repo().DeleteVehicle(gone);

    // Both entries belong to the one series left, for 1 January and 1 February.
    EXPECT_EQ(RunDueSeries(Repo(), Day(2025, 2, 28)), 2);
    EXPECT_EQ(RowsOf(kept).size(), 2u);
    EXPECT_TRUE(RowsOf(deletedSeries).empty());
    EXPECT_TRUE(RowsOf(ofArchived.Id).empty());
    EXPECT_TRUE(RowsOf(ofGone).empty());

    // Saving the series in its editor books it all the same.
    EXPECT_EQ(BookSeriesEntries(Repo(), &ofArchived, Day(2025, 2, 28)), 2);
}

TEST_F(SeriesRunTest, LegacySettingsNotesMoveIntoEmptySeriesNotesOrAreDropped) {
    const QString car = AddVehicle(QStringLiteral("Auto"));
    const QString empty = AddSeries(car).Id;
    const QString withNote = AddSeries(car, {.Note = QStringLiteral("eigene")}).Id;
    // Starts in 2030, so the run below books nothing for it and it stays free for the reading and
    // setting checks.
    const QString readLater = AddSeries(car, {.Start = Day(2030, 1, 1)}).Id;
    PutSetting("series_note." + empty, QStringLiteral("aus den Einstellungen"));
    PutSetting("series_note." + withNote, QStringLiteral("alt"));
    PutSetting("series_note.unknown-series", QStringLiteral("verwaist"));
    // "_" is no wildcard and letter case counts: these rows are not series notes.
    PutSetting("seriesXnote." + empty, QStringLiteral("fremd"));
    PutSetting("SERIES_NOTE." + empty, QStringLiteral("fremd"));

    // One entry each for the two series that start in 2025. The notes have to move before the
    // booking, because an entry copies the note of its series: the first entry of "empty" already
    // carries the text from the settings.
    EXPECT_EQ(RunDueSeries(Repo(), Day(2025, 1, 1)), 2);
    EXPECT_EQ(StoredNote(empty), QStringLiteral("aus den Einstellungen"));
    EXPECT_EQ(RowsOf(empty).front().Note, QStringLiteral("aus den Einstellungen"));
    EXPECT_EQ(StoredNote(withNote), QStringLiteral("eigene"));
    for (const QString& key :
         {"series_note." + empty, "series_note." + withNote, QStringLiteral("series_note.unknown-series")})
        EXPECT_FALSE(HasSetting(key)) << key.toStdString();
    EXPECT_TRUE(HasSetting("seriesXnote." + empty));
    EXPECT_TRUE(HasSetting("SERIES_NOTE." + empty));

    // Reading a note moves one that appeared since.
    PutSetting("series_note." + readLater, QStringLiteral("später"));
    EXPECT_EQ(SeriesNote(Repo(), readLater), QStringLiteral("später"));
    EXPECT_EQ(StoredNote(readLater), QStringLiteral("später"));
    EXPECT_FALSE(HasSetting("series_note." + readLater));
    EXPECT_EQ(SeriesNote(Repo(), QString()), QString());

    // Setting a blank note stores NULL and drops a settings note.
    PutSetting("series_note." + readLater, QStringLiteral("noch einer"));
    // The settings note has to go as well. If it stayed, the next SeriesNote would find the series
    // note empty and move the old text back in.
    SetSeriesNote(Repo(), readLater, QStringLiteral("  "));
    EXPECT_EQ(StoredNote(readLater), QStringLiteral("<null>"));
    EXPECT_FALSE(HasSetting("series_note." + readLater));
    EXPECT_EQ(SeriesNote(Repo(), readLater), QString());
}

TEST_F(SeriesRunTest, FiguresAndDeletionCountOnlyLiveEntries) {
    const QString car = AddVehicle(QStringLiteral("Auto"));
    struct Row {
        const char* name;
        bool withEntries;
        int deleted;
        int liveAfter;
    };
    const Row rows[] = {{"with entries", true, 2, 0}, {"without entries", false, 0, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TKXCostSeries series = AddSeries(car, {.Note = QStringLiteral("Notiz")});
        BookSeriesEntries(Repo(), &series, Day(2025, 3, 31));
        // Three entries were booked and the one of 1 March is deleted here. That leaves two, a sum
        // of 2 × 119 = 238 and 1 February as the last booked date, although LastGenerated stands
        // at 1 March.
        Repo().DeleteEntry(RowsOf(series.Id).back().Id);
        EXPECT_EQ(SeriesEntryCount(Repo(), series.Id), 2);
        EXPECT_EQ(SeriesEntrySum(Repo(), series.Id), Money(238));
        EXPECT_EQ(SeriesLastBooked(Repo(), series.Id), Day(2025, 2, 1));
        // Puts a note in both places, the series row and the settings, to show that deleting the
        // series clears the two of them.
        PutSetting("series_note." + series.Id, QStringLiteral("alt"));

        // The result counts the entries deleted by this call, so the one deleted above is not in
        // it: 2 and not 3.
        EXPECT_EQ(DeleteSeries(Repo(), series.Id, row.withEntries), row.deleted);
        EXPECT_EQ(SeriesEntryCount(Repo(), series.Id), row.liveAfter);
        EXPECT_TRUE(Repo().LoadCostSeries(series.Id)->Deleted);
        EXPECT_EQ(StoredNote(series.Id), QStringLiteral("<null>"));
        EXPECT_FALSE(HasSetting("series_note." + series.Id));
    }
    EXPECT_EQ(SeriesLastBooked(Repo(), QStringLiteral("none")), KNoDate);
    EXPECT_EQ(DeleteSeries(Repo(), QString(), true), 0);
}
