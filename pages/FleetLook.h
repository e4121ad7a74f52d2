/*
 * Compile-time constants for drawing: text styles, fixed colours and sizes, with no state and no
 * instance needed. The text styles take their colours from TKXTheme and follow a change there,
 * while the QRgb values are literals and do not.
 */
#pragma once
// The looks of the fleet page beyond the theme's roles.

#include "ui/Theme.h"

namespace kx {

struct TFleetLook {
    static constexpr TKXTextStyle Note{14, TKXTheme::TextMuted, false, false};
    static constexpr TKXTextStyle CardLine{13, TKXTheme::TextMuted, false, false};
    static constexpr TKXTextStyle RowStrong{15, TKXTheme::Text, true, false};
    static constexpr TKXTextStyle RowMuted{13, TKXTheme::TextMuted, false, false};
    static constexpr TKXTextStyle TableHeading{14, TKXTheme::Brand, true, false};
    static constexpr TKXTextStyle HeaderCell{12, TKXTheme::TextMuted, true, false};
    static constexpr TKXTextStyle Cell{14, TKXTheme::Text, false, false};
    static constexpr TKXTextStyle TileCaption{13, TKXTheme::TextMuted, false, false};
    // QRgb is 0xAARRGGBB: the leading FF makes the colour opaque, the rest here is red 164, green
    // 42, blue 34.
    static constexpr QRgb Due = 0xFFA42A22;
    static constexpr QRgb Soon = 0xFFA85400;
    static constexpr QRgb Good = 0xFF16683F;
    static constexpr QRgb TileBorder = 0xFFDCE2EC;
    static constexpr QRgb TotalFill = 0xFFE8EEF8;
    static constexpr double TileHeight = 92;
    static constexpr double TileRadius = 16;
    static constexpr double VehicleRowHeight = 62;
    static constexpr double DesktopDeadlineRowHeight = 60;
};

} // namespace kx
