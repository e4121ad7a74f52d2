#pragma once
// The looks of the logbook beyond the theme's roles.

#include "ui/kit/Theme.h"

#include <QRgb>

namespace kx {

struct TKXLogbookLook {
    static constexpr TKXTextStyle MonthTitle = TKXTheme::CardTitle;
    static constexpr TKXTextStyle MonthTotal = TKXTheme::HintStrong;
    static constexpr TKXTextStyle SummaryTitle = TKXTheme::CardTitle;
    static constexpr TKXTextStyle SummaryNote = TKXTheme::Caption;
    static constexpr double MonthHeight = 30;
    static constexpr double MonthGap = 4; // above a month's header that follows another month's card
    static constexpr double MonthTotalWidth = 160;
    static constexpr double MoreHeight = 44;
    static constexpr double SummaryPadding = 18;
    static constexpr double SummaryGap = 12;
    static constexpr double KpiMinWidth = 120;
    static constexpr int KpiColumns = 2;
    static constexpr double KpiGap = 10;
    static constexpr double KpiHeight = 80;
    static constexpr double ColumnGap = 20;
    static constexpr double LeftGap = 12;
    static constexpr double RightGap = 16;
    static constexpr double MinLeftWidth = 100;
    // Entry rows are made this many view heights beyond the view: a row costs a dozen controls, and a
    // build should make little more than it shows; scrolling makes the next rows as they come near.
    static constexpr double RowsMarginViews = 0.25;
    // The icons of electric refuels, trips and fluids beyond the status colours.
    static constexpr QRgb TealBack = 0xFFE2F3F1;
    static constexpr QRgb TealFore = 0xFF12827A;
};

} // namespace kx
