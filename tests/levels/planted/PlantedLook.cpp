// Planted for the style check: a text-style tuple and a colour outside the theme. Never compiled.
#include "ui/kit/Theme.h"

constexpr TKXTextStyle KNote{14, TKXTheme::TextMuted, false, false};
constexpr QRgb KInk = 0xFF111111;
