// Reading, mapping and value parsing of import files.
#include "core/Lang.h"
#include "reports/Import.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <iostream>

using namespace kx;

namespace {

// Checks how an import file becomes a document before any row is evaluated: decoding bytes,
// splitting text into records and sections, choosing a field for each column, and parsing single
// numbers, amounts, dates and words. Most document tests start from decoded text through Parse,
// while those about encoding, reading in pieces and size limits write real files for
// LoadImportFile. The value tests call the parsing functions directly. The language is shared by
// the whole process, so each test that switches to English switches back to German before it ends,
// as the other expectations are in German.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    // The values come as int because a byte such as 0xEF does not fit a signed char, and a braced
    // list would reject it. The cast keeps the low eight bits.
    for (int v : values)
        b.append(char(v));
    return b;
}

// Starts from text that is already decoded, so nothing here tests the choice of an encoding.
std::unique_ptr<TKXImportDoc> Parse(const QString& text) {
    return ParseImportText(text, QStringLiteral("t.csv"));
}

// ---- decoding ----------------------------------------------------------------------------------------

TEST(ImportRead, DecodingByMarkStructureAndFallback) {
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        const char* Encoding;
        QString Text;
    } cases[] = {
        {"utf-8 bom", Bytes({0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA4}), "UTF-8 (BOM)", QStringLiteral("aä")},
        {"utf-16 le", Bytes({0xFF, 0xFE, 'a', 0, 0xE4, 0}), "UTF-16", QStringLiteral("aä")},
        {"utf-16 be", Bytes({0xFE, 0xFF, 0, 'a', 0, 0xE4}), "UTF-16", QStringLiteral("aä")},
        {"utf-8", Bytes({'a', 0xE2, 0x82, 0xAC}), "UTF-8", QStringLiteral("a€")},
        {"empty", QByteArray(), "UTF-8", QString()},
        {"e4 without continuation", Bytes({0xE4, 'b', 0x80}), "Windows-1252", QStringLiteral("äb€")},
        {"open code page bytes", Bytes({0x81, 0x8D, 0x9D}), "Windows-1252",
         QStringLiteral("\u0081\u008D\u009D")},
        {"lone continuation", Bytes({0x80}), "Windows-1252", QStringLiteral("€")},
        {"truncated 4-byte", Bytes({0xF0, 0x9F, 0x98}), "Windows-1252", QStringLiteral("ðŸ˜")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QString encoding;
        EXPECT_EQ(DecodeImportBytes(c.Bytes, encoding), c.Text);
        EXPECT_EQ(encoding, QLatin1String(c.Encoding));
    }
}

TEST(ImportRead, LoadImportFileReportsEncodingAndFailsOnMissingFile) {
    test::TTempDir dir;
    QFile file(dir.File(QStringLiteral("a.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The single byte 0x80 before " 5" is not valid UTF-8 and turns the whole file to
    // Windows-1252, where it is the euro sign.
    file.write(Bytes({'D', 'a', 't', 'u', 'm', ';', 'B', 'e', 't', 'r',  'a', 'g', '\n',
                      '1', '.', '2', '.', '2', '0', '2', '4', ';', 0x80, ' ', '5', '\n'}));
    // The file has to be closed before it is loaded, or bytes still in the write buffer would be
    // missing.
    file.close();
    const auto doc = LoadImportFile(file.fileName());
    EXPECT_EQ(doc->Encoding, QStringLiteral("Windows-1252"));
    ASSERT_EQ(doc->RowCount(), 1);
    EXPECT_EQ(doc->Sections()[0].Rows[0][1], QStringLiteral("€ 5"));
    // A file that cannot be opened throws; it does not come back as an empty document.
    EXPECT_THROW(LoadImportFile(dir.File(QStringLiteral("missing.csv"))), EKXImport);
}

// The file is read in pieces of 1 MiB: a CR LF pair, a UTF-8 sequence, a UTF-16 unit or a quoted cell
// cut between two pieces reads as the whole text does.
TEST(ImportRead, ReadingInPiecesGivesTheDocumentOfTheWholeText) {
    constexpr qsizetype KPiece = 1024 * 1024;
    QString body = QStringLiteral("Datum;Menge;Notiz\r\n");
    // The body has to be longer than one piece, so the cuts below can take exactly as many
    // characters as they need. It holds only ASCII, so in UTF-8 its characters and bytes count the
    // same.
    while (body.size() < KPiece + 100)
        body += QStringLiteral("01.02.2024;12,5;Tankstelle ") + QString(400, u'n') + QStringLiteral("\r\n");
    // Follows every cut with a quoted line break and a non-ASCII letter, so a state carried
    // wrongly over the boundary also shows in the records and line numbers after it.
    const QString tail = QStringLiteral("02.02.2024;7,25;\"zwei\r\nZeilen\"\r\n03.02.2024;1;Straße\r\n");
    // With KPiece - 1 bytes in front, the CR, or the first of the two bytes of "ß", is the last
    // byte of the first piece. In the quote case, KPiece - 10 plus the line break and the seven
    // bytes from the opening quote to "cd" put the closing quote there, and only the next piece
    // tells whether it is doubled. The UTF-16 text takes two bytes a character and spans more than
    // two pieces.
    const struct {
        const char* Name;
        QString Text;
        QStringConverter::Encoding Encoding;
        const char* Expected;
    } rows[] = {
        {"CR LF cut", body.left(KPiece - 1) + QStringLiteral("\r\n") + tail, QStringConverter::Utf8, "UTF-8"},
        {"UTF-8 sequence cut", body.left(KPiece - 1) + QStringLiteral("ß\r\n") + tail, QStringConverter::Utf8,
         "UTF-8"},
        {"closing quote cut", body.left(KPiece - 10) + QStringLiteral("\r\n\"ab\r\ncd\";1;2\r\n") + tail,
         QStringConverter::Utf8, "UTF-8"},
        {"UTF-16", QChar(0xFEFF) + body + tail, QStringConverter::Utf16LE, "UTF-16"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        test::TTempDir dir;
        QFile file(dir.File(QStringLiteral("a.csv")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The encoder adds no byte order mark by default, so the UTF-16 file has one only because
        // its text begins with U+FEFF.
        file.write(QStringEncoder(row.Encoding).encode(row.Text));
        file.close();
        const auto read = LoadImportFile(file.fileName());
        // Decoding a file consumes the mark, so it is taken off the text that is parsed as a
        // whole.
        const auto whole = Parse(row.Text.startsWith(QChar(0xFEFF)) ? row.Text.mid(1) : row.Text);
        EXPECT_EQ(read->Encoding, QString::fromLatin1(row.Expected));
        EXPECT_EQ(read->Delimiter, whole->Delimiter);
        // The loop indexes both documents by the same number, so a different section count must
        // stop the test here.
        ASSERT_EQ(read->Sections().size(), whole->Sections().size());
        for (size_t i = 0; i < whole->Sections().size(); ++i) {
            EXPECT_EQ(read->Sections()[i].Rows, whole->Sections()[i].Rows);
            // A CR LF pair counted as two breaks across a cut would leave the cells equal and
            // shift only these line numbers.
            EXPECT_EQ(read->Sections()[i].Lines, whole->Sections()[i].Lines);
            EXPECT_EQ(read->Sections()[i].Header, whole->Sections()[i].Header);
        }
    }
}

// Only the first rows stay in memory; what the document decides over a whole column (date order,
// sample, several vehicles) still sees every row, and a pass over the rows reads all of them again, from
// the text and from the file alike.
TEST(ImportRead, DecisionsSeeEveryRowWhileOnlyTheFirstAreKept) {
    // 300 rows more than the document keeps, so the last row is certainly not among those in
    // memory.
    constexpr int KRowsInFile = int(KKeptImportRows) + 300;
    QString text = QStringLiteral("Date;Amount;Notes;Car name\n");
    // 01/02/2024 fits both date orders and gives no vote, and the note stays empty. The order, the
    // sample and the second car therefore depend on the one row appended after the loop.
    for (int i = 1; i < KRowsInFile; ++i)
        text += QStringLiteral("01/02/2024;%1;;Golf\n").arg(i);
    text += QStringLiteral("03/15/2024;7;spät;Polo\n"); // the only votes: month first, a note, a second car
    test::TTempDir dir;
    QFile file(dir.File(QStringLiteral("long.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    const struct {
        const char* Name;
        std::unique_ptr<TKXImportDoc> Doc;
    } rows[] = {{"text", Parse(text)}, {"file", LoadImportFile(file.fileName())}};
    // The documents are held by unique_ptr and cannot be copied, so the loop goes by reference.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TKXImportSection& s = row.Doc->Sections()[0];
        EXPECT_EQ(s.RowCount, KRowsInFile);
        EXPECT_EQ(s.Rows.size(), KKeptImportRows);
        EXPECT_EQ(s.Lines.back(), int(KKeptImportRows) + 1);
        EXPECT_EQ(s.DateOrder, doMDY);
        EXPECT_EQ(s.Sample(2), QStringLiteral("spät"));
        EXPECT_TRUE(s.SeveralVehicles);
        int visited = 0, lastLine = 0, lastIndex = 0;
        // Parsing has already gone through the rows once, so this pass has to start again from the
        // first. Index counts data rows from 0, while Line counts lines from 1 with the header
        // included; for n rows the last values are n - 1 and n + 1.
        row.Doc->ForEachRow([&](const TKXImportRecord& record) {
            ++visited;
            lastLine = record.Line;
            lastIndex = record.Index;
            if (record.Index < int(KKeptImportRows)) {
                EXPECT_EQ(record.Cells, s.Rows[size_t(record.Index)]);
            }
        });
        EXPECT_EQ(visited, KRowsInFile);
        EXPECT_EQ(lastLine, KRowsInFile + 1);
        EXPECT_EQ(lastIndex, KRowsInFile - 1);
    }
}

// The process's peak memory (resident set) since the last ResetPeak, in KiB.
long PeakKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Takes everything up to the end of the file, since files under /proc report no useful size.
    // In a line like "VmHWM:   12345 kB", mid(6) drops the label, and the first word of the
    // trimmed rest is the number.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}
// Writing 5 to this file makes Linux set the peak back to the current resident size. Where it
// cannot be opened, the older peak stays, and only growth beyond it would be seen.
void ResetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// A file over 512 MiB is refused without reading it, a line over 1 MiB as soon as it is read; the
// memory the process ever held grows by far less than the file.
// AddressSanitizer keeps freed blocks in its quarantine, so the peak counts every piece ever read.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool KFreedMemoryStaysResident = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature. The question is nested in an #if of its own because a
// compiler without that macro could not parse it in the same condition as the defined() test.
constexpr bool KFreedMemoryStaysResident = true;
#else
constexpr bool KFreedMemoryStaysResident = false;
#endif
#else
constexpr bool KFreedMemoryStaysResident = false;
#endif

// Each file breaks just one limit. The first is refused for its size, and the second, with about
// 64 MiB well below 512, only for its line.
TEST(ImportRead, HugeFilesAndLinesAreRefusedWithBoundedMemory) {
    test::TTempDir dir;
    const QString huge = dir.File(QStringLiteral("huge.csv"));
    {
        // The inner block ends the life of the QFile, which closes the file before it is loaded.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(1LL << 30)); // 1 GiB without a line break, sparse on disk
    }
    const QString longLine = dir.File(QStringLiteral("line.csv"));
    {
        QFile file(longLine);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Datum;Menge\n");
        // One piece is exactly 1 MiB without a break, so the limit is passed early in the file and
        // the other 62 or so need not be read.
        const QByteArray piece(1 << 20, 'x');
        for (int i = 0; i < 64; ++i)
            file.write(piece); // 64 MiB in one line
    }
    const struct {
        const char* Name;
        QString File;
        QString Message;
    } rows[] = {
        {"1 GiB", huge, QStringLiteral("Die Datei ist zu groß (höchstens 512 MB).")},
        {"64 MiB line", longLine,
         QStringLiteral("Die Datei enthält eine Zeile mit mehr als 1 MB und wird nicht eingelesen.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // The peak is reset before the baseline is read, so memory used by earlier tests or by the
        // previous row does not hide growth in this one.
        ResetPeak();
        const long before = PeakKib();
        // Reaching the line after the load means the file was accepted, which is a failure of its
        // own. Only EKXImport is expected; another exception type would pass through and fail the
        // test.
        try {
            LoadImportFile(row.File);
            ADD_FAILURE() << "read";
        } catch (const EKXImport& e) {
            EXPECT_EQ(e.Message(), row.Message);
        }
        const long grown = PeakKib() - before;
        std::cout << row.Name << ": peak memory grew by " << grown << " KiB\n";
        if (!KFreedMemoryStaysResident) {
            // The values are in KiB, so the bound is 32 MiB, half of the long line. Keeping that
            // line in memory as a whole would break it.
            EXPECT_LT(grown, 32 * 1024);
        }
    }
}

// ---- delimiter and tokenizer ----------------------------------------------------------------------------

TEST(ImportRead, DelimiterScoring) {
    struct TCase {
        const char* Name;
        QString Text;
        QChar Expected;
    } cases[] = {
        {"semicolon consistent", QStringLiteral("a;b;c\n1,5;2;3"), u';'},
        {"comma consistent beats one semicolon", QStringLiteral("a,b;x,c\n1,2,3\n4,5,6"), u','},
        {"tab", QStringLiteral("a\tb\n1\t2"), u'\t'},
        {"quoted delimiters ignored", QStringLiteral("\"a;b\",c\n1,2"), u','},
        {"section lines skipped", QStringLiteral("\"## Log\"\n\nx,y\n1,2"), u','},
        {"nothing found", QStringLiteral("abc\ndef"), u';'},
        {"empty", QString(), u';'},
        {"equal score keeps the earlier candidate", QStringLiteral("a;b,c"), u';'},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DetectDelimiter(c.Text), c.Expected);
    }
}

// LF, CR LF and a lone CR each end a line. A cell without quotes is trimmed, so "  12  " is 12. In
// a quoted cell the spaces before the opening quote go, those inside stay, and text after the
// closing quote is appended as it stands, which gives "q z " with its last space.
TEST(ImportRead, TokenizerQuotesAndLineNumbers) {
    const QString text =
        QString(QChar(0xFEFF)) +
        QStringLiteral("  \"a;b\" ;\"x\"\"y\";  12  ;\"q\" z \n" // quoted delimiter, doubled quote
                       ";;;\n"                                   // line 2: delimiters only, no record
                       "\"multi\r\nline\";2\r\n"                 // lines 3-4
                       "w\"x;5\r"                                // line 5: a quote after text is ordinary
                       "\" keep \";\"open");                     // line 6: open quote swallows the rest
    const auto records = TokenizeImportText(text, u';');
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].Line, 1);
    EXPECT_EQ(records[0].Cells, QStringList({"a;b ", "x\"y", "12", "q z "}));
    EXPECT_EQ(records[1].Line, 3);
    // A CR LF inside quotes is stored as a single LF.
    EXPECT_EQ(records[1].Cells, QStringList({"multi\nline", "2"}));
    EXPECT_EQ(records[2].Line, 5);
    EXPECT_EQ(records[2].Cells, QStringList({"w\"x", "5"}));
    EXPECT_EQ(records[3].Line, 6);
    EXPECT_EQ(records[3].Cells, QStringList({" keep ", "open"}));
}

// ---- document -------------------------------------------------------------------------------------------

TEST(ImportRead, EmptyTextGivesEmptyDocument) {
    const auto doc = Parse(QString());
    EXPECT_EQ(doc->Encoding, QStringLiteral("UTF-8"));
    EXPECT_EQ(doc->Delimiter, u';');
    EXPECT_EQ(doc->DecimalSep, u',');
    EXPECT_EQ(doc->DetectedSource, isGeneric);
    EXPECT_TRUE(doc->Sections().empty());
    EXPECT_EQ(doc->RowCount(), 0);
}

// Only Log and Costs become sections with rows. Vehicle gives the vehicle name and CostCategories
// the lookup table, both trimmed, and FavStations is dropped although its row looks like a date.
// Key 3 is listed twice, and the later name replaces the earlier.
TEST(ImportRead, FuelioSections) {
    const auto doc = Parse(QStringLiteral("\"## Vehicle\"\n"
                                          "\"Name\",\"Make\"\n"
                                          "\"  Golf \",\"VW\"\n"
                                          "\"## Log\"\n"
                                          "\"Data\",\"Odo (km)\",\"Fuel (litres)\"\n"
                                          "\"2024-03-10 16:01\",\"1000.0\",\"40.5\"\n"
                                          "\"## CostCategories\"\n"
                                          "\"CostTypeID\",\"Name\"\n"
                                          "\"3\",\"Parken\"\n"
                                          "\"3\",\" Parking \"\n"
                                          "\"## Costs\"\n"
                                          "\"CostTitle\",\"Date\",\"Cost\"\n"
                                          "\"Park\",\"2024-03-11\",\"5\"\n"
                                          "\"## FavStations\"\n"
                                          "\"Name\"\n"
                                          "\"2024-03-12\"\n"));
    ASSERT_EQ(doc->Sections().size(), 2u);
    EXPECT_EQ(doc->Sections()[0].Name, QStringLiteral("Log"));
    EXPECT_EQ(doc->Sections()[1].Name, QStringLiteral("Costs"));
    EXPECT_EQ(doc->Sections()[0].Lines, std::vector<int>{6});
    EXPECT_EQ(doc->Sections()[1].Lines, std::vector<int>{13});
    EXPECT_EQ(doc->VehicleName, QStringLiteral("Golf"));
    EXPECT_EQ(doc->CostCategories().value(QStringLiteral("3")), QStringLiteral("Parking"));
    EXPECT_EQ(doc->DetectedSource, isFuelio);
    EXPECT_EQ(doc->Sections()[0].Kind, rkFuel);
    EXPECT_EQ(doc->Sections()[1].Kind, rkCost);
    EXPECT_EQ(doc->RowCount(), 2);
}

// A first row of plain words is a header even if no word is known, while one made of values is
// data, and the names are generated. A data row longer than the header adds a generated name for
// each extra column, numbered by its position, so the third is "Spalte 3".
TEST(ImportRead, HeaderRowOrGeneratedColumnNames) {
    struct TCase {
        const char* Name;
        QString Text;
        bool HasHeader;
        QStringList Header;
    } cases[] = {
        {"known names", QStringLiteral("Datum;Betrag\n1.1.2024;5"), true, {"Datum", "Betrag"}},
        {"unrelated words", QStringLiteral("Foo;Bar\n1.1.2024;5"), true, {"Foo", "Bar"}},
        {"values", QStringLiteral("01.02.2024;12,50\n02.02.2024;3"), false, {"Spalte 1", "Spalte 2"}},
        {"longer row extends",
         QStringLiteral("Datum;Betrag\n1.1.2024;5;x"),
         true,
         {"Datum", "Betrag", "Spalte 3"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto doc = Parse(c.Text);
        ASSERT_EQ(doc->Sections().size(), 1u);
        EXPECT_EQ(doc->Sections()[0].HasHeader, c.HasHeader);
        EXPECT_EQ(doc->Sections()[0].Header, c.Header);
    }
    // Generated names are made in the language in force while parsing, so the switch has to come
    // before Parse.
    SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(Parse(QStringLiteral("01.02.2024;12,50"))->Sections()[0].Header,
              QStringList({"Column 1", "Column 2"}));
    SetLanguage(QStringLiteral("de"));
}

// A single separator before exactly three digits could be grouping or decimal, so "1.234" gives no
// vote. A repeated one can only be grouping and votes for the other: "1.234.567" counts for the
// comma. When both occur, the last is the decimal one. Dates, times and numbers followed by a unit
// do not vote, but a currency sign in front is allowed.
TEST(ImportRead, DecimalVotes) {
    struct TCase {
        const char* Cell;
        int Comma, Dot;
    } cases[] = {
        {"1.234", 0, 0},      {"1,234", 0, 0},     {"12,50", 1, 0}, {"1.234,56", 1, 0}, {"1,234.56", 0, 1},
        {"1.234.567", 1, 0},  {"1,234,567", 0, 1}, {"12:30", 0, 0}, {"12,5 l", 0, 0},   {"€ 12,50", 1, 0},
        {"31.12.2023", 0, 0}, {"12,", 0, 0},       {"", 0, 0},      {"1.5", 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Cell);
        int comma = 0, dot = 0;
        VoteDecimalSeparator(QString::fromUtf8(c.Cell), comma, dot);
        EXPECT_EQ(comma, c.Comma);
        EXPECT_EQ(dot, c.Dot);
    }
    // Without any vote the delimiter decides: a comma between cells suggests a decimal point, a
    // semicolon a decimal comma. The quoted cells in the third text vote and overrule that.
    EXPECT_EQ(Parse(QStringLiteral("a,b\nx,y"))->DecimalSep, u'.');
    EXPECT_EQ(Parse(QStringLiteral("a;b\nx;y"))->DecimalSep, u',');
    EXPECT_EQ(Parse(QStringLiteral("a,b\n\"1,5\",\"2,5\""))->DecimalSep, u',');
}

// ---- mapping --------------------------------------------------------------------------------------------

TEST(ImportMap, HeaderAliasesPrefixesAndUnitPrice) {
    struct TCase {
        const char* Header;
        TKXImportField Field;
    } cases[] = {
        {"Datum", ifDate},
        {"Km-Stand", ifCounter},
        {"Menge (l)", ifQuantity},
        {"Preis/l", ifUnitPrice},
        {"Betrag (EUR)", ifAmount},
        {"Verbrauch l/100km", ifNone},
        {"Kosten pro Liter", ifUnitPrice},
        {"ZÄHLERSTAND", ifNone},
        {"Zählerstand", ifCounter},
        {"Kilometerstand (Ende)", ifCounter},
        {"Uhrzeit (optional)", ifTime},
        {"Preis pro Liter", ifUnitPrice},
        {"Price / L", ifUnitPrice},
        {"km/l (optional)", ifNone}, // a consumption, not a price per litre
        {"Mengenangabe", ifQuantity},
        {"Kostenstelle", ifAmount},
        {"", ifNone},
        {"  ", ifNone},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Header);
        EXPECT_EQ(MatchHeader(QString::fromUtf8(c.Header)), c.Field);
    }
    EXPECT_EQ(NormalizeHeader(QStringLiteral("Preis pro Liter")), QStringLiteral("preisproliter"));
    EXPECT_EQ(NormalizeHeader(QStringLiteral("Zählerstand")), QStringLiteral("zählerstand"));
}

// Some columns identify both the source and the kind of rows: with "Km-Stand", a "Spritmenge"
// column means refuels, and "Kostenart" or "Teil-Km" means costs. The other sources here leave the
// kind on rkAuto, to be decided row by row.
TEST(ImportMap, SourceSignaturesAndKinds) {
    struct TCase {
        const char* Name;
        QString Text;
        TKXImportSource Source;
        TKXImportRowKind Kind;
    } cases[] = {
        {"spritmonitor fuel", QStringLiteral("Datum;Km-Stand;Spritmenge;Kosten\n1.1.2024;1;2;3"),
         isSpritmonitor, rkFuel},
        {"spritmonitor costs", QStringLiteral("Datum;Km-Stand;Kostenart;Kosten\n1.1.2024;1;x;3"),
         isSpritmonitor, rkCost},
        {"spritmonitor teilkm", QStringLiteral("Datum;Km-Stand;Teil-Km;Kosten\n1.1.2024;1;2;3"),
         isSpritmonitor, rkCost},
        {"fuelio log without sections", QStringLiteral("Data,Odo (km),Fuel (litres)\n2024-01-01,1,2"),
         isFuelio, rkAuto},
        {"drivenote", QStringLiteral("Datum;Uhrzeit;Vollgetankt\n1.1.2024;8:00;ja"), isDrivenote, rkAuto},
        {"drivenote english", QStringLiteral("Date;Time;Full tank\n1.1.2024;8:00;ja"), isDrivenote, rkAuto},
        {"generic", QStringLiteral("Datum;Betrag\n1.1.2024;3"), isGeneric, rkAuto},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = Parse(c.Text);
        EXPECT_EQ(doc->DetectedSource, c.Source);
        EXPECT_EQ(doc->Source, c.Source);
        EXPECT_EQ(doc->Sections()[0].Kind, c.Kind);
    }
    auto doc = Parse(QStringLiteral("Datum;Km-Stand;Spritmenge;Kosten\n1.1.2024;1;2;3"));
    // Changing the template also takes back the kind that the detected source had set, so choices
    // made for a section have to follow this call.
    doc->ApplyTemplate(isGeneric);
    EXPECT_EQ(doc->Sections()[0].Kind, rkAuto);
}

// "Cost" and "Betrag" both mean the amount. A field belongs to one column, so the first keeps it
// and the later gets ifNone. The skip columns 4 and 5 are mapped to no field either and are kept
// in their own list, which the generic template empties.
TEST(ImportMap, TemplateFirstColumnWinsAndSkipColumns) {
    auto doc = Parse(
        QStringLiteral("\"## Costs\"\nCostTitle,Date,Cost,Betrag,isIncome,isTemplate\nx,2024-01-01,1,2,0,0"));
    const TKXImportSection& s = doc->Sections()[0];
    EXPECT_EQ(s.Mapping, (std::vector<TKXImportField>{ifTitle, ifDate, ifAmount, ifNone, ifNone, ifNone}));
    EXPECT_EQ(s.SkipCols, (std::vector<int>{4, 5}));
    doc->ApplyTemplate(isGeneric);
    EXPECT_TRUE(doc->Sections()[0].SkipCols.empty());
}

// Without a header the cells themselves are searched. The first row has nothing in column 1, so
// the date is only found in the second.
TEST(ImportMap, HeaderlessFileMapsTheFirstDateColumn) {
    const auto doc = Parse(QStringLiteral("12;;x\n13;01.02.2024;y"));
    EXPECT_EQ(doc->Sections()[0].Mapping, (std::vector<TKXImportField>{ifNone, ifDate, ifNone}));
}

TEST(ImportMap, SetMappingSampleAndColumnOf) {
    auto doc = Parse(QStringLiteral("Datum;Betrag;Notiz;Foo\n1.1.2024;5;;\n2.1.2024;6;  spät  \n"));
    TKXImportSection& s = doc->Sections()[0];
    // Giving a field to a column takes it from the one that had it, so "Betrag" falls back to
    // ifNone and no field is read from two places.
    s.SetMapping(3, ifAmount);
    EXPECT_EQ(s.ColumnOf(ifAmount), 3);
    EXPECT_EQ(s.Mapping[1], ifNone);
    s.SetMapping(s.ColumnCount(), ifNote); // outside: nothing changes
    EXPECT_EQ(s.ColumnOf(ifNote), 2);
    // ifNone is no field to look up. Column 1 holds it at this point, and the answer is still -1.
    EXPECT_EQ(s.ColumnOf(ifNone), -1);
    // A sample is the first cell with content, trimmed; the empty cell of the first row is passed
    // over. An empty column and an index outside the table both give an empty string.
    EXPECT_EQ(s.Sample(2), QStringLiteral("spät"));
    EXPECT_EQ(s.Sample(3), QString());
    EXPECT_EQ(s.Sample(7), QString());
}

// Only a date that fits just one order votes: 03/15 cannot be day first. Votes for both orders
// cancel out to doDMY, which is also the default. Dates with dots never change the order, even
// 03.15.2024, and dates starting with the year need none.
TEST(ImportMap, DateOrder) {
    struct TCase {
        const char* Name;
        QStringList Dates;
        TKXDateOrder Order;
    } cases[] = {
        {"month first", {"03/15/2024", "04/01/2024"}, doMDY},
        {"day first", {"15/03/2024", "01/04/2024"}, doDMY},
        {"mixed", {"13/01/2024", "01/13/2024"}, doDMY},
        {"year first ignored", {"2024/03/15"}, doDMY},
        {"dots never", {"03.15.2024"}, doDMY},
        {"dash month first", {"10-24-2012 8:00", "11-07-2012"}, doMDY}, // as US exports write them
        {"iso dash", {"2024-03-15"}, doDMY},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The joining text closes one row with its amount and starts the next, so only the last
        // date needs its ";1" added.
        auto doc = Parse(QStringLiteral("Datum;Betrag\n") + c.Dates.join(QStringLiteral(";1\n")) +
                         QStringLiteral(";1"));
        EXPECT_EQ(doc->Sections()[0].DateOrder, c.Order);
    }
}

TEST(ImportMap, Labels) {
    EXPECT_EQ(ImportFieldLabel(ifNone), QStringLiteral("nicht übernehmen"));
    EXPECT_EQ(ImportFieldLabel(ifEnergy), QStringLiteral("Kraftstoff/Energie"));
    EXPECT_EQ(ImportSourceLabel(isGeneric), QStringLiteral("Allgemeine CSV-Datei"));
    EXPECT_EQ(ImportSourceLabel(isFuelio), QStringLiteral("Fuelio"));
    TKXImportSection s;
    // The name is compared without regard to case and decides before the kind. Once it is empty,
    // the kind gives the label.
    s.Name = QStringLiteral("LOG");
    EXPECT_EQ(ImportSectionLabel(s), QStringLiteral("Tankungen"));
    s.Name.clear();
    s.Kind = rkAuto;
    EXPECT_EQ(ImportSectionLabel(s), QStringLiteral("Einträge"));
    SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(ImportFieldLabel(ifUnitPrice), QStringLiteral("Unit price"));
    s.Kind = rkCost;
    EXPECT_EQ(ImportSectionLabel(s), QStringLiteral("Costs"));
    SetLanguage(QStringLiteral("de"));
}

// A section's rows counted in its own words, singular and plural, in both languages.
TEST(ImportMap, SectionCountsInTheirWords) {
    const struct {
        const char* Name;
        TKXImportRowKind Kind;
        int Rows;
        const char* German;
        const char* English;
    } rows[] = {
        {"Log", rkAuto, 1, "1 Tankung", "1 refuel"},
        {"", rkFuel, 1234, "1.234 Tankungen", "1,234 refuels"},
        {"Costs", rkAuto, 1, "1 Kosteneintrag", "1 cost entry"},
        {"", rkCost, 5, "5 Kosten", "5 costs"},
        {"", rkAuto, 1, "1 Eintrag", "1 entry"},
        {"", rkAuto, 5, "5 Einträge", "5 entries"},
        {"Fahrten", rkAuto, 3, "3 Fahrten", "3 Fahrten"}, // a name of its own stays as it stands
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Name) + " " + std::to_string(row.Rows));
        TKXImportSection s;
        s.Name = QString::fromUtf8(row.Name);
        s.Kind = row.Kind;
        // Only the count is set and the row list stays empty, because the text uses RowCount,
        // which also covers rows not kept in memory.
        s.RowCount = row.Rows;
        EXPECT_EQ(ImportSectionCountText(s), QString::fromUtf8(row.German));
        SetLanguage(QStringLiteral("en"));
        EXPECT_EQ(ImportSectionCountText(s), QString::fromUtf8(row.English));
        SetLanguage(QStringLiteral("de"));
    }
}

// ---- values ---------------------------------------------------------------------------------------------

TEST(ImportValues, Numbers) {
    struct TCase {
        const char* Text;
        char Sep;
        bool Ok;
        double Value;
    } cases[] = {
        {"12,5", ',', true, 12.5},    {"1.234,56", ',', true, 1234.56},
        {"1.234", ',', true, 1234},   {"1.5", ',', true, 1.5},
        {"12,50 €", ',', true, 12.5}, {"EUR 12,50", ',', true, 12.5},
        {"45,3 l", ',', true, 45.3},  {"-7,5", ',', true, -7.5},
        {"5-", ',', false, 0},        {"1,2,3", ',', false, 0},
        {"1.234,5.6", ',', false, 0}, {"1e5", ',', false, 0},
        {"abc", ',', false, 0},       {"1,234.56", '.', true, 1234.56},
        {"1,5", '.', true, 1.5},      {"1,234", '.', true, 1234},
        {",5", ',', true, 0.5},       {"1'234,5", ',', true, 1234.5},
        {"+3", ',', true, 3},         {"", ',', false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // Starts at a value that no case expects, which shows that a failed parse writes 0 instead
        // of leaving the old content.
        double value = -1;
        EXPECT_EQ(ParseImportFloat(QString::fromUtf8(c.Text), QChar(c.Sep), value), c.Ok);
        EXPECT_DOUBLE_EQ(value, c.Value);
    }
}

// Raw values are ten-thousandths, so 12,50 is 125000. A fifth decimal is rounded: 0,00005 is half
// a unit and becomes 1, 0,00004 becomes 0. A number too large for the 64-bit value fails and does
// not wrap around.
TEST(ImportValues, Money) {
    struct TCase {
        const char* Text;
        bool Ok;
        int64_t Raw;
    } cases[] = {
        {"12,50 €", true, 125000}, {"1,799", true, 17990},
        {"0,00005", true, 1},      {"0,00004", true, 0},
        {"-3,5", true, -35000},    {"99999999999999999999", false, 0},
        {"x", false, 0},           {"1.234.567,891", true, 12345678910},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        Currency value = Currency::FromRaw(7);
        EXPECT_EQ(ParseImportMoney(QString::fromUtf8(c.Text), u',', value), c.Ok);
        EXPECT_EQ(value.Raw(), c.Raw);
    }
}

// A leading year is recognised whatever the order says, but 12/31/2023 fails under doDMY and is
// not swapped. Two-digit years up to 69 belong to 2000 and those from 70 to 1900. The years 1899
// and 2201 are out of range. An impossible time such as 25:00 is dropped and the date kept, while
// a missing day, month or year fails.
TEST(ImportValues, Dates) {
    struct TCase {
        const char* Text;
        TKXDateOrder Order;
        const char* Iso; // '' = fails
        const char* Time;
    } cases[] = {
        {"31.12.2023", doDMY, "2023-12-31", ""},
        {"31.12.23", doDMY, "2023-12-31", ""},
        {"31-12-2023", doDMY, "2023-12-31", ""},
        {"2023-12-31", doMDY, "2023-12-31", ""},
        {"12/31/2023", doMDY, "2023-12-31", ""},
        {"12/31/2023", doDMY, "", ""},
        {"2023-12-31T08:15:00", doDMY, "2023-12-31", "08:15"},
        {"31.12.2023 8:15", doDMY, "2023-12-31", "08:15"},
        {"31.12.2023 25:00", doDMY, "2023-12-31", ""},
        {"2013-03-11 3:14 PM", doDMY, "2013-03-11", "15:14"},
        {"29.02.2023", doDMY, "", ""},
        {"29.02.2024", doDMY, "2024-02-29", ""},
        {"01.01.69", doDMY, "2069-01-01", ""},
        {"01.01.70", doDMY, "1970-01-01", ""},
        {"31.12.1899", doDMY, "", ""},
        {"01.01.2201", doDMY, "", ""},
        {"31.12.2023.", doDMY, "2023-12-31", ""},
        {"1..2024", doDMY, "", ""},
        {"1.2", doDMY, "", ""},
        {"10-24-2012", doMDY, "2012-10-24", ""},
        {"", doDMY, "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TDate date = 1;
        // Filled beforehand because the parser has to overwrite it even when there is no time or
        // the date fails.
        QString time = QStringLiteral("x");
        const bool ok = ParseImportDate(QString::fromUtf8(c.Text), c.Order, date, time);
        EXPECT_EQ(ok, *c.Iso != 0);
        // The date is compared only after success; no case here relies on what it holds after a
        // failure.
        if (ok) {
            EXPECT_EQ(DateToIso(date), QLatin1String(c.Iso));
        }
        EXPECT_EQ(time, QLatin1String(c.Time));
    }
}

// With am, hour 12 becomes 0; with pm, hours below 12 gain 12, so 7:05 pm is 19:05 and 12:00 pm
// stays. An hour that is already past 12 is left alone. Seconds, fractions and the zone are cut
// off without shifting the time. A failed parse leaves an empty result.
TEST(ImportValues, Times) {
    struct TCase {
        const char* Text;
        const char* Result; // '' = fails
    } cases[] = {
        {"7:05", "07:05"},
        {"7:05 pm", "19:05"},
        {"12:30 am", "00:30"},
        {"12:00 pm", "12:00"},
        {"12:00 am", "00:00"},
        {"13:00 pm", "13:00"},
        {"08:15:30.250+01:00", "08:15"},
        {"08:15Z", "08:15"},
        {"24:00", ""},
        {"8.15", ""},
        {"", ""},
        {"7", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        QString time;
        EXPECT_EQ(ParseImportTime(QString::fromUtf8(c.Text), time), *c.Result != 0);
        EXPECT_EQ(time, QLatin1String(c.Result));
    }
}

// Words are compared trimmed and without regard to case. A date needs at least two digits for its
// year, so "1.1.4" is none, and a number with a unit is not number-like, although ParseImportFloat
// accepts it.
TEST(ImportValues, WordsAndKinds) {
    EXPECT_TRUE(IsTrueWord(QStringLiteral(" X ")));
    EXPECT_TRUE(IsTrueWord(QStringLiteral("✓")));
    EXPECT_FALSE(IsTrueWord(QStringLiteral("2")));
    EXPECT_TRUE(IsFalseWord(QStringLiteral("-")));
    EXPECT_TRUE(IsFalseWord(QStringLiteral("Nein")));
    EXPECT_TRUE(IsDateLike(QStringLiteral("1.1.24")));
    EXPECT_FALSE(IsDateLike(QStringLiteral("1.1.4")));
    EXPECT_TRUE(IsNumberLike(QStringLiteral("1.234,5 ")));
    EXPECT_FALSE(IsNumberLike(QStringLiteral("12 €")));
    // The answer -1 means that the text names no kind, which leaves the choice to the section.
    // Income and trips have the negative codes -2 and -3, since such rows are skipped and never
    // become an entry.
    struct TCase {
        const char* Text;
        int Code;
    } kinds[] = {{"Tanken", 0},  {"Einnahme", -2},     {"Fahrt", -3},   {"Reifenwechsel", 3},
                 {"Wartung", 2}, {"Betriebsstoff", 4}, {"Ereignis", 5}, {"Ausgabe", 1},
                 {"", -1},       {"Sonstwas", -1}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.Text);
        EXPECT_EQ(KindFromText(QString::fromUtf8(k.Text)), k.Code);
    }
}

// Several codes can share one energy, as 110 and 301 do, so an id cannot be turned back into its
// code. A code without a match gives an empty id, whether it lies between known ones like 216 and
// 303 or outside them like 0 and 701.
TEST(ImportValues, FuelioCodes) {
    const std::pair<int, const char*> cases[] = {{110, "energy.e5"},
                                                 {112, "energy.super_plus"},
                                                 {118, "energy.super_plus"},
                                                 {201, "energy.diesel"},
                                                 {216, ""},
                                                 {301, "energy.e5"},
                                                 {302, "energy.e10"},
                                                 {303, ""},
                                                 {401, "energy.lpg"},
                                                 {501, "energy.cng"},
                                                 {601, "energy.ac"},
                                                 {602, "energy.dc"},
                                                 {0, ""},
                                                 {701, ""}};
    for (const auto& [code, id] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(FuelioEnergyId(code), QLatin1String(id));
    }
}

} // namespace
