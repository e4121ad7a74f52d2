#pragma once
// The map's own look beyond the theme's roles: the ground, water, buildings, roads and labels of the
// tiles, and the markers, buttons and overlay drawn on top of them.

#include "online/VectorTile.h"
#include "ui/kit/Theme.h"

#include <QRgb>

namespace kx {

// How a class of roads is drawn: its line and casing (0: none), its width at zoom 12, the first zoom
// it shows at, dashed or not, and its order from minor (drawn first) to major.
struct TKXMapRoadLook {
    const char* Classes;
    QRgb Line, Casing;
    double Base;
    int MinZoom;
    bool Dashed;
    int Order;
};

// The fill of the land cover or land use classes named in Classes (separated by spaces).
struct TKXMapAreaLook {
    TKXMapLayer Layer;
    const char* Classes;
    QRgb Color;
};

struct TKXMapLook {
    // ---- the tiles ----
    static constexpr QRgb Ground = 0xFFF6F2EC;
    static constexpr QRgb Park = 0xFFD3E8C4;
    static constexpr QRgb Water = 0xFFA8CBE8;
    static constexpr QRgb Aeroway = 0xFFE3E0DC;
    static constexpr QRgb Building = 0xFFE0D9D1;
    static constexpr QRgb BuildingOutline = 0xFFD2C8BD;
    static constexpr QRgb Boundary = 0xFFB3A2C2;
    static constexpr QRgb LabelHalo = 0xE6FFFFFF;
    static constexpr QRgb LabelText = 0xFF333B48;
    static constexpr TKXMapRoadLook Roads[] = {
        {"motorway", 0xFFFFC468, 0xFFE19A4C, 3.2, 5, false, 9},
        {"trunk", 0xFFFFD67E, 0xFFDCA64C, 2.8, 6, false, 8},
        {"primary", 0xFFFFEBA2, 0xFFD5B468, 2.6, 8, false, 7},
        {"secondary", 0xFFFFFFFF, 0xFFCFC7BE, 2.2, 9, false, 6},
        {"tertiary", 0xFFFFFFFF, 0xFFCFC7BE, 1.8, 10, false, 5},
        {"minor residential unclassified", 0xFFFFFFFF, 0xFFCFC7BE, 1.2, 12, false, 4},
        {"service", 0xFFFFFFFF, 0xFFCFC7BE, 0.7, 14, false, 3},
        {"track", 0xFFBFA27C, 0, 0.7, 13, true, 2},
        {"rail transit", 0xFFA9A39C, 0, 0.8, 10, false, 2},
        {"path", 0xFFB5A493, 0, 0.5, 14, true, 1},
    };
    static constexpr TKXMapAreaLook Areas[] = {
        {mlLandcover, "wood forest", 0xFFD9E7CB},
        {mlLandcover, "grass meadow scrub", 0xFFE2EED5},
        {mlLandcover, "farmland", 0xFFF2EFE3},
        {mlLandcover, "wetland", 0xFFDCE9E4},
        {mlLandcover, "sand beach", 0xFFF3E9CF},
        {mlLandcover, "ice glacier", 0xFFF8FBFD},
        {mlLanduse, "residential suburb neighbourhood", 0xFFEDE8E2},
        {mlLanduse, "commercial retail", 0xFFF3E7E2},
        {mlLanduse, "industrial garages railway", 0xFFEDE5E1},
        {mlLanduse, "cemetery", 0xFFDCE6D3},
        {mlLanduse, "hospital", 0xFFF8E6E6},
        {mlLanduse, "school university college kindergarten", 0xFFF4ECD8},
        {mlLanduse, "stadium pitch playground", 0xFFE2EED5},
    };

    // ---- on top of the tiles ----
    static constexpr QRgb MarkerPlain = 0xFF8A8F99; // a marker without a price level
    static constexpr QRgb MarkerLow = 0xFF1A9E52;
    static constexpr QRgb MarkerMiddle = 0xFFD4A000;
    static constexpr QRgb MarkerHigh = 0xFFC0392B;
    static constexpr QRgb MarkerShadow = 0x40000000;
    static constexpr double DotRing = 8;   // the white ring of a dot marker, its radius
    static constexpr double DotCore = 5;   // the coloured core of a dot marker, its radius
    static constexpr double MarkerInk = 2; // how far outline and shadow reach past a marker's shape
    static constexpr QRgb Route = TKXTheme::Brand;
    static constexpr QRgb Border = TKXTheme::Border;
    static constexpr QRgb ButtonFill = 0xF2FFFFFF;
    static constexpr QRgb ButtonGlyph = TKXTheme::Brand;
    static constexpr QRgb AttributionFill = 0xC8FFFFFF;
    static constexpr QRgb AttributionText = 0xFF4D5566;
    static constexpr QRgb OverlayFill = TKXTheme::Surface;
    static constexpr QRgb OverlayHeader = TKXTheme::Brand;
    static constexpr TKXTextStyle OverlayTitle{18, TKXTheme::OnDark, true, false};
    // The notice of a map whose tiles cannot load, in a strip of its own below the map, with a line
    // above it.
    static constexpr QRgb HintFill = TKXTheme::Surface;
    static constexpr TKXTextStyle HintText = TKXTheme::TableCell;
    static constexpr double HintPadX = 16;
    static constexpr double HintPadY = 8;
};

} // namespace kx
