/*
 * Checks saving, completing and deleting reminders through the app object, with the clock held at
 * 4 May 2026. A reminder is edited in memory and handed to a use case; the tests then read the
 * stored row and its follow-up back through the repository, while a probe collects the changes
 * that were announced. The last test makes a write fail in each use case and compares a snapshot
 * of row counts.
 */
#include "logic/ReminderSave.h"

#include "FiguresFixture.h"
#include "catalog/App.h"
#include "core/Errors.h"
#include "tests/support/UseCaseProbe.h"

#include <QTimeZone>

using namespace kx;
using namespace kx::test;

namespace {

// Members are built in the order they are declared, so the clock is already fixed when the app is
// created and the car is added. FClock is not passed to anything; it works by existing for as long
// as the test runs.
class ReminderSave : public TFiguresTest {
protected:
    ReminderSave() : FClock(QDateTime(QDate(2026, 5, 4), QTime(9, 0), QTimeZone::utc())) {}

    // A yearly reminder of the car, due in a month.
    TKXReminder Yearly(const QString& title) {
        TKXReminder reminder;
        reminder.VehicleId = FCar;
        reminder.Title = title;
        reminder.DueDate = Day(2026, 6, 1);
        reminder.RepeatMonths = 12;
        return reminder;
    }

    // The third count catches an edit that stayed in the table although the follow-up after it
    // failed; the first two would not show a changed title.
    QString Snapshot() {
        return RowFacts(Store(), {"SELECT COUNT(*) FROM reminder WHERE deleted = 0",
                                  "SELECT COUNT(*) FROM reminder WHERE deleted = 0 AND done_at IS NOT NULL "
                                  "AND done_at <> ''",
                                  "SELECT COUNT(*) FROM reminder WHERE title = 'Geändert'"});
    }

    TFixedClock FClock;
    TKXApp FApp{Store()};
    QString FCar = AddVehicle(QStringLiteral("Golf"));
};

TEST_F(ReminderSave, CompletingSavesTheEditAndItsFollowUpTogether) {
    TKXReminder reminder = Yearly(QStringLiteral("TÜV"));
    SaveReminder(FApp, reminder);
    reminder.Title = QStringLiteral("Geändert");
    // Created after the first save, so that it sees only the change announced by the completion.
    TChangeProbe probe(FApp);
    const QString next = SaveAndCompleteReminder(FApp, reminder);
    // Two rows are written, the edited one and its follow-up, but one change is announced for
    // both.
    EXPECT_EQ(probe.Changes(), std::vector<TKXChange>{chReminders});
    EXPECT_EQ(Repo().LoadReminder(reminder.Id)->Title, "Geändert");
    // The done date is the clock's day. The follow-up counts from it and not from the old due date
    // of 1 June 2026, which would give 1 June 2027.
    EXPECT_EQ(Repo().LoadReminder(reminder.Id)->DoneAt, Day(2026, 5, 4));
    ASSERT_FALSE(next.isEmpty());
    EXPECT_EQ(Repo().LoadReminder(next)->DueDate, Day(2027, 5, 4)); // a year after it was done
}

// A save that marks an open or new reminder done completes it as "Jetzt erledigt" does, on the chosen
// done date: the follow-up falls due that date plus the repeat. A done one edited or reopened makes none.
TEST_F(ReminderSave, SavingAsDoneCompletesOnTheChosenDate) {
    // "Switched to done" and "done edited" both reach SaveReminder with a done date set; what sets
    // them apart is whether the stored row was open or done. Therefore the start state goes into
    // the table first, and sNew leaves the table without a row.
    enum TStart { sOpen, sDone, sNew };
    const struct {
        const char* Name;
        TStart Start;
        int RepeatMonths;
        TDate DoneAt; // as edited; KNoDate: switched back to open
        bool Completed;
        TDate NextDue; // KNoDate: no follow-up
        int Reminders;
    } rows[] = {
        {"yearly switched to done", sOpen, 12, Day(2026, 4, 20), true, Day(2027, 4, 20), 2},
        {"once switched to done", sOpen, 0, Day(2026, 4, 20), true, KNoDate, 1},
        {"new saved as done", sNew, 12, Day(2026, 5, 2), true, Day(2027, 5, 2), 2},
        {"done switched back to open", sDone, 12, KNoDate, false, KNoDate, 1},
        {"done edited", sDone, 12, Day(2026, 3, 1), false, KNoDate, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Follow-ups of the previous row would otherwise be counted in Reminders.
        Store().Exec(QStringLiteral("DELETE FROM reminder"));
        TKXReminder reminder = Yearly(QStringLiteral("TÜV"));
        reminder.RepeatMonths = row.RepeatMonths;
        if (row.Start == sDone)
            reminder.DoneAt = Day(2026, 3, 1);
        if (row.Start != sNew)
            Repo().Save(reminder);
        reminder.Title = QStringLiteral("Geändert");
        reminder.DoneAt = row.DoneAt;

        TChangeProbe probe(FApp);
        const TKXReminderSaved saved = SaveReminder(FApp, reminder);
        EXPECT_EQ(probe.Changes(), std::vector<TKXChange>{chReminders});
        EXPECT_EQ(saved.Completed, row.Completed);
        const std::optional<TKXReminder> stored = Repo().LoadReminder(reminder.Id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->Title, "Geändert");
        EXPECT_EQ(stored->DoneAt, row.DoneAt);
        EXPECT_EQ(reminder.DoneAt, row.DoneAt);
        // Counts the saved reminder plus its follow-up, if there is one: 2 for a yearly one just
        // completed, 1 for one without repeat.
        EXPECT_EQ(Repo().Reminders({}).size(), size_t(row.Reminders));
        EXPECT_EQ(saved.NextId.isEmpty(), row.NextDue == KNoDate);
        if (row.NextDue != KNoDate) {
            const std::optional<TKXReminder> next = Repo().LoadReminder(saved.NextId);
            ASSERT_TRUE(next);
            EXPECT_EQ(next->DueDate, row.NextDue);
            // The follow-up starts open and takes over the edited title, not the one stored
            // before.
            EXPECT_EQ(next->DoneAt, KNoDate);
            EXPECT_EQ(next->Title, "Geändert");
        }
    }
}

// Each use case fails in its last write (the engine refuses it): nothing of it stays and nothing is
// announced; without the failure it announces exactly one change.
TEST_F(ReminderSave, EachWriteIsAllOrNothingAndAnnouncedOnce) {
    // Stored first and changed only in memory afterwards, so that completing it has two things to
    // write: the edit and the follow-up.
    TKXReminder edited = Yearly(QStringLiteral("Ölwechsel"));
    Repo().Save(edited);
    edited.Title = QStringLiteral("Geändert");
    TKXReminder stored = Yearly(QStringLiteral("Service"));
    Repo().Save(stored);
    TKXReminder switched = Yearly(QStringLiteral("Reifen"));
    Repo().Save(switched);
    switched.Title = QStringLiteral("Geändert");
    switched.DoneAt = Day(2026, 5, 1);
    // Completing updates the reminder and then inserts its follow-up, so these cases refuse the
    // insert, when the update has already been made and has to be undone. Deleting only marks the
    // row, which is why that case refuses an update.
    const TUseCaseRow cases[] = {
        {"save", "reminder", TFailingWrite::fwInsert, chReminders,
         [this] {
             TKXReminder added = Yearly(QStringLiteral("Neu"));
             SaveReminder(FApp, added);
         }},
        {"save and complete with the follow-up", "reminder", TFailingWrite::fwInsert, chReminders,
         [this, &edited] { SaveAndCompleteReminder(FApp, edited); }},
        {"save as done with the follow-up", "reminder", TFailingWrite::fwInsert, chReminders,
         [this, &switched] { SaveReminder(FApp, switched); }},
        {"complete", "reminder", TFailingWrite::fwInsert, chReminders,
         [this, &stored] { CompleteReminder(FApp, stored.Id); }},
        {"delete", "reminder", TFailingWrite::fwUpdate, chReminders,
         [this, &stored] { DeleteReminder(FApp, stored.Id); }},
    };
    ExpectAllOrNothing(
        FApp, [this] { return Snapshot(); }, cases);
}

} // namespace
