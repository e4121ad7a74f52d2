// The farm tank editor and the movement editor of the farm tank pages.
#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Money.h"
#include "logic/FarmTank.h"
#include "logic/FarmTankSave.h"
#include "pages/farmtank/FarmTank.h"
#include "pages/farmtank/FarmTankLook.h"
#include "pages/farmtank/FarmTankParts.h"
#include "ui/CatalogChoices.h"
#include "ui/FormCheck.h"
#include "ui/kit/Chips.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

#include <QLineEdit>
#include <QPointer>
#include <cmath>

namespace kx {

using Look = TKXFarmTankLook;

namespace {

// The tank page compares its whole parameter with this, while the movement page only tests for it
// as a prefix, because there more parts follow after a colon. A stored movement id must therefore
// not begin with these letters.
const QString KNew = QStringLiteral("new");

// Both editors lay out their fields through this one call, so cell width, gap and the limit of two
// columns stay the same in each.
TKXGrid* FieldGrid(QWidget* parent) {
    return TKXKit::Grid(parent, Look::FieldMin, TKXMaxColumns(2), Look::FieldGap);
}

} // namespace

// ---- the tank editor ----

TKXFarmTankEditPage::TKXFarmTankEditPage(QWidget* parent) : TKXPage(parent) {}

TKXFarmTankEditPage::~TKXFarmTankEditPage() = default;

// FIsNew is set only once BuildContent has run, so the parameter is tested as well to give the
// right title before that. FIsNew in turn covers an id whose tank could not be loaded.
QString TKXFarmTankEditPage::Title() const {
    return FIsNew || Param() == KNew ? Tr("Hoftank anlegen") : Tr("Hoftank bearbeiten");
}

double TKXFarmTankEditPage::ContentMaxWidth() const {
    return Look::EditorMaxWidth;
}

// Deliberately empty: the page edits its own copy in FTank, and what the user has typed stays as
// it is when this is called.
void TKXFarmTankEditPage::DataChanged() {}

// Fills the page from the draft in FTank, to which the change handlers write back. SaveClick later
// reads the fields once more, checks them and stores the draft.
void TKXFarmTankEditPage::BuildContent() {
    FTrackChanges = true;
    // The tank is loaded on the first build only. A later build finds the draft in place and shows
    // the edits made so far instead of the stored values.
    if (!FTank) {
        if (!Param().isEmpty() && Param() != KNew) {
            std::optional<TKXFarmTank> loaded = TKXApp::Current().Repo().LoadFarmTank(Param());
            // A tank marked deleted counts as missing. Like an unknown id it falls through to the
            // next block, and the page opens as an empty form for a new tank.
            if (loaded && !loaded->Deleted)
                FTank = std::make_unique<TKXFarmTank>(std::move(*loaded));
        }
        if (!FTank) {
            FTank = std::make_unique<TKXFarmTank>();
            // Presets the energy so that the choice field below starts with a selection for a new
            // tank.
            FTank->EnergyId = QStringLiteral("energy.diesel");
            FIsNew = true;
        }
    }
    // Cleared before the buttons are added, since a second build would otherwise add them to those
    // already there.
    ClearHeaderActions();
    if (!FIsNew)
        AddHeaderAction(
            QStringLiteral("trash"), Tr("Löschen"), [this](QObject*) { DeleteClick(); },
            TKXTheme::OutlineButton);
    AddHeaderAction(
        QStringLiteral("check"), Tr("Speichern"), [this](QObject*) { SaveClick(); }, TKXTheme::PrimaryButton);

    TKXCard* card = TKXKit::Card(FBody, Look::CardPadding, Look::CardGap);
    TKXGrid* grid = FieldGrid(card);
    FName = TKXKit::TextField(grid, Tr("Name"), FTank->Name);
    FName->SetRequired(true);
    FName->Edit()->setPlaceholderText(Tr("z. B. Hoftank Süd"));
    // The draft takes the name as typed, spaces included. Trimming waits until SaveClick so that
    // it does not interfere with typing.
    OnChange(FName, this, [this](QObject*) { FTank->Name = FName->Text(); });

    FEnergy = TKXKit::ChoiceField(grid, Tr("Energie / Kraftstoff"));
    // The choices are filled in before the key is set, so that the key finds its entry in the
    // list.
    LoadCatalogChoices(*FEnergy, QStringLiteral("energy"), QString(), QString(), true);
    FEnergy->SetKey(FTank->EnergyId);
    OnChange(FEnergy, this, [this](QObject*) { FTank->EnergyId = FEnergy->Key(); });

    FCapacity = TKXKit::NumberField(grid, Tr("Kapazität"), QStringLiteral("l"), 0);
    // A capacity of 0 means that none is known, so the field stays blank instead of showing a
    // zero.
    if (FTank->Capacity != 0)
        FCapacity->SetValue(FTank->Capacity);
    // While the text is not a valid number the draft keeps the last valid one: after 5000 and then
    // an unreadable entry, FTank still holds 5000.
    OnChange(FCapacity, this, [this](QObject*) {
        if (FCapacity->IsValid())
            FTank->Capacity = FCapacity->Value();
    });

    FLocation = TKXKit::TextField(grid, Tr("Standort"), FTank->Location);
    FLocation->Edit()->setPlaceholderText(Tr("z. B. Maschinenhalle"));
    OnChange(FLocation, this, [this](QObject*) { FTank->Location = FLocation->Text(); });

    TKXKit::Text(
        card,
        Tr("Der Bestand ergibt sich aus Inventuren, Zukäufen und Entnahmen. Tankungen aus dem Hoftank "
           "buchen die Entnahme automatisch."),
        Look::Hint);
}

// Runs all checks before it gives up, so that every wrong field is marked in one go. Only when all
// pass is the tank written and the page closed.
void TKXFarmTankEditPage::SaveClick() {
    bool valid = true;
    // A name of nothing but spaces becomes empty here and is refused by the next check.
    FTank->Name = FName->Text().trimmed();
    if (FTank->Name.isEmpty()) {
        FName->SetError(Tr("Bitte einen Namen eingeben."));
        valid = false;
    }
    // Zero and an empty field both pass, as the capacity is optional; only unreadable text and
    // negative numbers are refused.
    if (!FCapacity->IsValid() || FCapacity->Value() < 0) {
        FCapacity->SetError(Tr("Bitte eine gültige Zahl eingeben."));
        valid = false;
    }
    // Called whatever the checks above found, so its marks appear together with theirs.
    if (MarkBadNumbers(Body()))
        valid = false;
    // The page stays open with the draft and the field marks intact, and nothing is written.
    if (!valid) {
        RefuseSave(*this);
        return;
    }
    // The fields are read again, so the saved values do not depend on the last change handler
    // having run.
    FTank->Capacity = FCapacity->Value(); // an empty field reads as 0
    FTank->Location = FLocation->Text();
    FTank->EnergyId = FEnergy->Key();
    SaveFarmTank(TKXApp::Current(), *FTank);
    FIsNew = false;
    FShell->Toast(Tr("Gespeichert"), false);
    // The unsaved mark is removed before the page is popped, so that it does not leave as a page
    // with pending edits.
    ClearDirty();
    FShell->Pop();
}

// Only asks; the deletion happens in the callback once the user agrees. The question shows the
// name from the draft, so an unsaved new name appears in it.
void TKXFarmTankEditPage::DeleteClick() {
    QPointer<TKXFarmTankEditPage> guard(this);
    FShell->Confirm(Tr("Hoftank „%1“ löschen? Seine Bewegungen werden mit gelöscht.").arg(FTank->Name),
                    [guard] {
                        // The QPointer turns null when the page is destroyed. The answer may come
                        // after that, and then there is no page or draft left to use.
                        if (!guard)
                            return;
                        RunGuarded(guard, "delete farm tank", [&] {
                            DeleteFarmTank(TKXApp::Current(), guard->FTank->Id);
                            guard->FShell->Toast(Tr("Gelöscht"), false);
                            guard->ClearDirty();
                            guard->FShell->Pop();
                        });
                    });
}

// ---- the movement editor ----

TKXFarmMoveEditPage::TKXFarmMoveEditPage(QWidget* parent) : TKXPage(parent) {}

TKXFarmMoveEditPage::~TKXFarmMoveEditPage() = default;

// Before LoadMove has run there is no kind to name, hence the neutral title. A stored movement
// shows its kind, a new one the matching "record" title, and any kind without a case of its own
// reads as a purchase.
QString TKXFarmMoveEditPage::Title() const {
    if (!FMove)
        return Tr("Bewegung");
    if (!FIsNew)
        return FarmMoveKindName(FMove->Kind);
    switch (FMove->Kind) {
    case fmWithdrawal:
        return Tr("Entnahme erfassen");
    case fmInventory:
        return Tr("Inventur erfassen");
    case fmPurchase:
    default:
        return Tr("Zukauf erfassen");
    }
}

double TKXFarmMoveEditPage::ContentMaxWidth() const {
    return Look::EditorMaxWidth;
}

void TKXFarmMoveEditPage::DataChanged() {}

// Ensures that FMove exists afterwards, either loaded or new. It returns at once when a draft is
// there, which lets a change of kind survive the rebuild that KindChange queues.
void TKXFarmMoveEditPage::LoadMove() {
    if (FMove)
        return;
    TKXRepo& repo = TKXApp::Current().Repo();
    if (!Param().startsWith(KNew)) {
        std::optional<TKXFarmMove> loaded = repo.LoadFarmMove(Param());
        // A deleted movement is missing: editing it would report a save while the row stays deleted.
        if (loaded && !loaded->Deleted) {
            FMove = std::make_unique<TKXFarmMove>(std::move(*loaded));
            return;
        }
    }
    // Reached for a new movement and also for an id that is unknown or deleted. In the latter case
    // the form opens with today's date but no tank, because the function returns before the
    // defaults below.
    FMove = std::make_unique<TKXFarmMove>();
    FMove->Date = TKXClock::Today();
    FIsNew = true;
    if (!Param().startsWith(KNew))
        return;
    // "new:<kind>:<tank id>", as the farm tank page's action buttons open it.
    const QStringList parts = Param().split(QLatin1Char(':'));
    // The size checks allow a shortened parameter. Plain "new" splits into one part, so the kind
    // keeps its default and the tank is picked below; "new:<kind>" sets the kind only.
    if (parts.size() > 1)
        FMove->Kind = FarmMoveKindOfKey(parts[1]);
    // Only the text up to the next colon is taken, so tank ids must not contain one.
    if (parts.size() > 2)
        FMove->FarmTankId = parts[2];
    // Without a tank in the parameter the first of the list is preset. If there are no tanks the
    // id stays empty and SaveClick refuses the movement.
    if (FMove->FarmTankId.isEmpty()) {
        const std::vector<TKXFarmTank> tanks = repo.FarmTanks();
        if (!tanks.empty())
            FMove->FarmTankId = tanks.front().Id;
    }
}

// LoadMove comes first because the choice between the two layouts needs FMove.
void TKXFarmMoveEditPage::BuildContent() {
    FTrackChanges = true;
    LoadMove();
    ClearHeaderActions();
    // Neither layout creates every field, so all pointers are reset before each build. UpdateSum
    // and SaveClick use null to tell that a field does not belong to the current kind; a leftover
    // pointer would lead to a control of the previous build.
    FKind = nullptr;
    FTankField = nullptr;
    FDate = nullptr;
    FQty = nullptr;
    FPrice = nullptr;
    FNote = nullptr;
    FVehicle = nullptr;
    FMemo = nullptr;
    FSum = nullptr;
    // A movement with an entry id was made by a fuel entry and is changed there, so it gets no
    // form.
    if (!FMove->EntryId.isEmpty())
        BuildReadOnly();
    else
        BuildForm();
}

// Adds no header actions, and BuildContent has just cleared the old ones, so this view offers
// neither save nor delete.
void TKXFarmMoveEditPage::BuildReadOnly() {
    TKXCard* note = TKXKit::Card(FBody, Look::EntryCardPadding, Look::EntryCardGap);
    note->SetFillColor(Look::EntryCardFill);
    // The outline takes the fill colour, so no border shows around the notice.
    note->SetStrokeColor(Look::EntryCardFill);
    TKXKit::Text(note, Tr("Aus Tankeintrag – dort bearbeiten"), Look::EntryHeading);
    TKXKit::Text(note,
                 Tr("Diese Entnahme entsteht automatisch aus einer Tankung aus dem Hoftank. Menge, Datum und "
                    "Fahrzeug änderst du im Tankeintrag."),
                 Look::EntryText);
    // Copied so that the button's handler carries its own id and does not read FMove when it is
    // clicked.
    const QString entryId = FMove->EntryId;
    TKXKit::Button(
        TKXKit::Row(note, Look::ButtonRow), Tr("Zum Tankeintrag"), TKXTheme::DarkButton,
        [this, entryId](QObject*) { FShell->Push(QStringLiteral("entry_edit"), entryId); },
        QStringLiteral("fuel"))
        ->SetAlign(alLeft);

    // The names of deleted tanks and vehicles still show: the withdrawal is history.
    TKXRepo& repo = TKXApp::Current().Repo();
    // Looked up by id instead of searched in the lists the form uses. When nothing is found the
    // row stays and its value is empty.
    const std::optional<TKXFarmTank> tank = repo.LoadFarmTank(FMove->FarmTankId);
    const std::optional<TKXVehicle> vehicle = repo.LoadVehicle(FMove->VehicleId);
    TKXCard* facts = TKXKit::Card(FBody, Look::CardPadding, 0);
    // The last row has no line beneath it: with a note that is the note row, without one the
    // vehicle row, which is why this flag is also passed as its separator.
    const bool hasNote = !FMove->Note.isEmpty();
    AddLabelRow(facts, Tr("Hoftank"), tank ? tank->Name : QString(), false, true);
    AddLabelRow(facts, Tr("Datum"), FormatDateOrDash(FMove->Date), false, true);
    AddLabelRow(facts, Tr("Menge"), LitreText(FMove->Quantity), false, true);
    AddLabelRow(facts, Tr("Fahrzeug"), vehicle ? vehicle->Name : QString(), false, hasNote);
    if (hasNote)
        AddLabelRow(facts, Tr("Notiz"), FMove->Note, false, false);
}

// Builds the fields for the kind in FMove and fills them from the draft. Each change handler
// writes back to the draft, so a rebuild for another kind brings back what was entered.
void TKXFarmMoveEditPage::BuildForm() {
    // A movement that has not been stored yet has nothing to delete.
    if (!FIsNew)
        AddHeaderAction(
            QStringLiteral("trash"), Tr("Löschen"), [this](QObject*) { DeleteClick(); },
            TKXTheme::OutlineButton);
    AddHeaderAction(
        QStringLiteral("check"), Tr("Speichern"), [this](QObject*) { SaveClick(); }, TKXTheme::PrimaryButton);
    TKXApp& app = TKXApp::Current();
    const TKXFarmMoveKind kind = FMove->Kind;

    TKXCard* kindCard = TKXKit::Card(FBody, Look::CardPadding, Look::CardGap);
    TKXKit::Text(kindCard, Tr("Art"), Look::CaptionStrong);
    FKind = new TKXSegmented(kindCard);
    const bool phone = IsMobile();
    for (TKXFarmMoveKind item : {fmPurchase, fmWithdrawal, fmInventory}) {
        // Indexed by the enum value itself, so purchase, withdrawal and stocktake must have the
        // values 0, 1 and 2. A further kind needs an icon here at its own index.
        static const char* const icons[] = {"download", "fuel", "gauge"};
        FKind->Add(FarmMoveKindKey(item), FarmMoveKindName(item),
                   phone ? QString() : QString::fromLatin1(icons[item]));
    }
    // Selected before the listener is attached, so that this first selection cannot reach
    // KindChange and queue yet another rebuild.
    FKind->SetSelected(FarmMoveKindKey(kind));
    Listen(FKind, &TKXSegmented::Changed, this, [this](QObject*) { KindChange(FKind->Selected()); });
    // These are German source texts that Tr looks up afterwards, so each must match its entry in
    // RegisterFarmTankTexts exactly.
    const char* hint = kind == fmWithdrawal ? "Entnahme für eine Maschine – zählt für den Agrardiesel-Antrag."
                       : kind == fmInventory ? "Gemessener Bestand – setzt den Bestand auf diesen Wert."
                                             : "Lieferung in den Hoftank – erhöht den Bestand.";
    TKXKit::Text(kindCard, Tr(hint), Look::Hint);

    TKXCard* card = TKXKit::Card(FBody, Look::CardPadding, Look::CardGap);
    TKXGrid* grid = FieldGrid(card);
    FTankField = TKXKit::ChoiceField(grid, Tr("Hoftank"));
    // Every movement belongs to a tank, so the list offers no blank choice.
    FTankField->SetAllowEmpty(false);
    for (const TKXFarmTank& tank : app.Repo().FarmTanks())
        FTankField->AddItem(tank.Id, tank.Name, 0, QStringLiteral("tank"));
    FTankField->SetKey(FMove->FarmTankId);
    OnChange(FTankField, this, [this](QObject*) { FMove->FarmTankId = FTankField->Key(); });

    FDate = TKXKit::DateField(grid, Tr("Datum"), FMove->Date);
    OnChange(FDate, this, [this](QObject*) { FMove->Date = FDate->Value(); });

    // Whole amounts are shown without decimals: 250 equals its truncated value and gives 0 places,
    // while 250.5 differs from 250 and gives 1.
    const bool fraction = FMove->Quantity != std::trunc(FMove->Quantity);
    FQty = TKXKit::NumberField(grid, kind == fmInventory ? Tr("Bestand laut Messung") : Tr("Menge"),
                               QStringLiteral("l"), fraction ? 1 : 0);
    // Zero leaves the field blank. This also applies to a stocktake stored as 0, and SaveClick
    // accepts a blank stocktake as 0 again.
    if (FMove->Quantity != 0)
        FQty->SetValue(FMove->Quantity);
    // An unreadable quantity changes neither the draft nor the total, which goes on showing the
    // last valid amount.
    OnChange(FQty, this, [this](QObject*) {
        if (!FQty->IsValid())
            return;
        FMove->Quantity = FQty->Value();
        UpdateSum();
    });

    // Switching to another kind leaves price and delivery note in the draft, so switching back
    // shows them again. SaveClick is what drops them.
    if (kind == fmPurchase) {
        FPrice = TKXKit::MoneyField(grid, Tr("Preis je Liter"), 3);
        FPrice->SetSuffix(QStringLiteral("€/l"));
        FPrice->SetValue(FMove->Price);
        OnChange(FPrice, this, [this](QObject*) {
            if (!FPrice->IsValid())
                return;
            // Clearing the field sets the price to zero, which UpdateSum treats as no price and so
            // hides the total.
            FMove->Price = FPrice->IsEmpty() ? Currency() : FPrice->Value();
            UpdateSum();
        });
        FNote = TKXKit::TextField(grid, Tr("Lieferschein"), FMove->DeliveryNote);
        FNote->Edit()->setPlaceholderText(Tr("z. B. LS-2026-0412"));
        OnChange(FNote, this, [this](QObject*) { FMove->DeliveryNote = FNote->Text(); });
    }
    // The vehicle is optional: the field has a text for the empty choice, and SaveClick does not
    // check it.
    if (kind == fmWithdrawal) {
        FVehicle = TKXKit::ChoiceField(grid, Tr("Fahrzeug / Maschine"));
        FVehicle->SetEmptyText(Tr("ohne Fahrzeug"));
        for (const TKXVehicle& vehicle : app.Repo().Vehicles(false))
            FVehicle->AddItem(vehicle.Id, vehicle.Name, 0, TKXKit::VehicleIcon(vehicle.VehicleTypeId));
        FVehicle->SetKey(FMove->VehicleId);
        OnChange(FVehicle, this, [this](QObject*) { FMove->VehicleId = FVehicle->Key(); });
    }
    FMemo = TKXKit::MemoField(card, Tr("Notiz"), FMove->Note);
    OnChange(FMemo, this, [this](QObject*) { FMove->Note = FMemo->Text(); });
    // The label starts empty, so the total is worked out once here; a stored purchase then shows
    // it without an edit.
    if (kind == fmPurchase) {
        FSum = TKXKit::Text(card, QString(), Look::SumText);
        UpdateSum();
    }
}

// Changes only the kind and leaves all other values in the draft, ready for the new form.
void TKXFarmMoveEditPage::KindChange(const QString& key) {
    FMove->Kind = FarmMoveKindOfKey(key);
    MarkDirty();
    // Queued because the call comes from the kind selector's own signal, and the rebuild replaces
    // that selector. Doing it at once would remove the control while it is still sending.
    QueueToMain(this, [this] { Rebuild(); });
}

// Called by the quantity and price handlers. The quantity field exists for every kind but the
// label only for purchases, hence the null test.
void TKXFarmMoveEditPage::UpdateSum() {
    if (!FSum)
        return;
    // Both factors must be above zero or the line is blank: 1000 l at 1.50 gives 1500, while 1000
    // l without a price shows nothing.
    const bool both = FMove->Quantity > 0 && FMove->Price > Currency();
    FSum->SetText(
        both ? Tr("Summe: %1")
                   .arg(FormatMoney(MulCurrency(FMove->Price, FMove->Quantity), QStringLiteral("EUR")))
             : QString());
}

// Marks every wrong field first, then copies the fields into the draft and hands it to WriteMove,
// which may still ask about the stock.
void TKXFarmMoveEditPage::SaveClick() {
    bool valid = true;
    // Takes the German source text and translates it here, so the callers pass plain literals.
    const auto fail = [&valid](TKXField* field, const char* message) {
        field->SetError(Tr(message));
        valid = false;
    };
    if (FMove->FarmTankId.isEmpty())
        fail(FTankField, "Bitte einen Hoftank wählen.");
    // A date value of zero or less stands for no date.
    if (FDate->Value() <= 0)
        fail(FDate, "Bitte ein Datum wählen.");
    const bool stocktake = FMove->Kind == fmInventory;
    const double quantity = FQty->Value();
    // A stocktake may be blank or 0, since a tank can be measured empty; the other kinds need more
    // than 0. So 0 passes for a stocktake but fails for a withdrawal, and -5 fails for both.
    if (!FQty->IsValid() || (FQty->IsEmpty() && !stocktake) || quantity < 0 || (!stocktake && quantity == 0))
        fail(FQty, "Bitte eine Menge größer 0 eingeben.");
    if (FPrice && !FPrice->IsValid())
        fail(FPrice, "Bitte einen gültigen Preis eingeben.");
    if (MarkBadNumbers(Body()))
        valid = false;
    if (!valid) {
        RefuseSave(*this);
        return;
    }
    FMove->Date = FDate->Value();
    FMove->Quantity = quantity;
    FMove->Note = FMemo->Text();
    // Only the chosen kind's own fields are kept: a purchase changed into a withdrawal loses its price.
    FMove->Price = FPrice && !FPrice->IsEmpty() ? FPrice->Value() : Currency();
    FMove->DeliveryNote = FNote ? FNote->Text() : QString();
    FMove->VehicleId = FVehicle ? FVehicle->Key() : QString();
    // The first attempt does not permit an overdraw, so the user is asked before one is stored.
    WriteMove(odRefuse);
}

// Runs once or twice per save. With 300 l in stock and a withdrawal of 400 l, the first call
// reports "not saved" and the stock of 300, AskOverdraw puts the question, and consent calls this
// again with odAllow.
void TKXFarmMoveEditPage::WriteMove(TKXOverdraw overdraw) {
    const TKXFarmMoveSave result = SaveFarmMove(TKXApp::Current(), *FMove, overdraw);
    // Every unsaved result leads to the question, so the page stays open and keeps its draft if
    // the user declines.
    if (!result.Saved) {
        AskOverdraw(result.Stock);
        return;
    }
    FIsNew = false;
    FShell->Toast(Tr("Gespeichert"), false);
    ClearDirty();
    FShell->Pop();
}

// Taking out more than the tank holds is possible (a stock-take was missed) but rare: asked first,
// with the stock the save read.
void TKXFarmMoveEditPage::AskOverdraw(double stock) {
    // The answer arrives in a callback that the page may not outlive, so the callback holds a
    // QPointer instead of a plain this.
    QPointer<TKXFarmMoveEditPage> guard(this);
    FShell->Confirm(
        Tr("Die Entnahme von %1 ist größer als der Bestand des Hoftanks (%2). Trotzdem speichern?")
            .arg(LitreText(FMove->Quantity), LitreText(stock)),
        [guard] {
            // The draft already holds the values SaveClick checked, so only the write is repeated,
            // not the checks.
            if (guard)
                RunGuarded(guard, "save farm move", [&] { guard->WriteMove(odAllow); });
        });
}

// Works like the tank's deletion. The question takes kind and date from the draft, so unsaved
// changes to them show in it.
void TKXFarmMoveEditPage::DeleteClick() {
    QPointer<TKXFarmMoveEditPage> guard(this);
    FShell->Confirm(
        Tr("%1 vom %2 löschen?").arg(FarmMoveKindName(FMove->Kind), FormatDateOrDash(FMove->Date)), [guard] {
            if (!guard)
                return;
            RunGuarded(guard, "delete farm move", [&] {
                DeleteFarmMove(TKXApp::Current(), guard->FMove->Id);
                guard->FShell->Toast(Tr("Gelöscht"), false);
                guard->ClearDirty();
                guard->FShell->Pop();
            });
        });
}

// ---- registration ----

void RegisterFarmTankPages() {
    // The names are the keys by which pages are opened through Push, so renaming one means
    // changing every place that pushes it.
    RegisterPage(QStringLiteral("farmtank"), [](QWidget* parent) { return new TKXFarmTankPage(parent); });
    RegisterPage(QStringLiteral("farmtank_edit"),
                 [](QWidget* parent) { return new TKXFarmTankEditPage(parent); });
    RegisterPage(QStringLiteral("farmtank_move_edit"),
                 [](QWidget* parent) { return new TKXFarmMoveEditPage(parent); });
}

// A flat list in which each German source text is followed by its English translation, so the
// count must stay even; a missing comma would join two literals and shift all later pairs. The
// German text must equal the one given to Tr, but where a long literal is split does not matter,
// as the compiler joins the pieces. Placeholders such as %1 must appear in both.
void RegisterFarmTankTexts() {
    // clang-format off
    static const char* const pairs[] = {
        "Zukauf", "Purchase",
        "Entnahme", "Withdrawal",
        "Inventur", "Stocktake",
        "Vergütung", "Refund",
        "Hoftank & Agrardiesel", "Farm tank & agri diesel",
        "Hof", "Farm",
        "Hoftank anlegen", "Add farm tank",
        "Noch kein Hoftank", "No farm tank yet",
        "Lege deinen Hoftank an, um Zukäufe, Entnahmen und Inventuren zu erfassen. Der Bestand rechnet sich "
        "daraus von selbst.",
        "Add your farm tank to record purchases, withdrawals and stocktakes. The stock is calculated from them.",
        "niedrig", "low",
        "von %1", "of %1",
        "Füllstand unter 20 % – Zukauf einplanen.", "Level below 20 % – plan a purchase.",
        "Bestand über der Kapazität – bitte Inventur oder Kapazität prüfen.",
        "Stock above capacity – please check stocktake or capacity.",
        "Kapazität nicht hinterlegt – Füllstand unbekannt.", "No capacity set – level unknown.",
        "Bewegungen", "Movements",
        "Weniger", "Less",
        "Alle %1 anzeigen", "Show all %1",
        "Noch keine Bewegungen – erfasse den ersten Zukauf oder eine Inventur.",
        "No movements yet – record the first purchase or a stocktake.",
        "aus Tankeintrag", "from fuel entry",
        "gemessen", "measured",
        "Agrardiesel", "Agri diesel",
        "Die Agrardiesel-Auswertung gibt es nur für Deutschland (Land in den Einstellungen).",
        "The agri diesel report is only available for Germany (country in Settings).",
        "Verbrauchsjahr %1 · § 57 EnergieStG", "Consumption year %1 · § 57 EnergieStG",
        "Begünstigte Liter", "Eligible liters",
        "Satz je Liter", "Rate per liter",
        "Satz je Liter (Ø)", "Rate per liter (avg.)",
        "unter 50 € – keine Auszahlung", "below €50 – no payout",
        "%1 l × %2 €/l", "%1 l × %2 €/l",
        "Voraussichtliche Vergütung", "Estimated refund",
        "%1–%2: %3 l × %4 €/l = %5", "%1–%2: %3 l × %4 €/l = %5",
        "Unter dem Mindestbetrag von %1", "Below the minimum of %1",
        "Liter je Maschine", "Liters per machine",
        "Keine Entnahmen oder Tankungen berechtigter Maschinen in %1.",
        "No withdrawals or fill-ups of eligible machines in %1.",
        "Hoftank-Bestände", "Farm tank stock",
        "Bestand 1.1.%1", "Stock 1 Jan %1",
        "Zukäufe", "Purchases",
        "Entnahmen", "Withdrawals",
        "Bestand 31.12.%1", "Stock 31 Dec %1",
        "Bestand am %1", "Stock on %1",
        "Angaben ohne Gewähr – Antrag und Fristen beim Hauptzollamt prüfen.",
        "No guarantee – check the application and deadlines with the main customs office.",
        "Nachweis als PDF", "Statement as PDF",
        "Hoftank bearbeiten", "Edit farm tank",
        "Löschen", "Delete",
        "Speichern", "Save",
        "Name", "Name",
        "z. B. Hoftank Süd", "e.g. farm tank south",
        "Energie / Kraftstoff", "Energy / fuel",
        "Kapazität", "Capacity",
        "Standort", "Location",
        "z. B. Maschinenhalle", "e.g. machine shed",
        "Der Bestand ergibt sich aus Inventuren, Zukäufen und Entnahmen. Tankungen aus dem Hoftank buchen die "
        "Entnahme automatisch.",
        "The stock is derived from stocktakes, purchases and withdrawals. Fill-ups from the farm tank book the "
        "withdrawal automatically.",
        "Bitte einen Namen eingeben.", "Please enter a name.",
        "Bitte eine gültige Zahl eingeben.", "Please enter a valid number.",
        "Gespeichert", "Saved",
        "Hoftank „%1“ löschen? Seine Bewegungen werden mit gelöscht.",
        "Delete farm tank \"%1\"? Its movements will be deleted too.",
        "Gelöscht", "Deleted",
        "Bewegung", "Movement",
        "Zukauf erfassen", "Record purchase",
        "Entnahme erfassen", "Record withdrawal",
        "Inventur erfassen", "Record stocktake",
        "Aus Tankeintrag – dort bearbeiten", "From fuel entry – edit it there",
        "Diese Entnahme entsteht automatisch aus einer Tankung aus dem Hoftank. Menge, Datum und Fahrzeug "
        "änderst du im Tankeintrag.",
        "This withdrawal is created automatically from a fill-up from the farm tank. Change quantity, date and "
        "vehicle in the fuel entry.",
        "Zum Tankeintrag", "Open fuel entry",
        "Hoftank", "Farm tank",
        "Datum", "Date",
        "Menge", "Quantity",
        "Fahrzeug", "Vehicle",
        "Notiz", "Note",
        "Art", "Type",
        "Lieferung in den Hoftank – erhöht den Bestand.", "Delivery into the farm tank – increases the stock.",
        "Entnahme für eine Maschine – zählt für den Agrardiesel-Antrag.",
        "Withdrawal for a machine – counts for the agri diesel claim.",
        "Gemessener Bestand – setzt den Bestand auf diesen Wert.", "Measured stock – sets the stock to this value.",
        "Bestand laut Messung", "Measured stock",
        "Preis je Liter", "Price per liter",
        "Lieferschein", "Delivery note",
        "z. B. LS-2026-0412", "e.g. DN-2026-0412",
        "Fahrzeug / Maschine", "Vehicle / machine",
        "ohne Fahrzeug", "no vehicle",
        "Summe: %1", "Total: %1",
        "Bitte einen Hoftank wählen.", "Please choose a farm tank.",
        "Bitte ein Datum wählen.", "Please choose a date.",
        "Bitte eine Menge größer 0 eingeben.", "Please enter a quantity greater than 0.",
        "Bitte einen gültigen Preis eingeben.", "Please enter a valid price.",
        "Die Entnahme von %1 ist größer als der Bestand des Hoftanks (%2). Trotzdem speichern?",
        "The withdrawal of %1 is larger than the farm tank's stock (%2). Save anyway?",
        "%1 vom %2 löschen?", "Delete %1 of %2?",
    };
    // clang-format on
    RegisterTranslations(pairs);
}

} // namespace kx
