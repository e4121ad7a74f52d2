/*
 * Checks the CSV export of a vehicle's entries at three levels: the text built from a temporary
 * database, the quoting of a single field, and the bytes written to disk. The fixture creates the
 * schema and one vehicle, and its helpers build entries that the tests adjust before saving.
 * Expected texts are spelled out in full, so a change in column order, number format or line
 * ending fails.
 */
#include "core/Csv.h"
#include "core/Lang.h"
#include "core/Migrate.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kx {
namespace {

// Starts with the byte order mark and names 11 columns, so each row below has ten separators.
const QString KHead = QStringLiteral("\uFEFFDatum;Art;Zähler;Kategorie;Titel;Menge;Einheitspreis;Betrag;Voll;"
                                     "Tankstelle;Notiz\r\n");

class CsvTest : public ::testing::Test {
protected:
    CsvTest() {
        // The schema has to exist before the first vehicle is saved.
        MigrateSchema(FStore);
        FVehicleId = AddVehicle(QStringLiteral("Golf"));
    }
    // One test switches to English; resetting here also covers a test that ends early.
    ~CsvTest() override { SetLanguage(QStringLiteral("de")); }

    QString AddVehicle(const QString& name) {
        TKXVehicle vehicle;
        vehicle.VehicleTypeId = QStringLiteral("vt.car");
        vehicle.Name = name;
        FRepo.Save(vehicle);
        // Save fills in the id of the vehicle it is given, so it is read only afterwards.
        return vehicle.Id;
    }

    TKXEntry Entry(TKXEntryKind kind, TDate date, Currency amount) {
        TKXEntry entry;
        entry.VehicleId = FVehicleId;
        entry.Kind = kind;
        entry.Date = date;
        entry.Amount = amount;
        return entry;
    }

    TKXEntry Fuel(TDate date, double quantity, Currency unitPrice, Currency amount, bool full) {
        TKXEntry entry = Entry(ekFuel, date, amount);
        entry.HasFuel = true;
        entry.Fuel.Quantity = quantity;
        entry.Fuel.UnitPrice = unitPrice;
        entry.Fuel.FullTank = full;
        return entry;
    }

    // Takes a copy, so the caller's entry does not get the new id; use the returned one.
    QString Save(TKXEntry entry) {
        FRepo.SaveEntry(entry);
        return entry.Id;
    }

    void AddCategory(const QString& id, const QString& nameDe) {
        FStore.Exec(QStringLiteral("INSERT INTO catalog_item (id, catalog, name_de, created_at, updated_at) "
                                   "VALUES (:id, 'cost_category', :n, '2025-01-01T00:00:00Z', "
                                   "'2025-01-01T00:00:00Z')"),
                    {id, nameDe});
    }

    // The declaration order matters: FStore refers into FDb and FRepo works on FStore, and members
    // are initialised from top to bottom.
    test::TTempStore FDb;
    TKXStore& FStore = FDb.Store();
    TKXRepo FRepo{FStore};
    QString FVehicleId;
};

TEST_F(CsvTest, VehicleWithoutEntriesIsTheHeaderAlone) {
    // An empty kind list means no filter, as the next test shows.
    EXPECT_EQ(EntriesCsv(FRepo, FVehicleId, {}), KHead);
}

TEST_F(CsvTest, EntriesOldestFirstWithGermanFormsAndQuoting) {
    AddCategory(QStringLiteral("cost.insurance"), QStringLiteral("Versicherung"));

    // Raw currency values count ten-thousandths: 17990 is printed as 1,799 and 728600 as 72,86.
    TKXEntry refuel =
        Fuel(EncodeDate(2025, 3, 1), 40.5, Currency::FromRaw(17990), Currency::FromRaw(728600), true);
    refuel.CounterValue = 123456;
    refuel.Fuel.StationName = QStringLiteral("Aral; Süd");
    refuel.Note = QStringLiteral("Zeile 1\nmit \"Zitat\"");
    Save(refuel);

    // The quantity is rounded to three decimals, 12.3456 becoming 12,346. A zero unit price leaves
    // its column empty, whereas a zero amount is printed as 0,00.
    TKXEntry partial = Fuel(EncodeDate(2025, 3, 5), 12.3456, Currency(), Currency::FromRaw(-55000), false);
    partial.CounterValue = 12345.678;
    Save(partial);

    TKXEntry insurance = Entry(ekCost, EncodeDate(2025, 1, 15), Currency());
    insurance.CategoryId = QStringLiteral("cost.insurance");
    // Text starting with =, - or @ gets a leading apostrophe, so a spreadsheet does not read it as
    // a formula. The negative amount -5,50 is a number and gets none.
    insurance.Title = QStringLiteral("=1+2");
    Save(insurance);

    TKXEntry service = Entry(ekService, EncodeDate(2025, 2, 10), Currency::Units(100));
    service.Title = QStringLiteral("Inspektion");
    service.Note = QStringLiteral("@home");
    service.CategoryId = QStringLiteral("cost.gone"); // no such item: empty category
    Save(service);

    // Amounts keep up to four decimals and have no thousands separator: 1234,5678.
    TKXEntry trip = Entry(ekTrip, EncodeDate(2025, 2, 20), Currency::FromRaw(12345678));
    trip.Title = QStringLiteral("-Rabatt");
    Save(trip);

    // Neither the deleted event nor the cost of the second vehicle may show up in the export.
    FRepo.DeleteEntry(Save(Entry(ekEvent, EncodeDate(2025, 2, 1), Currency::Units(1))));
    TKXEntry foreign = Entry(ekCost, EncodeDate(2025, 2, 2), Currency::Units(9));
    foreign.VehicleId = AddVehicle(QStringLiteral("Traktor"));
    Save(foreign);

    SetLanguage(QStringLiteral("en")); // the file is German whatever the UI language
    const QString expected =
        KHead + QStringLiteral("15.01.2025;Kosten;;Versicherung;'=1+2;;;0,00;;;\r\n"
                               "10.02.2025;Service;;;Inspektion;;;100,00;;;'@home\r\n"
                               "20.02.2025;Fahrt;;;'-Rabatt;;;1234,5678;;;\r\n"
                               "01.03.2025;Tanken;123456;;;40,5;1,799;72,86;ja;\"Aral; Süd\";"
                               "\"Zeile 1\nmit \"\"Zitat\"\"\"\r\n"
                               "05.03.2025;Tanken;12345,678;;;12,346;;-5,50;nein;;\r\n");
    EXPECT_EQ(EntriesCsv(FRepo, FVehicleId, {}), expected);
}

TEST_F(CsvTest, KindFilterKeepsOnlyTheAskedKinds) {
    Save(Entry(ekCost, EncodeDate(2025, 1, 1), Currency::Units(5)));
    Save(Fuel(EncodeDate(2025, 1, 2), 10, Currency::FromRaw(20000), Currency::Units(20), true));
    Save(Entry(ekEvent, EncodeDate(2025, 1, 3), Currency()));
    // The rows still follow the date. Whole quantities appear without decimals (10), prices with
    // at least two (2,00).
    EXPECT_EQ(EntriesCsv(FRepo, FVehicleId, {ekFuel, ekEvent}),
              KHead + QStringLiteral("02.01.2025;Tanken;;;;10;2,00;20,00;ja;;\r\n"
                                     "03.01.2025;Ereignis;;;;;;0,00;;;\r\n"));
}

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
    // A separator, a quote or a line break causes quoting, and inner quotes are doubled.
    // Apostrophes and the equals sign do not.
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"plain", "plain"},
        {"", ""},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line\r\nbreak", "\"line\r\nbreak\""},
        {"'=quoted already'", "'=quoted already'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(CsvField(QString::fromUtf8(row.in)), QString::fromUtf8(row.out));
    }
}

QByteArray ReadAll(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

TEST(WriteCsvFile, WritesExactlyOneByteOrderMarkAndReplacesTheFile) {
    test::TTempDir dir;
    const QString file = dir.File(QStringLiteral("export.csv"));
    // Longer than the later texts, so leftover bytes would show if the file were not truncated.
    WriteCsvFile(file, QStringLiteral("a much longer first content that must disappear\r\n"));
    // With or without a mark at the start of the text, the file must hold the same bytes.
    for (const QString& text : {QStringLiteral("\uFEFFDatum;Ä\r\n"), QStringLiteral("Datum;Ä\r\n")}) {
        WriteCsvFile(file, text);
        // The literal is split after \xBF because the D of "Datum" is a hex digit and would be
        // read as part of the escape.
        EXPECT_EQ(ReadAll(file), QByteArray("\xEF\xBB\xBF"
                                            "Datum;\xC3\x84\r\n"));
    }
}

TEST(WriteCsvFile, MissingFolderRaisesAndWritesNothing) {
    test::TTempDir dir;
    const QString file = dir.File(QStringLiteral("no/such/folder/export.csv"));
    try {
        WriteCsvFile(file, QStringLiteral("x"));
        FAIL() << "expected EKXCsv";
    } catch (const EKXCsv& e) {
        // Only the fixed start of the message is compared; what follows it is left open.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("CSV-Datei konnte nicht geschrieben werden: ")));
    }
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
} // namespace kx
