#include "logic/ReminderSave.h"

#include "FiguresFixture.h"
#include "catalog/App.h"
#include "core/Errors.h"
#include "tests/support/UseCaseProbe.h"

#include <QTimeZone>

using namespace kx;
using namespace kx::test;

namespace {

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
    TChangeProbe probe(FApp);
    const QString next = SaveAndCompleteReminder(FApp, reminder);
    EXPECT_EQ(probe.Changes(), std::vector<TKXChange>{chReminders});
    EXPECT_EQ(Repo().LoadReminder(reminder.Id)->Title, "Geändert");
    EXPECT_EQ(Repo().LoadReminder(reminder.Id)->DoneAt, Day(2026, 5, 4));
    ASSERT_FALSE(next.isEmpty());
    EXPECT_EQ(Repo().LoadReminder(next)->DueDate, Day(2027, 5, 4)); // a year after it was done
}

// Each use case fails in its last write (the engine refuses it): nothing of it stays and nothing is
// announced; without the failure it announces exactly one change.
TEST_F(ReminderSave, EachWriteIsAllOrNothingAndAnnouncedOnce) {
    TKXReminder edited = Yearly(QStringLiteral("Ölwechsel"));
    Repo().Save(edited);
    edited.Title = QStringLiteral("Geändert");
    TKXReminder stored = Yearly(QStringLiteral("Service"));
    Repo().Save(stored);
    const TUseCaseRow cases[] = {
        {"save", "reminder", TFailingWrite::fwInsert, chReminders,
         [this] {
             TKXReminder added = Yearly(QStringLiteral("Neu"));
             SaveReminder(FApp, added);
         }},
        {"save and complete with the follow-up", "reminder", TFailingWrite::fwInsert, chReminders,
         [this, &edited] { SaveAndCompleteReminder(FApp, edited); }},
        {"complete", "reminder", TFailingWrite::fwInsert, chReminders,
         [this, &stored] { CompleteReminder(FApp, stored.Id); }},
        {"delete", "reminder", TFailingWrite::fwUpdate, chReminders,
         [this, &stored] { DeleteReminder(FApp, stored.Id); }},
    };
    ExpectAllOrNothing(
        FApp, [this] { return Snapshot(); }, cases);
}

} // namespace
