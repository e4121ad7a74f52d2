#pragma once
// How a control sits in its parent: its alignment and the distances on its four sides. Shared by the
// layout arithmetic and the theme's metrics.

namespace kx {

// How a control is placed inside its parent. alNone: where its own bounds say. alTop/alBottom:
// full width at the remaining top/bottom edge, own height. alLeft/alRight: full remaining height at
// that edge, own width. alClient: whatever room the edge controls left. alContents: the parent's whole
// area, padding and other controls ignored. alCenter: own size, centred in the remaining room.
enum TKXAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alContents, alCenter };

// Distances on the four sides, used both for a control's margins (outside) and padding (inside).
struct TKXMargins {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;

    constexpr TKXMargins() = default;
    constexpr explicit TKXMargins(double all) : Left(all), Top(all), Right(all), Bottom(all) {}
    constexpr TKXMargins(double left, double top, double right, double bottom)
        : Left(left), Top(top), Right(right), Bottom(bottom) {}
    bool operator==(const TKXMargins&) const = default;
};

} // namespace kx
