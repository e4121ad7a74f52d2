// The sections of the vehicle editor: general data, registration with the inspection block,
// technical data, dimensions, purchase, insurance, farming and notes.

#include "catalog/App.h"
#include "catalog/VehicleRules.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/Contacts.h"
#include "pages/contacts/ContactField.h"
#include "pages/vehicles/VehicleEdit.h"
#include "pages/vehicles/VehicleEditLook.h"
#include "ui/CatalogChoices.h"
#include "ui/kit/Chips.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace kx {

using Look = TKXVehicleEditLook;

namespace {

// YearChanged judges a text longer than three characters as a finished year, which fits this
// limit; changing one means changing the other.
constexpr int KYearLength = 4;
constexpr int KHsnLength = 4;
constexpr int KTsnLength = 10;
constexpr int KFuelCodeLength = 4;

} // namespace

// Fills the general section from FV; the callbacks write straight back into FV, so nothing has to
// be collected from these fields on saving. FNameField and FYearField are kept as members because
// RefreshNameSuggestion, YearChanged and ValidateFields reach them later.
void TKXVehicleEditPage::BuildGeneral() {
    TKXGrid* grid = AddSection(Tr("Allgemein"));
    FNameField = TextF(
        grid, Tr("Name"), FV->Name, [this](const QString& text) { FV->Name = text; }, false);
    FNameField->SetRequired(true);
    FNameField->Edit()->setPlaceholderText(Tr("Vorschlag: Marke und Modell"));

    TKXChoiceField* make = TKXKit::ChoiceField(grid, Tr("Marke"));
    // The choices are loaded for the current vehicle type. TypeChosen and TypeTileClick queue a
    // rebuild after changing it, which brings this list up to date.
    LoadCatalogChoices(*make, QStringLiteral("make"), FV->VehicleTypeId, FV->Id, true);
    // MakeChosen recognises this entry by comparing with KOwnMake in VehicleEditType.cpp. The
    // literal is repeated there, so both must stay the same.
    make->AddItem(QStringLiteral("*own"), Tr("Andere Marke (frei eingeben)"));
    if (FMakeOwn) {
        make->SetKey(QStringLiteral("*own"));
    } else if (!FV->MakeId.isEmpty()) {
        // A stored make can be absent from the loaded choices, for example when it does not belong
        // to the current type. It is added with its catalog text so that SetKey finds an item to
        // select.
        if (std::none_of(make->Items().begin(), make->Items().end(),
                         [&](const TKXChoiceItem& item) { return item.Key == FV->MakeId; }))
            make->AddItem(FV->MakeId, CatalogItemText(FV->MakeId));
        make->SetKey(FV->MakeId);
    }
    // Attached after SetKey, so that showing the stored make does not run MakeChosen, which would
    // clear MakeText or MakeId as if the user had chosen.
    OnChange(make, this, [this, make](QObject*) { MakeChosen(make->Key()); });
    if (FMakeOwn)
        TextF(
            grid, Tr("Marke (frei)"), FV->MakeText,
            [this](const QString& text) {
                // MakeText is written before the refresh, which reads it through MakeName when
                // MakeId is empty. The model field below follows the same order with ModelText.
                FV->MakeText = text;
                RefreshNameSuggestion();
            },
            false);
    TextF(
        grid, Tr("Modell"), FV->ModelText,
        [this](const QString& text) {
            FV->ModelText = text;
            RefreshNameSuggestion();
        },
        false);
    TextF(
        grid, Tr("Variante"), FV->VariantName, [this](const QString& text) { FV->VariantName = text; },
        false);

    // A BuildYear of 0 stands for no year and is shown as an empty field, not as "0".
    FYearField = TKXKit::TextField(grid, Tr("Baujahr"),
                                   FV->BuildYear > 0 ? QString::number(FV->BuildYear) : QString());
    FYearField->Edit()->setMaxLength(KYearLength);
    FYearField->Edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    OnChange(FYearField.data(), this, [this](QObject*) { YearChanged(); });
}

// Takes over the typed year once it is plausible and otherwise leaves BuildYear at its last good
// value. With "20x1" the conversion fails, the four characters are enough for an error, and a
// previous 2021 stays in FV. ValidateFields therefore judges the text again before saving.
void TKXVehicleEditPage::YearChanged() {
    if (!FYearField)
        return;
    const QString text = FYearField->Text();
    if (text.isEmpty()) {
        // With 0 the vehicle does not count as old in ValidateFields, whose test for a short
        // identification number asks for a year from 1 to 1980.
        FV->BuildYear = 0;
    } else {
        bool number = false;
        const int year = text.toInt(&number);
        if (number && IsPlausibleYear(year, KNoDate))
            FV->BuildYear = year;
        else if (text.size() > 3) // a year being typed is not judged before its fourth digit
            FYearField->SetError(Tr("Bitte ein Jahr wie 2021 eingeben"));
    }
    // The year decides whether a short identification number of an old vehicle is acceptable.
    UpdateIdentHint();
}

// Builds the registration card, whose fields depend on FMask and whose wording depends on the
// country. Changes that affect either one queue a rebuild; the other callbacks just store their
// value, which leaves the form and the input focus alone.
void TKXVehicleEditPage::BuildRegistration() {
    QWidget* card = AddCard(Tr("Zulassung"));
    auto* country = new TKXSegmented(card);
    for (TKXCountry each : {cDE, cAT, cCH})
        country->Add(CountryCode(each), CountryName(each));
    country->SetSelected(CountryCode(FV->Country));
    OnChange(country, this, [this, country](QObject*) {
        // The document number's label, the inspection label and the ambulance hint are chosen from
        // FV->Country while building, so a new country has to be stored before the rebuild.
        FV->Country = CountryFromCode(country->Selected());
        QueueRebuild();
    });

    TKXGrid* grid = FieldGrid(card);
    TextF(
        grid, Tr("Kennzeichen"), FV->Plate, [this](const QString& text) { FV->Plate = text; }, true);
    CatF(grid, Tr("Kennzeichenart"), QStringLiteral("plate_kind"), FV->PlateTypeId,
         [this](const QString& key) {
             // Read before PlateTypeId is overwritten, since the comparison below needs the old
             // kind. A rebuild is queued when the season months have to appear or disappear; a
             // change between two kinds without a season needs none.
             const bool wasSeason = IsSeasonPlate(FV->PlateTypeId);
             FV->PlateTypeId = key;
             if (wasSeason != IsSeasonPlate(key))
                 QueueRebuild();
         });
    if (FMask.Contains(vfSeason)) {
        // This field alone is remembered, because ValidateFields reports a missing month here,
        // whichever of the two is missing. Leaving the season plate does not clear the months in
        // FV; StoreVehicle sets them to 0 in its copy. Until then, switching back brings them up
        // again.
        FSeasonFromField =
            MonthF(grid, Tr("Saison von"), FV->SeasonFrom, [this](int month) { FV->SeasonFrom = month; });
        MonthF(grid, Tr("Saison bis"), FV->SeasonTo, [this](int month) { FV->SeasonTo = month; });
    }
    DateF(
        grid, Tr("Erstzulassung"), [this](TDate date) { FV->FirstReg = date; }, FV->FirstReg);
    DateF(
        grid, Tr("Zulassung auf Halter"), [this](TDate date) { FV->RegDate = date; }, FV->RegDate);
    if (FMask.Contains(vfHsnTsn)) {
        TextF(
            grid, Tr("HSN (2.1)"), FV->Hsn, [this](const QString& text) { FV->Hsn = text; }, true)
            ->Edit()
            ->setMaxLength(KHsnLength);
        TextF(
            grid, Tr("TSN (2.2)"), FV->Tsn, [this](const QString& text) { FV->Tsn = text; }, true)
            ->Edit()
            ->setMaxLength(KTsnLength);
    }
    if (FMask.Contains(vfEgClass))
        CatF(grid, Tr("EG-Klasse"), QStringLiteral("eg_class"), FV->EgClass,
             [this](const QString& key) { FV->EgClass = key; });
    if (FMask.Contains(vfBodyType))
        CatF(grid, Tr("Aufbau"), QStringLiteral("body_type"), FV->BodyType,
             [this](const QString& key) { FV->BodyType = key; });
    TextF(
        grid, Tr("Typgenehmigung"), FV->TypeApproval,
        [this](const QString& text) { FV->TypeApproval = text; }, false);
    TextF(
        grid, Tr("Halter"), FV->Holder, [this](const QString& text) { FV->Holder = text; }, false);
    TextF(
        grid, FV->Country == cDE ? Tr("ZB-II-Nummer") : Tr("Dokumentnummer"), FV->Zb2No,
        [this](const QString& text) { FV->Zb2No = text; }, true);
    // The condition lists the four fields that BuildInspection can show, so that its heading does
    // not appear above an empty block. A further field there has to be added here too.
    if (FMask.Contains(vfLastInspection) || FMask.Contains(vfRental) || FMask.Contains(vfAmbulance) ||
        FMask.Contains(vfAtReplacementPlate))
        BuildInspection(card);
}

// Adds the block that holds what the inspection interval depends on. The values of hidden fields
// stay in FV while editing; StoreVehicle resets them on saving, using a mask it works out afresh
// from the vehicle.
void TKXVehicleEditPage::BuildInspection(QWidget* card) {
    TKXKit::Text(card, Tr("Prüffrist"), Look::BlockTitle);
    TKXGrid* grid = FieldGrid(card);
    if (FMask.Contains(vfLastInspection)) {
        // Remembered so that ValidateFields can mark a date later than today.
        FLastInspField = DateF(
            grid, Tr(InspectionLabel(FV->Country)), [this](TDate date) { FV->LastInspection = date; },
            FV->LastInspection);
        // The date may be removed again, which makes the vehicle one without a recorded
        // inspection; ValidateFields skips its check for KNoDate.
        FLastInspField->SetAllowEmpty(true);
    }
    if (FMask.Contains(vfRental)) {
        SwitchF(grid, Tr("Selbstfahrervermietung"), Tr("Vermietung ohne Fahrer: HU alle 12 Monate."),
                FV->RentalSelf, [this](bool on) {
                    // The rental term switch below exists just while this one is on, hence the
                    // rebuild. RentalLongTerm is not cleared when this goes off: StoreVehicle
                    // drops it for a vehicle without RentalSelf, and switching on again before
                    // saving restores the earlier choice.
                    FV->RentalSelf = on;
                    QueueRebuild();
                });
        if (FV->RentalSelf)
            SwitchF(grid, Tr("Mietdauer mindestens 1 Jahr"), Tr("Dann gelten die regulären HU-Fristen."),
                    FV->RentalLongTerm, [this](bool on) { FV->RentalLongTerm = on; });
    }
    if (FMask.Contains(vfAmbulance))
        SwitchF(grid, Tr("Krankenkraftwagen"),
                FV->Country == cCH ? Tr("Rettungsfahrzeug: Sonderregeln je Kanton.")
                                   : Tr("Prüfung alle 12 Monate."),
                FV->Ambulance, [this](bool on) { FV->Ambulance = on; });
    if (FMask.Contains(vfAtReplacementPlate))
        SwitchF(
            grid, Tr("Austauschplakette angebracht"),
            Tr("Neue Pickerl-Frist ab 19.05.2027: 4-2-2-2-1 (nach 4, 6, 8, 10 Jahren, dann jährlich). Ältere "
               "Fahrzeuge wechseln erst mit der Austauschplakette."),
            FV->AtReplacementPlate, [this](bool on) { FV->AtReplacementPlate = on; });
    // Placed on the card after the switches instead of in the grid, so it needs its own test: the
    // block may exist for the rental or ambulance switch alone, and then there is no date to
    // explain.
    if (FMask.Contains(vfLastInspection))
        TKXKit::Text(
            card,
            Tr("Letzte Prüfung nur eintragen, wenn sie nicht als Eintrag oder erledigte Frist erfasst ist "
               "– für die nächste Frist zählt das jüngste Datum."),
            Look::Hint);
}

// Shows the technical fields that FMask allows for the vehicle. Hiding a field does not reset its
// value, and StoreVehicle does not reset these values either, so a displacement entered before a
// change of type is still handed to SaveVehicle.
void TKXVehicleEditPage::BuildTechnical() {
    TKXGrid* grid = AddSection(Tr("Technik"));
    // The energy of tank 1 stands here, apart from the further tanks, which BuildCountersCard
    // lists.
    if (FMask.Contains(vfEnergy))
        BuildTank1(grid);
    if (FMask.Contains(vfPower)) {
        FPowerField = NumF(
            grid, Tr("Leistung"), QStringLiteral("kW"), 1,
            [this](double kw) {
                // Stored first, because UpdatePowerSuffix takes the power from FV and not from the
                // field.
                FV->PowerKw = kw;
                UpdatePowerSuffix();
            },
            FV->PowerKw);
        // The callback runs on changes alone, so the suffix for the stored power is set once here,
        // after FPowerField has been assigned.
        UpdatePowerSuffix();
    }
    if (FMask.Contains(vfDisplacement))
        IntF(grid, Tr("Hubraum"), QStringLiteral("cm³"), FV->DisplacementCcm,
             [this](int ccm) { FV->DisplacementCcm = ccm; });
    // A stored battery size stays visible after the energy changed away from electric.
    if (FMask.Contains(vfBattery) || FV->BatteryKwh > 0)
        NumF(
            grid, Tr("Akku (nutzbar)"), QStringLiteral("kWh"), 1,
            [this](double kwh) { FV->BatteryKwh = kwh; }, FV->BatteryKwh);
    if (FMask.Contains(vfRatedRpm))
        IntF(grid, Tr("Nenndrehzahl"), Tr("U/min"), FV->RatedRpm, [this](int rpm) { FV->RatedRpm = rpm; });
    if (FMask.Contains(vfEmission))
        CatF(grid, Tr("Emissionsklasse"), QStringLiteral("emission_class"), FV->EmissionClass,
             [this](const QString& key) { FV->EmissionClass = key; });
    if (FMask.Contains(vfCo2))
        IntF(grid, Tr("CO₂"), QStringLiteral("g/km"), FV->Co2, [this](int co2) { FV->Co2 = co2; });
    if (FMask.Contains(vfFuelCode))
        TextF(
            grid, Tr("Kraftstoffcode (P.3)"), FV->FuelCode,
            [this](const QString& text) { FV->FuelCode = text; }, false)
            ->Edit()
            ->setMaxLength(KFuelCodeLength);
    if (FMask.Contains(vfVmax))
        IntF(grid, Tr("Höchstgeschwindigkeit"), QStringLiteral("km/h"), FV->Vmax,
             [this](int vmax) { FV->Vmax = vmax; });
    if (FMask.Contains(vfTyres)) {
        TextF(
            grid, Tr("Reifen vorn"), FV->TyresFront, [this](const QString& text) { FV->TyresFront = text; },
            true);
        TextF(
            grid, Tr("Reifen hinten"), FV->TyresRear, [this](const QString& text) { FV->TyresRear = text; },
            true);
    }
}

// Collects masses in kilograms and lengths in millimetres as whole numbers. The three masses and
// the three lengths are offered for each vehicle type; the rest depends on FMask.
void TKXVehicleEditPage::BuildDimensions() {
    TKXGrid* grid = AddSection(Tr("Maße & Gewichte"));
    const QString kg = QStringLiteral("kg");
    const QString mm = QStringLiteral("mm");
    IntF(grid, Tr("Leermasse"), kg, FV->MassEmpty, [this](int value) { FV->MassEmpty = value; });
    IntF(grid, Tr("Zul. Gesamtmasse (techn.)"), kg, FV->MassTotalTech,
         [this](int value) { FV->MassTotalTech = value; });
    IntF(grid, Tr("Zul. Gesamtmasse"), kg, FV->MassTotalNat, [this](int value) { FV->MassTotalNat = value; });
    if (FMask.Contains(vfAxles)) {
        IntF(grid, Tr("Achsen"), {}, FV->Axles, [this](int value) { FV->Axles = value; });
        // Driven axles need two conditions: the mask must allow axles at all, and the vehicle must
        // be motorized. A trailer with axles thus gets the first field without this one.
        if (FMotorized)
            IntF(grid, Tr("Angetriebene Achsen"), {}, FV->DrivenAxles,
                 [this](int value) { FV->DrivenAxles = value; });
    }
    if (FMask.Contains(vfTow)) {
        IntF(grid, Tr("Anhängelast gebremst"), kg, FV->TowBraked,
             [this](int value) { FV->TowBraked = value; });
        IntF(grid, Tr("Anhängelast ungebremst"), kg, FV->TowUnbraked,
             [this](int value) { FV->TowUnbraked = value; });
    }
    if (FMask.Contains(vfSupportLoad))
        IntF(grid, Tr("Stützlast"), kg, FV->SupportLoad, [this](int value) { FV->SupportLoad = value; });
    IntF(grid, Tr("Länge"), mm, FV->LengthMm, [this](int value) { FV->LengthMm = value; });
    IntF(grid, Tr("Breite"), mm, FV->WidthMm, [this](int value) { FV->WidthMm = value; });
    IntF(grid, Tr("Höhe"), mm, FV->HeightMm, [this](int value) { FV->HeightMm = value; });
    if (FMask.Contains(vfSeats))
        IntF(grid, Tr("Sitzplätze"), {}, FV->Seats, [this](int value) { FV->Seats = value; });
}

// Builds the purchase data. The seller can be typed or taken from the contacts, but FV keeps a
// name and no contact id, so renaming the contact later does not change the stored seller.
void TKXVehicleEditPage::BuildPurchase() {
    TKXGrid* grid = AddSection(Tr("Kauf"));
    TKXRepo& repo = TKXApp::Current().Repo();
    DateF(
        grid, Tr("Kaufdatum"), [this](TDate date) { FV->PurchaseDate = date; }, FV->PurchaseDate);
    MoneyF(grid, Tr("Kaufpreis"), FV->PurchasePrice, [this](Currency price) { FV->PurchasePrice = price; });
    // The unit comes from the main counter's kind at the time of building. CounterKindChosen
    // queues a rebuild, which keeps it in step with a changed kind. MainCounter adds a counter to
    // FCounters if the list is empty.
    if (FMask.Contains(vfCounterAtPurchase))
        NumF(
            grid, Tr("Zählerstand bei Kauf"), CounterUnitText(MainCounter().Kind), 1,
            [this](double value) { FV->CounterAtPurchase = value; }, FV->CounterAtPurchase);
    TextF(
        grid, Tr("Verkäufer"), FV->Seller, [this](const QString& text) { FV->Seller = text; }, false);
    // The seller is a text; the contact field offers the dealers and writes the chosen one's name.
    CreateContactField(grid, Tr("Verkäufer aus Kontakten"), QStringLiteral("ck.dealer"),
                       FindContactByName(repo, FV->Seller, {}), [this](const QString& contactId) {
                           // This writes into FV and not into the text field above, so the rebuild
                           // is what makes the name appear there. A name typed earlier is
                           // replaced.
                           FV->Seller = ContactName(TKXApp::Current().Repo(), contactId);
                           MarkDirty();
                           QueueRebuild();
                       });
    TextF(
        grid, Tr("Finanzierung"), FV->Financing, [this](const QString& text) { FV->Financing = text; },
        false);
}

// Unlike the seller, the insurer is stored as the id of its contact.
void TKXVehicleEditPage::BuildInsurance() {
    TKXGrid* grid = AddSection(Tr("Versicherung"));
    CreateContactField(grid, Tr("Versicherer"), QStringLiteral("ck.insurer"), FV->InsurerId,
                       [this](const QString& contactId) {
                           // A contact choice marks the form as changed itself, then queues a
                           // rebuild so that the field is created again from the stored id.
                           FV->InsurerId = contactId;
                           MarkDirty();
                           QueueRebuild();
                       });
    TextF(
        grid, Tr("Versicherungsnummer"), FV->InsuranceNo,
        [this](const QString& text) { FV->InsuranceNo = text; }, false);
    TextF(
        grid, Tr("Tarif"), FV->InsuranceTariff, [this](const QString& text) { FV->InsuranceTariff = text; },
        false);
    if (FMask.Contains(vfInsuranceSf))
        TextF(
            grid, Tr("SF-Klasse"), FV->SfClass, [this](const QString& text) { FV->SfClass = text; }, true);
    MoneyF(grid, Tr("Selbstbeteiligung"), FV->Deductible,
           [this](Currency amount) { FV->Deductible = amount; });
    DateF(
        grid, Tr("Vertragsende"), [this](TDate date) { FV->InsuranceEnd = date; }, FV->InsuranceEnd);
}

// Asks FMask for nothing: whoever calls this gets all three fields, so the choice of vehicles with
// farming data has to be made before the call.
void TKXVehicleEditPage::BuildFarming() {
    TKXGrid* grid = AddSection(Tr("Landwirtschaft"));
    SwitchF(grid, Tr("Agrardiesel"), Tr("Fahrzeug ist agrardieselberechtigt"), FV->AgriDiesel,
            [this](bool on) { FV->AgriDiesel = on; });
    TextF(
        grid, Tr("Betrieb"), FV->Farm, [this](const QString& text) { FV->Farm = text; }, false);
    TextF(
        grid, Tr("Standort"), FV->Location, [this](const QString& text) { FV->Location = text; }, false);
}

void TKXVehicleEditPage::BuildNotes() {
    QWidget* card = AddCard(Tr("Notizen"));
    TKXMemoField* memo =
        TKXKit::MemoField(card, Tr("Besonderheiten, Schlüssel, Zubehör, Händler …"), FV->Notes);
    // The whole text is copied into FV on each change, so Save finds the latest notes without
    // asking the memo.
    OnChange(memo, this, [this, memo](QObject*) { FV->Notes = memo->Memo()->toPlainText(); });
}

} // namespace kx
