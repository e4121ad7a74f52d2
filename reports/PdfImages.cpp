// Images of the PDF writer: JPEG files passed through, and zlib-compressed pixels with a soft mask.
#include "reports/Pdf.h"

#include "reports/PdfShared.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <zlib.h>

namespace kx {

namespace {

std::uint8_t ByteAt(QByteArrayView data, qsizetype i) {
    return std::uint8_t(data[i]);
}

// Big-endian, as JPEG stores its lengths and sizes: 0x01 0x2C gives 256 + 44 = 300. The caller
// makes sure that i + 1 is within the data.
int Word(QByteArrayView data, qsizetype i) {
    return (ByteAt(data, i) << 8) | ByteAt(data, i + 1);
}

// The three codes left out lie in the same range but carry Huffman tables, a reserved code and
// arithmetic conditioning, so sizes read from them would be nonsense.
bool IsFrameHeader(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsProgressiveFrame(std::uint8_t marker) {
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// zlib stream at the best level; empty when zlib fails (out of memory).
QByteArray Deflate(const QByteArray& raw) {
    // The bound covers the worst case, so compress2 cannot run out of room; it then sets size to
    // the real length, which truncate needs.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.truncate(qsizetype(size));
    return out;
}

} // namespace

// Every read is guarded by the checks before it: a segment is only looked into after its whole
// length was found to lie within the data.
bool TKXPdf::ReadJpegInfo(QByteArrayView data, TKXJpegInfo& info) {
    info = TKXJpegInfo();
    const qsizetype size = data.size();
    if (size < 4 || ByteAt(data, 0) != 0xFF || ByteAt(data, 1) != 0xD8)
        return false;
    qsizetype i = 2;
    for (;;) {
        // i + 3 is the last byte of the length word read below.
        if (i + 3 >= size || ByteAt(data, i) != 0xFF)
            return false;
        const std::uint8_t marker = ByteAt(data, i + 1);
        // These markers stand alone: no length word follows, so only their two bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // image data before any frame header
            return false;
        // A marker may be padded with extra 0xFF bytes; moving by one lets the second 0xFF open
        // the next try.
        if (marker == 0xFF) {
            i += 1;
            continue;
        }
        const int length = Word(data, i + 2);
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // ends before 20, where the next marker is due.
        if (length < 2 || i + 2 + length > size)
            return false;
        if (marker == 0xEE && length > 6 && data.sliced(i + 4, 5) == QByteArrayView("Adobe"))
            info.Adobe = true;
        if (IsFrameHeader(marker)) {
            // The component count at i + 9 is the last byte read, which takes a length of at least
            // 8.
            if (length <= 7)
                return false;
            info.Bits = ByteAt(data, i + 4);
            info.Height = Word(data, i + 5);
            info.Width = Word(data, i + 7);
            info.Components = ByteAt(data, i + 9);
            info.Progressive = IsProgressiveFrame(marker);
            // The first frame header settles the result, so an Adobe segment is noticed only ahead
            // of it. On false, info may be partly filled.
            return info.Width > 0 && info.Height > 0 &&
                   (info.Components == 1 || info.Components == 3 || info.Components == 4) && info.Bits == 8;
        }
        i += 2 + length;
    }
}

// The four lists grow together and share one index, so an image must be added to all of them. The
// index returned counts from 0, while the drawn name counts from 1: image 0 is /Im1.
int TKXPdf::AddImage(QByteArray data, const TKXJpegInfo& info, bool flate, QByteArray alpha) {
    FImages.push_back(std::move(data));
    FImageInfos.push_back(info);
    FImageFlate.push_back(flate);
    FImageAlpha.push_back(std::move(alpha));
    return ImageCount() - 1;
}

int TKXPdf::AddJpeg(QByteArrayView data) {
    TKXJpegInfo info;
    if (!ReadJpegInfo(data, info))
        return -1;
    return AddImage(data.toByteArray(), info, false, {});
}

int TKXPdf::AddJpegFile(const QString& fileName) {
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return -1;
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return -1;
        return AddJpeg(data);
    } catch (...) { // a file too large to hold in memory is refused like an unreadable one
        return -1;
    }
}

int TKXPdf::AddFlateImage(int width, int height, int components, QByteArrayView zData,
                          QByteArrayView zAlpha) {
    if (width <= 0 || height <= 0 || (components != 1 && components != 3) || zData.isEmpty())
        return -1;
    TKXJpegInfo info;
    info.Width = width;
    info.Height = height;
    info.Components = components;
    info.Bits = 8;
    return AddImage(zData.toByteArray(), info, true, zAlpha.toByteArray());
}

int TKXPdf::AddRgbaImage(int width, int height, QByteArrayView rgba) {
    if (width <= 0 || height <= 0)
        return -1;
    // 64-bit arithmetic: width x height x 4 of two large ints overflows 32 bits.
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    // Dividing the size avoids a further multiplication: 2 x 2 pixels need 16 bytes, and 15 / 4 =
    // 3 is refused. Surplus bytes are ignored.
    if (pixels > std::uint64_t(rgba.size()) / 4)
        return -1;
    try {
        const auto count = qsizetype(pixels);
        QByteArray rgb(count * 3, Qt::Uninitialized);
        QByteArray alpha(count, Qt::Uninitialized);
        bool opaque = true;
        const auto* src = reinterpret_cast<const std::uint8_t*>(rgba.data());
        auto* rgbOut = reinterpret_cast<std::uint8_t*>(rgb.data());
        auto* alphaOut = reinterpret_cast<std::uint8_t*>(alpha.data());
        for (qsizetype p = 0; p < count; ++p, src += 4) {
            rgbOut[3 * p] = src[0];
            rgbOut[3 * p + 1] = src[1];
            rgbOut[3 * p + 2] = src[2];
            alphaOut[p] = src[3];
            opaque = opaque && src[3] == 255;
        }
        const QByteArray zRgb = Deflate(rgb);
        const QByteArray zAlpha = opaque ? QByteArray() : Deflate(alpha);
        // An empty alpha stream means an opaque image, so a failed compression has to stop here or
        // the transparency would be lost silently. An empty zRgb is refused by AddFlateImage.
        if (!opaque && zAlpha.isEmpty())
            return -1;
        return AddFlateImage(width, height, 3, zRgb, zAlpha);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

bool TKXPdf::ImageHasAlpha(int index) const {
    return index >= 0 && index < ImageCount() && !FImageAlpha[std::size_t(index)].isEmpty();
}

void TKXPdf::DrawImage(int index, float x, float y, float w, float h) {
    if (index < 0 || index >= ImageCount() || w <= 0 || h <= 0)
        return;
    Emit("q");
    // An image fills the unit square, which this matrix scales to w x h and moves to its lower
    // left corner, hence y + h. The q and Q around it keep the matrix from affecting later
    // drawing.
    Emit(Num(w) + " 0 0 " + Num(h) + ' ' + Num(x) + ' ' + Num(PdfY(y + h)) + " cm");
    Emit("/Im" + std::to_string(index + 1) + " Do");
    Emit("Q");
}

void TKXPdf::DrawImageFit(int index, float x, float y, float w, float h, bool cover, float radius) {
    if (index < 0 || index >= ImageCount() || w <= 0 || h <= 0)
        return;
    const TKXJpegInfo& info = FImageInfos[std::size_t(index)];
    const float sx = w / float(info.Width);
    const float sy = h / float(info.Height);
    // For a 200 x 100 image in a 100 x 100 box, sx is 0.5 and sy is 1: cover takes 1 and overflows
    // the sides, otherwise 0.5 gives 100 x 50 with blank bands.
    const float scale = cover ? std::max(sx, sy) : std::min(sx, sy);
    const float dw = float(info.Width) * scale;
    const float dh = float(info.Height) * scale;
    Emit("q");
    RectPath(x, y, w, h, radius);
    // Makes the box path the clip without painting it, which cuts off what cover lets overflow; Q
    // lifts the clip again.
    Emit("W n");
    // Centres the image in the box: with dh = 50 and h = 100 the lower edge is at y + 75, leaving
    // 25 above and below. A negative w - dw shifts it left by half the overflow.
    Emit(Num(dw) + " 0 0 " + Num(dh) + ' ' + Num(x + (w - dw) / 2) + ' ' + Num(PdfY(y + (h + dh) / 2)) +
         " cm");
    Emit("/Im" + std::to_string(index + 1) + " Do");
    Emit("Q");
}

} // namespace kx
