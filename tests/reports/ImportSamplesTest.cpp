// Real exports of other logbook apps: each is read as its app meant it, or refused, never misread.
#include "tests/reports/ImportFixture.h"

#include <QFileInfo>
#include <algorithm>
#include <functional>

using namespace kx;
using namespace kx::test;

namespace {

// Runs a table of sample exports through the import, from parsed file to saved entries. For each
// row of KSampleFiles the test loads the file, builds a preview and compares its source and
// counts, then hands document and preview rows to the row's own Check. Files with at least one
// valid row are then imported into a new vehicle, and the entries saved must match the preview's
// valid count. Expectations are tied to line numbers and values in the sample files, so changing a
// sample means changing its table row too.
const QString KSamples = QStringLiteral(KX_IMPORT_SAMPLES);

using TRows = std::vector<TKXImportRow>;

const TKXImportRow& AtLine(const TRows& rows, int line) {
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const TKXImportRow& r) { return r.Line == line; });
    if (found == rows.end())
        throw std::runtime_error("no row at that line");
    return *found;
}

// Filled by position, and the four doubles sit side by side, so two swapped values still compile.
// A list that leaves out TankNr expects tank 1; an empty Energy expects a row without an energy
// id.
struct TRefuel {
    const char* Date;
    double Counter, Quantity, UnitPrice, Amount;
    bool Full;
    const char* Energy;
    int TankNr = 1;
};

void ExpectRefuel(const TKXImportRow& r, const TRefuel& e) {
    EXPECT_EQ(r.Status, rsOk) << ImportReasonText(r.Reason).toStdString();
    EXPECT_EQ(r.Kind, ekFuel);
    EXPECT_EQ(DateToIso(r.Date), QLatin1String(e.Date));
    EXPECT_DOUBLE_EQ(r.Counter, e.Counter);
    EXPECT_DOUBLE_EQ(r.Quantity, e.Quantity);
    // Both money values are converted to Currency first, so the comparison is exact and not one of
    // doubles.
    EXPECT_EQ(r.UnitPrice, CurrencyFromDouble(4, e.UnitPrice));
    EXPECT_EQ(r.Amount, CurrencyFromDouble(4, e.Amount));
    EXPECT_EQ(r.FullTank, e.Full);
    EXPECT_EQ(r.EnergyId, QLatin1String(e.Energy));
    EXPECT_EQ(r.TankNr, e.TankNr);
}

// In each sample Valid, Duplicates and Errors add up to Total. Valid is also the number of entries
// the real import must write.
struct TSample {
    const char* File;
    TKXImportSource Source;
    int Total, Valid, Duplicates, Errors;
    std::function<void(const TKXImportDoc&, const TRows&)> Check;
};

const TSample KSampleFiles[] = {
    // Sections "Refuelling", "Expense" and "Service" are no format the import knows: no data rows, so the
    // page refuses the file.
    {"drivvo-1.csv", isGeneric, 0, 0, 0, 0,
     [](const TKXImportDoc& doc, const TRows&) { EXPECT_EQ(doc.VehicleName, QStringLiteral("Renault")); }},
    {"fuelio-1.csv", isFuelio, 446, 446, 0, 0,
     [](const TKXImportDoc& doc, const TRows& rows) {
         EXPECT_EQ(doc.VehicleName, QStringLiteral("Punto Evo"));
         ExpectRefuel(AtLine(rows, 6), {"2025-10-16", 313901, 14.777, 1.279, 18.9, true, "energy.cng"});
         EXPECT_EQ(AtLine(rows, 6).TimeText, QStringLiteral("14:50"));
         // The petrol tank of the gas car, with its own tank number.
         ExpectRefuel(AtLine(rows, 14), {"2025-09-13", 311425, 17.768, 1.689, 30.01, false, "energy.e5", 2});
         const auto cost = std::find_if(rows.begin(), rows.end(), [](const TKXImportRow& r) {
             return r.Title.contains(QStringLiteral("Sostituzione Cambio e Frizione"));
         });
         // Guards the dereferences below. It leaves only this lambda, so the test goes on with the
         // counts and the import of the same file.
         ASSERT_NE(cost, rows.end());
         EXPECT_EQ(cost->CategoryText, QStringLiteral("Manutenzione"));
         // The note keeps its line breaks, the blank line included, so one row can cover several
         // lines of the file.
         EXPECT_TRUE(cost->Note.contains(QStringLiteral("200€\n\nFrizione")));
     }},
    {"fuelio-2.csv", isFuelio, 57, 57, 0, 0,
     [](const TKXImportDoc&, const TRows& rows) {
         ExpectRefuel(AtLine(rows, 6), {"2016-05-01", 118902, 11.36, 2.069, 23.5, true, ""});
         const TKXImportRow& cost = AtLine(rows, 77);
         EXPECT_EQ(cost.Kind, ekService);
         EXPECT_EQ(cost.CategoryId, QStringLiteral("cost.maint"));
         EXPECT_EQ(cost.Title, QStringLiteral("sample title"));
         EXPECT_EQ(cost.Amount, Currency::Units(100));
     }},
    {"fuelio-3.csv", isFuelio, 2, 2, 0, 0,
     [](const TKXImportDoc&, const TRows& rows) {
         ExpectRefuel(AtLine(rows, 6), {"2024-03-10", 212477, 46.301, 1.449, 67.09, true, ""});
         EXPECT_EQ(AtLine(rows, 24).CategoryText, QStringLiteral("MOT"));
     }},
    {"fuelio-4.csv", isFuelio, 49, 49, 0, 0,
     [](const TKXImportDoc&, const TRows& rows) {
         // 11 × 104.82 is 1153.02, so the expected amount of 1153 is not the plain product of
         // quantity and price.
         ExpectRefuel(AtLine(rows, 2), {"2024-08-24", 8543, 11, 104.82, 1153, false, "energy.e5"});
         EXPECT_TRUE(
             std::none_of(rows.begin(), rows.end(), [](const TKXImportRow& r) { return r.FullTank; }));
     }},
    {"generic-en-1.csv", isGeneric, 64, 62, 2, 0,
     [](const TKXImportDoc&, const TRows& rows) {
         // "price" is per gallon in these logs; the amount comes from it.
         ExpectRefuel(AtLine(rows, 2), {"2014-07-07", 68160, 20.72, 3.66, 75.84, true, ""});
         // Duplicates stay among the preview rows and name the line they repeat. These two are the
         // whole difference between 64 rows and 62 valid ones.
         EXPECT_EQ(ImportReasonText(AtLine(rows, 24).Reason),
                   QStringLiteral("Doppelt in der Datei (wie Zeile 23) – übersprungen"));
         EXPECT_EQ(ImportReasonText(AtLine(rows, 26).Reason),
                   QStringLiteral("Doppelt in der Datei (wie Zeile 25) – übersprungen"));
     }},
    // Three cars in one file: refused; its month-first dash dates are read as such.
    {"generic-en-2.csv", isGeneric, 414, 0, 0, 414,
     [](const TKXImportDoc& doc, const TRows& rows) {
         EXPECT_EQ(doc.Sections()[0].DateOrder, doMDY);
         EXPECT_EQ(DateToIso(AtLine(rows, 2).Date), QStringLiteral("2012-10-24"));
         EXPECT_EQ(DateToIso(AtLine(rows, 6).Date), QStringLiteral("2013-02-01"));
     }},
    {"spritmonitor-1.csv", isSpritmonitor, 67, 67, 0, 0,
     [](const TKXImportDoc&, const TRows& rows) {
         ExpectRefuel(AtLine(rows, 2), {"2011-10-24", 28023, 34.3, 1.489, 51.07, true, ""});
     }},
    {"spritmonitor-2.csv", isSpritmonitor, 48, 48, 0, 0,
     [](const TKXImportDoc&, const TRows& rows) {
         EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const TKXImportRow& r) { return !r.FullTank; }),
                   11);
         ExpectRefuel(AtLine(rows, 4), {"2009-10-25", 70457, 24.15, 1.379, 33.3, false, ""});
     }},
};

class ImportSamples : public TImportTest {};

TEST_F(ImportSamples, EachExportIsReadAsMeantOrRefused) {
    if (!QFileInfo::exists(KSamples))
        GTEST_SKIP() << "sample folder missing: " << KSamples.toStdString();
    for (const TSample& s : KSampleFiles) {
        SCOPED_TRACE(s.File);
        const auto doc = LoadImportFile(KSamples + u'/' + QLatin1String(s.File));
        EXPECT_EQ(doc->Source, s.Source);
        const TKXImportPreview preview = BuildImportPreview(Repo(), *doc, {}, 0);
        EXPECT_EQ(preview.Total, s.Total);
        EXPECT_EQ(preview.Valid, s.Valid);
        EXPECT_EQ(preview.Duplicates, s.Duplicates);
        EXPECT_EQ(preview.Errors, s.Errors);
        s.Check(*doc, preview.Rows);
        // Refused files end here, whether they gave no rows at all or only rows with errors.
        if (preview.Valid == 0)
            continue;
        // A new vehicle for each file keeps the entries of earlier samples out of the LiveEntries
        // count.
        const QString vehicle = AddVehicle();
        const TKXImportResult result = RunImport(Repo(), *doc, vehicle, true);
        EXPECT_EQ(result.Imported, s.Valid);
        EXPECT_EQ(LiveEntries(vehicle), s.Valid);
        EXPECT_EQ(LastImportInfo(Store()).FileName, QLatin1String(s.File));
    }
}

} // namespace
