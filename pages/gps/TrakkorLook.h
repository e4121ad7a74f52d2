#pragma once
// The GPS portal page's and cards' own looks.

#include "ui/kit/Theme.h"

namespace kx {

struct TTrakkorLook {
    using T = TKXTheme;

    static constexpr TKXTextStyle Heading21 = TKXTheme::MenuTitle;
    static constexpr TKXTextStyle Heading18 = TKXTheme::CardTitle;
    static constexpr TKXTextStyle Heading17{17, T::Brand, true, true};
    static constexpr TKXTextStyle Strong15 = TKXTheme::PickerHeading;
    static constexpr TKXTextStyle Strong14 = TKXTheme::TileCaption;
    static constexpr TKXTextStyle Body15 = TKXTheme::Body;
    static constexpr TKXTextStyle Body14 = TKXTheme::TableCell;
    static constexpr TKXTextStyle Note14 = TKXTheme::Hint;
    static constexpr TKXTextStyle Note13 = TKXTheme::Caption;
    static constexpr TKXTextStyle Note12 = TKXTheme::ChartLabel;
    static constexpr TKXTextStyle NoteStrong13 = TKXTheme::FieldCaption;
    static constexpr TKXTextStyle Edited13{13, T::SoonText, true, false};
    static constexpr TKXTextStyle Error13{13, T::ErrorText, true, false};
    static constexpr TKXTextStyle Error14{14, T::ErrorText, true, false};
    static constexpr TKXTextStyle InfoCaption = TKXTheme::Hint;
    static constexpr TKXTextStyle InfoValue = TKXTheme::RowValue;
    static constexpr TKXTextStyle InfoGood{14, T::GoodText, true, false};
    static constexpr TKXTextStyle TripCaptionPhone = TKXTheme::FieldCaption;
    static constexpr TKXTextStyle TripValuePhone = TKXTheme::Body;

    static constexpr double MaxWidth = 900;
    static constexpr double ButtonRow = 44;
    static constexpr double ButtonGap = 10;
    static constexpr double InfoRow = 38;
    static constexpr double InfoCaptionMin = 100;
    static constexpr double InfoCaptionMax = 170;
    static constexpr double HeaderTile = 56;
    static constexpr double HeaderIcon = 28;
    static constexpr double DeviceTile = 44;
    static constexpr double DeviceIcon = 24;
    static constexpr double DeviceHeader = 48;
    static constexpr double HeaderTileGap = 16;
    static constexpr double HeaderTitleLine = 30;
    static constexpr double DeviceNameLine = 26;
    static constexpr double TileRadiusShare = 0.3; // an icon tile's corners, as a share of its side
    // a device card's height before any was made: that of a mapped device with its options
    static constexpr double DeviceCardGuess = 426;
    static constexpr double DeviceCardGuessPhone = 676;
    static constexpr double ProgressRow = 22;
    static constexpr double OptionColumn = 300;
    static constexpr double OptionGap = 12;
    static constexpr double OptionStackGap = 6; // between an option's caption and its chips
    static constexpr double OptionCaptionLine = 20;
    static constexpr double TripTile = 36;
    static constexpr double TripTileRadius = 10;
    static constexpr double TripIcon = 20;
    static constexpr double TripTileGap = 10;
    static constexpr TKXMargins TripBadgeMargins{8, 5, 0, 5};
    static constexpr double VehicleCardGap = 8; // between the portal's section title and its list
    static constexpr double TripRow = 26;
    static constexpr double TripCaption = 120;
    static constexpr double TripMap = 300;
    static constexpr double TripMapPhone = 220;

    // the route on the map: a stored route, the straight line without one, start and destination
    static constexpr QRgb Route = T::Accent;
    static constexpr QRgb RouteEnd = T::Action;
    static constexpr QRgb RouteStart = T::GoodStrong;
    static constexpr double RouteWidth = 4;
    static constexpr double LineWidth = 3;
};

} // namespace kx
