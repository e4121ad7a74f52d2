// Text fitting, wrapping, text boxes, paragraphs and tables of the PDF writer.
#include "reports/Pdf.h"

#include "tests/reports/PdfTestSupport.h"

#include <QRandomGenerator>

namespace kx {
namespace {

using test::Drawn;

// Checks how TKXPdf fits text into a given width and builds paragraphs and tables from it. FitText
// shortens with an ellipsis, WrapText and WrapWhole split into lines, and the tests of boxes,
// paragraphs and tables then look for those pieces in the page content. Widths are compared with a
// tolerance of 0.01 point throughout. A table runs from BeginTable through its rows to EndTable
// and moves FY down as it goes, whereas text boxes and paragraphs are placed by their own y.
const QString KEllipsis = QString(QChar(0x2026));

// The cutting rule as written: measure every candidate again. The writer's faster cut must agree.
QString FitTextOneByOne(const QString& s, float size, bool bold, float maxWidth) {
    // The same 0.01 tolerance that the writer allows; with another value the two would disagree on
    // widths right at the edge.
    auto fits = [&](const QString& t) { return TKXPdf::TextWidth(t, size, bold) <= maxWidth + 0.01f; };
    if (fits(s))
        return s;
    QString t = s;
    for (;;) {
        // Reached when not even the ellipsis fitted in the pass before. Each pass removes at least
        // one unit, so the loop always gets here or returns earlier.
        if (t.isEmpty())
            return fits(KEllipsis) ? KEllipsis : QString();
        t.chop(1);
        // The chop may have taken just the low half of a surrogate pair; the high half has to go
        // with it.
        if (!t.isEmpty() && t.back().isHighSurrogate())
            t.chop(1);
        // Removes blanks and controls so that none stands before the ellipsis. "Ab Cd" at width
        // 25: "Ab C…" is 32.23 and too wide, then C goes, the blank goes with it, and "Ab…" at
        // 22.23 fits.
        while (!t.isEmpty() && t.back().unicode() <= 0x20)
            t.chop(1);
        if (fits(t + KEllipsis))
            return t + KEllipsis;
    }
}

// The widths sit close to the limits. The ellipsis alone is 10 points at size 10, so it survives a
// width of 10 and is dropped at 9.9, where the result is empty. A text that is empty from the
// start fits any width and gets no ellipsis.
TEST(PdfText, FitTextCutsWithAnEllipsis) {
    const struct {
        const char* Name;
        const char16_t* Text;
        float Width; // at size 10, regular
        const char16_t* Expected;
    } rows[] = {
        {"fits", u"Hallo", 100, u"Hallo"},
        {"wider by less than 0.01", u"W", 9.435f, u"W"},          // 9.44 wide
        {"no blank before the ellipsis", u"Ab Cd", 25, u"Ab…"},   // "Ab C…" is 32.23
        {"one letter and the ellipsis", u"Ab Cd", 16.67f, u"A…"}, // "A…" is 16.67
        {"only the ellipsis", u"Wxyz", 10, u"…"},
        {"not even the ellipsis", u"Wxyz", 9.9f, u""},
        {"empty", u"", 0, u""},
        {"surrogate pair kept whole", u"a😀bcdef", 21.2f, u"a😀…"}, // "a?…" is 21.12
        {"surrogate pair removed whole", u"a😀bcdef", 20, u"a…"},
        {"trailing controls removed", u"ab\t\tcdefgh", 21.2f, u"ab…"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(TKXPdf::FitText(QString::fromUtf16(row.Text), 10, false, row.Width),
                  QString::fromUtf16(row.Expected));
    }
}

TEST(PdfText, FitTextAgreesWithMeasuringEveryCandidate) {
    // A fixed seed, so a failing round comes back on the next run.
    QRandomGenerator random(34);
    // Letters are picked one UTF-16 unit at a time, so the surrogate pairs also turn up as lone or
    // wrongly joined halves. Blanks, tab, line feed and a control character exercise the trimming
    // before the ellipsis.
    const QString alphabet =
        QStringLiteral("aW iIm.€…  \tÄß–\n\x01") + QString::fromUtf16(u"😀中\xD800\xDC00");
    for (int round = 0; round < 20000; ++round) {
        QString s;
        const int length = int(random.bounded(40));
        for (int i = 0; i < length; ++i)
            s += alphabet[int(random.bounded(int(alphabet.size())))];
        // Widths from 0 to just under 120 at size 9, where the ellipsis is 9 wide: some rounds
        // have no room for it, others take the whole text.
        const float width = float(random.bounded(120.0));
        const bool bold = random.bounded(2) == 1;
        ASSERT_EQ(TKXPdf::FitText(s, 9, bold, width), FitTextOneByOne(s, 9, bold, width))
            << s.toStdString() << " @ " << width;
    }
}

// Splits at line feeds first, then fills each line word by word, with one blank between words
// however many the text had. Empty text gives no lines at all, but a single line feed gives two
// empty ones. A word too wide for a line is cut: at 40 points "WWW…" takes 38.32, while a fourth W
// would make 47.76.
TEST(PdfText, WrapTextBreaksAtBlanksAndLineFeeds) {
    const struct {
        const char* Name;
        QString Text;
        float Width; // size 10 regular
        QStringList Expected;
    } rows[] = {
        {"empty", QString(), 100, {}},
        {"one line feed", u"\n"_qs, 100, {QString(), QString()}},
        {"runs of blanks", u"a  b"_qs, 100, {u"a b"_qs}},
        {"blank paragraphs", u" \r\n  "_qs, 100, {QString(), QString()}},
        {"carriage returns removed", u"a\r\nb"_qs, 100, {u"a"_qs, u"b"_qs}},
        {"tabs stay in words", u"a\tb c"_qs, 100, {u"a\tb c"_qs}},
        // "ab cd" is 24.46 wide, "ab cd ef" 35.58
        {"breaks before a word that does not fit", u"ab cd ef"_qs, 30, {u"ab cd"_qs, u"ef"_qs}},
        {"a candidate within the tolerance fits", u"ab cd ef"_qs, 35.575f, {u"ab cd ef"_qs}},
        {"a word wider than the line stands alone, cut",
         u"ab WWWWWWWW cd"_qs,
         40,
         {u"ab"_qs, u"WWW…"_qs, u"cd"_qs}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(TKXPdf::WrapText(row.Text, 10, false, row.Width), row.Expected);
    }
}

TEST(PdfText, WrappedLinesFitAndKeepEveryWord) {
    const QString text =
        QStringLiteral("Ölwechsel mit Filter, Zündkerzen gewechselt; Bremsflüssigkeit geprüft und "
                       "aufgefüllt – nächster Termin in 15 000 km oder zwölf Monaten.");
    const QStringList lines = TKXPdf::WrapText(text, 8, true, 90);
    // Makes sure the text really wraps; a single line would pass the join below without testing
    // anything.
    ASSERT_GT(lines.size(), 3);
    for (const QString& line : lines)
        EXPECT_LE(TKXPdf::TextWidth(line, 8, true), 90.01f) << line.toStdString();
    // Holds because the text has only single blanks and no word wider than 90 points. A cut word
    // would bring in an ellipsis and break the equality.
    EXPECT_EQ(lines.join(u' '), text);
}

// Unlike WrapText, this splits a long word over several lines and never shortens it. Three W take
// 28.32 of the 30 points, so seven give two full pieces and a single W, which still shares its
// line with "ii". A line takes at least one character even if that is too wide, or the split could
// not go on.
TEST(PdfText, WrapWholeBreaksLongWordsAndKeepsEveryCharacter) {
    // Helvetica 10 pt: "W" is 9.44 points, "i" 2.22, a blank 2.78.
    struct Row {
        const char* name;
        QString text;
        float width;
        QStringList expected;
    } rows[] = {
        {"fits", u"Wi Wi"_qs, 40, {u"Wi Wi"_qs}},
        {"breaks at the blank", u"WWW WWW"_qs, 30, {u"WWW"_qs, u"WWW"_qs}},
        {"a long word goes on", u"WWWWWWW ii"_qs, 30, {u"WWW"_qs, u"WWW"_qs, u"W ii"_qs}},
        {"a surrogate pair stays whole", u"WW\U0001F600W"_qs, 20, {u"WW"_qs, u"\U0001F600W"_qs}},
        {"a character wider than the line stands alone", u"WW"_qs, 5, {u"W"_qs, u"W"_qs}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TKXPdf::WrapWhole(row.text, 10, false, row.width), row.expected);
    }
    // The two words and the blank are 59.42 points wide, so they stay on one line in a box of 60.
    EXPECT_EQ(TKXPdf::BoxLines(u"WWW WWW"_qs, 10, false, 60), QStringList{u"WWW WWW"_qs});
}

TEST(PdfText, TableRowAndHeaderGrowWhereACellWraps) {
    TKXPdf pdf;
    pdf.BeginTable(
        {TKXPdfColumn::Make(u"Bestand am 14.03.2025"_qs, 60, paRight), TKXPdfColumn::Make({}, 100, paLeft)},
        8, 16, true);
    // A header band is the row height plus 2 points; the second title line adds one line step at
    // the title size of 7.5.
    EXPECT_FLOAT_EQ(pdf.FY - pdf.FMarginTop, 16 + 2 + TKXPdf::KLineStep * 7.5f); // two title lines
    // Both cells fit on one line, so the row keeps the height of 16 given to BeginTable.
    EXPECT_FLOAT_EQ(pdf.TableRowHeight({u"1.234 l"_qs, u"kurz"_qs}, false), 16);
    const QStringList tall = {u"1.234 l"_qs, u"Hauptuntersuchung (HU/Pickerl/MFK)"_qs};
    EXPECT_FLOAT_EQ(pdf.TableRowHeight(tall, false), 16 + TKXPdf::KLineStep * 8);
    const float top = pdf.FY;
    pdf.TableRow(tall);
    // The drawn row must advance FY by just what TableRowHeight announced, or a caller that
    // reserves space with it would be wrong.
    EXPECT_FLOAT_EQ(pdf.FY - top, 16 + TKXPdf::KLineStep * 8);
    const std::string drawn = Drawn(pdf);
    for (const char* part :
         {"(Bestand am) Tj", "(14.03.2025) Tj", "(Hauptuntersuchung) Tj", "(\\(HU/Pickerl/MFK\\)) Tj"})
        EXPECT_NE(drawn.find(part), std::string::npos) << part << '\n' << drawn;
    // Octal 205 is the byte of the ellipsis. Its absence shows that the cells were wrapped and not
    // shortened.
    EXPECT_EQ(drawn.find("\\205"), std::string::npos); // no ellipsis anywhere
    pdf.EndTable();
}

// The "x y Td" positions of the texts drawn, in order.
std::vector<std::string> TextPositions(TKXPdf& pdf) {
    std::vector<std::string> positions;
    const std::string drawn = Drawn(pdf);
    // For each " Td" the text back to the previous line break is taken, which leaves the two
    // coordinates, such as "42 741.89".
    for (std::size_t end = drawn.find(" Td\n"); end != std::string::npos; end = drawn.find(" Td\n", end + 1))
        positions.push_back(drawn.substr(drawn.rfind('\n', end) + 1, end - drawn.rfind('\n', end) - 1));
    return positions;
}

// A cell that fits stands where a text box of the cell's inner width puts it, in each alignment, and a
// text measured in one weight is measured again in the other (the bold row ends elsewhere).
TEST(PdfText, TableCellsSitWhereTheirTextBoxPutsThem) {
    const struct {
        const char* Name;
        TKXPdfAlign Align;
    } cases[] = {{"left", paLeft}, {"right", paRight}, {"centre", paCenter}};
    const QString text = u"Wäsche 12,50 €"_qs;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TKXPdf table;
        table.BeginTable({TKXPdfColumn::Make({}, 40, paLeft), TKXPdfColumn::Make({}, 120, row.Align)}, 8, 16,
                         false);
        // Cells keep 5 points free on each side, so the second column has its text area at x 87
        // with a width of 110.
        const float x = table.ColumnX(1) + 5, width = table.ColumnWidth(1) - 10;
        table.TableRow({QString(), text});
        table.TableRow({QString(), text}, true);
        table.EndTable();
        TKXPdf boxes;
        // The baseline of the first row: top margin 50, half the row height of 16, and 2.8 more
        // for text of size 8. The second row lies 16 lower.
        boxes.TextBox(x, 50 + 8 + 2.8f, width, text, 8, false, 0, row.Align);
        boxes.TextBox(x, 66 + 8 + 2.8f, width, text, 8, true, 0, row.Align);
        const std::vector<std::string> expected = TextPositions(boxes);
        ASSERT_EQ(expected.size(), 2u);
        // Bold text is wider, so right-aligned and centred starts must differ between the rows.
        // The first six characters lie within x, so the different y cannot satisfy the check.
        // Left-aligned text starts at the same x in both weights.
        if (row.Align != paLeft) {
            EXPECT_NE(expected[0].substr(0, 6), expected[1].substr(0, 6));
        }
        EXPECT_EQ(TextPositions(table), expected);
    }
}

TEST(PdfText, TextBoxAlignsInsideItsWidth) {
    TKXPdf pdf;
    pdf.TextBox(42, 100, 100, u"Hi"_qs, 10, false, 0, paRight);  // ends at 142
    pdf.TextBox(42, 100, 100, u"Hi"_qs, 10, false, 0, paCenter); // centred on 92
    // Even the ellipsis needs 10 points, so a width of 5 leaves nothing to draw.
    pdf.TextBox(42, 100, 5, u"Hi"_qs, 10, false, 0, paLeft);     // too narrow: nothing
    const std::string drawn = Drawn(pdf);
    // "Hi" is 9.44 wide: 142 - 9.44 = 132.56, and centred 92 - 4.72 = 87.28.
    EXPECT_NE(drawn.find("132.56 741.89 Td"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("87.28 741.89 Td"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("42 741.89 Td"), std::string::npos) << drawn;
}

TEST(PdfText, ParagraphDrawsLineByLine) {
    TKXPdf pdf;
    const float height = pdf.Paragraph(42, 100, 30, u"ab cd ef\n\ngh"_qs, 10, false, 0, 1.4f);
    // The empty line takes up a full step of 14 points too, so "gh" stands 42 below the first
    // line, at 699.89.
    EXPECT_FLOAT_EQ(height, 4 * 10 * 1.4f); // "ab cd", "ef", "", "gh"
    const std::string drawn = Drawn(pdf);
    EXPECT_NE(drawn.find("42 741.89 Td\n(ab cd) Tj"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("42 727.89 Td\n(ef) Tj"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("42 699.89 Td\n(gh) Tj"), std::string::npos) << drawn;
    EXPECT_FLOAT_EQ(pdf.FY, 50); // the cursor is the caller's
}

TEST(PdfText, TableGivesAutomaticColumnsTheRest) {
    TKXPdf pdf;
    // A column of width 0 is automatic and gets what the fixed ones leave: 511.28 - 90 - 120 - 45
    // - 85 = 171.28.
    pdf.BeginTable({TKXPdfColumn::Make(u"Notiz"_qs, 0, paLeft), TKXPdfColumn::Make(u"Datum"_qs, 90, paLeft),
                    TKXPdfColumn::Make(u"Art"_qs, 120, paLeft), TKXPdfColumn::Make(u"km"_qs, 45, paRight),
                    TKXPdfColumn::Make(u"Betrag"_qs, 85, paRight)},
                   8, 16, true);
    EXPECT_FLOAT_EQ(pdf.ColumnWidth(0), 171.28f);
    const float edges[] = {42, 213.28f, 303.28f, 423.28f, 468.28f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(pdf.ColumnX(i), edges[i]) << i;
    // Indexes outside the columns are allowed: the position falls back to the left margin and the
    // width to 0. After EndTable each index is outside.
    EXPECT_FLOAT_EQ(pdf.ColumnX(5), 42);
    EXPECT_FLOAT_EQ(pdf.ColumnWidth(-1), 0);
    pdf.EndTable();
    EXPECT_FLOAT_EQ(pdf.ColumnWidth(0), 0);

    // Fixed widths that leave 30 points for three automatic columns: each gets the least width, 20.
    pdf.BeginTable({TKXPdfColumn::Make({}, 481.28f, paLeft), TKXPdfColumn::Make({}, 0, paLeft),
                    TKXPdfColumn::Make({}, -1, paLeft), TKXPdfColumn::Make({}, 0, paLeft)},
                   8, 16, false);
    // An even share would be 10 points, which is raised to 20; a width of -1 counts as automatic
    // as well. The columns then run past the right margin, as they are not shrunk to fit.
    EXPECT_FLOAT_EQ(pdf.ColumnWidth(2), 20);
    EXPECT_FLOAT_EQ(pdf.ColumnX(3), 42 + 481.28f + 40);
}

// Splits a page into its table rows (each ends with its rule) and tells which rows are striped.
std::vector<bool> StripedRows(const std::string& page, const std::string& stripeOperator) {
    std::vector<bool> rows;
    std::size_t from = 0;
    // The 5 steps over " l S\n" itself. Whatever stands before the first rule, such as the page
    // event's text and the header band, falls into the first row's piece, so the stripe colour has
    // to differ from those colours.
    for (std::size_t end; (end = page.find(" l S\n", from)) != std::string::npos; from = end + 5)
        rows.push_back(page.substr(from, end - from).find(stripeOperator) != std::string::npos);
    return rows;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(PdfText, TableRowsBreakPagesRepeatTheHeaderAndRestartStripes) {
    TKXPdf pdf;
    pdf.FStripeFill = 0x010203; // "0.004 0.008 0.012 rg"
    pdf.FHeaderFill = 0x336699; // "0.2 0.4 0.6 rg"
    // Runs on each new page before the table header is drawn, and by moving FY it pushes the table
    // down by 20 points.
    pdf.FOnPageHeader = [](TKXPdf& doc) {
        doc.Text(42, doc.FY + 10, u"Kopf"_qs, 9, true, 0);
        doc.FY += 20;
    };
    pdf.BeginTable(
        {TKXPdfColumn::Make(u"Datum"_qs, 80, paLeft), TKXPdfColumn::Make(u"Betrag"_qs, 0, paRight)}, 8, 20,
        true);
    for (int i = 0; i < 80; ++i)
        pdf.TableRow({QString::number(i), u"12,50 €"_qs});
    pdf.EndTable();
    // 34 rows on each of the first two pages and the remaining 12 on the third.
    ASSERT_EQ(pdf.PageCount(), 3);
    for (int p = 0; p < pdf.PageCount(); ++p) {
        SCOPED_TRACE(p);
        const std::string& page = pdf.PageContent(p);
        EXPECT_EQ(Count(page, "0.2 0.4 0.6 rg"), 1u);
        EXPECT_EQ(Count(page, "(Datum) Tj"), 1u);
        EXPECT_LT(page.find("(Kopf) Tj"), page.find("0.2 0.4 0.6 rg")); // the header below the page event's
        const std::vector<bool> striped = StripedRows(page, "0.004 0.008 0.012 rg");
        ASSERT_FALSE(striped.empty());
        // Stripes are counted from the top of each page, so its first row is plain whatever the
        // row before the break was.
        for (std::size_t r = 0; r < striped.size(); ++r)
            EXPECT_EQ(striped[r], r % 2 == 1) << "row " << r;
    }
    // Page event at 50 (20 high), header band 22: rows from 92 on, 34 rows of 20 to 772 on each page.
    EXPECT_EQ(StripedRows(pdf.PageContent(0), "-").size(), 34u);
    // Only the number of rows matters here, so the operator passed is a dummy.
    EXPECT_EQ(StripedRows(pdf.PageContent(2), "-").size(), 12u);
    EXPECT_FLOAT_EQ(pdf.FY, 92 + 12 * 20);
}

TEST(PdfText, RowExactlyAtTheBottomStaysOnThePage) {
    TKXPdf pdf;
    // The page must exist before FY is set below, because starting one puts FY back to the top
    // margin.
    pdf.NewPage();
    pdf.BeginTable({TKXPdfColumn::Make(u"A"_qs, 0, paLeft)}, 8, 20, false);
    pdf.FY = pdf.ContentBottom() - 20;
    pdf.TableRow({u"letzte"_qs});
    EXPECT_EQ(pdf.PageCount(), 1);
    pdf.TableRow({u"nächste"_qs});
    EXPECT_EQ(pdf.PageCount(), 2);
    // No header where the table began, but a break draws it on the new page.
    EXPECT_EQ(Count(pdf.PageContent(0), "(A) Tj"), 0u);
    EXPECT_EQ(Count(pdf.PageContent(1), "(A) Tj"), 1u);
}

TEST(PdfText, BeginTableNearTheBottomStartsANewPageWithOneHeader) {
    TKXPdf pdf;
    pdf.NewPage();
    // One point less than the header of 18 and two rows of 16 need. BeginTable must then move on,
    // so that a header is not left at the foot of a page.
    pdf.FY = pdf.ContentBottom() - (3 * 16 + 2) + 1;
    pdf.BeginTable({TKXPdfColumn::Make(u"Datum"_qs, 0, paLeft)}, 8, 16, true);
    ASSERT_EQ(pdf.PageCount(), 2);
    EXPECT_EQ(Count(pdf.PageContent(0), "(Datum) Tj"), 0u);
    EXPECT_EQ(Count(pdf.PageContent(1), "(Datum) Tj"), 1u);
    EXPECT_FLOAT_EQ(pdf.FY, 50 + 18);
}

TEST(PdfText, HeaderWithoutTitlesDrawsNothing) {
    TKXPdf pdf;
    pdf.NewPage();
    pdf.BeginTable({TKXPdfColumn::Make({}, 0, paLeft), TKXPdfColumn::Make({}, 50, paLeft)}, 8, 16, true);
    // A header was asked for, but with all titles empty it takes no height either, not just no
    // ink.
    EXPECT_FLOAT_EQ(pdf.FY, 50);
    EXPECT_EQ(pdf.PageContent(0), "");
}

TEST(PdfText, RowCellsTakeTheirColoursAndFills) {
    TKXPdf pdf;
    pdf.NewPage();
    pdf.BeginTable({TKXPdfColumn::Make({}, 100, paLeft), TKXPdfColumn::Make({}, 100, paLeft)}, 8, 16, false);
    // PdfNoColor in the colour list means the default text colour for that cell. The third text
    // has no column and is left out without an error.
    pdf.TableRowColored({u"rot"_qs, u"normal"_qs, u"zu viel"_qs}, {0xFF0000, PdfNoColor}, false, 0x00FF00);
    // A row may also have fewer cells than there are columns; the rest stay empty.
    pdf.TableRow({u"nur eins"_qs}, true);
    const std::string& page = pdf.PageContent(0);
    // The fill spans the whole content width of 511.28, although the two columns take up only 200
    // of it. Its lower edge is 841.89 - 50 - 16 = 775.89.
    EXPECT_NE(page.find("0 1 0 rg\n42 775.89 511.28 16 re\nf\n"), std::string::npos) << page; // own fill
    EXPECT_NE(page.find("1 0 0 rg\n/F1 8 Tf\n47 "), std::string::npos) << page;
    EXPECT_NE(page.find("0.078 0.125 0.224 rg\n/F1 8 Tf\n147 "), std::string::npos) << page; // FTextColor
    EXPECT_EQ(page.find("(zu viel)"), std::string::npos);
    // The second row is striped (the first counted although it had its own fill) and bold.
    EXPECT_NE(page.find("0.957 0.965 0.98 rg\n42 759.89 511.28 16 re\nf\n"), std::string::npos) << page;
    EXPECT_NE(page.find("/F2 8 Tf"), std::string::npos);
    EXPECT_FLOAT_EQ(pdf.FY, 50 + 32);
}

} // namespace
} // namespace kx
