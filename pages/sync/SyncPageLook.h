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

    // provider and storage rows
    static constexpr TKXMargins ProviderRowPadding{16, 12, 16, 12};
    static constexpr double BadgeGap = 14; // from a row's icon badge to its texts
    static constexpr double MarkGap = 12;  // from the texts to the choice mark
    static constexpr double MarkStroke = 2;
    static constexpr double MarkCheck = 16;
    static constexpr double NameLine = 24;          // a name above its line
    static constexpr double BadgeRadiusShare = 0.3; // an icon badge's corners, as a share of its side

    // note cards and one-line message cards
    static constexpr double NoteHead = 26;
    static constexpr double NoteIcon = 22;
    static constexpr double NoteIconGap = 10;
    static constexpr double MessageGap = 4;

    // status, code and QR cards
    static constexpr TKXMargins StatusTextMargins{16, 4, 0, 4};
    static constexpr double HeadlineLine = 26; // the least a headline takes, one line
    static constexpr double LastSyncLine = 22; // under the headline; with one line as high as the mark
    static constexpr double ProgressLine = 20;
    static constexpr double ChipRadius = 10;
    static constexpr double QrColumnGap = 10;
    static constexpr double WarnRow = 40;
    static constexpr double WarnIcon = 20;
    static constexpr double WarnIconGap = 8;
    static constexpr double WarnTextInset = 6; // above and below a warning text of several lines

    // joining on a phone
    static constexpr double JoinBadge = 52;
    static constexpr double JoinIcon = 28;
    static constexpr double ScanButtonRow = 56;
    static constexpr double OrLine = 24;
    static constexpr double ChangeRow = 30;
    static constexpr int CodeInputSize = 18; // the typed code, larger than a field's text on a desktop
    static constexpr int CodeInputSizePhone = 15;
};

} // namespace kx
