/*
 * Checks the two compressed streams of the application mark, colour and alpha: both must be zlib
 * data, inflate to the expected sizes and reach each caller as independent data.
 */
#include "core/AppMark.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace kx {
namespace {

// qUncompress reads zlib data behind a four-byte big-endian length hint.
QByteArray Inflate(const QByteArray& zlibStream, quint32 expectedSize) {
    QByteArray framed(4, '\0');
    qToBigEndian(expectedSize, framed.data());
    return qUncompress(framed + zlibStream);
}

TEST(AppMark, StreamsAreZlibAndInflateToTheImageSizes) {
    const QByteArray rgb = AppMarkRgb();
    const QByteArray alpha = AppMarkAlpha();
    for (const QByteArray* stream : {&rgb, &alpha}) {
        ASSERT_GE(stream->size(), 2);
        // 0x78 0xDA is the two-byte zlib header for the strongest compression level.
        EXPECT_EQ(static_cast<unsigned char>(stream->at(0)), 0x78);
        EXPECT_EQ(static_cast<unsigned char>(stream->at(1)), 0xDA);
    }
    // 128 x 128 pixels with three colour bytes each make 49152; the alpha mask has one byte per
    // pixel, 16384.
    EXPECT_EQ(Inflate(rgb, 49152).size(), 49152);
    const QByteArray mask = Inflate(alpha, 16384);
    ASSERT_EQ(mask.size(), 16384);
    const auto at = [&](int x, int y) { return static_cast<unsigned char>(mask[y * KAppMarkSize + x]); };
    EXPECT_EQ(at(0, 0), 0) << "rounded, transparent corners";
    EXPECT_EQ(at(127, 127), 0);
    EXPECT_EQ(at(64, 64), 255);
    EXPECT_EQ(at(64, 0), 255);
}

TEST(AppMark, EveryCallReturnsItsOwnCopy) {
    QByteArray first = AppMarkRgb();
    const QByteArray second = AppMarkRgb();
    EXPECT_EQ(first, second);
    // XOR with a nonzero value is certain to change the byte, so the next comparison cannot pass
    // by chance.
    first[10] = static_cast<char>(first[10] ^ 0x5A);
    EXPECT_NE(first, second);
    EXPECT_EQ(AppMarkRgb(), second);
}

} // namespace
} // namespace kx
