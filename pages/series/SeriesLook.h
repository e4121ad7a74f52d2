/*
 * Gathers the text styles, colours and measures of the series pages as compile-time constants
 * without any state, which the editor reads through its alias Look.
 */
#pragma once
// The looks of the recurring cost pages beyond the kit's named styles.

#include "ui/kit/Theme.h"

namespace kx {

struct TKXSeriesLook {
    static constexpr TKXTextStyle Intro = TKXTheme::Hint;
    static constexpr TKXTextStyle CardHeading{17, TKXTheme::Brand, true, true};
    static constexpr TKXTextStyle Preview = TKXTheme::TileCaption;
    static constexpr TKXTextStyle BookedHeading = TKXTheme::BodyStrong;
    static constexpr TKXTextStyle BookedText = TKXTheme::TableCell;
    static constexpr TKXTextStyle Hint = TKXTheme::Caption;
    static constexpr QRgb ActiveBack = TKXTheme::AccentPale;
    static constexpr QRgb ActiveFore = TKXTheme::Accent;
    static constexpr QRgb EndedFore = TKXTheme::TextMuted;
    // The editor uses this for both the fill and the outline of the booked card, so the card shows
    // no border.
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
    // Two columns of 240 and the gap of 12 need 492, which fits into the editor's 820 even after
    // the card padding of 16 on each side.
    static constexpr double GridMinColumn = 240;
    static constexpr int GridColumns = 2;
    static constexpr double GridGap = 12;
};

} // namespace kx
