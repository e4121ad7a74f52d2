// The vehicle editor's actions: validating and saving the form, archiving or restoring and deleting
// the stored vehicle.

#include "catalog/App.h"
#include "catalog/VehicleRules.h"
#include "core/Clock.h"
#include "core/Errors.h"
#include "core/Ident.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "logic/VehicleSave.h"
#include "pages/vehicles/VehicleEdit.h"
#include "ui/FormCheck.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Routines.h"

#include <algorithm>
#include <exception>

namespace kx {

namespace {

// The closing steps of an action run on a later turn, after its click handler returned: the shell
// outlives the page, whose closing is skipped when it is gone by then.
void FinishLater(TKXPage* page, std::function<void(IKXShell&)> close, QString toast) {
    IKXShell* shell = page->Shell();
    QPointer<TKXPage> guard(page);
    QueueToMain(nullptr, [shell, guard, close = std::move(close), toast = std::move(toast)] {
        if (shell && guard)
            close(*shell);
        if (shell)
            shell->Toast(toast, false);
    });
}

} // namespace

// ---- validation ----

void TKXVehicleEditPage::MarkInvalid(TValidation& state, TKXField* field, const QString& message) {
    state.Ok = false;
    if (field)
        field->SetError(message);
}

bool TKXVehicleEditPage::ValidateFields() {
    TValidation state;
    const TKXMissingFields missing =
        MissingFields(FV->VehicleTypeId, FV->Name, FV->PlateTypeId, FV->SeasonFrom, FV->SeasonTo);
    if (missing.Contains(mfType))
        MarkInvalid(state, FTypeField, Tr("Bitte die Fahrzeugart wählen."));
    if (missing.Contains(mfName))
        MarkInvalid(state, FNameField, Tr("Bitte einen Namen eingeben."));
    if (missing.Contains(mfSeason))
        MarkInvalid(state, FSeasonFromField, Tr("Bitte beide Saisonmonate wählen."));
    // The field's text is checked, not BuildYear, which keeps its last good value.
    if (FYearField && !FYearField->Text().isEmpty()) {
        bool number = false;
        const int year = FYearField->Text().toInt(&number);
        if (!number || !IsPlausibleYear(year, KNoDate))
            MarkInvalid(state, FYearField, Tr("Bitte ein Jahr wie 2021 eingeben"));
    }
    if (FIdentField && !FV->Ident.trimmed().isEmpty()) {
        const bool old = FV->BuildYear >= 1 && FV->BuildYear <= 1980;
        if (!CheckIdent(FV->Ident, FV->IdentType, old, TKXClock::Today()).Errors.isEmpty())
            MarkInvalid(state, FIdentField, Tr("Nummer ungültig"));
    }
    if (FLastInspField && FV->LastInspection > KNoDate && FV->LastInspection > TKXClock::Today())
        MarkInvalid(state, FLastInspField, Tr("Das Datum liegt in der Zukunft."));
    if (MarkBadNumbers(Body()))
        state.Ok = false;
    return state.Ok;
}

// ---- saving ----

void TKXVehicleEditPage::SaveClick() {
    RunGuarded(this, "save vehicle", [this] { Save(); });
}

void TKXVehicleEditPage::Save() {
    if (FSaving || !FV || FNotFound)
        return;
    if (!ValidateFields()) {
        RefuseSave(*this);
        return;
    }
    FSaving = true;
    FailAs("Speichern fehlgeschlagen: %1", [&] {
        try {
            StoreVehicle();
        } catch (...) {
            FSaving = false;
            throw;
        }
        if (FIsNew)
            TKXApp::Current().SetCurrentVehicleId(FV->Id);
    });
    ClearDirty();
    // FSaving stays set: the page closes on the next turn and takes no second save before.
    FinishLater(
        this, [](IKXShell& shell) { shell.Pop(); }, Tr("Gespeichert"));
}

// Writes the vehicle, its counters and tanks as one use case on copies, so that a failure leaves
// neither a vehicle without its main counter in the database nor ids of unstored rows in the form.
void TKXVehicleEditPage::StoreVehicle() {
    TKXVehicle vehicle = *FV;
    vehicle.Name = vehicle.Name.trimmed();
    vehicle.Plate = CollapseSpaces(vehicle.Plate);
    vehicle.Ident = NormalizeIdent(vehicle.Ident);
    // HSN and TSN are stored trimmed with their letters a to z in upper case.
    vehicle.Hsn = AsciiUpper(vehicle.Hsn.trimmed());
    vehicle.Tsn = AsciiUpper(vehicle.Tsn.trimmed());
    if (!IsSeasonPlate(vehicle.PlateTypeId)) {
        vehicle.SeasonFrom = 0;
        vehicle.SeasonTo = 0;
    }
    const TKXCounter& main = MainCounter();
    const TKXVehicleFields mask = VehicleFieldMask(vehicle.VehicleTypeId, Tank1EnergyId(), vehicle.Country,
                                                   vehicle.PlateTypeId, main.Kind);
    if (!mask.Contains(vfRental))
        vehicle.RentalSelf = false;
    if (!vehicle.RentalSelf)
        vehicle.RentalLongTerm = false;
    if (!mask.Contains(vfAmbulance))
        vehicle.Ambulance = false;
    if (!mask.Contains(vfAtReplacementPlate))
        vehicle.AtReplacementPlate = false;
    if (!mask.Contains(vfLastInspection))
        vehicle.LastInspection = KNoDate;

    TKXVehicleParts parts;
    parts.Vehicle = vehicle;
    parts.PlaceLast = FIsNew;
    for (const std::shared_ptr<TKXCounter>& counter : FCounters) {
        if (counter.get() == &main)
            parts.MainCounter = parts.Counters.size();
        parts.Counters.push_back(*counter);
    }
    for (const std::shared_ptr<TKXTank>& tank : FTanks)
        parts.Tanks.push_back(*tank);
    SaveVehicle(TKXApp::Current(), parts);

    *FV = parts.Vehicle;
    for (size_t i = 0; i < parts.Counters.size(); ++i)
        *FCounters[i] = parts.Counters[i];
    std::vector<std::shared_ptr<TKXTank>> stored;
    for (size_t i = 0; i < parts.Tanks.size(); ++i)
        if (!IsEmptyTank(parts.Tanks[i])) {
            *FTanks[i] = parts.Tanks[i];
            stored.push_back(FTanks[i]);
        }
    FTanks = std::move(stored);
    // The photos' rows join the stored vehicle; their files are already in place.
    if (FPhotoPending)
        FPhotoPending->Commit(otVehicle, FV->Id);
}

// ---- archiving and deleting ----

void TKXVehicleEditPage::ArchiveClick() {
    if (FIsNew || !FV || FNotFound || FV->Id.isEmpty())
        return;
    bool found = false;
    bool archived = false;
    FailAs("Speichern fehlgeschlagen: %1", [&] {
        // The stored vehicle turns over, not the form: edits not saved go with the page.
        const std::optional<bool> now = ToggleVehicleArchived(TKXApp::Current(), FV->Id);
        found = now.has_value();
        archived = now.value_or(false);
    });
    if (!found)
        return;
    ClearDirty();
    FinishLater(
        this, [](IKXShell& shell) { shell.Pop(); },
        archived ? Tr("Fahrzeug archiviert") : Tr("Fahrzeug wiederhergestellt"));
}

void TKXVehicleEditPage::DeleteClick() {
    if (FIsNew || !FV || FNotFound || FV->Id.isEmpty() || !Shell())
        return;
    const QString id = FV->Id;
    QPointer<TKXVehicleEditPage> self(this);
    Shell()->Confirm(
        Tr("Fahrzeug „%1“ löschen? Seine Einträge und Fristen werden nicht mehr angezeigt.").arg(FV->Name),
        [self, id] {
            if (!self)
                return;
            RunGuarded(self, "delete vehicle", [&] {
                FailAs("Löschen fehlgeschlagen: %1", [&] { DeleteVehicle(TKXApp::Current(), id); });
                self->ClearDirty();
                FinishLater(
                    self, [](IKXShell& shell) { shell.Navigate(QStringLiteral("vehicles"), {}); },
                    Tr("Fahrzeug gelöscht"));
            });
        });
}

} // namespace kx
