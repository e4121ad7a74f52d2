#pragma once
// KX.Pdf: the program's own PDF writer. A document collects A4 pages of content operators (text in
// Helvetica and Helvetica-Bold, lines, rectangles, pills, tables, images) and writes a PDF 1.4 file.

#include "core/Errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QIODevice;

namespace kx {

// Failures of the reports: the PDF writer's file output, and the reports built on it.
class EKXReport : public EKXError {
public:
    using EKXError::EKXError;
};

// A colour 0xRRGGBB; every value from 0x1000000 up means "no colour".
using TKXPdfColor = std::uint32_t;
inline constexpr TKXPdfColor PdfNoColor = 0xFF000000;

// How a text stands to its x: starts there, ends there, or is centred on it.
enum TKXPdfAlign { paLeft, paRight, paCenter };

class TKXPdf;
// Called each time a page starts (the reports draw their running page header with it).
using TKXPdfPageEvent = std::function<void(TKXPdf&)>;

// One table column.
struct TKXPdfColumn {
    QString Title;   // header text; empty for none
    float Width = 0; // points; 0 or less shares the rest of the table width
    TKXPdfAlign Align = paLeft;

    static TKXPdfColumn Make(const QString& title, float width, TKXPdfAlign align) {
        return {title, width, align};
    }
};

// The facts of one image (JPEG or compressed pixels).
struct TKXJpegInfo {
    int Width = 0;
    int Height = 0;
    int Components = 0; // 1 gray, 3 RGB/YCbCr, 4 CMYK
    int Bits = 0;       // 8 for every accepted image
    bool Adobe = false; // an Adobe APP14 segment precedes the frame (CMYK stored inverted)
    bool Progressive = false;
};

// A PDF document under construction. Lengths are points; drawing coordinates start at the top left
// corner of the A4 portrait page with y growing downward (a text's y is its baseline, a rectangle's
// its top edge). Owns its pages and image data; built and saved on one thread. Drawing never fails:
// a character outside WinAnsiEncoding is drawn and measured as "?", refused images give -1.
class TKXPdf {
public:
    static constexpr float KPageWidth = 595.28f;
    static constexpr float KPageHeight = 841.89f;

    TKXPdf();
    TKXPdf(const TKXPdf&) = delete; // the current page points into the document's own pages
    TKXPdf& operator=(const TKXPdf&) = delete;

    // Pages and the flowing cursor.
    void NewPage(); // runs the page event and repeats the header of an open table
    int PageCount() const { return int(FPages.size()); }
    float ContentWidth() const { return KPageWidth - FMarginLeft - FMarginRight; }
    float ContentBottom() const { return KPageHeight - FMarginBottom; }
    // Starts a new page (and answers true) when there is none yet or FY + height passes ContentBottom;
    // exactly reaching the bottom still fits. Never moves the cursor by itself.
    bool EnsureSpace(float height);
    // The content operators of page `page` (0-based) as written so far, without the footer.
    const std::string& PageContent(int page) const { return FPages.at(std::size_t(page)); }

    // Drawing primitives. Colours are 0xRRGGBB; PdfNoColor (any value >= 0x1000000) means none.
    void Text(float x, float y, const QString& s, float size, bool bold, TKXPdfColor color,
              TKXPdfAlign align = paLeft);
    void Line(float x1, float y1, float x2, float y2, float width, TKXPdfColor color);
    void Rect(float x, float y, float w, float h, TKXPdfColor fill, TKXPdfColor stroke, float radius = 0,
              float lineWidth = 0.5f);
    // A fully rounded label whose text baseline is y; returns its width.
    float Pill(float x, float y, const QString& s, float size, TKXPdfColor fill, TKXPdfColor textColor,
               bool bold);

    // Text fitting and layout. A text fits a width when it is at most 0.01 point wider.
    // Cuts s with an ellipsis (never after a blank) so it fits; empty when not even "…" fits.
    static QString FitText(const QString& s, float size, bool bold, float maxWidth);
    // Breaks s into lines at blanks and line feeds; a word wider than the line stands alone, cut.
    static QStringList WrapText(const QString& s, float size, bool bold, float width);
    // Breaks s into lines like WrapText but keeps every character: a word wider than the line goes on
    // over the next lines, broken between characters (a surrogate pair stays whole). Only a single
    // character wider than the line is cut.
    static QStringList WrapWhole(const QString& s, float size, bool bold, float width);
    // The lines a box of width shows of s: s itself when it fits, else WrapWhole's lines (at least one).
    static QStringList BoxLines(const QString& s, float size, bool bold, float width);
    void TextBox(float x, float y, float width, const QString& s, float size, bool bold, TKXPdfColor color,
                 TKXPdfAlign align = paLeft);
    // Draws the wrapped lines from baseline y on; returns the height used. Neither breaks pages nor
    // moves FY.
    float Paragraph(float x, float y, float width, const QString& s, float size, bool bold, TKXPdfColor color,
                    float leading);

    // Tables: BeginTable, rows, EndTable; one table at a time. Rows break pages and repeat the header.
    // A cell or title too wide for its column wraps (BoxLines), and its row or the header grows by
    // KLineStep font sizes per further line; nothing is cut.
    void BeginTable(const std::vector<TKXPdfColumn>& cols, float size, float rowHeight, bool drawHeader);
    void TableRow(const QStringList& values, bool bold = false, TKXPdfColor fill = PdfNoColor,
                  TKXPdfColor color = PdfNoColor);
    void TableRowColored(const QStringList& values, const std::vector<TKXPdfColor>& colors, bool bold,
                         TKXPdfColor fill);
    void EndTable();
    float ColumnX(int index) const;     // FMarginLeft for an invalid index
    float ColumnWidth(int index) const; // 0 for an invalid index
    // The height the open table's row of values takes: the row height, or more where a cell wraps.
    float TableRowHeight(const QStringList& values, bool bold) const;
    // The distance between the baselines of wrapped lines, in font sizes.
    static constexpr float KLineStep = 1.2f;

    // Images. The add operations answer the new index or -1 (refused) and never throw.
    // Walks the JPEG markers up to the frame header; true for 8-bit data with 1, 3 or 4 components.
    // Reads only within data.
    static bool ReadJpegInfo(QByteArrayView data, TKXJpegInfo& info);
    int AddJpeg(QByteArrayView data);
    int AddJpegFile(const QString& fileName);
    // zData (and the optional alpha) are zlib streams of 8-bit samples, rows top down, no filter bytes.
    int AddFlateImage(int width, int height, int components, QByteArrayView zData, QByteArrayView zAlpha);
    // rgba holds at least width x height x 4 bytes; an image with any alpha below 255 gets a soft mask.
    int AddRgbaImage(int width, int height, QByteArrayView rgba);
    int ImageCount() const { return int(FImages.size()); }
    const TKXJpegInfo& ImageInfo(int index) const { return FImageInfos.at(std::size_t(index)); }
    bool ImageHasAlpha(int index) const;
    // Stretches image `index` into the box; an invalid index or an empty box draws nothing.
    void DrawImage(int index, float x, float y, float w, float h);
    // Centres the image in the box keeping its aspect: wholly inside, or (cover) filling the box
    // clipped to it, with rounded corners when radius > 0.
    void DrawImageFit(int index, float x, float y, float w, float h, bool cover, float radius = 0);

    // Writes the PDF 1.4 file at the device's current position (offsets count from there), adding the
    // footer to every page and one empty page when there is none. Deterministic: the same document gives
    // the same bytes. Throws EKXReport when the device refuses bytes; the output is then incomplete.
    void SaveToStream(QIODevice& out);
    // Writes a temporary file beside fileName and renames it over fileName only when complete; on
    // failure throws EKXReport and an earlier file stays as it was.
    void SaveToFile(const QString& fileName);

    // Operand and text encoding helpers.
    static float TextWidth(QStringView s, float size, bool bold);
    // Where a text measured to start at left starts when drawn extra points wider than measured (the
    // wider blanks of lone characters): a left-aligned text keeps its left edge, a right-aligned one its
    // right edge, a centred one its centre.
    static float DrawnLeft(float left, float extra, TKXPdfAlign align);
    static std::uint8_t WinAnsiByte(char16_t c);
    // WinAnsi bytes of s without line feeds, carriage returns and low surrogates.
    static std::string EncodeWinAnsi(QStringView s);
    static std::string PdfString(QStringView s); // a PDF literal string "(...)"
    static std::string Num(float v);             // "0.###", "." as separator; |v| < 0.0005 gives 0
    static void AppendPdfString(std::string& out, QStringView s); // PdfString appended to out
    static void AppendNum(std::string& out, float v);             // Num appended to out

    // Settings the reports set directly after construction.
    float FY = 0; // top of the next block of a flowing layout
    float FMarginLeft = 42;
    float FMarginRight = 42;
    float FMarginTop = 50;
    float FMarginBottom = 56;
    QString FTitle;
    QString FAuthor;
    QString FSubject;
    QString FCreator = QStringLiteral("Karvex 1.0.0 (Velteric)");
    QString FProducer = QStringLiteral("Karvex 1.0.0 (Velteric)");
    QDateTime FCreationDate; // local time; the program clock at construction
    TKXPdfPageEvent FOnPageHeader;
    QString FFooterLeft;
    QString FFooterPageFormat; // "Seite %d von %d": page number and count; empty: no page number
    QString FFooterBrand;
    TKXPdfColor FFooterColor = 0x6B7280;
    TKXPdfColor FFooterLineColor = 0xDCE2EC;
    TKXPdfColor FFooterBrandColor = 0x8A94A6;
    TKXPdfColor FHeaderFill = 0x0E2A5C;
    TKXPdfColor FHeaderText = 0xFFFFFF;
    TKXPdfColor FStripeFill = 0xF4F6FA;
    TKXPdfColor FTextColor = 0x142039;
    TKXPdfColor FLineColor = 0xDCE2EC;

private:
    static float PdfY(float y) { return KPageHeight - y; }
    void Emit(std::string_view line);
    std::string& Page(); // the content of the current page; starts the first page
    void SetFillColor(TKXPdfColor color);
    void SetStrokeColor(TKXPdfColor color);
    void RectPath(float x, float y, float w, float h, float radius);
    // Draws s (not empty) measured to start at x; align is the edge it keeps when drawn wider than
    // measured (DrawnLeft).
    void TextFrom(float x, float y, QStringView s, float size, bool bold, TKXPdfColor color,
                  TKXPdfAlign align);
    void DrawTableHeader();
    // A table cell's lines; Units is the width of its text in thousandths when it stands whole on one
    // line, -1 when it wraps.
    // A cell that fits its column is Whole, Units wide; a wrapped one has its Lines and Units -1.
    struct TCellLines {
        QStringList Lines;
        int Units = -1;
        QString Whole;
        qsizetype Count() const { return Units >= 0 ? 1 : Lines.size(); }
    };
    // The lines of each cell of values in the open table, at size.
    std::vector<TCellLines> CellLines(const QStringList& values, float size, bool bold) const;
    // Draws the cells' lines, each cell's block centred in the band from top of height h.
    void DrawCells(const std::vector<TCellLines>& cells, float top, float h, float size, bool bold,
                   const std::vector<TKXPdfColor>& colors, TKXPdfColor fallback);
    // The number of lines of the cell that has most; 1 for none.
    static qsizetype MostLines(const std::vector<TCellLines>& cells);
    // The width of s in thousandths, measured once per distinct text and weight of this document.
    int CachedUnits(const QString& s, bool bold) const;
    // A table row whose cells take their colour from colors, else textColor.
    void Row(const QStringList& values, const std::vector<TKXPdfColor>& colors, TKXPdfColor textColor,
             bool bold, TKXPdfColor fill);
    std::string FooterContent(int page, int count);
    void DrawFooter(int page, int count);
    int AddImage(QByteArray data, const TKXJpegInfo& info, bool flate, QByteArray alpha);

    std::deque<std::string> FPages; // content operators per page (stable addresses)
    std::string* FCur = nullptr;    // the last page, or the footer being drawn while saving

    std::vector<TKXPdfColumn> FCols; // open table, with final widths
    std::vector<float> FColX;
    bool FInTable = false;
    int FRowIndex = 0;
    float FTableX = 0;
    float FTableW = 0;
    float FTableSize = 0;
    float FRowHeight = 0;
    // Widths of the table cells' texts by weight (regular, bold): a report repeats dates, kinds and
    // amounts over thousands of rows, and a row is measured for its height and again to be drawn.
    mutable QHash<QString, int> FCellUnits[2];

    std::vector<QByteArray> FImages; // JPEG file bytes or zlib-compressed pixels
    std::vector<TKXJpegInfo> FImageInfos;
    std::vector<bool> FImageFlate;
    std::vector<QByteArray> FImageAlpha; // zlib-compressed alpha, empty when none
};

} // namespace kx
