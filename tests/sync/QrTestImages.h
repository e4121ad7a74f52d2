#pragma once
// Pictures of QR symbols for the encoder and decoder tests: painted offscreen, read back by zxing-cpp.

#include "sync/QrCode.h"
#include "sync/QrDecode.h"

#include <QImage>
#include <QString>

namespace kx::test {

// The symbol painted with a light quiet zone of `quiet` modules, `scale` pixels per module.
QImage PaintQr(const TQrMatrix& matrix, int scale = 3, int quiet = 4);
TKXGrayImage GrayOf(const QImage& image);
// Decoded straight by zxing-cpp (QR only), without the program's passes; empty when nothing is found.
QString ZxingDecode(const QImage& image);

} // namespace kx::test
