/*
 * Builds the form that creates or changes one vehicle. The first build loads the vehicle with its
 * counters and tanks into the page, or prepares a new one; later builds draw the controls again
 * from that state. The field factories show a value and hand accepted input to a setter, while
 * page-level pointers let other routines reach certain fields of the current build. Until a type
 * is chosen the form ends after the type card, because the type helps decide which fields appear.
 */
#include "pages/vehicles/VehicleEdit.h"

#include "catalog/App.h"
#include "catalog/Catalog.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Ident.h"
#include "core/Lang.h"
#include "pages/vehicles/VehicleEditLook.h"
#include "ui/CatalogChoices.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace kx {

using Look = TKXVehicleEditLook;

namespace {

const QString KNew = QStringLiteral("new");
const QString KEditSep = QStringLiteral(" · ");

QString IdentKindHint(TKXIdentType kind) {
    switch (kind) {
    case itPIN:
        return Tr("Produktidentnummer, meist 17 Zeichen (Typschild).");
    case itSerial:
        return Tr("Seriennummer vom Typschild.");
    case itHIN:
        return Tr("Rumpf-Identnummer, 12 bis 15 Zeichen.");
    case itFIN:
    default:
        return Tr("17 Zeichen, steht im Fahrzeugschein unter E.");
    }
}

// The list must not be empty, as front() and back() need an element. Its last entry is taken for
// the later year, so it has to ascend: 1995 and 2025 read "2025 oder 1995". Of three or more years
// only the two ends are named.
QString ModelYearText(const std::vector<int>& years) {
    if (years.size() == 1)
        return Tr("Modelljahr laut FIN: %1").arg(years.front());
    // The later candidate first: it is the likelier one for a vehicle still on the road.
    return Tr("Modelljahr laut FIN: %1 oder %2 (nicht unbedingt das Baujahr)")
        .arg(years.back())
        .arg(years.front());
}

} // namespace

// ---- decisions without widgets ----

const std::vector<TKXTypeTile>& TypeTiles() {
    static const std::vector<TKXTypeTile> tiles = {
        {"vt.car", "Pkw", "Car"},
        {"vt.motorcycle", "Motorrad", "Motorcycle"},
        {"vt.escooter", "E-Scooter", "E-scooter"},
        {"vt.van", "Transporter", "Van"},
        {"vt.truck_medium", "Lkw", "Truck"},
        {"vt.trailer", "Anhänger", "Trailer"},
        {"vt.tractor", "Traktor", "Tractor"},
        {"vt.combine", "Mähdrescher", "Combine"},
        {"vt.excavator", "Bagger", "Excavator"},
        {"vt.forklift", "Stapler", "Forklift"},
        {"vt.boat", "Boot", "Boat"},
        {"vt.other", "Sonstiges", "Other"},
    };
    return tiles;
}

QString TKXTypeTile::Name() const {
    return QString::fromUtf8(IsEnglish() ? English : German);
}

// Works in stages: without a number it tells where to find one, an unfinished FIN gets only the
// count of missing characters, and otherwise the findings of the check are joined into one line.
// The two early returns leave IsError and FieldError at their defaults, so the field shows no
// error there.
TKXIdentHint IdentHintOf(const TKXVehicle& vehicle) {
    TKXIdentHint hint;
    if (vehicle.Ident.trimmed().isEmpty()) {
        hint.Text = IdentKindHint(vehicle.IdentType);
        return hint;
    }
    // The lower bound keeps an unset year of 0 from counting as old: 1975 and 1980 are old, 0 and
    // 1981 are not. An old vehicle skips the count of missing characters below, since its number
    // may be shorter than 17.
    const bool old = vehicle.BuildYear >= 1 && vehicle.BuildYear <= 1980;
    const TKXIdentCheck check = CheckIdent(vehicle.Ident, vehicle.IdentType, old, TKXClock::Today());
    const qsizetype length = check.Normalized.size();
    // Counts the normalized number, not the raw text: with 11 characters the line says that 6 are
    // missing. From 17 on the result of the check is shown.
    if (vehicle.IdentType == itFIN && !old && length <= 16) {
        // A number still being typed is not judged yet.
        hint.Text = Tr("Noch %1 von 17 Zeichen.").arg(17 - length);
        return hint;
    }
    QStringList messages;
    if (!check.Errors.isEmpty()) {
        hint.FieldError = Tr("Nummer ungültig");
        hint.IsError = true;
        messages << Tr(check.Errors.front());
    }
    if (!check.ManufacturerHint.isEmpty())
        messages << Tr("Hersteller laut Nummer: %1").arg(Tr(check.ManufacturerHint));
    if (check.CheckDigit == cdOk)
        messages << Tr("Prüfziffer stimmt");
    if (!check.ModelYears.empty())
        messages << ModelYearText(check.ModelYears);
    for (const QString& warning : check.Warnings)
        messages << Tr(warning);
    if (messages.isEmpty())
        messages << Tr("Nummer plausibel.");
    hint.Text = messages.join(KEditSep);
    return hint;
}

// A power of 0 or less counts as not entered and gets the bare unit. 110 kW is about 149.6 PS and
// gives "kW · 150 PS"; the kW figure itself stays in the field, so the suffix starts with the
// unit.
QString PowerSuffix(double kw) {
    if (kw <= 0)
        return QStringLiteral("kW");
    return QStringLiteral("kW · ") + FormatDecimal(0, std::nearbyint(KwToPs(kw))) + QStringLiteral(" ") +
           Tr("PS");
}

QString CounterKindKey(TKXCounterKind kind) {
    switch (kind) {
    case ckMiles:
        return QStringLiteral("mi");
    case ckHours:
        return QStringLiteral("h");
    case ckNone:
        return QStringLiteral("none");
    case ckKm:
    default:
        return QStringLiteral("km");
    }
}

// ---- the page frame ----

TKXVehicleEditPage::TKXVehicleEditPage(QWidget* parent) : TKXPage(parent) {}

TKXVehicleEditPage::~TKXVehicleEditPage() = default;

// Decides from the parameter rather than from FIsNew, which is set only when the data is loaded,
// so the title is right before the first build too.
QString TKXVehicleEditPage::Title() const {
    return Param() == KNew || Param().isEmpty() ? Tr("Neues Fahrzeug") : Tr("Fahrzeug bearbeiten");
}

QString TKXVehicleEditPage::Subtitle() const {
    return !FV || FIsNew ? Tr("Fahrzeuge") : FV->Name;
}

void TKXVehicleEditPage::DataChanged() {}

void TKXVehicleEditPage::QueueRebuild() {
    // Dropped when the page is closed before its turn comes.
    QueueToMain(this, [this] { Rebuild(); });
}

// Must run once per page: it appends to FCounters and FTanks without clearing them, so a second
// run would double the entries and replace the edited vehicle. When it sets FNotFound, FV may be
// null, so BuildContent has to test the flag before it builds the cards.
void TKXVehicleEditPage::LoadData() {
    FIsNew = Param() == KNew || Param().isEmpty();
    TKXApp& app = TKXApp::Current();
    if (FIsNew) {
        FV = std::make_unique<TKXVehicle>();
        FV->Country = app.Country();
        // A new vehicle starts with one main counter in kilometres, so there is a counter before a
        // type is picked. FMainKindSet stays false here, while a loaded vehicle sets it, which
        // tells a preset kind from a stored one.
        auto counter = std::make_shared<TKXCounter>();
        counter->IsMain = true;
        counter->Kind = ckKm;
        FCounters.push_back(std::move(counter));
        FTypeDefaults = TypeDefaultsOf({});
        FTypeDefaults.Counter = ckKm;
        FMainKindSet = false;
        return;
    }
    std::optional<TKXVehicle> loaded = app.Repo().LoadVehicle(Param());
    if (!loaded) {
        FNotFound = true;
        return;
    }
    FV = std::make_unique<TKXVehicle>(std::move(*loaded));
    if (FV->Deleted) {
        FNotFound = true;
        return;
    }
    for (TKXCounter& counter : app.Repo().CountersOf(FV->Id))
        FCounters.push_back(std::make_shared<TKXCounter>(std::move(counter)));
    for (TKXTank& tank : app.Repo().TanksOf(FV->Id))
        FTanks.push_back(std::make_shared<TKXTank>(std::move(tank)));
    FHasEntries = app.Repo().EntryCount(FV->Id) > 0;
    FTypeDefaults = TypeDefaultsOf(FV->VehicleTypeId);
    FMainKindSet = true;
    FMakeOwn = FV->MakeId.isEmpty() && !FV->MakeText.isEmpty();
    // Needs FV and its make filled first. The suggestion is kept apart from the stored name, which
    // stays unchanged here; comparing the two can tell whether the name is still the automatic
    // one.
    FNameSuggestion = JoinMakeModel(MakeName(), FV->ModelText);
}

void TKXVehicleEditPage::BuildContent() {
    FTrackChanges = true;
    if (!FLoaded) {
        FLoaded = true;
        LoadData();
    }
    ClearHeaderActions();
    // Some of these controls are missing from some builds, so the pointers are cleared first. One
    // left from the previous build could otherwise be taken for a control that is now on the page.
    FTypeField = nullptr;
    FNameField = nullptr;
    FIdentField = nullptr;
    FIdentHint = nullptr;
    FYearField = nullptr;
    FSeasonFromField = nullptr;
    FPowerField = nullptr;
    FLastInspField = nullptr;
    if (FNotFound) {
        TKXKit::Empty(Body(), QStringLiteral("car"), Tr("Fahrzeug nicht gefunden"),
                      Tr("Das Fahrzeug wurde gelöscht oder es ist noch keines angelegt."), {}, nullptr);
        return;
    }
    AddHeaderAction(
        QStringLiteral("check"), Tr("Speichern"), [this](QObject*) { SaveClick(); }, TKXTheme::PrimaryButton);
    BuildTypeCard();
    if (FV->VehicleTypeId.isEmpty())
        return;
    // The mask is computed once per build, so a change of type, energy, country, plate type or
    // main counter kind alters the shown fields only with the next build.
    FMask = VehicleFieldMask(FV->VehicleTypeId, Tank1EnergyId(), FV->Country, FV->PlateTypeId,
                             MainCounter().Kind);
    FMotorized = IsMotorizedType(FV->VehicleTypeId);
    BuildGeneral();
    BuildPhotos();
    BuildIdentCard();
    BuildRegistration();
    BuildTechnical();
    BuildDimensions();
    BuildCountersCard();
    BuildPurchase();
    BuildInsurance();
    if (FMask.Contains(vfAgri))
        BuildFarming();
    BuildNotes();
    BuildButtons();
}

void TKXVehicleEditPage::BuildPhotos() {
    // Created once and parented to the page, not to the body, so photos picked for an unsaved
    // vehicle survive a rebuild.
    if (!FPhotoPending)
        FPhotoPending = new TKXPendingAttachments(this);
    TKXAttachmentStrip* strip =
        CreateAttachmentStrip(Body(), Shell(), otVehicle, FV->Id, smPhotos, Tr("Fotos"),
                              QStringLiteral("camera"), {}, true, FPhotoPending, FV->Photo);
    strip->OnTitleChange = [this](const QString& id) { FV->Photo = id; };
    strip->SetEmptyHint(
        Tr("Fotos des Fahrzeugs ablegen – das Titelbild (Stern) erscheint in der Fahrzeugliste und "
           "in den Fahrzeugdaten."));
}

// Archiving and deleting need a stored vehicle, so a new one gets only the save button. On a phone
// that button fills its row and the other two go into a grid of at most two columns below;
// otherwise all three share one row with saving at the right.
void TKXVehicleEditPage::BuildButtons() {
    const bool existing = !FIsNew;
    const QString archiveText = FV->Archived ? Tr("Wiederherstellen") : Tr("Archivieren");
    auto archive = [this](QObject*) { ArchiveClick(); };
    auto remove = [this](QObject*) { DeleteClick(); };
    TKXControl* row = TKXKit::Row(Body(), Look::ButtonRow);
    TKXButton* save = TKXKit::Button(
        row, Tr("Speichern"), TKXTheme::PrimaryButton, [this](QObject*) { SaveClick(); },
        QStringLiteral("check"));
    if (IsMobile()) {
        save->SetAlign(alClient);
        if (!existing)
            return;
        TKXGrid* grid = TKXKit::Grid(Body(), Look::PhoneButtonMinCol, TKXMaxColumns(2), Look::PhoneButtonGap);
        TKXKit::Button(grid, archiveText, TKXTheme::OutlineButton, archive, QStringLiteral("archive"));
        TKXButton* del =
            TKXKit::Button(grid, Tr("Löschen"), TKXTheme::OutlineButton, remove, QStringLiteral("trash"));
        del->CaptionLabel()->SetColor(TKXTheme::ErrorText);
        return;
    }
    save->SetAlign(alRight);
    if (!existing)
        return;
    TKXButton* del =
        TKXKit::Button(row, Tr("Löschen"), TKXTheme::OutlineButton, remove, QStringLiteral("trash"));
    del->SetAlign(alLeft);
    del->CaptionLabel()->SetColor(TKXTheme::ErrorText);
    TKXButton* arch =
        TKXKit::Button(row, archiveText, TKXTheme::OutlineButton, archive, QStringLiteral("archive"));
    arch->SetAlign(alLeft);
    arch->SetMargins(TKXMargins(Look::ButtonGap, 0, 0, 0));
}

// ---- cards and sections ----

QWidget* TKXVehicleEditPage::AddCard(const QString& title) {
    TKXCard* card = TKXKit::Card(Body(), Look::CardPadding, Look::CardGap);
    TKXKit::Text(card, title, Look::CardTitle);
    return card;
}

TKXGrid* TKXVehicleEditPage::FieldGrid(QWidget* parent) {
    return TKXKit::Grid(parent, Look::GridMinCol, TKXMaxColumns(Look::GridCols), Look::GridGap);
}

TKXGrid* TKXVehicleEditPage::AddSection(const QString& title) {
    return FieldGrid(AddCard(title));
}

QString TKXVehicleEditPage::CatalogItemText(const QString& id) {
    if (id.isEmpty())
        return {};
    const QString name = TKXApp::Current().Catalog().ItemName(id, IsEnglish());
    return name.isEmpty() ? id : name;
}

// ---- field factories ----

TKXTextField* TKXVehicleEditPage::TextF(QWidget* parent, const QString& caption, const QString& value,
                                        TSetText setter, bool upper) {
    TKXTextField* field = TKXKit::TextField(parent, caption, value);
    OnChange(field, this, [field, upper, setter = std::move(setter)](QObject*) {
        QLineEdit* edit = field->Edit();
        // setText moves the cursor to the end, so its position is put back; otherwise typing in
        // the middle of a text would continue at its end. Text already in capitals is left alone,
        // which also stops a nested run should setText report a change.
        if (upper && edit->text() != edit->text().toUpper()) {
            const int cursor = edit->cursorPosition();
            edit->setText(edit->text().toUpper());
            edit->setCursorPosition(cursor);
        }
        setter(field->Text());
    });
    return field;
}

TKXNumberField* TKXVehicleEditPage::IntF(QWidget* parent, const QString& caption, const QString& unit,
                                         int value, TSetInt setter) {
    TKXNumberField* field = TKXKit::NumberField(parent, caption, unit, 0);
    if (value != 0)
        field->SetValue(value);
    // Connected after the value is set, so filling the field does not count as an edit; the other
    // factories keep this order. Invalid input never reaches the setter: if 12 was accepted
    // before, the vehicle keeps 12 while the field shows the error.
    OnChange(field, this, [field, setter = std::move(setter)](QObject*) {
        if (!field->IsValid()) {
            field->SetError(Tr("Keine gültige Zahl"));
            return;
        }
        setter(static_cast<int>(std::nearbyint(field->Value()))); // halves to the even neighbour
    });
    return field;
}

TKXNumberField* TKXVehicleEditPage::NumF(QWidget* parent, const QString& caption, const QString& unit,
                                         int decimals, TSetDouble setter, double value) {
    TKXNumberField* field = TKXKit::NumberField(parent, caption, unit, decimals);
    if (value != 0) {
        // A whole value shows without decimals: 110 kW reads "110", not "110,0".
        if (value == std::trunc(value))
            field->SetText(FormatDecimal(0, value));
        else
            field->SetValue(value);
    }
    OnChange(field, this, [field, setter = std::move(setter)](QObject*) {
        if (!field->IsValid()) {
            field->SetError(Tr("Keine gültige Zahl"));
            return;
        }
        setter(field->Value());
    });
    return field;
}

void TKXVehicleEditPage::MoneyF(QWidget* parent, const QString& caption, Currency value, TSetMoney setter) {
    TKXMoneyField* field = TKXKit::MoneyField(parent, caption, 2);
    if (!FV->CurrencyCode.isEmpty())
        field->SetSuffix(CurrencySymbol(FV->CurrencyCode));
    if (value != Currency())
        field->SetValue(value);
    OnChange(field, this, [field, setter = std::move(setter)](QObject*) {
        if (!field->IsValid()) {
            field->SetError(Tr("Kein gültiger Betrag"));
            return;
        }
        setter(field->Value());
    });
}

TKXDateField* TKXVehicleEditPage::DateF(QWidget* parent, const QString& caption, TSetDate setter,
                                        TDate value) {
    TKXDateField* field = TKXKit::DateField(parent, caption, value);
    OnChange(field, this, [field, setter = std::move(setter)](QObject*) { setter(field->Value()); });
    return field;
}

TKXChoiceField* TKXVehicleEditPage::CatF(QWidget* parent, const QString& caption, const QString& catalog,
                                         const QString& value, TSetText setter) {
    TKXChoiceField* field = TKXKit::ChoiceField(parent, caption);
    LoadCatalogChoices(*field, catalog, FV->VehicleTypeId, FV->Id, true);
    if (!value.isEmpty()) {
        // A value the catalog no longer offers (hidden, removed, foreign) stays shown and kept.
        if (std::none_of(field->Items().begin(), field->Items().end(),
                         [&](const TKXChoiceItem& item) { return item.Key == value; }))
            field->AddItem(value, CatalogItemText(value));
        // Comes after the missing item was added, so the key has an entry to select.
        field->SetKey(value);
    }
    OnChange(field, this, [field, setter = std::move(setter)](QObject*) { setter(field->Key()); });
    return field;
}

TKXChoiceField* TKXVehicleEditPage::MonthF(QWidget* parent, const QString& caption, int value,
                                           TSetInt setter) {
    TKXChoiceField* field = TKXKit::ChoiceField(parent, caption);
    for (int month = 1; month <= 12; ++month)
        field->AddItem(QString::number(month), MonthName(month));
    if (value >= 1 && value <= 12)
        field->SetKey(QString::number(value));
    // The key is the month's number as text, so March is "3" and is written back as 3. An empty
    // key converts to 0, which the range test above treats as no month.
    OnChange(field, this, [field, setter = std::move(setter)](QObject*) { setter(field->Key().toInt()); });
    return field;
}

void TKXVehicleEditPage::SwitchF(QWidget* parent, const QString& caption, const QString& hint, bool value,
                                 TSetBool setter) {
    TKXSwitchField* field = TKXKit::SwitchField(parent, caption, hint, value);
    OnChange(field, this, [field, setter = std::move(setter)](QObject*) { setter(field->Checked()); });
}

// ---- registration ----

void RegisterVehicleEditPage() {
    // The factory makes a fresh page each time it is called, so nothing typed into an earlier one
    // carries over.
    RegisterPage(QStringLiteral("vehicle_edit"),
                 [](QWidget* parent) { return new TKXVehicleEditPage(parent); });
}

} // namespace kx
