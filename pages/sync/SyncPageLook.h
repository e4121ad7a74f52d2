#pragma once
// The sync page's own looks.

#include "ui/kit/Theme.h"

namespace kx {

struct TSyncLook {
    static constexpr QRgb Navy = 0xFF0E2A5C;
    static constexpr QRgb Ink = 0xFF142039;
    static constexpr QRgb Muted = 0xFF56627A;
    static constexpr QRgb Blue = 0xFF1D4489;
    static constexpr QRgb PaleBlue = 0xFFE8EEF8;
    static constexpr QRgb Orange = 0xFFF7941D;
    static constexpr QRgb Amber = 0xFFA85400;
    static constexpr QRgb DarkAmber = 0xFF8A4500;
    static constexpr QRgb Cream = 0xFFFFF2DF;
    static constexpr QRgb Red = 0xFFC4362C;
    static constexpr QRgb RedFill = 0xFFFBE7E5;
    static constexpr QRgb Green = 0xFF1E8A5A;
    static constexpr QRgb GreenFill = 0xFFE3F3EB;
    static constexpr QRgb White = 0xFFFFFFFF;
    static constexpr QRgb MarkStroke = 0xFFC7D0DF;
    static constexpr QRgb ChipEdge = 0xFFF4F6FA;

    static constexpr TKXTextStyle Heading20{20, Navy, true, true};
    static constexpr TKXTextStyle Heading22{22, Navy, true, true};
    static constexpr TKXTextStyle Headline{19, Navy, true, true};
    static constexpr TKXTextStyle Name{15, Navy, true, false};
    static constexpr TKXTextStyle Body15{15, Ink, false, false};
    static constexpr TKXTextStyle Body14{14, Ink, false, false};
    static constexpr TKXTextStyle Strong16{16, Ink, true, false};
    static constexpr TKXTextStyle Note15{15, Muted, false, false};
    static constexpr TKXTextStyle Note14{14, Muted, false, false};
    static constexpr TKXTextStyle Note13{13, Muted, false, false};
    static constexpr TKXTextStyle Note12{12, Muted, false, false};
    static constexpr TKXTextStyle NoteStrong14{14, Muted, true, false};
    static constexpr TKXTextStyle NoteTitle{15, Navy, true, false};
    static constexpr TKXTextStyle LinkBlue{14, Blue, true, false};
    static constexpr TKXTextStyle Warning13{13, DarkAmber, true, false};
    static constexpr TKXTextStyle CodeChip{26, Navy, true, true};
    static constexpr TKXTextStyle CodePhone{17, Navy, true, true};
    static constexpr TKXTextStyle Recommended{12, Navy, true, false};

    static constexpr double MaxWidth = 880;
    static constexpr double ButtonRow = 44;
    static constexpr double ButtonGap = 10;
    static constexpr double ProviderRow = 72;
    static constexpr double ProviderRowPhone = 86;
    static constexpr double ProviderBadge = 44;
    static constexpr double ProviderIconSize = 24;
    static constexpr double Mark = 22;
    static constexpr double DimmedOpacity = 0.55;
    static constexpr double StatusBadge = 56;
    static constexpr double StatusIcon = 28;
    static constexpr double ProgressHeight = 8;
    static constexpr double ProgressMin = 8;
    static constexpr double ChipRow = 52;
    static constexpr double ChipGap = 8;
    static constexpr double ChipExtra = 26;
    static constexpr double QrSide = 236;
    static constexpr double QrGap = 24;
    static constexpr double StorageRow = 48;
    static constexpr double StorageRowPhone = 70;
    static constexpr double StorageBadge = 48;
    static constexpr double StorageIcon = 26;
    // A button at the right end of a list row, a little lower than the row's content.
    static constexpr TKXMargins RowButtonMargins{10, 2, 0, 2};
};

} // namespace kx
