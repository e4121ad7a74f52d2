/*
 * Gathers the text styles, colours and measures that the tyre pages share, as compile-time
 * constants that need no object. Styles and colours mostly refer to theme roles, so a change to
 * the theme reaches these pages without an edit here. The measures are plain numbers, and several
 * depend on each other: the chip's extra width on its icon and margins, the row insets on the chip
 * height, the card positions of the tread view on the gap to the body. Change such values
 * together.
 */
#pragma once
// The looks of the tyre pages (tyres page, tread view, tyre sections of other pages, the tyre editors
// and the change wizard) beyond the theme's roles.

#include "ui/kit/Theme.h"

namespace kx {

struct TKXTiresLook {
    // ---- texts ----
    static constexpr TKXTextStyle ChipLabel{13, TKXTheme::Brand, true, false}; // coloured by its kind
    static constexpr TKXTextStyle SetName{22, TKXTheme::Brand, true, true};
    static constexpr TKXTextStyle SetSize = TKXTheme::Hint;
    static constexpr TKXTextStyle TreadHeading = TKXTheme::PickerHeading;
    static constexpr TKXTextStyle Note = TKXTheme::Caption;
    static constexpr TKXTextStyle NoteStrong = TKXTheme::FieldCaption; // coloured by a status
    static constexpr TKXTextStyle RuleBody = TKXTheme::TableCell;
    static constexpr TKXTextStyle RuleBodyStrong = TKXTheme::RowValue;
    static constexpr TKXTextStyle WheelCaption = TKXTheme::ChartLabel;
    static constexpr TKXTextStyle WheelDepth{22, TKXTheme::Brand, true, true}; // coloured by its status
    static constexpr TKXTextStyle WheelStatus = TKXTheme::ChartLabelStrong;
    static constexpr TKXTextStyle LinkHeading = TKXTheme::CardTitle;
    static constexpr TKXTextStyle FieldLabel = TKXTheme::FieldCaption;
    static constexpr TKXTextStyle CardHeading{17, TKXTheme::Brand, true, true};
    static constexpr TKXTextStyle StepHeading{22, TKXTheme::Brand, true, true};
    static constexpr TKXTextStyle SummaryHeading = TKXTheme::PickerHeading;
    static constexpr TKXTextStyle Lead = TKXTheme::TableCell;
    static constexpr TKXTextStyle LeadStrong = TKXTheme::RowValue;

    // ---- colours ----
    static constexpr QRgb WheelFillNone = TKXTheme::WindowBackground;
    // Drawn only around the card of a wheel without a measured depth; a measured one shows its
    // status by the fill.
    static constexpr QRgb WheelOutline = TKXTheme::Border;
    static constexpr QRgb VehicleBody = TKXTheme::AccentPale;
    static constexpr QRgb VehiclePanel = TKXTheme::Border;
    static constexpr QRgb Wheel = TKXTheme::Brand;
    static constexpr QRgb SummaryFill = TKXTheme::WindowBackground;
    static constexpr QRgb SelectedRow = TKXTheme::WindowBackground;
    static constexpr QRgb StepDone = TKXTheme::Action;
    static constexpr QRgb StepOpen = TKXTheme::AccentPale;
    static constexpr QRgb Warning = TKXTheme::ErrorText; // a reading below the one before its date

    // ---- tyre kind chip ----
    static constexpr double ChipHeight = 28;
    static constexpr double ChipRadius = 9;
    // What the chip needs besides its text: 10 + 16 + 6 for the icon with its side margins, and 12
    // left over to the right of the text.
    static constexpr double ChipExtra = 44;
    static constexpr double ChipGlyph = 16;
    // The 6 above and below leave 28 - 12 = 16 of the chip height, exactly the size of the icon.
    static constexpr TKXMargins ChipGlyphMargins{10, 6, 6, 6};

    // ---- tread view ----
    static constexpr double TreadViewHeight = 196;
    // Gives each of the four cards (180 - 10) / 2 = 85 in height, against 93 in the taller view.
    static constexpr double TreadViewHeightPhone = 180;
    // TreadViewLayout adds a further 6 for two wheels and 8 for four, where the wheels stick out
    // of the body by half their width, 7.
    static constexpr double BodyToCard = 14;
    static constexpr double WheelWidth = 14;
    static constexpr double WheelHeight = 32;
    static constexpr double WheelRadius = 5;
    static constexpr double CardRadius = 12;

    // ---- tyres page ----
    static constexpr double ColumnMin = 430;
    // Two columns of the minimum width and this gap come to 430 + 20 + 430 = 880.
    static constexpr double ColumnGap = 20;
    static constexpr double StackGap = 16;
    static constexpr double ActivePadding = 18;
    static constexpr double ActiveGap = 12;
    // 6 more than the chip, which BuildActive splits into an inset of 3 above and below.
    static constexpr double HeadRow = 34;
    static constexpr double EditButton = 40;
    static constexpr double KpiMin = 130;
    static constexpr double KpiGap = 10;
    static constexpr double TreadRow = 30;
    static constexpr double BadgeGap = 8;
    static constexpr double BlockTop = 4; // above the tread row and the buttons of the active set
    static constexpr double ButtonMin = 150;
    static constexpr double ButtonGap = 8;
    static constexpr double RulesPadding = 16;
    static constexpr double RulesGap = 8;

    // ---- sections of other pages ----
    static constexpr double SheetGap = 8;
    static constexpr double LinkPadding = 16;
    static constexpr double LinkGap = 12;
    static constexpr double LinkHead = 36;
    static constexpr double LinkIconRadius = 10;
    static constexpr double LinkIconGap = 10;
    static constexpr double LinkGlyph = 20;
    static constexpr double LinkColumnMin = 240;
    static constexpr double LinkGridGap = 12;

    // ---- tread fields ----
    static constexpr double TreadFieldMin = 150;
    static constexpr double TreadFieldGap = 12;
};

} // namespace kx
