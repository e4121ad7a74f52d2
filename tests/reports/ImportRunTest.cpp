// Import run, last-import record, undo and the import folder.
#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "tests/reports/ImportFixture.h"
#include "tests/support/EntryRows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <functional>

using namespace kx;
using namespace kx::test;

namespace {

// The clock is fixed at one instant, so a test can compare a stored timestamp with NowUtcIso() for
// exact equality.
const QDateTime KRunTime(QDate(2025, 3, 7), QTime(14, 5, 9), QTimeZone::utc());

class ImportRun : public TImportTest {
protected:
    // The fixed clock is state outside the fixture object, so the destructor has to release it or
    // the time would still stand still for later tests.
    ImportRun() { TKXClock::Fix(KRunTime); }
    ~ImportRun() override { TKXClock::Reset(); }

    // The offset counts from KRunTime, not from the present fixed time: Later(60) followed by
    // Later(120) ends 120 seconds after KRunTime, not 180.
    void Later(int seconds) { TKXClock::Fix(KRunTime.addSecs(seconds)); }
};

// Notes become text only here, in the language set at the time of the call. The same notes can
// therefore be rendered twice, once per language.
QStringList NoteTexts(const std::vector<TKXImportNote>& notes) {
    QStringList texts;
    for (const TKXImportNote& note : notes)
        texts << ImportNoteText(note);
    return texts;
}

// 7 valid rows, one duplicate of line 2, one income row, one error.
const QString KTenRows = QStringLiteral("Datum;Art;Zählerstand;Menge;Betrag;Sorte;Tankstelle;Notiz\n"
                                        "01.01.2024;Tanken;1000;40;72;Diesel;Aral;voll\n"
                                        "02.01.2024;Kosten;;;15;;;\n"
                                        "03.01.2024;Kosten;;;16;;;\n"
                                        "04.01.2024;Kosten;;;17;;;\n"
                                        "05.01.2024;Kosten;;;18;;;\n"
                                        "06.01.2024;Kosten;;;19;;;\n"
                                        "07.01.2024;Kosten;;;20;;;\n"
                                        "01.01.2024;Tanken;1000;41;72;;;\n"
                                        "08.01.2024;Einnahme;;;100;;;\n"
                                        "32.01.2024;Kosten;;;5;;;\n");

TEST_F(ImportRun, NoVehicleRaisesBeforeAnythingIsRead) {
    Store().Close(); // a database access would raise another error
    try {
        RunImport(Repo(), *ParseCsv(KTenRows), {}, false);
        // Reached only if the run did not throw. FAIL also leaves the test function at once.
        FAIL() << "no exception";
    } catch (const EKXImport& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Kein Fahrzeug gewählt"));
    }
}

// Uses plain TEST without the fixture, because it only looks at texts and needs neither a store
// nor a fixed clock.
TEST(ImportTexts, EveryErrorTextHasItsPair) {
    test::ExpectEveryErrorTextHasItsPair();
    EXPECT_TRUE(RegisteredErrorTexts().contains(QString::fromUtf8(KNoVehicle)));
}

TEST_F(ImportRun, CountsMessagesAndWrittenRows) {
    const QString vehicle = AddVehicle(ckKm);
    const TKXImportResult result =
        RunImport(Repo(), *ParseCsv(KTenRows, QStringLiteral("/in/a.csv")), vehicle, false);
    EXPECT_EQ(result.Imported, 7);
    EXPECT_EQ(result.Skipped, 2);
    EXPECT_EQ(result.Duplicates, 1);
    EXPECT_EQ(result.Failed, 1);
    EXPECT_EQ(NoteTexts(result.Notes),
              QStringList({QStringLiteral("Zeile 9: Doppelt in der Datei (wie Zeile 2) – übersprungen"),
                           QStringLiteral("Zeile 10: Einnahme – nicht übernommen"),
                           QStringLiteral("Zeile 11: Datum ungültig: „32.01.2024“")}));
    // The notes keep their reasons, not German text: read after a switch they are English.
    SetLanguage(QStringLiteral("en"));
    const QStringList english = NoteTexts(result.Notes);
    // The language is shared state and the other tests expect German texts. It is set back before
    // any check that could leave the test early.
    SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(english, QStringList({QStringLiteral("Line 9: Duplicate in file (same as line 2) – skipped"),
                                    QStringLiteral("Line 10: Income – not imported"),
                                    QStringLiteral("Line 11: Invalid date: “32.01.2024”")}));
    // Each row written carries the id of its run, which is what undo later relies on, and the
    // run's time as created_at.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM entry WHERE import_id = :p0 AND created_at = :p1"),
                    {result.ImportId, NowUtcIso()}),
              7);

    const auto refuels = EntryRowsOf(Repo(), QStringLiteral("SELECT id FROM entry WHERE kind = 0"));
    // An ASSERT rather than an EXPECT, since refuels[0] is read next and must exist.
    ASSERT_EQ(refuels.size(), 1u);
    const TKXEntry refuel = *Repo().EntryWithDetails(refuels[0].Id);
    EXPECT_EQ(refuel.CounterValue, 1000);
    // The vehicle counts km, so the reading 1000 belongs on its main counter, the same one the
    // import context names.
    EXPECT_EQ(refuel.CounterId, BuildImportCtx(Repo(), vehicle).MainCounterId);
    EXPECT_EQ(refuel.Amount, Currency::Units(72));
    EXPECT_EQ(refuel.CategoryId, QStringLiteral("cost.fuel"));
    EXPECT_EQ(refuel.Note, QStringLiteral("voll"));
    ASSERT_TRUE(refuel.HasFuel);
    EXPECT_EQ(refuel.Fuel.EnergyId, QStringLiteral("energy.diesel"));
    // The file has no price column. The unit price follows from the amount and the quantity: 72 /
    // 40 = 1.8.
    EXPECT_EQ(refuel.Fuel.UnitPrice, CurrencyFromDouble(3, 1.8));
    EXPECT_EQ(refuel.Fuel.StationName, QStringLiteral("Aral"));
    EXPECT_TRUE(refuel.Fuel.FullTank);
    // Empty texts are stored as NULL, not as empty strings.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM entry WHERE title IS NULL AND time IS NULL AND "
                                   "counter_id IS NULL AND kind = 1")),
              6);

    // The record is read back through LastImportInfo and must describe the run above. Of the path
    // /in/a.csv only the file name is kept.
    const TKXImportInfo info = LastImportInfo(Store());
    EXPECT_EQ(info.ImportId, result.ImportId);
    EXPECT_EQ(info.VehicleId, vehicle);
    EXPECT_EQ(info.FileName, QStringLiteral("a.csv"));
    EXPECT_EQ(info.When, NowUtcIso());
    EXPECT_EQ(info.Count, 7);
    EXPECT_FALSE(info.NewVehicle);
    // Five tabs separate six fields. The file name is free text, so a tab inside it would shift
    // the fields after it; FileNameWithTabAndLineBreakKeepsTheRecordsFields covers that case.
    EXPECT_EQ(Store().GetMeta(QStringLiteral("import.last"), {}).count(u'\t'), 5);
}

TEST_F(ImportRun, SecondRunImportsNothingAndKeepsTheFirstAsLast) {
    const QString vehicle = AddVehicle();
    const auto doc = ParseCsv(KTenRows);
    const TKXImportResult first = RunImport(Repo(), *doc, vehicle, false);
    Later(60);
    const TKXImportResult second = RunImport(Repo(), *doc, vehicle, false);
    EXPECT_EQ(second.Imported, 0);
    EXPECT_EQ(second.Duplicates, 8);
    EXPECT_EQ(NoteTexts(second.Notes).count(QStringLiteral("Zeile 2: Bereits vorhanden – übersprungen")), 1);
    // A run that writes nothing must not replace the record, or undo would point at an empty
    // import and the first one could no longer be taken back as the last.
    EXPECT_EQ(LastImportInfo(Store()).ImportId, first.ImportId);
    EXPECT_EQ(LiveEntries(vehicle), 7);
}

// A run reads the file again: one that changed since it was read is refused and nothing is written.
TEST_F(ImportRun, AFileChangedSinceReadingIsRefusedAndNothingWritten) {
    const QString vehicle = AddVehicle();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    // Replaces the whole file. The QFile closes when the lambda returns, so the new bytes are on
    // disk before anything reads them. The ASSERT inside leaves only the lambda, not the test.
    const auto write = [&](const QString& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    };
    // Only one digit changes, 02 to 12, and the date stays valid. The length is the same, so
    // comparing sizes alone would not notice the change.
    QString sameSize = KTenRows;
    sameSize.replace(QStringLiteral("02.01.2024"), QStringLiteral("12.01.2024"));
    const struct {
        const char* Name;
        std::function<void()> Change;
        QString Message;
    } rows[] = {
        {"row added", [&] { write(KTenRows + QStringLiteral("09.01.2024;Kosten;;;5;;;\n")); }, KFileChanged},
        {"same size, other bytes", [&] { write(sameSize); }, KFileChanged},
        {"removed", [&] { QFile::remove(path); }, KReadFailed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Restores the original file for each case, as the case before left it altered or removed.
        write(KTenRows);
        const auto doc = LoadImportFile(path);
        // Made before the change, so its verdicts belong to the old bytes. Handing them to the run
        // below must not get round the check of the file.
        const TKXImportPreview preview = BuildImportPreview(Repo(), *doc, vehicle, 5);
        row.Change();
        // Runs once without verdicts, where the run decides for itself, and once with those of the
        // preview. The cast gives both list elements the same type; a bare nullptr would not
        // compile here.
        for (const TKXImportVerdicts* verdicts :
             {static_cast<const TKXImportVerdicts*>(nullptr), preview.Verdicts.get()}) {
            try {
                RunImport(Repo(), *doc, vehicle, false, {}, verdicts);
                // ADD_FAILURE records the error and goes on, so the other ways and cases are still
                // tried. FAIL would end the test.
                ADD_FAILURE() << "imported";
            } catch (const EKXImport& e) {
                // The expected text may hold a placeholder that the real message has filled in, so
                // only the part before the first % is compared. A text without % is compared in
                // full.
                EXPECT_TRUE(e.Message().startsWith(row.Message.section(u'%', 0, 0)))
                    << e.Message().toStdString();
            }
        }
        EXPECT_THROW(BuildImportPreview(Repo(), *doc, vehicle, 5), EKXImport);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM entry")), 0);
        // A refused run must not leave a transaction open, since later work on the same store
        // would then run inside it.
        EXPECT_FALSE(Store().InTransaction());
    }
}

// The run takes the preview's verdicts only while they still hold; the verdicts here are marked (one
// valid row not to be written) so that the count shows which way the run went.
TEST_F(ImportRun, ThePreviewsVerdictsAreTakenOnlyWhileNothingChanged) {
    const auto addCost = [this](const QString& vehicle) {
        std::vector<TKXEntry> entries(1);
        entries[0].VehicleId = vehicle;
        entries[0].Kind = ekCost;
        entries[0].Date = EncodeDate(2024, 1, 2);
        entries[0].Amount = Currency::Units(15); // as line 3 of the file
        Repo().SaveEntries(entries);
    };
    using TChange = std::function<void(TKXImportDoc & doc, QString & vehicle)>;
    const struct {
        const char* Name;
        bool PreviewWithVehicle;
        TChange Change;
        int Imported;
        int Duplicates;
    } rows[] = {
        {"unchanged", true, [](TKXImportDoc&, QString&) {}, 6, 1},
        {"new vehicle after a preview without one", false, [](TKXImportDoc&, QString&) {}, 6, 1},
        {"new vehicle counted in hours after a preview for one in km", false,
         [this](TKXImportDoc&, QString& vehicle) { vehicle = AddVehicle(ckHours); }, 7, 1},
        {"a row written since", true, [&](TKXImportDoc&, QString& vehicle) { addCost(vehicle); }, 6, 2},
        {"mapping changed", true,
         [](TKXImportDoc& doc, QString&) { doc.Sections()[0].SetMapping(7, ifTitle); }, 7, 1},
        {"decimal separator changed", true, [](TKXImportDoc& doc, QString&) { doc.DecimalSep = u'.'; }, 7, 1},
        {"other vehicle", true, [this](TKXImportDoc&, QString& vehicle) { vehicle = AddVehicle(); }, 7, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Document and vehicle are new in each pass. The cases alter them, and rows stored for an
        // earlier vehicle do not count as duplicates for a new one.
        const auto doc = ParseCsv(KTenRows);
        QString vehicle = AddVehicle();
        const TKXImportPreview preview =
            BuildImportPreview(Repo(), *doc, row.PreviewWithVehicle ? vehicle : QString(), 1);
        EXPECT_EQ(preview.Valid, 7);
        // Marks a copy, so the preview's own verdicts stay as they were decided.
        TKXImportVerdicts marked = *preview.Verdicts;
        marked.Write[0] = false;
        row.Change(*doc, vehicle);
        // A preview without a vehicle stands for an import into a vehicle still to be made, so the
        // run is then told that the vehicle is new.
        const TKXImportResult result = RunImport(Repo(), *doc, vehicle, !row.PreviewWithVehicle, {}, &marked);
        EXPECT_EQ(result.Imported, row.Imported);
        EXPECT_EQ(result.Duplicates, row.Duplicates);
    }
}

// Taken or decided again, a run gives the same result; messages beyond KKeptImportMessages are counted.
TEST_F(ImportRun, TakenVerdictsGiveTheResultOfARunThatDecidesAgain) {
    // Each added row has the impossible date 32.01.2024 and so yields one error message. Together
    // with the three messages of the base file this goes three past the number of notes kept.
    QString text = KTenRows;
    for (int i = 0; i < KKeptImportMessages; ++i)
        text += QStringLiteral("32.01.2024;Kosten;;;%1;;;\n").arg(i);
    const auto doc = ParseCsv(text);
    // Each run gets its own vehicle, otherwise the second would find the rows of the first as
    // duplicates. The preview is made for the vehicle that its verdicts are later used with.
    const QString first = AddVehicle(), second = AddVehicle();
    const TKXImportPreview preview = BuildImportPreview(Repo(), *doc, second, 1);
    const TKXImportResult decided = RunImport(Repo(), *doc, first, false);
    const TKXImportResult taken = RunImport(Repo(), *doc, second, false, {}, preview.Verdicts.get());
    for (const TKXImportResult* result : {&decided, &taken}) {
        EXPECT_EQ(result->Imported, 7);
        EXPECT_EQ(result->Skipped, 2);
        EXPECT_EQ(result->Duplicates, 1);
        EXPECT_EQ(result->Failed, 1 + KKeptImportMessages);
        // MessageCount includes messages that were not kept: 3 from the base file (duplicate,
        // income, bad date) plus KKeptImportMessages, while Notes stops at KKeptImportMessages.
        EXPECT_EQ(result->MessageCount, 3 + KKeptImportMessages);
        EXPECT_EQ(result->Notes.size(), size_t(KKeptImportMessages));
    }
    EXPECT_EQ(taken.Notes, decided.Notes);
    EXPECT_EQ(LiveEntries(second), 7);
}

TEST_F(ImportRun, DatabaseFailureMidRunLeavesNothing) {
    const QString vehicle = AddVehicle();
    // A made-up earlier record with the id "old" in the first of its six fields. If it can still
    // be read afterwards, the failed run did not touch it.
    Store().SetMeta(QStringLiteral("import.last"), QStringLiteral("old\tv\tw\tf\t\t"));
    Store().Exec(QStringLiteral("CREATE TEMP TRIGGER boom BEFORE INSERT ON entry WHEN NEW.amount = 190000 "
                                "BEGIN SELECT RAISE(ABORT, 'boom'); END"));
    EXPECT_THROW(RunImport(Repo(), *ParseCsv(KTenRows), vehicle, false), EKXStore);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM entry")), 0);
    // The fuel details sit in a table of their own and have to be rolled back together with the
    // entries.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM entry_fuel")), 0);
    EXPECT_EQ(LastImportInfo(Store()).ImportId, QStringLiteral("old"));
    EXPECT_FALSE(Store().InTransaction());
}

TEST_F(ImportRun, ProgressRisesAndAStopFromItRollsBack) {
    const QString vehicle = AddVehicle();
    QString text = QStringLiteral("Datum;Betrag\n");
    // Each row has its own date, from 01.01.2020 to 04.01.2023, and its own amount, from 10 to
    // 1109, so none is a duplicate and all 1100 can be imported.
    for (int i = 0; i < 1100; ++i)
        text += DottedDate(EncodeDate(2020, 1, 1) + i) + QStringLiteral(";%1\n").arg(10 + i);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kosten.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    // The file object lives on to the end of the test, so it is closed by hand. Otherwise buffered
    // text could be missing when the file is read.
    file.close();

    std::vector<double> read;
    const auto doc = LoadImportFile(path, [&](double f) { read.push_back(f); });
    ASSERT_EQ(doc->RowCount(), 1100);
    // Guards the calls of back() below, which are undefined on an empty vector.
    ASSERT_FALSE(read.empty());
    EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
    EXPECT_GT(read.back(), 0.5);
    EXPECT_LE(read.back(), 1.0);

    // A stop raised in the inserts' half leaves nothing written and the last import as it was.
    Store().SetMeta(QStringLiteral("import.last"), QStringLiteral("old\tv\tw\tf\t\t"));
    std::vector<double> steps;
    // A type of its own, so that only the throw from the callback can satisfy the check. It also
    // shows that the run passes on an exception it does not know unchanged, after rolling back.
    struct TStop {};
    EXPECT_THROW(RunImport(Repo(), *doc, vehicle, false,
                           [&](double f) {
                               steps.push_back(f);
                               if (f > 0.5)
                                   throw TStop();
                           }),
                 TStop);
    EXPECT_EQ(LiveEntries(vehicle), 0);
    EXPECT_EQ(LastImportInfo(Store()).ImportId, QStringLiteral("old"));
    EXPECT_FALSE(Store().InTransaction());
    // Holds for the stopped run too, including the last value, which was recorded just before the
    // throw.
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_LE(steps.front(), 0.5); // the evaluation came first

    // The next run starts again from a low value, so the old steps would break the check for
    // rising order.
    steps.clear();
    // The same document can be run again after the stop, and with nothing left behind by it no row
    // counts as a duplicate.
    EXPECT_EQ(RunImport(Repo(), *doc, vehicle, false, [&](double f) { steps.push_back(f); }).Imported, 1100);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_GT(steps.back(), 0.9);
    EXPECT_LE(steps.back(), 1.0);
}

TEST_F(ImportRun, FileNameWithTabAndLineBreakKeepsTheRecordsFields) {
    const QString vehicle = AddVehicle();
    RunImport(Repo(), *ParseCsv(KTenRows, QStringLiteral("/in/a\tb\r\nc.csv")), vehicle, true);
    const TKXImportInfo info = LastImportInfo(Store());
    // Tab, carriage return and line feed each become one space, so \r\n leaves two.
    EXPECT_EQ(info.FileName, QStringLiteral("a b  c.csv"));
    EXPECT_TRUE(info.NewVehicle);
    // The record keeps the vehicle's UpdatedAt as it stands after the import. A later save changes
    // that value, which shows that the vehicle was touched.
    EXPECT_EQ(info.VehicleStamp, Repo().LoadVehicle(vehicle)->UpdatedAt);
    EXPECT_EQ(info.When, NowUtcIso());
    // The vehicle was made for this import and nothing has happened to it since, so undo may
    // remove it.
    EXPECT_EQ(ImportVehicleToRemove(Store(), info.ImportId), vehicle);
}

// Rows with a counter reading (km), operating hours or both, into a car counted in km, a tractor
// counted in hours and a truck counted in km with an hours counter: each entry stores the reading the
// vehicle counts, on that counter, and the other value goes into the note. The same file again finds
// every row stored.
TEST_F(ImportRun, CounterReadingsAndHoursGoWhereTheVehicleCountsThem) {
    // The hours in the last row use a decimal comma: 1060,5 has to be read as 1060.5.
    const auto doc = ParseCsv(QStringLiteral("Datum;Zählerstand;Betriebsstunden;Betrag;Notiz\n"
                                             "1.1.2024;25000;;5;Öl\n"
                                             "2.1.2024;;1020;6;\n"
                                             "3.1.2024;25400;1060,5;7;Öl\n"));
    // The values serve as indexes into counterOf below, so both must keep the same order.
    enum TOn { onNone, onMain, onHours };
    struct TStored {
        TOn On;
        double Value;
        const char* Note;
    };
    // ToNote is the number of rows with a value that the entry cannot store. The car has no hours
    // counter, so the second and third rows give 2. The tractor takes the lone 25000 as its own
    // reading and only notes the km where hours are given as well. The truck has a counter for
    // each, yet an entry holds a single reading, so in the third row the hours still go into the
    // note.
    const struct {
        const char* Name;
        TKXCounterKind Main;
        bool HoursCounter;
        int ToNote;
        TStored Rows[3]; // km only, hours only, both
    } vehicles[] = {
        {"car in km",
         ckKm,
         false,
         2,
         {{onMain, 25000, "Öl"},
          {onNone, 0, "Betriebsstunden: 1020"},
          {onMain, 25400, "Öl\nBetriebsstunden: 1060,5"}}},
        {"tractor in hours",
         ckHours,
         false,
         1,
         {{onMain, 25000, "Öl"}, {onMain, 1020, ""}, {onMain, 1060.5, "Öl\nKilometerstand: 25400"}}},
        {"truck in km with an hours counter",
         ckKm,
         true,
         1,
         {{onMain, 25000, "Öl"}, {onHours, 1020, ""}, {onMain, 25400, "Öl\nBetriebsstunden: 1060,5"}}},
    };
    for (const auto& v : vehicles) {
        SCOPED_TRACE(v.Name);
        const QString vehicle = AddVehicle(v.Main);
        // Stays unsaved for vehicles without an hours counter. Their expected rows never use
        // onHours, so its id is not looked up.
        TKXCounter hours;
        if (v.HoursCounter) {
            hours.VehicleId = vehicle;
            hours.Kind = ckHours;
            // Has to come before counterOf is built, which copies the id of the saved counter.
            Repo().Save(hours);
        }
        const QString main = BuildImportCtx(Repo(), vehicle).MainCounterId;
        const QString counterOf[] = {QString(), main, hours.Id};
        EXPECT_EQ(BuildImportPreview(Repo(), *doc, vehicle, 0).ToNote, v.ToNote);
        EXPECT_EQ(RunImport(Repo(), *doc, vehicle, false).Imported, 3);
        // The dates rise from row to row, so ordering by date gives the order of the file and
        // rows[i] can be compared with v.Rows[i].
        const auto rows = EntryRowsOf(
            Repo(), QStringLiteral("SELECT id FROM entry WHERE vehicle_id = :p0 ORDER BY date"), {vehicle});
        ASSERT_EQ(rows.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i].CounterId, counterOf[v.Rows[i].On]);
            EXPECT_EQ(rows[i].CounterValue, v.Rows[i].Value);
            EXPECT_EQ(rows[i].Note, QString::fromUtf8(v.Rows[i].Note));
        }

        // Rows must be recognised even where the reading was moved to another counter or into the
        // note, or a repeated import would double them.
        const TKXImportPreview again = BuildImportPreview(Repo(), *doc, vehicle, 0);
        EXPECT_EQ(again.Duplicates, 3);
        EXPECT_EQ(again.ToNote, 0); // counted among the rows to be written only
        const TKXImportResult second = RunImport(Repo(), *doc, vehicle, false);
        EXPECT_EQ(second.Imported, 0);
        EXPECT_EQ(second.Duplicates, 3);
        EXPECT_EQ(LiveEntries(vehicle), 3);
    }
}

TEST_F(ImportRun, UndoRemovesTheVehicleOnlyWhileUntouched) {
    struct TCase {
        const char* Name;
        bool NewVehicle;
        // Runs between import and undo. Each case touches one kind of record that belongs to the
        // vehicle, and any of them is enough to keep the vehicle.
        std::function<void(TKXRepo&, const QString&)> Touch;
        bool Removed;
    } cases[] = {
        {"untouched", true, [](TKXRepo&, const QString&) {}, true},
        {"not made for the import", false, [](TKXRepo&, const QString&) {}, false},
        {"vehicle saved", true,
         [](TKXRepo& repo, const QString& id) {
             // Saved without a change: the save alone counts as a touch, whatever its content.
             TKXVehicle v = *repo.LoadVehicle(id);
             repo.Save(v);
         },
         false},
        {"entry added", true,
         [](TKXRepo& repo, const QString& id) {
             TKXEntry e;
             e.VehicleId = id;
             e.Date = EncodeDate(2025, 1, 1);
             repo.SaveEntry(e);
         },
         false},
        {"counter saved", true,
         [](TKXRepo& repo, const QString& id) {
             TKXCounter c = repo.CountersOf(id).front();
             repo.Save(c);
         },
         false},
        {"reminder added", true,
         [](TKXRepo& repo, const QString& id) {
             TKXReminder r;
             r.VehicleId = id;
             r.Title = QStringLiteral("TÜV");
             repo.Save(r);
         },
         false},
        {"photo added", true,
         [](TKXRepo& repo, const QString& id) {
             TKXAttachment a;
             a.OwnerId = id;
             a.FileName = QStringLiteral("p.jpg");
             repo.Save(a);
         },
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The case before left the clock at 120 seconds, so it is set back. Vehicle and import
        // then share one time, and a touch 60 seconds later gets a different stamp.
        TKXClock::Fix(KRunTime);
        const QString vehicle = AddVehicle(ckKm, QStringLiteral("energy.e5"));
        const TKXImportResult result = RunImport(Repo(), *ParseCsv(KTenRows), vehicle, c.NewVehicle);
        Later(60);
        c.Touch(Repo(), vehicle);
        // Asks beforehand what undo would remove. The answer has to agree with what UndoLastImport
        // reports below.
        EXPECT_EQ(ImportVehicleToRemove(Store(), result.ImportId), c.Removed ? vehicle : QString());
        Later(120);
        QString removed;
        // The seven entries go in every case; only the fate of the vehicle depends on the touch.
        EXPECT_EQ(UndoLastImport(Repo(), result.ImportId, removed), 7);
        EXPECT_EQ(removed, c.Removed ? vehicle : QString());
        // Removal sets a flag and the vehicle can still be loaded. Its counter goes and stays with
        // it, as the next check shows.
        EXPECT_EQ(Repo().LoadVehicle(vehicle)->Deleted, c.Removed);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM counter WHERE vehicle_id = :p0 AND deleted = 0"),
                        {vehicle}),
                  c.Removed ? 0 : 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM entry WHERE import_id = :p0 AND deleted = 0"),
                        {result.ImportId}),
                  0);
        // The record is cleared even when the vehicle stays, so the same import is not offered for
        // undo twice.
        EXPECT_TRUE(LastImportInfo(Store()).ImportId.isEmpty());
    }
}

TEST_F(ImportRun, UndoCountsTheEntriesStillPresent) {
    const QString vehicle = AddVehicle();
    const TKXImportResult first = RunImport(Repo(), *ParseCsv(KTenRows), vehicle, false);
    const QString entryId = Store().ScalarStr(QStringLiteral("SELECT id FROM entry LIMIT 1"), {}, {});
    // Any of the seven entries will do. One already deleted must not be counted again, so undo
    // reports 6.
    Repo().DeleteEntry(entryId);
    const TKXImportResult second =
        RunImport(Repo(), *ParseCsv(QStringLiteral("Datum;Betrag\n1.2.2024;5")), vehicle, false);
    QString removed;
    // An import that is not the last one: its entries go, the last-import record stays.
    EXPECT_EQ(UndoLastImport(Repo(), first.ImportId, removed), 6);
    EXPECT_EQ(LastImportInfo(Store()).ImportId, second.ImportId);
    EXPECT_EQ(UndoLastImport(Repo(), second.ImportId, removed), 1);
    EXPECT_EQ(LastImportInfo(Store()).Count, 0);
    EXPECT_TRUE(LastImportInfo(Store()).ImportId.isEmpty());
    // An empty id matches no import: nothing is removed and the count is 0.
    EXPECT_EQ(UndoLastImport(Repo(), {}, removed), 0);
    EXPECT_EQ(LiveEntries(vehicle), 0);
}

TEST_F(ImportRun, ListImportFilesCreatesTheFolderAndSortsIgnoringCase) {
    TTempDir data;
    // Moves the data root into a temporary folder, so the test neither sees nor alters a real
    // import folder.
    TKXPaths::SetRootForTests(data.Path());
    // With false the path is only worked out. The folder comes into being with the first call of
    // ListImportFiles, which finds it empty.
    const QString dir = ImportDir(false);
    EXPECT_FALSE(QDir(dir).exists());
    EXPECT_TRUE(ListImportFiles().isEmpty());
    EXPECT_TRUE(QDir(dir).exists());
    // The names test three things at once: c.xlsx has an ending that is not listed, a.CSV must be
    // found despite its capitals, and B.txt must come after a.CSV, whereas plain character order
    // would put the capital B first.
    for (const char* name : {"c.xlsx", "B.txt", "a.CSV"}) {
        QFile f(QDir(dir).filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder whose name ends like an import file; only real files may be listed.
    QDir(dir).mkdir(QStringLiteral("sub.csv"));
    EXPECT_EQ(ListImportFiles(), QStringList({QDir(dir).filePath(QStringLiteral("a.CSV")),
                                              QDir(dir).filePath(QStringLiteral("B.txt"))}));
    // The temporary folder goes away with the test, so the root must not keep pointing at it.
    TKXPaths::SetRootForTests({});
}

} // namespace
