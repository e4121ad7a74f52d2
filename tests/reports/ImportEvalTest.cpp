// Row evaluation, duplicates and preview of the import.
#include "tests/reports/ImportFixture.h"

#include <tuple>

using namespace kx;
using namespace kx::test;

namespace {

// Feeds short CSV texts through parsing and row evaluation and checks what each row becomes: its
// status and message, its derived price, category, energy and entry kind, and whether it counts as
// a duplicate. A text becomes a document in ParseCsv, Rows collects what EvaluateImportRows
// delivers for it, and One narrows that to a text with a single data row. The preview and vehicle
// default tests call BuildImportPreview and BuildImportCtx directly. The test framework builds a
// new fixture for each test, so stored vehicles and entries never carry over, and they must be
// saved before the evaluation that has to see them.
class ImportEval : public TImportTest {
protected:
    // The rows of text evaluated without a vehicle (or with one).
    std::vector<TKXImportRow> Rows(const TKXImportDoc& doc, const QString& vehicleId = {}) {
        std::vector<TKXImportRow> rows;
        // The rows arrive one at a time through the callback, and moving them into the vector
        // keeps them after the call. An empty vehicleId means no target vehicle, so no stored
        // entries are compared.
        EvaluateImportRows(Repo(), doc, vehicleId,
                           [&](TKXImportRow&& row) { rows.push_back(std::move(row)); });
        return rows;
    }
    // Indexes section 0 and row 0, so the text needs a header and exactly one data row.
    TKXImportRow One(const QString& text, std::optional<TKXImportRowKind> kind = {}) {
        auto doc = ParseCsv(text);
        // The kind must be set between parsing and evaluation: parsing chooses a kind of its own,
        // and evaluation reads the one that stands in the section.
        if (kind)
            doc->Sections()[0].Kind = *kind;
        const auto rows = Rows(*doc);
        // An ASSERT cannot be used here because it returns without a value. The check therefore
        // only records the failure, and the next line returns a default row instead of indexing an
        // empty vector.
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? TKXImportRow() : rows[0];
    }
};

const QString KHeader = QStringLiteral("Datum;Art;Zählerstand;Betriebsstunden;Menge;Literpreis;Betrag\n");

// The same cells can end differently depending on the kind. "1.1.2024;;;;;;5" is a valid cost in
// an automatic section, but lacks its quantity in a section set to rkFuel. A negative amount is an
// error for a cost or a refuel, while an income row with -5 is skipped, so that decision comes
// before the amount check. The last case has no amount and is still valid, because 40 times 1,5
// supplies it.
TEST_F(ImportEval, StatusAndMessages) {
    struct TCase {
        const char* Name;
        QString Text;
        TKXImportRowStatus Status;
        const char* Message;
        std::optional<TKXImportRowKind> Kind = {};
    } cases[] = {
        {"no date column", QStringLiteral("Foo;Betrag\nx;5"), rsError, "Keine Spalte dem Datum zugeordnet"},
        {"date missing", KHeader + ";;;;;;5", rsError, "Datum fehlt"},
        {"date invalid", KHeader + "32.1.2024;;;;;;5", rsError, "Datum ungültig: „32.1.2024“"},
        {"counter negative", KHeader + "1.1.2024;;-5;;;;5", rsError, "Zählerstand ungültig: „-5“"},
        {"hours text", KHeader + "1.1.2024;;;abc;;;5", rsError, "Betriebsstunden ungültig: „abc“"},
        {"quantity", KHeader + "1.1.2024;;;;1.234,5.6;;5", rsError, "Menge ungültig: „1.234,5.6“"},
        {"unit price negative", KHeader + "1.1.2024;;;;;-1;5", rsError, "Literpreis ungültig: „-1“"},
        {"amount text", KHeader + "1.1.2024;;;;;;zwölf", rsError, "Betrag ungültig: „zwölf“"},
        {"income with negative amount", KHeader + "1.1.2024;Einnahme;;;;;-5", rsSkipped,
         "Einnahme – nicht übernommen"},
        {"trip", KHeader + "1.1.2024;Fahrt;;;;;5", rsSkipped, "Fahrten werden nicht übernommen"},
        {"refuel kind without quantity", KHeader + "1.1.2024;Tanken;;;;;5", rsError, "Menge fehlt"},
        {"fuel section without quantity", KHeader + "1.1.2024;;;;;;5", rsError, "Menge fehlt", rkFuel},
        {"auto section without quantity is a cost", KHeader + "1.1.2024;;;;;;5", rsOk, ""},
        {"cost without amount", KHeader + "1.1.2024;Kosten;;;;;", rsError, "Betrag fehlt"},
        {"cost negative", KHeader + "1.1.2024;Kosten;;;;;-5", rsError, "Betrag ungültig: „-5“"},
        {"refuel negative", KHeader + "1.1.2024;Tanken;;;40;;-5", rsError, "Betrag ungültig: „-5“"},
        {"refuel ok", KHeader + "1.1.2024 8:30;Tanken;1.000;;40;1,5;", rsOk, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TKXImportRow row = One(c.Text, c.Kind);
        EXPECT_EQ(row.Status, c.Status);
        // The expected texts hold umlauts and typographic quotes, so they are decoded as UTF-8. A
        // valid row has an empty message.
        EXPECT_EQ(ImportReasonText(row.Reason), QString::fromUtf8(c.Message));
        EXPECT_EQ(row.Line, 2);
    }
}

// The section line at the top makes this a Fuelio costs section, whose template treats isIncome as
// a skip column. The order tested is date, skip column, numbers: row b is marked as income too,
// yet reports its date.
TEST_F(ImportEval, SkipColumnComesBeforeTheNumbers) {
    const QString text = QStringLiteral("\"## Costs\"\nCostTitle,Date,Odo,Cost,isIncome\n"
                                        "a,2024-01-01,x,5,1\n"   // skipped although its counter is bad
                                        "b,bad,1,5,1\n"          // the date is checked first
                                        "c,2024-01-02,x,5,0\n"); // not skipped: counter error
    const auto rows = Rows(*ParseCsv(text));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Status, rsSkipped);
    EXPECT_EQ(ImportReasonText(rows[0].Reason), QStringLiteral("Einnahme oder Vorlage – nicht übernommen"));
    EXPECT_EQ(ImportReasonText(rows[1].Reason), QStringLiteral("Datum ungültig: „bad“"));
    EXPECT_EQ(ImportReasonText(rows[2].Reason), QStringLiteral("Zählerstand ungültig: „x“"));
}

TEST_F(ImportEval, AmountAndUnitPriceDeriveFromEachOther) {
    struct TCase {
        const char* Row;
        double UnitPrice, Amount;
    } cases[] = {
        {"1.1.2024;Tanken;;;40;1,799;", 1.799, 71.96},
        {"1.1.2024;Tanken;;;40;;72", 1.8, 72},
        {"1.1.2024;Tanken;;;40;1,7;72", 1.7, 72},
        {"1.1.2024;Tanken;;;3;;10", 3.333, 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Row);
        const TKXImportRow row = One(KHeader + QString::fromUtf8(c.Row));
        // A failed ASSERT leaves the whole test, not just this turn of the loop, so the cases
        // after it do not run.
        ASSERT_EQ(row.Status, rsOk);
        EXPECT_EQ(row.Kind, ekFuel);
        EXPECT_EQ(row.UnitPrice, CurrencyFromDouble(4, c.UnitPrice));
        EXPECT_EQ(row.Amount, CurrencyFromDouble(4, c.Amount));
        EXPECT_EQ(row.CategoryId, QStringLiteral("cost.fuel"));
    }
}

// The same cell means different things by source: "0" is a full tank in a Spritmonitor file, where
// only the 2 among these codes means partial, but a partial one in a generic "Voll" column. A
// "Teilbetankung" column is read the other way round, so "ja" there gives false. Text that is no
// known yes or no counts as full.
TEST_F(ImportEval, FullFlagsBySource) {
    struct TCase {
        const char* Name;
        QString Text;
        bool Full;
    } cases[] = {
        {"spritmonitor 2", QStringLiteral("Datum;Km-Stand;Spritmenge;Kosten;Tankart\n1.1.2024;1;40;60;2"),
         false},
        {"spritmonitor 1", QStringLiteral("Datum;Km-Stand;Spritmenge;Kosten;Tankart\n1.1.2024;1;40;60;1"),
         true},
        {"spritmonitor 0", QStringLiteral("Datum;Km-Stand;Spritmenge;Kosten;Tankart\n1.1.2024;1;40;60;0"),
         true},
        {"generic nein", QStringLiteral("Datum;Menge;Betrag;Voll\n1.1.2024;40;60;nein"), false},
        {"generic 0", QStringLiteral("Datum;Menge;Betrag;Voll\n1.1.2024;40;60;0"), false},
        {"generic other text", QStringLiteral("Datum;Menge;Betrag;Voll\n1.1.2024;40;60;vielleicht"), true},
        {"partial yes", QStringLiteral("Datum;Menge;Betrag;Teilbetankung\n1.1.2024;40;60;ja"), false},
        {"partial no", QStringLiteral("Datum;Menge;Betrag;Teilbetankung\n1.1.2024;40;60;nein"), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TKXImportRow row = One(c.Text);
        ASSERT_EQ(row.Status, rsOk);
        EXPECT_EQ(row.FullTank, c.Full);
    }
}

// The energy is looked for in the row's own text first. "AdBlue" names none of the energies, so
// that row takes energy.diesel from the vehicle's tank, while the other fuels named in the file
// win over the tank.
TEST_F(ImportEval, EnergyFromTextOrTheVehiclesTank) {
    const QString vehicle = AddVehicle(ckKm, QStringLiteral("energy.diesel"));
    auto doc = ParseCsv(QStringLiteral("Datum;Menge;Betrag;Sorte;Vergessen\n"
                                       "1.1.2024;40;60;Super E10;x\n"
                                       "2.1.2024;40;60;AdBlue;\n"
                                       "3.1.2024;40;60;Super Plus 98;\n"
                                       "4.1.2024;40;60;Diesel (B7);\n"
                                       "5.1.2024;40;60;Erdgas (CNG);\n"));
    const auto rows = Rows(*doc, vehicle);
    const char* expected[] = {"energy.e10", "energy.diesel", "energy.super_plus", "energy.diesel",
                              "energy.cng"};
    // The expected ids run parallel to the rows, so a different row count has to stop the test
    // before the loop reads past either of them.
    ASSERT_EQ(rows.size(), 5u);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].EnergyId, QLatin1String(expected[i]));
    }
    // An "x" in the "Vergessen" column counts as yes, an empty cell as no.
    EXPECT_TRUE(rows[0].Missed);
    EXPECT_FALSE(rows[1].Missed);
}

// A category text that matches no rule goes to cost.other and is kept by putting it before the
// title. It is not put there twice when both are equal apart from case, and it becomes the title
// when there is none. The entry kind follows the matched category, as cost.maint gives ekService,
// but a kind text in the row wins: "Reifen" gives ekTire although the category stays cost.other.
TEST_F(ImportEval, CostCategoriesTitlesAndKinds) {
    struct TCase {
        const char* Name;
        const char* Row; // Datum;Kategorie;Titel;Art;Betrag
        const char* Category;
        const char* CategoryText;
        const char* Title;
        TKXEntryKind Kind;
    } cases[] = {
        {"unmatched with title", "1.1.2024;Sonderausgabe;Spiegel;;5", "cost.other", "Sonderausgabe",
         "Sonderausgabe – Spiegel", ekCost},
        {"unmatched, same title", "1.1.2024;Sonderausgabe;sonderausgabe;;5", "cost.other", "Sonderausgabe",
         "sonderausgabe", ekCost},
        {"unmatched, no title", "1.1.2024;Sonderausgabe;;;5", "cost.other", "Sonderausgabe", "Sonderausgabe",
         ekCost},
        {"no category", "1.1.2024;;Kaffee;;5", "cost.other", "", "Kaffee", ekCost},
        {"maintenance rule", "1.1.2024;Wartung;;;5", "cost.maint", "Wartung", "Wartung", ekService},
        {"oil change rule", "1.1.2024;oil change;;;5", "cost.maint.oil_service", "oil change", "oil change",
         ekService},
        {"capital umlaut misses the rule", "1.1.2024;Ölwechsel XY;;;5", "cost.other", "Ölwechsel XY",
         "Ölwechsel XY", ekCost},
        {"hu as a word", "1.1.2024;HU Termin;;;5", "cost.inspection.hu", "HU Termin", "HU Termin", ekCost},
        {"kind text tyre", "1.1.2024;Sonstiges;;Reifen;5", "cost.other", "Sonstiges", "Sonstiges", ekTire},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Setting the section to rkCost keeps the cases with an empty "Art" cell independent of
        // the automatic choice between refuel and cost.
        const TKXImportRow row =
            One(QStringLiteral("Datum;Kategorie;Titel;Art;Betrag\n") + QString::fromUtf8(c.Row), rkCost);
        ASSERT_EQ(row.Status, rsOk);
        EXPECT_EQ(row.CategoryId, QLatin1String(c.Category));
        EXPECT_EQ(row.CategoryText, QString::fromUtf8(c.CategoryText));
        EXPECT_EQ(row.Title, QString::fromUtf8(c.Title));
        EXPECT_EQ(row.Kind, c.Kind);
    }
}

// The CostTypeID of a row is only a key. With a CostCategories section in the same text, 3 becomes
// its name "Parken"; without one, the key itself goes into a generated name, so the row still has
// a category text.
TEST_F(ImportEval, FuelioCategoryKeys) {
    const QString costs = QStringLiteral("\"## Costs\"\nCostTitle,Date,CostTypeID,Cost\n,2024-01-01,3,5\n");
    auto named = ParseCsv(QStringLiteral("\"## CostCategories\"\nCostTypeID,Name\n3,Parken\n") + costs);
    EXPECT_EQ(Rows(*named)[0].CategoryText, QStringLiteral("Parken"));
    EXPECT_EQ(Rows(*ParseCsv(costs))[0].CategoryText, QStringLiteral("Kategorie 3"));
}

TEST_F(ImportEval, DuplicatesInTheFileNameTheFirstLine) {
    const auto rows = Rows(*ParseCsv(KHeader + "1.1.2024;Kosten;;;;;5\n"
                                               "2.1.2024;Kosten;;;;;5\n"
                                               "1.1.2024;Reifen;;;;;5,00\n"
                                               "1.1.2024;Kosten;;;;;5\n"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].Status, rsOk);
    for (size_t i : {2u, 3u}) {
        EXPECT_EQ(rows[i].Status, rsDuplicate);
        EXPECT_EQ(ImportReasonText(rows[i].Reason),
                  QStringLiteral("Doppelt in der Datei (wie Zeile 2) – übersprungen"));
    }
    // The key joins the date, the counter the reading is for, the reading in tenths and the amount
    // in ten-thousandths, so 5 becomes 50000. A row without a reading has 0 in both middle parts.
    EXPECT_EQ(ImportDuplicateKey(rows[0]), QStringLiteral("20240101|0|0|50000"));
    TKXImportRow row = rows[0];
    row.Reading = {icHours, 12.25}; // 122.5 goes to the even neighbour
    EXPECT_EQ(ImportDuplicateKey(row), QStringLiteral("20240101|2|122|50000"));
    row.Reading.Value = 1e30;
    // Takes the third part of the key, the reading. It has 32 digits at 1e31 and 31 if the scaled
    // double lands just below that, hence the bound. A minus sign would fail the digit check.
    const QString huge = ImportDuplicateKey(row).section(u'|', 2, 2);
    EXPECT_GE(huge.size(), 31); // every digit of about 1e31, no wrapped negative number
    EXPECT_TRUE(IsAllDigits(huge));
}

// Readings are compared with a tolerance. Counted in tenths like the duplicate key, the stored
// 1000.02 and the row's 1000 are both 10000, while 1000,1 is 10001. The stored entry has no kind
// or category set and is matched all the same.
TEST_F(ImportEval, DuplicatesAgainstTheDatabaseOnlyWithAVehicle) {
    const QString vehicle = AddVehicle();
    TKXEntry stored;
    stored.VehicleId = vehicle;
    stored.Date = EncodeDate(2024, 1, 1);
    stored.CounterValue = 1000.02;
    stored.Amount = Currency::Units(5);
    Repo().SaveEntry(stored);
    auto doc = ParseCsv(KHeader + "1.1.2024;Kosten;1000;;;;5\n1.1.2024;Kosten;1000,1;;;;5\n");
    const auto withVehicle = Rows(*doc, vehicle);
    EXPECT_EQ(withVehicle[0].Status, rsDuplicate);
    EXPECT_EQ(ImportReasonText(withVehicle[0].Reason), QStringLiteral("Bereits vorhanden – übersprungen"));
    EXPECT_EQ(withVehicle[1].Status, rsOk); // 0.08 apart
    // The same document without a vehicle has no stored entries to be compared with, so its first
    // row is valid.
    EXPECT_EQ(Rows(*doc)[0].Status, rsOk);
}

// On a vehicle counted in km with an hours counter, a row is like a stored entry only with the same
// reading on the same counter; an entry without a counter id is on the main counter.
TEST_F(ImportEval, DuplicatesCompareTheReadingOnTheCounterItIsStoredOn) {
    const QString vehicle = AddVehicle();
    TKXCounter hours;
    hours.VehicleId = vehicle;
    hours.Kind = ckHours;
    Repo().Save(hours);
    // The empty counter id in the second pair puts that entry on the main counter, which
    // AddVehicle created in km.
    for (const auto& [counterId, value] : {std::pair{hours.Id, 1000.0}, std::pair{QString(), 2000.0}}) {
        TKXEntry stored;
        stored.VehicleId = vehicle;
        stored.Date = EncodeDate(2024, 1, 1);
        stored.CounterId = counterId;
        stored.CounterValue = value;
        stored.Amount = Currency::Units(5);
        Repo().SaveEntry(stored);
    }
    const auto rows = Rows(*ParseCsv(KHeader + "1.1.2024;Kosten;1000;;;;5\n" // km: the hours entry is not it
                                               "1.1.2024;Kosten;;1000;;;5\n" // hours: it is
                                               "1.1.2024;Kosten;;2000;;;5\n"
                                               "1.1.2024;Kosten;2000;;;;5\n"
                                               "2.1.2024;Kosten;3000;;;;5\n"
                                               "2.1.2024;Kosten;;3000;;;5\n"
                                               "2.1.2024;Kosten;;3000;;;5\n"),
                           vehicle);
    const TKXImportRowStatus expected[] = {rsOk, rsDuplicate, rsOk, rsDuplicate, rsOk, rsOk, rsDuplicate};
    ASSERT_EQ(rows.size(), 7u);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].Status, expected[i]);
    }
    EXPECT_EQ(ImportReasonText(rows[6].Reason),
              QStringLiteral("Doppelt in der Datei (wie Zeile 7) – übersprungen"));
}

// Both ends of the stored date range count. A search that left out the first or the last day would
// report one of the two middle rows as valid, and the outer rows lie one day beyond each end.
TEST_F(ImportEval, DuplicatesOnTheFirstAndLastDayOfTheVehiclesEntries) {
    const QString vehicle = AddVehicle();
    for (const TDate date : {EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31)}) {
        TKXEntry stored;
        stored.VehicleId = vehicle;
        stored.Date = date;
        stored.Amount = Currency::Units(5);
        Repo().SaveEntry(stored);
    }
    const auto rows = Rows(*ParseCsv(KHeader + "31.12.2023;Kosten;;;;;5\n1.1.2024;Kosten;;;;;5\n"
                                               "31.12.2024;Kosten;;;;;5\n1.1.2025;Kosten;;;;;5\n"),
                           vehicle);
    const TKXImportRowStatus expected[] = {rsOk, rsDuplicate, rsDuplicate, rsOk};
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].Status, expected[i]);
    }
}

// Two different names in the car_name column refuse every row, including those of the first car,
// instead of mixing two histories in one vehicle. With a single name the same layout is imported,
// and 10 gallons at 3.1 give an amount of 31.
TEST_F(ImportEval, SeveralVehiclesInOneFileAreRefused) {
    const auto rows = Rows(*ParseCsv(QStringLiteral("car_name,fuelup_date,odometer,gallons,price\n"
                                                    "A,2024-01-01,100,10,3.1\nB,2024-01-02,200,10,3.2\n")));
    for (const TKXImportRow& row : rows) {
        EXPECT_EQ(row.Status, rsError);
        EXPECT_EQ(ImportReasonText(row.Reason),
                  QStringLiteral("Die Datei enthält mehrere Fahrzeuge – nicht übernommen"));
    }
    const auto one = Rows(*ParseCsv(QStringLiteral("car_name,fuelup_date,odometer,gallons,price\n"
                                                   "A,2024-01-01,100,10,3.1\n")));
    EXPECT_EQ(one[0].Status, rsOk);
    EXPECT_DOUBLE_EQ(one[0].Quantity, 10);
    EXPECT_EQ(one[0].UnitPrice, CurrencyFromDouble(2, 3.1)); // Fuelly's "price" is per gallon
    EXPECT_EQ(one[0].Amount, CurrencyFromDouble(2, 31));
}

// Eight different days are valid, then come a repeat of the first day, an income row and a row
// with a bad date, which makes 11. The limit only shortens the list of rows: with 1 the total is
// still 11. A limit of 0 means no limit.
TEST_F(ImportEval, PreviewCountsAndLimit) {
    QString text = KHeader;
    for (int day = 1; day <= 8; ++day)
        text += QStringLiteral("%1.1.2024;Kosten;;;;;5\n").arg(day);
    text += QStringLiteral("1.1.2024;Kosten;;;;;5\n9.1.2024;Einnahme;;;;;5\nx;;;;;;5\n");
    const auto doc = ParseCsv(text);
    const TKXImportPreview all = BuildImportPreview(Repo(), *doc, {}, 50);
    EXPECT_EQ(all.Rows.size(), 11u);
    EXPECT_EQ(all.Total, 11);
    EXPECT_EQ(all.Valid, 8);
    EXPECT_EQ(all.Duplicates, 1);
    EXPECT_EQ(all.Skipped, 1);
    EXPECT_EQ(all.Errors, 1);
    const TKXImportPreview first = BuildImportPreview(Repo(), *doc, {}, 1);
    EXPECT_EQ(first.Rows.size(), 1u);
    EXPECT_EQ(first.Total, 11);
    EXPECT_EQ(BuildImportPreview(Repo(), *doc, {}, 0).Rows.size(), 11u);
}

// Past the rows it shows (and the first energy), the preview works out only what decides a row; every
// verdict, count and message must come out as when it works out everything.
TEST_F(ImportEval, PreviewDecidesTheRowsPastTheShownOnesAsTheShownOnes) {
    const QString vehicle = AddVehicle();
    const QString header = QStringLiteral("Datum;Art;Zählerstand;Menge;Literpreis;Betrag;Sorte;Kategorie\n");
    // Stores the cost of 10.1. in the vehicle first, so the last row of the document is a
    // duplicate there and valid without a vehicle.
    RunImport(Repo(), *ParseCsv(header + "10.1.2024;Kosten;;;;12;;\n"), vehicle, false);
    const auto doc = ParseCsv(header + "1.1.2024;Tanken;1000;40;;72;Diesel;\n"
                                       "2.1.2024;Tanken;1100;;;50;;\n"    // no quantity
                                       "3.1.2024;Tanken;1200;30;1,5;;;\n" // amount from the price
                                       "3.1.2024;Tanken;1200;31;;45;;\n"  // ... which this one repeats
                                       "4.1.2024;Kosten;;;;-3;;\n"        // negative amount
                                       "5.1.2024;Kosten;;;;;;\n"          // no amount
                                       "6.1.2024;Einnahme;;;;5;;\n"       // income
                                       "7.1.2024;Kosten;;;;5;Parken\n"
                                       "7.1.2024;Kosten;;;;5;Maut\n" // the same day and amount
                                       "8.1.2024;Wartung;;;;80;;\n"
                                       "9.1.2024;Tanken;1300;-2;;10;;\n" // negative quantity
                                       "10.1.2024;Kosten;;;;12;;\n");    // in the vehicle already
    for (const QString& target : {vehicle, QString()}) {
        SCOPED_TRACE(target.isEmpty() ? "without a vehicle" : "into the vehicle");
        const TKXImportPreview shown = BuildImportPreview(Repo(), *doc, target, 1);
        const TKXImportPreview full = BuildImportPreview(Repo(), *doc, target, 0);
        // Without a vehicle the twelve rows are 5 valid, 2 duplicates, 4 errors and 1 skipped.
        // With it, the last row moves from valid to duplicate, giving 4 and 3.
        EXPECT_EQ(shown.Valid, 5 - int(!target.isEmpty()));
        EXPECT_EQ(shown.Duplicates, 2 + int(!target.isEmpty()));
        EXPECT_EQ(shown.Errors, 4);
        EXPECT_EQ(shown.Skipped, 1);
        EXPECT_EQ(shown.FirstEnergyId, QStringLiteral("energy.diesel"));
        EXPECT_EQ(std::make_tuple(shown.Total, shown.Valid, shown.Duplicates, shown.Skipped, shown.Errors),
                  std::make_tuple(full.Total, full.Valid, full.Duplicates, full.Skipped, full.Errors));
        EXPECT_EQ(shown.FirstEnergyId, full.FirstEnergyId);
        // Compares what the two verdict objects hold, not their pointers, so a difference in a
        // single row past the shown one is found even when the counts agree.
        EXPECT_EQ(shown.Verdicts->Write, full.Verdicts->Write);
        EXPECT_EQ(shown.Verdicts->Notes, full.Verdicts->Notes);
    }
}

// The hours counter is added beside the main counter in km, so the context has to keep the two ids
// apart; taking the hours counter as the main one would store km readings on it. Without a vehicle
// the ids stay empty.
TEST_F(ImportEval, VehicleDefaults) {
    const QString vehicle = AddVehicle(ckKm, QStringLiteral("energy.e5"));
    TKXCounter hours;
    hours.VehicleId = vehicle;
    hours.Kind = ckHours;
    Repo().Save(hours);
    const TImportCtx ctx = BuildImportCtx(Repo(), vehicle);
    EXPECT_FALSE(ctx.MainCounterId.isEmpty());
    EXPECT_NE(ctx.MainCounterId, hours.Id);
    EXPECT_FALSE(ctx.MainIsHours);
    EXPECT_EQ(ctx.HoursCounterId, hours.Id);
    EXPECT_EQ(ctx.TankEnergyId, QStringLiteral("energy.e5"));
    const TImportCtx none = BuildImportCtx(Repo(), {});
    EXPECT_TRUE(none.MainCounterId.isEmpty());
    EXPECT_TRUE(none.TankEnergyId.isEmpty());
}

} // namespace
