#pragma once
// The looks of the progress card of a page's long work beyond the theme's roles.

#include "ui/kit/Theme.h"

namespace kx {

struct TKXPageWorkLook {
    static constexpr double CardWidth = 360;
    static constexpr double CardHeight = 64;
    static constexpr double SideRoom = 16; // least free room beside the card
    static constexpr double CaptionHeight = 24;
    static constexpr double PercentGap = 12;
    static constexpr double BarHeight = 6;
    static constexpr double BottomRoom = 32;      // desktop: below the card
    static constexpr double BottomRoomPhone = 96; // phone: above the floating button and the tab bar
};

} // namespace kx
