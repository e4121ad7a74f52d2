/*
 * Drives the reminder editor through its fields and checks the draft in page.Reminder(), the
 * records in Repo() and what the shell recorded. The parameter given to Open picks the mode:
 * "new", "new:" with a template key, or the id of a stored reminder. Typing and switching change
 * the draft, and Save writes it. A refused save stores nothing and raises an error toast, and it
 * marks the field at fault if that field is on screen. Language and current vehicle are shared
 * state, set before Open, and cases that change the language return to German.
 */
#include "core/Format.h"
#include "core/Lang.h"
#include "pages/deadlines/Deadlines.h"
#include "tests/pages/PageTestSupport.h"
#include "ui/FormCheck.h"
#include "ui/kit/Button.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"

#include <QLineEdit>
#include <QSet>
#include <gtest/gtest.h>

namespace kx::test {

namespace {

// Dates are plain day numbers, so offsets are simple sums: the default due date KEditToday + 30 is
// 13.11.2026.
const TDate KEditToday = EncodeDate(2026, 10, 14); // the fixture's clock

} // namespace

// Field, ButtonNamed and Save work on the page shown last, so Open has to come first. Stored
// writes to the repository directly and needs only a current vehicle.
class ReminderEditTest : public PageTest {
protected:
    // The reference is meant for use until the next Open, which shows another page. Cases finish
    // their checks on one page before they open the next.
    TKXReminderEditPage& Open(const QString& param, TKXFormFactor factor = ffDesktop) {
        return Show<TKXReminderEditPage>(factor, factor == ffMobile ? 400 : 900, param);
    }

    // Bypasses the form and its checks, so it can store what the editor would refuse, such as a
    // reminder without title and date for the inspection cases.
    TKXReminder Stored(const QString& key, const QString& title, TDate due, int repeatMonths = 0) {
        TKXReminder reminder;
        reminder.VehicleId = TKXApp::Current().CurrentVehicleId();
        reminder.TemplateId = key;
        reminder.Title = title;
        reminder.DueDate = due;
        reminder.RepeatMonths = repeatMonths;
        Repo().Save(reminder);
        return reminder;
    }

    // Finds a field by the caption shown in the current language and returns the first match. Both
    // warning fields are captioned "Vorwarnung", so cases that need the second one loop over the
    // fields themselves.
    template <class T>
    T* Field(const QString& caption) {
        for (T* field : Visible<T>())
            if (field->Caption() == caption)
                return field;
        return nullptr;
    }

    // Only buttons in view count, so nullptr means that the page does not offer the command. The
    // page's actions are not among them: the editor for a new oil change has a save action but no
    // visible TKXButton.
    TKXButton* ButtonNamed(const QString& text) {
        for (TKXButton* button : Visible<TKXButton>())
            if (button->Caption() == text)
                return button;
        return nullptr;
    }

    // Save is the last action. A stored reminder has delete in front of it, while a new one has
    // save alone. The queued work has to run before toasts or records are checked.
    void Save() {
        FPage->Actions().back()->Click();
        ProcessQueued();
    }
};

TEST_F(ReminderEditTest, NewVariantsStartFromTemplateOrBlank) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    struct Row {
        const char* Param;
        const char* Title;
    };
    // An unknown template key and an id that is not stored both end in the same blank new reminder
    // as plain "new", with no template kept.
    for (const Row& row : {Row{"new", ""}, Row{"new:dl.bogus", ""}, Row{"missing-id", ""}}) {
        SCOPED_TRACE(row.Param);
        TKXReminderEditPage& page = Open(QString::fromLatin1(row.Param));
        EXPECT_TRUE(page.IsNew());
        EXPECT_EQ(page.Title(), QStringLiteral("Neue Erinnerung"));
        EXPECT_EQ(page.Reminder().DueDate, KEditToday + 30);
        EXPECT_EQ(page.Reminder().WarnDays, 14);
        EXPECT_EQ(page.Reminder().TemplateId, QString());
        EXPECT_EQ(page.Reminder().VehicleId, TKXApp::Current().CurrentVehicleId());
        EXPECT_TRUE(page.DateOn());
        EXPECT_EQ(FPage->Actions().size(), 1u); // no delete for a new reminder
        EXPECT_EQ(ButtonNamed(QStringLiteral("Jetzt erledigt")), nullptr);
    }

    TKXReminderEditPage& oil = Open(QStringLiteral("new:dl.oil_service"));
    EXPECT_EQ(oil.Reminder().Title, QStringLiteral("Ölwechsel"));
    EXPECT_EQ(oil.Reminder().RepeatMonths, 12);
    // The template's interval also sets the first due reading. The vehicle has no reading yet, so
    // 0 + 15000 gives 15000.
    EXPECT_EQ(oil.Reminder().RepeatCounter, 15000);
    EXPECT_EQ(oil.Reminder().DueCounter, 15000); // the latest reading (0) + 15,000 km
    EXPECT_EQ(oil.Reminder().WarnDays, 14);
    EXPECT_GT(oil.Reminder().DueDate, KEditToday);
    // The reading field depends on the vehicle's counter; with ckNone the form has just two number
    // fields, as a later case checks.
    EXPECT_NE(Field<TKXNumberField>(QStringLiteral("Fällig bei Zählerstand")), nullptr);
}

TEST_F(ReminderEditTest, WithoutDateOrReadingSaveIsRefused) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    TKXReminderEditPage& page = Open(QStringLiteral("new"));
    Type(Field<TKXTextField>(QStringLiteral("Titel")), QStringLiteral("  Waschen  "));
    // Due on a date is the first switch of the form. Turning it off clears the draft's date and,
    // once the queued work has run, removes the date field.
    Visible<TKXSwitchField>().front()->Switch()->Click(); // "Fällig an einem Datum" off
    ProcessQueued();
    EXPECT_FALSE(page.DateOn());
    EXPECT_EQ(page.Reminder().DueDate, KNoDate);
    EXPECT_EQ(Field<TKXDateField>(QStringLiteral("Fällig am")), nullptr);
    Save();
    // No date field is left to carry the error, so the toast states the reason itself. With the
    // date field in view the same text goes to the field and the toast is a general one.
    EXPECT_EQ(FShell.Toasts.last(), QStringLiteral("error: Bitte Datum oder Zählerstand angeben"));
    EXPECT_TRUE(Repo().Reminders({}).empty());

    // A reading alone is enough to save; the date stays off.
    Type(Field<TKXNumberField>(QStringLiteral("Fällig bei Zählerstand")), QStringLiteral("90000"));
    Save();
    EXPECT_EQ(FShell.Toasts.last(), QStringLiteral("Gespeichert"));
    EXPECT_EQ(FShell.Calls.last(), QStringLiteral("pop"));
    const std::vector<TKXReminder> stored = Repo().Reminders({});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Title, QStringLiteral("Waschen")); // trimmed as typed
    EXPECT_EQ(stored[0].DueCounter, 90000);
    EXPECT_FALSE(page.Dirty());
}

TEST_F(ReminderEditTest, EmptyTitleAndMissingDateMarkTheirFields) {
    AddVehicle(QStringLiteral("vt.car"), ckNone, {});
    Open(QStringLiteral("new"));
    EXPECT_TRUE(Visible<TKXNumberField>().size() == 2u); // repeat months and warning days only
    TKXDateField* due = Field<TKXDateField>(QStringLiteral("Fällig am"));
    ASSERT_NE(due, nullptr);
    // Clears the date but leaves the switch on. The signal is emitted by hand to tell the page
    // about the new value as a user's change would.
    due->SetValue(KNoDate);
    emit due->Changed();
    Save();
    EXPECT_EQ(Field<TKXTextField>(QStringLiteral("Titel"))->Error(),
              QStringLiteral("Bitte einen Titel eingeben"));
    EXPECT_EQ(due->Error(), QStringLiteral("Bitte Datum oder Zählerstand angeben"));
    // Two fields are wrong here, so the toast only points to the marked fields. When a single
    // number field is at fault, the toast names it.
    EXPECT_EQ(FShell.Toasts, QStringList({QStringLiteral("error: Bitte die markierten Felder prüfen.")}));
}

// The standard title is translated for display only: the English form shows "Oil change", and the
// saved record still reads "Ölwechsel". Storing the shown text would tie the record to the
// language in use when it was saved.
TEST_F(ReminderEditTest, StandardTitlesAreStoredInGermanAndShownInTheUiLanguage) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    SetLanguage(QStringLiteral("en"));
    TKXReminderEditPage& page = Open(QStringLiteral("new:dl.oil_service"));
    EXPECT_EQ(Field<TKXTextField>(QStringLiteral("Title"))->Text(), QStringLiteral("Oil change"));
    Save();
    SetLanguage(QStringLiteral("de"));
    const std::vector<TKXReminder> stored = Repo().Reminders({});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Title, QStringLiteral("Ölwechsel"));
    (void)page;
}

TEST_F(ReminderEditTest, ChangingTheTemplateKeepsOwnTitlesAndStoredDueValues) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    // No template key and a title of its own, so ApplyTemplate has a custom title and a stored due
    // date to preserve.
    const TKXReminder stored = Stored({}, QStringLiteral("Meine Frist"), KEditToday + 40);
    TKXReminderEditPage& page = Open(stored.Id);
    EXPECT_EQ(page.Title(), QStringLiteral("Erinnerung bearbeiten"));
    page.ApplyTemplate(QStringLiteral("dl.oil_service"));
    EXPECT_EQ(page.Reminder().Title, QStringLiteral("Meine Frist")); // own title kept
    EXPECT_EQ(page.Reminder().DueDate, KEditToday + 40);             // stored due values kept
    EXPECT_EQ(page.Reminder().DueCounter, 0);
    // The repeat interval does come from the template, unlike title and due values: 0 becomes 12.
    EXPECT_EQ(page.Reminder().RepeatMonths, 12);

    // The counterpart to the stored reminder: the title is still the standard one of the old
    // template and the record is new, so title and due values both follow the new template. The
    // due reading drops from 15000 to 0.
    TKXReminderEditPage& fresh = Open(QStringLiteral("new:dl.oil_service"));
    fresh.ApplyTemplate(QStringLiteral("dl.brake_fluid"));
    EXPECT_EQ(fresh.Reminder().Title,
              DeadlineTemplateName(QStringLiteral("dl.brake_fluid"), false)); // standard replaced
    EXPECT_EQ(fresh.Reminder().DueCounter, 0); // a new reminder takes the new template's due values
    EXPECT_FALSE(fresh.Note().isEmpty());
    fresh.ApplyTemplate(QString()); // "Eigene Erinnerung": nothing else changes
    EXPECT_EQ(fresh.Reminder().TemplateId, QString());
    EXPECT_EQ(fresh.Reminder().Title, DeadlineTemplateName(QStringLiteral("dl.brake_fluid"), false));
}

TEST_F(ReminderEditTest, StatutoryButtonOnlyForInspectionsNamedByCountry) {
    TTestVehicle spec;
    // The country is part of the vehicle, and the button takes the inspection's short name from
    // it: Austria gives §57a for the same "dl.hu" key.
    spec.Country = cAT;
    TKXApp::Current().SetCurrentVehicleId(SaveVehicle(spec));
    Open(QStringLiteral("new:dl.hu"));
    EXPECT_NE(ButtonNamed(QStringLiteral("Termin nach Vorschrift berechnen (§57a)")), nullptr);
    Open(QStringLiteral("new:dl.oil_service"));
    EXPECT_EQ(Visible<TKXButton>().size(), 0u);
}

TEST_F(ReminderEditTest, StatutoryDateOrTheErrorWhenItCannotBeComputed) {
    const QString id = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    TKXVehicle car = *Repo().LoadVehicle(id);
    // The calculation needs the first registration or a last inspection, so the vehicle is given a
    // registration date before the editor opens.
    car.FirstReg = EncodeDate(2024, 5, 10);
    Repo().Save(car);

    // Stored without date and repeat, so a due date in the future and a repeat above 0 can only
    // come from the calculation.
    TKXReminderEditPage& hu = Open(Stored(QStringLiteral("dl.hu"), {}, KNoDate).Id);
    hu.CalcStatutoryClick();
    ProcessQueued();
    ASSERT_FALSE(FShell.Toasts.isEmpty());
    EXPECT_EQ(FShell.Toasts.last(), QStringLiteral("Termin: ") + FormatDateOrDash(hu.Reminder().DueDate));
    EXPECT_GT(hu.Reminder().DueDate, KEditToday);
    EXPECT_GT(hu.Reminder().RepeatMonths, 0);
    EXPECT_FALSE(hu.Note().isEmpty());

    // A car has no safety check: the old date stays and is not reported as calculated.
    const TDate old = KEditToday + 9;
    TKXReminderEditPage& sp = Open(Stored(QStringLiteral("dl.sp"), {}, old).Id);
    sp.CalcStatutoryClick();
    ProcessQueued();
    EXPECT_EQ(FShell.Toasts.last(),
              QStringLiteral("error: Termin nicht berechenbar – Erstzulassung oder letzte Prüfung fehlt"));
    // A failed calculation must leave the draft as it was; clearing or replacing the date would
    // lose what the user had entered.
    EXPECT_EQ(sp.Reminder().DueDate, old);

    // Takes away the one date the calculation had, so even the inspection that worked before is
    // now refused.
    car.FirstReg = KNoDate;
    Repo().Save(car);
    TKXReminderEditPage& unknown = Open(Stored(QStringLiteral("dl.hu"), {}, old).Id);
    unknown.CalcStatutoryClick();
    EXPECT_TRUE(FShell.Toasts.last().startsWith(QStringLiteral("error: Termin nicht berechenbar")));
    EXPECT_EQ(unknown.Reminder().DueDate, old);
}

TEST_F(ReminderEditTest, MarkAsDoneCompletesAndCreatesTheNextOne) {
    AddVehicle(QStringLiteral("vt.car"), ckNone, {});
    struct Row {
        const char* Name;
        int RepeatMonths;
        const char* Toast;
        size_t Open;
    };
    // The order of the rows matters because nothing is cleared between them. "once" leaves no open
    // reminder behind, so the single open one after "yearly" is its follow-up; the other way
    // round, that follow-up would be counted for "once" too.
    for (const Row& row :
         {Row{"once", 0, "Erledigt", 0}, Row{"yearly", 12, "Erledigt – nächster Termin ist angelegt", 1}}) {
        SCOPED_TRACE(row.Name);
        const TKXReminder stored =
            Stored({}, QString::fromLatin1(row.Name), KEditToday + 3, row.RepeatMonths);
        Open(stored.Id);
        TKXButton* done = ButtonNamed(QStringLiteral("Jetzt erledigt"));
        ASSERT_NE(done, nullptr);
        done->Click();
        ProcessQueued();
        EXPECT_EQ(FShell.Toasts.last(), QString::fromUtf8(row.Toast));
        // This button asks for no date, so the reminder is done as of today.
        EXPECT_EQ(Repo().LoadReminder(stored.Id)->DoneAt, KEditToday);
        size_t open = 0;
        // DoneAt is 0 for an open reminder, so anything above 0 counts as done.
        for (const TKXReminder& reminder : Repo().Reminders({}))
            open += reminder.DoneAt > 0 ? 0 : 1;
        EXPECT_EQ(open, row.Open);
    }
}

// "Erledigt" switched on and saved completes the reminder as "Jetzt erledigt" does, on the chosen done
// date, and says so; a done reminder switched back to open, or edited, is only saved.
TEST_F(ReminderEditTest, SwitchedToDoneAndSavedCompletesAsMarkAsDoneDoes) {
    AddVehicle(QStringLiteral("vt.car"), ckNone, {});
    // Differs from both today and the due date, so the follow-up shows which day it was counted
    // from: 9.10.2026 plus 12 months is 9.10.2027. Counting from the due date, 17.10.2026, would
    // give 17.10.2027.
    const TDate doneOn = KEditToday - 5;
    const struct {
        const char* Lang;
        const char* Name;
        int RepeatMonths;
        bool StoredDone;
        bool Switch;       // click "Erledigt"
        const char* Toast; // the save's message
        size_t Open;       // open reminders afterwards
        TDate NextDue;     // the open follow-up's due date (KNoDate: none)
    } rows[] = {
        {"de", "yearly", 12, false, true, "Erledigt – nächster Termin ist angelegt", 1,
         EncodeDate(2027, 10, 9)},
        {"en", "yearly", 12, false, true, "Done – next reminder created", 1, EncodeDate(2027, 10, 9)},
        {"de", "once", 0, false, true, "Erledigt", 0, KNoDate},
        {"en", "once", 0, false, true, "Done", 0, KNoDate},
        {"de", "back to open", 12, true, true, "Gespeichert", 1, KNoDate},
        {"en", "back to open", 12, true, true, "Saved", 1, KNoDate},
        {"de", "done edited", 12, true, false, "Gespeichert", 0, KNoDate},
        {"en", "done edited", 12, true, false, "Saved", 0, KNoDate},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Lang) + " " + row.Name);
        SetLanguage(QString::fromLatin1(row.Lang));
        // Clears what the previous row left, because the counts below cover the whole repository.
        // Deleted reminders no longer appear in Reminders({}).
        for (const TKXReminder& old : Repo().Reminders({}))
            Repo().DeleteReminder(old.Id);
        TKXReminder stored = Stored({}, QString::fromLatin1(row.Name), KEditToday + 3, row.RepeatMonths);
        if (row.StoredDone) {
            // A done date well before today, for the rows that start from a completed reminder.
            stored.DoneAt = KEditToday - 40;
            Repo().Save(stored);
        }
        Open(stored.Id);
        // The caption is looked up after SetLanguage, so the switch is found in both languages.
        const QString doneCaption = Tr("Erledigt");
        TKXSwitchField* done = nullptr;
        for (TKXSwitchField* field : Visible<TKXSwitchField>())
            if (field->Label()->Text() == doneCaption)
                done = field;
        ASSERT_NE(done, nullptr);
        if (row.Switch) {
            // The same click works both ways: it completes an open reminder and reopens one that
            // was stored as done.
            done->Switch()->Click();
            ProcessQueued();
        }
        // Only reminders completed in this row get the chosen date. Those stored as done keep
        // their own, and after a switch back to open there may be no such field to find.
        if (TKXDateField* date = Field<TKXDateField>(Tr("Erledigt am")); date && !row.StoredDone) {
            date->SetValue(doneOn);
            emit date->Changed();
        }
        if (row.NextDue != KNoDate)
            Screenshot(QStringLiteral("reminder-edit-switched-done-%1").arg(QLatin1String(row.Lang)));
        Save();
        EXPECT_EQ(FShell.Toasts.last(), QString::fromUtf8(row.Toast));
        EXPECT_EQ(FShell.Calls.last(), QStringLiteral("pop"));

        std::vector<TKXReminder> open;
        std::vector<TKXReminder> doneOnes;
        // The conditional picks one of the two vectors, and the reminder is added to the one
        // picked.
        for (const TKXReminder& reminder : Repo().Reminders({}))
            (reminder.DoneAt > 0 ? doneOnes : open).push_back(reminder);
        EXPECT_EQ(open.size(), row.Open);
        // Two records exist only where a follow-up was created. Reopening a done reminder, or
        // saving it again, must not create one although it repeats every 12 months.
        EXPECT_EQ(open.size() + doneOnes.size(), row.NextDue != KNoDate ? 2u : 1u);
        if (row.NextDue != KNoDate) {
            ASSERT_EQ(open.size(), 1u);
            // The follow-up is a record of its own; the completed reminder stays stored with its
            // done date.
            EXPECT_NE(open[0].Id, stored.Id);
            EXPECT_EQ(open[0].DueDate, row.NextDue); // the chosen done date plus twelve months
            EXPECT_EQ(Repo().LoadReminder(stored.Id)->DoneAt, doneOn);
        }
    }
    SetLanguage(QStringLiteral("de"));
}

TEST_F(ReminderEditTest, DeleteAsksThenSoftDeletes) {
    AddVehicle(QStringLiteral("vt.car"), ckNone, {});
    const TKXReminder stored = Stored({}, QStringLiteral("TÜV"), KEditToday + 3);
    Open(stored.Id);
    // On a stored reminder delete is the first action and save the last. The shell's question
    // counts as accepted without an answer from the case, so the deletion goes through.
    FPage->Actions().front()->Click();
    ProcessQueued();
    EXPECT_EQ(FShell.Questions.last(), QStringLiteral("Erinnerung „TÜV“ löschen?"));
    EXPECT_EQ(FShell.Toasts.last(), QStringLiteral("Gelöscht"));
    // The record can still be loaded after the deletion and only carries the flag, which is why
    // opening its id again needs a rule of its own.
    EXPECT_TRUE(Repo().LoadReminder(stored.Id)->Deleted);
    // A deleted reminder opens as a new one.
    EXPECT_TRUE(Open(stored.Id).IsNew());
}

TEST_F(ReminderEditTest, ScreenshotsInBothLayoutsAndLanguages) {
    AddDemo();
    TKXApp::Current().SetCurrentVehicleId(VehicleOfType("vt.car"));
    // Stored files the reminder under the current vehicle, so the car has to be selected first.
    const TKXReminder stored = Stored(QStringLiteral("dl.hu"), {}, KEditToday + 20, 24);
    for (const char* lang : {"de", "en"}) {
        SetLanguage(QString::fromLatin1(lang));
        const QString suffix = QStringLiteral("-%1").arg(QLatin1String(lang));
        Open(stored.Id);
        Screenshot(QStringLiteral("reminder-edit-desktop") + suffix);
        Open(stored.Id, ffMobile);
        Screenshot(QStringLiteral("reminder-edit-phone") + suffix);
    }
    SetLanguage(QStringLiteral("de"));
    EXPECT_TRUE(FShell.Toasts.isEmpty()) << FShell.Toasts.join('\n').toStdString();
}

} // namespace kx::test

namespace kx::test {

TEST_F(ReminderEditTest, TextOrNegativeInANumberFieldBlocksTheSave) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    // A reminder the form could save: every number field then is the only reason for a refusal.
    Open(QStringLiteral("new:dl.oil_service"));
    // The helper receives the save and the number of stored reminders as callbacks, so it can try
    // bad input and see that nothing was added. The count refers to the whole repository, which is
    // empty at the start.
    ExpectBadNumbersRefused([this] { Save(); },
                            [this] { return static_cast<int>(Repo().Reminders({}).size()); });
}

// The toast names the field as it reads alone: "oder alle" only continues the months field.
TEST_F(ReminderEditTest, ANegativeReadingIsNamedAsItsFieldsProblem) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    struct Row {
        const char* Lang;
        const char* Caption;
        // The toast's name for the field, which can differ from its caption: "oder alle" makes
        // sense only next to the months field, so the toast says "Wiederholen alle (km)".
        const char* Name;
        const char* Error;
        const char* Shot;
    };
    const Row rows[] = {
        {"de", "Fällig bei Zählerstand", "Fällig bei Zählerstand", "Bitte keinen negativen Wert eingeben",
         "reading"},
        {"en", "Due at reading", "Due at reading", "Please enter a value of 0 or more", "reading"},
        {"de", "oder alle", "Wiederholen alle (km)", "Bitte keinen negativen Wert eingeben", "repeat"},
        {"en", "or every", "Repeat every (km)", "Please enter a value of 0 or more", "repeat"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Lang) + " " + row.Caption);
        SetLanguage(QString::fromLatin1(row.Lang));
        FShell.Toasts.clear();
        Open(QStringLiteral("new:dl.oil_service"));
        // Without the date the form depends on the reading. A negative reading must still be
        // reported as a negative value and not as a missing date or reading.
        Visible<TKXSwitchField>().front()->Switch()->Click(); // due on a date: off
        ProcessQueued();
        TKXNumberField* field = Field<TKXNumberField>(QString::fromUtf8(row.Caption));
        ASSERT_NE(field, nullptr);
        Type(field, QStringLiteral("-100"));
        Save();
        EXPECT_EQ(field->Error(), QString::fromUtf8(row.Error));
        // Compares the whole list, so a second message would fail too. The third row expects
        // "error: Wiederholen alle (km): Bitte keinen negativen Wert eingeben".
        EXPECT_EQ(
            FShell.Toasts,
            QStringList({QStringLiteral("error: %1: %2").arg(QString::fromUtf8(row.Name), field->Error())}));
        Screenshot(QStringLiteral("reminder-edit-negative-%1-%2")
                       .arg(QLatin1String(row.Shot), QLatin1String(row.Lang)));
    }
    SetLanguage(QStringLiteral("de"));
    // Checked once after the loop: a save that went through in any row would leave a record here.
    EXPECT_TRUE(Repo().Reminders({}).empty());
}

// A refused save's toast names the one field at fault; no two fields of the editor go by one name in
// either language, the counter's fields with the unit of the vehicle's counter.
TEST_F(ReminderEditTest, EveryNumberFieldIsNamedApartInTheToast) {
    const QString car = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    const QString tractor = AddVehicle(QStringLiteral("vt.tractor"), ckHours, {});
    struct Row {
        const char* Lang;
        QString Vehicle;
        // The index does double duty: entry i is both the field to spoil and the message expected
        // for it, so this order must follow the form.
        std::vector<const char*> Toasts; // the fields in the order of the form
    };
    const Row rows[] = {
        {"de",
         car,
         {"Fällig bei Zählerstand: Keine gültige Zahl", "Wiederholen alle (Monate): Keine gültige Zahl",
          "Wiederholen alle (km): Keine gültige Zahl", "Vorwarnung (Tage): Keine gültige Zahl",
          "Vorwarnung (km): Keine gültige Zahl"}},
        {"en",
         car,
         {"Due at reading: Not a valid number", "Repeat every (months): Not a valid number",
          "Repeat every (km): Not a valid number", "Warn (days): Not a valid number",
          "Warn (km): Not a valid number"}},
        {"de",
         tractor,
         {"Fällig bei Zählerstand: Keine gültige Zahl", "Wiederholen alle (Monate): Keine gültige Zahl",
          "Wiederholen alle (h): Keine gültige Zahl", "Vorwarnung (Tage): Keine gültige Zahl",
          "Vorwarnung (h): Keine gültige Zahl"}},
        {"en",
         tractor,
         {"Due at reading: Not a valid number", "Repeat every (months): Not a valid number",
          "Repeat every (h): Not a valid number", "Warn (days): Not a valid number",
          "Warn (h): Not a valid number"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Lang) + (row.Vehicle == car ? " km" : " h"));
        SetLanguage(QString::fromLatin1(row.Lang));
        // Selected before Open, because the unit in the field names comes from the current
        // vehicle: km for the car, h for the tractor.
        TKXApp::Current().SetCurrentVehicleId(row.Vehicle);
        QStringList toasts;
        for (size_t i = 0; i < row.Toasts.size(); ++i) {
            // Opens a fresh form for each field, so the text typed in the previous round is gone
            // and one field alone is at fault.
            Open(QStringLiteral("new:dl.oil_service"));
            const std::vector<TKXNumberField*> fields = Visible<TKXNumberField>();
            // Stops the case before fields[i] could run past the end if the form has fewer fields
            // than the table.
            ASSERT_EQ(fields.size(), row.Toasts.size());
            FShell.Toasts.clear();
            Type(fields[i], QStringLiteral("abc"));
            Save();
            ASSERT_EQ(FShell.Toasts.size(), 1);
            toasts << FShell.Toasts.last();
            EXPECT_EQ(toasts.last(), QStringLiteral("error: ") + QString::fromUtf8(row.Toasts[i]));
        }
        // A set drops duplicates, so equal sizes mean that no two fields of this form produced the
        // same message.
        EXPECT_EQ(QSet<QString>(toasts.begin(), toasts.end()).size(), toasts.size())
            << toasts.join(" | ").toStdString();
    }
    SetLanguage(QStringLiteral("de"));
    EXPECT_TRUE(Repo().Reminders({}).empty());
}

TEST_F(ReminderEditTest, OnThePhoneARefusedSaveShowsTheMarkedFieldAtTheTop) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    // The shell's own factor is set as well as the one passed to Show, so both agree on the phone
    // layout.
    FShell.Factor = ffMobile;
    // Calls Show directly because Open has no parameter for the height, and the scroll check needs
    // a known one.
    TKXReminderEditPage& page =
        Show<TKXReminderEditPage>(ffMobile, 390, QStringLiteral("new:dl.oil_service"), 640);
    // Both warning fields share this caption. The loop does not stop at the first, so it ends with
    // the lower one, which belongs to the counter.
    TKXNumberField* warn = nullptr;
    for (TKXNumberField* field : Visible<TKXNumberField>())
        if (field->Caption() == QStringLiteral("Vorwarnung"))
            warn = field;
    ASSERT_NE(warn, nullptr);
    // Makes sure that the field starts out of view; otherwise the scroll check below would prove
    // nothing.
    ASSERT_GT(warn->mapTo(page.Body(), QPoint(0, 0)).y(), 640); // below the first screen
    Type(warn, QStringLiteral("abc"));
    Save();
    EXPECT_EQ(warn->Error(), QStringLiteral("Keine gültige Zahl"));
    // The view moved down as far as the content reaches: the field stands whole in the view, above the
    // room the toast takes at the bottom (its line, its padding and its gap to the edge).
    const double top = warn->mapTo(page.Body(), QPoint(0, 0)).y() - page.Scroll()->ViewportPosition().y();
    EXPECT_GT(page.Scroll()->ViewportPosition().y(), 0);
    // Here top is the field's place in the view: its position in the content minus the distance
    // scrolled. At least the gap must remain above it, or the field would stand cut off or tight
    // against the edge.
    EXPECT_GE(top, KMarkedFieldGap);
    EXPECT_LT(top + warn->height(), page.Scroll()->height() - 100);
}

TEST_F(ReminderEditTest, EmptyWarningFieldsShowTheDefaultTheHintNames) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    Open(QStringLiteral("new"));
    // Both fields have the same caption, so the placeholders are collected in form order: days
    // first, then the reading with German grouping. A new reminder already holds 14 warning days,
    // so its 30 shows only once the field is emptied.
    std::vector<QString> placeholders;
    for (TKXNumberField* field : Visible<TKXNumberField>())
        if (field->Caption() == QStringLiteral("Vorwarnung"))
            placeholders.push_back(field->Edit()->placeholderText());
    EXPECT_EQ(placeholders, (std::vector<QString>{QStringLiteral("30"), QStringLiteral("2.000")}));
}

} // namespace kx::test
