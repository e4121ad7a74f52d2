// The vehicle file read back with poppler's tools: the footer, band and page numbers of every page,
// the key-figure boxes, the grids by country, the logbook's order, descriptions and sum row, the photo
// with its mask, and qpdf's check of the files of the sample data.
#include "reports/Reports.h"

#include "logic/Demo.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ChargeOnFuelCar.h"
#include "tests/support/FillsWithoutReading.h"

#include <QImage>
#include <QRegularExpression>

namespace kx {
namespace {

using namespace kx::test;

// The tests write data to the repository, render the vehicle's PDF with VehicleFile and search the
// text read back from it. An expectation therefore hangs on wording, number format and on which
// columns end up in one line of text. Texts are expected in German unless a test sets the
// language.
class VehicleReport : public TReportTest {
protected:
    // The line of text that holds needle; empty when none does.
    static QString LineWith(const QString& text, const QString& needle) {
        // The first matching line wins. A missing line comes back empty, which fails a positive
        // contains check but passes a negative one, so an EXPECT_FALSE on it needs a positive
        // check beside it.
        for (const QString& line : text.split(u'\n'))
            if (line.contains(needle))
                return line;
        return {};
    }
    // A vehicle with a logbook that runs over several pages.
    TKXVehicle LongVehicle(int entries) {
        TKXVehicle v = AddVehicle(QStringLiteral("Traktor 1"), ckHours, QStringLiteral("vt.tractor"));
        // Date and counter rise together, so the order by date is also the order by reading: 150
        // entries run from 100 to 249.
        for (int i = 0; i < entries; ++i)
            AddRefuel(v.Id, EncodeDate(2024, 1, 1) + i, 20, 30, 100 + i);
        return v;
    }
};

TEST_F(VehicleReport, EveryPageHasItsFooterAndTheBandFromPageTwoOn) {
    // 150 entries must fill at least the four pages asserted below; a denser layout would need
    // more of them.
    const TKXVehicle v = LongVehicle(150);
    for (const char* language : {"de", "en"}) {
        SCOPED_TRACE(language);
        SetLanguage(QString::fromLatin1(language));
        const bool english = IsEnglish();
        const QStringList pages = PageTexts(VehicleFile(v.Id));
        ASSERT_GE(pages.size(), 4);
        // Two pieces of it are compared below: its first 20 characters ("Vehicle file Traktor" or
        // "Fahrzeugakte Traktor") with the footer line, and the part before " ·" with the band.
        const QString footer = english ? QStringLiteral("Vehicle file Traktor 1 · created on 03/14/2025")
                                       : QStringLiteral("Fahrzeugakte Traktor 1 · erstellt am 14.03.2025");
        const QString brand = english ? QStringLiteral("Created with Karvex · www.karvex.de")
                                      : QStringLiteral("Erstellt mit Karvex · www.karvex.de");
        for (int p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(p + 1);
            const QString number =
                (english ? QStringLiteral("Page %1 of %2") : QStringLiteral("Seite %1 von %2"))
                    .arg(p + 1)
                    .arg(pages.size());
            // The footer line is found by its page number, so number, brand and title must stand
            // in one line of text. The total in the number comes from the pages read back, which
            // checks the report's own page count.
            const QString last = LineWith(pages[p], number);
            EXPECT_TRUE(last.contains(brand)) << last.toStdString();
            EXPECT_TRUE(last.contains(footer.left(20))) << last.toStdString();
            // Trimming first drops leading blank lines, so section 0 is the first line with text
            // on it.
            const QString first = pages[p].trimmed().section(u'\n', 0, 0);
            // Page one opens with the title band instead of the running one; the document's title
            // has to be among its first three lines.
            if (p == 0)
                EXPECT_TRUE(pages[p]
                                .trimmed()
                                .section(u'\n', 0, 2)
                                .contains(english ? "VEHICLE FILE" : "FAHRZEUGAKTE"));
            else
                EXPECT_TRUE(first.contains(footer.section(QStringLiteral(" ·"), 0, 0)))
                    << first.toStdString();
        }
    }
}

// A vehicle without a counter gets boxes on costs and entries only, one with a counter also
// distance, costs per km, consumption and the current reading. The negative checks keep the two
// sets apart.
TEST_F(VehicleReport, KeyFigureBoxesDependOnTheCounter) {
    const TKXVehicle trailer = AddVehicle(QStringLiteral("Anhänger"), ckNone, QStringLiteral("vt.trailer"));
    // The one entry lies in 2025, the year named in the boxes, so both the year's costs and its
    // count of entries have something to show.
    TKXEntry cost = MakeEntry(trailer.Id, ekCost, EncodeDate(2025, 2, 1), 120, QStringLiteral("TÜV"));
    Repo().SaveEntry(cost);
    const QString none = AllText(VehicleFile(trailer.Id));
    EXPECT_TRUE(none.contains("Kosten 2025"));
    EXPECT_TRUE(none.contains("1 Einträge im Jahr"));
    EXPECT_TRUE(none.contains("Einträge gesamt"));
    EXPECT_FALSE(none.contains("Strecke 2025"));
    EXPECT_FALSE(none.contains("Durchschnittsverbrauch"));
    EXPECT_FALSE(none.contains("Aktueller Stand"));

    const TKXVehicle car = AddVehicle(QStringLiteral("Golf"));
    // The readings give 11000 - 10000 = "1.000 km" driven in 2025 and "11.000 km" as the current
    // reading. Three fills are needed for more than one interval of consumption.
    AddRefuel(car.Id, EncodeDate(2025, 1, 5), 40, 70, 10000);
    AddRefuel(car.Id, EncodeDate(2025, 2, 5), 30, 55, 10500);
    AddRefuel(car.Id, EncodeDate(2025, 3, 5), 33, 60, 11000);
    const QString km = AllText(VehicleFile(car.Id));
    for (const char* text : {"Kosten 2025", "Strecke 2025", "1.000 km", "Kosten je km", "davon Energie",
                             "Durchschnittsverbrauch", "Aktueller Stand", "11.000 km"})
        EXPECT_TRUE(km.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(km.contains("Einträge gesamt"));
}

// The consumption's key figure counts refuels without a reading in the interval spanning their date:
// the average of the three intervals and the range of their values.
TEST_F(VehicleReport, ConsumptionCountsRefuelsWithoutAReadingByTheirDate) {
    const TFillsWithoutReadingCar car = AddCarWithFillsWithoutReading(Repo());
    const QString text =
        AllText(VehicleFile(car.Vehicle, TKXVehicleReportOptions::Defaults(EncodeDate(2025, 12, 31))));
    // Stops here when the box is missing, so that a failure further down means a wrong value.
    ASSERT_TRUE(text.contains("Durchschnittsverbrauch")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("10,0 l/100 km"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("zuletzt 9,6 – 10,4"))) << text.toStdString();
}

// The vehicle PDF of the diesel car with a charge in its diesel tank shows the one diesel interval; the
// petrol car's shows no consumption per distance at all.
TEST_F(VehicleReport, AChargeOfACarWithoutAnElectricTankCountsInNoConsumption) {
    // The fills reach up to 17 December 2025, so the report is made for the year's end to have
    // them behind its date.
    const TKXVehicleReportOptions options = TKXVehicleReportOptions::Defaults(EncodeDate(2025, 12, 31));
    const QString diesel = AllText(VehicleFile(AddCarWithCharge(Repo(), ccDiesel).Vehicle, options));
    EXPECT_TRUE(diesel.contains(QString::fromUtf8("4,0 l/100 km"))) << diesel.toStdString();
    // 15,0 would be the charge's 22.5 divided by the 150 km before it, which shows up as soon as
    // the charge is taken for a fill of the diesel tank.
    EXPECT_FALSE(diesel.contains(QString::fromUtf8("15,0"))) << diesel.toStdString();
    const QString petrol = AllText(VehicleFile(AddCarWithCharge(Repo(), ccPetrol).Vehicle, options));
    // With one fuel fill there is no interval, so even the unit must be absent from the document.
    EXPECT_FALSE(petrol.contains(QString::fromUtf8("/100 km"))) << petrol.toStdString();
    EXPECT_FALSE(petrol.contains(QString::fromUtf8("15,0"))) << petrol.toStdString();
}

// The same vehicle is saved for three countries. German ones show the registration document's
// field codes, HSN / TSN and the fuel code; the others show the plain labels and a general name
// for the document number.
TEST_F(VehicleReport, GridsShowCodesForGermanVehiclesOnly) {
    struct Row {
        TKXCountry country;
        bool codes;
        const char* document;
    } rows[] = {{cDE, true, "ZB-II-Nummer"}, {cAT, false, "Dokumentnummer"}, {cCH, false, "Dokumentnummer"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.country));
        TKXVehicle v = AddVehicle(QStringLiteral("Golf"));
        v.Country = row.country;
        v.Plate = QStringLiteral("M-KX 1");
        v.Hsn = QStringLiteral("0603");
        v.Tsn = QStringLiteral("BJL");
        v.Zb2No = QStringLiteral("XY123");
        v.FuelCode = QStringLiteral("0002");
        v.TyresFront = QStringLiteral("315/70 R22.5");
        // The two sizes differ only in the case of the r and count as equal: one "Reifen" line in
        // the front tyre's spelling replaces separate lines for front and rear.
        v.TyresRear = QStringLiteral("315/70 r22.5");
        v.SeasonFrom = 4;
        v.SeasonTo = 10;
        Repo().Save(v);
        const QString text = AllText(VehicleFile(v.Id));
        EXPECT_TRUE(text.contains(QString::fromUtf8(row.document)));
        // Comparing with row.codes checks both directions: the text has to be there for Germany
        // and has to be missing for Austria and Switzerland.
        EXPECT_EQ(text.contains("HSN / TSN"), row.codes);
        EXPECT_EQ(text.contains("2.1/2.2"), row.codes);
        // The code letter A has to open the line of the plate. Without MultilineOption the ^ would
        // match only at the start of the whole text.
        const QRegularExpression codedPlate(QStringLiteral("^A\\s+Kennzeichen"),
                                            QRegularExpression::MultilineOption);
        EXPECT_EQ(text.contains(codedPlate), row.codes);
        EXPECT_EQ(text.contains("Diesel (0002)"), row.codes);
        EXPECT_TRUE(text.contains("April – Oktober"));
        EXPECT_TRUE(LineWith(text, "315/70 R22.5").contains("Reifen"));
        EXPECT_FALSE(text.contains("Reifen vorn"));
        // The badge's country letters stand alone under the plate in the title band.
        const QString letters = row.country == cAT   ? QStringLiteral("A")
                                : row.country == cCH ? QStringLiteral("CH")
                                                     : QStringLiteral("D");
        // A plain search for one letter would hit almost anywhere. Line break, blanks, letters,
        // line break matches them only as a line of their own.
        EXPECT_TRUE(
            text.contains(QRegularExpression(QStringLiteral("\\n\\s+") + letters + QStringLiteral("\\n"))));
        // Grids without facts are left out, titles included.
        EXPECT_FALSE(text.contains("Landwirtschaft"));
        EXPECT_FALSE(text.contains("Kauf & Versicherung"));
        EXPECT_FALSE(text.contains("Maße & Gewichte"));
    }
}

TEST_F(VehicleReport, LogbookRunsOldestFirstWithItsDescriptionsAndSums) {
    TKXVehicle v = AddVehicle(QStringLiteral("Golf"));
    TKXTank tank2;
    tank2.VehicleId = v.Id;
    tank2.Nr = 2;
    tank2.EnergyId = QStringLiteral("energy.ac");
    Repo().Save(tank2);
    // The later refuel is saved first, so the order in the report can only come from the dates,
    // not from the order of saving.
    AddRefuel(v.Id, EncodeDate(2025, 1, 20), 40, 70, 1000);
    AddRefuel(v.Id, EncodeDate(2025, 1, 10), 30, 50, 900);
    TKXEntry oil = MakeEntry(v.Id, ekService, EncodeDate(2025, 1, 15), 90, QStringLiteral("Ölwechsel"));
    oil.CategoryId = QStringLiteral("cost.maint");
    // Only the first line of a note goes into the description; the break after "erste Zeile" is
    // what the check on it relies on.
    oil.Note = QStringLiteral("erste Zeile\nzweite Zeile");
    Repo().SaveEntry(oil);
    TKXEntry same = MakeEntry(v.Id, ekCost, EncodeDate(2025, 1, 16), 10, QStringLiteral("sonstiges"));
    Repo().SaveEntry(same);
    TKXEntry bare = MakeEntry(v.Id, ekEvent, EncodeDate(2025, 1, 17), 0);
    Repo().SaveEntry(bare);

    QString text = AllText(VehicleFile(v.Id));
    const qsizetype first = text.indexOf("10.01.2025"), second = text.indexOf("15.01.2025"),
                    third = text.indexOf("20.01.2025");
    // This and the two comparisons below also prove that the three dates were found: a missing one
    // has index -1 and would break the chain.
    ASSERT_GE(first, 0);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // A description joins title, category and note with " · ".
    EXPECT_TRUE(text.contains("Ölwechsel · Wartung & Inspektion · erste Zeile"));
    EXPECT_TRUE(LineWith(text, "16.01.2025").contains("sonstiges"));
    // The title equals the category's name but for its case, so the name is not repeated behind
    // it.
    EXPECT_FALSE(LineWith(text, "16.01.2025").contains("sonstiges · Sonstiges"));
    // An entry with neither title nor note shows just its kind. The two blanks stand for the gap
    // to the next column, so nothing was joined to the word.
    EXPECT_TRUE(LineWith(text, "17.01.2025").contains("Ereignis  "));
    EXPECT_TRUE(LineWith(text, "10.01.2025").contains("Diesel"));
    // Two blanks after the word pick the sum row and not a phrase such as "Einträge im Jahr". The
    // fills add up to 40 + 30 = 70,00 l.
    EXPECT_TRUE(LineWith(text, "5 Einträge  ").contains("70,00 l"));

    // From here on the logbook holds litres and kWh, which cannot be added.
    AddRefuel(v.Id, EncodeDate(2025, 1, 25), 11, 6, 1100, QStringLiteral("energy.ac"), 2);
    text = AllText(VehicleFile(v.Id));
    EXPECT_TRUE(LineWith(text, "25.01.2025").contains("Laden"));
    EXPECT_TRUE(LineWith(text, "25.01.2025").contains("11,00 kWh"));
    const QString sum = LineWith(text, "6 Einträge  ");
    // With two units the sum row drops the quantity and keeps the costs: 70 + 50 + 90 + 10 + 0 + 6
    // = 226,00.
    EXPECT_FALSE(sum.contains(" l ") || sum.contains("kWh")) << sum.toStdString();
    EXPECT_TRUE(sum.contains("226,00")) << sum.toStdString();
}

// Each fill's quantity stands in the unit of its own energy: the diesel stored against the electric
// car's battery in litres, and its sum row adds no litres to kWh; the charge of the diesel car in kWh.
TEST_F(VehicleReport, LogbookShowsEachFillInItsOwnEnergysUnit) {
    const TKXVehicle ev = AddElectricCarWithADieselRefuel();
    const QString text = AllText(VehicleFile(ev.Id));
    EXPECT_TRUE(LineWith(text, "30.01.2025").contains("5,00 l")) << text.toStdString();
    EXPECT_TRUE(LineWith(text, "20.01.2025").contains("45,00 kWh")) << text.toStdString();
    const QString sum = LineWith(text, "3 Einträge  ");
    // This positive check also shows that the sum row was found; on an empty line the negative
    // checks below would pass unnoticed.
    EXPECT_TRUE(sum.contains("35,00")) << sum.toStdString();
    for (const char* added : {"90,00", "85,00", " l ", "kWh"})
        EXPECT_FALSE(sum.contains(QString::fromLatin1(added))) << added << ": " << sum.toStdString();

    const TChargeOnFuelCar diesel = AddCarWithCharge(Repo(), ccDiesel);
    const QString dieselText =
        AllText(VehicleFile(diesel.Vehicle, TKXVehicleReportOptions::Defaults(EncodeDate(2025, 12, 31))));
    // The charge is stored in tank 1, the diesel tank, so a unit taken from the tank instead of
    // the fill's energy would print litres here.
    EXPECT_TRUE(LineWith(dieselText, "10.06.2025").contains("22,50 kWh")) << dieselText.toStdString();
    EXPECT_TRUE(LineWith(dieselText, "20.06.2025").contains("10,00 l")) << dieselText.toStdString();
}

// A key figure of lone characters ("0 h") starts where its label starts, though its blank is drawn wider.
TEST_F(VehicleReport, KeyFigureOfLoneCharactersStartsUnderItsLabel) {
    const TKXVehicle excavator =
        AddVehicle(QStringLiteral("Bagger"), ckHours, QStringLiteral("vt.excavator"));
    const QByteArray pdf = VehicleFile(excavator.Id);
    EXPECT_TRUE(AllText(pdf).contains("0 h")) << AllText(pdf).toStdString();
    const std::vector<TPdfWord> words = Words(pdf);
    const auto label = std::find_if(words.begin(), words.end(), [](const TPdfWord& w) {
        return w.Text == QStringLiteral("Betriebsstunden");
    });
    // The iterator is dereferenced in the next search, so the test has to stop when the label is
    // missing.
    ASSERT_NE(label, words.end());
    // The value is the first word below the label that starts within a few points of it.
    const auto value = std::find_if(words.begin(), words.end(), [&](const TPdfWord& w) {
        // The search takes a generous 5 points to either side, so a value that is slightly off is
        // still found and then reported by the narrow check at the end.
        return w.Page == label->Page && w.YMin > label->YMin + 5 && w.YMin < label->YMin + 30 &&
               std::abs(w.XMin - label->XMin) < 5;
    });
    ASSERT_NE(value, words.end());
    EXPECT_EQ(value->Text, QStringLiteral("0"));
    EXPECT_NEAR(value->XMin, label->XMin, 0.05);
}

TEST_F(VehicleReport, PhotoWithTransparencyKeepsItsMaskAndUnsafeNamesAreLeftOut) {
    TKXVehicle v = AddVehicle(QStringLiteral("Golf"));
    const QString receipts = TKXPaths::AttachmentDir();
    // A size of 64 by 48 tells the photo apart from the 128 by 128 brand mark in the list of
    // images. The transparent margin around the opaque area gives the photo a mask to keep.
    QImage disc(64, 48, QImage::Format_ARGB32);
    disc.fill(Qt::transparent);
    for (int y = 8; y < 40; ++y)
        for (int x = 8; x < 56; ++x)
            disc.setPixel(x, y, qRgba(30, 60, 200, 255));
    ASSERT_TRUE(disc.save(receipts + QStringLiteral("/foto.png")));
    // Stores a new attachment and then makes it the vehicle's photo. v is captured by reference,
    // so the next VehicleFile call uses the photo set last.
    const auto photo = [&](const QString& fileName, const QString& docType) {
        TKXAttachment a;
        a.OwnerType = otVehicle;
        a.OwnerId = v.Id;
        a.FileName = fileName;
        a.DocTypeId = docType;
        Repo().Save(a);
        v.Photo = a.Id;
        Repo().Save(v);
    };
    const auto imageList = [&] {
        // pdfimages -list prints one row for each image with its type, size and colour, which the
        // patterns below match.
        const TToolRun run =
            RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), SaveTemp(VehicleFile(v.Id))});
        EXPECT_EQ(run.ExitCode, 0);
        return run.Output;
    };
    photo(QStringLiteral("foto.png"), QStringLiteral("doc.photo"));
    QString list = imageList();
    QDir().mkpath(QStringLiteral(KX_REPORT_SAMPLES_DIR));
    // QFile::copy does not overwrite, so a sample left by an earlier run has to go first. The copy
    // is taken before the cases below render their reports.
    QFile::remove(QStringLiteral(KX_REPORT_SAMPLES_DIR "/vehicle-photo-de.pdf"));
    QFile::copy(Temp(QStringLiteral("report.pdf")),
                QStringLiteral(KX_REPORT_SAMPLES_DIR "/vehicle-photo-de.pdf"));
    // PDF stores transparency apart from the colours: an RGB image plus a grey soft mask of the
    // same size.
    EXPECT_TRUE(list.contains(QRegularExpression("image\\s+64\\s+48\\s+rgb")));
    EXPECT_TRUE(list.contains(QRegularExpression("smask\\s+64\\s+48\\s+gray")));
    EXPECT_TRUE(list.contains(QRegularExpression("smask\\s+128\\s+128\\s+gray"))); // the brand mark

    // Four reasons to leave a photo out: a name that leads to the parent folder, an absolute path
    // even though that file exists, the right file filed as an invoice, and a file that is not
    // there.
    for (const auto& [name, docType] :
         {std::pair{QStringLiteral("../foto.png"), QStringLiteral("doc.photo")},
          std::pair{receipts + QStringLiteral("/foto.png"), QStringLiteral("doc.photo")},
          std::pair{QStringLiteral("foto.png"), QStringLiteral("doc.invoice")},
          std::pair{QStringLiteral("fehlt.png"), QString()}}) {
        SCOPED_TRACE(name.toStdString());
        photo(name, docType);
        list = imageList();
        EXPECT_FALSE(list.contains(QRegularExpression("image\\s+64\\s+48")));
        // The brand mark is still listed, so the report was made and the photo's absence is not
        // due to an empty list.
        EXPECT_TRUE(list.contains(QRegularExpression("image\\s+128\\s+128")));
    }
}

TEST_F(VehicleReport, SampleDataFilesPassQpdfInBothLanguages) {
    // The sample data is laid out relative to today, so the files and their content change with
    // the day of the run.
    TDemo(Repo(), Today()).Run();
    const QString samples = QStringLiteral(KX_REPORT_SAMPLES_DIR);
    QDir().mkpath(samples);
    for (const char* language : {"de", "en"}) {
        SetLanguage(QString::fromLatin1(language));
        int index = 0;
        for (const TKXVehicle& v : Repo().Vehicles(true)) {
            SCOPED_TRACE(v.Name.toStdString());
            const QByteArray pdf = VehicleFile(v.Id);
            ExpectQpdfCheck(pdf);
            QFile out(QStringLiteral("%1/vehicle-%2-%3.pdf")
                          .arg(samples)
                          .arg(index++)
                          .arg(QString::fromLatin1(language)));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(pdf);
        }
        // Besides the number of sample vehicles this catches an empty list, with which the loop
        // would check nothing.
        EXPECT_EQ(index, 4);
    }
}

} // namespace
} // namespace kx
