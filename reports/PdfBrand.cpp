/*
 * Stamps a report with its producer, creator and footer line, and draws the mark beside the
 * two-run product name at the top of a page. ApplyBrand comes first, because the image index it
 * returns is the mark DrawBrandMark expects; a -1 handed on leaves just the text. BrandMarkWidth
 * adds up the same sizes and gap that DrawBrandMark positions with, so the room reserved matches
 * the room drawn.
 */
#include "reports/PdfBrand.h"

#include "core/AppMark.h"
#include "core/Lang.h"
#include "reports/Texts.h"

namespace kx {

namespace {

const QString KProducer = QStringLiteral("Karvex 1.0.0 (Velteric)");
// The product name in its two runs; together they spell "Karvex".
const QString KWordFirst = QStringLiteral("Kar");
const QString KWordSecond = QStringLiteral("vex");
constexpr float KWordSize = 10.5f;
constexpr float KMarkSize = 20;
constexpr float KMarkGap = 6;
constexpr TKXPdfColor KNavy = 0x0E2A5C;
constexpr TKXPdfColor KOrange = 0xF7941D;
constexpr TKXPdfColor KWhite = 0xFFFFFF;

} // namespace

QString BrandLine() {
    return Tr("Erstellt mit Karvex · %1").arg(QString::fromLatin1(KBrandWebAddress));
}

int ApplyBrand(TKXPdf& pdf) {
    pdf.FProducer = KProducer;
    pdf.FCreator = KProducer;
    pdf.FFooterBrand = BrandLine();
    const QByteArray rgb = AppMarkRgb();
    const QByteArray alpha = AppMarkAlpha();
    if (rgb.isEmpty())
        return -1;
    // Both arrays must already be zlib streams, since AddFlateImage stores them as they come.
    return pdf.AddFlateImage(KAppMarkSize, KAppMarkSize, 3, rgb, alpha);
}

float BrandMarkWidth() {
    return TKXPdf::TextWidth(KWordFirst + KWordSecond, KWordSize, true) + KMarkSize + KMarkGap;
}

void DrawBrandMark(TKXPdf& pdf, int mark, bool light) {
    const float right = TKXPdf::KPageWidth - pdf.FMarginRight;
    const float w1 = TKXPdf::TextWidth(KWordFirst, KWordSize, true);
    const float w2 = TKXPdf::TextWidth(KWordSecond, KWordSize, true);
    // The gap and the mark's room are kept even without a mark, so the name does not move.
    const float x = right - w1 - w2 - KMarkGap - KMarkSize;
    if (mark >= 0)
        pdf.DrawImage(mark, x, 12, KMarkSize, KMarkSize);
    const float baseline = 25.78f;
    pdf.Text(x + KMarkSize + KMarkGap, baseline, KWordFirst, KWordSize, true, light ? KWhite : KNavy);
    pdf.Text(x + KMarkSize + KMarkGap + w1, baseline, KWordSecond, KWordSize, true, light ? KOrange : KNavy);
}

void RegisterPdfBrandTexts() {
    static const char* const pairs[] = {"Erstellt mit Karvex · %1", "Created with Karvex · %1"};
    RegisterTranslations(pairs);
}

} // namespace kx
