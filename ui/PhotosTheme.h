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
    static constexpr TKXTextStyle StripTitle = TKXTheme::CardTitle;
    static constexpr TKXTextStyle StripCount = TKXTheme::HintStrong;
    static constexpr TKXTextStyle StripLink = TKXTheme::Link;
    static constexpr TKXTextStyle StripHint = TKXTheme::Caption;
    static constexpr TKXTextStyle StripEmpty = TKXTheme::Hint;
    static constexpr TKXTextStyle TileName{13, TKXTheme::Text, true, false};
    static constexpr TKXTextStyle TileType = TKXTheme::ChartLabel;
    static constexpr TKXTextStyle TileExt = TKXTheme::ChartLabelStrong;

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
    static constexpr TKXTextStyle AddCaption = TKXTheme::PickerHeading; // the dashed add button's
};

} // namespace kx
