/*
 * Gathers the text styles, measures and colours of the entry editor as compile-time constants, so
 * that its sections look alike. Styles and colours mostly point to TKXTheme and follow a change
 * there, while the measures are plain numbers kept here. ToneColor links the hints to the theme by
 * turning the tone of a TKXHint into its text colour.
 */
#pragma once
// The looks of the entry editor beyond the kit's named styles, shared by its section files.

#include "pages/entries/EntryEditRules.h"
#include "ui/kit/Theme.h"

namespace kx {

struct TEntryEditLook {
    static constexpr TKXTextStyle Heading = TKXTheme::CardTitle;
    static constexpr TKXTextStyle Hint = TKXTheme::Caption;
    static constexpr TKXTextStyle Summary = TKXTheme::TileCaption; // preview, distance, sums
    static constexpr TKXTextStyle SavingLine{13, TKXTheme::GoodText, true, false};
    static constexpr TKXTextStyle PlaceLabel = TKXTheme::FieldCaption;
    static constexpr double CardPadding = 16;
    static constexpr double CardGap = 12;
    static constexpr double HeadingHeight = 36;
    static constexpr double BadgeRadius = 10;
    static constexpr double BadgeGap = 10;
    static constexpr double BadgeGlyph = 20;
    // Three columns of 240 with two gaps of 12 take 744, which fits into ContentMaxWidth.
    static constexpr double GridMinColumn = 240;
    static constexpr int GridColumns = 3;
    static constexpr double GridGap = 12;
    static constexpr double CounterGap = 2;
    static constexpr double PlaceGap = 8;
    static constexpr double PlaceLabelHeight = 22;
    static constexpr double QuoteRowHeight = 36;
    static constexpr double ContentMaxWidth = 1000;
    static constexpr QRgb BoxPlain = TKXTheme::Surface;
    static constexpr QRgb BoxComputed = TKXTheme::AccentPale;

    // The colour of a hint line's tone.
    static constexpr QRgb ToneColor(TKXHintTone tone) {
        switch (tone) {
        case htHeading:
            return TKXTheme::Brand;
        case htWarning:
            return TKXTheme::ErrorText;
        case htGood:
            return TKXTheme::GoodText;
        // Leaves the switch for the grey below, which also serves a value outside the enum.
        case htMuted:
            break;
        }
        return TKXTheme::TextMuted;
    }
};

} // namespace kx
