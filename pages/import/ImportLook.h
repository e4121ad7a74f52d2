#pragma once
// The looks of the import wizard beyond the theme's roles.

#include "ui/kit/Theme.h"

namespace kx {

struct TKXImportLook {
    static constexpr double MaxWidth = 980;
    static constexpr TKXTextStyle Stepper = TKXTheme::FieldCaption;
    static constexpr double StepBarHeight = 6;
    static constexpr double StepBarGap = 6;
    static constexpr double StepBarMinWidth = 40;
    static constexpr TKXTextStyle ErrorText{14, TKXTheme::ErrorText, true, false};
    // Why nothing is imported where nothing is wrong (every row already there): the error's weight
    // without its alarm.
    static constexpr TKXTextStyle NoteText{14, TKXTheme::Text, true, false};
    static constexpr TKXTextStyle MappingWarning{13, TKXTheme::ErrorText, true, false};
    static constexpr TKXTextStyle Notes{13, TKXTheme::Text, false, false};
    static constexpr double ButtonRow = 44;
    static constexpr double ButtonGap = 10;
    static constexpr double UndoGap = 8;
    static constexpr double InfoRowHeight = 38;
    static constexpr double InfoLabelMin = 110;
    static constexpr double InfoLabelMax = 200;
    static constexpr double FieldMinWidth = 260;
    static constexpr double FormatMinWidth = 200; // the source and format fields on the desktop
    static constexpr double GridGapPhone = 12;
    static constexpr double GridGapDesktop = 16;
    static constexpr double TileMinPhone = 140;
    static constexpr double TileMinDesktop = 180;
    static constexpr double ResultTileMinPhone = 100;
    static constexpr double TileGapPhone = 10;
};

} // namespace kx
