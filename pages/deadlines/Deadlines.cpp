/*
 * Shows the current vehicle's reminders, template suggestions and the way to the recurring costs.
 * BuildContent reads the vehicle, counter figures and reminder states from the repository and
 * passes them to the row builders, which add their parts to the body in call order. FKind must be
 * set before the rows are built, because their texts depend on it. Row taps push the editor or the
 * series page, while completing and adopting write to the repository and run on a later turn.
 * Route and text registration at the end serves this page and the reminder editor alike.
 */
#include "pages/deadlines/Deadlines.h"

#include "catalog/App.h"
#include "catalog/Catalog.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "logic/Insights.h"
#include "logic/ReminderSave.h"
#include "pages/deadlines/DeadlinesLook.h"
#include "pages/series/Series.h"
#include "pages/start/OverviewLayout.h"
#include "pages/start/OverviewRoutines.h"
#include "pages/tyres/TiresSections.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/LazyRows.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

namespace kx {

using Look = TKXDeadlinesLook;

namespace {

const QString KSep = QStringLiteral(" · ");

// A value of 0 stands for "not set" in both fields, and one set value is enough. The same test
// picks the action label and decides in SuggestionClick between saving and opening the editor, so
// the label and the result of the click agree.
bool ListHasDueValue(const TKXReminder& reminder) {
    return reminder.DueDate > 0 || reminder.DueCounter > 0;
}

} // namespace

// ---- decisions ----

QString TemplateDisplayName(const TKXDeadlineTemplate& tmpl) {
    return IsEnglish() && !tmpl.NameEn.isEmpty() ? tmpl.NameEn : tmpl.NameDe;
}

// Besides the month-only date text, this decides whether a suggestion shows its rule note and
// whether the editor offers the statutory calculation.
bool IsMainInspectionKey(const QString& key) {
    return SameAscii(key, u"dl.hu") || SameAscii(key, u"dl.sp");
}

QString InspectionShortName(TKXCountry country) {
    switch (country) {
    case cAT:
        return QStringLiteral("§57a");
    case cCH:
        return QStringLiteral("MFK");
    case cDE:
    // A country without a case of its own falls through to the German name as well, so the result
    // is never empty.
    default:
        return QStringLiteral("HU");
    }
}

// Joins up to three parts with the separator: the date, the reading, and the overdue text. A past
// date with a reading gives "bis <date> · bei <reading> · <overdue>"; a future date alone gives
// just "bis <date>".
QString SuggestionSubtitle(const QString& key, const TKXReminder& candidate, TKXCounterKind kind,
                           TDate today) {
    QString sub;
    if (candidate.DueDate > 0) {
        sub = IsMainInspectionKey(key) ? MonthYearText(candidate.DueDate)
                                       : Tr("bis %1").arg(FormatDateOrDash(candidate.DueDate));
    }
    // With ckNone a reading is left out because there is no unit to format it in.
    if (candidate.DueCounter > 0 && kind != ckNone) {
        if (!sub.isEmpty())
            sub += KSep;
        sub += Tr("bei %1").arg(FormatCounter(kind, candidate.DueCounter));
    }
    if (sub.isEmpty())
        sub = Tr("Termin selbst eintragen");
    // The test for a set date is repeated because an unset one, 0, also lies before today and
    // would read as long overdue. A date equal to today is not overdue yet.
    if (candidate.DueDate > 0 && candidate.DueDate < today)
        sub += KSep + DueDaysText(DayDiff(candidate.DueDate, today));
    return sub;
}

QString SuggestionAction(const TKXReminder& candidate) {
    return ListHasDueValue(candidate) ? Tr("Übernehmen") : Tr("Anlegen");
}

QString CompletionMessage(const QString& nextId) {
    return nextId.isEmpty() ? Tr("Erledigt") : Tr("Erledigt – nächster Termin ist angelegt");
}

// OfferTireChange receives the message and reports whether it has taken over showing it. The toast
// is the fallback, so the user sees the message once.
void ShowCompletion(IKXShell& shell, const QString& templateKey, const QString& message) {
    if (!OfferTireChange(&shell, templateKey, message))
        shell.Toast(message, false);
}

// ---- the page ----

TKXDeadlinesPage::TKXDeadlinesPage(QWidget* parent) : TKXPage(parent) {}

QString TKXDeadlinesPage::Title() const {
    return Tr("Fristen");
}

// Wraps work as a click handler that ignores its sender. The work should capture ids by value, as
// the callers here do: by the time it runs, the row and the data it was built from may be gone.
TKXNotifyEvent TKXDeadlinesPage::Later(std::function<void()> work) {
    // The work rebuilds the page, which frees the control that was clicked: it runs after the click.
    return [this, work = std::move(work)](QObject*) { QueueToMain(this, work); };
}

void TKXDeadlinesPage::BuildContent() {
    // Comes before the check for a vehicle, so that buttons of an earlier build neither double up
    // nor stay behind on the page without a vehicle.
    ClearHeaderActions();
    TKXApp& app = TKXApp::Current();
    const QString vehicleId = app.CurrentVehicleId();
    if (vehicleId.isEmpty()) {
        AddNoVehicleState(FBody, QStringLiteral("bell"), nullptr);
        return;
    }
    AddHeaderAction(
        QStringLiteral("plus"), Tr("Neue Erinnerung"),
        [this](QObject*) { FShell->Push(QStringLiteral("reminder_edit"), QStringLiteral("new")); },
        TKXTheme::PrimaryButton);

    TKXRepo& repo = app.Repo();
    const TDate today = TKXClock::Today();
    // An id can be set although no vehicle loads for it. The figures then get null and the
    // suggestions are skipped, while the reminders are still read by the id.
    const std::optional<TKXVehicle> vehicle = repo.LoadVehicle(vehicleId);
    const TKXCounterFigures figures = CounterFiguresOf(repo, vehicle ? &*vehicle : nullptr, today);
    // Kept as a member because reminder rows are created after this method has returned and still
    // need the kind for their texts.
    FKind = figures.Kind;
    const std::vector<TKXReminderState> states =
        ReminderStates(repo, vehicleId, FKind, true, today, figures.CurrentCounter, figures.DailyRate);
    // The states hold open and done reminders together, so one pass gives both counts: 5 states
    // with 2 done make open 3 and done 2.
    int open = 0;
    for (const TKXReminderState& state : states)
        open += state.Done ? 0 : 1;
    const int done = static_cast<int>(states.size()) - open;

    TKXKit::Section(FBody, Tr("Offen (%1)").arg(open), QString(), nullptr);
    if (open == 0) {
        TKXKit::Empty(FBody, QStringLiteral("check"), Tr("Nichts fällig"),
                      Tr("Für dieses Fahrzeug ist keine Frist offen. Übernimm unten einen Vorschlag oder "
                         "lege eine eigene Erinnerung an."),
                      QString(), nullptr);
    } else {
        AddReminderRows(states, false);
    }

    if (vehicle)
        BuildSuggestions(*vehicle, today);

    // The heading appears as soon as something is done, but the rows are built when FShowDone is
    // set. That flag is a member and so survives the rebuild which the heading's action triggers.
    if (done > 0) {
        TKXKit::Section(FBody, Tr("Erledigt (%1)").arg(done), FShowDone ? Tr("Ausblenden") : Tr("Anzeigen"),
                        [this](QObject*) { ToggleDoneClick(); });
        if (FShowDone)
            AddReminderRows(states, true);
    }
    BuildSeriesRow(vehicleId);
}

// Picks the states whose Done matches and keeps their order. The shared vector is captured by the
// row callback and therefore outlives this method and the caller's states.
void TKXDeadlinesPage::AddReminderRows(const std::vector<TKXReminderState>& states, bool done) {
    // Rows are made as they come into view, each from a copy of its state.
    auto rows = std::make_shared<std::vector<TKXReminderState>>();
    std::vector<double> heights;
    for (const TKXReminderState& state : states) {
        if (state.Done != done)
            continue;
        // Both vectors must grow together: the index given to the callback selects the row, and
        // the height at that same index was measured for it.
        rows->push_back(state);
        // Measured from the same DueText the row will show, since the list needs the height before
        // the row exists. A different text here would leave rows cut off or with gaps.
        heights.push_back(TKXListRow::HeightFor(DueText(state, FKind)));
    }
    new TKXLazyRows(TKXKit::ListCard(FBody), Scroll(), heights, [this, rows](int index, TKXStack* list) {
        RunGuarded(this, "reminder row", [&] { AddReminderRow(list, (*rows)[static_cast<size_t>(index)]); });
    });
}

void TKXDeadlinesPage::AddReminderRow(QWidget* card, const TKXReminderState& state) {
    // Copied, because the handlers keep the id for as long as the row exists.
    const QString id = state.Id;
    const TKXNotifyEvent open = [this, id](QObject*) { FShell->Push(QStringLiteral("reminder_edit"), id); };
    // A done row ends here: no badge and no button, just the tap that opens the editor.
    if (state.Done) {
        TKXKit::ListRow(card, QStringLiteral("check"), Look::AccentBack, Look::DoneFore, state.Title,
                        DueText(state, FKind), {}, {}, open, true);
        return;
    }
    QRgb back = 0, fore = 0;
    DueStatusColors(state.Status, back, fore);
    TKXListRow* row = TKXKit::ListRow(card, DeadlineIcon(state.TemplateId), back, fore, state.Title,
                                      DueText(state, FKind), {}, {}, open, false);
    row->SetBadge(DueRelativeText(state, FKind), state.Status, false);
    if (IsMobile())
        return; // the phone completes in the editor ("Jetzt erledigt")
    // Completing goes through Later, unlike opening the editor, because it changes the data this
    // list is built from.
    TKXPressable* button =
        TKXKit::IconButton(row, QStringLiteral("check"), Later([this, id] { DoneClick(id); }),
                           Look::DoneButtonFore, Look::DoneButtonBack, Look::DoneButton);
    button->SetAlign(alRight);
    button->SetMargins(Look::DoneButtonMargins);
    // Half the edge length makes the button round: 36 gives a radius of 18.
    button->SetRadius(Look::DoneButton / 2);
    button->setToolTip(Tr("Erledigt"));
    // First among the row's right-aligned children, so it takes the row's right edge.
    button->lower();
}

// Each suggestion is computed as if it were adopted today, to show its due values, but nothing is
// saved until the row is clicked.
void TKXDeadlinesPage::BuildSuggestions(const TKXVehicle& vehicle, TDate today) {
    TKXApp& app = TKXApp::Current();
    TKXRepo& repo = app.Repo();
    const std::vector<TKXDeadlineTemplate> templates = SuggestedTemplates(repo, &vehicle, vehicle.Country);
    // Returns before the heading is added, so an empty suggestions section does not appear.
    if (templates.empty())
        return;
    const bool english = IsEnglish();
    TKXKit::Section(FBody, Tr("Vorschläge"), QString(), nullptr);
    TKXText* hint = TKXKit::Text(
        FBody,
        Tr("Passend für %1 (%2) – ein Tipp legt die Erinnerung an.")
            .arg(app.Catalog().ItemName(vehicle.VehicleTypeId, english), CountryName(vehicle.Country)),
        Look::Hint);
    hint->SetMargins(TKXMargins(0, Look::HintPull, 0, 0));

    TKXCard* card = TKXKit::ListCard(FBody);
    const bool phone = IsMobile();
    for (const TKXDeadlineTemplate& tmpl : templates) {
        // Declared inside the loop so that each template starts with an empty note;
        // ReminderFromTemplate fills it.
        QString note;
        const TKXReminder candidate = ReminderFromTemplate(repo, &vehicle, tmpl, english, note, today);
        // The click keeps a copy of the key and not the template, because the vector of templates
        // ends with this method. SuggestionClick looks the template up again.
        const QString key = tmpl.Key;
        // The whole row carries the click on both layouts; the phone merely leaves out the action
        // label.
        TKXListRow* row = TKXKit::ListRow(
            card, DeadlineIcon(key), Look::AccentBack, Look::AccentFore, TemplateDisplayName(tmpl),
            SuggestionSubtitle(key, candidate, FKind, today), phone ? QString() : SuggestionAction(candidate),
            {}, Later([this, key] { SuggestionClick(key); }), phone);
        if (!phone)
            row->ValueLabel()->SetStyle(Look::ActionValue);
        // Other templates may return a note too, but the rule line is shown for the main
        // inspections alone.
        if (IsMainInspectionKey(key) && !note.trimmed().isEmpty()) {
            TKXText* rule = TKXKit::Text(card, TranslateDeadlineText(note, english), Look::RuleNote);
            rule->SetMargins(Look::RuleNoteMargins);
        }
    }
}

// Shown even without any series: an empty summary is replaced by a hint at what can be booked
// there.
void TKXDeadlinesPage::BuildSeriesRow(const QString& vehicleId) {
    TKXKit::Section(FBody, Tr("Wiederkehrende Kosten"), QString(), nullptr);
    QString summary = SeriesSummaryText(vehicleId);
    if (summary.isEmpty())
        summary = Tr("Versicherung, Steuer, Leasing … automatisch buchen");
    TKXKit::ListRow(
        TKXKit::ListCard(FBody), QStringLiteral("calendar"), Look::AccentBack, Look::AccentFore,
        Tr("Serien verwalten"), summary, {}, {},
        [this](QObject*) { FShell->Push(QStringLiteral("series"), QString()); }, true);
}

void TKXDeadlinesPage::DoneClick(const QString& reminderId) {
    TKXApp& app = TKXApp::Current();
    // Loaded before completing to get the template key for the message. If the reminder is not
    // found, the key stays empty.
    const std::optional<TKXReminder> reminder = app.Repo().LoadReminder(reminderId);
    const QString templateKey = reminder ? reminder->TemplateId : QString();
    const QString nextId = CompleteReminder(app, reminderId);
    // The completion itself does not depend on a shell; without one, just the message is dropped.
    if (FShell)
        ShowCompletion(*FShell, templateKey, CompletionMessage(nextId));
}

void TKXDeadlinesPage::SuggestionClick(const QString& templateKey) {
    TKXDeadlineTemplate tmpl;
    if (!LookupDeadlineTemplate(templateKey, tmpl))
        return;
    TKXApp& app = TKXApp::Current();
    const std::optional<TKXVehicle> vehicle = app.Repo().LoadVehicle(app.CurrentVehicleId());
    const bool english = IsEnglish();
    QString note;
    // Computed again instead of taken from the row, so the saved reminder reflects the vehicle and
    // the day at the moment of the click.
    TKXReminder candidate = ReminderFromTemplate(app.Repo(), vehicle ? &*vehicle : nullptr, tmpl, english,
                                                 note, TKXClock::Today());
    if (!ListHasDueValue(candidate)) {
        // LoadData in the editor splits off the "new:" prefix and fills the form from the template
        // with this key.
        FShell->Push(QStringLiteral("reminder_edit"), QStringLiteral("new:") + tmpl.Key);
        return;
    }
    // A standard title is converted to its stored form before saving. The toast below turns it
    // back into the name for the active language.
    candidate.Title = ReminderStoredTitle(candidate.TemplateId, candidate.Title);
    SaveReminder(app, candidate);
    FShell->Toast(Tr("Erinnerung „%1“ angelegt")
                      .arg(ReminderDisplayTitle(candidate.TemplateId, candidate.Title, english)),
                  false);
}

void TKXDeadlinesPage::ToggleDoneClick() {
    // The flag changes at once and the rebuild follows on a later turn, because it frees the
    // heading whose action was just clicked.
    FShowDone = !FShowDone;
    QueueToMain(this, [this] { Rebuild(); });
}

} // namespace kx

namespace kx {

// ---- registration ----

void RegisterDeadlinesPages() {
    // The route names are the strings passed to Push, so renaming one here means changing those
    // calls as well.
    RegisterPage(QStringLiteral("deadlines"), [](QWidget* parent) { return new TKXDeadlinesPage(parent); });
    RegisterPage(QStringLiteral("reminder_edit"),
                 [](QWidget* parent) { return new TKXReminderEditPage(parent); });
}

// The table alternates German key and English text, so its length must stay even. A key has to
// match the text given to Tr exactly, with its dashes and placeholders. Adjacent literals join
// into one string, which lets long texts break at different places here and at the call; a
// forgotten comma would join two entries the same way and shift all pairs after it.
void RegisterDeadlinesTexts() {
    // clang-format off
    static const char* const pairs[] = {
        "Fristen", "Deadlines",
        "Neue Erinnerung", "New reminder",
        "Offen (%1)", "Open (%1)",
        "Nichts fällig", "Nothing due",
        "Für dieses Fahrzeug ist keine Frist offen. Übernimm unten einen Vorschlag oder lege eine eigene "
        "Erinnerung an.",
        "No open deadlines for this vehicle. Adopt a suggestion below or add your own reminder.",
        "Vorschläge", "Suggestions",
        "Passend für %1 (%2) – ein Tipp legt die Erinnerung an.", "Suitable for %1 (%2) – one tap adds the reminder.",
        "bis %1", "by %1",
        "bei %1", "at %1",
        "Termin selbst eintragen", "Enter the date yourself",
        "Übernehmen", "Apply",
        "Anlegen", "Add",
        "Erledigt (%1)", "Done (%1)",
        "Ausblenden", "Hide",
        "Anzeigen", "Show",
        "Wiederkehrende Kosten", "Recurring costs",
        "Serien verwalten", "Manage series",
        "Versicherung, Steuer, Leasing … automatisch buchen", "Book insurance, tax, leasing … automatically",
        "Erledigt", "Done",
        "Erledigt – nächster Termin ist angelegt", "Done – next reminder created",
        "Erinnerung „%1“ angelegt", "Reminder \"%1\" added",
        "Erinnerung bearbeiten", "Edit reminder",
        "Löschen", "Delete",
        "Speichern", "Save",
        "Erinnerung", "Reminder",
        "Vorlage", "Template",
        "Eigene Erinnerung", "Custom reminder",
        "Titel", "Title",
        "Fälligkeit", "Due",
        "Datum und/oder Zählerstand – es gilt, was zuerst erreicht wird.",
        "Date and/or reading – whichever comes first applies.",
        "Fällig an einem Datum", "Due on a date",
        "Fällig am", "Due on",
        "Fällig bei Zählerstand", "Due at reading",
        "Termin nach Vorschrift berechnen (%1)", "Calculate statutory date (%1)",
        "Wiederholung & Vorwarnung", "Repeat & advance warning",
        "Wiederholen alle", "Repeat every",
        "Monate", "months",
        "oder alle", "or every",
        "Wiederholen alle (%1)", "Repeat every (%1)",
        "Vorwarnung", "Warn",
        "Vorwarnung (%1)", "Warn (%1)",
        "Tage", "days",
        "Tage vorher", "days before",
        "%1 vorher", "%1 before",
        "Leer = Standard (30 Tage bzw. 2.000 km / 50 h vorher). Beim Erledigen wird die nächste Erinnerung "
        "automatisch angelegt.",
        "Empty = default (30 days or 2,000 km / 50 h before). Completing a repeating reminder creates the next one.",
        "Notiz", "Note",
        "Erledigt am", "Done on",
        "Jetzt erledigt", "Mark as done",
        "Termin nicht berechenbar – Erstzulassung oder letzte Prüfung fehlt",
        "The date cannot be calculated – the first registration or the last inspection is missing",
        "Termin: %1", "Due date: %1",
        "Bitte einen Titel eingeben", "Please enter a title",
        "Bitte Datum oder Zählerstand angeben", "Please enter a date or a reading",
        "Gespeichert", "Saved",
        "Erinnerung „%1“ löschen?", "Delete reminder \"%1\"?",
        "Gelöscht", "Deleted",
    };
    // clang-format on
    RegisterTranslations(pairs);
    RegisterOverviewLayoutTexts();
    RegisterOverviewTexts();
}

} // namespace kx
