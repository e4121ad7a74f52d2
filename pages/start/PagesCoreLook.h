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
    static constexpr double FooterHeight = 68;
    static constexpr double FooterButton = 40;
    static constexpr double PhoneManualButton = 48;
};

} // namespace kx
