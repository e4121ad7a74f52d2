#pragma once
// The looks of the QR view and its overlay.

#include "ui/kit/Theme.h"

namespace kx::QrScanLook {

inline constexpr QRgb Dark = 0xFF0E2A5C; // the theme's dark navy
inline constexpr QRgb Light = 0xFFFFFFFF;
inline constexpr QRgb Dim = 0xD00A1E44; // translucent dark navy over the window
inline constexpr QRgb Card = 0xFFFFFFFF;
inline constexpr TKXTextStyle Title{24, 0xFF0E2A5C, true, true};
inline constexpr TKXTextStyle Hint{15, 0xFF56627A, false, false};
inline constexpr double CardRadius = 16;
inline constexpr double CardSideInset = 32;
inline constexpr double CardTopInset = 28;
inline constexpr double TitleHeight = 34;
inline constexpr double Gap = 12;
inline constexpr double ButtonGap = 16;
inline constexpr double ButtonRow = 44;
inline constexpr double WindowMargin = 260;
inline constexpr double MinSide = 200;
inline constexpr double MaxSide = 620;

} // namespace kx::QrScanLook
