/*
 * Gathers the text styles, colours and measures of the vehicle sheet as compile-time constants, so
 * there is no state and no order of use. Some entries are plain aliases of a theme style and
 * follow any change to the theme. Others combine a theme colour with a size and flags of their
 * own, and only their colour follows it.
 */
#pragma once

#include "ui/kit/Geometry.h"
#include "ui/kit/Theme.h"

#include <QRgb>

namespace kx {

// The looks of the sheet beyond the kit's named styles.
struct TKXSheetLook {
    static constexpr QRgb Tile = TKXTheme::BrandRaised; // key-figure tiles on the dark head
    static constexpr QRgb Good = TKXTheme::GoodText;
    static constexpr TKXTextStyle HeadName{25, TKXTheme::OnDark, true, true};
    static constexpr TKXTextStyle HeadType = TKXTheme::OnDarkCaption;
    static constexpr TKXTextStyle IdentPrefix{13, TKXTheme::OnDarkHighlight, true, false};
    // Shares the theme's toast style, so a change made there shows here too; give this entry its
    // own values if only the sheet should differ.
    static constexpr TKXTextStyle IdentValue = TKXTheme::ToastText;
    static constexpr TKXTextStyle FigureCaption{11, TKXTheme::OnDarkMuted, false, false};
    static constexpr TKXTextStyle FigureValue{20, TKXTheme::OnDark, true, true};
    static constexpr TKXTextStyle Code{11, TKXTheme::Accent, true, false};
    static constexpr TKXTextStyle RowCaption = TKXTheme::Hint;
    static constexpr TKXTextStyle RowValue = TKXTheme::RowValue;
    static constexpr TKXTextStyle NotesTitle{17, TKXTheme::Brand, true, true};
    static constexpr TKXTextStyle NotesText = TKXTheme::Body;
    static constexpr double HeadPadding = 20;
    static constexpr double HeadGap = 14;
    static constexpr double HeadRowLarge = 92;
    static constexpr double HeadRowSmall = 64;
    static constexpr double HeadAvatar = 64;
    static constexpr double HeadAvatarGap = 14;
    static constexpr double NameHeight = 32;
    static constexpr double TypeHeight = 20;
    // With a type line of 20, this leaves 6 between that line and the plate.
    static constexpr double PlateTop = 26; // below the top of the type line
    static constexpr double PlateFont = 15;
    static constexpr double TypeTopNoPlate = 8;
    static constexpr double IdentRow = 28;
    static constexpr double IdentPrefixExtra = 8;
    static constexpr double IdentValueExtra = 12;
    static constexpr TKXMargins IdentBadgeMargins{4, 1, 0, 1};
    // Three columns at this minimum with two gaps of 8 take 3 × 90 + 2 × 8 = 286.
    static constexpr double FigureMinCol = 90;
    static constexpr int FigureCols = 3;
    static constexpr double FigureGap = 8;
    // Caption and value lines take 16 + 30 = 46 of this height, so raising either one eats into
    // the 16 left over.
    static constexpr double FigureHeight = 62;
    static constexpr double FigureRadius = 12;
    static constexpr TKXMargins FigurePadding{10, 8, 8, 6};
    static constexpr double FigureCaptionHeight = 16;
    static constexpr double FigureValueHeight = 30;
    // Three columns at this minimum with two gaps of 16 take 1052, two take 696.
    static constexpr double GridMinCol = 340;
    static constexpr int GridMaxCols = 3;
    static constexpr double GridGap = 16;
    static constexpr double SectionGap = 8;
    static constexpr double RowHeight = 42;
    static constexpr double RowPad = 14;
    static constexpr double CodeMin = 24;
    static constexpr double CodeExtra = 10;
    static constexpr TKXMargins CodeMargins{0, 11, 8, 11};
    static constexpr double CodeRadius = 5;
    static constexpr double CaptionExtra = 12;
    static constexpr double NotesPadding = 16;
    static constexpr double NotesGap = 8;
};

} // namespace kx
