#pragma once

#include "ui/kit/Theme.h"

#include <QRgb>

namespace kx {

// The looks of the statistics page beyond the theme's roles.
struct TKXStatsLook {
    static constexpr TKXTextStyle Note = TKXTheme::Hint;
    static constexpr TKXTextStyle CardLine = TKXTheme::Caption;
    static constexpr TKXTextStyle RowValue = TKXTheme::RowValue;
    static constexpr TKXTextStyle RowName = TKXTheme::TableCell;
    static constexpr QRgb ShareTrack = TKXTheme::AccentPale;
    static constexpr QRgb ConsumptionColor = TKXTheme::Action;
    static constexpr QRgb DistanceColor = TKXTheme::Accent;
    static constexpr double ShareRadius = 4;
    static constexpr double ShareMinWidth = 6;
    static constexpr double CategoryRowHeight = 42;
    static constexpr double CategoryValueWidth = 150;
    static constexpr double CategoryLine = 24; // name and amount, above the share bar
    static constexpr double CategoryBarTop = 4;
    static constexpr double CategoryBar = 8;
    static constexpr int ConsumptionBarCount = 12;
};

} // namespace kx
