#pragma once

#include "ui/kit/Theme.h"

#include <QRgb>

namespace kx {

// The plate's own look: the colours of real plates, beyond the theme's palette, and the proportions
// that every size follows from the font size.
struct TKXPlateLook {
    static constexpr QRgb Ink = 0xFF111111;       // text and border of an ordinary plate
    static constexpr QRgb StripBlue = 0xFF1E4DB7; // the country strip
    static constexpr double HeightFactor = 1.85;
    static constexpr double TextExtra = 22;
    static constexpr double StripShare = 0.5; // strip width as a share of the height
    static constexpr double SeasonFactor = 1.3;
    static constexpr double Inset = 0.75;
    static constexpr double Border = 1.5;
    static constexpr double Radius = 5;
    static constexpr double StripRadius = 4;
    static constexpr double TextLeft = 8;  // text start without strip
    static constexpr double StripGap = 6;  // text start after the strip
    static constexpr double TextRight = 6; // room right of the text
    static constexpr double LettersTop = 0.35;
    static constexpr double LettersFactor = 0.55;
    static constexpr double LettersMin = 8;
    static constexpr double SeasonBox = 1.4; // left edge of the months, in font sizes from the right
    static constexpr double SeasonLine = 1.45;
    static constexpr double SeasonFactorText = 0.5;
    static constexpr double SeasonMin = 7;
};

} // namespace kx
