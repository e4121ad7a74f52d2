// The document, the drawing primitives, the operand formats, the text encoding and the width model.
#include "reports/Pdf.h"
#include "reports/PdfShared.h"

#include "tests/reports/PdfTestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <limits>
#include <map>

namespace kx {
namespace {

using test::Drawn;

// Pins down the exact text TKXPdf writes into a page and the numbers behind it. Number format,
// character encoding and text widths are checked first through static functions, then whole
// drawings are compared with their operator lines, which combine all three. Callers give y from
// the top of the page, the operators hold it from the bottom, so a baseline at 100 appears as
// 741.89. Pages come into being on demand: the first drawing or EnsureSpace starts one, and a
// drawing that emits nothing starts none.
TEST(Pdf, NumWritesAtMostThreeDecimalsWithoutLocale) {
    // Values are rounded to three decimals and lose trailing zeros: 12.3456 gives 12.346 and 0.5
    // stays 0.5. A negative value that rounds to zero must also lose its sign, so -0.0004 gives 0
    // while -0.0006 gives -0.001.
    const struct {
        float Value;
        const char* Text;
    } rows[] = {
        {42, "42"},           {0.5f, "0.5"},       {12.3456f, "12.346"}, {-0.0004f, "0"},     {0.0004f, "0"},
        {-0.0006f, "-0.001"}, {1234.5f, "1234.5"}, {841.89f, "841.89"},  {595.28f, "595.28"}, {0, "0"},
        {-17.25f, "-17.25"},  {100000, "100000"},  {0.1f, "0.1"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TKXPdf::Num(row.Value), row.Text) << row.Value;
    // PDF has no notation for infinity or NaN, so both become a plain 0 that keeps the operator
    // line readable.
    EXPECT_EQ(TKXPdf::Num(std::numeric_limits<float>::infinity()), "0");
    EXPECT_EQ(TKXPdf::Num(std::numeric_limits<float>::quiet_NaN()), "0");
}

TEST(Pdf, WinAnsiTableMapsEveryListedCharacter) {
    // Holds only the characters whose byte differs from their code point. Several may share a
    // byte: U+2010, U+2011 and U+2212 all become the hyphen, 45.
    const std::map<char16_t, int> table = {
        {0x0009, 32},  {0x2002, 32},  {0x2003, 32},  {0x2007, 32},  {0x2009, 32},  {0x202F, 32},
        {0x0152, 140}, {0x0153, 156}, {0x0160, 138}, {0x0161, 154}, {0x0178, 159}, {0x017D, 142},
        {0x017E, 158}, {0x0192, 131}, {0x02C6, 136}, {0x02DC, 152}, {0x2010, 45},  {0x2011, 45},
        {0x2212, 45},  {0x2082, 50},  {0x2248, 126}, {0x2264, 60},  {0x2265, 62},  {0x2013, 150},
        {0x2014, 151}, {0x2018, 145}, {0x2019, 146}, {0x201A, 130}, {0x201C, 147}, {0x201D, 148},
        {0x201E, 132}, {0x2020, 134}, {0x2021, 135}, {0x2022, 149}, {0x2026, 133}, {0x2030, 137},
        {0x2039, 139}, {0x203A, 155}, {0x20AC, 128}, {0x2122, 153},
    };
    // Walks all 65536 UTF-16 units, surrogates and controls included, so an entry too many in the
    // encoder fails as surely as a missing one. Line feed and carriage return count as "?" here;
    // the string functions drop them on their own.
    for (int c = 0; c <= 0xFFFF; ++c) {
        int expected = '?';
        if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF))
            expected = c;
        else if (const auto it = table.find(char16_t(c)); it != table.end())
            expected = it->second;
        ASSERT_EQ(TKXPdf::WinAnsiByte(char16_t(c)), expected) << "U+" << std::hex << c;
    }
}

TEST(Pdf, PdfStringEscapesAndWritesOctalBytes) {
    // Brackets and backslashes get a backslash because they delimit or escape a PDF string. Bytes
    // outside printable ASCII become three octal digits: Ö is byte 214, written \326.
    const struct {
        const char16_t* Text;
        const char* Literal;
    } rows[] = {
        {u"Öl (5 l)", "(\\326l \\(5 l\\))"},
        {u"a (b) \\ c", "(a \\(b\\) \\\\ c)"},
        {u"ä", "(\\344)"},
        {u"€ – „x“", "(\\200 \\226 \\204x\\223)"},
        {u"中", "(?)"},
        {u"😀", "(?)"},      // a surrogate pair is one character
        {u"\xD83D", "(?)"}, // a lone high surrogate
        {u"A\tB", "(A B)"},
        {u"x\ny\r", "(xy)"},
        {u"\x01\x7F\x80\xA0", "(???\\240)"},
        {u"", "()"},
    };
    // fromUtf16 reads up to the terminating zero and keeps a lone surrogate as it is, which the
    // row with the half pair depends on.
    for (const auto& row : rows)
        EXPECT_EQ(TKXPdf::PdfString(QString::fromUtf16(row.Text)), row.Literal) << row.Literal;
    // EncodeWinAnsi gives the raw bytes, without brackets or octal escapes, but drops the line
    // feed just as PdfString does.
    EXPECT_EQ(TKXPdf::EncodeWinAnsi(u"Öl\n€"), std::string("\xD6l\x80"));
}

// One drawing on a fresh document and the exact operator lines it emits.
TEST(Pdf, DrawingEmitsExactOperators) {
    // Colours are written as three fractions of 255: 0x0E2A5C is 14, 42 and 92, hence 0.055 0.165
    // 0.361. The negative radius draws a plain rectangle, and a stroke of 0x1000000, one past the
    // largest 24-bit colour, counts as no colour.
    const struct {
        const char* Name;
        std::function<void(TKXPdf&)> Draw;
        const char* Expected;
    } rows[] = {
        {"text left", [](TKXPdf& p) { p.Text(42, 100, u"Öl (5 l)"_qs, 10, false, 0x0E2A5C); },
         "BT\n0.055 0.165 0.361 rg\n/F1 10 Tf\n42 741.89 Td\n(\\326l \\(5 l\\)) Tj\nET\n"},
        // "Hi" is 722 + 222 thousandths: 9.44 points at size 10.
        {"text right", [](TKXPdf& p) { p.Text(553.28f, 100, u"Hi"_qs, 10, false, 0x000000, paRight); },
         "BT\n0 0 0 rg\n/F1 10 Tf\n543.84 741.89 Td\n(Hi) Tj\nET\n"},
        // Bold "m" is 889 thousandths: centred on 100 it starts at 95.555.
        {"text centre bold", [](TKXPdf& p) { p.Text(100, 50.5f, u"m"_qs, 10, true, 0xFFFFFF, paCenter); },
         "BT\n1 1 1 rg\n/F2 10 Tf\n95.555 791.39 Td\n(m) Tj\nET\n"},
        // "0 l" is 1056 thousandths; its blank grows by 2 points and the text starts as much earlier.
        {"lone characters right",
         [](TKXPdf& p) { p.Text(553.28f, 100, u"0 l"_qs, 10, false, 0x000000, paRight); },
         "BT\n0 0 0 rg\n/F1 10 Tf\n2 Tw\n540.72 741.89 Td\n(0 l) Tj\n0 Tw\nET\n"},
        // A left-aligned one keeps its start and grows to the right; a centred one grows 1 point each way.
        {"lone characters left", [](TKXPdf& p) { p.Text(42, 100, u"0 h"_qs, 10, false, 0x000000); },
         "BT\n0 0 0 rg\n/F1 10 Tf\n2 Tw\n42 741.89 Td\n(0 h) Tj\n0 Tw\nET\n"},
        {"lone characters centred",
         [](TKXPdf& p) { p.Text(300, 100, u"0 l"_qs, 10, false, 0x000000, paCenter); },
         "BT\n0 0 0 rg\n/F1 10 Tf\n2 Tw\n293.72 741.89 Td\n(0 l) Tj\n0 Tw\nET\n"},
        {"empty text", [](TKXPdf& p) { p.Text(10, 10, QString(), 10, false, 0); }, ""},
        {"line", [](TKXPdf& p) { p.Line(10, 20, 30, 40, 0.4f, 0xDCE2EC); },
         "0.863 0.886 0.925 RG\n0.4 w\n10 821.89 m 30 801.89 l S\n"},
        {"rect fill", [](TKXPdf& p) { p.Rect(10, 20, 100, 50, 0xFF0000, PdfNoColor); },
         "1 0 0 rg\n10 771.89 100 50 re\nf\n"},
        {"rect stroke", [](TKXPdf& p) { p.Rect(10, 20, 100, 50, PdfNoColor, 0x0000FF, 0, 0.75f); },
         "0 0 1 RG\n0.75 w\n10 771.89 100 50 re\nS\n"},
        {"rect both", [](TKXPdf& p) { p.Rect(10, 20, 100, 50, 0x00FF00, 0x000000, -2); },
         "0 1 0 rg\n0 0 0 RG\n0.5 w\n10 771.89 100 50 re\nB\n"},
        {"rect without colours", [](TKXPdf& p) { p.Rect(10, 20, 100, 50, PdfNoColor, 0x1000000, 4); }, ""},
        // Radius 3 on a rectangle 2 points high is limited to 1; the control distance is 0.5523.
        {"rounded rect radius limit", [](TKXPdf& p) { p.Rect(0, 0, 10, 2, 0x000000, PdfNoColor, 3); },
         "0 0 0 rg\n"
         "1 839.89 m\n"
         "9 839.89 l\n"
         "9.552 839.89 10 840.338 10 840.89 c\n"
         "10 840.89 l\n"
         "10 841.442 9.552 841.89 9 841.89 c\n"
         "1 841.89 l\n"
         "0.448 841.89 0 841.442 0 840.89 c\n"
         "0 840.89 l\n"
         "0 840.338 0.448 839.89 1 839.89 c\n"
         "h\nf\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // A new document for each row, so that the page holds nothing but this row's operators.
        TKXPdf pdf;
        row.Draw(pdf);
        EXPECT_EQ(Drawn(pdf), row.Expected);
        // A row that expects no output must not leave an empty page behind either.
        EXPECT_EQ(pdf.PageCount(), *row.Expected ? 1 : 0);
    }
}

// The blank is widened only if each word is a single character and exactly one blank stands
// between two of them. A longer word, a double blank, or a blank at either end switches it off,
// and so does a text without any blank.
TEST(Pdf, OnlyTextsOfLoneCharactersGetAWiderBlank) {
    const struct {
        const char16_t* Text;
        // In thousandths of the font size: 200 at size 10 gives the 2 points that the drawing test
        // sees as "2 Tw".
        int Gap;
    } rows[] = {
        {u"0 l", 200},      {u"5 % 7", 200}, {u"€ 0", 200}, {u"😀 l", 200}, // a pair draws one "?"
        {u"0\u202Fl", 200},                                                // drawn as a blank too
        {u"0l", 0},         {u"0", 0},       {u"", 0},      {u"1.200 l", 0}, {u"0 kg", 0},
        {u" 0 l", 0},       {u"0 l ", 0},    {u"0  l", 0},  {u" ", 0},
    };
    for (const auto& row : rows) {
        const QString text = QString::fromUtf16(row.Text);
        EXPECT_EQ(pdf::LoneCharGap(text), row.Gap) << text.toStdString();
    }
}

// A text drawn wider than measured keeps the edge it is aligned to.
TEST(Pdf, DrawnTextKeepsTheEdgeItIsAlignedTo) {
    const struct {
        const char* Name;
        TKXPdfAlign Align;
        float Left;
    } rows[] = {{"left edge", paLeft, 100}, {"right edge", paRight, 97}, {"centre", paCenter, 98.5f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // With 3 points of extra width the right-aligned start moves left by all 3, the centred
        // one by half, 1.5, and the left-aligned one not at all.
        EXPECT_FLOAT_EQ(TKXPdf::DrawnLeft(100, 3, row.Align), row.Left);
        EXPECT_FLOAT_EQ(TKXPdf::DrawnLeft(100, 0, row.Align), 100);
    }
}

TEST(Pdf, PillSizeFollowsItsText) {
    TKXPdf pdf;
    // Four ellipses are 4000 thousandths: 30 points at 7.5.
    const float width = pdf.Pill(10, 100, u"…………"_qs, 7.5f, 0xE8EEF8, 0x1D4489, false);
    // 30 points of text and 4.5 of padding on each side; the text therefore starts at 14.5 for a
    // pill at x 10.
    EXPECT_FLOAT_EQ(width, 39);
    const std::string drawn = Drawn(pdf);
    // The rectangle's top lies 8.1 above the baseline and it is 12.375 high: bottom at y 104.275.
    EXPECT_NE(drawn.find(" 737.615 m\n"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("14.5 741.89 Td\n(\\205\\205\\205\\205) Tj"), std::string::npos) << drawn;
}

// At size 1000 a width in points equals the width in thousandths, so the rows can be compared with
// the font metrics directly. The ten digits, at 556 each, give 5560.
TEST(Pdf, TextWidthUsesTheHelveticaMetrics) {
    const struct {
        const char16_t* Text;
        int Regular;
        int Bold;
    } rows[] = {
        {u" ", 278, 278},        {u"0123456789", 5560, 5560},
        {u"W", 944, 944},        {u"i", 222, 278},
        {u"m", 833, 889},        {u"€", 556, 556},
        {u"…", 1000, 1000},      {u"", 0, 0},
        {u"a\nb\r", 1112, 1167}, // line breaks add nothing
        {u"😀", 556, 611},        // one "?"
    };
    for (const auto& row : rows) {
        const QString text = QString::fromUtf16(row.Text);
        EXPECT_FLOAT_EQ(TKXPdf::TextWidth(text, 1000, false), float(row.Regular)) << text.toStdString();
        EXPECT_FLOAT_EQ(TKXPdf::TextWidth(text, 1000, true), float(row.Bold)) << text.toStdString();
    }
    EXPECT_FLOAT_EQ(TKXPdf::TextWidth(u"W", 10, false), 9.44f);
}

// The whole width tables against the metric-compatible AFM files of Debian's fonts-urw-base35, looked up
// by the glyph names of WinAnsiEncoding (codes 32 to 255; "-" where the encoding defines no glyph).
TEST(Pdf, WidthTablesMatchTheAfmFiles) {
    const QStringList names =
        QStringLiteral(
            "space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright "
            "asterisk "
            "plus comma hyphen period slash zero one two three four five six seven eight nine colon "
            "semicolon "
            "less equal greater question at A B C D E F G H I J K L M N O P Q R S T U V W X Y Z bracketleft "
            "backslash bracketright asciicircum underscore grave a b c d e f g h i j k l m n o p q r s t u v "
            "w x "
            "y z braceleft bar braceright asciitilde - "
            "Euro - quotesinglbase florin quotedblbase ellipsis dagger daggerdbl circumflex perthousand "
            "Scaron "
            "guilsinglleft OE - Zcaron - - quoteleft quoteright quotedblleft quotedblright bullet endash "
            "emdash "
            "tilde trademark scaron guilsinglright oe - zcaron Ydieresis space exclamdown cent sterling "
            "currency "
            "yen brokenbar section dieresis copyright ordfeminine guillemotleft logicalnot hyphen registered "
            "macron degree plusminus twosuperior threesuperior acute mu paragraph periodcentered cedilla "
            "onesuperior ordmasculine guillemotright onequarter onehalf threequarters questiondown Agrave "
            "Aacute "
            "Acircumflex Atilde Adieresis Aring AE Ccedilla Egrave Eacute Ecircumflex Edieresis Igrave "
            "Iacute "
            "Icircumflex Idieresis Eth Ntilde Ograve Oacute Ocircumflex Otilde Odieresis multiply Oslash "
            "Ugrave "
            "Uacute Ucircumflex Udieresis Yacute Thorn germandbls agrave aacute acircumflex atilde adieresis "
            "aring "
            "ae ccedilla egrave eacute ecircumflex edieresis igrave iacute icircumflex idieresis eth ntilde "
            "ograve "
            "oacute ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex udieresis yacute "
            "thorn "
            "ydieresis")
            .split(u' ');
    // One name for each code from 32 to 255. The loop below indexes the list by code - 32, so one
    // lost or extra name would shift all that follow.
    ASSERT_EQ(names.size(), 224);
    // A character that encodes to each code: itself below 128 and from 160, else the first one found.
    std::map<int, char16_t> charOf;
    // Runs downwards so that the lowest character wins where several share a code: for 45 the
    // entries of U+2212, U+2011 and U+2010 are overwritten in turn, last by the hyphen itself.
    for (int c = 0xFFFF; c >= 0x20; --c)
        charOf[TKXPdf::WinAnsiByte(char16_t(c))] = char16_t(c);
    // Codes in the two direct ranges stand for themselves, whatever other characters encode to
    // them.
    for (int c = 0x20; c <= 0xFF; ++c)
        if (c < 0x7F || c >= 0xA0)
            charOf[c] = char16_t(c);
    const struct {
        const char* File;
        bool Bold;
    } fonts[] = {{"NimbusSans-Regular.afm", false}, {"NimbusSans-Bold.afm", true}};
    for (const auto& font : fonts) {
        SCOPED_TRACE(font.File);
        QFile file(QStringLiteral("/usr/share/fonts/type1/urw-base35/") + QLatin1String(font.File));
        // A missing font file fails the test instead of skipping it, so the tables cannot go
        // unchecked unnoticed.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "install fonts-urw-base35 (scripts/setup)";
        std::map<QString, int> widths;
        // Takes width and glyph name from a line such as "C 65 ; WX 667 ; N A ;". The optional
        // minus admits code -1, which AFM gives to glyphs outside the font's own encoding; the
        // lookup goes by name, so the code does not matter.
        static const QRegularExpression metric(QStringLiteral("^C -?\\d+ ; WX (\\d+) ; N (\\S+) ;"));
        for (const QByteArray& raw : file.readAll().split('\n'))
            if (const auto match = metric.match(QString::fromLatin1(raw)); match.hasMatch())
                widths[match.captured(2)] = match.captured(1).toInt();
        int checked = 0;
        for (int code = 32; code < 256; ++code) {
            const QString& name = names[code - 32];
            // Skips codes without a glyph and codes that no character encodes to. The count after
            // the loop shows that nothing else was left out.
            if (name == u"-" || !charOf.count(code))
                continue;
            // Must come before the lookup below: operator[] would insert a width of 0 for an
            // unknown name and report a misleading difference.
            ASSERT_TRUE(widths.count(name)) << name.toStdString();
            EXPECT_FLOAT_EQ(TKXPdf::TextWidth(QString(QChar(charOf[code])), 1000, font.Bold),
                            float(widths[name]))
                << name.toStdString();
            ++checked;
        }
        EXPECT_EQ(checked, 218); // every defined code: 224 less 127 and the five undefined
    }
}

TEST(Pdf, FirstDrawingStartsThePageAndRunsThePageEventOnce) {
    TKXPdf pdf;
    int calls = 0;
    // Set before the first drawing, since that is what starts the page and calls the event.
    pdf.FOnPageHeader = [&](TKXPdf& doc) {
        ++calls;
        doc.FY += 30;
    };
    EXPECT_EQ(pdf.PageCount(), 0);
    EXPECT_FLOAT_EQ(pdf.FY, 0);
    pdf.Text(42, 100, u"Hallo"_qs, 10, false, 0);
    pdf.Text(42, 120, u"Welt"_qs, 10, false, 0);
    EXPECT_EQ(pdf.PageCount(), 1);
    EXPECT_EQ(calls, 1);
    // 50 + 30 = 80. Text is placed by its own y and does not move FY, so neither of the two lines
    // adds to it.
    EXPECT_FLOAT_EQ(pdf.FY, 80); // the top margin plus what the page event used
}

TEST(Pdf, EnsureSpaceBreaksOnlyPastTheBottom) {
    TKXPdf pdf;
    // The result tells whether a new page was started, and that includes the very first one.
    EXPECT_TRUE(pdf.EnsureSpace(10)); // no page yet
    EXPECT_EQ(pdf.PageCount(), 1);
    EXPECT_FLOAT_EQ(pdf.ContentBottom(), 841.89f - 56);
    pdf.FY = 700;
    // 785.89 - 700 = 85.89 points are left, and asking for just that much keeps the page and
    // leaves FY alone.
    EXPECT_FALSE(pdf.EnsureSpace(pdf.ContentBottom() - 700)); // exactly reaching the bottom fits
    EXPECT_EQ(pdf.PageCount(), 1);
    EXPECT_FLOAT_EQ(pdf.FY, 700);
    // A hundredth of a point more no longer fits: a second page starts and FY goes back to the top
    // margin, 50.
    EXPECT_TRUE(pdf.EnsureSpace(pdf.ContentBottom() - 700 + 0.01f));
    EXPECT_EQ(pdf.PageCount(), 2);
    EXPECT_FLOAT_EQ(pdf.FY, 50);
    // The page width of 595.28 less 42 on each side.
    EXPECT_FLOAT_EQ(pdf.ContentWidth(), 511.28f);
}

} // namespace
} // namespace kx
