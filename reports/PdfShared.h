#pragma once
// Helpers shared by the source files of KX.Pdf: colours, and the advance widths of Helvetica and
// Helvetica-Bold for the WinAnsiEncoding codes 32 to 255 in thousandths of the font size (generated, see
// PdfWidths.cpp).

#include <QStringView>
#include <array>
#include <cstddef>
#include <cstdint>

namespace kx::pdf {

extern const std::array<std::uint16_t, 224> KHelveticaWidths;     // index: code - 32
extern const std::array<std::uint16_t, 224> KHelveticaBoldWidths; // index: code - 32

inline constexpr char16_t KEllipsis = 0x2026;

// Colours from 0x1000000 up mean "no colour".
inline bool HasColor(std::uint32_t color) {
    return color < 0x1000000;
}

// WinAnsiByte never answers a code below 32.
inline std::size_t WinAnsiByteIndex(std::uint8_t code) {
    return std::size_t(code) - 32;
}

// Width of one UTF-16 code unit as drawn (0 for line breaks and low surrogates), in thousandths.
int UnitWidth(char16_t c, bool bold);
// Width of a text in thousandths; sums are exact, so widths of parts add up to the width of the whole.
int UnitsWidth(QStringView s, bool bold);
// Thousandths of the font size in points, computed the one way every width comparison uses.
float Points(int thousandths, float size);
// The extra width, in thousandths of the font size, that each blank of s is drawn with when s is made
// only of one-character words ("0 l", "5 %"): text extraction takes a plain blank between two lone
// characters for the spacing inside one word and reads "0l". 0 for every other text (one word, a
// word of two or more characters, a blank at either end or two in a row).
int LoneCharGap(QStringView s);

} // namespace kx::pdf
