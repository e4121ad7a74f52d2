#pragma once
// The looks of the photo widgets: their colours by role (the theme's where it has the role) and sizes.

#include "ui/kit/Theme.h"

namespace kx {

struct TKXPhotoTheme {
    TKXPhotoTheme() = delete;

    // ---- colours (#AARRGGBB) ----
    static constexpr QRgb Scrim = 0x8C0B1220;                // round buttons and badges over a photo
    static constexpr QRgb OnScrim = TKXTheme::OnDark;        // their glyphs and text
    static constexpr QRgb Star = TKXTheme::OnDarkHighlight;  // the filled star of the title photo
    static constexpr QRgb TileGround = TKXTheme::AccentPale; // a document card
    static constexpr QRgb TileGlyph = TKXTheme::Accent;
    static constexpr QRgb TileLabel = TKXTheme::Brand;
    static constexpr QRgb TileBorder = 0x14000000;
    static constexpr QRgb TitleBadge = TKXTheme::Action;
    static constexpr QRgb TitleBadgeText = TKXTheme::Brand;
    static constexpr QRgb DashLight = 0xFF9AA8C1;
    static constexpr QRgb DashDark = 0xFF5A6E96;
    static constexpr QRgb DashedHoverLight = TKXTheme::AccentPale;
    static constexpr QRgb DashedHoverDark = 0xFF163670;
    static constexpr QRgb PhotoGround = 0xFF163670; // behind a photo view's picture
    static constexpr QRgb AvatarMutedGround = TKXTheme::WindowBackground;
    static constexpr QRgb AvatarMutedGlyph = TKXTheme::TextMuted;
    static constexpr QRgb AvatarSelectedGround = TKXTheme::Action;
    static constexpr QRgb AvatarSelectedGlyph = TKXTheme::Brand;
    static constexpr QRgb AvatarGround = TKXTheme::AccentPale;
    static constexpr QRgb AvatarGlyph = TKXTheme::Accent;
    static constexpr QRgb AvatarRing = TKXTheme::Action;

    // ---- text styles ----
    static constexpr TKXTextStyle StripTitle{18, TKXTheme::Brand, true, true};
    static constexpr TKXTextStyle StripCount{14, TKXTheme::TextMuted, true, false};
    static constexpr TKXTextStyle StripLink{14, TKXTheme::Accent, true, false};
    static constexpr TKXTextStyle StripHint{13, TKXTheme::TextMuted, false, false};
    static constexpr TKXTextStyle StripEmpty{14, TKXTheme::TextMuted, false, false};
    static constexpr TKXTextStyle TileName{13, TKXTheme::Text, true, false};
    static constexpr TKXTextStyle TileType{12, TKXTheme::TextMuted, false, false};
    static constexpr TKXTextStyle TileExt{12, TKXTheme::Brand, true, false};

    // ---- sizes ----
    static constexpr double TileRadius = 12;
    static constexpr double DocumentBand = 40; // name and type lines under a document card
    static constexpr double RoundButton = 34;  // delete and star buttons on a tile
    static constexpr double RoundButtonInset = 6;
    static constexpr double DashedRadius = 14;
    static constexpr double StripPadding = 16;
    static constexpr double StripGap = 12;
    static constexpr double StripHeader = 36;
    static constexpr double AddRow = 48;
    static constexpr TKXTextStyle AddCaption{15, TKXTheme::Brand, true, false}; // the dashed add button's
};

} // namespace kx
