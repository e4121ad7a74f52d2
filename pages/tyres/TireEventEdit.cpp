// The tyre event editor: kind chips, set, date, reading, tread per wheel, note and the entry link.
#include "pages/tyres/TireEventEdit.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/TireSave.h"
#include "pages/tyres/Tires.h"
#include "pages/tyres/TiresLook.h"
#include "ui/FormCheck.h"
#include "ui/kit/Chips.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

#include <QPointer>
#include <algorithm>

namespace kx {

namespace {

using L = TKXTiresLook;

// Edits one tyre event, new or stored, in a single form. LoadEvent turns the page parameter into
// FEvent, field handlers write each edit into it, and a change of kind rebuilds the form from it,
// since the kind decides whether tread fields are shown. SaveClick works on a copy that
// PrepareTireEventForSave checks and tidies, may ask about a low reading, and passes that copy to
// Write. Saving and deleting both end in Finish, which closes the page.
struct TEventLook {
    static constexpr double CardPadding = 18;
    static constexpr double CardGap = 12;
    static constexpr double ColumnMin = 220;
    static constexpr double GridGap = 14;
    static constexpr double LinkPadding = 16;
    static constexpr double LinkGap = 10;
    static constexpr double ButtonRow = 44;
    static constexpr double MaxWidth = 760;
    static constexpr double LegalMax = 25;  // mm, where tread rules apply
    static constexpr double OtherMax = 150; // mm, agricultural and machine tyres
};

// The order in which the chips appear. It is independent of the numeric values, which serve as the
// chips' keys.
constexpr int KKindOrder[] = {tekTread, tekMount, tekUnmount, tekStorage, tekDisposal, tekOther};

// Used in two places that must agree: BuildContent shows the tread card for these kinds, and
// PrepareTireEventForSave clears the tread of the others.
bool KeepsTread(int kind) {
    return kind == tekMount || kind == tekUnmount || kind == tekTread || kind == tekStorage;
}

// A key that is no number falls back to a tread measurement. The number itself is not checked for
// range here; ParseTireEventParam clamps it, and the chips only hold valid kinds.
int KindOfKey(const QString& key) {
    bool ok = false;
    const int kind = key.toInt(&ok);
    return ok ? kind : tekTread;
}

} // namespace

// ---- decisions ----

TKXTireEventParam ParseTireEventParam(const QString& param) {
    // Accepts either a stored event's id or "new", optionally followed by a set id and a kind.
    // "new:s7:2" gives a new event for set s7 of kind 2, "new:s7:9" is clamped to kind 5, and a
    // plain "new" keeps the defaults of the struct. Whatever starts with "new" is read as a new
    // event, never as an id.
    TKXTireEventParam result;
    if (!param.startsWith(QLatin1String("new"))) {
        result.EventId = param;
        return result;
    }
    result.IsNew = true;
    const QStringList parts = param.split(QLatin1Char(':'));
    if (parts.size() > 1)
        result.SetId = parts[1];
    if (parts.size() > 2)
        result.Kind = std::clamp(KindOfKey(parts[2]), 0, 5);
    return result;
}

// Returns the message to show, or an empty string when the event may be saved. It can change the
// event even when it then refuses it, so the caller passes a copy.
QString PrepareTireEventForSave(TKXTireEvent& event, const TKXTreadLimits& limits) {
    if (event.TireSetId.isEmpty())
        return Tr("Bitte einen Reifensatz wählen.");
    if (event.Date <= KNoDate)
        return Tr("Bitte ein Datum wählen.");
    // A disposal or other event keeps no tread; what was typed before the kind changed is dropped
    // first, so a slip in it cannot block the save.
    if (!KeepsTread(event.Kind))
        SetEventTread(event, TKXTread());
    const TKXTread tread = EventTread(event);
    // The deepest wheel alone decides. With 8, 8, 7.5 and 30 mm the event is refused where tread
    // rules apply, since 30 is over 25, but accepted elsewhere, where the limit is 150.
    const double most = std::max({tread.Fl, tread.Fr, tread.Rl, tread.Rr});
    const double limit = limits.Applies ? TEventLook::LegalMax : TEventLook::OtherMax;
    if (most > limit)
        return Tr("Profiltiefe über %1 – bitte prüfen.").arg(MmText(limit));
    // Only a measurement must have a value. Mounting, unmounting and storing may be saved with no
    // tread at all.
    if (event.Kind == tekTread && tread.IsEmpty())
        return Tr("Bitte mindestens einen Profilwert eingeben.");
    return {};
}

QString TireEventKindHint(int kind) {
    switch (kind) {
    case tekMount:
        return Tr("Satz kommt aufs Fahrzeug – ein anderer montierter Satz wird abmontiert.");
    case tekUnmount:
        return Tr("Satz kommt herunter – zählt für die Laufleistung.");
    case tekTread:
        return Tr("Profiltiefe messen – der kleinste Wert bestimmt den Zustand.");
    case tekStorage:
        return Tr("Satz wird eingelagert (Lagerort im Reifensatz).");
    case tekDisposal:
        return Tr("Satz wird entsorgt und erscheint unter „Ausgemustert“.");
    default:
        return Tr("Reparatur, Auswuchten, Ventile … – für Notizen und Kosten.");
    }
}

// ---- page ----

TKXTireEventEditPage::TKXTireEventEditPage(QWidget* parent) : TKXPage(parent) {}

QString TKXTireEventEditPage::Title() const {
    if (!FEvent)
        return Tr("Reifen-Ereignis");
    // The action wording is for a new measurement only; a stored one is titled by its kind like
    // the rest.
    if (FIsNew && FEvent->Kind == tekTread)
        return Tr("Profil messen");
    return TireEventKindText(FEvent->Kind);
}

double TKXTireEventEditPage::ContentMaxWidth() const {
    return TEventLook::MaxWidth;
}

// Deliberately empty: the form is not rebuilt when data changes elsewhere. SaveClick asks the
// store again for the one comparison that depends on it.
void TKXTireEventEditPage::DataChanged() {}

void TKXTireEventEditPage::LoadEvent() {
    TKXRepo& repo = TKXApp::Current().Repo();
    const TDate today = TKXClock::Today();
    const TKXTireEventParam param = ParseTireEventParam(FParam);
    if (param.IsNew) {
        FIsNew = true;
        FEvent = TKXTireEvent();
        FEvent->Date = today;
        FEvent->Kind = param.Kind;
        FEvent->TireSetId = param.SetId;
    } else {
        FEvent = repo.LoadTireEvent(param.EventId);
        // An event that is missing or marked deleted is replaced by a new mounting dated today.
        // FIsNew is set with it, so the page offers no delete button and the reading below is
        // pre-filled.
        if (!FEvent || FEvent->Deleted) {
            FEvent = TKXTireEvent();
            FEvent->Date = today;
            FEvent->Kind = tekMount;
            FIsNew = true;
        }
    }
    const std::optional<TKXTireSet> set =
        FEvent->TireSetId.isEmpty() ? std::nullopt : repo.LoadTireSet(FEvent->TireSetId);
    // The set decides the vehicle, whichever one is current. Only without a loadable set does the
    // current vehicle step in.
    if (set) {
        FVehicle = LoadVehicleOrCurrent(repo, set->VehicleId);
        FSetKind = set->KindId;
    } else {
        FVehicle = LoadVehicleOrCurrent(repo, QString());
    }
    // A stored event keeps its own reading. For a new one the suggestion is remembered in
    // FPrefill, so that FollowPrefill can later tell it from a typed value.
    if (FIsNew && FVehicle) {
        FEvent->CounterValue = TireReadingBefore(repo, FVehicle->Id, FEvent->Date);
        FPrefill = FEvent->CounterValue;
    }
}

// Moves the suggested reading along with the date as long as the user has not changed it. If 48000
// was suggested and the date goes back to where 45000 was last, the value becomes 45000; a typed
// 48200 differs from FPrefill and stays. A negative FPrefill switches this off.
void TKXTireEventEditPage::FollowPrefill() {
    if (FPrefill < 0 || !FVehicle || FEvent->CounterValue != FPrefill)
        return;
    FPrefill = TireReadingBefore(TKXApp::Current().Repo(), FVehicle->Id, FEvent->Date);
    FEvent->CounterValue = FPrefill;
    if (!FCounterField)
        return;
    if (FPrefill > 0)
        FCounterField->SetValue(FPrefill);
    else
        FCounterField->SetText(QString());
}

void TKXTireEventEditPage::BuildContent() {
    FTrackChanges = true;
    // Loads on the first build only. Rebuilding after a change of kind finds FEvent set and so
    // keeps everything already entered.
    if (!FEvent)
        LoadEvent();
    ClearHeaderActions();
    if (!FIsNew)
        AddHeaderAction(
            QStringLiteral("trash"), Tr("Löschen"), [this](QObject*) { DeleteClick(); },
            TKXTheme::OutlineButton);
    AddHeaderAction(
        QStringLiteral("check"), Tr("Speichern"), [this](QObject*) { SaveClick(); }, TKXTheme::PrimaryButton);
    const TKXCounterKind counterKind =
        FVehicle ? TireCounterOf(TKXApp::Current().Repo(), FVehicle->Id).Kind : ckKm;
    BuildKindCard();
    // Must come before the tread card: it may choose a default set and with it FSetKind, which the
    // limits behind the tread status depend on.
    BuildMainCard(counterKind);
    FStatus = nullptr;
    if (KeepsTread(FEvent->Kind))
        BuildTreadCard();

    using E = TEventLook;
    TKXCard* noteCard = TKXKit::Card(FBody, E::CardPadding, E::CardGap);
    TKXMemoField* note = TKXKit::MemoField(noteCard, Tr("Notiz"), FEvent->Note);
    // Written straight into FEvent, so the note survives the rebuild that a change of kind sets
    // off.
    OnChange(note, this, [this, note](QObject*) { FEvent->Note = note->Text(); });

    if (!FEvent->EntryId.isEmpty()) {
        TKXCard* link = TKXKit::Card(FBody, E::LinkPadding, E::LinkGap);
        TKXKit::Text(link, Tr("Mit einem Logbuch-Eintrag verknüpft – Betrag und Beleg stehen dort."),
                     L::RuleBody);
        TKXControl* row = TKXKit::Row(link, E::ButtonRow);
        // Copied for the handler, which passes it on to the queued call that opens the entry
        // editor.
        const QString entryId = FEvent->EntryId;
        TKXButton* open = TKXKit::Button(
            row, Tr("Zum Eintrag"), TKXTheme::DarkButton,
            [this, entryId](QObject*) {
                QueueToMain(this, [this, entryId] { FShell->Push(QStringLiteral("entry_edit"), entryId); });
            },
            QStringLiteral("file"));
        open->SetAlign(alLeft);
    }
}

void TKXTireEventEditPage::BuildKindCard() {
    TKXCard* card = TKXKit::Card(FBody, TEventLook::CardPadding, TEventLook::CardGap);
    TKXKit::Text(card, Tr("Art"), L::FieldLabel);
    auto* chips = new TKXSegmented(card);
    const bool icons = !IsMobile();
    for (int kind : KKindOrder)
        chips->Add(QString::number(kind), TireEventKindText(kind), icons ? TireEventIcon(kind) : QString());
    chips->SetSelected(QString::number(FEvent->Kind));
    OnChange(chips, this, [this, chips](QObject*) {
        // The tread values stay in FEvent even when the new kind hides their card, so switching
        // back brings them up again. The rebuild is queued because this handler belongs to a
        // control of the form being rebuilt.
        FEvent->Kind = KindOfKey(chips->Selected());
        QueueToMain(this, [this] { Rebuild(); });
    });
    TKXKit::Text(card, TireEventKindHint(FEvent->Kind), L::Note);
}

void TKXTireEventEditPage::BuildMainCard(TKXCounterKind counterKind) {
    using E = TEventLook;
    TKXRepo& repo = TKXApp::Current().Repo();
    TKXCard* card = TKXKit::Card(FBody, E::CardPadding, E::CardGap);
    TKXGrid* grid = TKXKit::Grid(card, E::ColumnMin, TKXMaxColumns(3), E::GridGap);

    TKXChoiceField* setField = TKXKit::ChoiceField(grid, Tr("Reifensatz"));
    if (FVehicle) {
        const std::vector<TKXTireSet> sets = repo.TireSets(FVehicle->Id);
        for (const TKXTireSet& set : sets)
            setField->AddItem(set.Id, TireKindText(set.KindId) + QStringLiteral(" · ") + TireSetName(set), 0,
                              QStringLiteral("tire"));
        // Without a set from the parameter the first one in the list is taken into the event as
        // well, not just shown, so that saving stores what the field displays. FSetKind has to
        // follow it.
        if (FEvent->TireSetId.isEmpty() && !sets.empty()) {
            FEvent->TireSetId = sets.front().Id;
            FSetKind = sets.front().KindId;
        }
    }
    setField->SetKey(FEvent->TireSetId);
    // FVehicle needs no update here, as the list holds only sets of that vehicle. The kind of set
    // does change, and the tread limits with it.
    OnChange(setField, this, [this, setField](QObject*) {
        FEvent->TireSetId = setField->Key();
        const std::optional<TKXTireSet> set = TKXApp::Current().Repo().LoadTireSet(FEvent->TireSetId);
        FSetKind = set ? set->KindId : QString();
        UpdateStatus();
    });

    TKXDateField* date = TKXKit::DateField(grid, Tr("Datum"), FEvent->Date);
    OnChange(date, this, [this, date](QObject*) {
        // A missing date leaves the last valid one in the event. The new date is stored before
        // FollowPrefill, which looks up the reading for it.
        if (date->Value() > KNoDate) {
            FEvent->Date = date->Value();
            FollowPrefill();
        }
        UpdateStatus();
    });

    // Reset on each build, so that for a vehicle without a counter FollowPrefill finds no field to
    // fill.
    FCounterField = nullptr;
    if (counterKind != ckNone) {
        TKXNumberField* counter = TKXKit::NumberField(grid, Tr("Zählerstand"), CounterUnitText(counterKind),
                                                      CounterDecimals(counterKind));
        if (FEvent->CounterValue > 0)
            counter->SetValue(FEvent->CounterValue);
        // Empty means no reading, stored as 0. An invalid text leaves the last valid value in the
        // event until SaveClick refuses it.
        OnChange(counter, this, [this, counter](QObject*) {
            if (counter->IsEmpty())
                FEvent->CounterValue = 0;
            else if (counter->IsValid())
                FEvent->CounterValue = std::max(0.0, counter->Value());
        });
        FCounterField = counter;
    }
}

void TKXTireEventEditPage::BuildTreadCard() {
    TKXCard* card = TKXKit::Card(FBody, TEventLook::CardPadding, TEventLook::CardGap);
    TKXKit::Text(card, Tr("Profiltiefe"), L::CardHeading);
    const int wheels = FVehicle ? WheelCount(FVehicle->VehicleTypeId) : 4;
    // FEvent is the only place the tread is kept: the callback unpacks all wheels from it, changes
    // one and writes the whole set back, so the other wheels are preserved.
    BuildTreadFields(card, this, wheels, EventTread(*FEvent), [this](int wheel, double depth) {
        TKXTread tread = EventTread(*FEvent);
        SetTreadValue(tread, wheel, depth);
        SetEventTread(*FEvent, tread);
        UpdateStatus();
    });
    FStatus = TKXKit::Text(card, QString(), L::NoteStrong);
    UpdateStatus();
}

// Worked out anew on each call, since both the date and the chosen set can change while the form
// is open.
TKXTreadLimits TKXTireEventEditPage::Limits() const {
    return TreadLimitsForVehicle(FVehicle ? &*FVehicle : nullptr, FSetKind, FEvent->Date);
}

void TKXTireEventEditPage::UpdateStatus() {
    UpdateTreadStatus(FStatus, EventTread(*FEvent), Limits());
}

// Shared end of saving and deleting, called only after the store call has returned without
// throwing. The page is marked unchanged before it is popped.
void TKXTireEventEditPage::Finish(const QString& toast) {
    ClearDirty();
    if (FShell) {
        FShell->Toast(toast, false);
        FShell->Pop();
    }
}

void TKXTireEventEditPage::SaveClick() {
    if (!FEvent || !FShell)
        return;
    if (MarkBadNumbers(Body())) {
        RefuseSave(*this);
        return;
    }
    // Checks run on a copy because they may drop the tread. If the save is refused or the question
    // declined, the form still holds all that was typed.
    TKXTireEvent event = *FEvent;
    const QString problem = PrepareTireEventForSave(event, Limits());
    if (!problem.isEmpty()) {
        FShell->Toast(problem, true);
        return;
    }
    // A reading below the one before the event's date is asked first, as the entry editor asks it,
    // on the store as it is now.
    const std::optional<TKXLowerReading> lower =
        FVehicle ? TireReadingCheck(TKXApp::Current().Repo(), FVehicle->Id, event.Date, event.CounterValue)
                 : std::nullopt;
    if (lower) {
        QPointer<TKXTireEventEditPage> self(this);
        // The checked copy is captured by value, so exactly what was asked about is written,
        // whatever happens to FEvent in the meantime. The guarded pointer covers a page closed
        // before the answer.
        FShell->Confirm(lower->Question, [self, event] {
            if (self)
                RunGuarded(self, "save tyre event", [&] { self->Write(event); });
        });
        return;
    }
    Write(event);
}

void TKXTireEventEditPage::Write(TKXTireEvent event) {
    SaveTireEvent(TKXApp::Current(), event);
    // FEvent takes over the saved state only after the save. If that throws, the form and FIsNew
    // stay as they were and the user can try again.
    FEvent = event;
    FIsNew = false;
    Finish(Tr("Gespeichert"));
}

void TKXTireEventEditPage::DeleteClick() {
    if (FIsNew || !FEvent || !FShell)
        return;
    // Taken before the question is shown, so the callback does not depend on the state of FEvent
    // when the answer comes.
    const QString eventId = FEvent->Id;
    QPointer<TKXTireEventEditPage> self(this);
    FShell->Confirm(
        Tr("%1 vom %2 löschen?").arg(TireEventKindText(FEvent->Kind), FormatDateOrDash(FEvent->Date)),
        [self, eventId] {
            if (!self)
                return;
            // Finish runs inside the guarded routine, after the deletion. If the deletion throws,
            // the page stays open and no success message appears.
            RunGuarded(self, "delete tyre event", [&] {
                DeleteTireEvent(TKXApp::Current(), eventId);
                self->Finish(Tr("Gelöscht"));
            });
        });
}

} // namespace kx
