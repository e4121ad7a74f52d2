#pragma once
// The looks of the fleet page beyond the theme's roles.

#include "ui/kit/Theme.h"

namespace kx {

struct TKXFleetLook {
    static constexpr TKXTextStyle Note = TKXTheme::Hint;
    static constexpr TKXTextStyle CardLine = TKXTheme::Caption;
    static constexpr TKXTextStyle RowStrong = TKXTheme::BodyStrong;
    static constexpr TKXTextStyle RowMuted = TKXTheme::Caption;
    static constexpr TKXTextStyle TableHeading = TKXTheme::TileCaption;
    static constexpr TKXTextStyle HeaderCell = TKXTheme::TableHead;
    static constexpr TKXTextStyle Cell = TKXTheme::TableCell;
    static constexpr TKXTextStyle TileCaption = TKXTheme::Caption;
    static constexpr TKXTextStyle TileValue = TKXTheme::Display;            // in the tile's colour
    static constexpr TKXTextStyle TileSub{13, TKXTheme::Text, true, false}; // likewise
    static constexpr QRgb Due = TKXTheme::DueText;
    static constexpr QRgb Soon = TKXTheme::SoonStrong;
    static constexpr QRgb Good = TKXTheme::GoodText;
    static constexpr QRgb TileBorder = TKXTheme::Border;
    static constexpr QRgb TotalFill = TKXTheme::AccentPale;
    // The vehicle groups of the fleet's figures.
    static constexpr QRgb GroupCar = TKXTheme::Brand;
    static constexpr QRgb GroupTwoWheel = TKXTheme::Action;
    static constexpr QRgb GroupCommercial = 0xFF5B7BB5;
    static constexpr QRgb GroupTrailer = 0xFF8E6E53;
    static constexpr QRgb GroupAgri = TKXTheme::GoodStrong;
    static constexpr QRgb GroupMachine = 0xFFA9B4C6;
    static constexpr QRgb GroupOther = 0xFF6B5CA5;
    // The icons of the energy rows.
    static constexpr QRgb ElectricBack = 0xFFE0F2F0;
    static constexpr QRgb ElectricFore = 0xFF12827A;
    static constexpr QRgb FuelBack = TKXTheme::SoonBack;
    static constexpr QRgb FuelFore = TKXTheme::SoonStrong;
    static constexpr QRgb AgriBack = TKXTheme::GoodBack;
    static constexpr QRgb AgriFore = TKXTheme::GoodStrong;
    static constexpr double TileHeight = 92;
    static constexpr double TileRadius = 16;
    static constexpr double VehicleRowHeight = 62;
    static constexpr double DesktopDeadlineRowHeight = 60;
    static constexpr double KpiMinWidth = 230;
    static constexpr double ChartHeight = 250;
    static constexpr double ChartHeightPhone = 200;

    // a vehicle's cost row: avatar, name and cost above, share bar and share below
    static constexpr TKXMargins VehicleListMargins{-6, 0, 0, 0}; // the avatars line up with the title
    static constexpr double VehicleRowRadius = 12;
    static constexpr TKXMargins VehicleRowPadding{6, 9, 8, 9};
    static constexpr double VehicleAvatar = 44;
    static constexpr double VehicleAvatarGap = 12;
    static constexpr double VehicleLine = 22;
    static constexpr double VehicleBottomLineTop = 30;
    static constexpr double FigureExtra = 8; // beside the cost and the share, beyond their text
    static constexpr double CostGap = 8;
    static constexpr double ShareGap = 10;
    static constexpr double ShareBarInset = 7;

    // the cost-per-unit tables
    static constexpr double UnitTableGap = 4;
    static constexpr double UnitHeaderRow = 30;
    static constexpr double UnitRow = 42;
    static constexpr double UnitTotalRow = 40;
    static constexpr double UnitRowRadius = 8;
    static constexpr double UnitRowPadX = 8;
};

} // namespace kx
