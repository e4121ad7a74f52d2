#pragma once
// The looks of the photo gallery: a dark canvas with light controls, apart from the theme's pages.

#include "ui/kit/Theme.h"

namespace kx {

struct TKXGalleryLook {
    static constexpr QRgb Canvas = 0xFF0B1220;
    static constexpr QRgb Veil = 0x33FFFFFF;        // arrow buttons and the counter pill
    static constexpr QRgb EmptyText = 0xB3FFFFFF;   // "Keine Fotos"
    static constexpr QRgb MissingIcon = 0x99FFFFFF; // a picture that could not be read
    static constexpr double Arrow = 52;
    static constexpr double ArrowSide = 18;
    static constexpr double ArrowLift = 20; // above the vertical centre
    static constexpr double MissingIconSize = 56;
    static constexpr double CounterBottom = 50;
    static constexpr double CounterHeight = 32;
    static constexpr double CounterText = 14;
    static constexpr double CoverText = 13;
    static constexpr double CoverInset = 16;
    static constexpr double CoverHeight = 30;
    static constexpr double MinSwipe = 50;
    static constexpr double SwipeShare = 0.12;
    static constexpr double EndResistance = 3;
    static constexpr int MaxEdge = 2400;
    static constexpr int FarAway = 1073741823; // Home and End: as far as the list goes
    static constexpr TKXTextStyle EmptyStyle{16, EmptyText, false, false};
};

} // namespace kx
