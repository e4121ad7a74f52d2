/*
 * Checks how reminders become notifications. NotifyItemsFor turns one reminder into a warn item
 * and a due item with name, time and text; AllItems, PlannedItems and ItemsBetween gather such
 * items from a repository and sort, cap or cut them by time. SummaryItem and TestItem build single
 * messages of their own. The plain tests work on reminders in memory, while the NotifyPlanTest
 * cases save vehicles and reminders through the fixture first.
 */
#include "logic/Notify.h"

#include "tests/logic/FiguresFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// A TDateTime counts in days, so an hour is a 24th. The divisor has to be 24.0, since an integer
// division would turn each hour below 24 into 0.
TDateTime At(int year, int month, int day, int hour) {
    return Day(year, month, day) + hour / 24.0;
}

// A warnDays of 0 stands for the default lead time of 30 days, not for no warning: due on 31
// March, the warn item fires on 1 March.
TKXReminder OpenReminder(TDate due, int warnDays, const QString& title = QStringLiteral("Ölwechsel")) {
    TKXReminder r;
    r.Id = QStringLiteral("r1");
    r.VehicleId = QStringLiteral("v1");
    r.Title = title;
    r.DueDate = due;
    r.WarnDays = warnDays;
    return r;
}

TEST(NotifyItems, WarnAndDueItemsWithNamesTimesAndTextsInBothLanguages) {
    const TKXReminder r = OpenReminder(Day(2027, 3, 31), 0);
    const auto de = NotifyItemsFor(r, QStringLiteral("Golf"), 9, false);
    // Stops the test here if the count is wrong, because the lines below index into the vector.
    ASSERT_EQ(de.size(), 2u);
    // The name is built from the reminder id plus _w or _d, so both items of one reminder stay
    // distinct and keep their names from run to run.
    EXPECT_EQ(de[0].Name, "kx_rem_r1_w");
    EXPECT_EQ(de[0].Kind, nkWarn);
    EXPECT_DOUBLE_EQ(de[0].FireAt, At(2027, 3, 1, 9));
    EXPECT_EQ(de[0].DaysLeft, 30);
    EXPECT_EQ(de[0].DueDate, Day(2027, 3, 31));
    EXPECT_EQ(de[0].Title, "Frist bald fällig");
    EXPECT_EQ(de[0].Body, "Ölwechsel für Golf in 30 Tagen fällig");
    EXPECT_EQ(de[1].Name, "kx_rem_r1_d");
    EXPECT_EQ(de[1].Kind, nkDue);
    EXPECT_DOUBLE_EQ(de[1].FireAt, At(2027, 3, 31, 9));
    EXPECT_EQ(de[1].DaysLeft, 0);
    EXPECT_EQ(de[1].Title, "Frist heute fällig");
    EXPECT_EQ(de[1].Body, "Ölwechsel für Golf heute fällig");

    // One day left has its own wording, "tomorrow", in place of "in 1 days".
    const auto en = NotifyItemsFor(OpenReminder(Day(2027, 3, 31), 1), QStringLiteral("Golf"), 9, true);
    ASSERT_EQ(en.size(), 2u);
    EXPECT_EQ(en[0].Title, "Deadline coming up");
    EXPECT_EQ(en[0].Body, "Ölwechsel for Golf due tomorrow");
    EXPECT_EQ(en[1].Title, "Deadline due today");
    EXPECT_EQ(en[1].Body, "Ölwechsel for Golf due today");

    const auto deTomorrow = NotifyItemsFor(OpenReminder(Day(2027, 3, 31), 1), QString(), 9, false);
    EXPECT_EQ(deTomorrow[0].Body, "Ölwechsel morgen fällig"); // no vehicle name: the title alone
    const auto en5 = NotifyItemsFor(OpenReminder(Day(2027, 3, 31), 5), QStringLiteral("Golf"), 9, true);
    EXPECT_EQ(en5[0].Body, "Ölwechsel for Golf due in 5 days");
    // Placeholders typed into a title or a vehicle name stay as typed.
    const auto marks = NotifyItemsFor(OpenReminder(Day(2027, 3, 31), 0, QStringLiteral("Prüfung %1 %2")),
                                      QStringLiteral("A%1"), 9, false);
    // The inserted texts themselves contain %1 and %2. Filling the pattern one argument after
    // another would replace those too and garble the title.
    EXPECT_EQ(marks[0].Body, "Prüfung %1 %2 für A%1 in 30 Tagen fällig");
}

TEST(NotifyItems, StandardTitleFollowsTheLanguageAndOddHoursBecomeNine) {
    // With an empty title the text comes from the template id, in the language asked for. A typed
    // title stays as it is in both languages.
    TKXReminder r = OpenReminder(Day(2027, 3, 31), 0, QString());
    r.TemplateId = QStringLiteral("dl.hu");
    // 25 and -1 lie outside the hours of a day and fall back to 9; the 7 further down shows that a
    // valid hour is kept.
    const auto de = NotifyItemsFor(r, QString(), 25, false);
    const auto en = NotifyItemsFor(r, QString(), -1, true);
    EXPECT_EQ(de[1].Body, "Hauptuntersuchung (HU/Pickerl/MFK) heute fällig");
    EXPECT_EQ(en[1].Body, "Periodic technical inspection due today");
    EXPECT_DOUBLE_EQ(de[1].FireAt, At(2027, 3, 31, 9));
    EXPECT_DOUBLE_EQ(en[1].FireAt, At(2027, 3, 31, 9));
    EXPECT_DOUBLE_EQ(NotifyItemsFor(r, QString(), 7, false)[1].FireAt, At(2027, 3, 31, 7));
}

TEST(NotifyItems, NoneForDoneDeletedOrUndatedReminders) {
    TKXReminder done = OpenReminder(Day(2027, 3, 31), 0);
    done.DoneAt = Day(2027, 3, 2);
    TKXReminder deleted = OpenReminder(Day(2027, 3, 31), 0);
    deleted.Deleted = true;
    const TKXReminder undated = OpenReminder(KNoDate, 0);
    for (const TKXReminder& r : {done, deleted, undated})
        EXPECT_TRUE(NotifyItemsFor(r, QStringLiteral("Golf"), 9, false).empty());
}

TEST(NotifySummary, CountFirstThreeBodiesAndTheRest) {
    std::vector<TKXNotifyItem> items(5);
    for (int i = 0; i < 5; ++i) {
        items[i].Body = QStringLiteral("Zeile %1").arg(i + 1);
        items[i].FireAt = At(2027, 3, i + 1, 9);
    }
    // Three bodies are listed and the other two counted. The summary takes the time of the last
    // item, 5 March.
    const TKXNotifyItem de = SummaryItem(items, false);
    EXPECT_EQ(de.Name, "kx_rem_summary");
    EXPECT_EQ(de.Title, "5 Fristen stehen an");
    EXPECT_EQ(de.Body, "Zeile 1\nZeile 2\nZeile 3\n… und 2 weitere");
    EXPECT_DOUBLE_EQ(de.FireAt, At(2027, 3, 5, 9));
    // Exactly three items is the limit case: all are listed and the line with the rest disappears.
    items.resize(3);
    const TKXNotifyItem en = SummaryItem(items, true);
    EXPECT_EQ(en.Title, "3 deadlines need attention");
    EXPECT_EQ(en.Body, "Zeile 1\nZeile 2\nZeile 3");

    const TKXNotifyItem test = TestItem(true, At(2027, 1, 1, 12));
    EXPECT_EQ(test.Name, "kx_test");
    EXPECT_EQ(test.Title, "Karvex");
    EXPECT_EQ(test.Body, "Test notification – reminders will appear like this.");
    EXPECT_EQ(TestItem(false, 0).Body, "Testmitteilung – so erscheinen Erinnerungen.");
}

class NotifyPlanTest : public TFiguresTest {
protected:
    QString AddReminder(const QString& vehicleId, TDate due, int warnDays = 0) {
        TKXReminder r;
        r.VehicleId = vehicleId;
        r.Title = QStringLiteral("Frist");
        r.DueDate = due;
        r.WarnDays = warnDays;
        Repo().Save(r);
        // No id is set above, so it is read back after Save; the tests build the expected item
        // names from it.
        return r.Id;
    }
};

TEST_F(NotifyPlanTest, OnlyLiveUnarchivedVehiclesSortedByTimeThenName) {
    const QString car = AddVehicle(QStringLiteral("Golf"));
    const QString old = AddVehicle(QStringLiteral("Alt"), {.Archived = true});
    const QString gone = AddVehicle(QStringLiteral("Weg"));
    const QString a = AddReminder(car, Day(2027, 3, 31), 10);
    const QString b = AddReminder(car, Day(2027, 3, 21), 0); // warn 2027-02-19
    AddReminder(old, Day(2027, 3, 31));
    AddReminder(gone, Day(2027, 3, 31));
    // Deleted after its reminder was saved, so the reminder has to drop out because of its
    // vehicle.
    Repo().DeleteVehicle(gone);

    const auto items = AllItems(Repo(), 9, false);
    std::vector<QString> names;
    for (const TKXNotifyItem& item : items)
        names.push_back(item.Name);
    // a's warn day and b's due day are both 2027-03-21: the name decides.
    const QString aWarn = "kx_rem_" + a + "_w", bDue = "kx_rem_" + b + "_d";
    // The ids are not known beforehand, so the order of the tie is worked out here. minmax returns
    // references, which stay valid because both strings are named variables.
    const auto [first, second] = std::minmax(aWarn, bDue);
    EXPECT_EQ(names, (std::vector<QString>{"kx_rem_" + b + "_w", first, second, "kx_rem_" + a + "_d"}));
    for (const TKXNotifyItem& item : items)
        EXPECT_EQ(item.VehicleId, car);
}

TEST_F(NotifyPlanTest, PlannedItemsSkipThePastAndKeepTheEarliestUpToTheCap) {
    const QString car = AddVehicle(QStringLiteral("Golf"));
    const QString r = AddReminder(car, Day(2027, 3, 31));
    EXPECT_TRUE(PlannedItems(Repo(), 9, false, 60, At(2027, 3, 31, 10)).empty());
    // On 20 March the warning of 1 March has passed, which leaves the due item.
    const auto late = PlannedItems(Repo(), 9, false, 60, At(2027, 3, 20, 0));
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].Name, "kx_rem_" + r + "_d");
    EXPECT_EQ(PlannedItems(Repo(), 9, false, 60, At(2027, 3, 31, 9)).size(), 0u); // not after now

    // 34 more reminders join the first one, and each of the 35 gives two items.
    for (int i = 1; i < 35; ++i) // 35 reminders, 70 items
        AddReminder(car, Day(2027, 4, 1) + i);
    const TDateTime now = At(2027, 1, 1, 0);
    // A cap of 0 means no limit, so this list is the reference for the capped one, which must be
    // its first 60 entries.
    const auto all = PlannedItems(Repo(), 9, false, 0, now);
    const auto capped = PlannedItems(Repo(), 9, false, 60, now);
    ASSERT_EQ(all.size(), 70u);
    ASSERT_EQ(capped.size(), 60u);
    for (size_t i = 0; i < capped.size(); ++i)
        EXPECT_EQ(capped[i].Name, all[i].Name);
}

// With the start excluded and the end included, windows that follow one another and share a
// boundary deliver an item on that boundary exactly once.
TEST_F(NotifyPlanTest, ItemsBetweenIsOpenBelowAndClosedAbove) {
    const QString car = AddVehicle(QStringLiteral("Golf"));
    const QString r = AddReminder(car, Day(2027, 3, 31));
    const TDateTime dueAt = At(2027, 3, 31, 9);
    EXPECT_EQ(ItemsBetween(Repo(), 9, false, dueAt - 1, dueAt).size(), 1u);
    EXPECT_TRUE(ItemsBetween(Repo(), 9, false, dueAt, dueAt + 1).empty());
    // A start after the end gives an empty result.
    EXPECT_TRUE(ItemsBetween(Repo(), 9, false, dueAt + 1, dueAt - 40).empty());
    // 40 days back also reaches the warning 30 days before the due date, hence two items.
    EXPECT_EQ(ItemsBetween(Repo(), 9, false, dueAt - 40, dueAt + 1).size(), 2u);
}

} // namespace
