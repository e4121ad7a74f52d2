#include "ui/PhotosAdd.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "tests/ui/PhotosFixture.h"
#include "tests/ui/ShellFixture.h"
#include "ui/Opener.h"
#include "ui/Photos.h"
#include "ui/PhotosAvatar.h"
#include "ui/PhotosStrip.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// A capture source of the test: hands the next picture over when told, or cancels.
struct TFakeCapture {
    // Both callbacks stay empty until a capture is requested, so testing Finished also tells
    // whether the source was asked at all.
    std::function<void(const QImage&)> Finished;
    std::function<void()> Cancelled;
    int MaxEdge = 0;
    TKXCaptureSource Previous;

    TFakeCapture() {
        // SetCaptureSource() hands back the source it replaces, which the destructor puts back.
        // The lambda holds this, so the object must stay where it is while installed.
        Previous = SetCaptureSource([this](bool, int maxEdge, std::function<void(const QImage&)> finished,
                                           std::function<void()> cancelled) {
            MaxEdge = maxEdge;
            Finished = std::move(finished);
            Cancelled = std::move(cancelled);
        });
    }
    ~TFakeCapture() { SetCaptureSource(std::move(Previous)); }
};

class PhotosCaptureTest : public ShellTest {
protected:
    void SetUp() override {
        // The vehicle is added before Start(), so the start already finds it in the data.
        Vehicle = AddVehicle("Golf");
        Start();
    }
    QString Vehicle;
};

TEST_F(PhotosCaptureTest, TakenPhotosAreStoredReducedAndTitledByKindAndDay) {
    // The title contains the current day, so the clock is fixed to make it predictable.
    TFixedClock clock(QDateTime(QDate(2026, 5, 4), QTime(10, 0), QTimeZone::utc()));
    TFakeCapture capture;
    int done = 0;
    RunTaker(
        &Window(), otEntry, "entry-1", "doc.receipt", nullptr, [&](int count) { done += count; }, true);
    ASSERT_TRUE(capture.Finished);
    EXPECT_EQ(capture.MaxEdge, 2000);
    // The fake ignores the edge limit and delivers the full picture, so the reduction must happen
    // afterwards: 4000 x 3000 with a longest edge of 2000 becomes 2000 x 1500.
    capture.Finished(MarkedPicture(4000, 3000));
    EXPECT_EQ(done, 1);
    const std::vector<TKXAttachment> stored = SharedAttachments().List(otEntry, "entry-1");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Title, "Beleg " + FormatDateOrDash(EncodeDate(2026, 5, 4)));
    EXPECT_EQ(QImage(TKXAttachments::FullPath(&stored[0])).size(), QSize(2000, 1500));

    // A null image must end in a toast with the reason.
    PhotoTaker().DidFinish(QImage()); // nothing delivered
    EXPECT_EQ(ToastText(), "Foto konnte nicht übernommen werden: Kein Bild erhalten");
}

TEST_F(PhotosCaptureTest, PhotoForAClosedPageIsDiscarded) {
    TFakeCapture capture;
    // It has no parent, so the test owns it and can delete it while the capture is still waiting.
    auto* pending = new TKXPendingAttachments(nullptr);
    int done = 0;
    RunTaker(
        &Window(), otVehicle, "", "doc.photo", pending, [&](int) { ++done; }, false);
    delete pending; // the page closed while the library was open
    // The late picture must neither touch the deleted object nor report a count.
    capture.Finished(MarkedPicture(300, 200));
    EXPECT_EQ(done, 0);
    // Searches subfolders too, because attachment names carry a folder such as the year.
    QDirIterator files(TKXPaths::AttachmentDir(), QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext());
}

TEST_F(PhotosCaptureTest, GrabbedPictureIsDeliveredOnceAndNeverStored) {
    TFakeCapture capture;
    int calls = 0;
    QSize size;
    // An edge of 0 selects the default of 2000; the second call below shows that an explicit 2400
    // is passed on.
    GrabPicture(&Window(), true, 0, [&](const QImage& image) {
        ++calls;
        size = image.size();
    });
    EXPECT_EQ(capture.MaxEdge, 2000);
    // The copy keeps the callback at hand for two deliveries; the second must be ignored.
    const auto finished = capture.Finished;
    finished(MarkedPicture(64, 48));
    finished(MarkedPicture(64, 48));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(size, QSize(64, 48));
    EXPECT_EQ(SharedAttachments().CountOf(otVehicle, Vehicle), 0);

    // An exception from the receiver must not escape from the delivery but appear as a toast.
    GrabPicture(&Window(), false, 2400, [](const QImage&) { throw EKXAttachment("Kein Bild erhalten"); });
    EXPECT_EQ(capture.MaxEdge, 2400);
    capture.Finished(MarkedPicture(10, 10));
    EXPECT_EQ(ToastText(), "Foto konnte nicht übernommen werden: Kein Bild erhalten");
}

TEST_F(PhotosCaptureTest, DesktopAddGestureOpensTheFileDialog) {
    EXPECT_FALSE(CameraSupported());
    TFakeCapture capture;
    int dialogs = 0;
    TKXFileDialogOverride dialog([&](QWidget*, const QString& title, const QString& filter) {
        ++dialogs;
        EXPECT_EQ(title, "Datei hinzufügen");
        EXPECT_EQ(filter,
                  "Bilder und PDF (*.jpg *.jpeg *.png *.bmp *.gif *.heic *.webp *.pdf);;Alle Dateien (*)");
        // An empty list stands for a cancelled dialog, after which neither the callback nor a
        // toast may follow.
        return QStringList(); // cancelled: nothing reported
    });
    bool reported = false;
    AddAttachmentsInteractive(
        &Window(), otEntry, "entry-1", "doc.receipt", false, nullptr, [&](int) { reported = true; }, 1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(capture.Finished); // no camera on the desktop
    EXPECT_FALSE(reported);
    EXPECT_TRUE(ToastText().isEmpty());
}

TEST_F(PhotosCaptureTest, AttachmentFilesOpenThroughTheOpener) {
    std::vector<QStringList> calls;
    // Records the arguments instead of starting a program and reports success.
    TKXLauncherOverride fake([&](const QString&, const QStringList& arguments) {
        calls.push_back(arguments);
        return true;
    });
    const TKXAttachment photo = StorePhoto(FDir.Path(), otVehicle, Vehicle, MarkedPicture(40, 30));
    EXPECT_TRUE(CanOpenExternally());
    EXPECT_TRUE(OpenAttachmentExternally(photo));
    ASSERT_EQ(calls.size(), 1u);
    // The canonical path has links and dot segments resolved, so the launcher must receive the
    // file's real location.
    EXPECT_EQ(calls[0], QStringList{QFileInfo(TKXAttachments::FullPath(&photo)).canonicalFilePath()});

    TKXAttachment gone = photo;
    // Both copies differ from the stored photo only in their name: one points to a file that is
    // not there, the other leaves the attachment folder. Neither may reach the launcher, so the
    // call count stays at 1.
    gone.FileName = "2026/gone.jpg";
    TKXAttachment outside = photo;
    outside.FileName = "../karvex.db";
    EXPECT_FALSE(OpenAttachmentExternally(gone));
    EXPECT_FALSE(OpenAttachmentExternally(outside));
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(PhotosCaptureTest, HeadAvatarAddsPhotosAndAnnouncesVehicles) {
    const QString picture = WritePng(FDir.File("Seite.png"), MarkedPicture(80, 60));
    QString filter;
    TKXFileDialogOverride dialog([&](QWidget*, const QString&, const QString& f) {
        filter = f;
        return QStringList{picture};
    });
    std::vector<TKXChange> changes;
    // The listener writes to a local vector, so it is removed before that goes out of scope.
    const int listener = TKXApp::Current().AddListener([&](TKXChange change) { changes.push_back(change); });
    TKXRectangle host;
    TKXHeadAvatar* head = CreateHeadAvatar(&Window(), &host, Vehicle, "vt.car", 56);
    EXPECT_EQ(head->Avatar()->Radius(), 16);
    EXPECT_TRUE(head->Avatar()->Selected());
    head->Click();
    Flush();
    TKXApp::Current().RemoveListener(listener);
    // The avatar asks for images only, unlike the general add gesture, whose filter also names
    // PDF.
    EXPECT_TRUE(filter.startsWith("Bilder (JPG, PNG)"));
    EXPECT_EQ(SharedAttachments().PhotoCount(Vehicle), 1);
    // Exactly one notification is expected; a second or a different one fails the comparison.
    EXPECT_EQ(changes, std::vector<TKXChange>{chVehicles});
}

} // namespace
