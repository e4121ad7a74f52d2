#pragma once
// Finding a QR code in a picture: grey-image operations and a fixed series of decode passes.

#include <QString>
#include <cstdint>
#include <vector>

namespace kx {

// A grey picture, row by row from the top, 0 black to 255 white. Pixel (x, y) is Pixels[y * Width + x].
// Copied by value; the operations below return new images and never change their source.
struct TKXGrayImage {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Pixels;

    // Also empty when Width x Height does not fit a 32-bit index or the array is too short for it.
    bool IsEmpty() const;
    // The caller stays inside the image.
    uint8_t Pixel(int x, int y) const {
        return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + x];
    }
};

// Negative sizes become 0; a size whose pixel count does not fit a 32-bit index gives the empty image.
TKXGrayImage NewGrayImage(int width, int height, uint8_t fill);
// Area average when reducing, bilinear at pixel centres when enlarging; empty for an empty source or size.
TKXGrayImage ResizeGray(const TKXGrayImage& source, int newWidth, int newHeight);
// Reduced so that the longer side is at most maxSide; a copy when it already fits or maxSide <= 0.
TKXGrayImage ScaleGrayToMax(const TKXGrayImage& source, int maxSide);
// Turned 90 degrees clockwise.
TKXGrayImage RotateGray90(const TKXGrayImage& source);
// The rectangle clamped to the image.
TKXGrayImage CropGray(const TKXGrayImage& source, int x, int y, int width, int height);
// Linear stretch between the 1 % and 99 % points of the histogram; a copy of a flat image.
TKXGrayImage StretchGrayContrast(const TKXGrayImage& source);
TKXGrayImage InvertGray(const TKXGrayImage& source);

// One pass of the barcode library, QR codes only, trying harder. True with a non-empty text.
// Never raises: library failures give false.
bool DecodeQrOnce(const TKXGrayImage& image, bool useGlobalHistogram, QString& text);

// The passes of the series, in order, cheap and likely first.
enum class TKXQrPass : unsigned char {
    Scaled,
    Stretched,
    Rotated,
    CentreCrop,
    HalfSize,
    GlobalHistogram,
    Inverted
};
// The passes the series runs for an image of this size (the crop and half-size passes need enough pixels).
std::vector<TKXQrPass> QrPassesFor(const TKXGrayImage& image, int maxSide);
// Runs the passes until one finds a code; false with an empty text when none does. Never raises.
bool DecodeQrMultiPass(const TKXGrayImage& image, QString& text, int maxSide);

} // namespace kx
