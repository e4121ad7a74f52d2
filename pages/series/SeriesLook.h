#pragma once
// The looks of the recurring cost pages beyond the kit's named styles.

#include "ui/kit/Theme.h"

namespace kx {

struct TKXSeriesLook {
    static constexpr TKXTextStyle Intro{14, TKXTheme::TextMuted, false, false};
    static constexpr TKXTextStyle CardHeading{17, TKXTheme::Brand, true, true};
    static constexpr TKXTextStyle Preview{14, TKXTheme::Brand, true, false};
    static constexpr TKXTextStyle BookedHeading{15, TKXTheme::Text, true, false};
    static constexpr TKXTextStyle BookedText{14, TKXTheme::Text, false, false};
    static constexpr TKXTextStyle Hint{13, TKXTheme::TextMuted, false, false};
    static constexpr QRgb ActiveBack = TKXTheme::AccentPale;
    static constexpr QRgb ActiveFore = TKXTheme::Accent;
    static constexpr QRgb EndedFore = TKXTheme::TextMuted;
    static constexpr QRgb BookedFill = TKXTheme::AccentPale;

    static constexpr double ListMaxWidth = 980;
    static constexpr double EditorMaxWidth = 820;
    static constexpr double KpiMinDesktop = 200;
    static constexpr int KpiColumnsDesktop = 3;
    static constexpr double KpiGapDesktop = 16;
    static constexpr double KpiMinPhone = 140;
    static constexpr int KpiColumnsPhone = 2;
    static constexpr double KpiGapPhone = 10;
    static constexpr double CardPadding = 16;
    static constexpr double CardGap = 12;
    static constexpr double BookedGap = 6;
    static constexpr double GridMinColumn = 240;
    static constexpr int GridColumns = 2;
    static constexpr double GridGap = 12;
};

} // namespace kx
