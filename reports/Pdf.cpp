// The document, its pages, the drawing primitives, the operand formats and the text encoding.
#include "reports/Pdf.h"

#include "core/Clock.h"
#include "reports/PdfShared.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kx {

namespace {

// "r g b " of a colour, each byte as an operand 0..1.
void AppendColor(std::string& out, TKXPdfColor color) {
    for (const int shift : {16, 8, 0}) {
        TKXPdf::AppendNum(out, float((color >> shift) & 0xFF) / 255.0f);
        out.push_back(' ');
    }
}

// A page full of table rows takes about 30 KB of operators; growing from empty would copy it repeatedly.
constexpr std::size_t KPageReserve = 32 * 1024;

} // namespace

TKXPdf::TKXPdf()
    : FCreationDate(TKXClock::NowLocal()), FFooterPageFormat(QStringLiteral("Seite %d von %d")) {}

void TKXPdf::NewPage() {
    FPages.emplace_back();
    FCur = &FPages.back();
    FCur->reserve(KPageReserve);
    FY = FMarginTop;
    // What the page event draws must never count as table rows or repeat the table header.
    const bool inTable = FInTable;
    FInTable = false;
    if (FOnPageHeader) {
        try {
            FOnPageHeader(*this);
        } catch (...) {
            FInTable = inTable;
            throw;
        }
    }
    FInTable = inTable;
    if (FInTable) {
        FRowIndex = 0;
        DrawTableHeader();
    }
}

bool TKXPdf::EnsureSpace(float height) {
    if (FCur != nullptr && FY + height <= ContentBottom())
        return false;
    NewPage();
    return true;
}

void TKXPdf::Emit(std::string_view line) {
    std::string& out = Page();
    out.append(line);
    out.push_back('\n');
}

std::string& TKXPdf::Page() {
    if (FCur == nullptr)
        NewPage();
    return *FCur;
}

void TKXPdf::SetFillColor(TKXPdfColor color) {
    std::string& out = Page();
    AppendColor(out, color);
    out += "rg\n";
}

void TKXPdf::SetStrokeColor(TKXPdfColor color) {
    std::string& out = Page();
    AppendColor(out, color);
    out += "RG\n";
}

void TKXPdf::Text(float x, float y, const QString& s, float size, bool bold, TKXPdfColor color,
                  TKXPdfAlign align) {
    if (s.isEmpty())
        return;
    if (align == paRight)
        x -= TextWidth(s, size, bold);
    else if (align == paCenter)
        x -= TextWidth(s, size, bold) / 2;
    TextFrom(x, y, s, size, bold, color, align);
}

// Written straight into the page: a report of thousands of rows draws tens of thousands of texts.
void TKXPdf::TextFrom(float x, float y, QStringView s, float size, bool bold, TKXPdfColor color,
                      TKXPdfAlign align) {
    std::string& out = Page();
    out += "BT\n";
    AppendColor(out, color);
    out += bold ? "rg\n/F2 " : "rg\n/F1 ";
    AppendNum(out, size);
    out += " Tf\n";
    // Lone characters get wider blanks; the text moves so that the edge it is aligned to stays where it
    // was measured, and no layout needs to know.
    const int gap = pdf::LoneCharGap(s);
    const float blankGap = pdf::Points(gap, size);
    if (gap > 0) {
        const auto blanks =
            std::count_if(s.begin(), s.end(), [](QChar c) { return WinAnsiByte(c.unicode()) == ' '; });
        x = DrawnLeft(x, blankGap * float(blanks), align);
        AppendNum(out, blankGap);
        out += " Tw\n";
    }
    AppendNum(out, x);
    out.push_back(' ');
    AppendNum(out, PdfY(y));
    out += " Td\n";
    AppendPdfString(out, s);
    out += gap > 0 ? " Tj\n0 Tw\nET\n" : " Tj\nET\n";
}

void TKXPdf::Line(float x1, float y1, float x2, float y2, float width, TKXPdfColor color) {
    SetStrokeColor(color);
    std::string& out = Page();
    AppendNum(out, width);
    out += " w\n";
    for (const float v : {x1, PdfY(y1)}) {
        AppendNum(out, v);
        out.push_back(' ');
    }
    out += "m ";
    for (const float v : {x2, PdfY(y2)}) {
        AppendNum(out, v);
        out.push_back(' ');
    }
    out += "l S\n";
}

void TKXPdf::Rect(float x, float y, float w, float h, TKXPdfColor fill, TKXPdfColor stroke, float radius,
                  float lineWidth) {
    const bool filling = pdf::HasColor(fill);
    const bool stroking = pdf::HasColor(stroke);
    if (!filling && !stroking)
        return;
    if (filling)
        SetFillColor(fill);
    if (stroking) {
        SetStrokeColor(stroke);
        Emit(Num(lineWidth) + " w");
    }
    RectPath(x, y, w, h, radius);
    Emit(filling && stroking ? "B" : (filling ? "f" : "S"));
}

void TKXPdf::RectPath(float x, float y, float w, float h, float radius) {
    const float left = x;
    const float right = x + w;
    const float top = PdfY(y);
    const float bottom = PdfY(y + h);
    if (radius <= 0) {
        Emit(Num(x) + ' ' + Num(bottom) + ' ' + Num(w) + ' ' + Num(h) + " re");
        return;
    }
    const float r = std::min(radius, std::min(w, h) / 2);
    const float k = r * 0.5523f; // control distance of a cubic Bézier quarter circle
    auto pt = [](float px, float py) { return Num(px) + ' ' + Num(py); };
    Emit(pt(left + r, bottom) + " m");
    Emit(pt(right - r, bottom) + " l");
    Emit(pt(right - r + k, bottom) + ' ' + pt(right, bottom + r - k) + ' ' + pt(right, bottom + r) + " c");
    Emit(pt(right, top - r) + " l");
    Emit(pt(right, top - r + k) + ' ' + pt(right - r + k, top) + ' ' + pt(right - r, top) + " c");
    Emit(pt(left + r, top) + " l");
    Emit(pt(left + r - k, top) + ' ' + pt(left, top - r + k) + ' ' + pt(left, top - r) + " c");
    Emit(pt(left, bottom + r) + " l");
    Emit(pt(left, bottom + r - k) + ' ' + pt(left + r - k, bottom) + ' ' + pt(left + r, bottom) + " c");
    Emit("h");
}

float TKXPdf::Pill(float x, float y, const QString& s, float size, TKXPdfColor fill, TKXPdfColor textColor,
                   bool bold) {
    const float w = TextWidth(s, size, bold) + 1.2f * size;
    const float h = 1.65f * size;
    Rect(x, y - 1.08f * size, w, h, fill, PdfNoColor, h / 2, 0.5f);
    // Centred, so that a text drawn wider than measured keeps equal margins.
    Text(x + w / 2, y, s, size, bold, textColor, paCenter);
    return w;
}

std::string TKXPdf::Num(float v) {
    std::string text;
    AppendNum(text, v);
    return text;
}

// Thousandths rounded to the nearest (ties to even, as to_chars rounds), printed as integers: a float
// times 1000 is exact in a double, so the digits are those of to_chars at three decimals.
void TKXPdf::AppendNum(std::string& out, float v) {
    const double d = v;
    if (!std::isfinite(d) || std::fabs(d) < 0.0005) { // an operand must stay a number
        out.push_back('0');
        return;
    }
    const double scaled = std::nearbyint(d * 1000);
    if (std::fabs(scaled) >= 1e15) {
        char buf[64];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 0);
        out.append(buf, ec == std::errc() ? std::size_t(end - buf) : 0);
        return;
    }
    const long long thousandths = static_cast<long long>(scaled);
    const unsigned long long magnitude = static_cast<unsigned long long>(std::llabs(thousandths));
    if (thousandths < 0)
        out.push_back('-');
    char buf[32];
    const auto whole = std::to_chars(buf, buf + sizeof buf, magnitude / 1000);
    out.append(buf, std::size_t(whole.ptr - buf));
    unsigned fraction = unsigned(magnitude % 1000);
    if (fraction == 0)
        return;
    char digits[4] = {'.', char('0' + fraction / 100), char('0' + fraction / 10 % 10),
                      char('0' + fraction % 10)};
    std::size_t length = 4;
    while (digits[length - 1] == '0')
        --length;
    out.append(digits, length);
}

namespace {

// The characters outside Latin-1 that WinAnsiEncoding has (or that stand in for a similar glyph), by code.
struct TWinAnsiExtra {
    char16_t Char;
    std::uint8_t Byte;
};
constexpr TWinAnsiExtra KWinAnsiExtras[] = {
    {0x0009, 32},  {0x0152, 140}, {0x0153, 156}, {0x0160, 138}, {0x0161, 154}, {0x0178, 159}, {0x017D, 142},
    {0x017E, 158}, {0x0192, 131}, {0x02C6, 136}, {0x02DC, 152}, {0x2002, 32},  {0x2003, 32},  {0x2007, 32},
    {0x2009, 32},  {0x2010, 45},  {0x2011, 45},  {0x2013, 150}, {0x2014, 151}, {0x2018, 145}, {0x2019, 146},
    {0x201A, 130}, {0x201C, 147}, {0x201D, 148}, {0x201E, 132}, {0x2020, 134}, {0x2021, 135}, {0x2022, 149},
    {0x2026, 133}, {0x202F, 32},  {0x2030, 137}, {0x2039, 139}, {0x203A, 155}, {0x2082, 50},  {0x20AC, 128},
    {0x2122, 153}, {0x2212, 45},  {0x2248, 126}, {0x2264, 60},  {0x2265, 62},
};

} // namespace

std::uint8_t TKXPdf::WinAnsiByte(char16_t c) {
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF))
        return std::uint8_t(c);
    const auto* const end = std::end(KWinAnsiExtras);
    const auto* const it = std::lower_bound(std::begin(KWinAnsiExtras), end, c,
                                            [](const TWinAnsiExtra& e, char16_t x) { return e.Char < x; });
    return it != end && it->Char == c ? it->Byte : std::uint8_t('?');
}

namespace {

// Line breaks and the second half of a surrogate pair are not drawn: a pair becomes one "?".
bool DroppedUnit(char16_t c) {
    return c == u'\n' || c == u'\r' || (c >= 0xDC00 && c <= 0xDFFF);
}

} // namespace

std::string TKXPdf::EncodeWinAnsi(QStringView s) {
    std::string bytes;
    bytes.reserve(std::size_t(s.size()));
    for (const QChar c : s)
        if (!DroppedUnit(c.unicode()))
            bytes.push_back(char(WinAnsiByte(c.unicode())));
    return bytes;
}

std::string TKXPdf::PdfString(QStringView s) {
    std::string out;
    out.reserve(std::size_t(s.size()) + 2);
    AppendPdfString(out, s);
    return out;
}

void TKXPdf::AppendPdfString(std::string& out, QStringView s) {
    out.push_back('(');
    for (const QChar c : s) {
        if (DroppedUnit(c.unicode()))
            continue;
        const std::uint8_t b = WinAnsiByte(c.unicode());
        if (b == '(' || b == ')' || b == '\\') {
            out.push_back('\\');
            out.push_back(char(b));
        } else if (b >= 32 && b <= 126) {
            out.push_back(char(b));
        } else {
            const char octal[4] = {'\\', char('0' + (b >> 6)), char('0' + ((b >> 3) & 7)),
                                   char('0' + (b & 7))};
            out.append(octal, 4);
        }
    }
    out.push_back(')');
}

namespace pdf {

int UnitWidth(char16_t c, bool bold) {
    if (DroppedUnit(c))
        return 0;
    const auto& table = bold ? KHelveticaBoldWidths : KHelveticaWidths;
    return table[WinAnsiByteIndex(TKXPdf::WinAnsiByte(c))];
}

int UnitsWidth(QStringView s, bool bold) {
    int sum = 0;
    for (const QChar c : s)
        sum += UnitWidth(c.unicode(), bold);
    return sum;
}

float Points(int thousandths, float size) {
    return float(thousandths) * size / 1000.0f;
}

int LoneCharGap(QStringView s) {
    // A blank of 0.278 em reads as a word gap only from about 0.4 em on; 0.2 em more leaves a margin.
    constexpr int KLoneCharGap = 200;
    int words = 0;
    int length = 0; // drawn characters of the current word
    for (const QChar c : s) {
        if (DroppedUnit(c.unicode()))
            continue;
        if (TKXPdf::WinAnsiByte(c.unicode()) != ' ') {
            ++length;
            continue;
        }
        if (length != 1)
            return 0;
        ++words;
        length = 0;
    }
    return length == 1 && words >= 1 ? KLoneCharGap : 0;
}

} // namespace pdf

float TKXPdf::TextWidth(QStringView s, float size, bool bold) {
    return pdf::Points(pdf::UnitsWidth(s, bold), size);
}

float TKXPdf::DrawnLeft(float left, float extra, TKXPdfAlign align) {
    switch (align) {
    case paRight:
        return left - extra;
    case paCenter:
        return left - extra / 2;
    case paLeft:
        break;
    }
    return left;
}

} // namespace kx
