#pragma once
// The looks of the deadlines page and the reminder editor beyond the kit's named styles.

#include "ui/kit/Theme.h"

namespace kx {

struct TKXDeadlinesLook {
    static constexpr TKXTextStyle Hint = TKXTheme::Caption;
    static constexpr TKXTextStyle RuleNote = TKXTheme::ChartLabel;
    static constexpr TKXTextStyle CardHeading{17, TKXTheme::Brand, true, true};
    static constexpr TKXTextStyle ActionValue{15, TKXTheme::Accent, true, false};
    static constexpr QRgb AccentBack = TKXTheme::AccentPale;
    static constexpr QRgb AccentFore = TKXTheme::Accent;
    static constexpr QRgb DoneFore = TKXTheme::TextMuted;
    static constexpr QRgb DoneButtonFore = TKXTheme::GoodStrong;
    static constexpr QRgb DoneButtonBack = TKXTheme::GoodBack;
    static constexpr double DoneButton = 36;
    static constexpr TKXMargins DoneButtonMargins{10, 4, 0, 4};
    static constexpr double HintPull = -10; // the suggestions' hint moves up towards its heading
    static constexpr TKXMargins RuleNoteMargins{66, -6, 16, 10};

    // The reminder editor.
    static constexpr double EditorMaxWidth = 820;
    static constexpr double CardPadding = 16;
    static constexpr double CardGap = 12;
    static constexpr double GridMinColumn = 240;
    static constexpr int GridColumns = 2;
    static constexpr double GridGap = 12;
    static constexpr double StatusRow = 30;
    static constexpr TKXMargins StatusMargins{0, 2, 0, 2};
    static constexpr double ButtonRow = 44;
    static constexpr double NotePull = -2;
};

} // namespace kx
