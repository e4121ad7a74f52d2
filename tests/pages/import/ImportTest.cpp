// The import wizard: its texts, its steps and their checks, the file parameter, the new vehicle and
// its undo, the preview of a long file, and the real exports of other apps taken through the wizard.
#include "pages/import/Import.h"

#include "catalog/App.h"
#include "core/Errors.h"
#include "core/Lang.h"
#include "pages/PageWork.h"
#include "pages/Pages.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/kit/Button.h"
#include "ui/kit/Figures.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Pressable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace kx::test {

namespace {

// The folder is set by the build. Tests that need it skip themselves when it is missing, so the
// others run without the samples.
const QString KSamples = QStringLiteral(KX_IMPORT_SAMPLES);
// The text that blames the column mapping. It is kept here to check that it does not appear when
// the rows are simply there already.
const QString KMappingHint =
    QStringLiteral("Keine Zeile kann übernommen werden. Prüfe die Spaltenzuordnung und das Format.");

TEST(ImportTexts, SizesSamplesDelimitersAndFormats) {
    struct Size {
        qint64 Bytes;
        const char* German;
        const char* English;
    };
    // Sizes are rounded up to at least 1 KB, so 10 bytes give 1 KB. One byte below 1048576 is
    // still shown as 1.024 KB; from 1048576 on the unit is MB with one decimal.
    const Size sizes[] = {{10, "1 KB", "1 KB"},
                          {1048575, "1.024 KB", "1,024 KB"},
                          {1048576, "1,0 MB", "1.0 MB"},
                          {5 * 1048576 + 524288, "5,5 MB", "5.5 MB"}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.Bytes);
        SetLanguage(QStringLiteral("de"));
        EXPECT_EQ(FileSizeText(size.Bytes), QString::fromUtf8(size.German));
        SetLanguage(QStringLiteral("en"));
        EXPECT_EQ(FileSizeText(size.Bytes), QString::fromUtf8(size.English));
    }
    SetLanguage(QStringLiteral("de"));
    // A sample may have 22 characters. Thirty are cut to 21 plus the ellipsis, while exactly 22
    // stay whole.
    EXPECT_EQ(ShortSample(QStringLiteral("123456789012345678901234567890")),
              QStringLiteral("123456789012345678901…"));
    EXPECT_EQ(ShortSample(QStringLiteral("1234567890123456789012")),
              QStringLiteral("1234567890123456789012"));
    // Carriage return and line feed each become a space, so a sample stays on one line.
    EXPECT_EQ(ShortSample(QStringLiteral("a\r\nb")), QStringLiteral("a  b"));
    EXPECT_EQ(DelimiterName(u'\t'), QStringLiteral("Tabulator"));
    EXPECT_EQ(DelimiterName(u';'), QStringLiteral("Semikolon"));
    // Tab and semicolon have names; the bar is shown as the character itself.
    EXPECT_EQ(DelimiterName(u'|'), QStringLiteral("|"));
    EXPECT_EQ(FillFormat(QStringLiteral("Schritt %d von %d"), {QStringLiteral("2"), QStringLiteral("4")}),
              QStringLiteral("Schritt 2 von 4"));
    // The English text names its values by index, in the other order; a value holding "%d" stays.
    EXPECT_EQ(FillFormat(QStringLiteral("%1:d entries were imported from “%0:s”."),
                         {QStringLiteral("a%d.csv"), QStringLiteral("12")}),
              QStringLiteral("12 entries were imported from “a%d.csv”."));
}

// Each message holds a line break, which must turn into a space, since the result is split into
// lines and one message has to stay one line. 250 messages give 200 lines and a last one for the
// remaining 50.
TEST(ImportTexts, ResultMessagesStopAfterTwoHundred) {
    SetLanguage(QStringLiteral("de"));
    QStringList messages;
    for (int i = 1; i <= 250; ++i)
        messages << QStringLiteral("Zeile %1:\nkaputt").arg(i);
    const QStringList lines = ResultMessagesText(messages).split(u'\n');
    ASSERT_EQ(lines.size(), 201);
    EXPECT_EQ(lines[0], QStringLiteral("Zeile 1: kaputt"));
    EXPECT_EQ(lines[199], QStringLiteral("Zeile 200: kaputt"));
    EXPECT_EQ(lines[200], QStringLiteral("… und 50 weitere"));
    EXPECT_EQ(ResultMessagesText(messages.mid(0, 2)).split(u'\n').size(), 2);
    // A run keeps only its first messages as text and counts the rest.
    EXPECT_EQ(ResultMessagesText(messages, 1500).split(u'\n').back(), QStringLiteral("… und 1300 weitere"));
    EXPECT_EQ(ResultMessagesText(messages.mid(0, 2), 5).split(u'\n').back(),
              QStringLiteral("… und 3 weitere"));
}

// The wizard on the fixture's database, with files written into the test's folder.
class ImportPageTest : public PageTest {
protected:
    ImportPageTest() { RegisterPageTexts(); }
    // Work may still be running when a test ends. Waiting here, in the derived destructor, lets it
    // finish while the database and the folder of the base class still exist.
    ~ImportPageTest() override {
        EXPECT_TRUE(WaitFor([] { return TKXPageWork::RunningCount() == 0; }, 30000));
    }

    // Opening for writing empties an existing file, so the same name can be used again within a
    // test. The file is closed when the function returns, before anyone reads the path.
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = FData.File(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Refuels on consecutive days; the energy column names petrol or electricity.
    QString Refuels(int rows, const char* energy = "Super") {
        QByteArray text = "Datum;Kilometerstand;Menge;Betrag;Kraftstoff\n";
        for (int i = 0; i < rows; ++i) {
            const TDate date = EncodeDate(2025, 1, 1) + i;
            text += DottedDate(date).toUtf8() + ';' + QByteArray::number(1000 + 100 * i) + ";40,5;70,00;" +
                    energy + '\n';
        }
        // The name is fixed. Tests load the file again as tank.csv, and the result text names it
        // too.
        return WriteFile(QStringLiteral("tank.csv"), text);
    }

    TKXImportPage& Page(const QString& param = {}, TKXFormFactor factor = ffDesktop) {
        return Show<TKXImportPage>(factor, factor == ffMobile ? 400 : 1100, param);
    }
    // Goes through FPage on every call, so it reaches the page now shown, also after a test has
    // opened another.
    TKXImportPage& Wizard() { return static_cast<TKXImportPage&>(*FPage); }
    // Lets the page's work and its queued rebuilds run to their end.
    // (A step may queue its work, which then queues its rebuild.)
    void Settle() {
        // One round is not enough: work can be queued, and its end can queue a rebuild or more
        // work. Three rounds of running the queue and waiting cover such a chain, and the final
        // check catches a page that is still busy.
        for (int round = 0; round < 3; ++round) {
            ProcessQueued();
            EXPECT_TRUE(WaitFor([this] { return !Wizard().Busy(); }, 30000));
        }
        ProcessQueued();
        EXPECT_FALSE(Wizard().Busy());
    }
    void Load(const QString& path) {
        Wizard().LoadFile(path);
        Settle();
    }
    // For steps that are expected to succeed. Tests of a refused step call the page's own Next,
    // because the refusal shows at once as a toast.
    void Next() {
        Wizard().Next();
        Settle();
    }
    // The queue is run once before settling, so an import that was merely queued by the click has
    // started before Settle asks whether the page is busy.
    void Import() {
        Wizard().ImportClick();
        ProcessQueued();
        Settle();
    }
    // Compares with a whole visible text; a part of a longer text does not count.
    bool Shows(const QString& text) { return VisibleTexts().contains(text); }
};

TEST_F(ImportPageTest, StepsCheckTheirInputBeforeGoingOn) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {{QStringLiteral("energy.e5")}});
    TKXImportPage& page = Page();
    EXPECT_TRUE(Shows(QStringLiteral("Schritt 1 von 4 · Datei wählen")));
    // The empty import folder offers to look again: that button adds nothing, so it carries no plus.
    EXPECT_TRUE(Shows(QStringLiteral("Keine CSV-Dateien gefunden")));
    // Collecting the icons in a list checks two things at once: there is exactly one such button,
    // and its icon is the refresh one.
    std::vector<QString> icons;
    for (TKXButton* button : Visible<TKXButton>())
        if (button->Caption() == QStringLiteral("Aktualisieren"))
            icons.push_back(button->IconName());
    EXPECT_EQ(icons, std::vector<QString>{QStringLiteral("refresh")});
    page.Next();
    // Taking the toast out of the list keeps a later check from passing on an old message.
    EXPECT_EQ(FShell.Toasts.takeLast(), QStringLiteral("error: Bitte zuerst eine Datei wählen."));

    // The file does not exist. The wizard stays on the first step, and the message gives its
    // introduction once, followed by the cause.
    Load(FData.File(QStringLiteral("fehlt.csv")));
    EXPECT_EQ(page.Step(), isChooseFile);
    EXPECT_TRUE(page.Error().startsWith(QStringLiteral("Die Datei kann nicht gelesen werden: ")));
    EXPECT_FALSE(page.Error().contains(QStringLiteral("gelesen werden: Die Datei"))); // said once
    // A file with a header and no rows can be read, but it must not lead on to the vehicle step
    // either.
    Load(WriteFile(QStringLiteral("leer.csv"), "Datum;Betrag\n"));
    EXPECT_EQ(page.Step(), isChooseFile);
    EXPECT_TRUE(Shows(QStringLiteral("Die Datei enthält keine Datenzeilen.")));

    Load(Refuels(3));
    EXPECT_EQ(page.Step(), isVehicle);
    // A successful load also has to clear the error of the attempts before.
    EXPECT_TRUE(page.Error().isEmpty());
    EXPECT_TRUE(Shows(QStringLiteral("Schritt 2 von 4 · Fahrzeug & Quelle")));
    EXPECT_TRUE(Shows(QStringLiteral("3 ") + ImportSectionLabel(page.Doc()->Sections()[0])));
    EXPECT_TRUE(Shows(QStringLiteral("Semikolon")));
    EXPECT_FALSE(page.NewVehicle());
    page.ChooseVehicle(TKXImportPage::KNewVehicleKey);
    // A name made of spaces counts as empty. Name and vehicle type are then checked one after the
    // other, so each message can be provoked separately.
    page.SetNewName(QStringLiteral("   "));
    page.Next();
    EXPECT_EQ(FShell.Toasts.takeLast(),
              QStringLiteral("error: Bitte einen Namen für das neue Fahrzeug eingeben."));
    page.SetNewType(QString());
    page.SetNewName(QStringLiteral("Neu"));
    page.Next();
    EXPECT_EQ(FShell.Toasts.takeLast(), QStringLiteral("error: Bitte die Fahrzeugart wählen."));
    page.SetNewType(QStringLiteral("vt.car"));
    Next();
    EXPECT_EQ(page.Step(), isMapping);

    // Mapping the date to a second column takes it from the first; without any the step stops.
    TKXImportSection& section = page.Doc()->Sections()[0];
    // Column 0 is the date and column 1 the odometer. A target belongs to one column at most, so
    // giving the date to column 1 sets column 0 to none.
    section.SetMapping(1, ifDate);
    EXPECT_EQ(section.Mapping[0], ifNone);
    section.SetMapping(1, ifNone);
    // The mapping was changed in the document and not through the page, so the page has to be
    // rebuilt to show the warning.
    page.Rebuild();
    EXPECT_TRUE(Shows(QStringLiteral(
        "Keine Spalte ist dem Datum zugeordnet – diese Zeilen können nicht übernommen werden.")));
    page.Next();
    EXPECT_EQ(FShell.Toasts.takeLast(), QStringLiteral("error: Bitte eine Spalte dem Datum zuordnen."));
    // The odometer column stays unmapped from here on; the three rows are still valid without it.
    section.SetMapping(0, ifDate);
    Next();
    EXPECT_EQ(page.Step(), isPreview);
    ASSERT_TRUE(page.Preview());
    EXPECT_EQ(page.Preview()->Valid, 3);
    // Going back drops the preview, since it was made for a mapping that can now be changed.
    page.Back();
    Settle();
    EXPECT_EQ(page.Step(), isMapping);
    EXPECT_FALSE(page.Preview());
}

TEST_F(ImportPageTest, FileParameterLoadsOnceAfterTheFirstBuild) {
    const QString vehicle = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    const QString path = Refuels(2);
    // Loading from the parameter is queued until the page has been built. The first check
    // therefore still sees the first step, and the load runs in Settle.
    TKXImportPage& page = Page(QStringLiteral("file:") + path);
    EXPECT_EQ(page.Step(), isChooseFile); // queued, not inside the build
    Settle();
    ASSERT_EQ(page.Step(), isVehicle);
    EXPECT_EQ(page.VehicleId(), vehicle);
    EXPECT_EQ(CurrentImportPage(), &page);
    // The document's address is kept for comparison. After going back and rebuilding, the same
    // object must still be there, which shows that the parameter did not load the file a second
    // time.
    const TKXImportDoc* loaded = page.Doc();
    page.Back();
    Settle();
    page.Rebuild();
    Settle();
    EXPECT_EQ(page.Step(), isChooseFile);
    EXPECT_EQ(page.Doc(), loaded); // not read again
    EXPECT_EQ(TKXPageWork::RunningCount(), 0);
}

TEST_F(ImportPageTest, ImportIntoANewVehicleAndItsUndo) {
    struct Case {
        const char* Type;
        const char* Energy;
        int Tanks;
        TKXEnergyUnit Unit;
    };
    // The energy in the file and the vehicle type together decide about the tank. Electricity in a
    // car gives one tank counted in kWh. A trailer gets no tank even though its rows name petrol,
    // so its unit is not compared.
    const Case cases[] = {{"vt.car", "Strom", 1, euKWh}, {"vt.trailer", "Super", 0, euLiter}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        TKXImportPage& page = Page();
        // This holds for the second case too, because the first one ends by removing the vehicle
        // it created.
        ASSERT_TRUE(page.NewVehicle()); // no vehicle yet
        Load(Refuels(4, c.Energy));
        page.SetNewName(QStringLiteral("Importiert"));
        page.SetNewType(QString::fromLatin1(c.Type));
        // Two steps forward: from the vehicle to the mapping, and from there to the preview.
        Next();
        Next();
        Import();
        ASSERT_EQ(page.Step(), isResult) << page.Error().toStdString();
        EXPECT_EQ(page.Result().Imported, 4);
        // After the import the page points to the vehicle it has made, as if it had been chosen
        // from the list, and the application has made it the current one.
        EXPECT_FALSE(page.NewVehicle());
        const QString created = page.VehicleId();
        EXPECT_EQ(TKXApp::Current().CurrentVehicleId(), created);
        EXPECT_EQ(FShell.Toasts.takeLast(), QStringLiteral("4 Einträge importiert"));
        const auto vehicle = Repo().LoadVehicle(created);
        ASSERT_TRUE(vehicle);
        EXPECT_EQ(vehicle->Name, QStringLiteral("Importiert"));
        EXPECT_FALSE(vehicle->MainCounterId.isEmpty());
        const std::vector<TKXTank> tanks = Repo().TanksOf(created);
        ASSERT_EQ(int(tanks.size()), c.Tanks);
        if (c.Tanks > 0) {
            EXPECT_EQ(tanks[0].EnergyUnit, c.Unit);
        }
        EXPECT_TRUE(Shows(QStringLiteral("Import abgeschlossen")));
        EXPECT_TRUE(Shows(QStringLiteral("Aus „tank.csv“ wurden 4 Einträge übernommen.")));

        // The undo takes back the entries and the vehicle, because the vehicle came with this
        // import. Both the question and the toast have to say so.
        page.ConfirmUndo(page.Result().ImportId, page.Result().Imported, true);
        Settle();
        EXPECT_EQ(FShell.Questions.takeLast(),
                  QStringLiteral(
                      "Import rückgängig machen? 4 importierte Einträge werden gelöscht. Das beim Import "
                      "angelegte Fahrzeug „Importiert“ wird ebenfalls entfernt."));
        EXPECT_EQ(FShell.Toasts.takeLast(), QStringLiteral("4 Einträge und das angelegte Fahrzeug entfernt"));
        EXPECT_TRUE(page.Undone());
        EXPECT_TRUE(page.VehicleRemoved());
        // With no vehicle left, the page is back to creating one, and neither the page nor the
        // application may keep the id of the removed one.
        EXPECT_TRUE(page.NewVehicle());
        EXPECT_TRUE(page.VehicleId().isEmpty());
        EXPECT_TRUE(TKXApp::Current().CurrentVehicleId().isEmpty());
        EXPECT_TRUE(Shows(QStringLiteral("Import rückgängig gemacht")));
        EXPECT_TRUE(Shows(QStringLiteral("Das beim Import angelegte Fahrzeug wurde ebenfalls entfernt.")));
        EXPECT_TRUE(Visible<TKXKpi>().empty());
        page.StartOver();
        Settle();
        EXPECT_EQ(page.Step(), isChooseFile);
        EXPECT_EQ(page.Doc(), nullptr);
    }
}

TEST_F(ImportPageTest, PreviewCountsEveryRowAndListsTheFirstFifty) {
    const QString vehicle = AddVehicle(QStringLiteral("vt.car"), ckKm, {{QStringLiteral("energy.e5")}});
    // The same day, odometer and amount as the first row of the file. That is enough to make the
    // row a duplicate, although no quantity is given here.
    TKXEntry known;
    known.Kind = ekFuel;
    known.Date = EncodeDate(2025, 1, 1);
    known.CounterValue = 1000;
    known.Amount = Currency::Units(70);
    AddEntry(known);
    TKXImportPage& page = Page(vehicle);
    Load(Refuels(120));
    Next();
    Next();
    ASSERT_TRUE(page.Preview());
    // The counts cover all 120 rows, 119 new and 1 duplicate, while just the first 50 are kept for
    // the list. The numbers must not be taken from the length of the list.
    EXPECT_EQ(page.Preview()->Total, 120);
    EXPECT_EQ(page.Preview()->Valid, 119);
    EXPECT_EQ(page.Preview()->Duplicates, 1);
    EXPECT_EQ(page.Preview()->Rows.size(), 50u);
    EXPECT_TRUE(Shows(QStringLiteral("Die ersten 50 von 120 Zeilen")));
    // The rows are made as they come near the view; made all, they are the fifty in the file's order.
    ASSERT_NE(page.PreviewRows(), nullptr);
    EXPECT_EQ(page.PreviewRows()->Count(), 50);
    // Fewer than 50 row widgets exist at first. MakeAll has to come before the rows are collected,
    // because a row that is not made cannot be found.
    EXPECT_LT(page.PreviewRows()->Made(), 50);
    page.PreviewRows()->MakeAll();
    const std::vector<TKXListRow*> rows = Visible<TKXListRow>();
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows[0]->SubLabel()->Text(), QStringLiteral("Zeile 2 · Bereits vorhanden – übersprungen"));
    EXPECT_NE(rows[0]->BadgeBox(), nullptr);
    EXPECT_TRUE(Shows(QStringLiteral("doppelt")));
    EXPECT_TRUE(rows[1]->SubLabel()->Text().startsWith(QStringLiteral("Zeile 3 · 1.100 km · 40,50 l")));
    Import();
    EXPECT_EQ(page.Result().Imported, 119);
    EXPECT_EQ(page.Result().Duplicates, 1);
    EXPECT_TRUE(Shows(QStringLiteral("Hinweise (1)")));

    // The same file again: every row is there already, so nothing is written and the last import stays.
    const QString lastImport = page.Result().ImportId;
    page.StartOver();
    Settle();
    // The file written earlier is read again unchanged. Its 119 imported rows and the one known
    // from before now make all 120 duplicates.
    Load(FData.File(QStringLiteral("tank.csv")));
    Next();
    Next();
    ASSERT_TRUE(page.Preview());
    EXPECT_EQ(page.Preview()->Valid, 0);
    EXPECT_EQ(page.Preview()->Duplicates, 120);
    EXPECT_TRUE(
        Shows(QStringLiteral("Alle 120 Zeilen sind schon vorhanden – es gibt nichts Neues zu übernehmen.")));
    EXPECT_FALSE(Shows(KMappingHint));
    Import();
    // With nothing to import the wizard stays on the preview and gives the reason as an error. No
    // empty import is recorded, so the undo still applies to the last real one.
    EXPECT_EQ(page.Step(), isPreview);
    EXPECT_EQ(
        FShell.Toasts.takeLast(),
        QStringLiteral("error: Alle 120 Zeilen sind schon vorhanden – es gibt nichts Neues zu übernehmen."));
    EXPECT_EQ(LastImportInfo(TKXApp::Current().Store()).ImportId, lastImport);
    // The one entry from the start and the 119 imported ones; the second attempt has added
    // nothing.
    EXPECT_EQ(Repo().EntryCount(vehicle), 120);
}

// What the preview says when no row is imported: only when no row could be read as an entry does it
// blame the mapping; rows already there were read whole.
TEST(ImportTexts, PreviewNoteByTheCounts) {
    // In each case the four counts add up to the total. One valid row is enough for no note. All
    // rows duplicates gives its own text, with a separate wording for a file of one row. Some
    // duplicates and nothing valid gives the mixed text, and the mapping is blamed when there are
    // neither valid rows nor duplicates.
    const struct {
        const char* Name;
        int Total, Valid, Duplicates, Skipped, Errors;
        TKXPreviewNote Note;
        const char* German;
        const char* English;
    } cases[] = {
        {"some row imported", 5, 1, 2, 1, 1, pnNone, "", ""},
        {"every row there", 1200, 0, 1200, 0, 0, pnAllThere,
         "Alle 1.200 Zeilen sind schon vorhanden – es gibt nichts Neues zu übernehmen.",
         "All 1,200 rows are already there – there is nothing new to import."},
        {"the one row there", 1, 0, 1, 0, 0, pnAllThere,
         "Die eine Zeile der Datei ist schon vorhanden – es gibt nichts Neues zu übernehmen.",
         "The file's one row is already there – there is nothing new to import."},
        {"rows there, the others faulty", 5, 0, 3, 0, 2, pnNothingNew,
         "3 Zeilen sind schon vorhanden; keine andere Zeile kann übernommen werden.",
         "3 rows are already there; no other row can be imported."},
        {"one row there, the others skipped", 4, 0, 1, 3, 0, pnNothingNew,
         "1 Zeile ist schon vorhanden; keine andere Zeile kann übernommen werden.",
         "1 row is already there; no other row can be imported."},
        {"every row faulty", 4, 0, 0, 0, 4, pnCheckMapping,
         "Keine Zeile kann übernommen werden. Prüfe die Spaltenzuordnung und das Format.",
         "No row can be imported. Check the column mapping and the format."},
        {"every row skipped", 2, 0, 0, 2, 0, pnCheckMapping,
         "Keine Zeile kann übernommen werden. Prüfe die Spaltenzuordnung und das Format.",
         "No row can be imported. Check the column mapping and the format."},
    };
    // This test has no fixture that registers the page's texts, so it does so itself.
    RegisterImportPageTexts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TKXImportPreview preview;
        preview.Total = c.Total;
        preview.Valid = c.Valid;
        preview.Duplicates = c.Duplicates;
        preview.Skipped = c.Skipped;
        preview.Errors = c.Errors;
        EXPECT_EQ(PreviewNoteOf(preview), c.Note);
        SetLanguage(QStringLiteral("de"));
        EXPECT_EQ(PreviewNoteText(preview), QString::fromUtf8(c.German));
        SetLanguage(QStringLiteral("en"));
        EXPECT_EQ(PreviewNoteText(preview), QString::fromUtf8(c.English));
    }
    // The language is shared by the whole process and other tests expect German texts, so it is
    // set back after the loop.
    SetLanguage(QStringLiteral("de"));
}

// The same file a second time: the preview says that its rows are already there, in the text colour,
// without blaming the mapping.
TEST_F(ImportPageTest, SecondImportOfAFileSaysItsRowsAreThere) {
    const QString vehicle = AddVehicle(QStringLiteral("vt.car"), ckKm, {{QStringLiteral("energy.e5")}});
    TKXImportPage& page = Page(vehicle);
    // The path is kept so that the same unchanged file can be loaded again in each language.
    const QString file = Refuels(3);
    Load(file);
    Next();
    Next();
    Import();
    ASSERT_EQ(page.Result().Imported, 3);
    const struct {
        const char* Language;
        const char* Imported;
        const char* Note;
        const char* Hint;
    } languages[] = {
        {"de", "Werden übernommen=0",
         "Alle 3 Zeilen sind schon vorhanden – es gibt nichts Neues zu übernehmen.",
         "Keine Zeile kann übernommen werden. Prüfe die Spaltenzuordnung und das Format."},
        {"en", "Will be imported=0", "All 3 rows are already there – there is nothing new to import.",
         "No row can be imported. Check the column mapping and the format."},
    };
    // The preview writes nothing, so the second language finds the same three duplicates as the
    // first.
    for (const auto& language : languages) {
        SCOPED_TRACE(language.Language);
        SetLanguage(QLatin1String(language.Language));
        page.StartOver();
        Settle();
        Load(file);
        Next();
        Next();
        ASSERT_TRUE(page.Preview());
        EXPECT_TRUE(KpiTexts().contains(QString::fromUtf8(language.Imported)));
        // The note must appear exactly once. The widgets are collected instead of the texts
        // because the colour is checked too: this is information, not an error.
        std::vector<TKXText*> notes;
        for (TKXText* text : Visible<TKXText>())
            if (text->Text() == QString::fromUtf8(language.Note))
                notes.push_back(text);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0]->Color(), TKXTheme::Text);
        EXPECT_FALSE(Shows(QString::fromUtf8(language.Hint)));
        Screenshot(QStringLiteral("import-preview-all-there-") + QLatin1String(language.Language));
        // An empty result means that no text on the page is cut off, which is worth asking in both
        // languages as the sentences differ in length.
        EXPECT_EQ(CutPageTexts(), "");
    }
    SetLanguage(QStringLiteral("de"));
}

// A language switch rebuilds the page from what it keeps: the vehicle step counts the rows in the new
// language's words, a preview made in German gives its rows' reasons in English, and so does a result.
TEST_F(ImportPageTest, ALanguageSwitchRereadsWhatThePageKeeps) {
    const QString vehicle = AddVehicle(QStringLiteral("vt.car"), ckKm, {{QStringLiteral("energy.e5")}});
    // Matches the first row of the file, so that the preview and the result each have one row with
    // a reason to translate.
    TKXEntry known;
    known.Kind = ekFuel;
    known.Date = EncodeDate(2025, 1, 1);
    known.CounterValue = 1000;
    known.Amount = Currency::Units(70);
    AddEntry(known);
    TKXImportPage& page = Page(vehicle);
    // Setting the language does not touch a page that is already built; the rebuild makes its
    // texts anew.
    const auto switchTo = [&](const char* language) {
        SetLanguage(QLatin1String(language));
        page.Rebuild(); // as the main window does for every page of its stack
        ProcessQueued();
    };
    // Every rebuild makes new row widgets, so the rows are made and looked up again on each call.
    // Without rows the answer is an empty text, which fails the comparison instead of crashing.
    const auto firstRow = [&] {
        page.PreviewRows()->MakeAll();
        const std::vector<TKXListRow*> rows = Visible<TKXListRow>();
        return rows.empty() ? QString() : rows[0]->SubLabel()->Text();
    };
    Load(Refuels(5));
    EXPECT_TRUE(Shows(QStringLiteral("5 Einträge")));
    Screenshot(QStringLiteral("import-1-vehicle-switched-de"));
    switchTo("en");
    EXPECT_TRUE(Shows(QStringLiteral("5 entries")));
    Screenshot(QStringLiteral("import-1-vehicle-switched-en"));

    // Back to German first, so that the preview is really made in German and the later English
    // text has to come from the switch.
    switchTo("de");
    Next();
    Next();
    ASSERT_TRUE(page.Preview());
    EXPECT_EQ(firstRow(), QStringLiteral("Zeile 2 · Bereits vorhanden – übersprungen"));
    Screenshot(QStringLiteral("import-3-preview-switched-de"));
    switchTo("en");
    EXPECT_EQ(firstRow(), QStringLiteral("Line 2 · Already exists – skipped"));
    Screenshot(QStringLiteral("import-3-preview-switched-en"));

    switchTo("de");
    // Four of the five rows are imported. The duplicate remains as the one note of the result, and
    // its text must follow the language as well.
    Import();
    ASSERT_EQ(page.Step(), isResult);
    EXPECT_TRUE(Shows(QStringLiteral("Zeile 2: Bereits vorhanden – übersprungen")));
    Screenshot(QStringLiteral("import-4-result-switched-de"));
    switchTo("en");
    EXPECT_TRUE(Shows(QStringLiteral("Notes (1)")));
    EXPECT_TRUE(Shows(QStringLiteral("Line 2: Already exists – skipped")));
    Screenshot(QStringLiteral("import-4-result-switched-en"));
    SetLanguage(QStringLiteral("de"));
}

TEST(ImportTexts, RowsWithAValueForTheNote) {
    // Checks the singular against the plural in both languages and the thousands separator, as in
    // 1.200 Zeilen.
    const struct {
        const char* Language;
        int Rows;
        const char* Text;
    } cases[] = {
        {"de", 1, "Bei 1 Zeile kommen die Betriebsstunden oder der Kilometerstand in die Notiz."},
        {"de", 1200, "Bei 1.200 Zeilen kommen die Betriebsstunden oder der Kilometerstand in die Notiz."},
        {"en", 1, "For 1 row, the operating hours or the odometer reading go into the note."},
        {"en", 2, "For 2 rows, the operating hours or the odometer reading go into the note."},
    };
    RegisterImportPageTexts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        SetLanguage(QString::fromLatin1(c.Language));
        EXPECT_EQ(ImportToNoteText(c.Rows), QString::fromUtf8(c.Text));
    }
    SetLanguage(QStringLiteral("de"));
}

// The preview counts the rows whose hours or km go into the note, for an existing vehicle counted in km
// and for a tractor the import makes, whose rows it evaluates as the tractor's.
TEST_F(ImportPageTest, PreviewCountsTheRowsWithAValueForTheNote) {
    // The three rows cover both values, hours alone and the reading alone. Which value becomes the
    // counter and which goes into the note depends on the vehicle.
    const QByteArray file = "Datum;Zählerstand;Betriebsstunden;Betrag\n"
                            "1.1.2024;25000;1000;5\n"
                            "2.1.2024;;1010;6\n"
                            "3.1.2024;25400;;7\n";
    TKXImportPage& page = Page();
    ASSERT_TRUE(page.NewVehicle());
    Load(WriteFile(QStringLiteral("traktor.csv"), file));
    // The vehicle does not exist yet at the preview, so the rows have to be judged by the type
    // entered here.
    page.SetNewName(QStringLiteral("Traktor"));
    page.SetNewType(QStringLiteral("vt.tractor"));
    Next();
    Next();
    ASSERT_TRUE(page.Preview());
    EXPECT_EQ(page.Preview()->ToNote, 1); // the km beside the hours
    EXPECT_TRUE(Shows(
        QStringLiteral("Bei 1 Zeile kommen die Betriebsstunden oder der Kilometerstand in die Notiz.")));
    ASSERT_NE(page.PreviewRows(), nullptr);
    page.PreviewRows()->MakeAll();
    const std::vector<TKXListRow*> rows = Visible<TKXListRow>();
    ASSERT_EQ(rows.size(), 3u);
    // The row shows both values, the km first and the hours at the end, although one of them will
    // go into the note.
    EXPECT_TRUE(rows[0]->SubLabel()->Text().startsWith(QStringLiteral("Zeile 2 · 25.000 km · ")));
    EXPECT_TRUE(rows[0]->SubLabel()->Text().endsWith(QStringLiteral(" · 1.000 h")));
    Screenshot(QStringLiteral("import_preview_to_note"));
    Import();
    ASSERT_EQ(page.Step(), isResult) << page.Error().toStdString();
    const std::vector<TKXEntry> entries = Repo().NewestEntries(page.VehicleId(), 10);
    ASSERT_EQ(entries.size(), 3u);
    // Searches by date, so the check does not depend on the order in which the entries are
    // returned.
    const auto first = std::find_if(entries.begin(), entries.end(),
                                    [](const TKXEntry& e) { return e.Date == EncodeDate(2024, 1, 1); });
    ASSERT_NE(first, entries.end());
    // For the tractor the 1000 hours become the counter, and the 25000 km are kept as text in the
    // note.
    EXPECT_EQ(first->CounterValue, 1000);
    EXPECT_EQ(first->Note, QStringLiteral("Kilometerstand: 25000"));

    const QString car = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    // The same file for a vehicle counted in km turns the result round: now the hours go into the
    // note, in the first row and in the second, while the third row has none.
    TKXImportPage& intoCar = Page(car);
    Load(FData.File(QStringLiteral("traktor.csv")));
    Next();
    Next();
    ASSERT_TRUE(intoCar.Preview());
    EXPECT_EQ(intoCar.Preview()->ToNote, 2); // the hours beside the km, and the hours alone
    EXPECT_TRUE(Shows(
        QStringLiteral("Bei 2 Zeilen kommen die Betriebsstunden oder der Kilometerstand in die Notiz.")));
}

// The first half closes the page while work that belongs to it is running; the work must stop and
// its outcome must not be delivered. The second half lets work fail and checks that the error
// arrives and the page can be used again.
TEST_F(ImportPageTest, PageWorkDisablesThePageAndStopsWithIt) {
    TKXImportPage& page = Page();
    // Shared with the work, which may outlive this frame when an assertion ends the test early.
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto delivered = std::make_shared<bool>(false);
    TKXPageWork* work = TKXPageWork::Start(
        page, QStringLiteral("Läuft …"),
        [started](const TKXWorkProgress& progress) {
            *started = true;
            QElapsedTimer bound; // a stop that never comes fails the test instead of hanging it
            bound.start();
            // The loop has no way out of its own before 20 seconds are over. An earlier end has to
            // come from the progress call, which leaves the loop by an exception once the work is
            // to stop.
            while (bound.elapsed() < 20000) {
                progress(0.5);
                QThread::yieldCurrentThread();
            }
        },
        [delivered](std::exception_ptr) { *delivered = true; }, wsWithPage);
    ASSERT_NE(work->Card(), nullptr);
    EXPECT_EQ(work->Card()->Caption(), QStringLiteral("Läuft …"));
    // While the work runs, the body of the page takes no input.
    EXPECT_FALSE(page.Body()->isEnabled());
    // Waits until the work has really begun and its progress has reached the card, so that the
    // page is not closed before there is anything to stop.
    ASSERT_TRUE(WaitFor([&] { return started->load() && work->Card()->Percent() == 50; }));
    SaveScreenshot(FPage.get(), QStringLiteral(KX_SCREENSHOT_DIR), QStringLiteral("import-work-progress"));
    ClosePage();
    // Ten seconds are well below the loop's own limit of 20, so a stop that does not work is
    // noticed here.
    ASSERT_TRUE(WaitFor([] { return TKXPageWork::RunningCount() == 0; }, 10000));
    // Gives an outcome that might still be queued the chance to arrive before the check that none
    // did.
    ProcessQueued();
    EXPECT_FALSE(*delivered);

    // A failure reaches the outcome, and the page takes input again.
    TKXImportPage& next = Page();
    auto failure = std::make_shared<std::exception_ptr>();
    TKXPageWork::Start(
        next, QStringLiteral("Läuft …"),
        [](const TKXWorkProgress& progress) {
            progress(0.25);
            // The work throws instead of returning. The exception is carried to the outcome as an
            // exception_ptr, and the user's message is read from it there.
            throw EKXImport(QString::fromUtf8(KNoVehicle));
        },
        [failure](std::exception_ptr error) { *failure = error; }, wsWithWindow);
    ASSERT_TRUE(WaitFor([] { return TKXPageWork::RunningCount() == 0; }));
    // The work has ended, but its outcome is handed over through the queue, so the queue must run
    // before the result is read.
    ProcessQueued();
    ASSERT_TRUE(*failure);
    EXPECT_EQ(UserMessageOf(*failure), QStringLiteral("Kein Fahrzeug gewählt"));
    EXPECT_TRUE(next.Body()->isEnabled());
    EXPECT_TRUE(next.findChildren<TKXProgressCard*>().isEmpty());
}

// The exports in the shared sample folder, each into a vehicle the wizard creates, with the counts the
// import's own tests expect of them.
TEST_F(ImportPageTest, RealExportsGoThroughTheWizard) {
    if (!QFileInfo::exists(KSamples))
        GTEST_SKIP() << "sample folder missing: " << KSamples.toStdString();
    struct Sample {
        const char* File;
        int Total, Valid, Duplicates, Errors;
    };
    // Total is the sum of the other three in every row, as in 64 = 62 + 2. One file has no data
    // rows, and in another all 414 rows are faulty; both leave the loop early.
    const Sample samples[] = {
        {"drivvo-1.csv", 0, 0, 0, 0},         {"fuelio-1.csv", 446, 446, 0, 0},
        {"fuelio-2.csv", 57, 57, 0, 0},       {"fuelio-3.csv", 2, 2, 0, 0},
        {"fuelio-4.csv", 49, 49, 0, 0},       {"generic-en-1.csv", 64, 62, 2, 0},
        {"generic-en-2.csv", 414, 0, 0, 414}, {"spritmonitor-1.csv", 67, 67, 0, 0},
        {"spritmonitor-2.csv", 48, 48, 0, 0},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.File);
        TKXImportPage& page = Page();
        // The vehicles made for earlier samples still exist, so a new one has to be asked for
        // explicitly. This also keeps entries of one sample from counting as duplicates of
        // another.
        page.ChooseVehicle(TKXImportPage::KNewVehicleKey);
        Settle();
        Load(KSamples + u'/' + QLatin1String(s.File));
        if (s.Total == 0) {
            EXPECT_EQ(page.Step(), isChooseFile);
            EXPECT_EQ(page.Error(), QStringLiteral("Die Datei enthält keine Datenzeilen."));
            continue;
        }
        ASSERT_EQ(page.Step(), isVehicle) << page.Error().toStdString();
        // The page may already have a name for the new vehicle after loading. The file's name is
        // used just when there is none, because an empty name would stop the step.
        if (page.NewName().isEmpty())
            page.SetNewName(QLatin1String(s.File));
        Next();
        Next();
        ASSERT_TRUE(page.Preview());
        EXPECT_EQ(page.Preview()->Total, s.Total);
        EXPECT_EQ(page.Preview()->Valid, s.Valid);
        EXPECT_EQ(page.Preview()->Duplicates, s.Duplicates);
        EXPECT_EQ(page.Preview()->Errors, s.Errors);
        // The list stops at the preview's limit, so a file with fewer rows shows them all. A page
        // without a list counts as zero.
        EXPECT_EQ(page.PreviewRows() ? page.PreviewRows()->Count() : 0, std::min(s.Total, KPreviewRows));
        // Taken right before the import, to show that a file without a usable row does not leave
        // an empty vehicle behind.
        const int vehicles = int(Repo().Vehicles(true).size());
        Import();
        if (s.Valid == 0) {
            EXPECT_EQ(page.Step(), isPreview);
            EXPECT_EQ(FShell.Toasts.takeLast(), QStringLiteral("error: Keine Zeile kann übernommen werden."));
            EXPECT_EQ(int(Repo().Vehicles(true).size()), vehicles); // no vehicle made for nothing
            continue;
        }
        ASSERT_EQ(page.Step(), isResult) << page.Error().toStdString();
        EXPECT_EQ(page.Result().Imported, s.Valid);
        EXPECT_EQ(Repo().EntryCount(page.VehicleId()), s.Valid);
    }
}

// Every step with a real export loaded, on the desktop and the phone, in German and English.
TEST_F(ImportPageTest, Screenshots) {
    const QString file = KSamples + QStringLiteral("/fuelio-2.csv");
    if (!QFileInfo::exists(file))
        GTEST_SKIP() << "sample missing: " << file.toStdString();
    AddVehicle(QStringLiteral("vt.car"), ckKm, {{QStringLiteral("energy.e5")}});
    for (const char* language : {"de", "en"}) {
        for (const TKXFormFactor factor : {ffDesktop, ffMobile}) {
            SetLanguage(QLatin1String(language));
            const QString suffix = QStringLiteral("-%1-%2").arg(
                factor == ffMobile ? QStringLiteral("phone") : QStringLiteral("desktop"),
                QLatin1String(language));
            TKXImportPage& page = Page(QString(), factor);
            Screenshot(QStringLiteral("import-0-file") + suffix);
            Load(file);
            // Indexed by the step, which is why the place of the first step is empty: its
            // screenshot is taken before a file is loaded.
            const char* const names[] = {"", "1-vehicle", "2-mapping", "3-preview"};
            for (int step = isVehicle; step <= isPreview; ++step) {
                // The comparison ends the test as soon as a step is refused, so no screenshot is
                // saved under the name of the wrong step.
                ASSERT_EQ(page.Step(), step) << page.Error().toStdString();
                Screenshot(QStringLiteral("import-") + QLatin1String(names[step]) + suffix);
                FPage->SetHeight(900);
                Next();
            }
            Import();
            ASSERT_EQ(page.Step(), isResult);
            Screenshot(QStringLiteral("import-4-result") + suffix);
            FPage->SetHeight(900);
            page.StartOver();
            Settle();
            Screenshot(QStringLiteral("import-0-last") + suffix); // with the last import's card
            // Undoes the import of this pass. Otherwise the next pass would find all rows there
            // already, and the import would stay on the preview instead of reaching the result.
            const TKXImportInfo last = LastImportInfo(TKXApp::Current().Store());
            page.ConfirmUndo(last.ImportId, last.Count, false);
            Settle();
        }
    }
}

} // namespace

} // namespace kx::test
