/*
 * Covers the deadlines page and the rule functions behind its suggestion rows. The plain cases
 * call those functions directly with in-memory reminders. The fixture cases store vehicles and
 * reminders through Repo(), build the page with Show, and then read its visible widgets and the
 * toasts, questions and calls recorded in FShell. A case that changes the stored data calls Show
 * or Rebuild again before it reads the lists, and it runs ProcessQueued first where the page
 * defers its work.
 */
#include "pages/deadlines/Deadlines.h"

#include "core/Format.h"
#include "core/Lang.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Pressable.h"

#include <gtest/gtest.h>

namespace kx::test {

namespace {

// Expected dates are worked out from this day, so it has to match the date the page sees. KToday -
// 3, for instance, must read as 11.10.2026 in the overdue row.
const TDate KToday = EncodeDate(2026, 10, 14); // the fixture's clock

} // namespace

// The whole key is compared and case is ignored: "DL.SP" matches, while "dl.hu2" does not although
// it begins with a valid key. An empty key is not a main inspection.
TEST(DeadlinesRules, MainInspectionKeysAndShortNames) {
    EXPECT_TRUE(IsMainInspectionKey(QStringLiteral("dl.hu")));
    EXPECT_TRUE(IsMainInspectionKey(QStringLiteral("DL.SP")));
    EXPECT_FALSE(IsMainInspectionKey(QStringLiteral("dl.hu2")));
    EXPECT_FALSE(IsMainInspectionKey(QString()));
    EXPECT_EQ(InspectionShortName(cDE), QStringLiteral("HU"));
    EXPECT_EQ(InspectionShortName(cAT), QStringLiteral("§57a"));
    EXPECT_EQ(InspectionShortName(cCH), QStringLiteral("MFK"));
}

TEST(DeadlinesRules, SuggestionSubtitleAndAction) {
    // KNoDate and a Counter of 0 mean that the candidate lacks that part. With both missing there
    // is nothing to adopt, so the action changes from "Übernehmen" to "Anlegen".
    struct Row {
        const char* Name;
        const char* Key;
        TDate Date;
        double Counter;
        TKXCounterKind Kind;
        QString Sub;
        QString Action;
    };
    // A main inspection shows only month and year. Other rows join "bis" plus the date and "bei"
    // plus the reading with a middle dot, and the reading drops out when the vehicle has no
    // counter kind. An overdue date gets its distance in days added, here DueDaysText(-3).
    const Row rows[] = {
        {"main inspection by month", "dl.hu", EncodeDate(2027, 3, 31), 0, ckKm,
         MonthYearText(EncodeDate(2027, 3, 31)), "Übernehmen"},
        {"date and reading", "dl.oil_service", EncodeDate(2027, 10, 14), 15000, ckKm,
         "bis 14.10.2027 · bei " + FormatCounter(ckKm, 15000), "Übernehmen"},
        {"no counter kind hides the reading", "dl.oil_service", EncodeDate(2027, 10, 14), 15000, ckNone,
         "bis 14.10.2027", "Übernehmen"},
        {"reading only", "dl.oil_service", KNoDate, 15000, ckHours, "bei " + FormatCounter(ckHours, 15000),
         "Übernehmen"},
        {"neither", "dl.lease_end", KNoDate, 0, ckKm, "Termin selbst eintragen", "Anlegen"},
        {"overdue", "dl.tax", KToday - 3, 0, ckKm, "bis 11.10.2026 · " + DueDaysText(-3), "Übernehmen"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TKXReminder candidate;
        candidate.DueDate = row.Date;
        candidate.DueCounter = row.Counter;
        EXPECT_EQ(SuggestionSubtitle(QString::fromLatin1(row.Key), candidate, row.Kind, KToday), row.Sub);
        EXPECT_EQ(SuggestionAction(candidate), row.Action);
    }
}

// RowTitles, RowTitled and DoneButtons read FPage, so they need a Show first and describe the page
// shown last. Car and Reminder only write data and come before it.
class DeadlinesPageTest : public PageTest {
protected:
    QString Car(TKXCounterKind kind = ckKm) { return AddVehicle(QStringLiteral("vt.car"), kind, {}); }

    // Files the reminder under the current vehicle, so a vehicle has to be added first. The saved
    // object is returned because cases pass its Id to DoneClick or load it again.
    TKXReminder Reminder(const QString& title, TDate due, int repeatMonths = 0, const QString& key = {}) {
        TKXReminder reminder;
        reminder.VehicleId = TKXApp::Current().CurrentVehicleId();
        reminder.Title = title;
        reminder.TemplateId = key;
        reminder.DueDate = due;
        reminder.RepeatMonths = repeatMonths;
        Repo().Save(reminder);
        return reminder;
    }

    // The titles of the rows of the list card that follows the section titled heading.
    QStringList RowTitles(const QString& headingStart) {
        QStringList titles;
        // Headings and cards are siblings in the page body, so the scan walks the direct children
        // in order: the flag goes up at the heading, and the next visible card supplies the rows.
        bool inSection = false;
        for (QWidget* child : FPage->Body()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isVisibleTo(FPage.get()))
                continue;
            const QStringList texts = kx::test::VisibleTexts(child);
            // Matching the start is enough because a heading may carry a count: "Offen" finds
            // "Offen (6)".
            const bool heading = std::any_of(texts.begin(), texts.end(), [&](const QString& text) {
                return text.startsWith(headingStart);
            });
            // A card can contain a text that starts like the heading, so cards are ruled out here
            // and cannot open a section themselves.
            if (heading && !qobject_cast<TKXCard*>(child)) {
                inSection = true;
                continue;
            }
            if (inSection && qobject_cast<TKXCard*>(child)) {
                for (TKXListRow* row : Visible<TKXListRow>(child))
                    titles << row->TitleLabel()->Text();
                return titles;
            }
        }
        // Reached when no visible heading matches or no card follows it, so a missing section
        // looks the same to the caller as a card without rows.
        return titles;
    }

    // Searches the whole page, not one section, and returns the first match. Callers check for
    // nullptr before they dereference where the row's presence is itself in question.
    TKXListRow* RowTitled(const QString& title) {
        for (TKXListRow* row : Visible<TKXListRow>())
            if (row->TitleLabel()->Text() == title)
                return row;
        return nullptr;
    }

    // The buttons are recognised by their German tooltip, so this finds them only while the
    // interface language is German.
    std::vector<TKXPressable*> DoneButtons() {
        std::vector<TKXPressable*> buttons;
        for (TKXPressable* button : Visible<TKXPressable>())
            if (button->toolTip() == QStringLiteral("Erledigt"))
                buttons.push_back(button);
        return buttons;
    }
};

TEST_F(DeadlinesPageTest, WithoutVehicleOnlyTheEmptyState) {
    Show<TKXDeadlinesPage>(ffDesktop, 1000);
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Noch kein Fahrzeug")));
    EXPECT_TRUE(FPage->Actions().empty());
}

TEST_F(DeadlinesPageTest, VehicleWithoutRemindersShowsNothingDueSuggestionsAndSeries) {
    Car();
    Show<TKXDeadlinesPage>(ffDesktop, 1000);
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Offen (0)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Nichts fällig")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Vorschläge")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Serien verwalten")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Versicherung, Steuer, Leasing … automatisch buchen")));
    // Looks for the heading with its opening bracket anywhere on the page. The separator keeps the
    // texts of two neighbouring widgets from joining into a false match.
    EXPECT_FALSE(texts.join('|').contains(QStringLiteral("Erledigt (")));
    ASSERT_EQ(FPage->Actions().size(), 1u);
    FPage->Actions().front()->Click();
    EXPECT_EQ(FShell.Calls.last(), QStringLiteral("push reminder_edit new"));
}

// The reminders are saved out of order on purpose. One due today still ranks after the overdue
// one, 10 days ahead comes before 200 days ahead, and equal dates fall back to the title. The
// vehicle has no counter, so dates alone decide the status.
TEST_F(DeadlinesPageTest, OpenRemindersSortByStatusThenKeyThenTitleIgnoringCase) {
    Car(ckNone);
    Reminder(QStringLiteral("good b"), KToday + 200);
    Reminder(QStringLiteral("Good A"), KToday + 200);
    Reminder(QStringLiteral("due"), KToday - 1);
    Reminder(QStringLiteral("soon today"), KToday);
    Reminder(QStringLiteral("soon later"), KToday + 10);
    // DueDate stays at its default, which gives a reminder with neither date nor reading. Its
    // title would put it first alphabetically, so its last place shows that status outranks title.
    TKXReminder none;
    none.VehicleId = TKXApp::Current().CurrentVehicleId();
    none.Title = QStringLiteral("aaa without date");
    Repo().Save(none);
    Show<TKXDeadlinesPage>(ffDesktop, 1000);
    EXPECT_EQ(RowTitles(QStringLiteral("Offen")),
              (QStringList{"due", "soon today", "soon later", "Good A", "good b", "aaa without date"}));
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Offen (6)")));
    EXPECT_EQ(DoneButtons().size(), 6u);

    Show<TKXDeadlinesPage>(ffMobile, 400);
    EXPECT_TRUE(DoneButtons().empty()); // the phone completes in the editor
}

TEST_F(DeadlinesPageTest, CompletingShowsTheMessageAndTheDoneListOnRequest) {
    Car(ckNone);
    const TKXReminder once = Reminder(QStringLiteral("Einmalig"), KToday + 5);
    const TKXReminder repeating = Reminder(QStringLiteral("Jährlich"), KToday + 5, 12);
    TKXDeadlinesPage& page = Show<TKXDeadlinesPage>(ffDesktop, 1000);

    page.DoneClick(once.Id);
    EXPECT_EQ(FShell.Toasts.last(), QStringLiteral("Erledigt"));
    page.DoneClick(repeating.Id);
    EXPECT_EQ(FShell.Toasts.last(), QStringLiteral("Erledigt – nächster Termin ist angelegt"));
    // The follow-up keeps the title of the reminder it continues, so the one open row is the new
    // record, while both completed ones count under "Erledigt (2)".
    page.Rebuild();
    EXPECT_EQ(RowTitles(QStringLiteral("Offen")), QStringList{"Jährlich"}); // the follow-up
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Erledigt (2)")));
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Anzeigen")));

    // The done list starts collapsed. The switch is followed by queued work, so the rows are read
    // only after ProcessQueued.
    page.ToggleDoneClick();
    ProcessQueued();
    EXPECT_TRUE(page.ShowDone());
    EXPECT_EQ(RowTitles(QStringLiteral("Erledigt")).size(), 2);
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Ausblenden")));
}

TEST_F(DeadlinesPageTest, CompletingATyreSeasonReminderOffersTheTyreChange) {
    Car(ckNone);
    const TKXReminder winter =
        Reminder(QStringLiteral("Winterreifen aufziehen"), KToday + 5, 12, QStringLiteral("dl.tires_winter"));
    TKXDeadlinesPage& page = Show<TKXDeadlinesPage>(ffDesktop, 1000);
    page.DoneClick(winter.Id);
    ProcessQueued();
    EXPECT_TRUE(FShell.Toasts.isEmpty());
    // The completion message moves into the question, which is why no toast is expected. The case
    // gives no answer itself; the push that follows shows that the question counted as accepted.
    ASSERT_EQ(FShell.Questions.size(), 1);
    EXPECT_TRUE(
        FShell.Questions.front().startsWith(QStringLiteral("Erledigt – nächster Termin ist angelegt.")));
    EXPECT_EQ(FShell.Calls.last(), QStringLiteral("push tire_change "));

    AddVehicle(QStringLiteral("vt.boat"), ckNone, {}); // no tyres to change: the plain toast
    const TKXReminder trailer =
        Reminder(QStringLiteral("Winterreifen"), KToday + 5, 0, QStringLiteral("dl.tires_winter"));
    // The page has not been rebuilt since the boat and its reminder were added: DoneClick works
    // from the id and needs no row on screen. Without a repeat the message is the short one.
    page.DoneClick(trailer.Id);
    ProcessQueued();
    EXPECT_EQ(FShell.Toasts, QStringList{"Erledigt"});
}

TEST_F(DeadlinesPageTest, DoneButtonWorksAfterTheClick) {
    Car(ckNone);
    Reminder(QStringLiteral("Steuer"), KToday + 5);
    Show<TKXDeadlinesPage>(ffDesktop, 1000);
    ASSERT_EQ(DoneButtons().size(), 1u);
    DoneButtons().front()->Click();
    EXPECT_TRUE(FShell.Toasts.isEmpty()); // queued after the click
    ProcessQueued();
    EXPECT_EQ(FShell.Toasts, QStringList{"Erledigt"});
    FPage->Rebuild(); // the shell rebuilds its pages on the announced change
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Offen (0)")));
}

// Three outcomes of one click: a template that yields a date or reading is saved at once, one that
// yields neither opens the editor with its key, and an unknown key does nothing.
TEST_F(DeadlinesPageTest, AdoptingASuggestionSavesOrOpensTheEditor) {
    Car();
    TKXDeadlinesPage& page = Show<TKXDeadlinesPage>(ffDesktop, 1000);
    ASSERT_NE(RowTitled(QStringLiteral("Ölwechsel")), nullptr);

    page.SuggestionClick(QStringLiteral("dl.oil_service"));
    EXPECT_EQ(FShell.Toasts.last(), QStringLiteral("Erinnerung „Ölwechsel“ angelegt"));
    std::vector<TKXReminder> stored = Repo().Reminders(TKXApp::Current().CurrentVehicleId());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].TemplateId, QStringLiteral("dl.oil_service"));
    EXPECT_EQ(stored[0].Title, QStringLiteral("Ölwechsel"));
    page.Rebuild();
    EXPECT_EQ(RowTitles(QStringLiteral("Offen")), QStringList{"Ölwechsel"});

    page.SuggestionClick(QStringLiteral("dl.lease_end"));
    EXPECT_EQ(FShell.Calls.last(), QStringLiteral("push reminder_edit new:dl.lease_end"));
    // Still the oil change alone: opening the editor stores nothing by itself.
    EXPECT_EQ(Repo().Reminders(TKXApp::Current().CurrentVehicleId()).size(), 1u);

    // The earlier push remains in the list, so the count is compared; last() would look the same
    // whether or not a call was added.
    const int calls = FShell.Calls.size();
    page.SuggestionClick(QStringLiteral("dl.unknown"));
    EXPECT_EQ(FShell.Calls.size(), calls);
}

TEST_F(DeadlinesPageTest, SuggestionRowsTellWhatATapDoes) {
    Car();
    Show<TKXDeadlinesPage>(ffDesktop, 1000);
    TKXListRow* lease = RowTitled(QStringLiteral("Leasing-/Mietende"));
    ASSERT_NE(lease, nullptr);
    EXPECT_EQ(lease->SubLabel()->Text(), QStringLiteral("Termin selbst eintragen"));
    EXPECT_EQ(lease->ValueLabel()->Text(), QStringLiteral("Anlegen"));
    EXPECT_EQ(RowTitled(QStringLiteral("Ölwechsel"))->ValueLabel()->Text(), QStringLiteral("Übernehmen"));

    // A template in use by an open reminder is not suggested until that reminder is done.
    const TKXReminder oil =
        Reminder(QStringLiteral("Ölwechsel"), KToday + 100, 12, QStringLiteral("dl.oil_service"));
    Show<TKXDeadlinesPage>(ffDesktop, 1000);
    EXPECT_EQ(RowTitles(QStringLiteral("Vorschläge")).count(QStringLiteral("Ölwechsel")), 0);
    TKXReminder done = *Repo().LoadReminder(oil.Id);
    // DoneAt is set directly instead of going through DoneClick. This reminder repeats every 12
    // months, and completing it would create an open follow-up that could keep the template in
    // use.
    done.DoneAt = KToday;
    Repo().Save(done);
    Show<TKXDeadlinesPage>(ffDesktop, 1000);
    EXPECT_EQ(RowTitles(QStringLiteral("Vorschläge")).count(QStringLiteral("Ölwechsel")), 1);
}

TEST_F(DeadlinesPageTest, ScreenshotsInBothLayoutsAndLanguages) {
    AddDemo();
    TKXApp::Current().SetCurrentVehicleId(VehicleOfType("vt.car"));
    for (const char* lang : {"de", "en"}) {
        SetLanguage(QString::fromLatin1(lang));
        const QString suffix = QStringLiteral("-%1").arg(QLatin1String(lang));
        TKXDeadlinesPage& page = Show<TKXDeadlinesPage>(ffDesktop, 1000);
        // Opens the done list so that its rows are in the desktop picture and in the check for cut
        // texts as well.
        page.ToggleDoneClick();
        ProcessQueued();
        Screenshot(QStringLiteral("deadlines-desktop") + suffix);
        EXPECT_EQ(CutPageTexts(), "") << lang;
        Show<TKXDeadlinesPage>(ffMobile, 400);
        Screenshot(QStringLiteral("deadlines-phone") + suffix);
        EXPECT_EQ(CutPageTexts(), "") << lang; // the series row's long subtitle among them
    }
    // The language set in the loop reaches beyond one page, and other cases compare German texts.
    SetLanguage(QStringLiteral("de"));
    EXPECT_TRUE(FShell.Toasts.isEmpty()) << FShell.Toasts.join('\n').toStdString();
}

} // namespace kx::test
