#pragma once
// The settings page's own looks beyond the theme's roles.

#include "ui/kit/Theme.h"

namespace kx {

struct TSettingsLook {
    static constexpr QRgb Navy = TKXTheme::Brand;
    static constexpr QRgb Ink = TKXTheme::Text;
    static constexpr QRgb Grey = TKXTheme::TextMuted;
    static constexpr QRgb Red = TKXTheme::DueStrong;
    static constexpr QRgb IconBack = TKXTheme::AccentPale;
    static constexpr QRgb IconFore = TKXTheme::Accent;
    static constexpr QRgb RowLine = TKXTheme::DividerLine;

    static constexpr TKXTextStyle Caption = TKXTheme::FieldCaption; // "Sprache", "Datenordner"
    static constexpr TKXTextStyle Hint13 = TKXTheme::Caption;       // the notes under a card's fields
    static constexpr TKXTextStyle Error13{13, Red, false, false};   // a failure to point out
    static constexpr TKXTextStyle Body15 = TKXTheme::Body;          // a card's explanation
    static constexpr TKXTextStyle Grey15 = TKXTheme::BodyMuted;     // a section without function here
    static constexpr TKXTextStyle Folder = TKXTheme::RowValue;      // the data folder's path
    static constexpr TKXTextStyle RowLabel = TKXTheme::Hint;        // label of a label/value row
    static constexpr TKXTextStyle RowValue = TKXTheme::RowValue;    // its value
    static constexpr TKXTextStyle SelfTestTitle{17, Navy, true, true};
    static constexpr TKXTextStyle SelfTestLog{13, Ink, false, false};

    static constexpr double MaxWidth = 820;
    static constexpr double CardPadding = 18;
    static constexpr double CardGap = 10;
    static constexpr double InfoRow = 40;
    static constexpr double InfoLabelMin = 110;
    static constexpr double InfoLabelMax = 190;
    static constexpr double InfoLabelExtra = 16;
    static constexpr double ButtonRow = 44;
    static constexpr double ButtonGap = 10;
    static constexpr double FolderGap = 6;
    static constexpr double LanguageGap = 2;
    static constexpr double DataButtonsGap = 8;
    static constexpr double SelfTestHead = 30;
    static constexpr TKXMargins SelfTestBadge{8, 2, 0, 2};
};

} // namespace kx
