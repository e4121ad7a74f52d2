/*
 * Checks the QR decoder in three layers: the grey image operations, the choice of passes for a
 * picture size, and the whole multi-pass decoding. The operations are compared with pixel values
 * worked out by hand on tiny images. The decoding tests paint symbols with the program's own
 * encoder, so an encoder fault can show up here as well. Pictures without a readable code and
 * images whose sizes contradict their pixel count run through the same calls.
 */
#include "sync/QrDecode.h"
#include "tests/sync/QrTestImages.h"

#include <gtest/gtest.h>

#include <QTransform>
#include <random>

namespace kx {
namespace {

using test::GrayOf;
using test::PaintQr;

// Takes the size and the pixels as given, without comparing them, so that tests can build images
// whose pixel count does not match.
TKXGrayImage Image(int width, int height, std::vector<uint8_t> pixels) {
    return {width, height, std::move(pixels)};
}

// Each pixel holds its own index, which makes the source of a moved or cropped pixel visible.
// Values wrap to 0 after 256 pixels.
TKXGrayImage Ramp(int width, int height) {
    TKXGrayImage image = NewGrayImage(width, height, 0);
    for (size_t i = 0; i < image.Pixels.size(); ++i)
        image.Pixels[i] = static_cast<uint8_t>(i % 256);
    return image;
}

const QString KLink = QStringLiteral("com.velteric.karvex://sync?c=KXS2-7QF4-MX9D-3KLP-ZR8W&p=folder");

// A photo-like frame: mid-grey noise around a code drawn at `codePixels` wide, with its own dark and light.
QImage Photo(int width, int height, int codePixels, int dark, int light, unsigned seed = 7) {
    QImage photo(width, height, QImage::Format_Grayscale8);
    // A fixed seed gives the same noise, 110 to 149, on every run.
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        uchar* line = photo.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = static_cast<uchar>(110 + random() % 40);
    }
    // Drawn at one pixel per module and then enlarged without smoothing, so module edges stay
    // hard. The requested width includes the quiet zone of 4 modules on each side.
    const QImage code = PaintQr(QrEncodeText(KLink, TQrStufe::qsM, -1), 1, 4)
                            .scaled(codePixels, codePixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The code must fit into the frame: a larger codePixels makes these offsets negative and the
    // writes below leave the picture.
    const int left = (width - codePixels) / 2, top = (height - codePixels) / 2;
    for (int y = 0; y < codePixels; ++y)
        for (int x = 0; x < codePixels; ++x)
            photo.scanLine(top + y)[left + x] =
                static_cast<uchar>(code.constScanLine(y)[x] < 128 ? dark : light);
    return photo;
}

// An image counts as empty when a side is not positive or when it has too few pixels. -3 x 2 needs
// the test of the sides, since 6 pixels are more than the product -6. 65536 x 65536 is 2^32, which
// wraps to 0 in 32 bits and would make 16 pixels look like enough.
TEST(QrDecodeImage, EmptinessAndNewImages) {
    EXPECT_TRUE(TKXGrayImage{}.IsEmpty());
    EXPECT_TRUE(Image(3, 2, std::vector<uint8_t>(5)).IsEmpty());
    EXPECT_FALSE(Image(3, 2, std::vector<uint8_t>(6)).IsEmpty());
    EXPECT_TRUE(Image(-3, 2, std::vector<uint8_t>(6)).IsEmpty());
    EXPECT_TRUE(Image(65536, 65536, std::vector<uint8_t>(16)).IsEmpty());
    const TKXGrayImage fresh = NewGrayImage(-4, 3, 255);
    EXPECT_EQ(fresh.Width, 0);
    EXPECT_EQ(fresh.Height, 3);
    // 10^10 pixels are refused by leaving the pixel array empty.
    EXPECT_TRUE(NewGrayImage(100000, 100000, 255).Pixels.empty());
    EXPECT_EQ(NewGrayImage(2, 3, 255).Pixels, std::vector<uint8_t>(6, 255));
}

TEST(QrDecodeImage, ReductionAveragesBlocksWithTheRemainderInTheLast) {
    const TKXGrayImage source = Ramp(10, 10); // pixel (x, y) = 10y + x
    const TKXGrayImage out = ResizeGray(source, 3, 3);
    ASSERT_EQ(out.Width, 3);
    // Rows and columns [0,3), [3,6), [6,10): the mean of each block, truncated.
    auto mean = [&](int x0, int x1, int y0, int y1) {
        int sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += 10 * y + x;
        // The last block covers 6 to 9 both ways: 1320 / 16 = 82.5, which integer division cuts to
        // 82.
        return sum / ((x1 - x0) * (y1 - y0));
    };
    const int cuts[] = {0, 3, 6, 10};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(out.Pixel(j, i), mean(cuts[j], cuts[j + 1], cuts[i], cuts[i + 1])) << i << "," << j;
}

TEST(QrDecodeImage, EnlargementInterpolatesAtPixelCentres) {
    const TKXGrayImage out = ResizeGray(Image(2, 1, {0, 100}), 4, 1);
    // Centres at source x = -0.25 (raised to 0), 0.25, 0.75, 1.25 (upper neighbour clamped).
    EXPECT_EQ(out.Pixels, (std::vector<uint8_t>{0, 25, 75, 100}));
    // Halves go to the even neighbour: 2.5 becomes 2.
    EXPECT_EQ(ResizeGray(Image(2, 1, {0, 10}), 4, 1).Pixels, (std::vector<uint8_t>{0, 2, 8, 10}));
    EXPECT_TRUE(ResizeGray(Image(2, 1, {0, 10}), 0, 1).IsEmpty());
    EXPECT_TRUE(ResizeGray(TKXGrayImage{}, 4, 4).IsEmpty());
}

// The longer side is brought to the limit and the other follows in proportion: 900 * 1600 / 1601
// is 899.4, so 899. For 3000 x 2 the height would fall below one pixel and is held at 1. A limit
// of 0 leaves the size unchanged.
TEST(QrDecodeImage, ScaleToMaxLeavesAFittingImageAlone) {
    const TKXGrayImage fits = NewGrayImage(1600, 900, 200);
    EXPECT_EQ(ScaleGrayToMax(fits, 1600).Width, 1600);
    const TKXGrayImage larger = ScaleGrayToMax(NewGrayImage(1601, 900, 200), 1600);
    EXPECT_EQ(larger.Width, 1600);
    EXPECT_EQ(larger.Height, 899);
    EXPECT_EQ(ScaleGrayToMax(NewGrayImage(3000, 2, 9), 100).Height, 1);
    EXPECT_EQ(ScaleGrayToMax(fits, 0).Width, 1600);
}

TEST(QrDecodeImage, RotationCropInversionAndStretch) {
    // 3 x 2:  0 1 2 / 3 4 5  turned clockwise is  3 0 / 4 1 / 5 2.
    const TKXGrayImage turned = RotateGray90(Image(3, 2, {0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(turned.Width, 2);
    EXPECT_EQ(turned.Height, 3);
    EXPECT_EQ(turned.Pixels, (std::vector<uint8_t>{3, 0, 4, 1, 5, 2}));

    // The start is moved into the image first and the size cut afterwards: y = -5 becomes 0 and
    // keeps both rows, while the width of 10 shrinks to the 2 columns left.
    const TKXGrayImage crop = CropGray(Ramp(4, 4), 2, -5, 10, 2);
    EXPECT_EQ(crop.Width, 2);
    EXPECT_EQ(crop.Pixels, (std::vector<uint8_t>{2, 3, 6, 7}));
    // A start beyond the image lands on its last pixel, (3, 3), with the value 15.
    EXPECT_EQ(CropGray(Ramp(4, 4), 9, 9, 3, 3).Pixels, (std::vector<uint8_t>{15}));
    EXPECT_TRUE(CropGray(Ramp(4, 4), 0, 0, -1, 2).IsEmpty());

    EXPECT_EQ(InvertGray(Image(2, 1, {0, 200})).Pixels, (std::vector<uint8_t>{255, 55}));

    // A flat picture has no range between its dark and light points to divide by, so it comes back
    // unchanged.
    const TKXGrayImage flat = NewGrayImage(5, 5, 128);
    EXPECT_EQ(StretchGrayContrast(flat).Pixels, flat.Pixels);
    // 100 pixels 100..199: the 1 % points are 100 and 199, which become 0 and 255.
    std::vector<uint8_t> pixels(100);
    for (int i = 0; i < 100; ++i)
        pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(100 + i);
    const TKXGrayImage stretched = StretchGrayContrast(Image(10, 10, pixels));
    EXPECT_EQ(stretched.Pixels.front(), 0);
    EXPECT_EQ(stretched.Pixels.back(), 255);
    // 50 * 255 / 99 is 128.8, cut to 128.
    EXPECT_EQ(stretched.Pixels[50], (150 - 100) * 255 / 99);
}

// The lists are compared in order, so the sequence of passes is pinned too. 800 x 150 loses the
// crop although it has more pixels than 400 x 200, so the side decides and not the area. The crop
// rule looks at the original picture: 1000 x 300 keeps it even when scaled down to 300 x 90.
TEST(QrDecodePasses, CropAndHalfSizePassesNeedEnoughPixels) {
    using P = TKXQrPass;
    const std::vector<P> all{P::Scaled,   P::Stretched,       P::Rotated, P::CentreCrop,
                             P::HalfSize, P::GlobalHistogram, P::Inverted};
    EXPECT_EQ(QrPassesFor(NewGrayImage(4000, 3000, 255), 1600), all);
    EXPECT_EQ(QrPassesFor(NewGrayImage(400, 200, 255), 1600), all);
    const std::vector<P> noCrop{P::Scaled,   P::Stretched,       P::Rotated,
                                P::HalfSize, P::GlobalHistogram, P::Inverted};
    EXPECT_EQ(QrPassesFor(NewGrayImage(800, 150, 255), 1600), noCrop);
    const std::vector<P> noHalf{P::Scaled,     P::Stretched,       P::Rotated,
                                P::CentreCrop, P::GlobalHistogram, P::Inverted};
    EXPECT_EQ(QrPassesFor(NewGrayImage(399, 300, 255), 1600), noHalf);
    // The half-size rule looks at the scaled picture: 1000 wide scaled to 300 is too small.
    EXPECT_EQ(QrPassesFor(NewGrayImage(1000, 300, 255), 300), noHalf);
    EXPECT_TRUE(QrPassesFor(TKXGrayImage{}, 1600).empty());
}

// In the low contrast picture both code colours, 118 and 138, lie inside the noise range. In the
// large frame the limit of 1600 shrinks the code from 330 to 132 pixels. The last row swaps dark
// and light to get an inverted symbol.
TEST(QrDecodePasses, FindsCodesInHardPictures) {
    struct Row {
        const char* Name;
        QImage Picture;
    } const rows[] = {
        {"plain", PaintQr(QrEncodeText(KLink, TQrStufe::qsM, -1), 4)},
        {"turned 90",
         PaintQr(QrEncodeText(KLink, TQrStufe::qsM, -1), 4).transformed(QTransform().rotate(90))},
        {"low contrast", Photo(1200, 900, 300, 118, 138)},
        {"small in a large frame", Photo(4000, 3000, 330, 20, 235)},
        {"white on black", Photo(800, 600, 300, 240, 15)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        QString text;
        EXPECT_TRUE(DecodeQrMultiPass(GrayOf(row.Picture), text, 1600));
        EXPECT_EQ(text, KLink);
    }
}

TEST(QrDecodePasses, NothingFoundGivesFalseAndAnEmptyText) {
    // Starts with old text to show that a failed search clears it.
    QString text = QStringLiteral("old");
    EXPECT_FALSE(DecodeQrMultiPass(Image(10, 10, std::vector<uint8_t>(50)), text, 1600));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(DecodeQrOnce(TKXGrayImage{}, false, text));
    // A code that holds no text counts as not found.
    EXPECT_FALSE(
        DecodeQrMultiPass(GrayOf(PaintQr(QrEncodeText(QString(), TQrStufe::qsM, -1), 4)), text, 1600));
    EXPECT_FALSE(DecodeQrMultiPass(NewGrayImage(640, 480, 255), text, 1600));
}

// Hostile and damaged input goes through every operation and the whole series without leaving its arrays.
TEST(QrDecodePasses, SurvivesHostileSizesRandomBytesAndDamagedCodes) {
    std::mt19937 random(20261214);
    // These six count as empty. 46341 is the smallest number whose square exceeds a signed 32-bit
    // integer, and the last image is one row short.
    std::vector<TKXGrayImage> inputs{
        Image(0, 0, {}),
        Image(-5, 7, std::vector<uint8_t>(10)),
        Image(7, -5, std::vector<uint8_t>(10)),
        Image(2147483647, 2, std::vector<uint8_t>(64)),
        Image(46341, 46341, std::vector<uint8_t>(64)),
        Image(300, 300, std::vector<uint8_t>(299 * 300)),
    };
    for (int i = 0; i < 6; ++i) {
        const int w = 1 + static_cast<int>(random() % 700), h = 1 + static_cast<int>(random() % 700);
        std::vector<uint8_t> bytes(static_cast<size_t>(w) * h);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random());
        inputs.push_back(Image(w, h, std::move(bytes)));
    }
    // A pixel hit twice is flipped back, so at most 2000 end up inverted.
    TKXGrayImage damaged = GrayOf(PaintQr(QrEncodeText(KLink, TQrStufe::qsL, -1), 3));
    for (int i = 0; i < 2000; ++i)
        damaged.Pixels[random() % damaged.Pixels.size()] ^= 0xFF;
    inputs.push_back(damaged);

    for (const TKXGrayImage& input : inputs) {
        SCOPED_TRACE(testing::Message() << input.Width << " x " << input.Height);
        ResizeGray(input, 33, 17);
        ResizeGray(input, 1200, 5);
        ScaleGrayToMax(input, 100);
        RotateGray90(input);
        CropGray(input, -3, 5, 40, 1 << 30);
        StretchGrayContrast(input);
        InvertGray(input);
        QString text;
        DecodeQrMultiPass(input, text, 1600);
        // Random or damaged pictures may or may not decode, so a result is checked just for the
        // empty ones.
        if (input.IsEmpty()) {
            EXPECT_TRUE(text.isEmpty());
        }
    }
}

} // namespace
} // namespace kx
