#pragma once
// The application mark (its icon picture) carried inside the program for the PDF reports.

#include <QByteArray>

namespace kx {

// Width and height of the mark in pixels.
inline constexpr int KAppMarkSize = 128;

// The colour stream: a zlib stream (header 78 DA) of 128 rows of 128 pixels, each red, green and blue
// byte, rows from top to bottom. A fresh copy per call; nothing is decompressed here. Any thread.
QByteArray AppMarkRgb();
// The alpha stream: a zlib stream of 128 rows of 128 coverage bytes (0 transparent, 255 opaque), in the
// same order. The corners are transparent and rounded.
QByteArray AppMarkAlpha();

} // namespace kx
