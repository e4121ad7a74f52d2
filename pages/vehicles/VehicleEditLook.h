/*
 * Gathers text styles and measurements in one class of compile-time constants, so a card or tile
 * is restyled here and not at its call sites. The text styles are aliases of theme styles and
 * follow a change of the theme.
 */
#pragma once
// The looks of the vehicle editor beyond the kit's named styles, shared by its source files.

#include "ui/kit/Theme.h"

namespace kx {

struct TKXVehicleEditLook {
    static constexpr TKXTextStyle CardTitle = TKXTheme::CardTitle;
    static constexpr TKXTextStyle Hint = TKXTheme::Caption;
    static constexpr TKXTextStyle BlockTitle = TKXTheme::PickerHeading;
    static constexpr TKXTextStyle KindLabel = TKXTheme::HintStrong;
    static constexpr TKXTextStyle KindFixed = TKXTheme::Hint;
    static constexpr TKXTextStyle TileName = TKXTheme::TileCaption;
    static constexpr double CardPadding = 18;
    static constexpr double CardGap = 12;
    static constexpr double GridMinCol = 240;
    static constexpr int GridCols = 3;
    static constexpr double GridGap = 14;
    static constexpr double ButtonRow = 44;
    static constexpr double PhoneButtonMinCol = 120;
    static constexpr double PhoneButtonGap = 10;
    static constexpr double ButtonGap = 10;
    // Six columns of this width with five gaps of 10 take 6 × 110 + 50 = 710.
    static constexpr double TileMinCol = 110;
    static constexpr int TileCols = 6;
    static constexpr double TileGap = 10;
    // The parts have to fit in this height: 14 above the glyph, 30 for it, 24 for the name and 10
    // below add up to 78, which leaves 10 between glyph and name.
    static constexpr double TileHeight = 88;
    static constexpr double TileRadius = 14;
    static constexpr double TileGlyph = 30;
    static constexpr double TileGlyphTop = 14;
    static constexpr double TileNameHeight = 24;
    static constexpr double TileNameBottom = 10;
};

} // namespace kx
