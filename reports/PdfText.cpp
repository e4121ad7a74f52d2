// Text fitting, wrapping, text boxes, paragraphs and the table engine of the PDF writer.
#include "reports/Pdf.h"

#include "reports/PdfShared.h"

#include <algorithm>

namespace kx {

namespace {

// Widths are compared with a tolerance of a hundredth of a point.
bool Fits(int thousandths, float size, float maxWidth) {
    return pdf::Points(thousandths, size) <= maxWidth + 0.01f;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsPlain(char16_t c) {
    return c > 0x20 && !(c >= 0xD800 && c <= 0xDFFF);
}

} // namespace

// The cut text is the first of the shortened candidates (one code unit less, a surrogate pair whole,
// trailing blanks and controls off) that fits with the ellipsis. Widths never shrink as a text grows, so
// that is the first candidate no longer than `fitting`, the longest prefix that fits with the ellipsis.
// One measuring pass goes up to where the text stops fitting. The walk over the candidates needs no
// measuring and starts near `fitting`: every prefix ending in a plain character (above U+0020, not a
// surrogate) is a candidate of the walk from the whole text, so the walk may start there. The results
// are those of measuring every candidate.
QString TKXPdf::FitText(const QString& s, float size, bool bold, float maxWidth) {
    const int ellipsis = pdf::UnitWidth(pdf::KEllipsis, bold);
    const qsizetype n = s.size();
    qsizetype fitting = Fits(ellipsis, size, maxWidth) ? 0 : -1;
    int width = 0;
    qsizetype measured = 0;
    for (; measured < n; ++measured) {
        width += pdf::UnitWidth(s[measured].unicode(), bold);
        if (!Fits(width, size, maxWidth))
            break;
        if (Fits(width + ellipsis, size, maxWidth))
            fitting = measured + 1;
    }
    if (measured == n)
        return s;
    qsizetype len = n;
    for (qsizetype p = std::max<qsizetype>(fitting + 1, 1); p < n; ++p)
        if (IsPlain(s[p - 1].unicode())) {
            len = p;
            break;
        }
    for (;;) {
        if (len == 0)
            return fitting >= 0 ? QString(QChar(pdf::KEllipsis)) : QString();
        --len;
        if (len > 0 && IsHighSurrogate(s[len - 1].unicode()))
            --len;
        while (len > 0 && s[len - 1].unicode() <= 0x20)
            --len;
        if (len <= fitting)
            return s.left(len) + QChar(pdf::KEllipsis);
    }
}

namespace {

// The line being filled while breaking a paragraph, and its width in thousandths.
struct TLine {
    QString Text;
    int Width = 0;

    // Appends word behind a blank (none at the start); width: the line's width with it.
    void Add(QStringView word, int width) {
        if (!Text.isEmpty())
            Text += u' ';
        Text += word;
        Width = width;
    }
};

// Breaks s into lines: carriage returns dropped, a line feed ends a paragraph and each paragraph its
// last line. place(lines, line, word, wordWidth, joined) puts each word of a paragraph, where joined is
// the line's width with the word added behind a blank (or the word's alone on an empty line).
template <typename PlaceWord>
QStringList BreakLines(const QString& s, bool bold, PlaceWord place) {
    QStringList lines;
    QString text = s;
    text.remove(QChar(u'\r'));
    if (text.isEmpty())
        return lines;
    const int blank = pdf::UnitWidth(u' ', bold);
    for (const QStringView paragraph : QStringView(text).split(u'\n')) {
        TLine line;
        for (const QStringView word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const int wordWidth = pdf::UnitsWidth(word, bold);
            place(lines, line, word, wordWidth,
                  line.Text.isEmpty() ? wordWidth : line.Width + blank + wordWidth);
        }
        lines.append(line.Text);
    }
    return lines;
}

// The length of the longest start of s that fits width, but at least one character (a surrogate
// pair whole), so that breaking a word always moves on.
qsizetype FittingPrefix(QStringView s, float size, bool bold, float width) {
    int sum = 0;
    qsizetype n = 0;
    while (n < s.size()) {
        const qsizetype step = IsHighSurrogate(s[n].unicode()) && n + 1 < s.size() ? 2 : 1;
        sum += pdf::UnitsWidth(s.mid(n, step), bold);
        if (n > 0 && !Fits(sum, size, width))
            break;
        n += step;
    }
    return n;
}

} // namespace

QStringList TKXPdf::WrapText(const QString& s, float size, bool bold, float width) {
    const auto place = [&](QStringList& lines, TLine& line, QStringView word, int wordWidth, int joined) {
        if (!line.Text.isEmpty() && !Fits(joined, size, width)) {
            lines.append(line.Text);
            line = {word.toString(), wordWidth};
        } else {
            line.Add(word, joined);
        }
        if (!Fits(line.Width, size, width)) {
            line.Text = FitText(line.Text, size, bold, width);
            line.Width = pdf::UnitsWidth(line.Text, bold);
        }
    };
    return BreakLines(s, bold, place);
}

QStringList TKXPdf::WrapWhole(const QString& s, float size, bool bold, float width) {
    const auto place = [&](QStringList& lines, TLine& line, QStringView word, int wordWidth, int joined) {
        if (Fits(joined, size, width)) {
            line.Add(word, joined);
            return;
        }
        if (!line.Text.isEmpty())
            lines.append(line.Text);
        // The word starts a line of its own and goes on over as many lines as it needs.
        while (!Fits(wordWidth, size, width)) {
            const qsizetype cut = FittingPrefix(word, size, bold, width);
            if (cut >= word.size())
                break;
            lines.append(word.left(cut).toString());
            word = word.mid(cut);
            wordWidth = pdf::UnitsWidth(word, bold);
        }
        line = {word.toString(), wordWidth};
    };
    return BreakLines(s, bold, place);
}

QStringList TKXPdf::BoxLines(const QString& s, float size, bool bold, float width) {
    if (Fits(pdf::UnitsWidth(s, bold), size, width))
        return {s};
    const QStringList lines = WrapWhole(s, size, bold, width);
    return lines.isEmpty() ? QStringList{s} : lines;
}

void TKXPdf::TextBox(float x, float y, float width, const QString& s, float size, bool bold,
                     TKXPdfColor color, TKXPdfAlign align) {
    const QString fitted = FitText(s, size, bold, width);
    if (align == paRight)
        Text(x + width, y, fitted, size, bold, color, paRight);
    else if (align == paCenter)
        Text(x + width / 2, y, fitted, size, bold, color, paCenter);
    else
        Text(x, y, fitted, size, bold, color, paLeft);
}

float TKXPdf::Paragraph(float x, float y, float width, const QString& s, float size, bool bold,
                        TKXPdfColor color, float leading) {
    const QStringList lines = WrapText(s, size, bold, width);
    for (int i = 0; i < lines.size(); ++i)
        Text(x, y + float(i) * size * leading, lines[i], size, bold, color, paLeft);
    return float(lines.size()) * size * leading;
}

void TKXPdf::BeginTable(const std::vector<TKXPdfColumn>& cols, float size, float rowHeight, bool drawHeader) {
    FCols = cols;
    float fixed = 0;
    int automatic = 0;
    for (const TKXPdfColumn& col : FCols) {
        if (col.Width > 0)
            fixed += col.Width;
        else
            ++automatic;
    }
    FTableX = FMarginLeft;
    FTableW = ContentWidth();
    // Fixed widths are never scaled: fixed columns wider than the page run past the right margin.
    const float share = automatic > 0 ? std::max(20.0f, (FTableW - fixed) / float(automatic)) : 0.0f;
    FColX.clear();
    float edge = FTableX;
    for (TKXPdfColumn& col : FCols) {
        if (col.Width <= 0)
            col.Width = share;
        FColX.push_back(edge);
        edge += col.Width;
    }
    FTableSize = size;
    FRowHeight = rowHeight;
    FRowIndex = 0;
    FInTable = true;
    // Room for the header and two rows; a new page draws the header itself.
    if (drawHeader && !EnsureSpace(rowHeight * 3 + 2))
        DrawTableHeader();
}

int TKXPdf::CachedUnits(const QString& s, bool bold) const {
    QHash<QString, int>& units = FCellUnits[bold ? 1 : 0];
    const auto found = units.constFind(s);
    if (found != units.constEnd())
        return *found;
    const int width = pdf::UnitsWidth(s, bold);
    units.insert(s, width);
    return width;
}

std::vector<TKXPdf::TCellLines> TKXPdf::CellLines(const QStringList& values, float size, bool bold) const {
    const std::size_t count = std::min(std::size_t(values.size()), FCols.size());
    std::vector<TCellLines> cells;
    cells.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const QString& value = values[qsizetype(i)];
        const float width = FCols[i].Width - 10;
        const int units = CachedUnits(value, bold);
        if (Fits(units, size, width))
            cells.push_back({{}, units, value});
        else
            cells.push_back({BoxLines(value, size, bold, width), -1, {}});
    }
    return cells;
}

qsizetype TKXPdf::MostLines(const std::vector<TCellLines>& cells) {
    qsizetype most = 1;
    for (const TCellLines& cell : cells)
        most = std::max(most, cell.Count());
    return most;
}

void TKXPdf::DrawCells(const std::vector<TCellLines>& cells, float top, float h, float size, bool bold,
                       const std::vector<TKXPdfColor>& colors, TKXPdfColor fallback) {
    const float step = KLineStep * size;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const TKXPdfColor color = i < colors.size() && pdf::HasColor(colors[i]) ? colors[i] : fallback;
        const QStringList& lines = cells[i].Lines;
        const float x = FColX[i] + 5;
        const float width = FCols[i].Width - 10;
        // One line sits where a row of the plain height puts it; more lines are centred around that.
        const float first = top + h / 2 + 0.35f * FTableSize - float(cells[i].Count() - 1) * step / 2;
        if (cells[i].Units >= 0) {
            // A whole text measured by CellLines: drawn where TextBox would put it, without measuring again.
            const QString& whole = cells[i].Whole;
            if (whole.isEmpty())
                continue;
            const float textWidth = pdf::Points(cells[i].Units, size);
            const float left = FCols[i].Align == paRight    ? x + width - textWidth
                               : FCols[i].Align == paCenter ? x + width / 2 - textWidth / 2
                                                            : x;
            TextFrom(left, first, whole, size, bold, color, FCols[i].Align);
            continue;
        }
        for (qsizetype k = 0; k < lines.size(); ++k)
            TextBox(x, first + float(k) * step, width, lines[k], size, bold, color, FCols[i].Align);
    }
}

void TKXPdf::DrawTableHeader() {
    QStringList titles;
    for (const TKXPdfColumn& col : FCols)
        titles << col.Title;
    if (std::all_of(titles.begin(), titles.end(), [](const QString& title) { return title.isEmpty(); }))
        return;
    const float size = FTableSize - 0.5f;
    const std::vector<TCellLines> lines = CellLines(titles, size, true);
    const float h = FRowHeight + 2 + float(MostLines(lines) - 1) * KLineStep * size;
    Rect(FTableX, FY, FTableW, h, FHeaderFill, PdfNoColor, 3, 0.5f);
    DrawCells(lines, FY, h, size, true, {}, FHeaderText);
    FY += h;
}

float TKXPdf::TableRowHeight(const QStringList& values, bool bold) const {
    return FRowHeight + float(MostLines(CellLines(values, FTableSize, bold)) - 1) * KLineStep * FTableSize;
}

void TKXPdf::TableRow(const QStringList& values, bool bold, TKXPdfColor fill, TKXPdfColor color) {
    // One colour for every cell needs no list of colours: a long table draws thousands of rows.
    Row(values, {}, pdf::HasColor(color) ? color : FTextColor, bold, fill);
}

void TKXPdf::TableRowColored(const QStringList& values, const std::vector<TKXPdfColor>& colors, bool bold,
                             TKXPdfColor fill) {
    Row(values, colors, FTextColor, bold, fill);
}

void TKXPdf::Row(const QStringList& values, const std::vector<TKXPdfColor>& colors, TKXPdfColor textColor,
                 bool bold, TKXPdfColor fill) {
    const std::vector<TCellLines> lines = CellLines(values, FTableSize, bold);
    const float h = FRowHeight + float(MostLines(lines) - 1) * KLineStep * FTableSize;
    EnsureSpace(h);
    // Every second row of a page is striped unless the caller fills it; the first row of a page never is.
    if (!pdf::HasColor(fill) && FRowIndex % 2 == 1)
        fill = FStripeFill;
    if (pdf::HasColor(fill))
        Rect(FTableX, FY, FTableW, h, fill, PdfNoColor, 0, 0.5f);
    DrawCells(lines, FY, h, FTableSize, bold, colors, textColor);
    FY += h;
    Line(FTableX, FY, FTableX + FTableW, FY, 0.4f, FLineColor);
    ++FRowIndex;
}

void TKXPdf::EndTable() {
    FInTable = false;
    FCols.clear();
    FColX.clear();
}

float TKXPdf::ColumnX(int index) const {
    return index >= 0 && std::size_t(index) < FColX.size() ? FColX[std::size_t(index)] : FMarginLeft;
}

float TKXPdf::ColumnWidth(int index) const {
    return index >= 0 && std::size_t(index) < FCols.size() ? FCols[std::size_t(index)].Width : 0.0f;
}

} // namespace kx
