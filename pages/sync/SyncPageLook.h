#pragma once
// The sync page's own looks.

#include "ui/kit/Theme.h"

namespace kx {

struct TSyncLook {
    static constexpr TKXTextStyle Heading20 = TKXTheme::SectionTitle;
    static constexpr TKXTextStyle Heading22{22, TKXTheme::Brand, true, true};
    static constexpr TKXTextStyle Headline = TKXTheme::EmptyTitle;
    static constexpr TKXTextStyle Name = TKXTheme::PickerHeading;
    static constexpr TKXTextStyle Body15 = TKXTheme::Body;
    static constexpr TKXTextStyle Body14 = TKXTheme::TableCell;
    static constexpr TKXTextStyle Strong16{16, TKXTheme::Text, true, false};
    static constexpr TKXTextStyle Note15 = TKXTheme::BodyMuted;
    static constexpr TKXTextStyle Note14 = TKXTheme::Hint;
    static constexpr TKXTextStyle Note13 = TKXTheme::Caption;
    static constexpr TKXTextStyle Note12 = TKXTheme::ChartLabel;
    static constexpr TKXTextStyle NoteStrong14 = TKXTheme::HintStrong;
    static constexpr TKXTextStyle NoteTitle = TKXTheme::PickerHeading;
    static constexpr TKXTextStyle LinkBlue = TKXTheme::Link;
    static constexpr TKXTextStyle Warning13{13, TKXTheme::SoonText, true, false};
    static constexpr TKXTextStyle CodeChip{26, TKXTheme::Brand, true, true};
    static constexpr TKXTextStyle CodePhone{17, TKXTheme::Brand, true, true};
    static constexpr TKXTextStyle Recommended = TKXTheme::ChartLabelStrong;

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
