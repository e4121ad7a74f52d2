#pragma once
// Reads the path data of the icon drawings (the SVG path syntax) into a painter path.

#include <QPainterPath>
#include <QStringView>

namespace kx {

// Understands the commands M, L, H, V, C, S, A, Z and their relative forms, with implicit repetition,
// numbers separated by blanks, commas or signs, and packed arc flags. Reads the caller's text; never
// fails: at the first thing it cannot read it stops and answers what it has drawn so far.
QPainterPath ParseSvgPath(QStringView data);

} // namespace kx
