/*
 * Tests the photo gallery and the attachment view on two levels: plain functions for parameters,
 * swipes and layout are checked against tables of values, while widgets and whole pages are driven
 * with key, mouse and click events. The fixture tests write small files into a temporary folder
 * and import them through SharedAttachments(), mostly for the current vehicle. The page tests then
 * open a page with Start and Push, call Flush, and read the result from the page on top of the
 * window, the toast or the stored records. The seeding tests leave the import to
 * SeedPhotosFromFolder, which sorts files by name.
 */
#include "pages/photos/PhotosGallery.h"
#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Lang.h"
#include "pages/photos/PhotosAttachmentView.h"
#include "tests/support/EditorShell.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/ShellFixture.h"
#include "ui/Opener.h"
#include "ui/Photos.h"
#include "ui/PhotosAvatar.h"
#include "ui/PhotosSeed.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Pressable.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// Writes a JPEG of that size with a number painted on it.
void WritePicture(const QString& fileName, QSize size, int number) {
    // ASSERT_TRUE below leaves only this helper when it fails; the calling test is marked as
    // failed but runs on.
    QImage image(size, QImage::Format_RGB32);
    // The number also picks the hue, so neighbouring pictures differ in colour: 1 gives 70, 2
    // gives 140, and 6 wraps from 420 to 60.
    image.fill(QColor::fromHsv(number * 70 % 360, 120, 200));
    QPainter painter(&image);
    painter.setFont(QFont("DejaVu Sans", size.height() / 3));
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
    // Painting has to be finished before the image is encoded, so the painter is ended here and
    // not left to its destructor.
    painter.end();
    ASSERT_TRUE(image.save(fileName, "JPG"));
}

// Writes just a PDF header and end marker. There are no pages in it, which is enough for tests
// that need a file no picture can be read from.
void WritePdf(const QString& fileName) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n%%EOF\n");
}

// Delivers the key press straight to the widget and returns once it is handled, so the widget
// needs no focus. No key release follows.
void Key(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// The window on a temporary data set with a vehicle "VW Golf" and its photos.
class PhotoPages : public ShellTest {
protected:
    // The pages are registered first so that tests can push them by name. Making the vehicle the
    // current one is what lets a page parameter such as "current:2" find it.
    PhotoPages() {
        RegisterPhotoPages();
        FVehicle = AddVehicle("VW Golf");
        TKXApp::Current().SetCurrentVehicleId(FVehicle);
    }

    // Adds count photos to the vehicle, oldest first; answers their ids in gallery order.
    QStringList AddPhotos(int count) {
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            const QString file = FDir.File(QString("photo%1.jpg").arg(i));
            WritePicture(file, QSize(320, 240), i + 1);
            ids << SharedAttachments().ImportFile(file, otVehicle, FVehicle, "doc.photo", {}, imSave).Id;
            // The time fixed here applies to the next import. Photo 0 is stored before this loop
            // fixes a time, photo 1 about one second ahead of the real clock, photo 2 about two;
            // the growing offset keeps the order even when the imports take almost no time.
            TKXClock::Fix(QDateTime::currentDateTimeUtc().addSecs(i + 1)); // distinct creation times
        }
        // Hands the clock back, so records made later in the test are not stamped with the last
        // fixed time.
        TKXClock::Reset();
        return ids;
    }

    // A refuel of the vehicle on 1 March 2026, for receipts to belong to; answers its id.
    QString AddRefuel() {
        TKXEntry fuel;
        fuel.VehicleId = FVehicle;
        fuel.Kind = ekFuel;
        fuel.Date = EncodeDate(2026, 3, 1);
        TKXApp::Current().Repo().SaveEntry(fuel);
        return fuel.Id;
    }
    // The empty folder "seed" of the data folder, to seed photos from.
    QString SeedFolder() {
        const QString folder = FDir.File("seed");
        QDir().mkpath(folder);
        return folder;
    }

    // Null when the page on top is of another type. Tests use this both to check that the gallery
    // has opened and that it has closed again.
    TKXPhotoGalleryPage* Gallery() { return dynamic_cast<TKXPhotoGalleryPage*>(Window().TopPage()); }
    TKXAttachmentViewPage* View() { return dynamic_cast<TKXAttachmentViewPage*>(Window().TopPage()); }
    // The captions of the top page's actions in their order. Null entries in the list are skipped,
    // so an index into the result can differ from the index in Actions().
    QStringList ActionTexts() {
        QStringList texts;
        for (const auto& action : Window().TopPage()->Actions())
            if (action)
                texts << action->Caption();
        return texts;
    }
    // Answers the open question with OK. The overlay panel is taken when there is one, otherwise
    // the confirm layer, so the same call serves both ways of showing the question.
    void Confirm() {
        ClickButton(Window().OverlayPanel() ? Window().OverlayPanel() : Window().ConfirmLayer(), "OK");
    }

    // Set once in the constructor; the helpers import and save their records for this vehicle.
    QString FVehicle;
};

} // namespace

// An empty vehicle part and "current" in any letter case both mean the vehicle passed as second
// argument. A missing or unreadable start counts as 0: "v1:x" gives v1 and 0, while ":3" gives the
// current vehicle and 3.
TEST(Gallery, ParameterNamesTheVehicleAndTheStart) {
    struct TRow {
        const char* Param;
        const char* Vehicle;
        int Start;
    };
    const TRow rows[] = {
        {"", "cur", 0},    {"current", "cur", 0}, {"CURRENT:2", "cur", 2}, {"v1", "v1", 0},
        {"v1:5", "v1", 5}, {"v1:x", "v1", 0},     {":3", "cur", 3},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Param);
        const TKXGalleryParam param = ParseGalleryParam(row.Param, "cur");
        EXPECT_EQ(param.VehicleId, row.Vehicle);
        EXPECT_EQ(param.Start, row.Start);
    }
}

// A swipe to the left has a negative Dx and steps forward, one to the right steps back. The
// distance needed depends on the width: 60 is enough at 300, but at 1000 it takes more than 120,
// so -120 stays and -121 steps.
TEST(Gallery, SwipeThresholdAndResistance) {
    struct TSwipe {
        double Dx;
        double Width;
        int Step;
    };
    for (const TSwipe row : {TSwipe{40, 300, 0}, TSwipe{-40, 300, 0}, TSwipe{-60, 300, 1},
                             TSwipe{60, 300, -1}, TSwipe{-120, 1000, 0}, TSwipe{-121, 1000, 1}}) {
        SCOPED_TRACE(row.Dx);
        EXPECT_EQ(SwipeStep(row.Dx, row.Width), row.Step);
    }
    // While dragging, the photo follows the finger fully if there is a neighbour on that side.
    // Past either end it moves a third of the way, 90 becoming 30, and a single photo stays at 0.
    struct TDrag {
        const char* Name;
        double Dx;
        int Index;
        int Count;
        double Offset;
    };
    const TDrag drags[] = {
        {"one photo never moves", 90, 0, 1, 0}, {"past the first", 90, 0, 3, 30},
        {"first to the left", -90, 0, 3, -90},  {"middle", 90, 1, 3, 90},
        {"past the last", -90, 2, 3, -30},      {"last to the right", 90, 2, 3, 90},
    };
    for (const TDrag& drag : drags) {
        SCOPED_TRACE(drag.Name);
        EXPECT_DOUBLE_EQ(DragOffset(drag.Dx, drag.Index, drag.Count), drag.Offset);
    }
}

TEST(Gallery, PictureIsFittedButNeverEnlarged) {
    const QRectF area(84, 20, 800, 600);
    // The scale is 800 / 4000 = 0.2, which also turns 3000 into 600, so the picture fills the area
    // exactly.
    EXPECT_EQ(FitPicture(QSizeF(4000, 3000), area, 0), QRectF(84, 20, 800, 600));
    // The small picture keeps its size and is centred, then shifted sideways by the last argument:
    // x is 84 + (800 - 400) / 2 + 10 = 294, y is 20 + (600 - 300) / 2 = 170.
    EXPECT_EQ(FitPicture(QSizeF(400, 300), area, 10), QRectF(294, 170, 400, 300));
    // With false, 84 is kept free on both sides, 1000 - 2 * 84 = 832. With true, as in the next
    // check, the photo gets the full width.
    EXPECT_EQ(GalleryPhotoArea(QSizeF(1000, 700), false), QRectF(84, 20, 832, 612));
    EXPECT_EQ(GalleryPhotoArea(QSizeF(400, 700), true), QRectF(0, 12, 400, 624));
}

TEST_F(PhotoPages, KeysArrowsAndCacheOfTheView) {
    const QStringList ids = AddPhotos(5);
    const std::vector<TKXAttachment> photos = SharedAttachments().Photos(FVehicle);
    TKXGalleryView view(nullptr);
    view.SetSize(600, 400);
    int changes = 0;
    QObject::connect(&view, &TKXGalleryView::IndexChanged, [&] { ++changes; });
    view.SetPhotos(&photos, 9, ids[0], false);
    EXPECT_EQ(view.Index(), 4); // clamped
    EXPECT_TRUE(view.PrevButton()->Visible());
    EXPECT_FALSE(view.NextButton()->Visible());
    // Setting the photos is not reported as a change, even though the start index was clamped.
    EXPECT_EQ(changes, 0);

    struct TRow {
        int Key;
        int Index;
    };
    // The rows build on each other, starting from index 4: Left goes to 3, Home to 0, Left stays
    // at 0, Right goes to 1 and End to 4.
    for (const TRow row : {TRow{Qt::Key_Left, 3}, TRow{Qt::Key_Home, 0}, TRow{Qt::Key_Left, 0},
                           TRow{Qt::Key_Right, 1}, TRow{Qt::Key_End, 4}}) {
        Key(&view, row.Key);
        EXPECT_EQ(view.Index(), row.Index);
        // At the ends this also asks for index -1 and index 5 of five photos, so BitmapAt has to
        // cope with an index outside the list.
        for (int i = row.Index - 1; i <= row.Index + 1; ++i)
            view.BitmapAt(i); // what painting while dragging either way decodes
        EXPECT_LE(view.CachedIds().size(), 3u);
    }
    EXPECT_EQ(changes, 4); // Left on the first photo changed nothing
    // On the last photo there is no right neighbour, so only two pictures remain. Those decoded
    // around the earlier positions have been dropped.
    EXPECT_EQ(view.CachedIds(), (std::set<QString>{ids[3], ids[4]}));
    EXPECT_EQ(view.CurrentId(), ids[4]);

    const std::vector<TKXAttachment> one(photos.begin(), photos.begin() + 1);
    view.SetPhotos(&one, 0, QString(), false);
    // Counting starts again after SetPhotos, so that only the keys are measured.
    changes = 0;
    for (const int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End})
        Key(&view, key);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(view.PrevButton()->Visible());
    EXPECT_FALSE(view.NextButton()->Visible());
}

TEST_F(PhotoPages, SwipesMoveOrSnapBack) {
    AddPhotos(3);
    const std::vector<TKXAttachment> photos = SharedAttachments().Photos(FVehicle);
    TKXGalleryView view(nullptr);
    view.SetSize(300, 400);
    view.SetPhotos(&photos, 0, QString(), true);
    struct TRow {
        const char* Name;
        double To; // from x 150
        double DragWhileDown;
        int Index;
    };
    // The rows run on one view, each from the index the row before left: the third moves to photo
    // 1, which the fourth needs to go back to 0. The first row is pulled 90, far enough for a step
    // at this width, yet shows only 30 and stays because nothing comes before it.
    const TRow rows[] = {
        {"right on the first photo resists and snaps back", 240, 30, 0},
        {"40 to the left snaps back", 110, -40, 0},
        {"60 to the left shows the next", 90, -60, 1},
        {"60 to the right shows the previous", 210, 60, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        MouseTo(&view, QEvent::MouseButtonPress, QPointF(150, 200));
        MouseTo(&view, QEvent::MouseMove, QPointF(row.To, 200));
        EXPECT_DOUBLE_EQ(view.DragX(), row.DragWhileDown);
        MouseTo(&view, QEvent::MouseButtonRelease, QPointF(row.To, 200));
        EXPECT_EQ(view.Index(), row.Index);
        // The offset is back at 0 after the release whether the swipe changed the photo or not.
        EXPECT_EQ(view.DragX(), 0);
    }
}

TEST_F(PhotoPages, PageStartsAtTheParameterAndFollowsTheCover) {
    const QStringList ids = AddPhotos(3);
    Start({"lang=de"});
    Window().Push("photo_gallery", "current:2");
    Flush();
    ASSERT_NE(Gallery(), nullptr);
    // The start counts from 0, so "current:2" opens the third photo.
    EXPECT_EQ(Gallery()->CurrentId(), ids[2]);
    EXPECT_EQ(Gallery()->Subtitle(), "VW Golf");
    EXPECT_EQ(ActionTexts(), (QStringList{"Als Titelbild setzen", "Datei öffnen", "Löschen"}));

    for (const auto& action : Window().TopPage()->Actions())
        if (action && action->Caption() == "Als Titelbild setzen")
            action->Click();
    Flush();
    EXPECT_EQ(SharedAttachments().TitlePhotoId(FVehicle), ids[2]);
    EXPECT_EQ(Window().ToastControl()->Text(), "Als Titelbild gesetzt");
    EXPECT_EQ(Gallery()->CurrentId(), ids[2]); // the cover comes first now, the shown photo stays
    // The new cover moved from index 2 to 0. The page has to follow the photo by its id; keeping
    // the index would have shown another photo.
    EXPECT_EQ(Gallery()->View()->Index(), 0);
    EXPECT_EQ(ActionTexts().value(0), "Titelbild");
    // One step right leaves the cover, and the first action must offer to set the cover again.
    Key(Gallery()->View(), Qt::Key_Right);
    Flush();
    EXPECT_EQ(ActionTexts().value(0), "Als Titelbild setzen");
}

TEST_F(PhotoPages, DeletingShowsTheNeighbourAndTheLastOneClosesThePage) {
    const QStringList ids = AddPhotos(2);
    Start({"lang=de"});
    // Gives the window a page below the gallery, to which it must return when the last photo is
    // gone.
    Window().Push("t_page", QString());
    Window().Push("photo_gallery", FVehicle + ":1");
    Flush();
    // Deleting takes two steps: the action raises a question, and only Confirm carries it out. The
    // Flush between them lets the question appear before its button is looked for.
    const auto remove = [this] {
        for (const auto& action : Window().TopPage()->Actions())
            if (action && action->Caption() == "Löschen")
                action->Click();
        Flush();
        Confirm();
        Flush();
    };
    remove();
    ASSERT_NE(Gallery(), nullptr);
    EXPECT_EQ(Gallery()->CurrentId(), ids[0]); // the last of several: the one before it
    EXPECT_EQ(Window().ToastControl()->Text(), "Gelöscht");
    remove();
    // With no photo left the page closes itself. The toast below must still show on the page
    // underneath.
    EXPECT_EQ(Gallery(), nullptr);
    EXPECT_EQ(Stack().last(), "t_page");
    EXPECT_EQ(Window().ToastControl()->Text(), "Gelöscht");
    EXPECT_EQ(SharedAttachments().PhotoCount(FVehicle), 0);
}

TEST_F(PhotoPages, AttachmentViewPreviewsPicturesAndNotesOtherFiles) {
    const QString pdf = FDir.File("rechnung.pdf");
    WritePdf(pdf);
    const QString picture = FDir.File("foto.jpg");
    WritePicture(picture, QSize(320, 240), 1);
    const QString pdfId =
        SharedAttachments().ImportFile(pdf, otVehicle, FVehicle, "doc.receipt", {}, imSave).Id;
    // An empty document type is allowed; the page then shows the general word "Dokument" as its
    // subtitle.
    const QString jpgId = SharedAttachments().ImportFile(picture, otVehicle, FVehicle, "", {}, imSave).Id;
    Start({"lang=de"});
    Window().Push("attachment_view", jpgId);
    Flush();
    ASSERT_NE(View(), nullptr);
    View()->Preview()->grab(); // the picture is read when first painted
    EXPECT_FALSE(View()->Preview()->Picture().isNull());
    EXPECT_EQ(View()->Preview()->Height(), 520);
    EXPECT_EQ(View()->Subtitle(), "Dokument");

    Window().Push("attachment_view", pdfId);
    Flush();
    // Painted as well, so that the null picture below means the file could not be shown and not
    // merely that nothing had been read yet.
    View()->Preview()->grab();
    EXPECT_TRUE(View()->Preview()->Picture().isNull());
    EXPECT_EQ(View()->Preview()->Height(), 200);
    EXPECT_TRUE(VisibleTexts(View()).contains(
        "PDF-Datei – keine Vorschau in der App. Mit „Datei öffnen“ in der passenden App ansehen."));
    // The title comes from the file name without its extension.
    EXPECT_EQ(View()->Title(), "rechnung");

    // An unknown id still opens the page, but with a message and no actions, as there is nothing
    // to open or delete.
    Window().Push("attachment_view", "no such id");
    Flush();
    EXPECT_TRUE(VisibleTexts(View()).contains("Dokument nicht gefunden"));
    EXPECT_TRUE(ActionTexts().isEmpty());
}

TEST_F(PhotoPages, AttachmentViewSavesTrimmedNameAndTypeAndDeletes) {
    const QString pdf = FDir.File("rechnung.pdf");
    WritePdf(pdf);
    const QString id = SharedAttachments().ImportFile(pdf, otVehicle, FVehicle, "doc.receipt", {}, imSave).Id;
    Start({"lang=de"});
    Window().Push("t_page", QString());
    Window().Push("attachment_view", id);
    Flush();
    TKXTextField* name = View()->findChild<TKXTextField*>();
    ASSERT_NE(name, nullptr);
    QLineEdit* edit = name->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText("  Werkstattrechnung  ");
    // Qt sends textEdited only for typing by the user, not for setText, so the signal is sent by
    // hand. The new title is stored from this alone; no save button is pressed.
    emit edit->textEdited(edit->text());
    Flush();
    EXPECT_EQ(TKXApp::Current().Repo().LoadAttachment(id)->Title, "Werkstattrechnung");

    TKXChoiceField* type = View()->findChild<TKXChoiceField*>();
    ASSERT_NE(type, nullptr);
    // An empty key clears the type that the import had set to "doc.receipt".
    type->SetKey(QString());
    emit type->Changed();
    Flush();
    EXPECT_EQ(TKXApp::Current().Repo().LoadAttachment(id)->DocTypeId, "");
    EXPECT_EQ(View()->Subtitle(), "Dokument");

    {
        // Stands in for the system's opener and reports failure, so no outside program is started.
        // The block ends its life before the rest of the test.
        TKXLauncherOverride refused([](const QString&, const QStringList&) { return false; });
        View()->OpenClick();
        EXPECT_EQ(Window().ToastControl()->Text(), "Datei konnte nicht geöffnet werden");
    }

    View()->DeleteClick();
    Flush();
    Confirm();
    Flush();
    EXPECT_EQ(Stack().last(), "t_page");
    EXPECT_EQ(Window().ToastControl()->Text(), "Gelöscht");
    // Deleting only marks the record: it can still be loaded by its id and carries the Deleted
    // flag.
    EXPECT_TRUE(TKXApp::Current().Repo().LoadAttachment(id)->Deleted);
}

TEST_F(PhotoPages, SeedingFollowsFileNamesAndASecondRunAddsNothing) {
    TKXVehicle other;
    other.VehicleTypeId = "vt.car";
    other.Name = "Passat";
    TKXApp::Current().Repo().Save(other);
    // Gives the Passat a photo before seeding, so that passat_1.jpg has to be passed over.
    WritePicture(FDir.File("x.jpg"), QSize(64, 48), 9);
    SharedAttachments().ImportFile(FDir.File("x.jpg"), otVehicle, other.Id, "doc.photo", {}, imSave);
    const QString fuel = AddRefuel();
    const QString folder = SeedFolder();
    for (const char* name : {"golf_1.jpg", "golf_2.jpg", "passat_1.jpg", "beleg.jpg", "beleg_1.jpg"})
        WritePicture(folder + "/" + name, QSize(64, 48), 1);
    WritePdf(folder + "/dok_tuev_1.pdf");
    WritePdf(folder + "/dok_1.pdf");
    QFile::copy(folder + "/dok_1.pdf", folder + "/golf_kaputt.jpg"); // not a picture: stored as it is

    TEditorShell shell;
    // The five are three golf files, dok_tuev_1.pdf and one receipt. Left out are passat_1.jpg,
    // dok_1.pdf and one of the two beleg pictures. The word "View" is accepted in this letter case
    // and opens the receipt.
    EXPECT_EQ(SeedPhotosFromFolder(folder, &shell, "View"), 5);
    TKXAttachments& attachments = SharedAttachments();
    // golf_kaputt.jpg counts as the third photo although its content is a PDF; the file name
    // decides, not the content.
    EXPECT_EQ(attachments.PhotoCount(FVehicle), 3);
    EXPECT_EQ(attachments.PhotoCount(other.Id), 1); // had a photo already
    const auto documents = attachments.Documents(otVehicle, FVehicle);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0].DocTypeId, "doc.tuev");
    const auto receipts = attachments.List(otEntry, fuel);
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].DocTypeId, "doc.receipt");
    EXPECT_EQ(shell.Calls, QStringList{"push attachment_view " + receipts[0].Id});

    // A null shell is allowed when no page is to be opened. A folder that does not exist gives 0
    // as well, not an error.
    EXPECT_EQ(SeedPhotosFromFolder(folder, nullptr, QString()), 0);
    EXPECT_EQ(SeedPhotosFromFolder(FDir.File("missing"), nullptr, QString()), 0);
}

TEST(PhotoSeed, StartParametersIgnoreDashesAndLetterCase) {
    const QStringList args{"mobile", "--PhotoSeed=/tmp/a=b", "/phototest=gallery", "photoseed=/second"};
    // The value starts after the first equals sign, so "a=b" stays whole, and the first matching
    // argument wins over the later "/second".
    EXPECT_EQ(StartParamValue(args, "photoseed"), "/tmp/a=b");
    EXPECT_EQ(StartParamValue(args, "phototest"), "gallery");
    // Names must match in full: "photo" does not find "photoseed" or "phototest".
    EXPECT_EQ(StartParamValue(args, "photo"), "");
}

// Seeded as "photoseed=" does: the gallery on its second photo (the phototest word "gallery"), then
// on the cover, and the attachment view of the receipt ("view"), at desktop and phone size in both
// languages.
TEST_F(PhotoPages, Screenshots) {
    AddRefuel();
    const QString folder = SeedFolder();
    // The second picture is upright and the others are wide, so the screenshots cover both shapes.
    for (int i = 1; i <= 3; ++i)
        WritePicture(folder + QString("/golf_%1.jpg").arg(i), i == 2 ? QSize(900, 1200) : QSize(1600, 1000),
                     i);
    WritePicture(folder + "/beleg_1.jpg", QSize(900, 1200), 7);
    bool seeded = false;
    for (const char* lang : {"de", "en"}) {
        for (const bool mobile : {false, true}) {
            const QString suffix = QString(mobile ? "-phone-" : "-desktop-") + lang;
            SCOPED_TRACE(suffix.toStdString());
            Start(mobile ? QStringList{"mobile", QString("lang=") + lang}
                         : QStringList{"size=1280x860", QString("lang=") + lang});
            const int imported = SeedPhotosFromFolder(folder, &Window(), "gallery");
            // The first of the four rounds imports three photos and a receipt. The data outlives
            // each window, so later rounds add nothing, yet the call must still open the gallery.
            EXPECT_EQ(imported, seeded ? 0 : 4);
            seeded = true;
            Flush();
            ASSERT_NE(Gallery(), nullptr);
            Screenshot("gallery" + suffix);
            // The gallery opened on its second photo; Home moves it to the first, which is the
            // cover.
            Key(Gallery()->View(), Qt::Key_Home);
            Flush();
            Screenshot("gallery-cover" + suffix);
            SeedPhotosFromFolder(folder, &Window(), "view");
            Flush();
            ASSERT_NE(View(), nullptr);
            Screenshot("attachment-view" + suffix);
            CloseWindow();
        }
    }
}
