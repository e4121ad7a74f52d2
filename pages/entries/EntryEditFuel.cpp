// The refuel and charging sections of the entry editor: the refuelling card with energy, farm tank,
// charging place and station, the price card with the linked quantity, unit price and amount, the
// consumption preview, the comparison with the market price and the station price quote.

#include "catalog/App.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "pages/entries/EntryEdit.h"
#include "pages/entries/EntryEditLook.h"
#include "ui/CatalogChoices.h"
#include "ui/kit/Chips.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"

#include <QLineEdit>
#include <QPointer>

namespace kx {

namespace {

// Builds the refuel and charging cards and reacts to their edits. The handlers first bring the
// fields into FEntry with ReadFields, then adjust the entry, and finish with RefreshHints or,
// where captions or the set of fields may change, with QueueRebuild. Quantity, unit price and
// amount are linked through FTriple, which records what was entered last and names the one value
// to be computed from the other two. A station quote arrives later through a callback and joins
// the same path in ApplyQuote, which may fill the unit price and so set off that computation.
const QString KEnergyAc = QStringLiteral("energy.ac");
const QString KEnergyDc = QStringLiteral("energy.dc");

} // namespace

// The entry's own energy decides the unit. While none is set, a charge counts in kWh and a refuel
// in litres, so captions and hints have a unit from the start.
TKXEnergyUnit TKXEntryEditPage::UnitOfEntry() const {
    if (!FEntry->Fuel.EnergyId.isEmpty())
        return FInfo.UnitOf(FEntry->Fuel.EnergyId);
    return FCharge ? euKWh : euLiter;
}

void TKXEntryEditPage::BuildFuelSections() {
    BuildFuelCard();
    BuildPriceCard();
    AddFurtherDetails();
}

void TKXEntryEditPage::BuildFuelCard() {
    using L = TEntryEditLook;
    const TKXFuelPart& fuel = FEntry->Fuel;
    TKXCard* card = FCharge ? SectionCard(QStringLiteral("bolt"), Tr("Ladevorgang"))
                            : SectionCard(QStringLiteral("fuel"), Tr("Tankvorgang"));
    TKXGrid* grid = FieldGrid(card);
    AddDateCounter(grid, true, true);

    FC.Energy = TKXKit::ChoiceField(grid, Tr("Energie"));
    FC.Energy->SetAllowEmpty(false);
    // Charging offers exactly the two energies that ChargePlaceChanged can set; refuelling takes
    // its list from the catalogue.
    if (FCharge) {
        TKXCatalog& catalog = TKXApp::Current().Catalog();
        for (const QString& id : {KEnergyAc, KEnergyDc})
            FC.Energy->AddItem(id, catalog.ItemName(id, IsEnglish()));
    } else {
        LoadCatalogChoices(*FC.Energy, QStringLiteral("energy"), FInfo.VehicleType, FInfo.Id, false);
    }
    FC.Energy->SetKey(fuel.EnergyId);
    OnChange(FC.Energy, this, [this](QObject*) { EnergyChanged(); });

    // The field appears only if there are farm tanks to choose from, so FC.Farm can be null. Its
    // empty choice stands for a public station.
    if (!FFarmTanks.empty()) {
        FC.Farm = TKXKit::ChoiceField(grid, Tr("Hoftank"));
        FC.Farm->SetAllowEmpty(true);
        FC.Farm->SetEmptyText(Tr("– öffentliche Tankstelle –"));
        for (const TKXFarmTankChoice& tank : FFarmTanks)
            FC.Farm->AddItem(tank.Id, tank.Name, 0, QStringLiteral("tank"));
        FC.Farm->SetKey(fuel.FarmTankId);
        OnChange(FC.Farm, this, [this](QObject*) { FarmTankChanged(); });
    }

    const auto changed = [this](QObject*) { FieldChanged(); };
    if (FCharge) {
        TKXStack* place = TKXKit::Stack(card, L::PlaceGap);
        TKXText* label = TKXKit::Text(place, Tr("Ladeort"), L::PlaceLabel);
        label->SetHeight(L::PlaceLabelHeight);
        FC.Place = new TKXSegmented(place);
        // The keys are the numeric values of TKXChargePlace as text. The selection below is made
        // from that number and ChargePlaceChanged casts the key back, so keys and enum must be
        // changed together.
        FC.Place->Add(QStringLiteral("1"), Tr("Zuhause"), QStringLiteral("home"));
        FC.Place->Add(QStringLiteral("2"), Tr("Arbeit"));
        FC.Place->Add(QStringLiteral("3"), Tr("Öffentlich AC"));
        FC.Place->Add(QStringLiteral("4"), Tr("Öffentlich DC"));
        // cpNone has no segment of its own and shows as nothing selected.
        FC.Place->SetSelected(fuel.ChargePlace == cpNone ? QString() : QString::number(fuel.ChargePlace));
        OnChange(FC.Place, this, [this](QObject*) { ChargePlaceChanged(); });
        FC.Station = TKXKit::TextField(grid, Tr("Ladestation (optional)"), fuel.StationName);
    } else if (fuel.FarmTankId.isEmpty()) {
        // A refuel from a farm tank gets no station field, because FarmTankChanged puts the tank's
        // name into StationName. FC.Station is then null, hence the test below.
        FC.Station = TKXKit::TextField(grid, Tr("Tankstelle"), fuel.StationName);
        FC.Station->Edit()->setPlaceholderText(Tr("z. B. Aral Hauptstraße"));
    }
    if (FC.Station)
        OnChange(FC.Station, this, changed);

    FC.Full = TKXKit::SwitchField(card, FCharge ? Tr("Voll geladen") : Tr("Vollgetankt"),
                                  Tr("Grundlage für die Verbrauchsrechnung"), fuel.FullTank);
    OnChange(FC.Full, this, changed);
    FC.Missed = TKXKit::SwitchField(
        card, FCharge ? Tr("Ladung davor nicht erfasst") : Tr("Tankung davor nicht erfasst"),
        Tr("Kein Verbrauch für dieses Intervall"), fuel.MissedBefore);
    OnChange(FC.Missed, this, changed);
    FC.Preview = AddHintText(card, L::Summary);
}

void TKXEntryEditPage::BuildPriceCard() {
    using L = TEntryEditLook;
    const TKXFuelPart& fuel = FEntry->Fuel;
    // The unit is fixed into captions and suffixes while the card is built. A change of energy
    // therefore needs a rebuild, not just a refresh.
    const QString unit = EnergyUnitText(UnitOfEntry());
    const QString currency = CurrencySymbol(FInfo.CurrencyCode);
    const QString perUnit = currency + QStringLiteral("/") + unit;
    TKXCard* card = SectionCard(QStringLiteral("euro"), Tr("Preis"));

    TKXGrid* grid = FieldGrid(card);
    FC.Qty = TKXKit::NumberField(grid, Tr("Menge (%1)").arg(unit), unit, 2);
    FC.Qty->SetValue(fuel.Quantity);
    // Each of the three linked fields reports which value it holds, so that the one just typed is
    // not the one computed next.
    OnChange(FC.Qty, this, [this](QObject*) { TripleValueChanged(fvQuantity); });
    // Unit prices carry three decimals, as in 1.799, while the amount has two.
    FC.Price = TKXKit::MoneyField(grid, Tr("Preis je %1").arg(unit), 3);
    FC.Price->SetSuffix(perUnit);
    FC.Price->SetValue(fuel.UnitPrice);
    OnChange(FC.Price, this, [this](QObject*) { TripleValueChanged(fvUnitPrice); });
    FC.Amount = TKXKit::MoneyField(grid, Tr("Betrag"), 2);
    FC.Amount->SetSuffix(currency);
    FC.Amount->SetValue(FEntry->Amount);
    OnChange(FC.Amount, this, [this](QObject*) { TripleValueChanged(fvAmount); });
    FC.CalcHint = AddHintText(card, L::Hint);

    TKXGrid* more = FieldGrid(card);
    FC.Market = TKXKit::MoneyField(more, Tr("Marktpreis je %1 (optional)").arg(unit), 3);
    FC.Market->SetSuffix(perUnit);
    FC.Market->SetValue(fuel.MarketPrice);
    OnChange(FC.Market, this, [this](QObject*) { FieldChanged(); });
    AddPayment(more);

    // The quote button needs a refuel at a public station and something to ask about: a station
    // already known or at least one favourite. These are the same two ways that FuelQuoteClick
    // takes.
    if (!FCharge && fuel.FarmTankId.isEmpty() &&
        (!fuel.StationId.isEmpty() || !FavoriteStationItems().empty()))
        AddQuoteRow(card);
    FC.Saving = AddHintText(card, L::SavingLine);
    if (!fuel.FarmTankId.isEmpty()) {
        // The name stays empty if the entry refers to a tank that is not in the list.
        QString name;
        for (const TKXFarmTankChoice& tank : FFarmTanks)
            if (tank.Id == fuel.FarmTankId)
                name = tank.Name;
        TKXKit::Text(card,
                     Tr("Entnahme aus %1 – der Hoftank-Bestand wird beim Speichern angepasst.").arg(name),
                     L::Hint);
    }
}

void TKXEntryEditPage::AddQuoteRow(TKXCard* card) {
    FC.QuoteRow = TKXKit::Row(card, TEntryEditLook::QuoteRowHeight);
    TKXButton* button = TKXKit::Button(
        FC.QuoteRow, Tr("Aktuellen Preis holen"), TKXTheme::OutlineButton,
        [this](QObject*) { FuelQuoteClick(); }, QStringLiteral("fuel"));
    button->SetHeight(TEntryEditLook::QuoteRowHeight);
    button->SetAlign(alLeft);
}

// ---- change handlers ----

void TKXEntryEditPage::EnergyChanged() {
    if (FUpdating)
        return;
    // Typed values go into the entry before the fields are made anew from it.
    ReadFields();
    QueueRebuild(); // the unit and its captions follow the energy
}

void TKXEntryEditPage::FarmTankChanged() {
    if (FUpdating || !FEntry)
        return;
    ReadFields();
    TKXFuelPart& fuel = FEntry->Fuel;
    fuel.FarmTankId = FC.Farm ? FC.Farm->Key() : QString();
    // Stays null both for the empty choice and for an id that matches no tank. The two cases part
    // below: only the empty choice clears the station name.
    const TKXFarmTankChoice* chosen = nullptr;
    for (const TKXFarmTankChoice& tank : FFarmTanks)
        if (!fuel.FarmTankId.isEmpty() && tank.Id == fuel.FarmTankId)
            chosen = &tank;
    if (chosen) {
        fuel.StationName = chosen->Name;
        if (!chosen->EnergyId.isEmpty())
            fuel.EnergyId = chosen->EnergyId;
        // A tank without a last price leaves the unit price as it was.
        if (chosen->LastPrice > Currency()) {
            fuel.UnitPrice = chosen->LastPrice;
            // The tank's price is treated like one the user typed, so it feeds the computation.
            // With 40 litres at 1.50 and the amount as target, SolveTriple gives 60.00.
            FTriple.Touch(fvUnitPrice);
            SolveTriple();
        }
    } else if (fuel.FarmTankId.isEmpty()) {
        // Back at a public station, the name still held would be that of the tank.
        fuel.StationName.clear();
    }
    // Station field, quote button and withdrawal note all depend on whether a tank is chosen, so
    // the cards are built again.
    QueueRebuild();
}

void TKXEntryEditPage::ChargePlaceChanged() {
    if (FUpdating || !FEntry || !FC.Place)
        return;
    ReadFields();
    bool ok = false;
    const int place = FC.Place->Selected().toInt(&ok);
    TKXFuelPart& fuel = FEntry->Fuel;
    // A key that is no number or lies outside the enum leaves the previous place in force.
    if (ok && place >= cpNone && place <= cpPublicDC)
        fuel.ChargePlace = static_cast<TKXChargePlace>(place);
    // The place dictates the energy: public DC means DC, and every other place means AC, even if
    // the user had picked DC by hand.
    fuel.EnergyId = fuel.ChargePlace == cpPublicDC ? KEnergyDc : KEnergyAc;
    if (FC.Energy) {
        // Without this guard, setting the key would run EnergyChanged and start a rebuild. The
        // block ends it before the hints are refreshed.
        const TUpdating updating(*this);
        FC.Energy->SetKey(fuel.EnergyId);
    }
    RefreshHints();
}

void TKXEntryEditPage::TripleValueChanged(TKXFuelValue value) {
    if (FUpdating || !FEntry)
        return;
    // The touch comes first because it decides the target that SolveTriple asks for, and the read
    // comes before solving so that the typed number is part of the computation.
    FTriple.Touch(value);
    ReadFields();
    SolveTriple();
    RefreshHints();
}

void TKXEntryEditPage::SolveTriple() {
    TKXEntry& e = *FEntry;
    const TKXFuelValue target = FTriple.Target();
    // When the triple cannot be solved, no field is written.
    if (!SolveFuelTriple(target, e.Fuel.Quantity, e.Fuel.UnitPrice, e.Amount))
        return;
    // Only the computed field is rewritten, and quietly, so that it does not count as typed
    // itself. With 40 entered at 1.75 and the amount as target, just the amount changes, to 70.00.
    switch (target) {
    case fvQuantity:
        SetNumberQuiet(FC.Qty, e.Fuel.Quantity);
        break;
    case fvUnitPrice:
        SetMoneyQuiet(FC.Price, e.Fuel.UnitPrice);
        break;
    case fvAmount:
        SetMoneyQuiet(FC.Amount, e.Amount);
        break;
    }
}

// ---- hints ----

void TKXEntryEditPage::RefreshFuelTriple() {
    // All three are needed, since the cost price card also sets FC.Amount but has neither quantity
    // nor unit price.
    if (!FC.Qty || !FC.Price || !FC.Amount)
        return;
    const TKXFuelValue target = FTriple.Target();
    const std::pair<TKXField*, TKXFuelValue> boxes[] = {
        {FC.Qty, fvQuantity}, {FC.Price, fvUnitPrice}, {FC.Amount, fvAmount}};
    // Every box is painted each time, so the one computed before loses its mark when the target
    // moves on.
    for (const auto& [field, value] : boxes)
        field->Box()->SetFill(value == target ? TEntryEditLook::BoxComputed : TEntryEditLook::BoxPlain);
    if (FC.CalcHint)
        FC.CalcHint->SetText(FuelTripleHintText(target));
}

// The preview works on the entry as it stands in the editor, unsaved edits included, and sets it
// against the fills in FFills.
void TKXEntryEditPage::RefreshPreview() {
    if (!FC.Preview)
        return;
    TKXPreviewInput input;
    input.IsNew = FIsNew;
    // The fill points are the main counter's: a refuel read on another counter closes none of them.
    input.CounterKind = FCounter.Id == FInfo.MainCounterId ? FInfo.CounterKind : ckNone;
    input.Unit = UnitOfEntry();
    input.TankCapacity = FInfo.CapacityOf(FEntry->Fuel.TankNr);
    // Without a tank of that number the fill's own energy stands for the tank's.
    TKXTankInfo tank;
    input.TankEnergyId = FInfo.TankByNr(FEntry->Fuel.TankNr, tank) ? tank.EnergyId : FEntry->Fuel.EnergyId;
    input.Entering = FCharge ? fkCharge : fkRefuel;
    ShowHint(FC.Preview, ConsumptionPreviewHint(*FEntry, FFills, input));
}

void TKXEntryEditPage::RefreshMarketText() {
    if (!FC.Saving)
        return;
    // The hint needs the market price, the price paid and the quantity, all taken from the entry,
    // so it follows edits only after ReadFields.
    ShowHint(FC.Saving, MarketPriceHint(FEntry->Fuel.MarketPrice, FEntry->Fuel.UnitPrice,
                                        FEntry->Fuel.Quantity, FInfo.CurrencyCode));
}

// ---- the station price quote ----

void TKXEntryEditPage::FuelQuoteClick() {
    if (!FEntry)
        return;
    // A known station is asked directly, without the detour through the list of favourites.
    if (!FEntry->Fuel.StationId.isEmpty()) {
        FetchFuelQuote(FEntry->Fuel.StationId);
        return;
    }
    // The picker can be answered after the page is gone. QPointer turns null when the page is
    // destroyed, so the callback then does nothing; an empty key is ignored too.
    QPointer<TKXEntryEditPage> guard(this);
    Shell()->ShowPicker(Tr("Favorit wählen"), FavoriteStationItems(), QString(), [guard](const QString& key) {
        if (guard && !key.isEmpty())
            guard->FetchFuelQuote(key);
    });
}

void TKXEntryEditPage::FetchFuelQuote(const QString& stationId) {
    if (!FEntry)
        return;
    QPointer<TKXEntryEditPage> guard(this);
    FuelFetchQuote(this, stationId, FEntry->Fuel.EnergyId, [guard](const TKXFuelQuote& quote) {
        // A quote for a page the user has left is dropped.
        if (guard)
            RunGuarded(guard, "fuel quote", [&] { guard->QuoteArrived(quote); });
    });
}

void TKXEntryEditPage::QuoteArrived(const TKXFuelQuote& quote) {
    // The entry is tested again because it may have gone while the quote was on its way.
    if (!FEntry)
        return;
    // A failed quote only shows its message, or a general one if it has none, and leaves the entry
    // untouched.
    if (!quote.Ok) {
        Shell()->Toast(quote.Message.isEmpty() ? Tr("Für diese Energie gibt es keine Preisdaten.")
                                               : quote.Message,
                       true);
        return;
    }
    ApplyQuote(quote);
    const QString station = quote.StationName.isEmpty() ? FEntry->Fuel.StationName : quote.StationName;
    // A successful quote may still lack a current price. Station and market price have been
    // applied by then, so only the message differs.
    if (quote.Price > Currency()) {
        const TKXEnergyUnit unit = UnitOfEntry();
        Shell()->Toast(Tr("%1: aktuell %2, Marktpreis %3")
                           .arg(station, FormatUnitPrice(quote.Price, unit, FInfo.CurrencyCode),
                                FormatUnitPrice(quote.Market, unit, FInfo.CurrencyCode)),
                       false);
    } else {
        Shell()->Toast(Tr("%1: kein aktueller Preis (geschlossen?)").arg(station), false);
    }
}

void TKXEntryEditPage::ApplyQuote(const TKXFuelQuote& quote) {
    if (!FEntry || !FEntry->HasFuel)
        return;
    TKXFuelPart& fuel = FEntry->Fuel;
    // Empty parts of a quote never overwrite what the entry already has.
    if (!quote.StationId.isEmpty())
        fuel.StationId = quote.StationId;
    if (!quote.StationName.isEmpty()) {
        fuel.StationName = quote.StationName;
        if (FC.Station) {
            // Keeps the new text from reaching FieldChanged as if the user had typed it.
            const TUpdating updating(*this);
            FC.Station->SetText(quote.StationName);
        }
    }
    if (quote.Market > Currency()) {
        fuel.MarketPrice = quote.Market;
        SetMoneyQuiet(FC.Market, quote.Market);
    }
    // The quoted price only fills a gap: a unit price already in the entry is kept. With 40
    // litres, no price yet and a quote of 1.80, an amount computed from them becomes 72.00.
    if (quote.Price > Currency() && fuel.UnitPrice.IsZero() && FC.Price) {
        // The field is set first because TripleValueChanged reads the fields into the entry. That
        // call must also stay outside any TUpdating block, or it would return at once. It
        // refreshes the hints itself, hence the early return.
        SetMoneyQuiet(FC.Price, quote.Price);
        TripleValueChanged(fvUnitPrice);
        return;
    }
    RefreshHints();
}

} // namespace kx
