// The PDF file writer and the page footer: object layout, cross-reference table, document information,
// determinism, file output, and the files read back by qpdf and poppler's tools.
#include "reports/Pdf.h"

#include "tests/reports/PdfTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <csignal>
#include <map>
#include <sys/resource.h>

namespace kx {
namespace {

using namespace kx::test;

// Checks the file layout from `start` on and returns the body of each object by number.
std::map<int, QByteArray> ReadObjects(const QByteArray& bytes, qsizetype start, int objects) {
    // The checks here are EXPECT, not ASSERT, because gtest's ASSERT macros return without a value
    // and so need a void function. A broken layout is reported, and the reading goes on with
    // whatever it finds.
    std::map<int, QByteArray> bodies;
    // Offsets inside the PDF count from its own "%PDF" header, so everything before `start` is
    // dropped first and the numbers in the file can be used as indexes directly.
    const QByteArray file = bytes.mid(start);
    EXPECT_TRUE(file.startsWith(QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n")));
    EXPECT_TRUE(file.endsWith("\n%%EOF\n"));
    // The last "startxref" is the one that counts. Its keyword and newline take 10 bytes, and the
    // digits up to the next newline are the offset of the table.
    const qsizetype startxref = file.lastIndexOf("startxref\n");
    const qsizetype xref = file.mid(startxref + 10).split('\n').value(0).toLongLong();
    const QByteArray table = file.mid(xref);
    // The table has one row more than there are objects, since row 0 is the head of the free list.
    // With 7 objects it starts with "0 8".
    const QByteArray head = "xref\n0 " + QByteArray::number(objects + 1) + "\n0000000000 65535 f \n";
    EXPECT_TRUE(table.startsWith(head)) << table.left(40).toStdString();
    for (int n = 1; n <= objects; ++n) {
        // A row has exactly 20 bytes: 10 digits of offset, a blank, 5 digits of generation, a
        // blank, the letter, and a two-byte line end (blank and newline). `head` already holds row
        // 0, so object 1 follows it at once.
        const QByteArray entry = table.mid(head.size() + 20 * (n - 1), 20);
        EXPECT_TRUE(entry.endsWith(" 00000 n \n")) << entry.toStdString();
        const qsizetype at = entry.left(10).toLongLong();
        const QByteArray header = QByteArray::number(n) + " 0 obj\n";
        // Proves that the offset points at the very first byte of the object. An error of one byte
        // in the writer's counting shows up here.
        EXPECT_EQ(file.mid(at, header.size()), header) << "object " << n;
        // The body ends at the first "endobj" after the header and keeps the newline before it,
        // which is why the dictionaries expected in the tests end in "\n".
        const qsizetype end = file.indexOf("endobj\n", at);
        bodies[n] = file.mid(at + header.size(), end - at - header.size());
    }
    // Compares all that is left after the last row, so a wrong number of objects fails as well as
    // a wrong trailer. It also fixes the catalog as object 1 and the document information as
    // object 5.
    EXPECT_EQ(table.mid(head.size() + 20 * objects), "trailer\n<< /Size " + QByteArray::number(objects + 1) +
                                                         " /Root 1 0 R /Info 5 0 R >>\nstartxref\n" +
                                                         QByteArray::number(xref) + "\n%%EOF\n");
    return bodies;
}

// The bytes of a stream object's data, checked against its /Length.
QByteArray StreamData(const QByteArray& body) {
    // 8 is the length of "/Length ". The number runs to the next blank, so the entry must be
    // followed by one, as in "/Length 120 >>".
    const qsizetype lengthAt = body.indexOf("/Length ") + 8;
    const qsizetype length = body.mid(lengthAt, body.indexOf(' ', lengthAt) - lengthAt).toLongLong();
    // Skips the 10 bytes of ">>\nstream\n" to the first byte of data.
    const qsizetype dataAt = body.indexOf(">>\nstream\n") + 10;
    // The rest must be exactly the end marker, so a /Length that is too small or too large by a
    // single byte fails.
    EXPECT_EQ(body.mid(dataAt + length), "\nendstream\n");
    return body.mid(dataAt, length);
}

// Nothing is drawn, yet saving yields one page. Objects 1 to 5 are the catalog, the page tree, the
// two fonts and the document information; the page and its content follow as 6 and 7.
TEST(PdfWriter, EmptyDocumentIsOnePageWithSevenObjects) {
    TKXPdf pdf;
    const auto objects = ReadObjects(SavePdf(pdf), 0, 7);
    EXPECT_EQ(pdf.PageCount(), 1);
    EXPECT_EQ(objects.at(1), "<< /Type /Catalog /Pages 2 0 R >>\n");
    EXPECT_EQ(objects.at(2), "<< /Type /Pages /Kids [6 0 R] /Count 1 >>\n");
    EXPECT_EQ(objects.at(3),
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\n");
    EXPECT_EQ(objects.at(4),
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>\n");
    EXPECT_EQ(objects.at(6), "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << /Font "
                             "<< /F1 3 0 R /F2 4 0 R >> >> /Contents 7 0 R >>\n");
    // Only the footer: the rule and the page number, right-aligned at the right margin.
    const QByteArray footer = StreamData(objects.at(7));
    // The width is measured with the writer's own metrics, so the expected start of the number is
    // the right margin, 595.28 - 42 = 553.28, less that width.
    const float numberWidth = TKXPdf::TextWidth(u"Seite 1 von 1", 7.5f, false);
    EXPECT_EQ(footer, "0.863 0.886 0.925 RG\n0.5 w\n42 44 m 553.28 44 l S\nBT\n0.42 0.447 0.502 rg\n/F1 7.5 "
                      "Tf\n" +
                          QByteArray::fromStdString(TKXPdf::Num(553.28f - numberWidth)) +
                          " 34 Td\n(Seite 1 von 1) Tj\nET\n");
}

// Images come right after the five fixed objects, then each page with its content, then the masks.
// Here that is image 6, pages 7 and 9 with contents 8 and 10, and mask 11.
TEST(PdfWriter, PagesImagesAndMasksAreNumberedInOrderAlsoAfterExistingBytes) {
    TKXPdf pdf;
    // One pixel with alpha 0x80. Being neither absent nor full, the alpha needs a mask object of
    // its own.
    const int masked = pdf.AddRgbaImage(1, 1, QByteArray("\1\2\3\x80", 4));
    pdf.DrawImage(masked, 42, 60, 10, 10);
    // The image above was drawn without a page having been opened, which started page 1. This call
    // therefore opens page 2.
    pdf.NewPage();
    pdf.Text(42, 100, u"zweite Seite"_qs, 10, false, 0);
    const QByteArray prefix = "bytes that were there before\n";
    const QByteArray bytes = SavePdf(pdf, prefix);
    ASSERT_TRUE(bytes.startsWith(prefix));
    // The PDF begins behind the prefix, and its offsets must still count from its own header, not
    // from the start of the device.
    const auto objects = ReadObjects(bytes, prefix.size(), 11);
    EXPECT_EQ(objects.at(2), "<< /Type /Pages /Kids [7 0 R 9 0 R] /Count 2 >>\n");
    EXPECT_TRUE(objects.at(6).startsWith(
        "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace "
        "/DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /SMask 11 0 R /Length "));
    // Both pages list all images of the document, although the second page draws none.
    const QByteArray resources = "/Resources << /Font << /F1 3 0 R /F2 4 0 R >> /XObject << /Im1 6 0 R >> >>";
    EXPECT_TRUE(objects.at(7).contains(resources + " /Contents 8 0 R >>"));
    EXPECT_TRUE(objects.at(9).contains(resources + " /Contents 10 0 R >>"));
    // Callers measure y from the top of the page, PDF from the bottom. The lower edge of the image
    // is therefore 841.89 - 60 - 10 = 771.89.
    EXPECT_TRUE(StreamData(objects.at(8)).startsWith("q\n10 0 0 10 42 771.89 cm\n/Im1 Do\nQ\n"));
    EXPECT_TRUE(StreamData(objects.at(10)).contains("(zweite Seite) Tj"));
    EXPECT_TRUE(StreamData(objects.at(10)).contains("(Seite 2 von 2) Tj"));
    EXPECT_TRUE(objects.at(11).startsWith("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace "
                                          "/DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length "));
}

TEST(PdfWriter, ImageDictionariesFollowTheirKind) {
    TKXPdf pdf;
    // Four components with an Adobe marker: such files hold inverted CMYK values, so the
    // dictionary must turn each channel round with /Decode [1 0 ...].
    const QByteArray cmyk = Jpeg({JpegAdobe(), JpegFrame(0xC0, 8, 3, 2, 4), JpegScan()});
    pdf.AddJpeg(cmyk);
    // A single component gives /DeviceGray, with no /Decode entry.
    pdf.AddJpeg(Jpeg({JpegFrame(0xC2, 8, 3, 2, 1), JpegScan()}));
    // The length is passed explicitly because the last byte is zero and would otherwise end the
    // string. The three pixels differ only in alpha: 0, 255 and 1.
    pdf.AddRgbaImage(1, 1, QByteArray("\1\2\3\0", 4));
    pdf.AddRgbaImage(1, 1, QByteArray("\1\2\3\xFF", 4));
    pdf.AddRgbaImage(1, 1, QByteArray("\1\2\3\1", 4));
    // 5 images, 1 page, masks of images 2 and 4 as objects 13 and 14.
    const auto objects = ReadObjects(SavePdf(pdf), 0, 14);
    EXPECT_TRUE(
        objects.at(6).startsWith("<< /Type /XObject /Subtype /Image /Width 2 /Height 3 /ColorSpace "
                                 "/DeviceCMYK /BitsPerComponent 8 /Filter /DCTDecode /Decode [1 0 1 0 1 0 "
                                 "1 0] /Length "));
    // The JPEG goes into the file as it came in, without being decoded and compressed again.
    EXPECT_EQ(StreamData(objects.at(6)), cmyk); // byte for byte
    EXPECT_TRUE(
        objects.at(7).contains("/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode /Length "));
    // Counted from one, this is /Im3, the pixel with alpha 0. Its mask is the first object after
    // page 11 and content 12, hence 13.
    EXPECT_TRUE(objects.at(8).contains("/FlateDecode /SMask 13 0 R /Length "));
    // A fully opaque picture gets no mask and takes no object number, so the mask of /Im5 is 14
    // and not 15.
    EXPECT_FALSE(objects.at(9).contains("/SMask"));
    EXPECT_TRUE(objects.at(10).contains("/FlateDecode /SMask 14 0 R /Length "));
    // None of the five images was drawn. Adding them is enough to have them written and listed on
    // the page.
    EXPECT_TRUE(
        objects.at(11).contains("/XObject << /Im1 6 0 R /Im2 7 0 R /Im3 8 0 R /Im4 9 0 R /Im5 10 0 R >>"));
}

TEST(PdfWriter, DocumentInformation) {
    const TFixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(14, 30, 5))); // local time
    // Plain ASCII is written as a literal string with parentheses and backslashes escaped. Other
    // text becomes hexadecimal UTF-16 behind the byte order mark FEFF, so "ü" is 00FC and "€" is
    // 20AC. An empty title leaves its key out.
    const struct {
        const char* Name;
        QString Title;
        QByteArray Expected; // the text between the creation date and the end of the dictionary
    } rows[] = {
        {"ASCII title", u"Bericht (2024) \\ A"_qs, " /Title (Bericht \\(2024\\) \\\\ A) /Author (Ute)"},
        {"umlaut and euro", u"Grün €"_qs, " /Title <FEFF0047007200FC006E002020AC> /Author (Ute)"},
        {"empty title", QString(), " /Author (Ute)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TKXPdf pdf;
        pdf.FTitle = row.Title;
        pdf.FAuthor = u"Ute"_qs;
        EXPECT_EQ(ReadObjects(SavePdf(pdf), 0, 7).at(5),
                  "<< /Producer (Karvex 1.0.0 \\(Velteric\\)) /Creator (Karvex 1.0.0 \\(Velteric\\)) "
                  "/CreationDate (D:20240315143005)" +
                      row.Expected + " >>\n");
    }
}

// Five NewPage calls give five pages, so the first call opens page 1 rather than leaving an empty
// one before it. With no images, page n has its content in object 5 + 2n: 7 for page 1, 9 for page
// 2, 11 for page 3.
TEST(PdfWriter, FooterNumbersPagesAndPlacesTheBrand) {
    TKXPdf pdf;
    for (int i = 0; i < 5; ++i)
        pdf.NewPage();
    pdf.FFooterBrand = u"Velteric"_qs;
    // Much wider than the page at 7.5 points, so the text has to be shortened.
    pdf.FFooterLeft = QString(200, u'x');
    const auto objects = ReadObjects(SavePdf(pdf), 0, 15);
    const QByteArray second = StreamData(objects.at(9));
    EXPECT_TRUE(second.contains("(Seite 2 von 5) Tj"));
    // The number reserves at least 50 points; the brand ends 16 points before it.
    const float brandWidth = TKXPdf::TextWidth(u"Velteric", 7.5f, false);
    EXPECT_TRUE(second.contains(TKXPdf::Num(553.28f - 50 - 16 - brandWidth) + " 34 Td\n(Velteric) Tj"));
    // The left text is cut to what remains: 511.28 - 74 - 16 - (brand + 16).
    const QString left = TKXPdf::FitText(pdf.FFooterLeft, 7.5f, false, 511.28f - 74 - 16 - brandWidth - 16);
    // The ellipsis proves that the text really was cut; without it the next check could pass on an
    // uncut one.
    EXPECT_TRUE(left.endsWith(QChar(0x2026)));
    EXPECT_TRUE(second.contains("42 34 Td\n" + TKXPdf::PdfString(left) + " Tj"));

    // The same document is saved again with other footer settings. They take effect because the
    // footer is made while saving and is not part of the drawn pages.
    pdf.FFooterPageFormat.clear();
    const QByteArray unnumbered = StreamData(ReadObjects(SavePdf(pdf), 0, 15).at(7));
    EXPECT_FALSE(unnumbered.contains("Seite"));
    // With no number there is no room to reserve, and the brand moves to the right margin itself.
    EXPECT_TRUE(unnumbered.contains(TKXPdf::Num(553.28f - brandWidth) + " 34 Td\n(Velteric) Tj"));

    // A translated format is filled in order; other percent signs stay text.
    pdf.FFooterPageFormat = u"%s %n %d/%d %d %%"_qs;
    EXPECT_TRUE(StreamData(ReadObjects(SavePdf(pdf), 0, 15).at(11)).contains("(%s %n 3/5 %d %) Tj"));
}

TEST(PdfWriter, SavingTwiceGivesTheSameBytesAndKeepsThePages) {
    TKXPdf pdf;
    pdf.FTitle = u"Fahrzeugakte"_qs;
    pdf.AddRgbaImage(2, 1, QByteArray("\1\2\3\4\5\6\7\10", 8));
    pdf.Text(42, 100, u"Inhalt"_qs, 10, true, 0x0E2A5C);
    // Taken before the first save. If saving appended the footer to the page itself, the content
    // would differ afterwards and a second save would print the footer twice.
    const std::string page = pdf.PageContent(0);
    const QByteArray first = SavePdf(pdf);
    EXPECT_EQ(pdf.PageContent(0), page);
    EXPECT_EQ(SavePdf(pdf), first);
    pdf.Text(42, 120, u"mehr"_qs, 10, false, 0); // the document stays open for drawing
    // The text went onto the page that was already there; saving neither closed it nor opened a
    // new one.
    EXPECT_EQ(pdf.PageCount(), 1);
}

TEST(PdfWriter, SaveToFileWritesTheStreamBytes) {
    TTempDir dir;
    TKXPdf pdf;
    pdf.Text(42, 100, u"Datei"_qs, 10, false, 0);
    const QString path = dir.File(u"Fahrzeugakte_Golf_2024-03-15.pdf"_qs);
    pdf.SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), SavePdf(pdf));
    // The folder "fehlt" does not exist. The writer does not create it but raises the report
    // error.
    EXPECT_THROW(pdf.SaveToFile(dir.File(u"fehlt/bericht.pdf"_qs)), EKXReport);
}

TEST(PdfWriter, DeviceThatRefusesBytesRaises) {
    TKXPdf pdf;
    QByteArray bytes;
    // QIODevice::write returns -1 on a device opened for reading only. It throws nothing itself,
    // so the writer has to look at the result and raise the error.
    QBuffer readOnly(&bytes);
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_THROW(pdf.SaveToStream(readOnly), EKXReport);
}

TEST(PdfWriter, FailedSaveLeavesTheEarlierFileUntouched) {
    TTempDir dir;
    const QString path = dir.File(u"bericht.pdf"_qs);
    TKXPdf earlier;
    earlier.Text(42, 100, u"alt"_qs, 10, false, 0);
    earlier.SaveToFile(path);
    const QByteArray before = SavePdf(earlier);

    TKXPdf bigger;
    // 200 x 200 pixels of 4 bytes are 160,000 bytes, filled below as 40,000 numbers of 32 bits.
    // The fixed seed gives the same noise in each run.
    QByteArray noise(200 * 200 * 4, Qt::Uninitialized);
    QRandomGenerator random(34);
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4); // does not compress
    ASSERT_GE(bigger.AddRgbaImage(200, 200, noise), 0);
    // Makes sure the file really is larger than the limit set below; otherwise the save would
    // succeed and the test would prove nothing.
    ASSERT_GT(SavePdf(bigger).size(), 100 * 1024);
    {
        // The block bounds the lifetime of the limit, so it no longer applies when the file is
        // read back.
        const TFileSizeLimit limit(32 * 1024);
        EXPECT_THROW(bigger.SaveToFile(path), EKXReport);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // Hidden files are listed too, so a temporary file left behind by the failed save would be
    // found.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"bericht.pdf"_qs});
}

// A report-like document: several pages through a table, German text, masked pictures and a JPEG.
void DrawSample(TKXPdf& pdf) {
    pdf.FTitle = u"Fahrzeugakte – Grüner Golf („Alltag“)"_qs;
    pdf.FAuthor = u"Jörg Müller"_qs;
    pdf.FSubject = u"Kosten 2024 in €"_qs;
    pdf.FFooterLeft = u"Fahrzeugakte · Grüner Golf"_qs;
    pdf.FFooterBrand = u"Karvex"_qs;
    // Set before the first NewPage, so that page can have the heading as well. It moves FY down by
    // 30, which leaves 10 points between the line at FY + 20 and whatever is drawn next.
    pdf.FOnPageHeader = [](TKXPdf& doc) {
        doc.Text(doc.FMarginLeft, doc.FY + 12, u"Fahrzeugakte"_qs, 14, true, 0x0E2A5C);
        doc.Line(doc.FMarginLeft, doc.FY + 20, 553.28f, doc.FY + 20, 1, 0xF7941D);
        doc.FY += 30;
    };
    const int disc = pdf.AddRgbaImage(48, 48, DiscRgba(48));
    const int photo = pdf.AddJpeg(GradientJpeg(160, 120));
    pdf.NewPage();
    pdf.DrawImageFit(photo, 42, pdf.FY, 160, 90, true, 8);
    pdf.DrawImage(disc, 220, pdf.FY, 24, 24);
    pdf.Text(260, pdf.FY + 16, u"Preis: 1,89 € – „Super E10“, Ölwechsel, Größe, Übersicht"_qs, 10, false,
             0x142039);
    pdf.Pill(260, pdf.FY + 40, u"TÜV fällig"_qs, 7.5f, 0xFFF2DF, 0x8A4500, true);
    pdf.Rect(260, pdf.FY + 55, 120, 30, 0xE8EEF8, 0x1D4489, 6, 0.75f);
    pdf.FY += 100;
    // Paragraph returns the height it used, and the caller moves FY on by it. The text holds "≥"
    // and "≈", which the WinAnsi encoding of the fonts lacks.
    pdf.FY += pdf.Paragraph(
        42, pdf.FY, 300,
        u"Notiz: Reifen gewechselt, Luftdruck geprüft.\nNächster Termin ≥ 15 000 km – ≈ März."_qs, 9, false,
        0x56627A, 1.4f);
    pdf.BeginTable({TKXPdfColumn::Make(u"Datum"_qs, 70, paLeft), TKXPdfColumn::Make(u"Notiz"_qs, 0, paLeft),
                    TKXPdfColumn::Make(u"Betrag"_qs, 80, paRight)},
                   8, 16, true);
    // 120 rows carry the table over several pages. The days run from 01 to 28 and start again, so
    // each date is valid, and the amounts go from 40,50 € to 159,50 €.
    for (int i = 0; i < 120; ++i) {
        pdf.TableRow({QStringLiteral("%1.03.2024").arg(i % 28 + 1, 2, 10, QChar(u'0')),
                      u"Tankfüllung Super – Station „Nord“ mit einer langen Bemerkung zum Kilometerstand"_qs,
                      QStringLiteral("%1,50 €").arg(40 + i)});
        // Uses the disc a second time from within the table, so pdfimages has to list the one
        // image twice.
        if (i == 60)
            pdf.DrawImage(disc, pdf.ColumnX(2) + 4, pdf.FY - 14, 12, 12);
    }
    pdf.EndTable();
}

// A figure of lone characters ("0 l") reads with its blank in text extraction, as the same figure with
// more digits ("1.200 l") always did; both end on the right edge they were measured to, and a
// left-aligned one starts on its left edge.
TEST(PdfWriter, LoneCharactersReadApartInTextExtraction) {
    TTempDir dir;
    TKXPdf pdf;
    const float right = 300;
    float y = 100;
    // The percent figure is set in bold, the others in regular, so both fonts are covered. The
    // rows are 17 points apart, which puts the left-aligned text after the loop at y = 168.
    for (const QString& text : {u"Tankstelle"_qs, u"0 l"_qs, u"1.200 l"_qs, u"5 %"_qs}) {
        pdf.Text(right, y, text, 8.5f, text == u"5 %"_qs, 0x000000, paRight);
        y += 17;
    }
    pdf.Text(40, y, u"0 l"_qs, 8.5f, false, 0x000000);
    const QString path = dir.File(u"lone.pdf"_qs);
    pdf.SaveToFile(path);
    // Read in both modes, since pdftotext places words and blanks differently with -layout.
    for (const QStringList& mode : {QStringList{}, QStringList{u"-layout"_qs}}) {
        const TToolRun text =
            RunTool(u"pdftotext"_qs, mode + QStringList{u"-enc"_qs, u"UTF-8"_qs, path, u"-"_qs});
        EXPECT_EQ(text.ExitCode, 0);
        QStringList lines;
        for (const QString& line : text.Output.split(u'\n'))
            if (!line.trimmed().isEmpty() && line != u"\f"_qs)
                lines << line.trimmed();
        // The page's footer comes last.
        EXPECT_EQ(lines.mid(0, 5),
                  (QStringList{u"Tankstelle"_qs, u"0 l"_qs, u"1.200 l"_qs, u"5 %"_qs, u"0 l"_qs}))
            << text.Output.toStdString();
    }
    // Where each text ends: the right-aligned ones on one edge, whatever their blanks.
    const TToolRun boxes = RunTool(u"pdftotext"_qs, {u"-bbox"_qs, path, u"-"_qs});
    const QRegularExpression word(u"xMin=\"([0-9.]+)\"[^>]*xMax=\"([0-9.]+)\"[^>]*>([^<]+)</word>"_qs);
    std::map<QString, double> ends;
    // Stays at -1 if the "0" is not found as a word of its own, and the last check then fails.
    double leftStart = -1;
    for (auto it = word.globalMatch(boxes.Output); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The left-aligned text starts at 40 and is far too short to reach 100, so the right edge
        // alone tells the columns apart.
        if (m.captured(2).toDouble() > 100) // the right-aligned column
            ends[m.captured(3)] = m.captured(2).toDouble();
        else if (m.captured(3) == u"0"_qs)
            leftStart = m.captured(1).toDouble();
    }
    for (const QString& last : {u"Tankstelle"_qs, u"l"_qs, u"%"_qs})
        EXPECT_NEAR(ends[last], right, 0.05) << last.toStdString();
    EXPECT_NEAR(leftStart, 40, 0.05);
}

TEST(PdfWriter, PopplerAndQpdfReadTheFile) {
    // Fixes the creation date that pdfinfo is expected to show below.
    const TFixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(14, 30, 5)));
    TTempDir dir;
    TKXPdf pdf;
    DrawSample(pdf);
    const QString path = dir.File(u"sample.pdf"_qs);
    pdf.SaveToFile(path);
    const int pages = pdf.PageCount();
    // Fewer pages would leave the page breaks of the table and the repeated footer untested.
    ASSERT_GE(pages, 3);

    const TToolRun check = RunTool(u"qpdf"_qs, {u"--check"_qs, path});
    EXPECT_EQ(check.ExitCode, 0) << check.Output.toStdString();
    EXPECT_TRUE(check.Output.contains(u"No syntax or stream encoding errors found"_qs))
        << check.Output.toStdString();

    const TToolRun info = RunTool(u"pdfinfo"_qs, {u"-isodates"_qs, u"-enc"_qs, u"UTF-8"_qs, path});
    EXPECT_EQ(info.ExitCode, 0) << info.Output.toStdString();
    EXPECT_TRUE(info.Output.contains(u"Title:           Fahrzeugakte – Grüner Golf („Alltag“)\n"_qs))
        << info.Output.toStdString();
    EXPECT_TRUE(info.Output.contains(u"Author:          Jörg Müller\n"_qs));
    EXPECT_TRUE(info.Output.contains(QStringLiteral("Pages:           %1\n").arg(pages)));
    EXPECT_TRUE(info.Output.contains(u"Page size:       595.28 x 841.89 pts (A4)"_qs));
    EXPECT_TRUE(info.Output.contains(u"CreationDate:    2024-03-15T14:30:05"_qs))
        << info.Output.toStdString();
    EXPECT_TRUE(info.Output.contains(u"PDF version:     1.4"_qs));

    const TToolRun fonts = RunTool(u"pdffonts"_qs, {path});
    EXPECT_EQ(fonts.ExitCode, 0);
    for (const char* name : {"Helvetica", "Helvetica-Bold"}) {
        // The leading newline and the blanks after the name keep "Helvetica" from matching the row
        // of "Helvetica-Bold". The three "no" say that the font is not embedded, not a subset and
        // has no Unicode map.
        const QRegularExpression row(
            QStringLiteral("\\n%1 +Type 1 +WinAnsi +no +no +no ").arg(QLatin1String(name)));
        EXPECT_TRUE(row.match(fonts.Output).hasMatch()) << name << "\n" << fonts.Output.toStdString();
    }

    const TToolRun text = RunTool(u"pdftotext"_qs, {u"-enc"_qs, u"UTF-8"_qs, path, u"-"_qs});
    EXPECT_EQ(text.ExitCode, 0);
    EXPECT_TRUE(text.Output.contains(u"Preis: 1,89 € – „Super E10“, Ölwechsel, Größe, Übersicht"_qs))
        << text.Output.toStdString();
    // Accepts the two signs either as they are or replaced by ">" and "~".
    EXPECT_TRUE(text.Output.contains(u"Nächster Termin ≥ 15 000 km"_qs) ||
                text.Output.contains(u"Nächster Termin > 15 000 km – ~ März."_qs));
    // pdftotext ends each page with a form feed, so page p is entry p - 1. value() returns an
    // empty text for a page that is not there, which fails the check instead of crashing.
    const QStringList pageTexts = text.Output.split(u'\f');
    for (int p = 1; p <= pages; ++p) {
        EXPECT_TRUE(pageTexts.value(p - 1).contains(QStringLiteral("Seite %1 von %2").arg(p).arg(pages)))
            << p;
        EXPECT_TRUE(pageTexts.value(p - 1).contains(u"Fahrzeugakte · Grüner Golf"_qs)) << p;
    }

    const TToolRun images = RunTool(u"pdfimages"_qs, {u"-list"_qs, path});
    EXPECT_EQ(images.ExitCode, 0);
    QStringList kinds;
    // The first two lines are the column titles and a rule. In the rows below, column 2 is the
    // type and column 8 the encoding, both counted from zero.
    for (const QString& line : images.Output.split(u'\n').mid(2))
        if (!line.trimmed().isEmpty())
            kinds << line.simplified().section(u' ', 2, 2) + u' ' + line.simplified().section(u' ', 8, 8);
    // Page 1: the photo (JPEG), the disc with its mask; the disc again in the table with its mask.
    EXPECT_EQ(kinds, (QStringList{u"image jpeg"_qs, u"image image"_qs, u"smask image"_qs, u"image image"_qs,
                                  u"smask image"_qs}))
        << images.Output.toStdString();

    // The pictures go to files named after the last argument, so any output of the tool itself is
    // a complaint about the PDF.
    const TToolRun render =
        RunTool(u"pdftoppm"_qs, {u"-r"_qs, u"30"_qs, u"-png"_qs, path, dir.File(u"page"_qs)});
    EXPECT_EQ(render.ExitCode, 0);
    EXPECT_EQ(render.Output, QString()) << render.Output.toStdString(); // no syntax errors or warnings
}

} // namespace
} // namespace kx
