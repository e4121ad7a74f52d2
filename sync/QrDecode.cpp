#include "sync/QrDecode.h"

// zxing-cpp 1.4 gives the text as UTF-8 only with this switch.
#define ZX_USE_UTF8
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kx {

namespace {

// Sizes are multiplied in 64 bits: a picture comes from a file the user opens, and a product that does not
// fit a 32-bit index must never become a small array that later reads run past.
constexpr int64_t KMaxPixels = std::numeric_limits<int32_t>::max();

int64_t PixelCount(int64_t width, int64_t height) {
    return width * height;
}

bool SizeFits(int64_t width, int64_t height) {
    return width >= 0 && height >= 0 && PixelCount(width, height) <= KMaxPixels;
}

uint8_t ClampByte(double v) {
    return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

size_t Index(int x, int y, int width) {
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

TKXGrayImage Reduce(const TKXGrayImage& src, int newWidth, int newHeight, double rx, double ry) {
    TKXGrayImage out = NewGrayImage(newWidth, newHeight, 255);
    for (int i = 0; i < newHeight; ++i) {
        const int y0 = std::min(src.Height - 1, static_cast<int>(i * ry));
        const int y1 = std::max(y0 + 1, std::min(src.Height, static_cast<int>((i + 1) * ry)));
        for (int j = 0; j < newWidth; ++j) {
            const int x0 = std::min(src.Width - 1, static_cast<int>(j * rx));
            const int x1 = std::max(x0 + 1, std::min(src.Width, static_cast<int>((j + 1) * rx)));
            uint64_t sum = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    sum += src.Pixels[Index(x, y, src.Width)];
            const uint64_t count = static_cast<uint64_t>(y1 - y0) * static_cast<uint64_t>(x1 - x0);
            out.Pixels[Index(j, i, newWidth)] = static_cast<uint8_t>(sum / count);
        }
    }
    return out;
}

// Source coordinate of an output pixel centre: the lower neighbour, the upper one and the weight of the
// upper.
struct TSample {
    int Low;
    int High;
    double Weight;
};

TSample SampleAt(int i, double ratio, int sourceSize) {
    const double s = std::max(0.0, (i + 0.5) * ratio - 0.5);
    const int low = std::min(sourceSize - 1, static_cast<int>(s));
    return {low, std::min(sourceSize - 1, low + 1), s - low};
}

TKXGrayImage Enlarge(const TKXGrayImage& src, int newWidth, int newHeight, double rx, double ry) {
    TKXGrayImage out = NewGrayImage(newWidth, newHeight, 255);
    for (int i = 0; i < newHeight; ++i) {
        const TSample sy = SampleAt(i, ry, src.Height);
        for (int j = 0; j < newWidth; ++j) {
            const TSample sx = SampleAt(j, rx, src.Width);
            const double a = src.Pixels[Index(sx.Low, sy.Low, src.Width)];
            const double b = src.Pixels[Index(sx.High, sy.Low, src.Width)];
            const double c = src.Pixels[Index(sx.Low, sy.High, src.Width)];
            const double d = src.Pixels[Index(sx.High, sy.High, src.Width)];
            const double fx = sx.Weight, fy = sy.Weight;
            const double v = a * (1 - fx) * (1 - fy) + b * fx * (1 - fy) + c * (1 - fx) * fy + d * fx * fy;
            out.Pixels[Index(j, i, newWidth)] = ClampByte(v);
        }
    }
    return out;
}

// The first level, counting from one end of the histogram, at which 1 % of the pixels is reached.
int PercentPoint(const std::array<uint64_t, 256>& histogram, uint64_t total, bool fromTop) {
    uint64_t running = 0;
    for (int step = 0; step < 256; ++step) {
        const int level = fromTop ? 255 - step : step;
        running += histogram[static_cast<size_t>(level)];
        if (running * 100 >= total)
            return level;
    }
    return fromTop ? 255 : 0;
}

ZXing::ImageView ViewOf(const TKXGrayImage& image) {
    return ZXing::ImageView(image.Pixels.data(), image.Width, image.Height, ZXing::ImageFormat::Lum);
}

} // namespace

bool TKXGrayImage::IsEmpty() const {
    return Width <= 0 || Height <= 0 || !SizeFits(Width, Height) ||
           Pixels.size() < static_cast<uint64_t>(PixelCount(Width, Height));
}

TKXGrayImage NewGrayImage(int width, int height, uint8_t fill) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (!SizeFits(width, height))
        return {};
    return {width, height, std::vector<uint8_t>(static_cast<size_t>(PixelCount(width, height)), fill)};
}

TKXGrayImage ResizeGray(const TKXGrayImage& source, int newWidth, int newHeight) {
    if (source.IsEmpty() || newWidth < 1 || newHeight < 1 || !SizeFits(newWidth, newHeight))
        return {};
    const double rx = static_cast<double>(source.Width) / newWidth;
    const double ry = static_cast<double>(source.Height) / newHeight;
    if (rx >= 1 && ry >= 1)
        return Reduce(source, newWidth, newHeight, rx, ry);
    return Enlarge(source, newWidth, newHeight, rx, ry);
}

TKXGrayImage ScaleGrayToMax(const TKXGrayImage& source, int maxSide) {
    const int longer = std::max(source.Width, source.Height);
    if (source.IsEmpty() || maxSide <= 0 || longer <= maxSide)
        return source;
    const double f = static_cast<double>(maxSide) / longer;
    const int width = std::max(1, static_cast<int>(std::nearbyint(f * source.Width)));
    const int height = std::max(1, static_cast<int>(std::nearbyint(f * source.Height)));
    return ResizeGray(source, width, height);
}

TKXGrayImage RotateGray90(const TKXGrayImage& source) {
    if (source.IsEmpty())
        return {};
    TKXGrayImage out = NewGrayImage(source.Height, source.Width, 255);
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x)
            out.Pixels[Index(x, y, out.Width)] = source.Pixels[Index(y, source.Height - 1 - x, source.Width)];
    return out;
}

TKXGrayImage CropGray(const TKXGrayImage& source, int x, int y, int width, int height) {
    if (source.IsEmpty())
        return {};
    x = std::clamp(x, 0, source.Width - 1);
    y = std::clamp(y, 0, source.Height - 1);
    width = std::clamp(width, 0, source.Width - x);
    height = std::clamp(height, 0, source.Height - y);
    TKXGrayImage out = NewGrayImage(width, height, 255);
    for (int row = 0; row < height; ++row) {
        const auto from = source.Pixels.begin() + static_cast<ptrdiff_t>(Index(x, y + row, source.Width));
        std::copy(from, from + width, out.Pixels.begin() + static_cast<ptrdiff_t>(Index(0, row, width)));
    }
    return out;
}

TKXGrayImage StretchGrayContrast(const TKXGrayImage& source) {
    if (source.IsEmpty())
        return source;
    const auto total = static_cast<uint64_t>(PixelCount(source.Width, source.Height));
    std::array<uint64_t, 256> histogram{};
    for (uint64_t i = 0; i < total; ++i)
        ++histogram[source.Pixels[i]];
    const int low = PercentPoint(histogram, total, false);
    const int high = PercentPoint(histogram, total, true);
    if (low >= high)
        return source;
    TKXGrayImage out = source;
    out.Pixels.resize(total);
    for (uint8_t& v : out.Pixels)
        v = static_cast<uint8_t>(std::clamp((v - low) * 255 / (high - low), 0, 255));
    return out;
}

TKXGrayImage InvertGray(const TKXGrayImage& source) {
    TKXGrayImage out = source;
    for (uint8_t& v : out.Pixels)
        v = static_cast<uint8_t>(255 - v);
    return out;
}

bool DecodeQrOnce(const TKXGrayImage& image, bool useGlobalHistogram, QString& text) {
    text.clear();
    if (image.IsEmpty())
        return false;
    try {
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        hints.setTryHarder(true);
        // One pass looks at the one picture it is given; turning and scaling are passes of their own.
        hints.setTryRotate(false);
        hints.setTryDownscale(false);
        hints.setBinarizer(useGlobalHistogram ? ZXing::Binarizer::GlobalHistogram
                                              : ZXing::Binarizer::LocalAverage);
        const ZXing::Result result = ZXing::ReadBarcode(ViewOf(image), hints);
        if (!result.isValid())
            return false;
        text = QString::fromStdString(result.text());
        return !text.isEmpty();
    } catch (...) {
        text.clear();
        return false;
    }
}

std::vector<TKXQrPass> QrPassesFor(const TKXGrayImage& image, int maxSide) {
    if (image.IsEmpty())
        return {};
    std::vector<TKXQrPass> passes{TKXQrPass::Scaled, TKXQrPass::Stretched, TKXQrPass::Rotated};
    if (std::min(image.Width, image.Height) >= 200)
        passes.push_back(TKXQrPass::CentreCrop);
    // The longer side of the picture scaled to at most maxSide.
    const int longer = std::max(image.Width, image.Height);
    const int scaledLonger = maxSide <= 0 || longer <= maxSide ? longer : maxSide;
    if (scaledLonger >= 400)
        passes.push_back(TKXQrPass::HalfSize);
    passes.push_back(TKXQrPass::GlobalHistogram);
    passes.push_back(TKXQrPass::Inverted);
    return passes;
}

namespace {

TKXGrayImage CentreCropOf(const TKXGrayImage& image, int maxSide) {
    const int width = static_cast<int>(int64_t{image.Width} * 6 / 10);
    const int height = static_cast<int>(int64_t{image.Height} * 6 / 10);
    const TKXGrayImage crop =
        CropGray(image, (image.Width - width) / 2, (image.Height - height) / 2, width, height);
    return StretchGrayContrast(ScaleGrayToMax(crop, maxSide));
}

} // namespace

bool DecodeQrMultiPass(const TKXGrayImage& image, QString& text, int maxSide) {
    text.clear();
    try {
        const std::vector<TKXQrPass> passes = QrPassesFor(image, maxSide);
        if (passes.empty())
            return false;
        const TKXGrayImage scaled = ScaleGrayToMax(image, maxSide);
        TKXGrayImage stretched;
        for (TKXQrPass pass : passes) {
            if (pass != TKXQrPass::Scaled && stretched.IsEmpty())
                stretched = StretchGrayContrast(scaled);
            bool found = false;
            switch (pass) {
            case TKXQrPass::Scaled:
                found = DecodeQrOnce(scaled, false, text);
                break;
            case TKXQrPass::Stretched:
                found = DecodeQrOnce(stretched, false, text);
                break;
            case TKXQrPass::Rotated:
                found = DecodeQrOnce(RotateGray90(stretched), false, text);
                break;
            case TKXQrPass::CentreCrop:
                found = DecodeQrOnce(CentreCropOf(image, maxSide), false, text);
                break;
            case TKXQrPass::HalfSize:
                found = DecodeQrOnce(ResizeGray(stretched, scaled.Width / 2, scaled.Height / 2), false, text);
                break;
            case TKXQrPass::GlobalHistogram:
                found = DecodeQrOnce(stretched, true, text);
                break;
            case TKXQrPass::Inverted:
                found = DecodeQrOnce(InvertGray(stretched), false, text);
                break;
            }
            if (found)
                return true;
        }
    } catch (...) {
        // Out of memory on a huge picture: nothing found.
    }
    text.clear();
    return false;
}

} // namespace kx
