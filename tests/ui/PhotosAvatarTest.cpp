/*
 * Checks vehicle avatars, the head media of a vehicle and the photo view by painting them into
 * images and comparing single pixels, and by reading the sizes and states the widgets report. Each
 * test calls Open() first, then stores generated pictures through the shared attachment store,
 * builds widgets for that vehicle and renders them. Pictures are mostly one flat colour, so a
 * sample tells photo, ground and ring apart wherever the crop falls. The last test saves whole
 * pages as PNG files and rebuilds app and store between its rows.
 */
#include "ui/PhotosAvatar.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/PhotosFixture.h"
#include "tests/ui/PhotosHostFixture.h"
#include "ui/Photos.h"
#include "ui/PhotosStrip.h"
#include "ui/PhotosTheme.h"
#include "ui/kit/KitBuilders.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// A widget painted into an image of that device-pixel ratio over white.
QImage Render(QWidget* widget, double scale) {
    // The image is sized in device pixels, while painting stays in widget units because the ratio
    // is set before render(): a 56 unit avatar at scale 2 gives 112 x 112 pixels. The white fill
    // matters too, as the muted colours are computed as a blend over white.
    QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    widget->render(&image);
    return image;
}

// Takes widget units and converts them to device pixels, so the same point works at any scale: (6,
// 6) at ratio 2 reads pixel (12, 12). The point must lie inside the widget.
QRgb At(const QImage& image, double x, double y) {
    return image.pixel(int(x * image.devicePixelRatio()), int(y * image.devicePixelRatio()));
}

// Compares channel by channel and ignores alpha. The tolerance absorbs JPEG loss, since stored
// photos pass through a JPEG file, and rounding in blends: 200 against 212 passes, 213 does not.
bool Near(QRgb a, QRgb b, int tolerance = 12) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

class PhotosAvatarTest : public PhotosHostTest {
protected:
    // An empty vehicle id means the fixture's own vehicle. The flat colour makes the result
    // independent of how the picture is cropped or scaled.
    TKXAttachment Photo(QRgb colour, QString vehicle = {}) {
        QImage plain(300, 200, QImage::Format_RGB32);
        plain.fill(colour);
        return StorePhoto(FDir.Path(), otVehicle, vehicle.isEmpty() ? Vehicle : vehicle, plain);
    }
};

TEST_F(PhotosAvatarTest, RadiusAndThumbnailFollowSizeAndScale) {
    Open();
    Photo(0xFF2060C0);
    struct Row {
        double size, scale;
        double radius;
        int thumb;
    };
    // Radii are 0.3 of the size for 30 and 40, but 16 for 56, where the factor would give 16.8.
    // The thumbnail depends on device pixels: 40 at scale 2 needs 80 and stays with 96, while 56
    // at scale 2 needs 112 and takes 480.
    const Row rows[] = {{40, 1, 12, 96}, {30, 1, 9, 96}, {56, 1, 16, 96}, {40, 2, 12, 96}, {56, 2, 16, 480}};
    for (const Row& row : rows) {
        // Folds size and scale into one number for the failure message: 40 at scale 2 shows as
        // 402.
        SCOPED_TRACE(row.size * 10 + row.scale);
        TKXVehicleAvatar* avatar = CreateVehicleAvatar(Host.get(), Vehicle, "vt.car", false, row.size);
        EXPECT_EQ(avatar->Radius(), row.radius);
        // The scale reaches the avatar only through the image it is painted into, so photo and
        // brush size are read after this call.
        Render(avatar, row.scale);
        EXPECT_TRUE(avatar->HasPhoto());
        EXPECT_EQ(avatar->BrushSize(), row.thumb);
    }
    // A radius set by hand replaces the derived one, which would be 12 at this size.
    TKXVehicleAvatar* fixed = CreateVehicleAvatar(Host.get(), Vehicle, "vt.car", false, 40);
    fixed->SetRadius(20);
    EXPECT_EQ(fixed->Radius(), 20);
}

TEST_F(PhotosAvatarTest, MutedAndSelectedLooks) {
    Open();
    const QString bare = AddVehicle("Traktor");
    Photo(0xFF2060C0);
    struct Row {
        const char* name;
        QString vehicle;
        bool selected, muted;
        QRgb centre; // the ground or the photo (blended over white when muted)
        QRgb edge;   // one unit inside the left edge, half-way down
    };
    // Muting is expected to paint the photo at 55 % opacity over the white of Render(). For red
    // that is 255 - int(0.55 * 223) = 133; green and blue give 168 and 221.
    const QRgb blended =
        qRgb(255 - int(0.55 * (255 - 0x20)), 255 - int(0.55 * (255 - 0x60)), 255 - int(0.55 * (255 - 0xC0)));
    // Selection shows differently in the two cases: a photo keeps its colour and gets a ring at
    // the edge, while an icon avatar changes its whole ground, so both samples agree.
    const Row rows[] = {
        {"photo", Vehicle, false, false, 0xFF2060C0, 0xFF2060C0},
        {"photo muted", Vehicle, false, true, blended, blended},
        {"photo selected", Vehicle, true, false, 0xFF2060C0, TKXPhotoTheme::AvatarRing},
        {"icon", bare, false, false, TKXPhotoTheme::AvatarGround, TKXPhotoTheme::AvatarGround},
        {"icon muted", bare, false, true, TKXPhotoTheme::AvatarMutedGround, TKXPhotoTheme::AvatarMutedGround},
        {"icon selected", bare, true, false, TKXPhotoTheme::AvatarSelectedGround,
         TKXPhotoTheme::AvatarSelectedGround},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TKXVehicleAvatar* avatar =
            CreateVehicleAvatar(Host.get(), row.vehicle, "vt.tractor", row.selected, 56);
        avatar->SetMuted(row.muted);
        const QImage image = Render(avatar, 1);
        // Despite the field's name the sample is near the corner. With radius 16 the point lies
        // about 14 units from the corner's centre at (16, 16), so it is still inside the rounded
        // shape.
        EXPECT_TRUE(Near(At(image, 6, 6), row.centre)) << std::hex << At(image, 6, 6);
        EXPECT_TRUE(Near(At(image, 1, 28), row.edge)) << std::hex << At(image, 1, 28);
    }
}

TEST_F(PhotosAvatarTest, HeadMediaByNumberOfPhotos) {
    Open();
    // Without photos the builder returns false and must leave no child behind in the host.
    EXPECT_FALSE(BuildVehicleHeadMedia(&Window(), Host.get(), Vehicle));
    EXPECT_TRUE(Host->children().isEmpty());

    Photo(0xFF2060C0);
    ASSERT_TRUE(BuildVehicleHeadMedia(&Window(), Host.get(), Vehicle));
    auto* view = Host->findChild<TKXPhotoView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Badge.isEmpty());
    EXPECT_EQ(Host->findChildren<TKXAttachTile*>().size(), 1);

    for (int i = 0; i < 3; ++i)
        Photo(0xFF20C060);
    // A second host keeps the view and tile of the first build out of the searches below.
    TKXRectangle other;
    ASSERT_TRUE(BuildVehicleHeadMedia(&Window(), &other, Vehicle));
    EXPECT_EQ(other.findChild<TKXPhotoView*>()->Badge, "1 / 4");
    EXPECT_EQ(other.findChildren<TKXAttachTile*>().size(), 4);

    const int pages = int(Window().Pages().size());
    // Tiles count from zero, and the page opened by the third one carries that index after the
    // vehicle id. Flush() lets the click take effect before the pages are counted.
    other.findChildren<TKXAttachTile*>()[2]->Click();
    Flush();
    ASSERT_EQ(int(Window().Pages().size()), pages + 1);
    EXPECT_EQ(Window().TopPage()->Param(), Vehicle + ":2");
}

TEST_F(PhotosAvatarTest, PhotoViewFitsOrCovers) {
    Open();
    QImage small(50, 40, QImage::Format_RGB32);
    small.fill(qRgb(200, 30, 30));
    const TKXAttachment red = StorePhoto(FDir.Path(), otVehicle, Vehicle, small);
    TKXPhotoView view;
    view.SetSize(300, 200);
    view.Fit = pfContain;
    view.Back = TKXTheme::WindowBackground;
    view.SetAttachment(&red);
    QImage image = Render(&view, 1);
    EXPECT_EQ(view.Picture().size(), QSize(50, 40));
    EXPECT_TRUE(Near(At(image, 150, 100), qRgb(200, 30, 30)));
    // At its own size the picture spans x 125 to 175, so 120 shows the background. Enlarged to
    // fit, it would be 250 wide, start at 25 and colour this point red.
    EXPECT_TRUE(Near(At(image, 150 - 30, 100), TKXTheme::WindowBackground)); // not enlarged

    // A portrait picture in a landscape view: its middle band fills the view.
    QImage portrait(100, 300, QImage::Format_RGB32);
    portrait.fill(qRgb(30, 30, 200));
    // The temporary painter ends with this statement, so the picture is finished before it is
    // stored.
    QPainter(&portrait).fillRect(0, 0, 100, 100, Qt::red);
    const TKXAttachment tall = StorePhoto(FDir.Path(), otVehicle, Vehicle, portrait);
    view.Fit = pfCover;
    view.SetAttachment(&tall);
    image = Render(&view, 1);
    // Covering 300 x 200 scales the picture by 3 to 300 x 900, of which rows 350 to 550 are
    // visible. The red part ends at row 300, so y 30, which is row 380, must be blue.
    EXPECT_TRUE(Near(At(image, 150, 30), qRgb(30, 30, 200))); // the red top third is cut away
    EXPECT_EQ(view.HeightForWidth(400), 200);
    view.Ratio = 0.5;
    view.MaxHeight = 180;
    // 300 * 0.5 = 150 stays below the maximum; 400 * 0.5 = 200 is cut to 180.
    EXPECT_EQ(view.HeightForWidth(300), 150);
    EXPECT_EQ(view.HeightForWidth(400), 180);

    TKXAttachment missing = tall;
    missing.FileName = "2026/none.jpg";
    view.SetAttachment(&missing);
    Render(&view, 1);
    EXPECT_TRUE(view.Failed()); // the file icon instead, no exception
}

// The strips, avatars and head media on both form factors in both languages; the images stay in the
// build's screenshot folder.
TEST_F(PhotosAvatarTest, Screenshots) {
    const QString folder = QStringLiteral(KX_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    struct Row {
        const char* name;
        QStringList arguments;
        double width;
    };
    const Row rows[] = {
        {"photos-desktop-de", {"lang=de"}, 720},
        {"photos-desktop-en", {"lang=en"}, 720},
        {"photos-phone-de", {"mobile", "lang=de"}, 380},
        {"photos-phone-en", {"mobile", "lang=en"}, 380},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Open(row.arguments);
        const QString bare = AddVehicle("Traktor");
        for (const QRgb colour : {0xFF3C78B4u, 0xFF4CA06Cu, 0xFFD08A3Cu})
            StorePhoto(FDir.Path(), otVehicle, Vehicle, MarkedPicture(400, 300, colour));
        const QString pdf = WriteFile(FDir.File("Rechnung Mai.pdf"), "%PDF-1.4\n");
        SharedAttachments().ImportFile(pdf, otVehicle, Vehicle, "", "", imSave);

        auto* column = new TKXStack(Host.get());
        column->SetPadding(TKXMargins(16));
        column->SetAlign(alTop);
        SetLanguage(row.arguments.contains("lang=en") ? "en" : "de"); // starting the context again reset it
        auto* avatars = TKXKit::Row(column, 56);
        double x = 0;
        // Sets controls side by side with a gap of 8 and aligns their lower edges in the 56 unit
        // row: one 30 high goes to y 26. The shared x carries on through both loops and the head
        // avatar.
        const auto place = [&](TKXControl* control) {
            control->SetPosition(x, 56 - control->Height());
            x += control->Width() + 8;
        };
        const double sizes[] = {30, 40, 56};
        for (const double size : sizes)
            place(CreateVehicleAvatar(avatars, Vehicle, "vt.car", size == 40, size));
        for (const double size : sizes) {
            TKXVehicleAvatar* avatar = CreateVehicleAvatar(avatars, bare, "vt.tractor", size == 40, size);
            avatar->SetMuted(size == 56);
            place(avatar);
        }
        place(CreateHeadAvatar(&Window(), avatars, Vehicle, "vt.car", 56));
        BuildVehicleHeadMedia(&Window(), column, Vehicle);
        CreateAttachmentStrip(column, &Window(), otVehicle, Vehicle, smPhotos, Tr("Fotos"), "camera", "",
                              true, nullptr, QString());
        CreateAttachmentStrip(column, &Window(), otVehicle, Vehicle, smPhotos, Tr("Fotos"), "camera", "",
                              false, nullptr, QString());
        CreateAttachmentStrip(column, &Window(), otVehicle, Vehicle, smDocuments, Tr("Dokumente"), "file", "",
                              false, nullptr, QString());
        // This test stores nothing for this owner, so the strip stays empty and the hint applies.
        TKXAttachmentStrip* empty =
            CreateAttachmentStrip(column, &Window(), otEntry, "entry-1", smDocuments, Tr("Belege"),
                                  "paperclip", "doc.receipt", true, nullptr, QString());
        empty->SetEmptyHint(Tr("Bilder oder PDF"));
        // The first pass lays the column out at the target width with ample height; only then is
        // its real height known, and the second pass trims the host to it for the image.
        Host->SetSize(row.width, 1600);
        Flush();
        Host->SetSize(row.width, column->Height());
        Flush();
        const QImage image = Render(Host.get(), 1);
        EXPECT_TRUE(image.save(folder + "/" + row.name + ".png"));
        EXPECT_GT(column->Height(), 400);
        // Joining the texts makes a failure name the captions that were cut.
        EXPECT_EQ(CutTexts(Host.get()).join(" | ").toStdString(), ""); // the add buttons' captions among them
        // The order matters: widgets and window go first, then the app, and only then is the store
        // replaced, because the app was built on the old one. The new database keeps one row's
        // data out of the next, and gtest still runs TearDown() again after the last row.
        TearDown();
        CloseWindow();
        TKXApp::FreeCurrent();
        FStore = std::make_unique<TKXStore>(FDir.File(QString(row.name) + ".db"));
        TKXApp::SetCurrent(std::make_unique<TKXApp>(*FStore));
    }
}

} // namespace
