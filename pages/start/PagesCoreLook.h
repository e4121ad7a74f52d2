/*
 * Holds text styles, sizes and margins as compile-time constants, read through the struct's name
 * without an instance. Where the phone needs another value, it stands beside the first one with
 * the ending Phone. Some values depend on each other, so check the related ones before changing
 * one.
 */
#pragma once
// The looks of the welcome, more and about pages beyond the theme's roles.

#include "ui/kit/Theme.h"

namespace kx {

struct TKXCorePagesLook {
    static constexpr TKXTextStyle WelcomeName{38, TKXTheme::OnDark, true, true};
    static constexpr TKXTextStyle WelcomeTagline{19, TKXTheme::Action, true, false};
    static constexpr TKXTextStyle WelcomeIntro{15, TKXTheme::OnDarkMuted, false, false};
    static constexpr TKXTextStyle CardTitle{17, TKXTheme::Brand, true, true};
    static constexpr TKXTextStyle AboutName{30, TKXTheme::OnDark, true, true};
    static constexpr TKXTextStyle AboutNamePhone{24, TKXTheme::OnDark, true, true};
    static constexpr TKXTextStyle AboutTagline{15, TKXTheme::Action, true, false};
    static constexpr TKXTextStyle Disclaimer = TKXTheme::ChartLabel;
    static constexpr double WelcomeLogo = 96;
    static constexpr double WelcomeLogoRadius = 22;
    static constexpr double ButtonRow = 44;
    static constexpr double ButtonGap = 10;
    static constexpr double InfoRow = 36;
    static constexpr double InfoLabelWidth = 130;
    // Equals the top and bottom of FooterPadding plus FooterButton: 14 + 40 + 14 = 68. Change the
    // three together, or the buttons no longer fit the footer exactly.
    static constexpr double FooterHeight = 68;
    static constexpr double FooterButton = 40;
    static constexpr double PhoneManualButton = 48;

    // the welcome page's cards
    static constexpr double WelcomeHeadPadding = 28;
    static constexpr double WelcomeHeadGap = 12;
    static constexpr double WelcomeCardGap = 14;

    // the about page's head: logo and the lines beside it
    static constexpr double AboutHeadPadding = 22;
    // Must stay at least as high as the logo: 76 holds the 72 of AboutLogo with 4 to spare, and
    // the phone's 120 holds the 76 of AboutLogoPhone.
    static constexpr double AboutHeadRow = 76;
    static constexpr double AboutHeadRowPhone = 120;
    static constexpr double AboutLogo = 72;
    static constexpr double AboutLogoPhone = 76;
    static constexpr double AboutLogoGap = 18;
    static constexpr double AboutLogoRadius = 18;

    // the about page's facts
    static constexpr TKXMargins InfoPadding{26, 12, 26, 8};
    // Narrower at the sides than on the desktop, 16 instead of 26, which leaves the values 20 more
    // in width.
    static constexpr TKXMargins InfoPaddingPhone{16, 8, 16, 14};
    static constexpr double InfoGapPhone = 6;
    static constexpr double InfoCaptionTopPhone = 6;
    static constexpr double InfoValuePullPhone = -8; // the value sits close under its caption
    static constexpr double NoticeTop = 8;
    static constexpr double SyncRow = 40;
    static constexpr double SyncRowRadius = 8;
    static constexpr TKXMargins FooterPadding{26, 14, 26, 14};
};

} // namespace kx
