// The vehicle editor's type card with its quick tiles and the defaults a type brings, the make and
// the automatic name, the power suffix, the counters and tanks, and the identification card.

#include "catalog/App.h"
#include "catalog/Catalog.h"
#include "catalog/VehicleGroups.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "pages/vehicles/VehicleEdit.h"
#include "pages/vehicles/VehicleEditLook.h"
#include "ui/CatalogChoices.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"

#include <QLineEdit>
#include <algorithm>
#include <optional>

namespace kx {

using Look = TKXVehicleEditLook;

namespace {

// Key of the make entry for free input. It is no catalog id and must not reach FV->MakeId;
// MakeChosen turns it into FMakeOwn.
const QString KOwnMake = QStringLiteral("*own");

// Tells keys that name no vehicle type: blank ones and the group headings, whose ids start with
// "vg." in either case. " VG.x" is such a group; a key that merely contains "vg." further on is
// not.
bool IsGroupOrNothing(const QString& key) {
    return key.trimmed().isEmpty() || key.trimmed().startsWith(QLatin1String("vg."), Qt::CaseInsensitive);
}

// The first item of a catalog (hidden ones included, German names, no scope) with that id.
std::optional<TKXCatalogItem> FindItem(const QString& catalog, const QString& id) {
    for (TKXCatalogItem& item : TKXApp::Current().Catalog().Items(catalog, {}, {}, true, false))
        if (item.Id == id)
            return std::move(item);
    return std::nullopt;
}

// The electric energy of a tank that still has the litre unit is measured in kWh.
TKXEnergyUnit DisplayUnit(const TKXTank* tank) {
    // Without a tank the litre is shown, matching EnergyUnitOf for an empty energy. The unit found
    // here is for labels; the tank's own EnergyUnit is left as it is.
    if (!tank)
        return euLiter;
    if (tank->EnergyUnit == euLiter && IsElectricEnergy(tank->EnergyId))
        return euKWh;
    return tank->EnergyUnit;
}

} // namespace

// ---- defaults ----

TKXTypeDefaults TKXVehicleEditPage::TypeDefaultsOf(const QString& typeId) {
    // Starts from the defaults of an empty text, which is also the answer for an id the catalog
    // does not know. No type at all differs from that in one point: its counter is set to
    // kilometres.
    TKXTypeDefaults defaults = ParseTypeDefaults({});
    if (typeId.isEmpty()) {
        defaults.Counter = ckKm;
        return defaults;
    }
    if (const std::optional<TKXCatalogItem> item = FindItem(QStringLiteral("vehicle_type"), typeId))
        return ParseTypeDefaults(item->Defaults);
    return defaults;
}

// The catalog entry decides the unit. An energy without an entry still gets a usable one: kWh if
// its id is known as electric, otherwise litres.
TKXEnergyUnit TKXVehicleEditPage::EnergyUnitOf(const QString& energyId) {
    if (energyId.isEmpty())
        return euLiter;
    if (const std::optional<TKXCatalogItem> item = FindItem(QStringLiteral("energy"), energyId))
        return EnergyUnitOfDefaults(item->Defaults);
    return IsElectricEnergy(energyId) ? euKWh : euLiter;
}

// Moves the form from the old type's defaults to those of the new one. The KeepEdited functions
// receive the current value with both defaults, so that a value the user changed can be told from
// one the old type brought. The caller queues the rebuild that shows the result.
void TKXVehicleEditPage::ApplyVehicleType(const QString& typeId) {
    const TKXTypeDefaults next = TypeDefaultsOf(typeId);
    // A reference to the member, not a copy: FTypeDefaults may be replaced only after the last use
    // of prev, or the comparisons would see the new defaults on both sides.
    const TKXTypeDefaults& prev = FTypeDefaults;
    FV->PlateTypeId = KeepEditedValue(FV->PlateTypeId, prev.PlateTypeId, next.PlateTypeId);
    FV->EgClass = KeepEditedValue(FV->EgClass, prev.EgClassId, next.EgClassId);
    // A type without an energy does not create a tank. An existing tank is still adjusted, so that
    // the old type's energy does not simply remain.
    if (Tank1() || !next.EnergyId.isEmpty()) {
        TKXTank& tank = EnsureTank1();
        tank.EnergyId = KeepEditedValue(tank.EnergyId, prev.EnergyId, next.EnergyId);
        // Derived from the energy that resulted above, whether kept or replaced, so that energy
        // and unit stay a pair.
        tank.EnergyUnit = EnergyUnitOf(tank.EnergyId);
    }
    // Once entries were recorded against the counter its kind is fixed.
    if (FIsNew || !FHasEntries) {
        // If FCounters is still empty, the counter is created here with the kind from
        // FTypeDefaults. As that still holds the old defaults, the new counter starts out as an
        // unedited value.
        TKXCounter& main = MainCounter();
        // The last argument treats the kind as chosen by hand when the user picked it or when the
        // vehicle was stored before.
        main.Kind = KeepEditedKind(main.Kind, prev.Counter, next.Counter, FMainKindSet || !FIsNew);
    }
    // The kind of number follows the type just as long as no number is entered; after that it
    // belongs to the number.
    if (FV->Ident.isEmpty())
        FV->IdentType = DefaultIdentType(typeId);
    // Must run before VehicleTypeId is overwritten below, as it compares the old type's group with
    // the new one. A body type survives a change within a group and is cleared when the group
    // changes.
    if (!FV->BodyType.isEmpty() && VehicleGroupOf(typeId) != VehicleGroupOf(FV->VehicleTypeId))
        FV->BodyType.clear();
    FV->VehicleTypeId = typeId;
    FTypeDefaults = next;
}

// ---- type card ----

void TKXVehicleEditPage::BuildTypeCard() {
    QWidget* card = AddCard(Tr("Fahrzeugart"));
    TKXGrid* grid = FieldGrid(card);
    FTypeField = TKXKit::ChoiceField(grid, Tr("Fahrzeugart"));
    FTypeField->SetRequired(true);
    LoadCatalogChoices(*FTypeField, QStringLiteral("vehicle_type"), {}, {}, true);
    const QString& current = FV->VehicleTypeId;
    // A stored type may be missing from the loaded choices. It is added so that the field can show
    // it and the user is not forced to pick another one.
    if (!current.isEmpty() && std::none_of(FTypeField->Items().begin(), FTypeField->Items().end(),
                                           [&](const TKXChoiceItem& item) { return item.Key == current; }))
        FTypeField->AddItem(current, CatalogItemText(current));
    FTypeField->SetKey(current);
    TKXChoiceField* field = FTypeField;
    OnChange(field, this, [this, field](QObject*) { TypeChosen(field->Key()); });
    // The tiles are a shortcut for the first choice. Once a type is set, the rebuild brings this
    // card up without them.
    if (current.isEmpty()) {
        BuildTypeTiles(card);
        return;
    }
    if (!FIsNew)
        TKXKit::Text(card,
                     Tr("Beim Wechsel der Art werden nur leere oder noch unveränderte Vorgaben angepasst."),
                     Look::Hint);
}

void TKXVehicleEditPage::BuildTypeTiles(QWidget* card) {
    TKXGrid* tiles = TKXKit::Grid(card, Look::TileMinCol, TKXMaxColumns(Look::TileCols), Look::TileGap);
    for (const TKXTypeTile& each : TypeTiles()) {
        auto* tile = new TKXRectangle(tiles);
        tile->SetHeight(Look::TileHeight);
        tile->SetFill(TKXTheme::HoverFill);
        tile->SetStroke(TKXTheme::Border);
        tile->SetStrokeThickness(TKXTheme::CardStroke);
        tile->SetCorners(TKXCornerRadii(Look::TileRadius));
        tile->setCursor(Qt::PointingHandCursor);
        TKXIcon* icon = CreateIcon(tile, TKXKit::VehicleIcon(QString::fromLatin1(each.Key)), TKXTheme::Accent,
                                   Look::TileGlyph);
        icon->SetAlign(alTop);
        icon->SetMargins(TKXMargins(0, Look::TileGlyphTop, 0, 0));
        auto* name = new TKXLabel(tile);
        name->SetStyle(Look::TileName);
        name->SetHAlign(taCenter);
        name->SetTrimming(ttCharacter);
        name->SetText(each.Name());
        name->SetHeight(Look::TileNameHeight);
        name->SetAlign(alBottom);
        name->SetMargins(TKXMargins(4, 0, 4, Look::TileNameBottom));
        // An own copy for the callback, which runs long after the loop has ended.
        const QString key = QString::fromLatin1(each.Key);
        OnClick(tile, this, [this, key](QObject*) { TypeTileClick(key); });
    }
}

// Handles a choice from the list, which also contains group headings. A heading is refused: the
// field goes back to the type in FV, so display and data agree, and then shows the error. Nothing
// else changes and no rebuild is queued.
void TKXVehicleEditPage::TypeChosen(const QString& key) {
    if (IsGroupOrNothing(key)) {
        if (FTypeField) {
            FTypeField->SetKey(FV->VehicleTypeId);
            FTypeField->SetError(Tr("Bitte eine Fahrzeugart wählen, nicht die Gruppe."));
        }
        return;
    }
    ApplyVehicleType(key);
    QueueRebuild();
}

// The tiles are plain rectangles and not input fields, so the form is marked as changed here. The
// keys come from TypeTiles and skip the group test of TypeChosen.
void TKXVehicleEditPage::TypeTileClick(const QString& typeId) {
    ApplyVehicleType(typeId);
    MarkDirty();
    QueueRebuild();
}

// ---- make, name and power ----

QString TKXVehicleEditPage::MakeName() const {
    // The catalog make takes precedence; the free text counts only while MakeId is empty.
    return FV->MakeId.isEmpty() ? FV->MakeText : CatalogItemText(FV->MakeId);
}

// Keeps at most one source of the make: own input empties MakeId, and a catalog make empties
// MakeText. Both are settled before the name suggestion is refreshed, since that reads them.
void TKXVehicleEditPage::MakeChosen(const QString& key) {
    const bool was = FMakeOwn;
    FMakeOwn = key == KOwnMake;
    if (FMakeOwn) {
        FV->MakeId.clear();
    } else {
        FV->MakeId = key;
        FV->MakeText.clear();
    }
    RefreshNameSuggestion();
    // The free text field exists only in own mode, so a rebuild is needed when the mode flips.
    // Going from one catalog make to another leaves the form standing.
    if (FMakeOwn != was)
        QueueRebuild();
}

// Passes the previous suggestion along with the name, so that a name still equal to it can follow
// make and model while a typed one is kept.
void TKXVehicleEditPage::RefreshNameSuggestion() {
    const QString suggestion = JoinMakeModel(MakeName(), FV->ModelText);
    const QString name = KeepEditedName(FV->Name, FNameSuggestion, suggestion);
    // Recorded even if the name stays as it is, because the next call must compare with the latest
    // suggestion.
    FNameSuggestion = suggestion;
    if (name == FV->Name)
        return;
    FV->Name = name;
    if (FNameField && FNameField->Text() != name)
        FNameField->SetText(name);
}

void TKXVehicleEditPage::UpdatePowerSuffix() {
    if (FPowerField)
        FPowerField->SetSuffix(PowerSuffix(FV->PowerKw));
}

// ---- counters and tanks ----

TKXCounter& TKXVehicleEditPage::MainCounter() {
    // Looks in three steps: the id stored in the vehicle, the IsMain flag, then the first counter.
    // Only an empty list gets a new one, so there is always a counter to return. The reference
    // stays valid while FCounters holds that counter, even if the list grows, because the list
    // stores pointers.
    if (FV && !FV->MainCounterId.isEmpty())
        for (const std::shared_ptr<TKXCounter>& counter : FCounters)
            if (counter->Id == FV->MainCounterId)
                return *counter;
    for (const std::shared_ptr<TKXCounter>& counter : FCounters)
        if (counter->IsMain)
            return *counter;
    if (FCounters.empty()) {
        auto counter = std::make_shared<TKXCounter>();
        counter->IsMain = true;
        counter->Kind = FTypeDefaults.Counter;
        FCounters.push_back(std::move(counter));
    }
    return *FCounters.front();
}

// Returns null for a vehicle without a tank numbered 1. FTanks keeps the ownership, so the pointer
// must not outlive the entry.
TKXTank* TKXVehicleEditPage::Tank1() const {
    for (const std::shared_ptr<TKXTank>& tank : FTanks)
        if (tank->Nr == 1)
            return tank.get();
    return nullptr;
}

TKXTank& TKXVehicleEditPage::EnsureTank1() {
    if (TKXTank* tank = Tank1())
        return *tank;
    auto tank = std::make_shared<TKXTank>();
    tank->Nr = 1;
    if (FV)
        tank->VehicleId = FV->Id;
    // Placed in front of the tanks that may already be there with higher numbers. The local
    // pointer and the list share the same object, so the returned reference stays valid after the
    // function ends.
    FTanks.insert(FTanks.begin(), tank);
    return *tank;
}

QString TKXVehicleEditPage::Tank1EnergyId() const {
    const TKXTank* tank = Tank1();
    return tank ? tank->EnergyId : QString();
}

// Showing the fields creates no tank; that happens when an energy or a capacity is entered. The
// callbacks therefore call EnsureTank1 anew instead of holding the pointer read below, which can
// be null.
void TKXVehicleEditPage::BuildTank1(QWidget* grid) {
    CatF(grid, Tr("Energie (Tank 1)"), QStringLiteral("energy"), Tank1EnergyId(), [this](const QString& key) {
        TKXTank& tank = EnsureTank1();
        tank.EnergyId = key;
        tank.EnergyUnit = EnergyUnitOf(key);
        QueueRebuild();
    });
    const TKXTank* tank = Tank1();
    NumF(
        grid, Tr("Tankinhalt"), EnergyUnitText(DisplayUnit(tank)), 1,
        [this](double capacity) { EnsureTank1().Capacity = capacity; }, tank ? tank->Capacity : 0);
}

void TKXVehicleEditPage::BuildCountersCard() {
    QWidget* card = AddCard(Tr("Zähler & Tanks"));
    const TKXCounter& main = MainCounter();
    // The same condition as in ApplyVehicleType: with entries recorded for a stored vehicle, the
    // kind can be changed neither by hand nor through the type.
    if (FIsNew || !FHasEntries) {
        TKXKit::Text(card, Tr("Hauptzähler"), Look::KindLabel);
        auto* kinds = new TKXSegmented(card);
        kinds->Add(QStringLiteral("km"), Tr("Kilometer"), QStringLiteral("route"));
        kinds->Add(QStringLiteral("h"), Tr("Betriebsstunden"), QStringLiteral("clock"));
        kinds->Add(QStringLiteral("mi"), Tr("Meilen"));
        kinds->Add(QStringLiteral("none"), Tr("ohne Zähler"));
        kinds->SetSelected(CounterKindKey(main.Kind));
        OnChange(kinds, this, [this, kinds](QObject*) { CounterKindChosen(kinds->Selected()); });
    } else {
        TKXKit::Text(
            card, Tr("Hauptzähler: %1 (Art fest, da schon Einträge erfasst)").arg(CounterKindName(main.Kind)),
            Look::KindFixed);
    }
    TKXGrid* grid = FieldGrid(card);
    if (main.Kind != ckNone)
        NumF(
            grid, Tr("Zählerstand zu Beginn"), CounterUnitText(main.Kind), 1,
            [this](double value) { MainCounter().StartValue = value; }, main.StartValue);
    // Compares addresses and not the IsMain flag, because MainCounter may have settled on a
    // counter without it. That counter would otherwise appear twice.
    for (const std::shared_ptr<TKXCounter>& counter : FCounters)
        if (counter.get() != &main)
            BindCounter(grid, counter);
    for (const std::shared_ptr<TKXTank>& tank : FTanks)
        if (tank->Nr != 1)
            BindTank(grid, tank);
}

void TKXVehicleEditPage::CounterKindChosen(const QString& key) {
    MainCounter().Kind = CounterKindFromText(key);
    // Tells ApplyVehicleType that this kind is the user's choice, so that a later change of type
    // can respect it.
    FMainKindSet = true;
    QueueRebuild();
}

// The callbacks hold the shared pointer, so the counter lives at least as long as its fields. The
// label is fixed while building and does not follow the name being typed.
void TKXVehicleEditPage::BindCounter(QWidget* parent, const std::shared_ptr<TKXCounter>& counter) {
    const QString label = counter->Name.isEmpty() ? CounterKindName(counter->Kind) : counter->Name;
    TKXTextField* name = TextF(
        parent, Tr("Weiterer Zähler: %1").arg(label), counter->Name,
        [counter](const QString& text) { counter->Name = text; }, false);
    name->Edit()->setPlaceholderText(CounterKindName(counter->Kind));
    if (counter->Kind != ckNone)
        NumF(
            parent, Tr("Startwert %1").arg(label), CounterUnitText(counter->Kind), 1,
            [counter](double value) { counter->StartValue = value; }, counter->StartValue);
}

// Edits a further tank in place. A new energy needs a rebuild, because the capacity field's unit
// is chosen when it is created: going from a fuel in litres to electricity turns its label into
// kWh.
void TKXVehicleEditPage::BindTank(QWidget* parent, const std::shared_ptr<TKXTank>& tank) {
    CatF(parent, Tr("Energie (Tank %1)").arg(tank->Nr), QStringLiteral("energy"), tank->EnergyId,
         [this, tank](const QString& key) {
             tank->EnergyId = key;
             tank->EnergyUnit = EnergyUnitOf(key);
             QueueRebuild();
         });
    NumF(
        parent, Tr("Tankinhalt (Tank %1)").arg(tank->Nr), EnergyUnitText(DisplayUnit(tank.get())), 1,
        [tank](double capacity) { tank->Capacity = capacity; }, tank->Capacity);
}

// ---- identification ----

void TKXVehicleEditPage::BuildIdentCard() {
    QWidget* card = AddCard(Tr("Identifikation"));
    auto* kinds = new TKXSegmented(card);
    kinds->Add(QStringLiteral("0"), QStringLiteral("FIN"));
    kinds->Add(QStringLiteral("1"), QStringLiteral("PIN"));
    kinds->Add(QStringLiteral("2"), Tr("Seriennummer"));
    kinds->Add(QStringLiteral("3"), QStringLiteral("HIN"));
    // The keys above are the numeric values of TKXIdentType, which IdentKindChosen converts back.
    // Reordering that enumeration would shift the meaning of the segments.
    kinds->SetSelected(QString::number(static_cast<int>(FV->IdentType)));
    OnChange(kinds, this, [this, kinds](QObject*) { IdentKindChosen(kinds->Selected()); });
    TKXGrid* grid = FieldGrid(card);
    FIdentField = TextF(
        grid, Tr("Identnummer"), FV->Ident,
        [this](const QString& text) {
            FV->Ident = text;
            UpdateIdentHint();
        },
        true);
    FIdentField->Edit()->setMaxLength(40);
    FIdentHint = TKXKit::Text(card, {}, Look::Hint);
    // Has to come after both members are assigned, as UpdateIdentHint returns at once when either
    // is missing. This first call fills the hint for a number already stored.
    UpdateIdentHint();
}

void TKXVehicleEditPage::IdentKindChosen(const QString& key) {
    const int ordinal = key.toInt(); // 0 for a key that is no number
    // The range is checked before the cast, so that FV never receives a value outside the
    // enumeration; a number beyond itHIN becomes itFIN.
    FV->IdentType = ordinal >= itFIN && ordinal <= itHIN ? static_cast<TKXIdentType>(ordinal) : itFIN;
    UpdateIdentHint();
}

// Runs whenever the number, its kind or the build year changes. The year field can report a change
// while the identification card does not exist, hence the guard. Error, colour and text are set on
// every run, so what an earlier number left behind is replaced.
void TKXVehicleEditPage::UpdateIdentHint() {
    if (!FIdentField || !FIdentHint)
        return;
    const TKXIdentHint hint = IdentHintOf(*FV);
    FIdentField->SetError(hint.FieldError);
    FIdentHint->SetColor(hint.IsError ? TKXTheme::ErrorText : TKXTheme::TextMuted);
    FIdentHint->SetText(hint.Text);
}

} // namespace kx
