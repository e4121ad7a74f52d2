/*
 * Checks the vehicle edit page, from its pure rules up to the rows a save leaves in the database.
 * The tests without a fixture call free functions on plain values. The fixture tests show the page
 * for "new" or a stored id, change fields by German caption or by chip key, and then read the
 * page's working vehicle, the visible texts or the tables. The shell records toasts, questions and
 * navigation in FShell; these pile up within a test, so some loops clear the toasts per row and
 * other checks look only at the last one. Flush runs what the page has queued before results are
 * read.
 */
#include "pages/vehicles/VehicleEdit.h"

#include "core/Clock.h"
#include "core/Ident.h"
#include "core/Lang.h"
#include "logic/Demo.h"
#include "tests/pages/vehicles/VehicleEditFixture.h"
#include "ui/kit/Chips.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace kx {
namespace {

using test::VehicleEditTest;

// The weighted sum of the characters is 311, and 311 mod 11 is 3, the digit at position 9.
const QString KValidVin = QStringLiteral("1HGCM82633A004352"); // check digit 3 matches

// A number of a maker the check knows, with the check digit (position 9) that matches.
QString KnownMakerVin() {
    // The digit is searched for with the check under test instead of being written down. By the
    // standard weights the other sixteen characters add up to 316, and 316 mod 11 is 8, so the
    // loop should stop at WVWZZZ1J83W000001. X stands for a remainder of 10.
    for (QChar digit : QStringLiteral("0123456789X")) {
        const QString vin = QStringLiteral("WVWZZZ1J") + digit + QStringLiteral("3W000001");
        if (CheckIdent(vin, itFIN, false, KNoDate).CheckDigit == cdOk)
            return vin;
    }
    // Reached only if no candidate passes. The table row that uses the number then fails, because
    // an empty FIN gives another hint than the joined findings.
    return {};
}

// ---- decisions without widgets ----

TEST(VehicleEditRules, IdentHintFollowsKindNumberAndYear) {
    // One case: the vehicle's number, its kind and its build year go in, the expected hint comes
    // out. Most cases fill in either Starts or Contains; an empty text is found in any string, so
    // the one left empty checks nothing.
    struct Row {
        const char* Name;
        TKXIdentType Kind;
        QString Ident;
        int BuildYear;
        QString Starts;   // the hint begins so
        QString Contains; // and holds this
        bool Error;
    };
    // The ten characters WVWZZZ1JZX appear three times on purpose. With 2015 the hint counts down
    // (17 - 10 = 7 to go), with 1975 it already gives the finding, and as a serial number no
    // length is demanded. Only the forbidden letter O is an error; a number that is merely short
    // stays a hint.
    const Row rows[] = {
        {"empty FIN", itFIN, "", 0, "17 Zeichen, steht im Fahrzeugschein unter E.", "", false},
        {"empty PIN", itPIN, "", 0, "Produktidentnummer, meist 17 Zeichen (Typschild).", "", false},
        {"empty serial", itSerial, " ", 0, "Seriennummer vom Typschild.", "", false},
        {"empty HIN", itHIN, "", 0, "Rumpf-Identnummer, 12 bis 15 Zeichen.", "", false},
        {"FIN still being typed", itFIN, "WVWZZZ1JZX", 2015, "Noch 7 von 17 Zeichen.", "", false},
        {"short FIN of an old vehicle is checked at once", itFIN, "WVWZZZ1JZX", 1975, "",
         "Keine 17-stellige FIN (10 Zeichen)", false},
        {"I, O or Q: the first error in red", itFIN, "WVWZZZ1JZXO000001", 2015,
         "Die Buchstaben I, O und Q sind in einer FIN nicht erlaubt.", "", true},
        {"valid FIN: findings joined", itFIN, KnownMakerVin(), 2010, "Hersteller laut Nummer: ",
         QString::fromUtf8(" · Prüfziffer stimmt · Modelljahr laut FIN: 2003"), false},
        {"same text as serial number", itSerial, "WVWZZZ1JZX", 2015, "Nummer plausibel.", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TKXVehicle vehicle;
        vehicle.IdentType = row.Kind;
        vehicle.Ident = row.Ident;
        vehicle.BuildYear = row.BuildYear;
        const TKXIdentHint hint = IdentHintOf(vehicle);
        EXPECT_TRUE(hint.Text.startsWith(row.Starts)) << hint.Text.toStdString();
        EXPECT_TRUE(hint.Text.contains(row.Contains)) << hint.Text.toStdString();
        EXPECT_EQ(hint.IsError, row.Error);
        // The short message for the field itself is set exactly when the hint is an error, so the
        // two can't disagree.
        EXPECT_EQ(hint.FieldError, row.Error ? "Nummer ungültig" : "");
    }
    // IdentType is left at its default, which has to be the FIN for these hints to appear.
    TKXVehicle valid;
    valid.Ident = KValidVin;
    // Position 10 "3" gives 2003 alone (1973 lies before the first model year).
    EXPECT_TRUE(IdentHintOf(valid).Text.endsWith("Modelljahr laut FIN: 2003"))
        << IdentHintOf(valid).Text.toStdString();
    // Position 10 is now "A", a code that comes round every 30 years, so both 2010 and 1980 are
    // named. The check digit 3 no longer fits (the sum is 293, which leaves 7), yet the model year
    // is still reported.
    valid.Ident = QStringLiteral("1HGCM8263AA004352");
    EXPECT_TRUE(
        IdentHintOf(valid).Text.contains("Modelljahr laut FIN: 2010 oder 1980 (nicht unbedingt das Baujahr)"))
        << IdentHintOf(valid).Text.toStdString();
}

// One kW is about 1.35962 PS, and the result is rounded to whole PS: 100 kW gives 135.96, shown as
// 136. Without a power the suffix is the bare unit, not "0 PS".
TEST(VehicleEditRules, PowerSuffixInBothLanguages) {
    EXPECT_EQ(PowerSuffix(0), "kW");
    EXPECT_EQ(PowerSuffix(100), QString::fromUtf8("kW · 136 PS"));
    EXPECT_EQ(PowerSuffix(110), QString::fromUtf8("kW · 150 PS")); // 149.56
    SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(PowerSuffix(100), QString::fromUtf8("kW · 136 hp"));
    // The language is shared by the whole process. Without this line later tests would look for
    // German captions on an English page.
    SetLanguage(QStringLiteral("de"));
}

// ---- frame ----

TEST_F(VehicleEditTest, NewVehicleStartsWithTheTypeTilesOnly) {
    // An empty parameter has to open the same new-vehicle form as "new".
    for (const QString& param : {QStringLiteral("new"), QString()}) {
        SCOPED_TRACE(param.toStdString());
        Show(param);
        EXPECT_EQ(Page().Title(), "Neues Fahrzeug");
        EXPECT_EQ(Page().Subtitle(), "Fahrzeuge");
        EXPECT_EQ(Captions(), QStringList({"Fahrzeugart"}));
        ASSERT_EQ(Page().Actions().size(), 1u);
        EXPECT_EQ(Page().Actions()[0]->Caption(), "Speichern");
        EXPECT_EQ(Button("Speichern"), nullptr); // no button row yet
        // The working copy already holds one counter, in kilometres, before a type is chosen,
        // while a tank appears only with a type.
        ASSERT_EQ(Page().Counters().size(), 1u);
        EXPECT_EQ(Page().Counters()[0]->Kind, ckKm);
        EXPECT_TRUE(Page().Tanks().empty());
    }
    EXPECT_TRUE(VisibleTexts().contains("Mähdrescher"));
    SetLanguage("en"); // the tiles name one vehicle each, not the list's groups ("Cars")
    Show("new");
    EXPECT_TRUE(VisibleTexts().contains("Car"));
    EXPECT_TRUE(VisibleTexts().contains("Trailer"));
    // Back to German, then shown again, because the next check looks for German text. The note on
    // changing the type belongs to a vehicle that has one, so it must not appear beside the tiles.
    SetLanguage("de");
    Show("new");
    EXPECT_FALSE(VisibleTexts().contains(
        "Beim Wechsel der Art werden nur leere oder noch unveränderte Vorgaben angepasst."));
}

TEST_F(VehicleEditTest, TractorTileTakesTheTypesDefaults) {
    Show("new");
    ClickTile("vt.tractor");
    // The expected values come from the page's own defaults table, so a changed default doesn't
    // break this test. Only the hour counter and the PIN are fixed here.
    const TKXTypeDefaults defaults = TKXVehicleEditPage::TypeDefaultsOf("vt.tractor");
    const TKXVehicle& v = *Page().Vehicle();
    EXPECT_EQ(v.VehicleTypeId, "vt.tractor");
    EXPECT_EQ(v.PlateTypeId, defaults.PlateTypeId);
    EXPECT_EQ(v.EgClass, defaults.EgClassId);
    // Without this the comparison of the plate kinds would also pass if both were empty.
    EXPECT_FALSE(v.PlateTypeId.isEmpty());
    ASSERT_NE(Page().Tank1(), nullptr);
    EXPECT_EQ(Page().Tank1()->EnergyId, defaults.EnergyId);
    EXPECT_EQ(Page().MainCounter().Kind, ckHours);
    EXPECT_EQ(v.IdentType, itPIN);
    // Choosing a tile counts as an edit, even though nothing has been typed yet.
    EXPECT_TRUE(Page().Dirty());
    const QStringList captions = Captions();
    for (const char* caption :
         {"Name", "Identnummer", "Nenndrehzahl", "Agrardiesel", "Zählerstand zu Beginn"})
        EXPECT_TRUE(captions.contains(caption)) << caption;
    EXPECT_EQ(ChipsWith("h")->Selected(), "h");
}

// Runs as one chain on a single page: each step builds on the type and the edits left by the steps
// before, so reordering them changes what is tested. The rule is that a value still equal to its
// default follows the new type, and a value the user changed stays.
TEST_F(VehicleEditTest, TypeChangeKeepsEditsAndFollowsDefaultsOtherwise) {
    Show("new");
    ClickTile("vt.car");
    EXPECT_EQ(Page().MainCounter().Kind, ckKm);
    Choose("Fahrzeugart", "vt.tractor"); // kind never tapped: it follows the type
    EXPECT_EQ(Page().MainCounter().Kind, ckHours);
    // This tap turns the counter kind into a user's choice. Before it, the kind went from
    // kilometres to hours with the type; after it, miles survive the change back to a car.
    ClickChip("mi");
    Choose("Fahrzeugart", "vt.car"); // tapped away from the default: kept
    EXPECT_EQ(Page().MainCounter().Kind, ckMiles);

    Choose("Kennzeichenart", "pk.historic");
    Choose("Aufbau", "body.suv");
    Choose("Fahrzeugart", "vt.car_taxi"); // edited plate kind stays; the body type stays within the group
    EXPECT_EQ(Page().Vehicle()->PlateTypeId, "pk.historic");
    EXPECT_EQ(Page().Vehicle()->BodyType, "body.suv");
    Choose("Fahrzeugart", "vt.trailer"); // another group: the body type goes
    EXPECT_EQ(Page().Vehicle()->BodyType, "");

    // With a number entered, its kind belongs to that number. Changing the kind to suit the boat
    // would have the same text judged by other rules.
    Type("Identnummer", "ABC123");
    Choose("Fahrzeugart", "vt.boat"); // a number is there: its kind stays
    EXPECT_EQ(Page().Vehicle()->IdentType, itFIN);

    Choose("Fahrzeugart", "vg.car"); // a group is refused on the field
    EXPECT_EQ(Page().Vehicle()->VehicleTypeId, "vt.boat");
    // The field shows the last valid type again while the error explains the refusal, so the
    // display and the vehicle stay in step.
    EXPECT_EQ(Page().TypeField()->Key(), "vt.boat");
    EXPECT_EQ(Page().TypeField()->Error(), "Bitte eine Fahrzeugart wählen, nicht die Gruppe.");
}

TEST_F(VehicleEditTest, ExistingVehicleWithEntriesKeepsItsCounterKind) {
    // The 2 asks for two entries. Their readings were taken in kilometres, so the counter kind is
    // locked and shown as text instead of chips.
    const QString id = AddVehicle("Golf", "vt.car", ckKm, 2);
    Show(id);
    EXPECT_EQ(Page().Title(), "Fahrzeug bearbeiten");
    EXPECT_EQ(Page().Subtitle(), "Golf");
    EXPECT_TRUE(VisibleTexts().contains("Hauptzähler: Kilometer (Art fest, da schon Einträge erfasst)"));
    EXPECT_EQ(ChipsWith("none"), nullptr);
    EXPECT_TRUE(VisibleTexts().contains(
        "Beim Wechsel der Art werden nur leere oder noch unveränderte Vorgaben angepasst."));
    // The default for a tractor is hours, as the tile test shows, but the lock wins over the
    // default.
    Choose("Fahrzeugart", "vt.tractor");
    EXPECT_EQ(Page().MainCounter().Kind, ckKm);
    EXPECT_NE(Button("Archivieren"), nullptr);
    EXPECT_NE(Button("Löschen"), nullptr);
}

TEST_F(VehicleEditTest, FieldMaskFollowsTypeEnergyCountryAndPlate) {
    // One case of the field mask. Shown and Hidden are samples, not the full list of captions, so
    // a field missing from both is not checked.
    struct Row {
        const char* Name;
        const char* Type;
        const char* Energy;
        TKXCountry Country;
        const char* Plate;
        QStringList Shown;
        QStringList Hidden;
    };
    // Each case varies what decides the mask: a caravan has no engine fields, a car with energy.ac
    // shows a battery instead of engine size and CO₂, Austria and Switzerland replace the German
    // papers and inspection fields, and the season months come with the season plate.
    const Row rows[] = {
        {"caravan",
         "vt.caravan",
         "",
         cDE,
         "",
         {"Stützlast", "Achsen", "Aufbau"},
         {"Angetriebene Achsen", "Leistung", "Energie (Tank 1)", "Zählerstand zu Beginn",
          "Zählerstand bei Kauf"}},
        {"electric car",
         "vt.car",
         "energy.ac",
         cDE,
         "",
         {"Akku (nutzbar)", "ZB-II-Nummer", "HSN (2.1)"},
         {"Hubraum", "CO₂", "Dokumentnummer", "Saison von"}},
        {"Austrian car",
         "vt.car",
         "energy.e5",
         cAT,
         "",
         {"Dokumentnummer", "Letzte §57a-Begutachtung", "Austauschplakette angebracht"},
         {"ZB-II-Nummer", "HSN (2.1)", "Selbstfahrervermietung"}},
        {"season plate",
         "vt.motorcycle",
         "",
         cDE,
         "pk.season",
         {"Saison von", "Saison bis"},
         {"Akku (nutzbar)"}},
        {"Swiss tractor",
         "vt.tractor",
         "",
         cCH,
         "",
         {"Letzte MFK-Prüfung", "Agrardiesel", "Nenndrehzahl"},
         {"HSN (2.1)", "Sitzplätze"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // The vehicle gets the counter kind its type defaults to, as it would when created on the
        // page. A fixed kind could bring up reading fields that the caravan must not show.
        const QString id = AddVehicle(row.Name, row.Type,
                                      TKXVehicleEditPage::TypeDefaultsOf(row.Type).Counter, 0, row.Country);
        // Plate kind and energy are saved separately and before Show, since the page builds its
        // mask from what is stored. An empty text means the row leaves that value alone.
        if (*row.Plate) {
            TKXVehicle v = *TKXApp::Current().Repo().LoadVehicle(id);
            v.PlateTypeId = row.Plate;
            TKXApp::Current().Repo().Save(v);
        }
        if (*row.Energy) {
            TKXTank tank;
            tank.VehicleId = id;
            tank.EnergyId = row.Energy;
            TKXApp::Current().Repo().Save(tank);
        }
        Show(id);
        const QStringList captions = Captions();
        for (const QString& caption : row.Shown)
            EXPECT_TRUE(captions.contains(caption)) << caption.toStdString();
        for (const QString& caption : row.Hidden)
            EXPECT_FALSE(captions.contains(caption)) << caption.toStdString();
    }
}

TEST_F(VehicleEditTest, ValuesSurviveEveryRebuildAndForeignValuesStayShown) {
    const QString id = AddVehicle("Zoe", "vt.car", ckKm);
    TKXVehicle stored = *TKXApp::Current().Repo().LoadVehicle(id);
    stored.BodyType = "body.gone"; // a value the catalog does not offer (anymore)
    TKXApp::Current().Repo().Save(stored);
    Show(id);
    // A key without a catalog item is shown as the raw key. If the field came up empty instead,
    // the next save could wipe the stored value.
    EXPECT_EQ(FieldAs<TKXChoiceField>("Aufbau")->KeyText(), "body.gone");
    Choose("Energie (Tank 1)", "energy.ac");
    Type("Akku (nutzbar)", "52");
    Type("Modell", "Zoe R135");
    Type("Leermasse", "1502");
    ClickChip("AT"); // rebuilds with another mask
    EXPECT_EQ(Page().Vehicle()->Country, cAT);
    EXPECT_TRUE(Captions().contains("Dokumentnummer"));
    Choose("Energie (Tank 1)", "energy.e5"); // battery stays shown while a size is stored
    EXPECT_TRUE(Captions().contains("Hubraum"));
    EXPECT_EQ(FieldAs<TKXTextField>("Akku (nutzbar)")->Text(), "52");
    EXPECT_EQ(FieldAs<TKXTextField>("Modell")->Text(), "Zoe R135");
    // Typed as 1502 and shown with the German thousands separator after the rebuild, so the number
    // went through the vehicle and was formatted anew.
    EXPECT_EQ(FieldAs<TKXTextField>("Leermasse")->Text(), "1.502");
    EXPECT_EQ(FieldAs<TKXChoiceField>("Aufbau")->KeyText(), "body.gone");
    EXPECT_EQ(Page().Vehicle()->BodyType, "body.gone");
    // The unit follows the energy chosen last: energy.ac is measured in kWh, energy.e5 in litres.
    EXPECT_EQ(Page().Tank1()->EnergyUnit, euLiter);
    // The decimal comma is understood: 110.5 × 1.35962 is 150.24, shown as 150 PS. The suffix
    // changes while typing, before any save.
    Type("Leistung", "110,5");
    EXPECT_EQ(Page().PowerField()->SuffixLabel()->Text(), QString::fromUtf8("kW · 150 PS"));
    Click("Speichern");
    EXPECT_EQ(TKXApp::Current().Repo().LoadVehicle(id)->BodyType, "body.gone");
}

TEST_F(VehicleEditTest, NameFollowsMakeAndModelUntilTyped) {
    Show("new");
    ClickTile("vt.car");
    Choose("Marke", "make.volkswagen");
    // Taken from the catalog, so the test doesn't depend on how the make is spelled there.
    const QString make = TKXVehicleEditPage::CatalogItemText("make.volkswagen");
    Type("Modell", "Golf");
    EXPECT_EQ(Page().Vehicle()->Name, make + " Golf");
    EXPECT_EQ(Page().NameField()->Text(), make + " Golf");
    Type("Modell", "Passat");
    EXPECT_EQ(Page().Vehicle()->Name, make + " Passat");
    // "*own" is the choice for a make outside the catalog. It empties MakeId and brings up the
    // free text field, which the next line needs.
    Choose("Marke", "*own");
    EXPECT_TRUE(Page().Vehicle()->MakeId.isEmpty());
    Type("Marke (frei)", "Eigenbau");
    EXPECT_EQ(Page().Vehicle()->Name, "Eigenbau Passat");
    // Typing a name ends the coupling for good: the change of model that follows must not
    // overwrite it.
    Type("Name", "Omas Auto");
    Type("Modell", "Kombi");
    EXPECT_EQ(Page().Vehicle()->Name, "Omas Auto");
    Choose("Marke", "make.volkswagen"); // a catalog make again clears the free text
    EXPECT_TRUE(Page().Vehicle()->MakeText.isEmpty());
    EXPECT_EQ(Field("Marke (frei)"), nullptr);
}

TEST_F(VehicleEditTest, IdentHintUpdatesWhileTyping) {
    Show("new");
    ClickTile("vt.car");
    Type("Identnummer", "wvwzzz1jzx");
    EXPECT_EQ(Page().IdentField()->Edit()->text(), "WVWZZZ1JZX"); // capitals as typed
    EXPECT_EQ(Page().IdentHintText()->Text(), "Noch 7 von 17 Zeichen.");
    // The number is unchanged; the year alone turns the countdown into a finding. The hint
    // therefore has to be worked out again when the build year changes, not only when the number
    // does.
    Type("Baujahr", "1975");
    EXPECT_TRUE(Page().IdentHintText()->Text().contains("Keine 17-stellige FIN"));
    // Chip 2 selects a kind without a fixed length, where the same ten characters are plausible.
    // Chip 0 returns to the FIN, so that the letter O below is an error again.
    ClickChip("2");
    EXPECT_EQ(Page().IdentHintText()->Text(), "Nummer plausibel.");
    ClickChip("0");
    Type("Identnummer", "WVWZZZ1JZXO000001");
    EXPECT_EQ(Page().IdentField()->Error(), "Nummer ungültig");
    EXPECT_EQ(Page().IdentHintText()->Color(), TKXTheme::ErrorText);
    // Longer than the 17 characters of a FIN, which leaves room for separators: WVW-ZZZ
    // 1JZ.XW000001 has 20 characters and is cut down to 17 only when saved.
    EXPECT_EQ(Page().IdentField()->Edit()->maxLength(), 40);
}

// ---- saving ----

TEST_F(VehicleEditTest, RefusedSavesMarkTheirFieldAndStoreNothing) {
    struct Row {
        const char* Name;
        const char* Type;    // empty: no type chosen
        const char* Caption; // the field typed into ("" none)
        const char* Text;
        const char* Marked; // the field that shows the message
        const char* Message;
    };
    // Each row has exactly one fault, so the toast and the marked field are unambiguous. 2028 is
    // the year after next only while the clock reads 2026. The message for letters in a number
    // differs from the one for an amount.
    const Row rows[] = {
        {"no type", "", "", "", "Fahrzeugart", "Bitte die Fahrzeugart wählen."},
        {"name of spaces", "vt.car", "Name", "   ", "Name", "Bitte einen Namen eingeben."},
        {"year 1885", "vt.car", "Baujahr", "1885", "Baujahr", "Bitte ein Jahr wie 2021 eingeben"},
        {"year after next", "vt.car", "Baujahr", "2028", "Baujahr", "Bitte ein Jahr wie 2021 eingeben"},
        {"FIN with O", "vt.car", "Identnummer", "WVWZZZ1JZXO000001", "Identnummer", "Nummer ungültig"},
        {"letters in a number far below", "vt.car", "Länge", "lang", "Länge", "Keine gültige Zahl"},
        {"letters in an amount", "vt.car", "Kaufpreis", "teuer", "Kaufpreis", "Kein gültiger Betrag"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        FShell.Toasts.clear();
        Show("new");
        if (*row.Type) {
            ClickTile(row.Type);
            // A valid name comes first, so that a missing name can't be the reason for the
            // refusal. The row about the name overwrites it with spaces.
            Type("Name", "Auto");
        }
        if (*row.Caption)
            Type(row.Caption, row.Text);
        Page().SaveClick();
        Flush();
        // The one marked field's problem is the toast's.
        EXPECT_EQ(FShell.Toasts,
                  QStringList({QStringLiteral("error: %1: %2")
                                   .arg(QString::fromUtf8(row.Marked), QString::fromUtf8(row.Message))}));
        ASSERT_NE(Field(row.Marked), nullptr);
        EXPECT_EQ(Field(row.Marked)->Error(), row.Message);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM vehicle"), 0);
        // The flag has to be released after a refusal, or the page would ignore the next attempt.
        EXPECT_FALSE(Page().Saving());
    }
    // This looks at the page left by the last row. "Kaufpreis" lies far enough down to need
    // scrolling, so a row added after it must also mark a field below the visible part.
    EXPECT_GT(Page().Scroll()->ViewportPosition().y(), 0); // scrolled down to "Kaufpreis"
}

TEST_F(VehicleEditTest, RefusedSeasonAndFutureInspection) {
    const QString id = AddVehicle("Vespa", "vt.motorcycle", ckKm);
    Show(id);
    Choose("Kennzeichenart", "pk.season");
    // Only one of the two months is set. The save is refused and the first month's field carries
    // the message.
    Choose("Saison von", "4");
    Page().SaveClick();
    EXPECT_EQ(Page().SeasonFromField()->Error(), "Bitte beide Saisonmonate wählen.");
    Choose("Saison bis", "10");
    // Tomorrow is the nearest date that must be refused. It is set both in the field and in the
    // vehicle.
    Page().LastInspField()->SetValue(TKXClock::Today() + 1);
    Page().Vehicle()->LastInspection = TKXClock::Today() + 1;
    Page().SaveClick();
    EXPECT_EQ(Page().LastInspField()->Error(), "Das Datum liegt in der Zukunft.");
    // Today is the latest date allowed. Only the vehicle is changed here, and the save goes
    // through, so the check reads the vehicle's date rather than the field's.
    Page().Vehicle()->LastInspection = TKXClock::Today();
    Page().SaveClick();
    Flush();
    EXPECT_EQ(FShell.Toasts.back(), "Gespeichert");
}

TEST_F(VehicleEditTest, SavingANewVehicleStoresItNormalisedAndLast) {
    // Takes sort position 0, so that the new vehicle has something to be placed after.
    AddVehicle("Erster", "vt.car", ckKm);
    Show("new");
    ClickTile("vt.car");
    // The inputs are untidy on purpose: outer spaces around the name, runs of spaces and small
    // letters in the plate, separators in the FIN and small letters in the TSN. The stored values
    // below show what each becomes.
    Type("Name", "  Mein Golf ");
    Type("Kennzeichen", "m  ab   123");
    Type("Identnummer", "WVW-ZZZ 1JZ.XW000001");
    Type("HSN (2.1)", "0603");
    Type("TSN (2.2)", "bjm");
    Type("Zählerstand zu Beginn", "12000");
    Choose("Kennzeichenart", "pk.season");
    Choose("Saison von", "4");
    Choose("Saison bis", "10");
    Choose("Kennzeichenart", "pk.regular"); // the season months go when saved
    Choose("Fahrzeugart", "vt.motorcycle"); // not a passenger type: the ambulance flag goes
    // Set directly on the vehicle and after the last change of type, so only the save itself can
    // clear it.
    Page().Vehicle()->Ambulance = true;
    Page().SaveClick();
    Page().SaveClick(); // a double click stores once
    Flush();
    EXPECT_EQ(FShell.Toasts, QStringList({"Gespeichert"}));
    EXPECT_EQ(FShell.Calls, QStringList({"pop"}));
    EXPECT_FALSE(Page().Dirty());
    ASSERT_EQ(Count("SELECT COUNT(*) FROM vehicle"), 2);
    // The search uses the trimmed name, so it finds nothing if the outer spaces were stored.
    const QString id =
        TKXApp::Current().Store().ScalarStr("SELECT id FROM vehicle WHERE name = 'Mein Golf'", {}, {});
    ASSERT_FALSE(id.isEmpty());
    const TKXVehicle v = *TKXApp::Current().Repo().LoadVehicle(id);
    EXPECT_EQ(v.Plate, "M AB 123");
    EXPECT_EQ(v.Ident, "WVWZZZ1JZXW000001");
    EXPECT_EQ(v.Tsn, "BJM");
    EXPECT_EQ(v.SeasonFrom, 0);
    EXPECT_EQ(v.SeasonTo, 0);
    EXPECT_FALSE(v.Ambulance);
    EXPECT_EQ(v.Sort, 1); // after the first vehicle's 0
    EXPECT_EQ(TKXApp::Current().Repo().Vehicles(true).back().Id, id);
    EXPECT_EQ(TKXApp::Current().CurrentVehicleId(), id);
    const std::vector<TKXCounter> counters = TKXApp::Current().Repo().CountersOf(id);
    ASSERT_EQ(counters.size(), 1u);
    // The link has to hold both ways: the vehicle names its main counter, and that counter is
    // flagged as main.
    EXPECT_EQ(v.MainCounterId, counters[0].Id);
    EXPECT_TRUE(counters[0].IsMain);
    EXPECT_EQ(counters[0].StartValue, 12000);
    const std::vector<TKXTank> tanks = TKXApp::Current().Repo().TanksOf(id);
    ASSERT_EQ(tanks.size(), 1u);
    EXPECT_EQ(tanks[0].EnergyId, TKXVehicleEditPage::TypeDefaultsOf("vt.car").EnergyId);
}

// A new vehicle is written as several rows that belong together. The counter insert is made to
// fail, and then neither vehicle nor tank may remain, and the form must be ready for a second try.
TEST_F(VehicleEditTest, AFailureAfterTheVehicleRowStoresNothingAndKeepsTheForm) {
    Show("new");
    ClickTile("vt.tractor");
    Type("Name", "Fendt");
    Type("Kennzeichen", "ab  1");
    TKXAttachment photo; // picked before the vehicle exists
    photo.FileName = "2026/foto.jpg";
    photo.DocTypeId = "doc.photo";
    ASSERT_NE(Page().PhotoPending(), nullptr);
    Page().PhotoPending()->List().push_back(photo);
    BreakWrites("counter", "INSERT");
    Page().SaveClick();
    Flush();
    ASSERT_EQ(FShell.Toasts.size(), 1);
    EXPECT_TRUE(FShell.Toasts[0].startsWith("error: Speichern fehlgeschlagen: "))
        << FShell.Toasts[0].toStdString();
    EXPECT_TRUE(FShell.Toasts[0].contains("Schreibfehler"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM vehicle"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tank"), 0);
    // The ids given out during the failed save are taken back. If they stayed, the next save would
    // treat the vehicle and its counter as already stored.
    EXPECT_TRUE(Page().Vehicle()->Id.isEmpty());
    // The two spaces are still there: tidying the plate for storage must not show in the form when
    // the save fails.
    EXPECT_EQ(Page().Vehicle()->Plate, "AB  1"); // as typed
    EXPECT_TRUE(Page().Counters()[0]->Id.isEmpty());
    EXPECT_FALSE(Page().Saving());
    EXPECT_TRUE(FShell.Calls.isEmpty());
    EXPECT_EQ(Page().PhotoPending()->Count(), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM attachment"), 0);

    // Removes the trigger that made the insert fail. The retry uses the same page and nothing is
    // typed again, so it also proves that the form and the waiting photo survived.
    FStore.Store().Exec("DROP TRIGGER break_counter");
    Page().SaveClick();
    Flush();
    EXPECT_EQ(FShell.Toasts.back(), "Gespeichert");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM vehicle"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM counter"), 1);
    // The join counts the photo only if its owner is the id of the vehicle that was really stored,
    // not one from the failed attempt.
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM attachment a JOIN vehicle v ON v.id = a.owner_id WHERE a.deleted = 0"),
        1);
}

TEST_F(VehicleEditTest, ClearedTankIsDeletedAndOtherCountersAndTanksAreEdited) {
    const QString id = AddVehicle("Unimog", "vt.truck_medium", ckKm);
    TKXRepo& repo = TKXApp::Current().Repo();
    TKXCounter hours;
    hours.VehicleId = id;
    hours.Kind = ckHours;
    repo.Save(hours);
    TKXTank tank1, tank2;
    tank1.VehicleId = tank2.VehicleId = id;
    tank1.EnergyId = "energy.diesel";
    tank1.Capacity = 100;
    tank2.Nr = 2;
    tank2.EnergyId = "energy.lpg";
    repo.Save(tank1);
    repo.Save(tank2);
    Show(id);
    EXPECT_NE(Field("Weiterer Zähler: Betriebsstunden"), nullptr);
    Type("Startwert Betriebsstunden", "250");
    Type("Tankinhalt (Tank 2)", "20");
    // Tank 1 loses both its energy and its capacity, which leaves nothing worth keeping, so the
    // save deletes it.
    Choose("Energie (Tank 1)", "");
    Type("Tankinhalt", "");
    Click("Speichern");
    const std::vector<TKXTank> tanks = repo.TanksOf(id);
    ASSERT_EQ(tanks.size(), 1u);
    // The remaining tank keeps number 2; it does not move up.
    EXPECT_EQ(tanks[0].Nr, 2);
    EXPECT_EQ(tanks[0].Capacity, 20);
    EXPECT_EQ(repo.CountersOf(id)[1].StartValue, 250);
    EXPECT_FALSE(repo.CountersOf(id)[1].IsMain);
}

// ---- archiving and deleting ----

TEST_F(VehicleEditTest, ArchiveRestoreAndDeleteSwitchTheCurrentVehicle) {
    const QString first = AddVehicle("Erster", "vt.car", ckKm);
    const QString second = AddVehicle("Zweiter", "vt.car", ckKm);
    TKXApp& app = TKXApp::Current();
    // The vehicle to be archived has to be the current one, otherwise the switch to another
    // vehicle would not be tested.
    app.SetCurrentVehicleId(second);
    Show(second);
    Type("Name", "nicht gespeichert");
    Click("Archivieren");
    EXPECT_EQ(FShell.Toasts.back(), "Fahrzeug archiviert");
    EXPECT_EQ(FShell.Calls, QStringList({"pop"}));
    EXPECT_TRUE(app.Repo().LoadVehicle(second)->Archived);
    EXPECT_EQ(app.Repo().LoadVehicle(second)->Name, "Zweiter"); // edits go with the page
    EXPECT_EQ(app.CurrentVehicleId(), first);

    Show(second);
    Click("Wiederherstellen");
    EXPECT_EQ(FShell.Toasts.back(), "Fahrzeug wiederhergestellt");
    EXPECT_FALSE(app.Repo().LoadVehicle(second)->Archived);
    // Restoring brings the vehicle back but does not make it current again.
    EXPECT_EQ(app.CurrentVehicleId(), first);

    Show(first);
    // With the answer no, the question is asked and nothing else happens. The same page is then
    // used for the yes.
    FShell.ConfirmAnswer = false;
    Click("Löschen");
    EXPECT_EQ(FShell.Questions.back(),
              QString::fromUtf8("Fahrzeug „Erster“ löschen? Seine Einträge und Fristen "
                                "werden nicht mehr angezeigt."));
    EXPECT_FALSE(app.Repo().LoadVehicle(first)->Deleted);
    FShell.ConfirmAnswer = true;
    Click("Löschen");
    // The row can still be loaded after deleting; it is only flagged.
    EXPECT_TRUE(app.Repo().LoadVehicle(first)->Deleted);
    EXPECT_EQ(FShell.Calls.back(), "navigate vehicles");
    EXPECT_EQ(FShell.Toasts.back(), "Fahrzeug gelöscht");
    // The second vehicle can take over because it was restored above.
    EXPECT_EQ(app.CurrentVehicleId(), second);
}

TEST_F(VehicleEditTest, FailingArchiveOrDeleteShowsTheErrorAndStays) {
    const QString id = AddVehicle("Golf", "vt.car", ckKm);
    // Comes after AddVehicle, so the setup isn't affected. Archiving and deleting both fail on it,
    // as both update the vehicle row.
    BreakWrites("vehicle", "UPDATE");
    struct Row {
        const char* Button;
        const char* Toast;
    };
    for (const Row& row : {Row{"Archivieren", "error: Speichern fehlgeschlagen: "},
                           Row{"Löschen", "error: Löschen fehlgeschlagen: "}}) {
        SCOPED_TRACE(row.Button);
        FShell.Toasts.clear();
        Show(id);
        Click(row.Button);
        ASSERT_EQ(FShell.Toasts.size(), 1);
        EXPECT_TRUE(FShell.Toasts[0].startsWith(row.Toast)) << FShell.Toasts[0].toStdString();
        // Neither "pop" nor "navigate": the user stays on the page and can try again.
        EXPECT_TRUE(FShell.Calls.isEmpty());
        EXPECT_FALSE(TKXApp::Current().Repo().LoadVehicle(id)->Archived);
        EXPECT_FALSE(TKXApp::Current().Repo().LoadVehicle(id)->Deleted);
    }
}

TEST_F(VehicleEditTest, MissingOrDeletedVehicleShowsTheEmptyState) {
    const QString gone = AddVehicle("Alt", "vt.car", ckKm);
    TKXApp::Current().Repo().DeleteVehicle(gone);
    struct Row {
        const char* Name;
        QString Param;
        QString Subtitle;
    };
    // A deleted vehicle still has its row, so its name can be the subtitle. For an unknown id
    // there is only the general one.
    for (const Row& row : {Row{"unknown id", "4711", "Fahrzeuge"}, Row{"deleted", gone, "Alt"}}) {
        SCOPED_TRACE(row.Name);
        Show(row.Param);
        EXPECT_TRUE(Page().NotFound());
        EXPECT_EQ(Page().Title(), "Fahrzeug bearbeiten");
        EXPECT_EQ(Page().Subtitle(), row.Subtitle);
        EXPECT_TRUE(VisibleTexts().contains("Fahrzeug nicht gefunden"));
        EXPECT_TRUE(Page().Actions().empty());
        // Called directly, since the page offers no buttons in this state. Without a vehicle each
        // of them must do nothing, not even ask a question.
        Page().SaveClick();
        Page().ArchiveClick();
        Page().DeleteClick();
        Flush();
        EXPECT_TRUE(FShell.Toasts.isEmpty());
        EXPECT_TRUE(FShell.Questions.isEmpty());
    }
}

TEST_F(VehicleEditTest, DataChangesLeaveTheFormAndClosedPagesIgnoreQueuedRebuilds) {
    const QString id = AddVehicle("Golf", "vt.car", ckKm);
    Show(id);
    Type("Modell", "GTI");
    // The address is kept to tell an untouched field from a rebuilt one with the same text. A
    // rebuild here would disturb whoever is typing.
    TKXField* before = Field("Modell");
    Page().DataChanged();
    TKXApp::Current().Changed(chVehicles);
    Flush();
    EXPECT_EQ(Field("Modell"), before); // not rebuilt
    EXPECT_EQ(FieldAs<TKXTextField>("Modell")->Text(), "GTI");
    // The rebuild is still queued when the page is destroyed. There is no expectation afterwards:
    // the test passes if Flush doesn't reach into the destroyed page.
    Page().QueueRebuild();
    FPage.reset(); // closed before its turn
    Flush();
}

} // namespace
} // namespace kx

namespace kx {
namespace {

using test::VehicleEditTest;

// Renders the form in two languages and two widths. Only the existence of each picture is checked,
// not its content.
TEST_F(VehicleEditTest, Screenshots) {
    CreateDemoData(TKXApp::Current().Repo(), TKXClock::Now());
    const QString car = VehicleOfType("vt.car");
    const QString tractor = VehicleOfType("vt.tractor");
    // Added by hand to have a car with the Austrian field mask.
    const QString austrian = AddVehicle("Skoda Octavia", "vt.car", ckKm, 0, cAT);
    ASSERT_FALSE(car.isEmpty());
    ASSERT_FALSE(tractor.isEmpty());
    struct Form {
        const char* Name;
        TKXFormFactor Factor;
        double Width;
    };
    for (const char* lang : {"de", "en"}) {
        SetLanguage(lang);
        for (const Form& form : {Form{"desktop", ffDesktop, 1100}, Form{"phone", ffMobile, 400}}) {
            SCOPED_TRACE(std::string(lang) + " " + form.Name);
            const QString suffix = QStringLiteral("_%1_%2").arg(form.Name, lang);
            Show("new", form.Factor, form.Width);
            EXPECT_FALSE(Screenshot("vehicle_edit_tiles" + suffix).isNull());
            Show(car, form.Factor, form.Width);
            EXPECT_FALSE(Screenshot("vehicle_edit_car" + suffix).isNull());
            Show(tractor, form.Factor, form.Width);
            EXPECT_FALSE(Screenshot("vehicle_edit_tractor" + suffix).isNull());
            Show(austrian, form.Factor, form.Width);
            EXPECT_FALSE(Screenshot("vehicle_edit_austria" + suffix).isNull());
            Show("new", form.Factor, form.Width);
            ClickTile("vt.car");
            // Captions go through Tr because the page is English in the second round. Year and
            // number are both wrong, so the picture shows more than one fault, and the refused
            // save stores nothing for the next round.
            Type(Tr("Baujahr"), "1885");
            Type(Tr("Identnummer"), "WVWZZZ1JZXO000001");
            Page().SaveClick();
            Flush();
            EXPECT_FALSE(Screenshot("vehicle_edit_refused" + suffix).isNull());
        }
    }
}

} // namespace
} // namespace kx

namespace kx::test {

TEST_F(VehicleEditTest, TextOrNegativeInANumberFieldBlocksTheSave) {
    Show("new");
    ClickTile("vt.car");
    Type("Name", "Auto");
    // The name is already valid, so a bad number is the only reason left to refuse. The helper
    // gets the save and the row count as callbacks.
    ExpectBadNumbersRefused(
        [this] {
            Page().SaveClick();
            Flush();
        },
        [this] { return static_cast<int>(Count("SELECT COUNT(*) FROM vehicle")); });
}

} // namespace kx::test
