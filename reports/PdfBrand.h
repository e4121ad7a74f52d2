#pragma once
// KX.PdfBrand: the one look of every PDF report: producer and creator, the brand line of the footer,
// the application mark as an image and the mark with the two-coloured product name in header bands.

#include "reports/Pdf.h"

#include <QString>

namespace kx {

// The product's web address as the brand line prints it (a host name without scheme).
inline constexpr const char* KBrandWebAddress = "www.karvex.de";

// "Erstellt mit Karvex · <address>" in the UI language.
QString BrandLine();
// Sets producer, creator and footer brand line of pdf and adds the application mark (128 x 128 RGB with
// alpha); returns the mark's image index (-1 only when the mark's data are empty). Call once, before the
// first page.
int ApplyBrand(TKXPdf& pdf);
// The horizontal room DrawBrandMark takes: the product name in bold 10.5 pt plus the mark and its gap.
float BrandMarkWidth();
// Draws the mark (unless mark is negative) and the product name so that the group ends at the right
// margin, at the top of the page. light: white and orange for the navy bands; else all navy.
void DrawBrandMark(TKXPdf& pdf, int mark, bool light);

void RegisterPdfBrandTexts();

} // namespace kx
