// The reminder editor of the deadlines unit.
#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "logic/Deadlines.h"
#include "logic/Insights.h"
#include "logic/ReminderSave.h"
#include "pages/deadlines/Deadlines.h"
#include "pages/deadlines/DeadlinesLook.h"
#include "pages/start/OverviewRoutines.h"
#include "ui/FormCheck.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace kx {

using Look = TKXDeadlinesLook;

namespace {

// Defaults for a new reminder without a template: due 30 days from today with 14 days of warning,
// so the warning begins on day 16. Switching the date on in the form uses the 30 days too.
constexpr int KNewReminderDays = 30;
constexpr int KNewReminderWarnDays = 14;
// What an empty warning field in days means (the reminder state's default).
constexpr int KDefaultWarnDays = 30;

// One set value is enough. This decides whether the status badge shows, whether a template may
// fill in the due values, and whether a save is refused.
bool HasDueValue(const TKXReminder& reminder) {
    return reminder.DueDate > 0 || reminder.DueCounter > 0;
}

// Columns are at least 240 wide and there are at most two of them, the same for the due and the
// repeat card.
TKXGrid* FieldGrid(QWidget* parent) {
    return TKXKit::Grid(parent, Look::GridMinColumn, TKXMaxColumns(Look::GridColumns), Look::GridGap);
}

// A whole-number field that shows 0 as empty and writes a valid value (at least 0) through setter.
TKXNumberField* CountField(QWidget* parent, QObject* context, const QString& caption, const QString& suffix,
                           double value, std::function<void(double)> setter) {
    TKXNumberField* field = TKXKit::NumberField(parent, caption, suffix, 0);
    // A zero is left out so that the field stays empty and a placeholder can show through.
    if (value != 0)
        field->SetValue(value);
    // Text that is not a valid number leaves the last valid value in the reminder, so Validate has
    // to look at the fields themselves. A valid negative entry is stored as 0: -5 gives 0.
    OnChange(field, context, [field, setter = std::move(setter)](QObject*) {
        if (field->IsValid())
            setter(std::max(0.0, field->Value()));
    });
    return field;
}

// Serves months as well as days, since both are stored as whole numbers. In the default rounding
// mode 2.5 becomes 2 and 3.5 becomes 4.
int WholeDays(double value) {
    return static_cast<int>(std::nearbyint(value)); // halves to the even neighbour
}

} // namespace

TKXReminderEditPage::TKXReminderEditPage(QWidget* parent) : TKXPage(parent) {}

TKXReminderEditPage::~TKXReminderEditPage() = default;

QString TKXReminderEditPage::Title() const {
    // The parameter is checked as well because the title may be asked for before LoadData has set
    // FIsNew. An id that turned out missing sets FIsNew and so gets the title for a new reminder.
    return FIsNew || Param().startsWith(QStringLiteral("new")) ? Tr("Neue Erinnerung")
                                                               : Tr("Erinnerung bearbeiten");
}

double TKXReminderEditPage::ContentMaxWidth() const {
    return Look::EditorMaxWidth;
}

// As nothing is reloaded, the vehicle and counter kind also stay as they were when the editor
// opened.
void TKXReminderEditPage::DataChanged() {}

// Change handlers call this because the rebuild destroys the very field that is reporting the
// change. State set after the call in the same turn is still picked up, which CalcStatutoryClick
// relies on.
void TKXReminderEditPage::QueueRebuild() {
    QueueToMain(this, [this] { Rebuild(); });
}

// Fills FRem, which is never null afterwards. The order matters: a stored reminder names its
// vehicle, the vehicle gives the counter kind, and a template needs the vehicle to compute its due
// values.
void TKXReminderEditPage::LoadData() {
    FLoaded = true;
    TKXApp& app = TKXApp::Current();
    TKXRepo& repo = app.Repo();
    const TDate today = TKXClock::Today();
    // Matches plain "new" and "new:" with a key alike.
    FIsNew = Param().startsWith(QStringLiteral("new"));
    if (!FIsNew) {
        std::optional<TKXReminder> loaded = repo.LoadReminder(Param());
        if (loaded && !loaded->Deleted)
            FRem = std::make_unique<TKXReminder>(std::move(*loaded));
        // A missing or deleted reminder leaves FRem null, and from here on the editor treats it as
        // a new one.
        FIsNew = !FRem;
    }
    // A stored reminder brings its own vehicle, which need not be the one currently selected.
    FVehicle = repo.LoadVehicle(FRem ? FRem->VehicleId : app.CurrentVehicleId());
    QString counterId;
    FKind = MainCounterOf(repo, FVehicle ? &*FVehicle : nullptr, counterId);
    if (!FRem) {
        const QString prefix = QStringLiteral("new:");
        // "new:dl.hu" yields "dl.hu". Plain "new" and an id that was not found yield an empty key;
        // a key the lookup does not know leads to an own reminder with the defaults.
        const QString key = Param().startsWith(prefix) ? Param().mid(prefix.size()) : QString();
        TKXDeadlineTemplate tmpl;
        if (LookupDeadlineTemplate(key, tmpl)) {
            FRem = std::make_unique<TKXReminder>(
                ReminderFromTemplate(repo, FVehicle ? &*FVehicle : nullptr, tmpl, IsEnglish(), FNote, today));
        } else {
            FRem = std::make_unique<TKXReminder>();
            FRem->DueDate = today + KNewReminderDays;
            FRem->WarnDays = KNewReminderWarnDays;
        }
        if (FVehicle)
            FRem->VehicleId = FVehicle->Id;
    }
    // The date is switched off just when a reading stands alone: date 0 with reading 50000 gives
    // off. With neither value it stays on, so there is a field to fill in.
    FDateOn = FRem->DueDate > 0 || FRem->DueCounter <= 0;
}

void TKXReminderEditPage::BuildContent() {
    FTrackChanges = true;
    // Loaded on the first build alone. Later builds draw from FRem, which holds the edits made so
    // far.
    if (!FLoaded)
        LoadData();
    ClearHeaderActions();
    // These point to controls of the previous build. A field that is not built again, such as the
    // date when switched off, must read as null in Validate and not as a freed control.
    FTitleField = nullptr;
    FDateField = nullptr;
    FCounterField = nullptr;
    // A new reminder has nothing stored to delete.
    if (!FIsNew)
        AddHeaderAction(
            QStringLiteral("trash"), Tr("Löschen"), [this](QObject*) { DeleteClick(); },
            TKXTheme::OutlineButton);
    AddHeaderAction(
        QStringLiteral("check"), Tr("Speichern"), [this](QObject*) { SaveClick(); }, TKXTheme::PrimaryButton);

    BuildStatus();
    BuildTemplateCard();
    BuildDueCard();
    BuildRepeatCard();
    BuildNoteCard();
    BuildCompleteButton();
}

TKXCard* TKXReminderEditPage::EditorCard(const QString& heading) {
    TKXCard* card = TKXKit::Card(FBody, Look::CardPadding, Look::CardGap);
    if (!heading.isEmpty())
        TKXKit::Text(card, heading, Look::CardHeading);
    return card;
}

// The badge is computed from the reminder in the form, not from the stored one, so after a rebuild
// it follows edits that are not saved yet.
void TKXReminderEditPage::BuildStatus() {
    if (FIsNew || FRem->DoneAt > 0 || !HasDueValue(*FRem))
        return;
    const TDate today = TKXClock::Today();
    // Supplies the current reading and the daily rate that the state needs to judge a due reading.
    const TKXInsights ins = BuildInsights(TKXApp::Current().Repo(), FRem->VehicleId, YearOf(today), today);
    const TKXReminderState state = ReminderStateOf(*FRem, FKind, today, ins.CurrentCounter, ins.DailyRate);
    TKXControl* row = TKXKit::Row(FBody, Look::StatusRow);
    TKXRectangle* badge = TKXKit::Badge(row, DueRelativeText(state, FKind), state.Status);
    badge->SetAlign(alLeft);
    badge->SetMargins(Look::StatusMargins);
}

void TKXReminderEditPage::BuildTemplateCard() {
    TKXCard* card = EditorCard(Tr("Erinnerung"));
    TKXChoiceField* choice = TKXKit::ChoiceField(card, Tr("Vorlage"));
    choice->SetEmptyText(Tr("Eigene Erinnerung"));
    if (FVehicle) {
        for (const TKXDeadlineTemplate& tmpl :
             DeadlineTemplatesFor(FVehicle->VehicleTypeId, FVehicle->Country))
            choice->AddItem(tmpl.Key, TemplateDisplayName(tmpl), 0, DeadlineIcon(tmpl.Key));
    }
    // A reminder may carry a template that is not offered for this vehicle type and country. It is
    // added to the list below, because otherwise the choice could not show the current template.
    const QString current = FRem->TemplateId;
    const bool listed = std::any_of(choice->Items().begin(), choice->Items().end(),
                                    [&](const TKXChoiceItem& item) { return SameAscii(item.Key, current); });
    TKXDeadlineTemplate own;
    if (!current.isEmpty() && !listed && LookupDeadlineTemplate(current, own))
        choice->AddItem(own.Key, TemplateDisplayName(own), 0, DeadlineIcon(own.Key));
    // Set before the handler is attached, so showing the current template does not apply it again
    // and overwrite the reminder's values.
    choice->SetKey(current);
    OnChange(choice, this, [this, choice](QObject*) {
        ApplyTemplate(choice->Key());
        // Applying a template changes values shown in the other cards, so the whole form is drawn
        // again.
        QueueRebuild();
    });

    // A standard title follows the active language while it is being edited; Validate converts it
    // back for storage. A title the user wrote is left alone.
    if (IsStandardTitle(FRem->TemplateId, FRem->Title))
        FRem->Title = DeadlineTemplateName(FRem->TemplateId, IsEnglish());
    FTitleField = TKXKit::TextField(card, Tr("Titel"), FRem->Title);
    TKXTextField* title = FTitleField;
    OnChange(title, this, [this, title](QObject*) { FRem->Title = title->Text().trimmed(); });
}

void TKXReminderEditPage::BuildDueCard() {
    TKXCard* card = EditorCard(Tr("Fälligkeit"));
    TKXKit::Text(card, Tr("Datum und/oder Zählerstand – es gilt, was zuerst erreicht wird."), Look::Hint);
    TKXSwitchField* dateOn = TKXKit::SwitchField(card, Tr("Fällig an einem Datum"), QString(), FDateOn);
    OnChange(dateOn, this, [this, dateOn](QObject*) {
        FDateOn = dateOn->Checked();
        // Switching off drops the date, so that a hidden value cannot still make the reminder due.
        // Switching on again therefore starts at today plus 30 days, not at the earlier date.
        if (!FDateOn)
            FRem->DueDate = KNoDate;
        else if (FRem->DueDate <= 0)
            FRem->DueDate = TKXClock::Today() + KNewReminderDays;
        QueueRebuild();
    });
    const QString unit = CounterUnitText(FKind);
    TKXGrid* grid = FieldGrid(card);
    if (FDateOn) {
        FDateField = TKXKit::DateField(grid, Tr("Fällig am"), FRem->DueDate);
        TKXDateField* date = FDateField;
        OnChange(date, this, [this, date](QObject*) { FRem->DueDate = date->Value(); });
    }
    // Without a counter the field is missing and FCounterField stays null, while a reading already
    // in the reminder is left as it is.
    if (FKind != ckNone) {
        FCounterField = TKXKit::NumberField(grid, Tr("Fällig bei Zählerstand"), unit, 0);
        TKXNumberField* counter = FCounterField;
        if (FRem->DueCounter > 0)
            counter->SetValue(FRem->DueCounter);
        // Unlike CountField this does not clamp: a negative reading reaches the reminder, and
        // Validate treats it as a bad reading.
        OnChange(counter, this, [this, counter](QObject*) {
            if (counter->IsValid())
                FRem->DueCounter = counter->Value();
        });
    }
    // The calculation needs the vehicle's data, and the caption its country, so the button
    // requires a vehicle.
    if (IsMainInspectionKey(FRem->TemplateId) && FVehicle) {
        TKXControl* row = TKXKit::Row(card, Look::ButtonRow);
        TKXButton* button = TKXKit::Button(
            row, Tr("Termin nach Vorschrift berechnen (%1)").arg(InspectionShortName(FVehicle->Country)),
            TKXTheme::OutlineButton, [this](QObject*) { CalcStatutoryClick(); }, QStringLiteral("calendar"));
        button->SetAlign(IsMobile() ? alClient : alLeft);
    }
    // The note comes from the template or the statutory calculation. It is a member so that it
    // survives the rebuild, and it is translated when shown, not when stored.
    if (!FNote.isEmpty()) {
        TKXText* note = TKXKit::Text(card, TranslateDeadlineText(FNote, IsEnglish()), Look::Hint);
        note->SetMargins(TKXMargins(0, Look::NotePull, 0, 0));
    }
}

void TKXReminderEditPage::BuildRepeatCard() {
    TKXCard* card = EditorCard(Tr("Wiederholung & Vorwarnung"));
    TKXGrid* grid = FieldGrid(card);
    const QString unit = CounterUnitText(FKind);
    // Two fields share each caption's words (the counter's repeat only continues the months field): a
    // toast names each with what it counts, so that no two read alike.
    TKXNumberField* repeatMonths =
        CountField(grid, this, Tr("Wiederholen alle"), Tr("Monate"), FRem->RepeatMonths,
                   [this](double value) { FRem->RepeatMonths = WholeDays(value); });
    repeatMonths->SetName(Tr("Wiederholen alle (%1)").arg(Tr("Monate")));
    // The counter fields are built when there is a counter; otherwise the reminder's repeat and
    // warning by reading stay unchanged.
    if (FKind != ckNone) {
        TKXNumberField* repeatCounter = CountField(grid, this, Tr("oder alle"), unit, FRem->RepeatCounter,
                                                   [this](double value) { FRem->RepeatCounter = value; });
        repeatCounter->SetName(Tr("Wiederholen alle (%1)").arg(unit));
    }
    // An empty warning field shows the default it stands for, as the hint below says; a value the
    // reminder brings (14 days for a new one) is its own.
    TKXNumberField* warnDays = CountField(grid, this, Tr("Vorwarnung"), Tr("Tage vorher"), FRem->WarnDays,
                                          [this](double value) { FRem->WarnDays = WholeDays(value); });
    warnDays->SetName(Tr("Vorwarnung (%1)").arg(Tr("Tage")));
    // Display only: WarnDays stays 0 while the field is empty. The constant has to agree with the
    // default used for the reminder state and with the number in the hint below.
    warnDays->Edit()->setPlaceholderText(FormatDecimal(0, KDefaultWarnDays));
    if (FKind != ckNone) {
        TKXNumberField* warnCounter =
            CountField(grid, this, Tr("Vorwarnung"), Tr("%1 vorher").arg(unit), FRem->WarnCounter,
                       [this](double value) { FRem->WarnCounter = value; });
        warnCounter->SetName(Tr("Vorwarnung (%1)").arg(unit));
        warnCounter->Edit()->setPlaceholderText(FormatDecimal(0, DefaultWarnCounter(FKind)));
    }
    TKXKit::Text(card,
                 Tr("Leer = Standard (30 Tage bzw. 2.000 km / 50 h vorher). Beim Erledigen wird die "
                    "nächste Erinnerung automatisch angelegt."),
                 Look::Hint);
}

void TKXReminderEditPage::BuildNoteCard() {
    TKXCard* card = EditorCard(QString());
    TKXMemoField* memo = TKXKit::MemoField(card, Tr("Notiz"), FRem->Note);
    OnChange(memo, this, [this, memo](QObject*) { FRem->Note = memo->Text(); });
    TKXSwitchField* done = TKXKit::SwitchField(card, Tr("Erledigt"), QString(), FRem->DoneAt > 0);
    // Sets the day in the form and nothing more; the completion happens when the reminder is
    // saved. A day already set is kept, and the rebuild shows or removes the date field.
    OnChange(done, this, [this, done](QObject*) {
        if (!done->Checked())
            FRem->DoneAt = KNoDate;
        else if (FRem->DoneAt <= 0)
            FRem->DoneAt = TKXClock::Today();
        QueueRebuild();
    });
    if (FRem->DoneAt > 0) {
        TKXDateField* doneAt = TKXKit::DateField(card, Tr("Erledigt am"), FRem->DoneAt);
        OnChange(doneAt, this, [this, doneAt](QObject*) {
            // An emptied date keeps the last day, since clearing it would silently reopen the
            // reminder. Only the switch above does that.
            if (doneAt->Value() > 0)
                FRem->DoneAt = doneAt->Value();
        });
    }
}

void TKXReminderEditPage::BuildCompleteButton() {
    // A new reminder is not stored yet and a done one is already completed, so neither gets the
    // button.
    if (FIsNew || FRem->DoneAt > 0)
        return;
    TKXControl* row = TKXKit::Row(FBody, Look::ButtonRow);
    TKXButton* button = TKXKit::Button(
        row, Tr("Jetzt erledigt"), TKXTheme::PrimaryButton, [this](QObject*) { CompleteClick(); },
        QStringLiteral("check"));
    button->SetAlign(IsMobile() ? alClient : alLeft);
}

// ---- actions ----

void TKXReminderEditPage::ApplyTemplate(const QString& key) {
    // Must be worked out before TemplateId changes, because a standard title is recognised by the
    // old template. An empty title counts as not customised and is replaced.
    const bool customTitle =
        !FRem->Title.trimmed().isEmpty() && !IsStandardTitle(FRem->TemplateId, FRem->Title);
    FRem->TemplateId = key;
    TKXDeadlineTemplate tmpl;
    // Choosing the own reminder ends here: title, repeat and due values stay as they are.
    if (!LookupDeadlineTemplate(key, tmpl))
        return;
    const bool english = IsEnglish();
    QString note;
    const TKXReminder candidate = ReminderFromTemplate(
        TKXApp::Current().Repo(), FVehicle ? &*FVehicle : nullptr, tmpl, english, note, TKXClock::Today());
    if (!customTitle)
        FRem->Title = DeadlineTemplateName(key, english);
    FRem->RepeatMonths = candidate.RepeatMonths;
    FRem->RepeatCounter = candidate.RepeatCounter;
    // A warning that is already set wins: a new own reminder with 14 days keeps them when a
    // template is chosen, while 0 takes the template's value.
    if (FRem->WarnDays == 0)
        FRem->WarnDays = candidate.WarnDays;
    // A stored reminder with a due value keeps it when the template changes. A new one takes the
    // template's values even if they are unset, which replaces the 30 day default, and the date
    // switch is worked out again as in LoadData.
    if (FIsNew || !HasDueValue(*FRem)) {
        FRem->DueDate = candidate.DueDate;
        FRem->DueCounter = candidate.DueCounter;
        FDateOn = FRem->DueDate > 0 || FRem->DueCounter <= 0;
    }
    FNote = note;
}

bool TKXReminderEditPage::Validate() {
    // All checks run before the result is returned, so the user sees every marked field at once
    // and not one per attempt.
    bool valid = true;
    // The toast of a refused save: the missing due value when no field can show it.
    QString toast;
    FRem->Title = FRem->Title.trimmed();
    if (FRem->Title.isEmpty()) {
        if (FTitleField)
            FTitleField->SetError(Tr("Bitte einen Titel eingeben"));
        valid = false;
    }
    // A reading typed wrongly is that field's problem (MarkBadNumbers says which), not a missing one.
    const bool badReading = FCounterField && (!FCounterField->IsValid() || FCounterField->IsNegative());
    // The message goes to the date field if it is on the form. With the date switched off and no
    // reading entered there is none, and the toast carries it instead.
    if (!HasDueValue(*FRem) && !badReading) {
        const QString message = Tr("Bitte Datum oder Zählerstand angeben");
        if (FDateField)
            FDateField->SetError(message);
        else
            toast = message;
        valid = false;
    }
    // Covers the number fields of the repeat card too. Their invalid text never reached the
    // reminder, so checking FRem alone would save the old value without a word.
    if (MarkBadNumbers(Body()))
        valid = false;
    if (!valid) {
        RefuseSave(*this, toast);
        return false;
    }
    // Done last, so that a refused save leaves the title in the user's language.
    FRem->Title = ReminderStoredTitle(FRem->TemplateId, FRem->Title);
    return true;
}

void TKXReminderEditPage::Finish(const QString& toast) {
    FShell->Toast(toast, false);
    // Cleared before the pop, so the page leaves with no change pending. Nothing of this page is
    // used after the pop.
    ClearDirty();
    FShell->Pop();
}

void TKXReminderEditPage::SaveClick() {
    // A refused check ends here, with the fields marked and nothing written.
    if (!Validate())
        return;
    const TKXReminderSaved saved = SaveReminder(TKXApp::Current(), *FRem);
    FIsNew = false;
    // Switched to done, the save completed it as "Jetzt erledigt" does: it says so the same way.
    if (saved.Completed)
        FinishCompleted(saved.NextId);
    else
        Finish(Tr("Gespeichert"));
}

void TKXReminderEditPage::CompleteClick() {
    // The edits in the form are saved together with the completion, so they must pass the same
    // checks as a plain save.
    if (!Validate())
        return;
    const QString nextId = SaveAndCompleteReminder(TKXApp::Current(), *FRem);
    FIsNew = false;
    FinishCompleted(nextId);
}

void TKXReminderEditPage::FinishCompleted(const QString& nextId) {
    // Template key and shell are copied because the pop can free this page, and no member may be
    // read after it. The nextId reference stays valid, as it belongs to a local of the calling
    // method.
    const QString templateKey = FRem->TemplateId;
    IKXShell* shell = FShell;
    ClearDirty();
    shell->Pop();
    // The offer may open the tyre change wizard: it comes after this editor is gone.
    ShowCompletion(*shell, templateKey, CompletionMessage(nextId));
}

void TKXReminderEditPage::DeleteClick() {
    // The answer comes later, when the page may already be gone; the pointer then reads as null
    // and nothing is deleted.
    QPointer<TKXReminderEditPage> guard(this);
    FShell->Confirm(Tr("Erinnerung „%1“ löschen?").arg(FRem->Title), [guard] {
        if (guard)
            RunGuarded(guard, "delete reminder", [&] { guard->DeleteConfirmed(); });
    });
}

void TKXReminderEditPage::DeleteConfirmed() {
    DeleteReminder(TKXApp::Current(), FRem->Id);
    Finish(Tr("Gelöscht"));
}

void TKXReminderEditPage::CalcStatutoryClick() {
    if (!FVehicle)
        return;
    const TKXHuResult result =
        NextMainInspection(HuInputOf(TKXApp::Current().Repo(), &*FVehicle), TKXClock::Today());
    // Shows the rule even when no date results. Trimming removes the joining space if one of the
    // two parts is empty.
    FNote = (result.Rule + QLatin1Char(' ') + result.Note).trimmed();
    // Queued before the early return so that the note appears in either case. The rebuild runs
    // after this method and so also shows the date set below.
    QueueRebuild();
    // One calculation yields both dates. The safety check takes NextSafetyCheck and leaves the
    // repeat alone; any other key takes NextDue.
    const bool safetyCheck = SameAscii(FRem->TemplateId, u"dl.sp");
    // Without a computable date the old due date must not be reported as if it had been calculated.
    if (!result.Applicable || (safetyCheck && result.NextSafetyCheck <= 0)) {
        FShell->Toast(Tr("Termin nicht berechenbar – Erstzulassung oder letzte Prüfung fehlt"), true);
        return;
    }
    if (safetyCheck) {
        FRem->DueDate = result.NextSafetyCheck;
    } else {
        FRem->DueDate = result.NextDue;
        // An interval already entered is kept: 12 months stay 12, while 0 takes the interval from
        // the rules.
        if (FRem->RepeatMonths < 1)
            FRem->RepeatMonths = result.IntervalMonths;
    }
    FDateOn = FRem->DueDate > 0;
    // The date was set by code and not through a field's change handler, so the unsaved change is
    // marked here.
    MarkDirty();
    FShell->Toast(Tr("Termin: %1").arg(FormatDateOrDash(FRem->DueDate)), false);
}

} // namespace kx
