#pragma once
// The looks of the overview (dashboard) beyond the theme's roles.

#include "ui/kit/Theme.h"

#include <QRgb>

namespace kx {

struct TKXOverviewLook {
    static constexpr QRgb HeroRaised = TKXTheme::BrandRaised; // the hero's buttons on the brand colour
    static constexpr TKXTextStyle HeroName{16, TKXTheme::OnDark, true, false};
    static constexpr TKXTextStyle HeroLine = TKXTheme::OnDarkCaption;
    static constexpr TKXTextStyle HeroCaption{14, TKXTheme::OnDarkMuted, false, false};
    static constexpr TKXTextStyle HeroCost{42, TKXTheme::OnDark, true, true};
    static constexpr TKXTextStyle HeroSub{14, TKXTheme::OnDarkHighlight, true, false};
    static constexpr TKXTextStyle Note = TKXTheme::Hint;
    static constexpr TKXTextStyle TableHead = TKXTheme::TableHead;
    static constexpr TKXTextStyle TableCell = TKXTheme::TableCell;
    static constexpr TKXTextStyle TableAmount = TKXTheme::RowValue;
    static constexpr double HeroHeight = 228;
    static constexpr double HeroPad = 20;
    static constexpr double CurveHeight = 26;
    static constexpr double CurveRadius = 24;
    static constexpr double TopBarHeight = 56;
    static constexpr double BellSize = 48;
    static constexpr double HeroRadius = 14;
    static constexpr double Avatar = 40;
    static constexpr double DotSize = 9;
    static constexpr double DotLeft = 29; // the dot on the bell's upper right, inside the button
    static constexpr double DotTop = 9;
    static constexpr double HeroSpill = 24; // the hero reaches this far under the content below it
    static constexpr TKXMargins BellMargins{12, 4, 0, 4};
    static constexpr TKXMargins ChooserPadding{8, 8, 12, 8};
    static constexpr double AvatarGap = 12;
    static constexpr double ChooserChevron = 20;
    // the chooser's 40 inner pixels hold both lines: the name and, right under it, plate and counter
    static constexpr double NameLine = 21;
    static constexpr double PlateLine = 19;
    static constexpr double CostCaptionLine = 20;
    static constexpr double CostLine = 48;
    static constexpr double CostGap = 10;
    static constexpr double CostSubLine = 22;
    static constexpr double CostSubGap = 12;
    static constexpr double CostBlockTop = 12;     // keeps the sub line clear of the curve below
    static constexpr double CostBlockHeight = 112; // caption, value and sub line (at 90, 22 high)
    static constexpr double CompactRowHeight = 60;
    static constexpr double TableHeadHeight = 34;
    static constexpr TKXMargins RecentPadding{0, 16, 0, 6};
    static constexpr TKXMargins RecentTitleMargins{20, 0, 14, 8};
    static constexpr double TableRowHeight = 44;
    static constexpr double TablePadX = 20;
    static constexpr double DateWidth = 120;
    static constexpr double KindWidth = 120;
    static constexpr double AmountWidth = 110;
    static constexpr double ConsumptionWidth = 130;
    static constexpr double CounterWidth = 130;
    static constexpr double DescriptionGap = 10;
    static constexpr double CellGap = 10;
    static constexpr double ChartHeight = 250;
    // The icons of the recent entries beyond the status colours.
    static constexpr QRgb TripBack = 0xFFE0F2F0;
    static constexpr QRgb TripFore = 0xFF12827A;
    static constexpr QRgb QuietBack = 0xFFEEF0F4; // tyres and fluids
    // The cost groups of the charts.
    static constexpr QRgb CostEnergy = TKXTheme::Action;
    static constexpr QRgb CostMaintenance = TKXTheme::Accent;
    static constexpr QRgb CostFixed = TKXTheme::OnDarkMuted;
    static constexpr QRgb CostOther = 0xFF8A97AD;
};

} // namespace kx
