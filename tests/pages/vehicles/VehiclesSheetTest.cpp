/*
 * Checks the vehicle data sheet, from the computed rows up to the finished page. The VehicleSheet
 * tests fill a vehicle in memory, turn it into facts and inspect the sections and figures made
 * from them. The tests on VehicleSheetPageTest work with the fixture's database: some call the
 * figure and text functions directly, others open the sheet by route and read its visible texts,
 * widgets, shell calls and toasts. There, data must be saved before Show, and Flush must run
 * before checking what a click queued. Expected captions and values are German.
 */
#include "pages/vehicles/VehiclesSheet.h"

#include "core/Format.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "pages/reports/ReportExport.h"
#include "pages/vehicles/VehiclesPlate.h"
#include "tests/pages/vehicles/VehiclesFixture.h"
#include "tests/support/ChargeOnFuelCar.h"
#include "tests/support/FillsWithoutReading.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/Opener.h"
#include "ui/Photos.h"
#include "ui/PhotosAvatar.h"
#include "ui/PhotosStrip.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Pressable.h"

#include <QFileInfo>
#include <QTimeZone>

namespace kx::test {

namespace {

// Facts of a vehicle without counters or tanks; catalog names read "name:<id>".
TKXSheetFacts FactsOf(const TKXVehicle& vehicle) {
    TKXSheetFacts facts;
    facts.Vehicle = vehicle;
    // An empty id has to stay an empty name. With the prefix alone, unset ids would look like
    // values, and EmptyFieldsGiveNoRows expects them to leave no row.
    facts.ItemName = [](const QString& id) { return id.isEmpty() ? QString() : "name:" + id; };
    return facts;
}

// The result points into sections, so the vector must outlive it. Null means that the slot has no
// section at all, which differs from a section without rows.
const TKXSheetSection* SectionOf(const std::vector<TKXSheetSection>& sections, TKXSheetSlot slot) {
    for (const TKXSheetSection& section : sections)
        if (section.Slot == slot)
            return &section;
    return nullptr;
}

// Finds the first row with exactly this displayed caption. Null is how the tests recognise that a
// row was left out; the pointer is good only as long as the section is.
const TKXSheetRow* RowOf(const TKXSheetSection& section, const QString& caption) {
    for (const TKXSheetRow& row : section.Rows)
        if (row.Caption == caption)
            return &row;
    return nullptr;
}

// A missing section and one without rows both give an empty list, so callers that care about the
// difference check SectionOf themselves.
QStringList Captions(const TKXSheetSection* section) {
    QStringList captions;
    if (section)
        for (const TKXSheetRow& row : section->Rows)
            captions << row.Caption;
    return captions;
}

TEST(VehicleSheet, FieldCodesAndCaptionsFollowTheCountry) {
    TKXVehicle vehicle;
    vehicle.VehicleTypeId = "vt.car";
    vehicle.Hsn = "0603";
    vehicle.Tsn = "BWE";
    vehicle.Zb2No = "AB123456";
    vehicle.FuelCode = "0004";
    vehicle.LastInspection = EncodeDate(2025, 3, 1);
    TKXTank tank;
    tank.EnergyId = "energy.e10";
    struct Row {
        TKXCountry Country;
        bool Codes;
        const char* Document;
        bool Hsn;
        const char* Energy;
        const char* Inspection;
    };
    // The vehicle carries the same data in each pass, so every difference comes from Country
    // alone. HSN / TSN and the fuel code in brackets appear for cDE only, while the document
    // number stays and merely changes its caption.
    const Row rows[] = {
        {cDE, true, "ZB-II-Nummer", true, "name:energy.e10 (0004)", "Letzte Hauptuntersuchung (HU)"},
        {cAT, false, "Dokumentnummer", false, "name:energy.e10", "Letzte §57a-Begutachtung"},
        {cCH, false, "Dokumentnummer", false, "name:energy.e10", "Letzte MFK-Prüfung"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CountryName(row.Country).toStdString());
        vehicle.Country = row.Country;
        TKXSheetFacts facts = FactsOf(vehicle);
        facts.Tanks = {tank};
        // Primary is an index into Tanks, so the two are set together; this tank supplies the
        // energy row.
        facts.Primary = 0;
        const std::vector<TKXSheetSection> sections = SheetSections(facts);
        const TKXSheetSection& reg = *SectionOf(sections, ssRegistration);
        const TKXSheetSection& tech = *SectionOf(sections, ssTechnical);
        EXPECT_EQ(reg.Codes, row.Codes);
        EXPECT_EQ(tech.Codes, row.Codes);
        EXPECT_EQ(SectionOf(sections, ssDimensions)->Codes, row.Codes);
        // The purchase section shows no field codes in any of the three countries, unlike the
        // registration, technical and dimension sections.
        EXPECT_FALSE(SectionOf(sections, ssPurchase)->Codes);
        EXPECT_EQ(RowOf(reg, QString::fromUtf8(row.Document))->Value, "AB123456");
        EXPECT_EQ(RowOf(reg, "HSN / TSN") != nullptr, row.Hsn);
        EXPECT_EQ(RowOf(tech, "Energie")->Value, QString::fromUtf8(row.Energy));
        // The row keeps its code P.3 in all three countries; what changes with the country is the
        // Codes flag of the section.
        EXPECT_EQ(RowOf(tech, "Energie")->Code, "P.3");
        EXPECT_EQ(RowOf(reg, QString::fromUtf8(row.Inspection))->Value, "01.03.2025");
        EXPECT_EQ(RowOf(reg, "Land")->Value, CountryName(row.Country));
    }
}

TEST(VehicleSheet, TyreSizesEqualButForLetterCaseGiveOneRow) {
    struct Row {
        const char* Front;
        const char* Rear;
        QStringList Captions;
    };
    // Equal sizes share the caption without an axle, and one size alone keeps its axle. Two empty
    // sizes are equal as well but must give no row, so the emptiness check has to win over the
    // comparison.
    const Row rows[] = {
        {"205/55 R16 91V", "205/55 r16 91v", {"Reifen"}},
        {"205/55 R16", "225/45 R17", {"Reifen vorn", "Reifen hinten"}},
        {"", "225/45 R17", {"Reifen hinten"}},
        {"205/55 R16", "", {"Reifen vorn"}},
        {"", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Front) + " | " + row.Rear);
        TKXVehicle vehicle;
        vehicle.TyresFront = row.Front;
        vehicle.TyresRear = row.Rear;
        // The vector returned by SheetSections is a temporary that lives until the end of this
        // full expression, so the pointer from SectionOf is still good while Captions reads it.
        EXPECT_EQ(Captions(SectionOf(SheetSections(FactsOf(vehicle)), ssTechnical)), row.Captions);
    }
}

TEST(VehicleSheet, FarmingOnlyForAgriculturalAndMachineGroups) {
    struct Row {
        const char* Type;
        bool Shown;
    };
    const Row rows[] = {{"vt.tractor", true}, {"vt.excavator", true}, {"vt.car", false}, {"vt.other", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Type);
        TKXVehicle vehicle;
        vehicle.VehicleTypeId = row.Type;
        // Set for each type, so that a missing section can only come from the vehicle's group and
        // not from an empty field.
        vehicle.AgriDiesel = true;
        const std::vector<TKXSheetSection> sections = SheetSections(FactsOf(vehicle));
        const TKXSheetSection* farming = SectionOf(sections, ssFarming);
        // Outside those groups the section is absent, not just empty. The assertion also ends the
        // test before the rows of a wrongly missing section are read.
        ASSERT_EQ(farming != nullptr, row.Shown);
        if (farming) {
            ASSERT_EQ(farming->Rows.size(), 1u);
            EXPECT_EQ(farming->Rows[0].Value, "berechtigt");
            EXPECT_EQ(farming->Rows[0].Color, TKXTheme::GoodText);
        }
    }
}

TEST(VehicleSheet, EmptyFieldsGiveNoRows) {
    TKXVehicle vehicle;
    vehicle.VehicleTypeId = "vt.car";
    const std::vector<TKXSheetSection> sections = SheetSections(FactsOf(vehicle));
    // The country is a value even on a fresh vehicle, so its row is the one that remains.
    EXPECT_EQ(Captions(SectionOf(sections, ssRegistration)), QStringList{"Land"});
    // These sections are still returned, only without rows; leaving them out of the picture is up
    // to the page, as NoCounterNoKeyFiguresAndSectionsWithoutRowsLeftOut checks.
    for (TKXSheetSlot slot : {ssTechnical, ssDimensions, ssPurchase, ssCounters})
        EXPECT_TRUE(SectionOf(sections, slot)->Rows.empty()) << slot;
}

TEST(VehicleSheet, RowValuesAndColours) {
    TKXVehicle vehicle;
    // Written in mixed case on purpose of the check below: the row must get its good colour
    // although other tests spell such ids in lower case.
    vehicle.PlateTypeId = "PK.Green";
    vehicle.SeasonFrom = 4;
    vehicle.SeasonTo = 10;
    vehicle.RentalSelf = true;
    vehicle.RentalLongTerm = true;
    vehicle.AtReplacementPlate = true;
    // One PS is about 0.7355 kW, so 110.5 / 0.7355 = 150.2, shown as 150 PS. The kilowatts keep
    // their decimal.
    vehicle.PowerKw = 110.5;
    vehicle.DisplacementCcm = 1498;
    // Zero counts as not given, so no battery row may appear.
    vehicle.BatteryKwh = 0;
    vehicle.MassEmpty = 1395;
    vehicle.Seats = 5;
    vehicle.PurchasePrice = Currency::Units(24990);
    vehicle.Seller = "Autohaus Muster";
    vehicle.CounterAtPurchase = 12000;
    TKXSheetFacts facts = FactsOf(vehicle);
    facts.SellerContactId = "contact-1";
    const std::vector<TKXSheetSection> sections = SheetSections(facts);
    const TKXSheetSection& reg = *SectionOf(sections, ssRegistration);
    EXPECT_EQ(RowOf(reg, "Kennzeichenart")->Color, TKXTheme::GoodText);
    EXPECT_EQ(RowOf(reg, "Saison")->Value, "April – Oktober");
    // Two flags share one row: RentalSelf gives the yes, and RentalLongTerm adds the rental period
    // to it.
    EXPECT_EQ(RowOf(reg, "Selbstfahrervermietung")->Value, "ja, ab 1 Jahr Mietdauer");
    EXPECT_EQ(RowOf(reg, "Austauschplakette")->Color, TKXTheme::GoodText);
    const TKXSheetSection& tech = *SectionOf(sections, ssTechnical);
    EXPECT_EQ(RowOf(tech, "Leistung")->Value, "110,5 kW · 150 PS");
    EXPECT_EQ(RowOf(tech, "Hubraum")->Value, "1.498 cm³");
    EXPECT_EQ(RowOf(tech, "Akku"), nullptr);
    const TKXSheetSection& dims = *SectionOf(sections, ssDimensions);
    // The whole list is compared, which also proves that the unset dimensions left no rows.
    EXPECT_EQ(Captions(&dims), (QStringList{"Leermasse", "Sitzplätze"}));
    EXPECT_EQ(RowOf(dims, "Leermasse")->Value, "1.395 kg");
    const TKXSheetSection& buy = *SectionOf(sections, ssPurchase);
    EXPECT_EQ(RowOf(buy, "Kaufpreis")->Value, "24.990,00 €");
    // The contact id from the facts travels to the seller's row, where the page can offer a call;
    // the name shown comes from the vehicle.
    EXPECT_EQ(RowOf(buy, "Verkäufer")->CallContactId, "contact-1");
    // Without a counting counter there is no reading at purchase.
    EXPECT_EQ(RowOf(buy, "Zählerstand bei Kauf"), nullptr);
}

TEST(VehicleSheet, PrimaryTank) {
    auto tank = [](int nr) {
        TKXTank t;
        t.Nr = nr;
        return t;
    };
    // An index is returned, not a tank number: -1 without tanks, 0 when no tank has number 1. Of
    // several tanks with number 1 the last one wins, so {2, 1, 1} gives index 2 and not 1.
    EXPECT_EQ(PrimaryTankIndex({}), -1);
    EXPECT_EQ(PrimaryTankIndex({tank(2), tank(3)}), 0);
    EXPECT_EQ(PrimaryTankIndex({tank(2), tank(1), tank(1)}), 2);
}

TEST(VehicleSheet, DistanceFromTheLargestOfThreeBaselines) {
    struct Row {
        const char* Name;
        double Start, Purchase, Lowest, Distance;
    };
    // The distance is the reading less the largest baseline: in the first row 15000 - 12000 =
    // 3000, in the second 15000 - 11000 = 4000. With all baselines at 0 the full reading counts.
    const Row rows[] = {
        {"start value largest", 12000, 11000, 10500, 3000},
        {"purchase largest", 10000, 11000, 10500, 4000},
        {"lowest entry largest", 10000, 11000, 12000, 3000},
        {"no baseline", 0, 0, 0, 15000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(SheetDistance(15000, row.Start, row.Purchase, row.Lowest), row.Distance);
    }
}

TEST(VehicleSheet, ElectricTanksCountInKilowattHours) {
    TKXTank tank;
    // The stored unit is litres in both checks. The energy decides: energy.ac overrides the unit
    // with kWh, and energy.diesel leaves it as stored.
    tank.EnergyUnit = euLiter;
    tank.EnergyId = "energy.ac";
    EXPECT_EQ(TankDisplayUnit(tank), euKWh);
    tank.EnergyId = "energy.diesel";
    EXPECT_EQ(TankDisplayUnit(tank), euLiter);
}

TEST(VehicleSheet, PhoneFigureShrinksToFit) {
    // 18 is the upper limit, used when the text fits, and 12 the lower one. The last text stops at
    // 12 instead of shrinking further.
    EXPECT_EQ(PhoneFigureSize("1", 400), 18);
    const double small = PhoneFigureSize("123.456.789 km", 400);
    EXPECT_LT(small, 18);
    EXPECT_GE(small, 12);
    EXPECT_EQ(PhoneFigureSize("123.456.789.012.345 km", 320), 12);
}

// ---- the page ----

class VehicleSheetPageTest : public VehiclesPageTest {
protected:
    // A vehicle with a km main counter starting at startValue, cost entries at the readings with
    // their amounts in euros.
    QString AddWithEntries(double startValue, double atPurchase,
                           std::vector<std::pair<double, int>> entries) {
        // AddVehicle has already created the vehicle and its main counter, so both are loaded
        // again, changed and saved. The counter can only be found through the reloaded vehicle's
        // MainCounterId.
        TKXRepo& repo = TKXApp::Current().Repo();
        const QString id = AddVehicle("Golf", "vt.car", false, ckKm);
        TKXVehicle vehicle = *repo.LoadVehicle(id);
        vehicle.CounterAtPurchase = atPurchase;
        repo.Save(vehicle);
        TKXCounter counter = *repo.LoadCounter(vehicle.MainCounterId);
        counter.StartValue = startValue;
        repo.Save(counter);
        int day = 1;
        for (const auto& [reading, euros] : entries) {
            TKXEntry entry;
            entry.VehicleId = id;
            // Cost entries bring money and a reading but no fuel, so a sheet built on them has
            // costs yet no average consumption.
            entry.Kind = ekCost;
            // Each entry gets its own day in list order, so readings should be passed in the order
            // in which they were taken. All entries fall in one month, which limits the list to
            // 31.
            entry.Date = EncodeDate(2026, 5, day++);
            entry.CounterValue = reading;
            entry.Amount = Currency::Units(euros);
            repo.SaveEntry(entry);
        }
        return id;
    }
};

TEST_F(VehicleSheetPageTest, NotFoundCardWithoutActions) {
    const QString gone = AddVehicle("Weg", "vt.car");
    TKXApp::Current().Repo().DeleteVehicle(gone);
    // Three ways to miss a vehicle: no id, an id that was never given out, and one whose vehicle
    // has been deleted since.
    for (const QString& param : {QString(), QString("unknown-id"), gone}) {
        SCOPED_TRACE(param.toStdString());
        Show("vehicle", param, ffDesktop, 1100);
        EXPECT_TRUE(VisibleTexts().contains("Fahrzeug nicht gefunden"));
        EXPECT_TRUE(ActionTexts().isEmpty());
        // Checked on top of the header actions, so the card itself offers no button either.
        EXPECT_TRUE(FPage->findChildren<TKXButton*>().isEmpty());
    }
}

TEST_F(VehicleSheetPageTest, CostPerKmOverTheDistanceFromTheLargestBaseline) {
    struct Row {
        const char* Name;
        std::vector<std::pair<double, int>> Entries;
        const char* Cost;
    };
    // The counter starts at 10000 and the purchase is at 11000. Row one: 1000 € over 15000 - 11000
    // = 4000 km gives 0.25. Row two: the lowest entry, 12000, is the baseline, so 1000 € over 3000
    // km gives 0.33. The 400 € of the lowest entry count in both rows, even where it lies below
    // the purchase reading.
    const Row rows[] = {
        {"lowest entry below purchase", {{10500, 400}, {15000, 600}}, "0,25 €"},
        {"lowest entry above purchase", {{12000, 400}, {15000, 600}}, "0,33 €"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString id = AddWithEntries(10000, 11000, row.Entries);
        Show("vehicle", id, ffDesktop, 1100);
        const QStringList texts = VisibleTexts();
        EXPECT_TRUE(texts.contains("Kosten je km"));
        EXPECT_TRUE(texts.contains(QString::fromUtf8(row.Cost))) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains("15.000 km"));
        EXPECT_TRUE(texts.contains("–")); // no refuels: no average consumption
        // Each row starts without the vehicle of the one before.
        TKXApp::Current().Repo().DeleteVehicle(id);
    }
}

TEST_F(VehicleSheetPageTest, AverageConsumptionCountsFillsWithoutAReadingByTheirDate) {
    TKXApp& app = TKXApp::Current();
    const TFillsWithoutReadingCar car = AddCarWithFillsWithoutReading(app.Repo());
    // No page is opened here; the figures are computed straight from the repository and the loaded
    // facts.
    const TKXSheetFacts facts =
        LoadSheetFacts(app.Repo(), app.Catalog(), *app.Repo().LoadVehicle(car.Vehicle));
    // Caption and value are joined into one string, so that the expected number is tied to its own
    // figure and cannot match under another caption.
    QStringList figures;
    for (const TKXSheetFigure& figure : SheetKeyFigures(app.Repo(), facts))
        figures << figure.Caption + "=" + figure.Value;
    EXPECT_TRUE(figures.contains(QString::fromUtf8("Ø Verbrauch=10,0 l/100 km")))
        << figures.join(" | ").toStdString();
}

// The data sheet's average leaves a charge stored in a fuel tank out.
TEST_F(VehicleSheetPageTest, AverageConsumptionLeavesAChargeOfAFuelTankOut) {
    TKXApp& app = TKXApp::Current();
    // The diesel car still has an average once the charge is left out. For the petrol car nothing
    // remains to average, and the figure turns into a dash rather than a zero.
    const struct {
        TChargeCarKind kind;
        const char* figure;
    } rows[] = {{ccDiesel, "Ø Verbrauch=4,0 l/100 km"}, {ccPetrol, "Ø Verbrauch=–"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.figure);
        const TChargeOnFuelCar car = AddCarWithCharge(app.Repo(), row.kind);
        const TKXSheetFacts facts =
            LoadSheetFacts(app.Repo(), app.Catalog(), *app.Repo().LoadVehicle(car.Vehicle));
        QStringList figures;
        for (const TKXSheetFigure& figure : SheetKeyFigures(app.Repo(), facts))
            figures << figure.Caption + "=" + figure.Value;
        EXPECT_TRUE(figures.contains(QString::fromUtf8(row.figure))) << figures.join(" | ").toStdString();
        // The search runs over all figures joined together, so 15,0 may not turn up under any
        // other caption either.
        EXPECT_FALSE(figures.join(" | ").contains("15,0")) << figures.join(" | ").toStdString();
    }
}

TEST_F(VehicleSheetPageTest, WithoutDistanceTheTotalCost) {
    // Start value, purchase and the only reading are all 0, so the distance is 0 and a cost per km
    // would divide by zero. The sheet shows the sum of the costs under another caption instead.
    const QString id = AddWithEntries(0, 0, {{0, 250}});
    Show("vehicle", id, ffDesktop, 1100);
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Kosten gesamt"));
    EXPECT_TRUE(texts.contains("250,00 €"));
}

TEST_F(VehicleSheetPageTest, NoCounterNoKeyFiguresAndSectionsWithoutRowsLeftOut) {
    const QString id = AddVehicle("Anhänger", "vt.trailer");
    TKXVehicle vehicle = *TKXApp::Current().Repo().LoadVehicle(id);
    // A reading at purchase is the one purchase value this vehicle has. As it has no counter, the
    // row is dropped, and with it the whole purchase section, which the list of absent texts below
    // relies on.
    vehicle.CounterAtPurchase = 5000;
    TKXApp::Current().Repo().Save(vehicle);
    Show("vehicle", id, ffDesktop, 1100);
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Zulassung"));
    for (const char* absent : {"Kilometerstand", "Ø Verbrauch", "Technik", "Maße & Gewichte",
                               "Kauf & Versicherung", "Zählerstand bei Kauf", "Landwirtschaft", "Notizen"})
        EXPECT_FALSE(texts.contains(QString::fromUtf8(absent))) << absent;
}

TEST_F(VehicleSheetPageTest, HeadCardOfTheSampleTractor) {
    AddDemo();
    const QString id = VehicleOfType("vt.tractor");
    Show("vehicle", id, ffDesktop, 1100);
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("FIN"));
    EXPECT_TRUE(texts.contains("WAM72406LL1F03418"));
    EXPECT_TRUE(texts.contains("Betriebsstunden"));
    EXPECT_TRUE(texts.contains("Landwirtschaft"));
    EXPECT_FALSE(texts.contains("Fendt 724 Vario")); // the small head leaves the name to the page head
    auto* plate = FPage->findChild<TKXPlateBadge*>();
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->Text(), "LA-HB 724");
    EXPECT_EQ(plate->Kind(), pkGreen);
    // The order matters beyond this test: ActionsImportExportAndEdit clicks these actions by
    // index.
    EXPECT_EQ(ActionTexts(), (QStringList{"Daten importieren", "Fahrzeugakte (PDF)", "Bearbeiten"}));

    Show("vehicle", id, ffMobile, 400);
    EXPECT_TRUE(VisibleTexts().contains("Fendt 724 Vario"));
}

TEST_F(VehicleSheetPageTest, HeadShowsPhotosOrTheHeadAvatarAndTheDocumentStrip) {
    const QString id = AddVehicle("Golf", "vt.car");
    Show("vehicle", id, ffDesktop, 1100);
    // Avatar and photo view exclude each other: without a photo there is only the avatar, and
    // after the import below only the photo view.
    EXPECT_NE(FPage->findChild<TKXHeadAvatar*>(), nullptr);
    EXPECT_EQ(FPage->findChild<TKXPhotoView*>(), nullptr);
    auto* strip = FPage->findChild<TKXAttachmentStrip*>();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->Mode(), smDocuments);
    EXPECT_EQ(strip->EmptyHint(),
              "Fahrzeugschein, Rechnungen, Garantie oder Gutachten als Foto oder PDF ablegen.");

    // The import takes a file, so a small real JPEG is written into the test's data folder first.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString file = FData.File("photo.jpg");
    ASSERT_TRUE(picture.save(file, "JPG"));
    SharedAttachments().ImportFile(file, otVehicle, id, "doc.photo", QString(), imSave);
    // The sheet is built again, so that it is checked with the photo already stored.
    Show("vehicle", id, ffDesktop, 1100);
    EXPECT_EQ(FPage->findChild<TKXHeadAvatar*>(), nullptr);
    EXPECT_NE(FPage->findChild<TKXPhotoView*>(), nullptr);
}

TEST_F(VehicleSheetPageTest, TypeLineAndIdentBadge) {
    TKXCatalog& catalog = TKXApp::Current().Catalog();
    TKXVehicle vehicle;
    vehicle.VehicleTypeId = "vt.tractor";
    vehicle.EgClass = "eg.t1";
    vehicle.Archived = true;
    const QString type = catalog.ItemName("vt.tractor", false);
    const QString group = catalog.ItemName("vg.agri", false);
    QString eg = catalog.ItemName("eg.t1", false);
    // The expected line holds only the part of the class name before the dash. If the name has no
    // such dash, indexOf gives -1 and left(-1) returns the whole name.
    eg = eg.left(eg.indexOf(" – "));
    EXPECT_EQ(SheetTypeLine(catalog, vehicle, false), type + " · " + group + " (" + eg + ") · archiviert");
    // With true as the last argument the group is left out; class and archive mark stay.
    EXPECT_EQ(SheetTypeLine(catalog, vehicle, true), type + " (" + eg + ") · archiviert");
    // For a type id that the catalog does not know, the id itself stands in the line and the group
    // falls back to vg.other.
    vehicle.VehicleTypeId = "vt.own";
    vehicle.EgClass.clear();
    vehicle.Archived = false;
    EXPECT_EQ(SheetTypeLine(catalog, vehicle, false), "vt.own · " + catalog.ItemName("vg.other", false));

    struct Row {
        const char* Ident;
        TKXIdentType Type;
        const char* Text;
        TKXDueStatus Status;
    };
    // The ninth character of a FIN is its check digit. The first number's weighted sum leaves 10
    // modulo 11, written X, so it matches; the second has a 1 there. The third has a Z, which is
    // no check digit at all, and still only earns a note. A serial number has no check digit and
    // can be no better than plausible. Three characters are too short for a FIN, which makes the
    // last one invalid.
    const Row rows[] = {
        {"1M8GDM9AXKP042788", itFIN, "Prüfziffer stimmt", dsGood},
        {"1M8GDM9A1KP042788", itFIN, "mit Hinweis", dsSoon}, // a wrong check digit is a note
        {"WVWZZZCDZNW214837", itFIN, "mit Hinweis", dsSoon},
        {"AB12345678", itSerial, "plausibel", dsGood},
        {"WVW", itFIN, "ungültig", dsDue},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Ident);
        vehicle.Ident = row.Ident;
        vehicle.IdentType = row.Type;
        const TKXIdentBadge badge = IdentBadge(vehicle);
        EXPECT_EQ(badge.Text, QString::fromUtf8(row.Text));
        EXPECT_EQ(badge.Status, row.Status);
    }
}

// The contact pages give the sheet its call button at registration: the insurer's row carries one
// while the insurer is a live contact with a phone number, and none without a number.
TEST_F(VehicleSheetPageTest, InsurerWithAPhoneNumberGetsACallButton) {
    // Saves an insurer with the given phone number and hands back its id, read after Save, for the
    // vehicle to refer to.
    const auto insurer = [this](const char* phone) {
        TKXContact contact;
        contact.Name = QStringLiteral("Versicherung Huber");
        contact.KindId = QStringLiteral("ck.insurer");
        contact.Phone = QString::fromUtf8(phone);
        contact.Country = QStringLiteral("DE");
        Repo().Save(contact);
        return contact.Id;
    };
    const struct Row {
        const char* Phone;
        size_t Buttons;
    } rows[] = {{"0821 123", 1}, {"", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Phone);
        const QString id = AddVehicle("Golf", "vt.car");
        TKXVehicle vehicle = *Repo().LoadVehicle(id);
        vehicle.InsurerId = insurer(row.Phone);
        Repo().Save(vehicle);
        Show("vehicle", id, ffDesktop, 1100);
        size_t calls = 0;
        // Call buttons are told from the other pressables by their tooltip. An exact count also
        // shows that no second row offers a call.
        for (TKXPressable* button : Visible<TKXPressable>())
            calls += button->toolTip() == QStringLiteral("Anrufen") ? 1 : 0;
        EXPECT_EQ(calls, row.Buttons);
    }
}

TEST_F(VehicleSheetPageTest, ActionsImportExportAndEdit) {
    const QString id = AddVehicle("Golf", "vt.car");
    std::vector<QStringList> launched;
    // Takes the place of starting a program and records the command line, so no viewer opens
    // during the test. launched is declared first and thus outlives this object, whose callback
    // refers to it.
    TKXLauncherOverride viewer([&](const QString& program, const QStringList& arguments) {
        launched.push_back(QStringList{program} + arguments);
        return true;
    });
    Show("vehicle", id, ffDesktop, 1100);
    FPage->Actions()[0]->Click();
    FPage->Actions()[2]->Click();
    // A click only queues its navigation; after Flush both calls must be there, in the order of
    // the clicks.
    EXPECT_TRUE(FShell.Calls.isEmpty());
    Flush();
    EXPECT_EQ(FShell.Calls, (QStringList{"push import " + id, "push vehicle_edit " + id}));
    FPage->Actions()[1]->Click(); // the vehicle file is written off the main thread
    // Toast and viewer call belong to the finished export, so they are checked only after it has
    // ended; a timeout stops the test here.
    ASSERT_TRUE(WaitFor([] { return !ReportExportRunning(); }, 20000));
    const QString path = TKXPaths::DataDir() + "/Berichte/Fahrzeugakte_Golf_2026-10-14.pdf";
    EXPECT_EQ(FShell.Toasts, QStringList{"PDF gespeichert: " + path});
    ASSERT_EQ(launched.size(), 1u);
    // canonicalFilePath resolves links and returns an empty string for a file that does not exist,
    // so this comparison also needs the PDF to be on disk.
    EXPECT_EQ(launched[0], (QStringList{"xdg-open", QFileInfo(path).canonicalFilePath()}));
}

// The sample car, tractor and an Austrian vehicle on both form factors in both languages; the
// pictures stay in the build's screenshot folder.
TEST_F(VehicleSheetPageTest, SheetScreenshots) {
    AddDemo();
    TKXRepo& repo = TKXApp::Current().Repo();
    // The sample motorcycle is turned into the Austrian vehicle, with a season plate and long
    // notes to fill the sheet.
    TKXVehicle austrian = *repo.LoadVehicle(VehicleOfType("vt.motorcycle"));
    austrian.Country = cAT;
    austrian.Plate = "W-12345X";
    austrian.PlateTypeId = "pk.season";
    austrian.SeasonFrom = 4;
    austrian.SeasonTo = 10;
    austrian.Zb2No = "AT-0815";
    // Stored although the Austrian sheet has no HSN / TSN row, so the picture also shows that
    // these values stay hidden.
    austrian.Hsn = "7100";
    austrian.Tsn = "ABC";
    austrian.LastInspection = EncodeDate(2026, 4, 2);
    austrian.Notes = "Winterquartier in der Garage, Batterie am Erhaltungsladegerät.";
    repo.Save(austrian);
    struct Case {
        const char* Name;
        QString Id;
    };
    const Case cases[] = {{"car", VehicleOfType("vt.car")},
                          {"tractor", VehicleOfType("vt.tractor")},
                          {"austrian", austrian.Id}};
    // Every text shows whole: the long EC classes among the data rows, the tyre card's set names and
    // the GPS portal row among the list rows.
    for (const char* lang : {"de", "en"}) {
        // The language is set before Show, because the pages must be built with its texts.
        SetLanguage(QString::fromLatin1(lang));
        for (const Case& c : cases) {
            Show("vehicle", c.Id, ffDesktop, 1100);
            Screenshot(QString("vehicle-%1-desktop-%2").arg(c.Name, lang));
            // An empty result means that no text was cut off; otherwise the failure prints the
            // texts concerned.
            EXPECT_EQ(CutPageTexts(), "") << c.Name << " desktop " << lang;
            Show("vehicle", c.Id, ffMobile, 400);
            Screenshot(QString("vehicle-%1-phone-%2").arg(c.Name, lang));
            EXPECT_EQ(CutPageTexts(), "") << c.Name << " phone " << lang;
        }
    }
    // A toast would hint at something going wrong on the way, so its text is printed with the
    // failure.
    EXPECT_TRUE(FShell.Toasts.isEmpty()) << FShell.Toasts.join("\n").toStdString();
}

} // namespace

} // namespace kx::test
