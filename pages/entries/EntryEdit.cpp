/*
 * Loads one entry of a vehicle, new or stored, into FEntry, lays out the cards for its kind and
 * carries edits back until the entry is written or deleted. BuildContent loads on the first build
 * only, so between rebuilds FEntry, not the controls, holds what the user entered. An edit of a
 * plain field runs FieldChanged: ReadFields copies the controls present in FC into FEntry, then
 * RefreshHints recomputes the hint lines, while FUpdating keeps values set by code out of that
 * path. Saving runs ReadFields, Validate, a fresh reference reading and, for a lower reading, a
 * question before Write; failures travel as exceptions to RunGuarded. Page registration and the
 * German/English text pairs close the code.
 */
#include "pages/entries/EntryEdit.h"
#include "pages/entries/EntryEditLook.h"

#include "catalog/App.h"
#include "catalog/VehicleGroups.h"
#include "core/Clock.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/EntrySave.h"
#include "logic/FarmTank.h"
#include "logic/ReadingCheck.h"
#include "ui/FormCheck.h"
#include "ui/PhotosStrip.h"
#include "ui/kit/Chips.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

#include <QLoggingCategory>
#include <QPointer>
#include <exception>

namespace kx {

namespace {

const QString KSep = QStringLiteral(" · ");

// The unit price of the tank's last purchase with a price; 0 when there is none.
Currency LastPurchasePrice(TKXRepo& repo, const QString& farmTankId) {
    Currency price;
    // Later matches overwrite earlier ones, so the result is the last priced purchase in the order
    // FarmMoves returns them and depends on that order being oldest first. Purchases at 1.10, 0
    // and 1.25 give 1.25; at 1.10 and 0 they give 1.10, because a purchase without a price does
    // not overwrite.
    for (const TKXFarmMove& move : repo.FarmMoves(farmTankId, KNoDate, KNoDate))
        if (move.Kind == fmPurchase && move.Price > Currency())
            price = move.Price;
    return price;
}

} // namespace

TKXEntryEditPage::TKXEntryEditPage(QWidget* parent) : TKXPage(parent) {}

double TKXEntryEditPage::ContentMaxWidth() const {
    return TEntryEditLook::ContentMaxWidth;
}

// Must work before the first load and when loading found nothing, hence the neutral title without
// an entry. Kind ekFuel covers both refuelling and charging; FCharge tells them apart.
QString TKXEntryEditPage::Title() const {
    if (!FEntry)
        return Tr("Eintrag");
    if (FEntry->Kind == ekFuel)
        return FCharge ? Tr("Laden") : Tr("Tanken");
    return EntryKindName(FEntry->Kind, QString());
}

// A new entry of a vehicle named "Traktor" reads "Traktor · Neuer Eintrag"; a stored one shows its
// date in place of the second part.
QString TKXEntryEditPage::Subtitle() const {
    if (!FEntry)
        return QString();
    return FInfo.Name + KSep + (FIsNew ? Tr("Neuer Eintrag") : FormatDateOrDash(FEntry->Date));
}

void TKXEntryEditPage::DataChanged() {
    // The open form stays as the user left it, also after its own save announced a change.
    if (!FEntry)
        return;
    // Reading the store can raise, and this runs as a notification rather than under a click
    // handler, so it needs a guard of its own. FEntry is used as it stands; the controls are not
    // read here.
    RunGuarded(this, "entry data changed", [this] {
        ReadLastCounter();
        RefreshCounterHint();
    });
}

// ---- loading ----

void TKXEntryEditPage::LoadEntry() {
    // Either loader may return with FEntry still empty (no current vehicle, or no such entry).
    // LoadDerivedState dereferences FEntry, so it runs only after a successful load.
    const TKXEntryParam param = ParseEntryParam(Param());
    if (param.IsNew)
        LoadNewEntry(param);
    else
        LoadExistingEntry(param.EntryId);
    if (FEntry)
        LoadDerivedState();
}

void TKXEntryEditPage::LoadNewEntry(const TKXEntryParam& param) {
    FIsNew = true;
    // Set before the switch below, where it decides which of the vehicle's tanks is proposed.
    FCharge = param.Kind == ekFuel && param.Charge;
    TKXApp& app = TKXApp::Current();
    const QString vehicleId = app.CurrentVehicleId();
    // An entry of no vehicle would be saved where no page ever shows it.
    if (vehicleId.isEmpty())
        return;
    FInfo = LoadVehicleInfo(app.Repo(), vehicleId);
    // Built as a local and moved into FEntry once complete; the early return above therefore
    // leaves FEntry empty, which BuildContent takes as "no vehicle".
    TKXEntry entry;
    entry.VehicleId = vehicleId;
    entry.Kind = param.Kind;
    entry.Date = TKXClock::Today();
    entry.CounterId = FInfo.MainCounterId;
    entry.PaymentId = app.Catalog().DefaultItemId(QStringLiteral("payment"), FInfo.VehicleType, vehicleId);
    const double standardVat = DefaultVatRate(app.Country());
    switch (param.Kind) {
    case ekFuel: {
        entry.HasFuel = true;
        entry.Fuel.FullTank = true;
        entry.Fuel.TankNr = 1;
        bool found = false;
        // Takes the first tank whose energy type fits the request. With tank 1 on petrol and tank
        // 2 electric, a new charge gets TankNr 2 and a new refuel gets 1. Without a fitting tank
        // TankNr stays 1 and the energy falls back to "energy.ac" for a charge or to the catalog
        // default for a refuel.
        for (const TKXTankInfo& tank : FInfo.Tanks) {
            if (IsElectricEnergy(tank.EnergyId) == FCharge) {
                entry.Fuel.TankNr = tank.Nr;
                entry.Fuel.EnergyId = tank.EnergyId;
                found = true;
                break;
            }
        }
        if (FCharge) {
            entry.Fuel.ChargePlace = cpHome;
            if (!found)
                entry.Fuel.EnergyId = QStringLiteral("energy.ac");
        } else if (!found) {
            entry.Fuel.EnergyId =
                app.Catalog().DefaultItemId(QStringLiteral("energy"), FInfo.VehicleType, vehicleId);
        }
        break;
    }
    case ekCost:
        entry.VatRate = standardVat;
        break;
    case ekService:
        entry.VatRate = standardVat;
        entry.CategoryId = QStringLiteral("cost.maint");
        // Starts with one empty item of quantity 1, so there is a row to fill in straight away.
        entry.ServiceItems.emplace_back().Quantity = 1;
        break;
    case ekTrip:
        entry.HasTrip = true;
        break;
    case ekTire:
        entry.VatRate = standardVat;
        entry.CategoryId = QStringLiteral("cost.tire");
        break;
    case ekFluid:
        entry.VatRate = standardVat;
        entry.ServiceItems.emplace_back().Quantity = 1;
        break;
    case ekEvent:
        break;
    }
    FEntry = std::move(entry);
    // The counter must be chosen after FEntry is set and before ReadLastCounter, which uses both
    // FEntry and FCounter.Id.
    FCounter = {FInfo.MainCounterId, FInfo.CounterKind};
    ReadLastCounter();
    // A trip starts where the counter last stood. The lower bound keeps a negative reference, such
    // as the initial -1, out of the field: 52300 gives 52300, -1 gives 0.
    if (FEntry->Kind == ekTrip)
        FEntry->Trip.CounterFrom = std::max(0.0, FLastCounter);
    // A station passed with the route applies to refuels only. The energy has to be settled by
    // now, because the cached quote is looked up by station and energy together.
    if (FEntry->Kind == ekFuel && !FCharge && !param.StationId.isEmpty()) {
        FFuelStation = param.StationId;
        FEntry->Fuel.StationId = param.StationId;
        QString name;
        Currency price, market;
        if (CachedStationQuote(param.StationId, FEntry->Fuel.EnergyId, name, price, market)) {
            FEntry->Fuel.StationName = name;
            FEntry->Fuel.UnitPrice = price;
            FEntry->Fuel.MarketPrice = market;
        } else {
            // Nothing cached: the quote is requested, and the form opens without prices until
            // QuoteArrived handles the result.
            FetchFuelQuote(param.StationId);
        }
    }
}

void TKXEntryEditPage::LoadExistingEntry(const QString& id) {
    FIsNew = false;
    TKXApp& app = TKXApp::Current();
    std::optional<TKXEntry> entry = app.Repo().EntryWithDetails(id);
    // An entry marked as deleted is treated like a missing one. FNotFound lets BuildContent tell
    // this case from a missing vehicle, since FEntry is empty in both.
    if (!entry || entry->Deleted) {
        FNotFound = true;
        return;
    }
    // Uses the vehicle the entry belongs to, which need not be the one currently selected in the
    // app.
    FInfo = LoadVehicleInfo(app.Repo(), entry->VehicleId);
    FCharge = entry->HasFuel && IsElectricEnergy(entry->Fuel.EnergyId);
    // Keeps the farm tank of the stored entry apart from the editable one, so the save receives
    // both the old and the new tank when the user changes it.
    FOrigFarmTankId = entry->Fuel.FarmTankId;
    // An amount that differs from the total of the items counts as entered by hand. With items
    // totalling 100, a stored amount of 95 sets the flag and 100 does not. CompleteEntry receives
    // the flag when saving.
    FAmountManual = entry->Amount != ServiceItemsTotal(entry->ServiceItems);
    // The kind decides which details the form edits, so the matching flag is set even when the
    // stored entry came without it.
    if (entry->Kind == ekFuel)
        entry->HasFuel = true;
    if (entry->Kind == ekTrip)
        entry->HasTrip = true;
    // Has to run before the move on the next line, which empties the local entry.
    FCounter = EntryCounterOf(app.Repo(), *entry, FInfo);
    FEntry = std::move(entry);
    ReadLastCounter();
}

// Requires FEntry and FCounter to be set.
void TKXEntryEditPage::ReadLastCounter() {
    FLastCounter = ReferenceReading(TKXApp::Current().Repo(), *FEntry, FIsNew, FCounter.Id);
    // Noted only after the read succeeded: if it raises, the old date stays and ReadFields tries
    // again for a changed date.
    FLastCounterDate = FEntry->Date;
}

void TKXEntryEditPage::LoadDerivedState() {
    TKXApp& app = TKXApp::Current();
    FTriple.Reset();
    const TKXVehicleGroup group = VehicleGroupOf(FInfo.VehicleType);
    FIsAgri = group == vgAgri || group == vgMachine;
    if (FEntry->Kind != ekFuel)
        return;
    // Fill points belong to one tank number, so fills of another tank of the vehicle stay out of
    // the consumption preview.
    FFills = LoadFillPoints(app.Repo(), FEntry->VehicleId, FEntry->Fuel.TankNr);
    // Farm tanks are offered to agricultural vehicles and machines, to vehicles with
    // FInfo.AgriDiesel, and to an entry already linked to a farm tank, whose choice would
    // otherwise be missing from the list. A charge never gets them.
    if (FCharge || !(FIsAgri || FInfo.AgriDiesel || !FEntry->Fuel.FarmTankId.isEmpty()))
        return;
    for (const TKXFarmTank& tank : app.Repo().FarmTanks())
        FFarmTanks.push_back({tank.Id, tank.Name, tank.EnergyId, LastPurchasePrice(app.Repo(), tank.Id)});
}

// ---- building ----

void TKXEntryEditPage::BuildContent() {
    FTrackChanges = true;
    // Drops the pointers of the previous build before anything else can use them. ReadFields and
    // ValidateFormats act on each non-null pointer, so one left over from replaced controls would
    // be followed.
    FC = TKXEntryControls();
    ClearHeaderActions();
    // Cleared at the start, not the end, so a change made during this build can queue another one.
    FRebuildQueued = false;
    // Loading again on a rebuild would replace the values typed so far with the stored ones.
    if (!FLoaded) {
        FLoaded = true;
        LoadEntry();
    }
    if (!FEntry) {
        if (FNotFound)
            TKXKit::Empty(Body(), QStringLiteral("alert"), Tr("Eintrag nicht gefunden"),
                          Tr("Der Eintrag wurde gelöscht oder gehört zu einer anderen Datenbank."), QString(),
                          nullptr);
        else
            TKXKit::Empty(Body(), QStringLiteral("car"), Tr("Noch kein Fahrzeug"), QString(), QString(),
                          nullptr);
        // Leaves before AddHeaderActions, so there is neither a save nor a delete button without
        // an entry.
        return;
    }
    AddHeaderActions();
    {
        // Filling fields while building can raise their change handlers. With FUpdating set those
        // return at once, so a half-built form is not read back into FEntry.
        const TUpdating updating(*this);
        BuildKindSections();
        AddReceipts();
    }
    // Runs when all controls of the kind exist, since the hints combine values from several cards.
    RefreshHints();
}

void TKXEntryEditPage::AddHeaderActions() {
    AddHeaderAction(
        QStringLiteral("check"), Tr("Speichern"), [this](QObject*) { SaveClick(); }, TKXTheme::PrimaryButton);
    // A new entry has nothing in the store to delete. DeleteClick checks the same condition again.
    if (!FIsNew)
        AddHeaderAction(
            QStringLiteral("trash"), Tr("Löschen"), [this](QObject*) { DeleteClick(); },
            TKXTheme::OutlineButton);
}

void TKXEntryEditPage::BuildKindSections() {
    // Costs, tyres, services and fluids share one builder. There is no default branch, so
    // compilers that warn about unhandled enum values point here when a kind is added;
    // LoadNewEntry has a switch that needs the same care.
    switch (FEntry->Kind) {
    case ekFuel:
        BuildFuelSections();
        break;
    case ekCost:
    case ekTire:
    case ekService:
    case ekFluid:
        BuildCostSections();
        break;
    case ekTrip:
        BuildTripSections();
        break;
    case ekEvent:
        BuildEventSections();
        break;
    }
}

// ---- the change cycle ----

void TKXEntryEditPage::QueueRebuild() {
    if (FRebuildQueued)
        return;
    // Stays set until BuildContent clears it, so several requests in one turn lead to one rebuild.
    // The delay matters because a request can come from the handler of a control that the rebuild
    // replaces.
    FRebuildQueued = true;
    QueueToMain(this, [this] { Rebuild(); });
}

void TKXEntryEditPage::FieldChanged() {
    if (FUpdating)
        return;
    ReadFields();
    RefreshHints();
}

void TKXEntryEditPage::ReadFields() {
    if (!FEntry)
        return;
    TKXEntry& e = *FEntry;
    // Unreadable text leaves the target at its last valid value: after 45.5, typing a stray letter
    // keeps 45.5 in the entry. ValidateFormats is what stops such a form from being saved with the
    // older value.
    const auto number = [](TKXNumberField* field, double& target) {
        if (field && field->IsValid())
            target = field->Value();
    };
    const auto money = [](TKXMoneyField* field, Currency& target) {
        if (field && field->IsValid())
            target = field->Value();
    };
    const auto text = [](TKXTextField* field, QString& target) {
        if (field)
            target = field->Text().trimmed();
    };
    const auto key = [](TKXChoiceField* field, QString& target) {
        if (field)
            target = field->Key();
    };
    // The date is taken over even when it is KNoDate. The check at the end then keeps the previous
    // reference reading, and ValidateFormats refuses the save.
    if (FC.Date)
        e.Date = FC.Date->Value();
    text(FC.Time, e.TimeText);
    number(FC.Counter, e.CounterValue);
    money(FC.Amount, e.Amount);
    key(FC.Payment, e.PaymentId);
    // Unlike the single-line texts, the note is not trimmed; its spaces and line breaks are kept
    // as typed.
    if (FC.Note)
        e.Note = FC.Note->Text();
    key(FC.Category, e.CategoryId);
    text(FC.TitleF, e.Title);
    if (FC.Vat) {
        bool ok = false;
        const double rate = FC.Vat->Key().toDouble(&ok);
        if (ok)
            e.VatRate = rate;
    }
    // The farm tank and charging place controls are not read here; they have change handlers of
    // their own, FarmTankChanged and ChargePlaceChanged.
    key(FC.Energy, e.Fuel.EnergyId);
    text(FC.Station, e.Fuel.StationName);
    if (FC.Full)
        e.Fuel.FullTank = FC.Full->Checked();
    if (FC.Missed)
        e.Fuel.MissedBefore = FC.Missed->Checked();
    number(FC.Qty, e.Fuel.Quantity);
    money(FC.Price, e.Fuel.UnitPrice);
    money(FC.Market, e.Fuel.MarketPrice);
    number(FC.From, e.Trip.CounterFrom);
    number(FC.To, e.Trip.CounterTo);
    text(FC.PlaceFrom, e.Trip.PlaceFrom);
    text(FC.PlaceTo, e.Trip.PlaceTo);
    key(FC.Purpose, e.Trip.PurposeId);
    text(FC.Driver, e.Trip.Driver);
    number(FC.Area, e.Trip.AreaHa);
    text(FC.Client, e.Trip.Client);
    // An entry dated back is checked against the reading before its new date, not the newest one.
    if (e.Date > KNoDate && e.Date != FLastCounterDate)
        ReadLastCounter();
}

void TKXEntryEditPage::RefreshHints() {
    if (!FEntry)
        return;
    RefreshCounterHint();
    RefreshItemSum();
    RefreshNetText();
    RefreshPreview();
    RefreshFuelTriple();
    RefreshMarketText();
    RefreshDistance();
}

void TKXEntryEditPage::SetMoneyQuiet(TKXMoneyField* field, Currency value) {
    if (!field)
        return;
    // The scope restores the earlier value of FUpdating instead of clearing it, so a call made
    // while BuildContent holds its own scope does not re-enable the handlers too early.
    const TUpdating updating(*this);
    field->SetValue(value);
}

void TKXEntryEditPage::SetNumberQuiet(TKXNumberField* field, double value) {
    if (!field)
        return;
    const TUpdating updating(*this);
    field->SetValue(value);
}

// ---- checking ----

bool TKXEntryEditPage::ValidateFormats() {
    // Checking goes on after the first failure, so the user sees all wrong fields marked at once.
    bool ok = true;
    const auto fail = [&](TKXField* field, const QString& text) {
        field->SetError(text);
        ok = false;
    };
    if (FC.Date && FC.Date->Value() <= KNoDate)
        fail(FC.Date, Tr("Bitte ein Datum angeben"));
    if (FC.Time && !IsValidTimeText(FC.Time->Text().trimmed()))
        fail(FC.Time, Tr("Uhrzeit als hh:mm angeben"));
    // These fields are the ones ReadFields skips while their text is unreadable. Without this
    // check the save would quietly write their previous values.
    for (TKXNumberField* field : {FC.Counter, FC.Qty, FC.From, FC.To, FC.Area})
        if (field && !field->IsValid())
            fail(field, Tr("Keine gültige Zahl"));
    for (TKXMoneyField* field : {FC.Amount, FC.Price, FC.Market})
        if (field && !field->IsValid())
            fail(field, Tr("Kein gültiger Betrag"));
    // Every other number field of the kind too, and a value below 0 where none makes sense.
    if (MarkBadNumbers(Body()))
        ok = false;
    return ok;
}

void TKXEntryEditPage::ShowProblem(TKXEntryField field, const QString& text) {
    TKXField* control = nullptr;
    switch (field) {
    case efDate:
        control = FC.Date;
        break;
    case efTime:
        control = FC.Time;
        break;
    case efCounter:
        control = FC.Counter;
        break;
    case efEnergy:
        control = FC.Energy;
        break;
    case efQuantity:
        control = FC.Qty;
        break;
    case efPrice:
        control = FC.Price;
        break;
    case efAmount:
        control = FC.Amount;
        break;
    case efMarket:
        control = FC.Market;
        break;
    case efCategory:
        control = FC.Category;
        break;
    case efTitle:
        control = FC.TitleF;
        break;
    case efFrom:
        control = FC.From;
        break;
    case efTo:
        control = FC.To;
        break;
    case efArea:
        control = FC.Area;
        break;
    }
    // The control is null when the entry's kind does not show that field. The problem then gets no
    // mark, but Validate still refuses, as it counts problems and not marks.
    if (control)
        control->SetError(text);
}

bool TKXEntryEditPage::Validate() {
    // The rules of the second stage look at FEntry, which may hold older values for unreadable
    // fields. They are therefore applied only once every format is valid, and the caller must have
    // run ReadFields before.
    if (!FEntry || !ValidateFormats())
        return false;
    const std::vector<TKXEntryProblem> problems = EntryKindProblems(*FEntry);
    for (const TKXEntryProblem& problem : problems)
        ShowProblem(problem.Field, problem.Text);
    return problems.empty();
}

// ---- saving and deleting ----

void TKXEntryEditPage::SaveClick() {
    RunGuarded(this, "save entry", [this] { Save(); });
}

void TKXEntryEditPage::Save() {
    if (!FEntry)
        return;
    // Brings FEntry in line with what the controls show at the moment of the click, before
    // anything is checked.
    ReadFields();
    if (!Validate()) {
        // ReadFields may have fetched another reference reading for a changed date, so the hint is
        // renewed on a refusal too.
        RefreshCounterHint();
        RefuseSave(*this);
        return;
    }
    // A reading below the one before it is possible (a typing slip or a replaced counter) but rare,
    // and it changes the consumption of both entries: asked first. Another editor may have saved a
    // reading since this one was opened: the store decides, not what the form read then.
    FailAs("Speichern fehlgeschlagen: %1", [&] { ReadLastCounter(); });
    RefreshCounterHint();
    // For example, a reading of 52100 after a last one of 52300 leads to the question instead of a
    // direct write.
    if (const std::optional<TKXLowerReading> lower =
            LowerReadingOf(FEntry->CounterValue, FLastCounter, FCounter.Kind)) {
        // The answer may come after the page is gone; QPointer turns null when the page is
        // destroyed, and the callback then does nothing. The callback also runs outside
        // SaveClick's guard, so it starts its own. Declining writes nothing and leaves the form
        // open.
        QPointer<TKXEntryEditPage> guard(this);
        Shell()->Confirm(lower->Question, [guard] {
            if (guard)
                RunGuarded(guard, "save entry", [&] { guard->Write(); });
        });
        return;
    }
    Write();
}

void TKXEntryEditPage::Write() {
    if (!FEntry)
        return;
    // The completed copy is written; the form keeps what the user typed until the write succeeded.
    TKXEntry entry = *FEntry;
    FailAs("Speichern fehlgeschlagen: %1", [&] {
        TKXCatalog& catalog = TKXApp::Current().Catalog();
        // Hands over what the page knows but the entry does not store, so the completion needs no
        // access to the page.
        TKXEntryCompletion how;
        how.Charge = FCharge;
        how.MainCounterId = FInfo.MainCounterId;
        how.AmountManual = FAmountManual;
        // A category counts as known when the catalog has a non-empty name for it. The catalog is
        // captured by reference, which holds because the function is used only inside this block.
        how.CategoryKnown = [&catalog](const QString& id) { return !catalog.ItemName(id, false).isEmpty(); };
        CompleteEntry(entry, how);
        SaveEntryWithLinks(TKXApp::Current(), entry, FOrigFarmTankId, FTireLink);
    });
    // From here the entry counts as stored. If attaching the receipts below fails, the form stays
    // open, and another save works on this entry, with the farm tank just written as the old one,
    // rather than creating a second entry.
    FEntry = entry;
    FIsNew = false;
    FOrigFarmTankId = entry.Fuel.FarmTankId;
    // The receipts follow the committed entry, which the save has announced already.
    if (FReceipts)
        FailAs("Speichern fehlgeschlagen: %1", [&] { FReceipts->Commit(otEntry, entry.Id); });
    Shell()->Toast(Tr("Gespeichert"), false);
    // Clears the changed mark before leaving, as nothing unsaved remains. Pop comes last because
    // it closes this page.
    ClearDirty();
    Shell()->Pop();
}

void TKXEntryEditPage::DeleteClick() {
    if (!FEntry || FIsNew)
        return;
    // Same pattern as in Save: the page may be destroyed before the answer arrives, and the
    // deletion needs a guard of its own.
    QPointer<TKXEntryEditPage> guard(this);
    Shell()->Confirm(Tr("Diesen Eintrag wirklich löschen?"), [guard] {
        if (guard)
            RunGuarded(guard, "delete entry", [&] { guard->DeleteConfirmed(); });
    });
}

void TKXEntryEditPage::DeleteConfirmed() {
    // If the store fails, the exception skips the toast and Pop, so the page stays open with the
    // entry. FEntry is not tested here; DeleteClick has done that.
    FailAs("Löschen fehlgeschlagen: %1", [&] { DeleteEntryWithLinks(TKXApp::Current(), FEntry->Id); });
    Shell()->Toast(Tr("Gelöscht"), false);
    ClearDirty();
    Shell()->Pop();
}

// ---- registration ----

void RegisterEntryEditPage() {
    // The raw pointer is owned by the parent widget, following Qt's parent and child ownership.
    RegisterPage(QStringLiteral("entry_edit"), [](QWidget* parent) { return new TKXEntryEditPage(parent); });
}

} // namespace kx

namespace kx {

void RegisterEntryEditTexts() {
    // German texts stand at even positions and their English counterparts follow directly.
    // Adjacent literals without a comma join into one string, as in the long receipts text; a
    // comma lost elsewhere would merge two texts and shift all later pairs. A German text has to
    // match the one passed to Tr exactly, and both sides need the same placeholders such as %1.
    // The table also covers texts shown by the cards and the fuel sections, not just those used
    // above.
    static const char* const pairs[] = {
        "Eintrag",
        "Entry",
        "Neuer Eintrag",
        "New entry",
        "Eintrag nicht gefunden",
        "Entry not found",
        "Der Eintrag wurde gelöscht oder gehört zu einer anderen Datenbank.",
        "The entry was deleted or belongs to another database.",
        "Noch kein Fahrzeug",
        "No vehicle yet",
        "Speichern",
        "Save",
        "Löschen",
        "Delete",
        // shared cards
        "Datum",
        "Date",
        "Uhrzeit (optional)",
        "Time (optional)",
        "Zählerstand",
        "Counter reading",
        "Zahlungsart",
        "Payment method",
        "MwSt-Satz",
        "VAT rate",
        "Weitere Angaben",
        "More details",
        "Notiz",
        "Note",
        "Werkstatt / Anbieter",
        "Workshop / provider",
        "Belege",
        "Receipts",
        "Kassenbon oder Rechnung fotografieren – so ist der Beleg für Steuer, Garantie oder Werkstatt "
        "schnell zur "
        "Hand.",
        "Photograph the till receipt or invoice – handy for tax, warranty or the workshop.",
        "Keine gültige Zahl",
        "Not a valid number",
        "zuletzt %1 · +%2",
        "last %1 · +%2",
        "zuletzt %1",
        "last %1",
        "Noch kein Zählerstand erfasst",
        "No reading recorded yet",
        "Ohne MwSt: Netto = Brutto",
        "No VAT: net = gross",
        "Netto und MwSt (%1 %) werden aus dem Betrag berechnet.",
        "Net amount and VAT (%1 %) are calculated from the amount.",
        "Netto %1 · MwSt %2",
        "Net %1 · VAT %2",
        // refuel and charging
        "Tankvorgang",
        "Refuelling",
        "Ladevorgang",
        "Charging session",
        "Energie",
        "Energy",
        "Hoftank",
        "Farm tank",
        "– öffentliche Tankstelle –",
        "– public filling station –",
        "Ladeort",
        "Charging location",
        "Zuhause",
        "Home",
        "Arbeit",
        "Work",
        "Öffentlich AC",
        "Public AC",
        "Öffentlich DC",
        "Public DC",
        "Ladestation (optional)",
        "Charging station (optional)",
        "Tankstelle",
        "Filling station",
        "z. B. Aral Hauptstraße",
        "e.g. Shell Main Street",
        "Voll geladen",
        "Fully charged",
        "Vollgetankt",
        "Full tank",
        "Grundlage für die Verbrauchsrechnung",
        "Basis for the consumption calculation",
        "Ladung davor nicht erfasst",
        "Previous charge not recorded",
        "Tankung davor nicht erfasst",
        "Previous refuel not recorded",
        "Kein Verbrauch für dieses Intervall",
        "No consumption for this interval",
        "Preis",
        "Price",
        "Menge (%1)",
        "Quantity (%1)",
        "Preis je %1",
        "Price per %1",
        "Betrag",
        "Amount",
        "Marktpreis je %1 (optional)",
        "Market price per %1 (optional)",
        "Entnahme aus %1 – der Hoftank-Bestand wird beim Speichern angepasst.",
        "Taken from %1 – the farm tank stock is updated when you save.",
        "Zwei Werte eingeben – die Menge wird aus Betrag ÷ Preis berechnet.",
        "Enter two values – the quantity is calculated from amount ÷ price.",
        "Zwei Werte eingeben – der Preis je Einheit wird aus Betrag ÷ Menge berechnet.",
        "Enter two values – the unit price is calculated from amount ÷ quantity.",
        "Zwei Werte eingeben – der Betrag wird aus Menge × Preis berechnet.",
        "Enter two values – the amount is calculated from quantity × price.",
        "Teilbetankung – der Verbrauch wird bei der nächsten Volltankung gerechnet.",
        "Partial refuel – consumption is calculated at the next full tank.",
        "Zählerstand und Menge eingeben, um den Verbrauch zu sehen.",
        "Enter the reading and quantity to see the consumption.",
        "Noch keine frühere Volltankung – der Verbrauch wird ab der nächsten Tankung gerechnet.",
        "No earlier full tank yet – consumption is calculated from the next refuel.",
        "Kein Verbrauch berechenbar: Der Zählerstand liegt unter dem der Volltankung vom %1 (%2).",
        "No consumption can be calculated: the reading is below that of the full refuel on %1 (%2).",
        "Verbrauch seit der letzten Volltankung: %1 auf %2",
        "Consumption since the last full tank: %1 over %2",
        "Eine Ladung zählt nicht zum Verbrauch des Kraftstofftanks.",
        "A charge does not count in the fuel tank's consumption.",
        "Eine Tankung zählt nicht zum Verbrauch des Akkus.",
        "A refuel does not count in the battery's consumption.",
        "Teilladung – der Verbrauch wird bei der nächsten vollen Ladung gerechnet.",
        "Partial charge – consumption is calculated at the next full charge.",
        "Noch keine frühere volle Ladung – der Verbrauch wird ab der nächsten Ladung gerechnet.",
        "No earlier full charge yet – consumption is calculated from the next charge.",
        "Kein Verbrauch berechenbar: Der Zählerstand liegt unter dem der vollen Ladung vom %1 (%2).",
        "No consumption can be calculated: the reading is below that of the full charge on %1 (%2).",
        "Verbrauch seit der letzten vollen Ladung: %1 auf %2",
        "Consumption since the last full charge: %1 over %2",
        "Verbrauch nicht berechenbar: %1",
        "Consumption cannot be calculated: %1",
        "Zählerstand nicht steigend (Distanz ≤ 0)",
        "Reading not increasing (distance ≤ 0)",
        "Negative Menge",
        "Negative quantity",
        "Vorherige Füllung fehlt",
        "Previous fill missing",
        "Verbrauch nicht plausibel (Menge ≤ 0)",
        "Implausible consumption (quantity ≤ 0)",
        "%1 ct unter dem Marktpreis – %2 gespart",
        "%1 ct below market price – %2 saved",
        "%1 ct über dem Marktpreis – %2 mehr bezahlt",
        "%1 ct above market price – %2 paid extra",
        "Genau zum Marktpreis getankt",
        "Refuelled exactly at market price",
        // station price quote
        "Aktuellen Preis holen",
        "Get current price",
        "Favorit wählen",
        "Choose a favorite",
        "%1: aktuell %2, Marktpreis %3",
        "%1: now %2, market price %3",
        "%1: kein aktueller Preis (geschlossen?)",
        "%1: no current price (closed?)",
        "Für diese Energie gibt es keine Preisdaten.",
        "No price data is available for this energy.",
        // checks, saving and deleting
        "Bitte ein Datum angeben",
        "Please enter a date",
        "Uhrzeit als hh:mm angeben",
        "Enter the time as hh:mm",
        "Kein gültiger Betrag",
        "Not a valid amount",
        "Bitte die Energie wählen",
        "Please choose the energy",
        "Bitte die Menge angeben",
        "Please enter the quantity",
        "Betrag oder Preis angeben",
        "Enter an amount or a price",
        "Titel, Kategorie oder eine Position angeben",
        "Enter a title, a category or an item",
        "Kleiner als der Stand „von“",
        "Lower than the \"from\" reading",
        "Bitte einen Titel angeben",
        "Please enter a title",
        "Bitte den Betrag angeben",
        "Please enter the amount",
        "Kategorie oder Titel angeben",
        "Enter a category or a title",
        "Speichern fehlgeschlagen",
        "Saving failed",
        "Gespeichert",
        "Saved",
        "Diesen Eintrag wirklich löschen?",
        "Really delete this entry?",
        "Löschen fehlgeschlagen",
        "Deleting failed",
        "Gelöscht",
        "Deleted",
    };
    RegisterTranslations(pairs);
}

} // namespace kx
