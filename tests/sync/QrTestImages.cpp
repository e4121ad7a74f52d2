/*
 * Turns module matrices into pictures and pictures into the decoder's grey images, and reads
 * symbols back with zxing-cpp as a check independent of the program's own passes.
 */
#include "tests/sync/QrTestImages.h"

// zxing-cpp 1.4 gives the text as UTF-8 only with this switch.
#define ZX_USE_UTF8
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

#include <QPainter>

namespace kx::test {

QImage PaintQr(const TQrMatrix& matrix, int scale, int quiet) {
    const int size = static_cast<int>(matrix.size());
    // The quiet zone counts on both sides: 21 modules at scale 3 with 4 quiet modules give (21 +
    // 8) * 3 = 87 pixels.
    QImage image((size + 2 * quiet) * scale, (size + 2 * quiet) * scale, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (matrix[static_cast<size_t>(y)][static_cast<size_t>(x)])
                painter.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
    return image;
}

TKXGrayImage GrayOf(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    TKXGrayImage result = NewGrayImage(grey.width(), grey.height(), 255);
    // Copied row by row because QImage pads its lines to 4 bytes, 88 for a width of 87, while the
    // target is packed.
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        std::copy(line, line + grey.width(),
                  result.Pixels.begin() + static_cast<ptrdiff_t>(y) * grey.width());
    }
    return result;
}

QString ZxingDecode(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // The view refers to grey's pixels, so grey must outlive the read.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

} // namespace kx::test
