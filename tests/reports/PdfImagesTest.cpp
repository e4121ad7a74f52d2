// Images of the PDF writer: the JPEG header walk, compressed pixels with soft masks, drawing.
#include "reports/Pdf.h"

#include "tests/reports/PdfTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <climits>
#include <memory>
#include <zlib.h>

namespace kx {
namespace {

using namespace kx::test;

// Checks how TKXPdf takes in images and draws them. The header walk gets JPEG streams put together
// from single segments, and pixel images go in raw or already compressed. An accepted image gets
// the next index from 0 and a refused one gets -1, and the drawing calls take that index. Drawing
// is judged by the page operators that Drawn returns, stored pixels by inflating streams cut out
// of the saved bytes. Each test builds its own documents, so indexes and pages start afresh.
TEST(PdfImages, JpegHeaderWalkAcceptsAndRefuses) {
    const QByteArray png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\10\6\0\0\0", 29);
    // JpegFrame takes the height before the width, as the frame header stores them, so 300, 400
    // must come back as width 400 and height 300.
    const QByteArray baseline = Jpeg({JpegJfif(), JpegFrame(0xC0, 8, 300, 400, 3), JpegScan()});
    const struct {
        const char* Name;
        QByteArray Data;
        bool Accepted;
        // The two CMYK rows differ only in where the Adobe segment stands. Behind the frame it
        // must not be reported, so the walk has to end at the frame header.
        TKXJpegInfo Info; // when accepted
    } rows[] = {
        {"baseline colour", baseline, true, {400, 300, 3, 8, false, false}},
        {"progressive", Jpeg({JpegFrame(0xC2, 8, 10, 20, 3), JpegScan()}), true, {20, 10, 3, 8, false, true}},
        {"extended gray", Jpeg({JpegFrame(0xC1, 8, 1, 1, 1)}), true, {1, 1, 1, 8, false, false}},
        {"CMYK with Adobe before the frame",
         Jpeg({JpegAdobe(), JpegFrame(0xC0, 8, 5, 6, 4), JpegScan()}),
         true,
         {6, 5, 4, 8, true, false}},
        {"CMYK with Adobe after the frame",
         Jpeg({JpegFrame(0xC0, 8, 5, 6, 4), JpegAdobe(), JpegScan()}),
         true,
         {6, 5, 4, 8, false, false}},
        {"fill bytes, restart and TEM markers skipped",
         Jpeg({QByteArray("\xFF\xFF\xFF\x01\xFF\xD3", 6), JpegFrame(0xC0, 8, 2, 2, 3)}),
         true,
         {2, 2, 3, 8, false, false}},
        {"12-bit", Jpeg({JpegFrame(0xC1, 12, 10, 10, 3), JpegScan()}), false, {}},
        {"two components", Jpeg({JpegFrame(0xC0, 8, 10, 10, 2), JpegScan()}), false, {}},
        {"zero width", Jpeg({JpegFrame(0xC0, 8, 10, 0, 3), JpegScan()}), false, {}},
        {"PNG", png, false, {}},
        {"scan before any frame", Jpeg({JpegJfif(), JpegScan(), JpegFrame(0xC0, 8, 1, 1, 3)}), false, {}},
        {"end of image first", Jpeg({QByteArray("\xFF\xD9\0\0", 4)}), false, {}},
        {"DHT is not a frame", Jpeg({JpegSegment(0xC4, QByteArray(10, '\0'))}), false, {}},
        {"segment length below 2", Jpeg({QByteArray("\xFF\xE0\0\1\0\0", 6)}), false, {}},
        {"frame header too short", Jpeg({JpegSegment(0xC0, QByteArray("\10\0\1\0\1", 5))}), false, {}},
        {"no marker where one must be", Jpeg({QByteArray("\x00\xE0\0\4\0\0", 6)}), false, {}},
        {"start of image only", QByteArray("\xFF\xD8", 2), false, {}},
        {"empty", QByteArray(), false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TKXJpegInfo info;
        // A value no accepted row expects, so the width check fails if the call leaves the field
        // alone.
        info.Width = 99;
        ASSERT_EQ(TKXPdf::ReadJpegInfo(row.Data, info), row.Accepted);
        if (!row.Accepted)
            continue;
        EXPECT_EQ(info.Width, row.Info.Width);
        EXPECT_EQ(info.Height, row.Info.Height);
        EXPECT_EQ(info.Components, row.Info.Components);
        EXPECT_EQ(info.Bits, 8);
        EXPECT_EQ(info.Adobe, row.Info.Adobe);
        EXPECT_EQ(info.Progressive, row.Info.Progressive);
    }
}

// Every cut of a valid file is read from a buffer of exactly its size (a sanitizer build sees any read
// past it); only cuts that keep the whole frame header are accepted.
TEST(PdfImages, JpegHeaderWalkStaysInsideTruncatedData) {
    const QByteArray full = Jpeg({JpegJfif(), JpegAdobe(), JpegFrame(0xC2, 8, 30, 40, 3), JpegScan()});
    // The leading 2 is the start-of-image marker. With segments of 18, 16 and 19 bytes this gives
    // 55, so cuts 0 to 54 are refused and 55 to 69 accepted.
    const qsizetype frameEnd =
        2 + JpegJfif().size() + JpegAdobe().size() + JpegFrame(0xC2, 8, 30, 40, 3).size();
    for (qsizetype cut = 0; cut <= full.size(); ++cut) {
        // At cut 0 one byte is still allocated, but the view passed on has length 0.
        const auto exact = std::make_unique<char[]>(std::size_t(std::max<qsizetype>(cut, 1)));
        std::copy_n(full.constData(), cut, exact.get());
        TKXJpegInfo info;
        const bool accepted = TKXPdf::ReadJpegInfo(QByteArrayView(exact.get(), cut), info);
        EXPECT_EQ(accepted, cut >= frameEnd) << "cut at " << cut;
    }
}

TEST(PdfImages, AddJpegStoresOnlyAcceptedData) {
    TKXPdf pdf;
    EXPECT_EQ(pdf.AddJpeg(Jpeg({JpegFrame(0xC0, 12, 1, 1, 3)})), -1);
    EXPECT_EQ(pdf.ImageCount(), 0);
    const QByteArray jpeg = GradientJpeg(16, 8);
    EXPECT_EQ(pdf.AddJpeg(jpeg), 0);
    EXPECT_EQ(pdf.ImageInfo(0).Width, 16);
    EXPECT_EQ(pdf.ImageInfo(0).Height, 8);
    EXPECT_FALSE(pdf.ImageHasAlpha(0));
    // An unknown index simply has no alpha, while ImageInfo throws for the same index.
    EXPECT_FALSE(pdf.ImageHasAlpha(1));
    EXPECT_THROW(pdf.ImageInfo(1), std::out_of_range);

    TTempDir dir;
    QFile file(dir.File(u"foto.jpg"_qs));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    // Closing flushes the buffered bytes, so AddJpegFile finds the whole file on disk.
    file.close();
    // The same JPEG added again gets an index of its own; it is not merged with image 0.
    EXPECT_EQ(pdf.AddJpegFile(file.fileName()), 1);
    EXPECT_EQ(pdf.AddJpegFile(dir.File(u"fehlt.jpg"_qs)), -1);
    EXPECT_EQ(pdf.AddJpegFile(QString()), -1);
    EXPECT_EQ(pdf.AddJpegFile(dir.Path()), -1); // a folder
    EXPECT_EQ(pdf.ImageCount(), 2);
}

// Unpacks a zlib stream that must hold exactly size bytes: a longer one makes uncompress fail, a
// shorter one shows in the length it writes back. The checks are EXPECT because ASSERT cannot be
// used in a function that returns a value.
QByteArray Inflate(const QByteArray& z, qsizetype size) {
    QByteArray out(size, '\0');
    uLongf length = uLongf(size);
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                         reinterpret_cast<const Bytef*>(z.constData()), uLong(z.size())),
              Z_OK);
    EXPECT_EQ(qsizetype(length), size);
    return out;
}

TEST(PdfImages, RgbaImageGetsAMaskOnlyWhenNotOpaque) {
    const QByteArray opaque("\1\2\3\xFF\4\5\6\xFF\7\10\11\xFF\12\13\14\xFF", 16);
    QByteArray translucent = opaque;
    // Byte 7 is the alpha of the second pixel (4 + 3). One step below 255 is already enough to
    // need a mask.
    translucent[7] = char(254);

    TKXPdf pdf;
    EXPECT_EQ(pdf.AddRgbaImage(2, 2, opaque + QByteArray("extra")), 0); // extra bytes are ignored
    EXPECT_FALSE(pdf.ImageHasAlpha(0));
    EXPECT_EQ(pdf.AddRgbaImage(2, 2, translucent), 1);
    EXPECT_TRUE(pdf.ImageHasAlpha(1));
    EXPECT_EQ(pdf.ImageInfo(1).Components, 3);
    EXPECT_EQ(pdf.ImageInfo(1).Bits, 8);

    // The stored streams inflate to the RGB samples and the alpha bytes, row by row.
    TKXPdf one;
    one.AddRgbaImage(2, 2, translucent);
    const QByteArray saved = SavePdf(one);
    // The search for the data starts at the image's dictionary, and 7 is the length of "stream\n".
    const qsizetype rgbAt = saved.indexOf("stream\n", saved.indexOf("/Subtype /Image")) + 7;
    const qsizetype rgbEnd = saved.indexOf("\nendstream", rgbAt);
    EXPECT_EQ(Inflate(saved.mid(rgbAt, rgbEnd - rgbAt), 12), QByteArray("\1\2\3\4\5\6\7\10\11\12\13\14", 12));
    const qsizetype maskAt = saved.indexOf("stream\n", saved.lastIndexOf("/ColorSpace /DeviceGray")) + 7;
    const qsizetype maskEnd = saved.indexOf("\nendstream", maskAt);
    EXPECT_EQ(Inflate(saved.mid(maskAt, maskEnd - maskAt), 4), QByteArray("\xFF\xFE\xFF\xFF", 4));
}

TEST(PdfImages, RefusedPixelImagesStoreNothing) {
    TKXPdf pdf;
    const QByteArray fifteen(15, '\x7F');
    EXPECT_EQ(pdf.AddRgbaImage(2, 2, fifteen), -1); // fewer than 2 x 2 x 4 bytes
    EXPECT_EQ(pdf.AddRgbaImage(0, 2, fifteen), -1);
    EXPECT_EQ(pdf.AddRgbaImage(2, -1, fifteen), -1);
    // width x height x 4 overflows 32 and even 64 bits here; the size check must not wrap around.
    EXPECT_EQ(pdf.AddRgbaImage(INT_MAX, INT_MAX, fifteen), -1);
    // In 32 bits this product wraps to 0, and fifteen bytes would then look like enough.
    EXPECT_EQ(pdf.AddRgbaImage(65536, 16384, fifteen), -1); // exactly 2^32 bytes
    EXPECT_EQ(pdf.AddFlateImage(2, 2, 4, "z", {}), -1);
    EXPECT_EQ(pdf.AddFlateImage(2, 2, 3, {}, {}), -1);
    EXPECT_EQ(pdf.AddFlateImage(0, 2, 1, "z", {}), -1);
    EXPECT_EQ(pdf.ImageCount(), 0);
    // Neither "z" nor "a" is a zlib stream, yet the image is accepted: the compressed bytes are
    // not unpacked here. The index is 0 because the refusals above used none up.
    EXPECT_EQ(pdf.AddFlateImage(2, 2, 1, "z", "a"), 0);
    EXPECT_TRUE(pdf.ImageHasAlpha(0));
}

TEST(PdfImages, DrawImageStretchesIntoTheBox) {
    TKXPdf pdf;
    const int image = pdf.AddFlateImage(400, 300, 3, "z", {});
    // An index below or past the images, or a box without width, draws nothing and does not even
    // start a page.
    pdf.DrawImage(-1, 10, 10, 50, 50);
    pdf.DrawImage(image, 10, 10, 0, 50);
    pdf.DrawImage(image + 1, 10, 10, 50, 50);
    EXPECT_EQ(pdf.PageCount(), 0);
    pdf.DrawImage(image, 42, 100, 80, 60);
    // PDF measures y from the bottom: 841.89 - 100 - 60 = 681.89 is the lower edge of the box.
    // Index 0 is named Im1.
    EXPECT_EQ(Drawn(pdf), "q\n80 0 0 60 42 681.89 cm\n/Im1 Do\nQ\n");
}

TEST(PdfImages, DrawImageFitContainsOrCovers) {
    TKXPdf pdf;
    const int image = pdf.AddFlateImage(400, 300, 3, "z", {});
    // Contain: scale 26 / 300 gives 34.667 x 26, centred horizontally in the 88-point box.
    pdf.DrawImageFit(image, 10, 100, 88, 26, false);
    EXPECT_EQ(Drawn(pdf), "q\n10 715.89 88 26 re\nW n\n34.667 0 0 26 36.667 715.89 cm\n/Im1 Do\nQ\n");
    // Cover: scale 88 / 400 gives 88 x 66; its middle 26 points show, the clip is rounded.
    TKXPdf cover;
    const int again = cover.AddFlateImage(400, 300, 3, "z", {});
    cover.DrawImageFit(again, 10, 100, 88, 26, true, 4);
    const std::string drawn = Drawn(cover);
    EXPECT_EQ(drawn.rfind("q\n14 715.89 m\n", 0), 0u) << drawn;
    // The image is 40 points higher than the box, so it starts 20 below the box's lower edge:
    // 715.89 - 20 = 695.89.
    EXPECT_NE(drawn.find("h\nW n\n88 0 0 66 10 695.89 cm\n/Im1 Do\nQ\n"), std::string::npos) << drawn;
    cover.DrawImageFit(-1, 10, 100, 88, 26, true);
    cover.DrawImageFit(again, 10, 100, 88, 0, true);
    EXPECT_EQ(Drawn(cover), drawn);
}

} // namespace
} // namespace kx
