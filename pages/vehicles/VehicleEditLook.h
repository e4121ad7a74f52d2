#pragma once
// The looks of the vehicle editor beyond the kit's named styles, shared by its source files.

#include "ui/kit/Theme.h"

namespace kx {

struct TKXVehicleEditLook {
    static constexpr TKXTextStyle CardTitle{18, TKXTheme::Brand, true, true};
    static constexpr TKXTextStyle Hint{13, TKXTheme::TextMuted, false, false};
    static constexpr TKXTextStyle BlockTitle{15, TKXTheme::Brand, true, false};
    static constexpr TKXTextStyle KindLabel{14, TKXTheme::TextMuted, true, false};
    static constexpr TKXTextStyle KindFixed{14, TKXTheme::TextMuted, false, false};
    static constexpr TKXTextStyle TileName{14, TKXTheme::Brand, true, false};
    static constexpr double CardPadding = 18;
    static constexpr double CardGap = 12;
    static constexpr double GridMinCol = 240;
    static constexpr int GridCols = 3;
    static constexpr double GridGap = 14;
    static constexpr double ButtonRow = 44;
    static constexpr double PhoneButtonMinCol = 120;
    static constexpr double PhoneButtonGap = 10;
    static constexpr double ButtonGap = 10;
    static constexpr double TileMinCol = 110;
    static constexpr int TileCols = 6;
    static constexpr double TileGap = 10;
    static constexpr double TileHeight = 88;
    static constexpr double TileRadius = 14;
    static constexpr double TileGlyph = 30;
    static constexpr double TileGlyphTop = 14;
    static constexpr double TileNameHeight = 24;
    static constexpr double TileNameBottom = 10;
};

} // namespace kx
