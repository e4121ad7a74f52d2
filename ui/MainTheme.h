#pragma once
// The metrics of the main window's chrome: the desktop header, side bar, page head and vehicle tabs,
// and the phone app bar, tab bar and floating button. Colours come from TKXTheme's palette.

#include "ui/kit/Geometry.h"
#include "ui/kit/Theme.h"

namespace kx {

// Sizes of the desktop chrome (logical pixels).
struct TKXDesktopChromeMetrics {
    double HeaderHeight = 64;
    TKXMargins HeaderPadding{20, 12, 20, 12};
    double LogoSide = 40;
    double LogoRadius = 10;
    double LogoGap = 12;
    double BrandWidth = 260;
    double BrandNameHeight = 24;
    TKXTextStyle BrandName{21, TKXTheme::OnDark, true, true};
    double BrandSubHeight = 16;
    TKXTextStyle BrandSub{12, TKXTheme::Action, true, false};
    double HeaderRightWidth = 330;
    double LangButtonWidth = 86;
    double LangButtonGap = 10;
    double NewButtonHeight = 40;

    double SidebarWidth = 268;
    double SidebarScrollBar = 10;
    double SidebarScrollBarGap = 1;
    double SideGap = 2;
    TKXMargins SidePadding{12, 12, 12, 24};
    double SideRowHeight = 44;
    double SideRowRadius = 10;
    TKXMargins SideRowPadding{8, 7, 8, 7};
    double SideIconBox = 30;
    double SideIconGap = 10;
    double SideIconRadius = 9;
    double SideGlyph = 18;
    TKXTextStyle SideText{14, TKXTheme::Text, false, false};
    double SideAvatar = 30;
    double SideDot = 8;
    TKXMargins SideDotMargins{6, 11, 4, 11};
    double SectionHeight = 30;
    double SectionIndent = 10;
    TKXTextStyle SectionText{12, TKXTheme::TextMuted, true, false};
    double FleetSpacer = 4;
    double AddRowTop = 4;
    double ServiceGapAbove = 14;
    double ServiceGapBelow = 6;

    double PageHeadHeight = 84;
    double PageHeadShort = 74; // a title without a line above it
    double PageHeadBare = 30;  // a root page without title
    TKXMargins PageHeadPadding{28, 18, 28, 4};
    double HeadActionsTop = 14;
    double BackSize = 44;
    TKXMargins BackMargins{0, 12, 12, 6};
    double MetaHeight = 20;
    double MetaEmptyHeight = 4;
    TKXTextStyle Meta{13, TKXTheme::TextMuted, false, false};
    double TitleHeight = 42;
    TKXTextStyle Title{32, TKXTheme::Brand, true, true};
    double HeadAvatar = 56;
    TKXMargins HeadAvatarMargins{0, 4, 14, 4};
    double HeadMinSide = 28; // least distance of head and tabs from the page edges
    double HeadAlignSlack = 0.5;

    double TabsHeight = 46;
    double TabHeight = 45;
    double TabGap = 26;
    double TabExtra = 8;
    double TabBar = 3;
    TKXTextStyle Tab{15, TKXTheme::TextMuted, true, false};

    // Head actions: the room the title keeps, and what the back button and the picture take.
    double ActionGap = 8;
    double ActionHeight = 40;
    double TitleReserve = 260;
    double BackReserve = 56;
    double AvatarReserve = 70;
    double OverflowWidth = 44;
    double OverflowGlyph = 20;
    double ActionsMinWidth = 10;

    int SyncTimerMs = 30000;
    double SyncButtonWidth = 40;
    double SyncButtonRadius = 12;
    double SyncGlyph = 22;
    double SyncDot = 11;
    double SyncDotAt = 26;
    double SyncDotStroke = 2;

    // The language toggle: an outline on the dark header with a white caption.
    static constexpr TKXButtonStyle LangButton{
        0, TKXTheme::BrandLine, 1, {15, TKXTheme::OnDark, true, false}};
};

// Sizes of the phone chrome.
struct TKXPhoneChromeMetrics {
    double AppBarHeight = 56;
    TKXMargins AppBarPadding{8, 6, 8, 6};
    double ActionSize = 44;
    double TitleIndent = 10;
    TKXTextStyle Title{21, TKXTheme::OnDark, true, true};
    double TabBarHeight = 72;
    double PillWidth = 56;
    double PillHeight = 30;
    double PillTop = 8;
    double PillRadius = 15;
    double TabGlyph = 22;
    double TabLabelHeight = 18;
    double TabLabelTop = 3;
    TKXTextStyle TabText{11, TKXTheme::TextMuted, true, false};
    double FabSide = 60;
    double FabRadius = 20;
    double FabInset = 78; // from the right and bottom edges to the button's top left corner
    double FabStartBottom = 150;
    double FabGlyph = 30;
    double FabStroke = 2.4;
    double FabShadowDistance = 4;
    double FabShadowBlur = 12;
    double FabShadowOpacity = 0.35;
    double SwipeSlop = 10; // a press that moves further is a swipe
    double ScrollSlop = 2; // a list that scrolled further under a press makes it a swipe
};

inline constexpr TKXDesktopChromeMetrics DesktopChrome{};
inline constexpr TKXPhoneChromeMetrics PhoneChrome{};

} // namespace kx
