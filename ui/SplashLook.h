#pragma once

#include "ui/kit/Theme.h"

#include <QRectF>
#include <QRgb>

namespace kx {

// The splash's own looks: the brand panel with its ring, the title block and the progress block.
struct TKXSplashLook {
    static constexpr double Width = 640;
    static constexpr double Height = 400;
    static constexpr double Radius = 14;
    static constexpr QRgb Raised = TKXTheme::BrandRaised; // the ring and the track on the brand colour
    static constexpr double RingThickness = 40;
    static constexpr QRectF Ring{410, -90, 320, 320};
    static constexpr QRectF Logo{48, 100, 132, 132};
    static constexpr double LogoRadius = 30;
    static constexpr QRectF TextBlock{208, 112, 400, 120};
    static constexpr QRectF Name{0, 0, 400, 52};
    static constexpr QRectF Tagline{0, 56, 400, 28};
    static constexpr QRectF Line{0, 90, 400, 22};
    static constexpr QRectF ProgressBlock{48, 328, 544, 44};
    static constexpr QRectF Track{0, 0, 544, 6};
    static constexpr double BarStart = 40;
    static constexpr double BarRadius = 3;
    static constexpr QRectF Status{0, 18, 300, 22};
    static constexpr QRectF Version{240, 18, 304, 22};
    static constexpr TKXTextStyle NameStyle{46, TKXTheme::OnDark, true, true};
    static constexpr TKXTextStyle TaglineStyle{20, TKXTheme::Action, true, false};
    static constexpr TKXTextStyle LineStyle{14, TKXTheme::OnDarkMuted, false, false};
    static constexpr TKXTextStyle SmallStyle = TKXTheme::OnDarkCaption;
    static constexpr double MinBar = 20;
    static constexpr int MinShownMs = 900;
};

} // namespace kx
