#pragma once
// The deadlines page of the current vehicle (route "deadlines") and the reminder editor (route
// "reminder_edit"): open reminders by urgency, suggestions from the deadline templates, the done list,
// the way to the recurring costs, and one reminder with its template, due values, repeat, warning and
// the statutory inspection date. What is decided without widgets is a free function, tested alone.

#include "core/Dates.h"
#include "core/Model.h"
#include "core/Types.h"
#include "logic/Deadlines.h"
#include "ui/Page.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kx {

class TKXCard;
class TKXDateField;
class TKXNumberField;
class TKXTextField;

// ---- decisions ----------------------------------------------------------------------------------

// The template's English name when English is active and it has one, else its German name.
QString TemplateDisplayName(const TKXDeadlineTemplate& tmpl);
// "dl.hu" or "dl.sp", ASCII letter case ignored.
bool IsMainInspectionKey(const QString& key);
// "HU", "§57a" or "MFK" by country.
QString InspectionShortName(TKXCountry country);

// The subtitle of a suggestion row from the reminder the template would give today: the month of a
// main inspection or "bis <date>", the due reading (not with ckNone), "Termin selbst eintragen" without
// either, and the days overdue when the date lies before today.
QString SuggestionSubtitle(const QString& key, const TKXReminder& candidate, TKXCounterKind kind,
                           TDate today);
// "Übernehmen" when the candidate has a due date or reading (adopting saves it), else "Anlegen".
QString SuggestionAction(const TKXReminder& candidate);
// The toast after completing: "Erledigt – nächster Termin ist angelegt" when a follow-up was made.
QString CompletionMessage(const QString& nextId);

// ---- completion ---------------------------------------------------------------------------------

// Shows the completion message: after a tyre season reminder of a vehicle with tyres together with the
// question whether to record the tyre change, else as a toast.
void ShowCompletion(IKXShell& shell, const QString& templateKey, const QString& message);

// ---- the deadlines page -------------------------------------------------------------------------

// Rebuilt from the repository at every build; keeps only whether the done list shows. Main thread.
class TKXDeadlinesPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXDeadlinesPage(QWidget* parent);

    void BuildContent() override;
    QString Title() const override;

    // Completes the reminder (the next one of a repeating reminder is saved) and shows the message.
    void DoneClick(const QString& reminderId);
    // Saves the template's reminder when a date or reading follows from it, else opens the editor
    // with "new:" and the key. An unknown key does nothing.
    void SuggestionClick(const QString& templateKey);
    // Shows or hides the done list on a later turn.
    void ToggleDoneClick();

    bool ShowDone() const { return FShowDone; }
    TKXCounterKind Kind() const { return FKind; }

private:
    void AddReminderRows(const std::vector<TKXReminderState>& states, bool done);
    void AddReminderRow(QWidget* card, const TKXReminderState& state);
    void BuildSuggestions(const TKXVehicle& vehicle, TDate today);
    void BuildSeriesRow(const QString& vehicleId);
    TKXNotifyEvent Later(std::function<void()> work);

    bool FShowDone = false;
    TKXCounterKind FKind = ckNone;
};

// ---- the reminder editor ------------------------------------------------------------------------

// Edits one reminder ("new", "new:" and a template key, or an id; a missing or deleted id opens a new
// own reminder of the current vehicle). Every field writes into the reminder at once, so a rebuild
// keeps the edits; changes announced elsewhere leave the form alone. Main thread.
class TKXReminderEditPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXReminderEditPage(QWidget* parent);
    ~TKXReminderEditPage() override;

    void BuildContent() override;
    QString Title() const override;
    double ContentMaxWidth() const override;
    void DataChanged() override;

    // Takes the template's title (unless the user typed an own one), repeat and warning, and its due
    // values for a new reminder or one without any.
    void ApplyTemplate(const QString& key);
    // Checks title and due values, marking the fields; stores a standard title as the German name.
    bool Validate();
    void SaveClick();
    void CompleteClick();
    void DeleteClick();
    // The date of the periodic inspection (or the German safety check) by the vehicle's rules.
    void CalcStatutoryClick();
    void QueueRebuild();

    const TKXReminder& Reminder() const { return *FRem; }
    bool IsNew() const { return FIsNew; }
    bool DateOn() const { return FDateOn; }
    const QString& Note() const { return FNote; }
    TKXCounterKind Kind() const { return FKind; }

private:
    void LoadData();
    void BuildStatus();
    void BuildTemplateCard();
    void BuildDueCard();
    void BuildRepeatCard();
    void BuildNoteCard();
    void BuildCompleteButton();
    TKXCard* EditorCard(const QString& heading);
    void DeleteConfirmed();
    void Finish(const QString& toast);
    // Leaves the editor after a completion and says whether a follow-up was made (nextId).
    void FinishCompleted(const QString& nextId);

    std::unique_ptr<TKXReminder> FRem;
    std::optional<TKXVehicle> FVehicle;
    bool FLoaded = false;
    bool FIsNew = false;
    bool FDateOn = true;
    QString FNote;
    TKXCounterKind FKind = ckNone;
    TKXTextField* FTitleField = nullptr;
    TKXDateField* FDateField = nullptr;
    TKXNumberField* FCounterField = nullptr; // null without a counter
};

// Registers the routes "deadlines" and "reminder_edit". Main thread, at start.
void RegisterDeadlinesPages();
// Registers the German/English pairs of both pages. Main thread, at start.
void RegisterDeadlinesTexts();

} // namespace kx
