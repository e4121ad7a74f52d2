/*
 * Tests the picture routines, the thumbnail cache and a few small helpers of the photo widgets.
 * The pure image functions run without any application, while loading, caching and the shared
 * service use a fixture with its own store and folders. A thumbnail request goes from the memory
 * cache to the thumbnail file and then to the picture itself, and the tests break or age one of
 * these stages to see which one answers. ThumbCache() is shared between tests, so the fixture
 * clears it at both ends.
 */
#include "ui/Photos.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/PhotosFixture.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kx {
namespace {

using test::CentreColour;
using test::JpegWithOrientation;
using test::MarkedPicture;
using test::StorePhoto;
using test::WriteFile;
using test::WritePng;

// A started application context on a store and data folder of the test's own; an empty cache.
class PhotosTest : public ::testing::Test {
protected:
    // The order matters: the data root is redirected before anything opens or writes, and the
    // store has to exist before the app that is built on it. A failed start is reported but does
    // not stop the test.
    PhotosTest() {
        TKXPaths::SetRootForTests(FData.Path());
        FStore = std::make_unique<TKXStore>(FData.File("karvex.db"));
        TKXApp::SetCurrent(std::make_unique<TKXApp>(*FStore));
        QString error;
        EXPECT_TRUE(TKXApp::Current().Start(error)) << error.toStdString();
        ThumbCache().Clear();
    }
    // Undoes the constructor backwards, so that the app is gone before its store. The temporary
    // folders are members and outlive this body, which means that the database is closed before
    // its folder is removed.
    ~PhotosTest() override {
        ThumbCache().Clear();
        TKXApp::FreeCurrent();
        FStore.reset();
        TKXPaths::SetRootForTests(QString());
    }
    // Saves a new vehicle on each call, so a test that needs the same owner twice must keep the
    // id.
    QString Vehicle() {
        TKXVehicle vehicle;
        vehicle.VehicleTypeId = "vt.car";
        vehicle.Name = "Golf";
        TKXApp::Current().Repo().Save(vehicle);
        return vehicle.Id;
    }

    // FData is the app's data root, while FFiles holds the pictures to import, so sources and
    // stored copies never mix.
    test::TTempDir FData;
    test::TTempDir FFiles;
    std::unique_ptr<TKXStore> FStore;
};

// Where the red top-left block of a MarkedPicture lies after a change: true for each corner that is red.
struct Corners {
    bool TopLeft, TopRight, BottomLeft, BottomRight;
    // The generated comparison lets EXPECT_EQ check all four corners at once.
    bool operator==(const Corners&) const = default;
};
// Samples one pixel in from each corner. The wide limits (red above 200, blue below 80) allow for
// JPEG and scaling losses, while the usual fill with red 32 and blue 192 stays clearly outside
// them.
Corners RedCorners(const QImage& image) {
    const auto red = [&](int x, int y) {
        return qRed(image.pixel(x, y)) > 200 && qBlue(image.pixel(x, y)) < 80;
    };
    const int r = image.width() - 2, b = image.height() - 2;
    return {red(1, 1), red(r, 1), red(1, b), red(r, b)};
}

TEST(PhotosImage, ExifOrientationMovesEveryPixelAsTheTableSays) {
    // 3 x 2 with a distinct value per pixel.
    QImage source(3, 2, QImage::Format_RGB32);
    // The colour encodes the position, so a misplaced pixel cannot go unnoticed: (2, 1) becomes
    // red 20 and green 110.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source.setPixel(x, y, qRgb(10 * x, 100 + 10 * y, 0));
    const int W = 3, H = 2;
    struct Row {
        int orientation;
        std::function<QPoint(int, int)> target;
    };
    // Each function says where a source pixel must land. For 6, a quarter turn clockwise, (0, 0)
    // goes to (1, 0) and (2, 1) goes to (0, 2) in the 2 x 3 result.
    const Row rows[] = {
        {2, [&](int x, int y) { return QPoint(W - 1 - x, y); }},
        {3, [&](int x, int y) { return QPoint(W - 1 - x, H - 1 - y); }},
        {4, [&](int x, int y) { return QPoint(x, H - 1 - y); }},
        {5, [&](int x, int y) { return QPoint(y, x); }},
        {6, [&](int x, int y) { return QPoint(H - 1 - y, x); }},
        {7, [&](int x, int y) { return QPoint(H - 1 - y, W - 1 - x); }},
        {8, [&](int x, int y) { return QPoint(y, W - 1 - x); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.orientation);
        QImage image = source;
        ApplyExifOrientation(image, row.orientation);
        // Orientations 5 to 8 exchange width and height; 2 to 4 keep them.
        EXPECT_EQ(image.size(), row.orientation >= 5 ? QSize(H, W) : QSize(W, H));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                EXPECT_EQ(image.pixel(row.target(x, y)), source.pixel(x, y)) << x << "," << y;
    }
    // 1 means upright already, and values outside 1 to 8 are ignored instead of raising an error.
    for (const int unchanged : {0, 1, 9}) {
        QImage image = source;
        ApplyExifOrientation(image, unchanged);
        EXPECT_EQ(image, source);
    }
}

TEST(PhotosImage, FivePercentToleranceOnTheLongerSide) {
    struct Row {
        QSize loaded;
        int maxEdge;
        QSize expected;
    };
    // With a limit of 2000 the longer side may reach 2100 untouched. 2101 is over it and is scaled
    // to 2000 itself, not to 2100, and the other side follows: 1400 * 2000 / 2101 = 1332.7,
    // rounded to 1333. The thin 9000 x 3 picture keeps a height of 1 instead of vanishing, and a
    // limit of 0 switches scaling off.
    const Row rows[] = {
        {{2100, 1400}, 2000, {2100, 1400}}, {{2101, 1400}, 2000, {2000, 1333}},
        {{1400, 2101}, 2000, {1333, 2000}}, {{1800, 1200}, 2000, {1800, 1200}},
        {{9000, 3}, 2000, {2000, 1}},       {{5000, 4000}, 0, {5000, 4000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.loaded.width());
        EXPECT_EQ(ToleratedSize(row.loaded, row.maxEdge), row.expected);
    }
}

TEST(PhotosImage, CropsSquaresAndDownscales) {
    // The largest centred area with the wanted width-to-height ratio: 300 of the 400 columns are
    // used, so 50 are left out on each side.
    EXPECT_EQ(CropRect({400, 300}, 1.0), QRect(50, 0, 300, 300));
    // The full width of 300 allows a height of 300 / 2 = 150, which starts at (400 - 150) / 2 =
    // 125.
    EXPECT_EQ(CropRect({300, 400}, 2.0), QRect(0, 125, 300, 150)); // portrait in a wide frame: middle band
    // A picture without height still gives a rectangle of one pixel, so later steps never get an
    // empty crop.
    EXPECT_EQ(CropRect({10, 0}, 1.0), QRect(4, 0, 1, 1));

    const QImage picture = MarkedPicture(300, 200);
    EXPECT_EQ(SquareThumb(picture, 96).size(), QSize(96, 96));
    EXPECT_EQ(SquareThumb(picture, 480).size(), QSize(200, 200)); // never enlarged
    // The target is met exactly although repeated halving of 300 x 200 does not pass through 37 x
    // 23.
    EXPECT_EQ(DownscaleByHalves(picture, 37, 23).size(), QSize(37, 23));
    EXPECT_EQ(picture.size(), QSize(300, 200)); // the source is left alone
}

TEST(PhotosImage, TransparencyBecomesWhiteAndJpegIsWritten) {
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    FlattenOnWhite(image);
    // qRgb has full alpha, so this demands an opaque pixel as well as a white one.
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));

    QByteArray bytes("head");
    QBuffer buffer(&bytes);
    // Append keeps the four bytes already there; the JPEG start marker FF D8 must follow right
    // behind them.
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    SaveBitmapJpeg(image, buffer, 85);
    EXPECT_TRUE(bytes.startsWith("head\xFF\xD8")); // appended
    // A null image throws instead of leaving an empty or broken file.
    EXPECT_THROW(SaveBitmapJpeg(QImage(), buffer, 85), EKXAttachment);
}

// Thumbnails come in 96 and 480 pixels, and the choice depends on edge times device ratio. 48.1 *
// 2 = 96.2 is just over 96 and already takes the large one.
TEST(PhotosImage, ThumbSizeByDevicePixels) {
    EXPECT_EQ(ThumbSizeFor(40, 1), 96);
    EXPECT_EQ(ThumbSizeFor(56, 1), 96);
    EXPECT_EQ(ThumbSizeFor(40, 2), 96); // 80 device pixels
    EXPECT_EQ(ThumbSizeFor(56, 2), 480);
    EXPECT_EQ(ThumbSizeFor(48.1, 2), 480);
}

// The limit of 200 applies to the longer side whichever way the picture is turned, hence 200 x 150
// or 150 x 200.
TEST_F(PhotosTest, LoadsScaledAndTurnsOnlyJpegByItsOrientation) {
    const QImage picture = MarkedPicture(400, 300);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString path = WriteFile(FFiles.File(QString("o%1.jpeg").arg(orientation)),
                                       JpegWithOrientation(picture, orientation));
        const QImage loaded = LoadBitmapScaled(path, 200);
        EXPECT_EQ(loaded.size(), orientation >= 5 ? QSize(150, 200) : QSize(200, 150));
        // The expectation is scaled first and then turned by ApplyExifOrientation. Only the
        // corners are compared, because JPEG and different scaling steps change single pixel
        // values.
        QImage expected = picture.scaled(200, 150);
        ApplyExifOrientation(expected, orientation);
        EXPECT_EQ(RedCorners(loaded), RedCorners(expected));
    }
    // The same JPEG bytes with orientation 6 under a PNG name, and a real PNG: never turned.
    const QString png = WriteFile(FFiles.File("upright.png"), JpegWithOrientation(picture, 6));
    // A turn would have given 300 x 400. The limit 0 loads the picture at full size.
    EXPECT_EQ(LoadBitmapScaled(png, 0).size(), QSize(400, 300));
    EXPECT_EQ(LoadBitmapScaled(WritePng(FFiles.File("real.png"), picture), 0).size(), QSize(400, 300));
    // WebP and TIFF through the image format plugins.
    for (const char* format : {"webp", "tif"}) {
        SCOPED_TRACE(format);
        const QString path = FFiles.File(QString("picture.") + format);
        // Without the format's plugin the save fails, and the test stops here instead of blaming
        // the loader.
        ASSERT_TRUE(picture.save(path, format));
        EXPECT_EQ(LoadBitmapScaled(path, 200).size(), QSize(200, 150));
    }
}

TEST_F(PhotosTest, UnreadablePicturesRaiseTheirMessage) {
    const QString fake = WriteFile(FFiles.File("fake.jpg"), "not a picture at all");
    // Content that is no picture, a missing file and an empty path must all end in the same
    // message.
    for (const QString& path : {fake, FFiles.File("missing.jpg"), QString()}) {
        SCOPED_TRACE(path.toStdString());
        try {
            LoadBitmapScaled(path, 2000);
            ADD_FAILURE() << "no exception";
        } catch (const EKXAttachment& error) {
            EXPECT_EQ(error.Message(), "Bild konnte nicht gelesen werden");
        }
    }
}

// The cache is a plain queue by first insertion. With a0 to the last key it is exactly full, so
// one more key pushes out a0 although it was just read and replaced.
TEST_F(PhotosTest, CacheEvictsByFirstInsertion) {
    TThumbCache cache;
    for (int i = 0; i < TThumbCache::Capacity; ++i)
        cache.Put(TThumbCache::Key(QString("a%1").arg(i), 96), QImage(1, 1, QImage::Format_RGB32));
    TKXAttachment first;
    first.Id = "a0";
    EXPECT_FALSE(cache.Get(&first, 96).isNull());           // a hit does not renew it
    cache.Put("a0_96", QImage(2, 2, QImage::Format_RGB32)); // nor does replacing it
    cache.Put("new_96", QImage(1, 1, QImage::Format_RGB32));
    EXPECT_EQ(cache.Keys().size(), TThumbCache::Capacity);
    EXPECT_FALSE(cache.Contains("a0_96"));
    EXPECT_TRUE(cache.Contains("a1_96"));
    // Keys() lists in insertion order, so the newest key is at the end.
    EXPECT_EQ(cache.Keys().back(), "new_96");
}

TEST_F(PhotosTest, InvalidateIsPrefixSafe) {
    TThumbCache cache;
    for (const char* key : {"a1_96", "a1_480", "a10_96", "xa1_96"})
        cache.Put(key, QImage(1, 1, QImage::Format_RGB32));
    // The id has to match up to the underscore: a10_96 begins with "a1" but not with "a1_", and
    // xa1_96 has it in the wrong place.
    cache.Invalidate("a1");
    EXPECT_EQ(cache.Keys(), QStringList({"a10_96", "xa1_96"}));
}

TEST_F(PhotosTest, ThumbnailsComeFromPicturesAndFilesAndDocumentsGetNone) {
    const QString vehicle = Vehicle();
    // 1200 x 900 leaves a square of 900, enough for a full 480 thumbnail; a smaller picture would
    // give a smaller one.
    TKXAttachment photo = StorePhoto(FFiles.Path(), otVehicle, vehicle, MarkedPicture(1200, 900, 0xFF2060C0));
    const QImage small = CachedThumb(&photo, 96);
    ASSERT_EQ(small.size(), QSize(96, 96));
    EXPECT_EQ(CachedThumb(&photo, 480).size(), QSize(480, 480));
    EXPECT_TRUE(QFileInfo::exists(TKXAttachments::ThumbPath(photo.Id, 96)));
    EXPECT_TRUE(QImage(TKXAttachments::ThumbPath(photo.Id, 480)).size() == QSize(480, 480));

    const QString pdf = WriteFile(FFiles.File("Rechnung.pdf"), "%PDF-1.4\n");
    TKXAttachment document = SharedAttachments().ImportFile(pdf, otVehicle, vehicle, "", "", imSave);
    EXPECT_TRUE(CachedThumb(&document, 96).isNull());
    // A document has no thumbnail by nature, which is not a failure, so its key must stay
    // unmarked.
    EXPECT_FALSE(ThumbCache().IsFailed(TThumbCache::Key(document.Id, 96)));
    EXPECT_TRUE(CachedThumb(nullptr, 96).isNull());
}

// Thumbnails show the user's pictures: their files are the owner's only, whatever the umask.
TEST_F(PhotosTest, ThumbnailFilesArePrivate) {
    // Under this umask a file created in the ordinary way would get mode 0644, so 0600 shows that
    // the mode is set on purpose. The old umask is put back before any assertion can leave the
    // test.
    const mode_t old = ::umask(022);
    TKXAttachment photo = StorePhoto(FFiles.Path(), otVehicle, Vehicle(), MarkedPicture(300, 300));
    EXPECT_EQ(CachedThumb(&photo, 96).size(), QSize(96, 96));
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(TKXAttachments::ThumbPath(photo.Id, 96)).constData(), &info), 0);
    // The mask leaves the permission bits and drops the file type.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PhotosTest, FailedKeyIsTriedOnceUntilInvalidated) {
    const QString vehicle = Vehicle();
    TKXAttachment photo = StorePhoto(FFiles.Path(), otVehicle, vehicle, MarkedPicture(300, 300));
    const QString file = TKXAttachments::FullPath(&photo);
    // Keeps the good bytes so that the very same picture can be put back later.
    const QByteArray good = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // No thumbnail exists yet, so the next request has to read the broken picture itself.
    WriteFile(file, "broken");
    EXPECT_TRUE(CachedThumb(&photo, 96).isNull());
    EXPECT_TRUE(ThumbCache().IsFailed(TThumbCache::Key(photo.Id, 96)));

    WriteFile(file, good); // mended, but the mark holds
    EXPECT_TRUE(CachedThumb(&photo, 96).isNull());
    // Invalidate removes the failure mark along with cached images, so the next request tries the
    // file again.
    ThumbCache().Invalidate(photo.Id);
    EXPECT_EQ(CachedThumb(&photo, 96).size(), QSize(96, 96));
}

TEST_F(PhotosTest, StaleThumbnailFileIsRebuiltAndFreshOneUsed) {
    const QString vehicle = Vehicle();
    TKXAttachment photo =
        StorePhoto(FFiles.Path(), otVehicle, vehicle, QImage(MarkedPicture(200, 200, 0xFFFFFFFF)));
    const QString thumb = TKXAttachments::ThumbPath(photo.Id, 96);
    // The planted thumbnail is blue and the picture white, so the green value tells a rebuilt
    // thumbnail (near 255) from the planted one (near 0).
    QImage blue(96, 96, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    // Both ages are set relative to the picture's own time, so the test needs no waiting.
    const QDateTime fileTime = QFileInfo(TKXAttachments::FullPath(&photo)).lastModified();
    const auto writeThumb = [&](const QDateTime& when) {
        ASSERT_TRUE(blue.save(thumb, "JPG", 90));
        QFile file(thumb);
        // Saving has just stamped the file with the current time, and setFileTime needs it open to
        // change that.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    };

    writeThumb(fileTime.addSecs(60)); // fresh: used as it is
    EXPECT_GT(qBlue(CentreColour(CachedThumb(&photo, 96))), 200);

    // Without this the image in memory would answer and the file's age would not be looked at.
    ThumbCache().Clear();
    writeThumb(fileTime.addSecs(-60)); // older than the picture: made again and rewritten
    const QImage rebuilt = CachedThumb(&photo, 96);
    EXPECT_GT(qGreen(CentreColour(rebuilt)), 200); // the white of the picture
    EXPECT_GT(qGreen(CentreColour(QImage(thumb))), 200);
}

TEST_F(PhotosTest, StoreFromSeedsBothSizesAndClearsMarks) {
    ThumbCache().Put("x", QImage()); // unrelated entry
    TKXAttachment missing;
    missing.Id = "seeded";
    missing.FileName = "2026/seeded.jpg"; // no such file: Get fails and marks
    EXPECT_TRUE(CachedThumb(&missing, 96).isNull());
    // There is still no picture file, so the thumbnails below can come only from this call, which
    // also has to lift the failure mark set above.
    ThumbCache().StoreFrom(MarkedPicture(800, 600), "seeded");
    EXPECT_EQ(CachedThumb(&missing, 96).size(), QSize(96, 96));
    EXPECT_EQ(CachedThumb(&missing, 480).size(), QSize(480, 480));
    EXPECT_TRUE(QFileInfo::exists(TKXAttachments::ThumbPath("seeded", 480)));
    // Forgetting reaches both stages: the entry in memory and the files on disk.
    ForgetThumbs("seeded");
    EXPECT_FALSE(ThumbCache().Contains("seeded_96"));
    EXPECT_FALSE(QFileInfo::exists(TKXAttachments::ThumbPath("seeded", 480)));
}

TEST_F(PhotosTest, SmallTexts) {
    struct Row {
        const char* language;
        int64_t bytes;
        const char* size;
    };
    // The unit is chosen before rounding: 1048575 bytes are one short of a megabyte, so they stay
    // in KB and round up to 1.024. German uses a dot for thousands and a comma for decimals;
    // English writes 2.5.
    const Row rows[] = {
        {"de", 0, "0 B"},          {"de", 1023, "1.023 B"},
        {"de", 1024, "1 KB"},      {"de", 1048575, "1.024 KB"},
        {"de", 1048576, "1,0 MB"}, {"en", 2621440, "2.5 MB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        SetLanguage(row.language);
        EXPECT_EQ(FileSizeText(row.bytes).toStdString(), row.size);
    }
    SetLanguage("de");
    EXPECT_EQ(ReceiptCountText(0), "0 Belege");
    EXPECT_EQ(ReceiptCountText(1), "1 Beleg");
    EXPECT_EQ(ReceiptCountText(3), "3 Belege");
    SetLanguage("en");
    EXPECT_EQ(ReceiptCountText(1), "1 receipt");
    EXPECT_EQ(ReceiptCountText(2), "2 receipts");
    // The language outlives the test, so it is set back to German for those that follow.
    SetLanguage("de");

    TKXAttachment attachment;
    // An attachment without a creation time gives the "no date" value instead of an error.
    EXPECT_EQ(AttachmentDate(attachment), KNoDate);
    attachment.CreatedAt = "2026-03-05T10:00:00Z";
    EXPECT_EQ(AttachmentDate(attachment), EncodeDate(2026, 3, 5));
}

TEST_F(PhotosTest, SharedServiceFollowsTheContext) {
    TKXAttachments* before = &SharedAttachments();
    EXPECT_EQ(&SharedAttachments(), before);

    // Replaces the context on the same store. The service must then work for the new one, which is
    // checked by a query, since comparing addresses would prove nothing if one is used again.
    TKXApp::SetCurrent(std::make_unique<TKXApp>(*FStore)); // a reopened data store
    EXPECT_EQ(SharedAttachments().CountOf(otVehicle, "none"), 0);
}

TEST(PhotosRoutines, LiveObjectsAndQueuedWork) {
    int object = 0, other = 0;
    // Registers a bare address, so any object will do. It must be unregistered before the object
    // dies, or a later one at that address would pass as alive.
    TrackLiveObject(&object, true);
    EXPECT_TRUE(IsLiveObject(&object));
    EXPECT_FALSE(IsLiveObject(&other));
    TrackLiveObject(&object, false);
    EXPECT_FALSE(IsLiveObject(&object));

    bool ran = false;
    QueueProc([&] { ran = true; });
    EXPECT_FALSE(ran); // never inside the call
    // Delivers the queued call. The lambda holds a reference to ran, so it must run before the
    // test ends.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace kx
