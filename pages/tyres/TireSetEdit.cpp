// The tyre set editor: the set's fields, the fitted-now switch of a new set, photos and history.
#include "pages/tyres/TireSetEdit.h"

#include "catalog/App.h"
#include "catalog/VehicleGroups.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "logic/TireSave.h"
#include "logic/Tires.h"
#include "pages/tyres/Tires.h"
#include "pages/tyres/TiresLook.h"
#include "ui/CatalogChoices.h"
#include "ui/FormCheck.h"
#include "ui/PhotosStrip.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QLineEdit>
#include <QPointer>

namespace kx {

namespace {

using L = TKXTiresLook;

struct TEditLook {
    static constexpr double CardPadding = 18;
    static constexpr double CardGap = 12;
    static constexpr double ColumnMin = 260;
    static constexpr double GridGap = 14;
    static constexpr double HistoryButtonMin = 180;
    static constexpr double MaxWidth = 860;
};

// The size default and the size hint both decide through this comparison, so they switch between
// one size and two together.
bool SameSize(const QString& front, const QString& rear) {
    return SameAscii(front, rear);
}

} // namespace

// ---- decisions ----

TKXTireSetDefaults NewTireSetDefaults(const TKXVehicle& vehicle, std::span<const TKXTireSet> sets,
                                      TDate today) {
    TKXTireSetDefaults d;
    d.Size = vehicle.TyresFront;
    // Front "205/55 R16" and rear "225/50 R16" give "205/55 R16 / 225/50 R16". An empty rear size
    // means the same as the front.
    if (!vehicle.TyresRear.isEmpty() && !SameSize(vehicle.TyresFront, vehicle.TyresRear))
        d.Size = vehicle.TyresFront + QStringLiteral(" / ") + vehicle.TyresRear;
    // Only the vehicle's first set is proposed as fitted; with other sets present the switch
    // starts off.
    d.MountNow = sets.empty();
    // Agricultural vehicles and machines get a fixed kind, whatever the season or the sets already
    // there.
    switch (VehicleGroupOf(vehicle.VehicleTypeId)) {
    case vgAgri:
        d.KindId = QStringLiteral("tt.agri");
        break;
    case vgMachine:
        d.KindId = QStringLiteral("tt.industrial");
        break;
    default:
        // Proposes the counterpart of the first listed set: a summer set leads to winter, and any
        // other season leads to summer. Without a set the date decides.
        if (!sets.empty())
            d.KindId = TireSeasonOf(sets.front().KindId) == tsSummer ? QStringLiteral("tt.winter")
                                                                     : QStringLiteral("tt.summer");
        else
            d.KindId = InWinterHalf(today) ? QStringLiteral("tt.winter") : QStringLiteral("tt.summer");
        break;
    }
    return d;
}

QString TireSizeHint(const TKXVehicle& vehicle) {
    // The front size is the condition for any hint; a rear size alone shows nothing.
    if (vehicle.TyresFront.isEmpty())
        return {};
    if (!vehicle.TyresRear.isEmpty() && !SameSize(vehicle.TyresFront, vehicle.TyresRear))
        return Tr("Laut Fahrzeugdaten: vorn %1, hinten %2").arg(vehicle.TyresFront, vehicle.TyresRear);
    return Tr("Laut Fahrzeugdaten: %1").arg(vehicle.TyresFront);
}

// Serves both the live hint under the fields and the check in SaveClick, so what the hint shows as
// unreadable is also what a save refuses.
TKXDotHint DotHintOf(const QString& dot, TDate today) {
    const QString text = dot.trimmed();
    // The number is optional: empty or blank text gives the explanation and still counts as valid.
    if (text.isEmpty())
        return {
            Tr("DOT: die letzten 4 Ziffern auf der Reifenflanke = Woche und Jahr (z. B. 2319 = KW 23/2019)."),
            TKXTheme::TextMuted, true};
    TKXDotInfo info;
    if (!ParseDot(text, info, today))
        return {Tr("DOT-Datum nicht erkannt – bitte die 4 Ziffern (Woche, Jahr) eingeben."),
                TKXTheme::ErrorText, false};
    // Age, level, advice and colour are derived in this order from one parse, so the wording and
    // the colour cannot disagree. "2319" looked at in week 23 of 2025 is about six years old.
    const double age = TireAgeYears(info, today);
    const TKXTireAgeLevel level = TireAgeLevelOf(age);
    QString hint = Tr("Hergestellt KW %1 – %2 alt.").arg(info.Text(), TireAgeText(age));
    const QString advice = TireAgeAdvice(level);
    if (!advice.isEmpty())
        hint += QLatin1Char(' ') + advice;
    if (info.Legacy)
        hint += QLatin1Char(' ') + Tr("(dreistelliger Code: vor 2000)");
    return {hint, TreadStatusColor(AgeLevelStatus(level)), true};
}

// ---- page ----

TKXTireSetEditPage::TKXTireSetEditPage(QWidget* parent) : TKXPage(parent) {}

// FIsNew is only settled by LoadSet, so the parameter is asked as well to give the right title
// before the first build. A stored id that cannot be loaded also ends up with the title for a new
// set.
QString TKXTireSetEditPage::Title() const {
    return FIsNew || FParam.startsWith(QLatin1String("new")) ? Tr("Neuer Reifensatz") : Tr("Reifensatz");
}

double TKXTireSetEditPage::ContentMaxWidth() const {
    return TEditLook::MaxWidth;
}

// Left empty so that a change announced elsewhere does not disturb the form and its unsaved input.
void TKXTireSetEditPage::DataChanged() {}

// Fills the members the form edits: FSet, FVehicle, FNote and, for a new set, FMountNow. FSet
// holds a value on every way out, which BuildFields relies on.
void TKXTireSetEditPage::LoadSet() {
    TKXRepo& repo = TKXApp::Current().Repo();
    if (FParam.startsWith(QLatin1String("new"))) {
        FIsNew = true;
        // The second part of the parameter is the vehicle id: "new:v7" gives "v7", and plain "new"
        // gives an empty id.
        FVehicle = LoadVehicleOrCurrent(repo, FParam.section(QLatin1Char(':'), 1, 1));
        FSet = TKXTireSet();
        // Without a vehicle the form still opens on an empty set; SaveClick then refuses because
        // VehicleId is empty.
        if (!FVehicle)
            return;
        const std::vector<TKXTireSet> sets = repo.TireSets(FVehicle->Id);
        const TKXTireSetDefaults defaults = NewTireSetDefaults(*FVehicle, sets, TKXClock::Today());
        FSet->VehicleId = FVehicle->Id;
        FSet->Size = defaults.Size;
        FSet->KindId = defaults.KindId;
        FMountNow = defaults.MountNow;
        return;
    }
    FSet = repo.LoadTireSet(FParam);
    // A set that is missing or marked deleted turns the page into the form for a new one, so
    // nothing is written back to the old id.
    if (!FSet || FSet->Deleted) {
        FSet = TKXTireSet();
        FIsNew = true;
    } else {
        // The note is edited in FNote, apart from FSet, and joins the set again in SaveClick.
        FNote = FSet->Note;
    }
    FVehicle = LoadVehicleOrCurrent(repo, FSet->VehicleId);
    // A set without a vehicle takes the one found here, since saving needs a vehicle id.
    if (FSet->VehicleId.isEmpty() && FVehicle)
        FSet->VehicleId = FVehicle->Id;
}

void TKXTireSetEditPage::BuildContent() {
    FTrackChanges = true;
    // Loaded on the first build only, so a rebuild shows the edits held in the members instead of
    // the stored values.
    if (!FSet)
        LoadSet();
    // Cleared first, because each build adds its buttons again.
    ClearHeaderActions();
    if (!FIsNew)
        AddHeaderAction(
            QStringLiteral("trash"), Tr("Löschen"), [this](QObject*) { DeleteClick(); },
            TKXTheme::OutlineButton);
    AddHeaderAction(
        QStringLiteral("check"), Tr("Speichern"), [this](QObject*) { SaveClick(); }, TKXTheme::PrimaryButton);
    // The counter kind is only needed to format the readings in the history; kilometres stand in
    // when there is no vehicle.
    const TKXCounterKind counterKind =
        FVehicle ? TireCounterOf(TKXApp::Current().Repo(), FVehicle->Id).Kind : ckKm;
    BuildFields();
    if (!FIsNew)
        BuildHistory(counterKind);
}

// Each field is filled from a member and writes its changes back there. SaveClick therefore takes
// its values from the members, and a rebuild can recreate the widgets without losing input.
void TKXTireSetEditPage::BuildFields() {
    using E = TEditLook;
    TKXCard* card = TKXKit::Card(FBody, E::CardPadding, E::CardGap);
    TKXGrid* grid = TKXKit::Grid(card, E::ColumnMin, TKXMaxColumns(2), E::GridGap);

    FKind = TKXKit::ChoiceField(grid, Tr("Art"));
    LoadCatalogChoices(*FKind, QStringLiteral("tire_type"), FVehicle ? FVehicle->VehicleTypeId : QString(),
                       FVehicle ? FVehicle->Id : QString(), false);
    // Set before the change handler is attached, so filling in the stored kind does not run it.
    FKind->SetKey(FSet->KindId);
    FKind->SetRequired(true);
    TKXChoiceField* kind = FKind;
    OnChange(kind, this, [this, kind](QObject*) { FSet->KindId = kind->Key(); });

    // The outer lambda captures by reference and is only used while this method runs. The handler
    // it attaches lives on, so it copies the field pointer and the store function.
    const auto text = [&](const QString& caption, const QString& value, const QString& placeholder,
                          std::function<void(const QString&)> store) {
        TKXTextField* field = TKXKit::TextField(grid, caption, value);
        field->Edit()->setPlaceholderText(placeholder);
        OnChange(field, this, [field, store](QObject*) { store(field->Text().trimmed()); });
        return field;
    };
    text(Tr("Reifenhersteller"), FSet->Maker, Tr("z. B. Continental"),
         [this](const QString& t) { FSet->Maker = t; });
    text(Tr("Modell"), FSet->Model, Tr("z. B. WinterContact TS 870"),
         [this](const QString& t) { FSet->Model = t; });
    text(Tr("Größe"), FSet->Size, Tr("z. B. 205/55 R16 91H"), [this](const QString& t) { FSet->Size = t; });
    // The number has to be stored before the hint is refreshed, because UpdateDotHint reads it
    // from FSet.
    text(Tr("DOT-Nummer"), FSet->Dot, Tr("z. B. 2319"), [this](const QString& t) {
        FSet->Dot = t;
        UpdateDotHint();
    });

    TKXDateField* bought = TKXKit::DateField(grid, Tr("Kaufdatum"), FSet->BoughtAt);
    bought->SetAllowEmpty(true);
    // Values below KNoDate are raised to it, so an emptied field is stored as no earlier than that
    // marker.
    OnChange(bought, this, [this, bought](QObject*) { FSet->BoughtAt = std::max(KNoDate, bought->Value()); });

    TKXMoneyField* price = TKXKit::MoneyField(grid, Tr("Kaufpreis (Satz)"), 2);
    price->SetValue(FSet->Price);
    if (FVehicle)
        price->SetSuffix(CurrencySymbol(FVehicle->CurrencyCode));
    // An emptied field resets the price to its default. Input that does not parse leaves the last
    // valid price in place, and MarkBadNumbers in SaveClick deals with the field itself.
    OnChange(price, this, [this, price](QObject*) {
        if (price->IsEmpty())
            FSet->Price = Currency();
        else if (price->IsValid())
            FSet->Price = price->Value();
    });
    text(Tr("Lagerort"), FSet->Storage, Tr("z. B. Reifenhotel Autohaus, Keller"),
         [this](const QString& t) { FSet->Storage = t; });

    // Created empty and filled by UpdateDotHint, so the first display and later edits share one
    // path for text and colour.
    FDotHint = TKXKit::Text(card, QString(), L::Note);
    UpdateDotHint();
    if (FVehicle && !FVehicle->TyresFront.isEmpty())
        TKXKit::Text(card, TireSizeHint(*FVehicle), L::Note);

    TKXCard* noteCard = TKXKit::Card(FBody, E::CardPadding, E::CardGap);
    TKXMemoField* note = TKXKit::MemoField(noteCard, Tr("Notiz"), FNote);
    OnChange(note, this, [this, note](QObject*) { FNote = note->Text(); });
    // Only a new set can be declared fitted here. For a stored one the fitted state changes
    // through events or the tyre change page, so a fitted set just gets a note saying so.
    if (FIsNew) {
        TKXSwitchField* mount = TKXKit::SwitchField(noteCard, Tr("Ist gerade montiert"),
                                                    Tr("Legt eine Montage mit heutigem Datum und dem letzten "
                                                       "Zählerstand an; ein anderer montierter Satz "
                                                       "wird dabei abmontiert."),
                                                    FMountNow);
        OnChange(mount, this, [this, mount](QObject*) { FMountNow = mount->Checked(); });
    } else if (FSet->Active) {
        TKXKit::Text(
            noteCard,
            Tr("Dieser Satz ist montiert. Wechsel und Abbau erfasst du über „Reifen wechseln“ oder ein "
               "Ereignis."),
            L::Note);
    }

    // Created once and kept over rebuilds, so photos collected for an unsaved set are not lost.
    if (!FPending)
        FPending = new TKXPendingAttachments(this);
    // An unsaved set has no id to attach photos to, so the strip gets an empty one and FPending,
    // which SaveClick commits later.
    TKXAttachmentStrip* strip =
        CreateAttachmentStrip(FBody, FShell, otTireSet, FIsNew ? QString() : FSet->Id, smPhotos, Tr("Fotos"),
                              QStringLiteral("camera"), QString(), true, FPending, QString());
    strip->SetEmptyHint(Tr("Reifenflanke mit DOT-Nummer, Felgen oder Einlagerungsschein fotografieren."));
}

void TKXTireSetEditPage::BuildHistory(TKXCounterKind counterKind) {
    TKXRepo& repo = TKXApp::Current().Repo();
    TKXKit::Section(FBody, Tr("Verlauf"), QString(), nullptr);
    TKXCard* list = TKXKit::ListCard(FBody);
    const std::vector<TKXTireEvent> events = repo.TireEvents(FSet->Id);
    // The sorted list holds pointers into events, so events must stay alive and unchanged until
    // the rows are built. It is walked from the back, which puts the last event at the top.
    const std::vector<const TKXTireEvent*> sorted = SortedEvents(events);
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        const TKXTireEvent& event = **it;
        QString sub = FormatDateOrDash(event.Date);
        // A reading of 0 counts as not recorded and is left out, as are readings of vehicles
        // without a counter.
        if (event.CounterValue > 0 && counterKind != ckNone)
            sub += QStringLiteral(" · ") + FormatCounter(counterKind, event.CounterValue);
        if (!event.EntryId.isEmpty())
            sub += QStringLiteral(" · ") + Tr("mit Beleg");
        if (!event.Note.isEmpty())
            sub += QStringLiteral(" · ") + event.Note;
        const TKXTread tread = EventTread(event);
        // Copied because the handler outlives the event list, which ends with this method.
        const QString eventId = event.Id;
        TKXKit::ListRow(
            list, TireEventIcon(event.Kind), TKXTheme::AccentPale, TKXTheme::Accent,
            TireEventKindText(event.Kind), sub, tread.IsEmpty() ? QString() : MmText(tread.MinValue()),
            QString(),
            [this, eventId](QObject*) {
                // Queued so that the page change happens after the click handler has returned, not
                // from within it.
                QueueToMain(this,
                            [this, eventId] { FShell->Push(QStringLiteral("tire_event_edit"), eventId); });
            },
            true);
    }
    if (sorted.empty())
        TKXKit::ListRow(list, QStringLiteral("clock"), TKXTheme::AccentPale, TKXTheme::Accent,
                        Tr("Noch keine Ereignisse"), Tr("Montage, Messung und Einlagerung erscheinen hier."),
                        QString(), QString(), nullptr, false);
    TKXGrid* buttons = TKXKit::Grid(FBody, TEditLook::HistoryButtonMin, TKXMaxColumns(2), L::ButtonGap);
    const QString setId = FSet->Id;
    // Makes a click handler for one event kind. The set id and kind are captured by value, and set
    // "s1" with kind 2 opens the editor with "new:s1:2".
    const auto newEvent = [this, setId](int kind) {
        return [this, setId, kind](QObject*) {
            QueueToMain(this, [this, setId, kind] {
                FShell->Push(QStringLiteral("tire_event_edit"),
                             QStringLiteral("new:%1:%2").arg(setId).arg(kind));
            });
        };
    };
    TKXKit::Button(buttons, Tr("Profil messen"), TKXTheme::OutlineButton, newEvent(tekTread),
                   QStringLiteral("gauge"));
    TKXKit::Button(buttons, Tr("Ereignis erfassen"), TKXTheme::OutlineButton, newEvent(tekOther),
                   QStringLiteral("plus"));
}

void TKXTireSetEditPage::UpdateDotHint() {
    // Does nothing until both the label and the set exist, so it can be called at any point of the
    // build.
    if (!FDotHint || !FSet)
        return;
    const TKXDotHint hint = DotHintOf(FSet->Dot, TKXClock::Today());
    FDotHint->SetText(hint.Text);
    FDotHint->SetColor(hint.Color);
}

void TKXTireSetEditPage::Finish(const QString& toast) {
    // The dirty mark is cleared before the page is popped, so closing after a save or delete does
    // not count as leaving unsaved edits.
    ClearDirty();
    if (FShell) {
        FShell->Toast(toast, false);
        FShell->Pop();
    }
}

void TKXTireSetEditPage::SaveClick() {
    if (!FSet || !FShell)
        return;
    if (FSet->VehicleId.isEmpty()) {
        FShell->Toast(Tr("Kein Fahrzeug gewählt"), true);
        return;
    }
    // Numbers are checked before the kind but refused together below, so one attempt marks both
    // kinds of error.
    const bool badNumbers = MarkBadNumbers(Body());
    if (FSet->KindId.isEmpty() && FKind)
        FKind->SetError(Tr("Bitte die Reifenart wählen."));
    if (badNumbers || FSet->KindId.isEmpty()) {
        RefuseSave(*this);
        return;
    }
    // An empty number passes, because DotHintOf reports it as valid; only text that cannot be read
    // as a date code stops the save.
    if (!DotHintOf(FSet->Dot, TKXClock::Today()).Valid) {
        FShell->Toast(Tr("DOT-Datum nicht erkannt – bitte die 4 Ziffern (Woche, Jahr) eingeben."), true);
        return;
    }
    // The trimming and the save work on a copy. FSet takes it over only after SaveTireSet has
    // returned, so the form keeps its own state if the save throws.
    TKXTireSet set = *FSet;
    set.Maker = set.Maker.trimmed();
    set.Model = set.Model.trimmed();
    set.Size = set.Size.trimmed();
    set.Storage = set.Storage.trimmed();
    set.Dot = set.Dot.trimmed();
    set.Note = FNote.trimmed();
    // A new set is never handed over as already fitted; the fitting is requested through the mode
    // passed to SaveTireSet.
    if (FIsNew)
        set.Active = false;
    // The switch counts only for a new set: with it on the mode is tfFitToday, otherwise tfKeep. A
    // stored set is saved with tfKeep whatever FMountNow holds.
    SaveTireSet(TKXApp::Current(), set, FIsNew && FMountNow ? tfFitToday : tfKeep);
    FSet = set;
    // Has to come after the save, when the set the photos belong to is stored, and before FIsNew
    // is cleared, since that flag decides whether they are committed.
    if (FIsNew && FPending)
        FPending->Commit(otTireSet, set.Id);
    FIsNew = false;
    Finish(Tr("Gespeichert"));
}

void TKXTireSetEditPage::DeleteClick() {
    if (FIsNew || !FSet || !FShell)
        return;
    // The id is copied and the page held through a QPointer, because the answer may arrive after
    // the page has been destroyed; the callback then deletes nothing.
    const QString setId = FSet->Id;
    QPointer<TKXTireSetEditPage> self(this);
    FShell->Confirm(Tr("Reifensatz „%1“ löschen? Seine Ereignisse werden mit gelöscht, verknüpfte "
                       "Logbuch-Einträge bleiben.")
                        .arg(TireSetName(*FSet)),
                    [self, setId] {
                        if (!self)
                            return;
                        RunGuarded(self, "delete tyre set", [&] {
                            // Finish follows the delete, so if the delete throws, the page stays
                            // open and no success message appears.
                            DeleteTireSet(TKXApp::Current(), setId);
                            self->Finish(Tr("Gelöscht"));
                        });
                    });
}

} // namespace kx
