/*
 * Drives the attachment strips and the file import behind them through a real main window and the
 * shared attachment service, then compares what the tiles show with the stored rows and the files
 * on disk. A test calls Open() first, because the window, the vehicle and the host do not exist
 * before it. File choosing is replaced by a dialog override, which has to be alive when the strip
 * or AddFromFiles asks for files. Clicks are followed by Flush() before anything is checked, and
 * the tiles are then fetched again, since a change rebuilds them.
 */
#include "ui/PhotosStrip.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/PhotosFixture.h"
#include "tests/ui/PhotosHostFixture.h"
#include "ui/Photos.h"
#include "ui/PhotosAdd.h"

#include "core/Paths.h"
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// A failed open is recorded with its path but does not stop the test; the result is then an empty
// array.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The strips in the padded host, as wide as a page's content.
class PhotosStripTest : public PhotosHostTest {
protected:
    // Hides the base Open, which is not virtual, and needs the host that the base call makes.
    void Open(const QStringList& arguments = {}) {
        PhotosHostTest::Open(arguments);
        Host->SetPadding(TKXMargins(16));
        // With 16 of padding on each side the strip gets 360 on a phone and 668 otherwise.
        Host->SetSize(Window().FormFactor() == ffMobile ? 392 : 700, 900);
    }
    // The mode picks caption, icon and document type together, so a photo strip passes no type and
    // a document strip passes "doc.receipt". Without a parent the strip goes into the host, and
    // without a pending list it works on saved rows. The flush lets the caller read tiles and
    // texts at once.
    TKXAttachmentStrip* Strip(TKXOwnerType ownerType, const QString& ownerId, TKXStripMode mode,
                              bool editable, TKXPendingAttachments* pending = nullptr,
                              QWidget* parent = nullptr) {
        TKXAttachmentStrip* strip = CreateAttachmentStrip(
            parent ? parent : Host.get(), &Window(), ownerType, ownerId, mode,
            mode == smPhotos ? Tr("Fotos") : Tr("Belege"), mode == smPhotos ? "camera" : "paperclip",
            mode == smPhotos ? "" : "doc.receipt", editable, pending, QString());
        strip->SetAlign(alTop);
        Flush();
        return strip;
    }
    // Collects the tiles from the direct children of the flow, in child order; a strip without a
    // flow gives an empty list. The pointers hold until the next rebuild, so call this again after
    // each change.
    static std::vector<TKXAttachTile*> Tiles(TKXAttachmentStrip* strip) {
        std::vector<TKXAttachTile*> tiles;
        if (strip->Flow()) {
            for (QObject* child : strip->Flow()->children())
                if (auto* tile = qobject_cast<TKXAttachTile*>(child))
                    tiles.push_back(tile);
        }
        return tiles;
    }
    // An empty owner stands for the vehicle, whose id is known only once Open has run and so
    // cannot be a default argument.
    TKXAttachment Photo(QRgb colour = 0xFF2060C0, TKXOwnerType ownerType = otVehicle, QString owner = {}) {
        return StorePhoto(FDir.Path(), ownerType, owner.isEmpty() ? Vehicle : owner,
                          MarkedPicture(300, 200, colour));
    }
};

TEST(PhotosTileFlow, ColumnsAndSizesByModeAndFormFactor) {
    struct Row {
        const char* name;
        double minTile, ratio, extra, width;
        int columns;
        double tileWidth, tileHeight;
    };
    // Tiles stand 10 apart. At 600 with a minimum of 132, four tiles need 4 * 132 + 30 = 558 and
    // five would need 700, so there are four of (600 - 30) / 4 = 142.5. The height is width *
    // ratio + extra, which makes 142.5 * 0.72 + 42 = 144.6 for documents. At 2000 there would be
    // room for 18 tiles of 100, but the count ends at six.
    const Row rows[] = {
        {"photos phone 330", 100, 1, 0, 330, 3, (330 - 20) / 3.0, (330 - 20) / 3.0},
        {"documents desktop 600", 140, 0.72, 42, 600, 4, 142.5, 142.5 * 0.72 + 42},
        {"photos desktop 600", 132, 1, 0, 600, 4, 142.5, 142.5},
        {"narrow keeps one column", 132, 1, 0, 60, 1, 60, 60},
        {"wide stops at six", 100, 1, 0, 2000, 6, (2000 - 50) / 6.0, (2000 - 50) / 6.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TKXTileFlow flow;
        flow.MinTile = row.minTile;
        flow.Ratio = row.ratio;
        flow.Extra = row.extra;
        EXPECT_EQ(flow.Columns(row.width), row.columns);
        EXPECT_DOUBLE_EQ(flow.TileWidth(row.width), row.tileWidth);
        EXPECT_DOUBLE_EQ(flow.TileHeight(row.width), row.tileHeight);
    }
    TKXTileFlow flow;
    flow.MinTile = 100;
    EXPECT_EQ(flow.HeightForWidth(330), 0); // no tiles
    // Plain controls count as tiles too; the flow is their parent and deletes them.
    for (int i = 0; i < 4; ++i)
        new TKXControl(&flow);
    const double tile = (330 - 20) / 3.0;
    EXPECT_DOUBLE_EQ(flow.HeightForWidth(330), 10 + 2 * tile); // two rows
    // The height of 300 is more than the two rows need, and the tiles must not stretch to fill it.
    flow.SetSize(330, 300);
    flow.Realign();
    const QList<TKXControl*> children = flow.findChildren<TKXControl*>(Qt::FindDirectChildrenOnly);
    // The fourth tile opens the second row: column 0, one tile height plus the gap of 10 down.
    EXPECT_EQ(children[3]->Bounds(), QRectF(0, tile + 10, tile, tile));
}

// One batch mixes a PNG, a text file and a turned JPEG. The text file must not stop the JPEG
// behind it, and the toast has to name it.
TEST_F(PhotosStripTest, AddingFilesInPhotosOnlyModeSkipsAndNamesOthers) {
    Open();
    const QString a = WritePng(FDir.File("Tankstelle.png"), MarkedPicture(300, 200));
    const QString text = WriteFile(FDir.File("notiz.txt"), "kein Bild");
    const QString b = WriteFile(FDir.File("Front.jpg"), JpegWithOrientation(MarkedPicture(400, 300), 6));
    QString filter;
    // Stands in for the file dialog as long as this object lives, and keeps the filter it was
    // asked for.
    TKXFileDialogOverride dialog([&](QWidget*, const QString&, const QString& f) {
        filter = f;
        return QStringList{a, text, b};
    });
    int done = 0;
    AddFromFiles(&Window(), otVehicle, Vehicle, "doc.photo", true, nullptr, [&](int count) { done = count; });
    EXPECT_EQ(done, 2);
    EXPECT_EQ(ToastText(), "Datei konnte nicht übernommen werden: notiz.txt");
    EXPECT_TRUE(filter.startsWith("Bilder (JPG, PNG) (*.jpg "));

    std::vector<TKXAttachment> photos = SharedAttachments().Photos(Vehicle);
    ASSERT_EQ(photos.size(), 2u);
    // The titles are the file names without suffix. They are sorted here so that the check does
    // not depend on the order in which Photos() lists them.
    QStringList titles{photos[0].Title, photos[1].Title};
    titles.sort();
    EXPECT_EQ(titles, QStringList({"Front", "Tankstelle"}));
    for (const TKXAttachment& photo : photos) {
        SCOPED_TRACE(photo.Title.toStdString());
        EXPECT_TRUE(photo.FileName.endsWith(".jpg"));
        const QImage stored(TKXAttachments::FullPath(&photo));
        // The JPEG came out upright: 300 x 400 with the red block now at the top right.
        EXPECT_EQ(stored.size(), photo.Title == "Front" ? QSize(300, 400) : QSize(300, 200));
        EXPECT_TRUE(ThumbCache().Contains(TThumbCache::Key(photo.Id, 96))); // seeded at once
    }
}

// A file that decodes as a picture is written anew as JPEG; one that does not is copied byte for
// byte, even when its name says .jpg.
TEST_F(PhotosStripTest, AddedFilesKeepTheirBytesOrGoWhiteOnJpeg) {
    Open();
    QImage transparent(40, 30, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    const QString png = WritePng(FDir.File("Logo.png"), transparent);
    const QString pdf = WriteFile(FDir.File("Rechnung Mai.pdf"), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n");
    const QString fake = WriteFile(FDir.File("kaputt.jpg"), "no picture inside");
    const QString big = WriteFile(FDir.File("Garage.jpg"), JpegWithOrientation(MarkedPicture(1800, 1200), 0));
    struct Row {
        QString file;
        QString title;
        bool sameBytes;
    };
    // Garage.jpg is a JPEG already and keeps its 1800 x 1200 pixels, yet its bytes still change
    // because it is encoded again.
    const Row rows[] = {
        {png, "Logo", false}, {pdf, "Rechnung Mai", true}, {fake, "kaputt", true}, {big, "Garage", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        const TKXAttachment added = ImportPickedFile(row.file, otEntry, "", "doc.receipt", false);
        EXPECT_EQ(added.Title, row.title);
        const QString stored = TKXAttachments::FullPath(&added);
        // Comparing the equality with the flag catches both mistakes: a document that was altered
        // and a picture that was merely copied.
        EXPECT_EQ(ReadAll(stored) == ReadAll(row.file), row.sameBytes);
        if (!row.sameBytes) {
            QImageReader reader(stored);
            EXPECT_EQ(reader.format(), "jpeg");
            EXPECT_EQ(reader.size(), row.title == "Garage" ? QSize(1800, 1200) : QSize(40, 30));
        }
        // The import has put a file into the attachment folder without recording a row, so it has
        // to be discarded explicitly.
        SharedAttachments().DiscardPending(added);
    }
    // Imported once more because the loop has discarded its copy. JPEG has no alpha channel, so
    // the clear pixels need a colour, and it must be white.
    const TKXAttachment logo = ImportPickedFile(png, otEntry, "", "doc.receipt", false);
    EXPECT_EQ(QImage(TKXAttachments::FullPath(&logo)).pixel(20, 15), qRgb(255, 255, 255));
    EXPECT_EQ(SharedAttachments().CountOf(otEntry, ""), 0); // nothing recorded without save
}

// Covers both ends of a pending list. Commit records the rows for the owner and empties the list,
// so its destructor has nothing left to delete; a list that dies uncommitted takes its files and
// thumbnails along.
TEST_F(PhotosStripTest, PendingListCommitsRowsOrLeavesNoFilesBehind) {
    Open();
    std::vector<QString> files;
    {
        TKXPendingAttachments pending(nullptr);
        for (int i = 0; i < 3; ++i) {
            pending.List().push_back(
                ImportPickedFile(WritePng(FDir.File(QString("p%1.png").arg(i)), MarkedPicture(64, 64)),
                                 otVehicle, "", "doc.photo", false));
            // The path is taken now because Commit empties the list.
            files.push_back(TKXAttachments::FullPath(&pending.List().back()));
        }
        EXPECT_EQ(SharedAttachments().PhotoCount(Vehicle), 0);
        pending.Commit(otVehicle, Vehicle);
        EXPECT_EQ(pending.Count(), 0);
    }
    // Checked after the list has gone, so this also shows that its destructor spared the committed
    // files.
    EXPECT_EQ(SharedAttachments().PhotoCount(Vehicle), 3);
    for (const QString& file : files)
        EXPECT_TRUE(QFileInfo::exists(file));

    QString file, thumb;
    {
        TKXPendingAttachments pending(nullptr);
        pending.List().push_back(ImportPickedFile(WritePng(FDir.File("left.png"), MarkedPicture(64, 64)),
                                                  otVehicle, "", "doc.photo", false));
        file = TKXAttachments::FullPath(&pending.List().back());
        // The import writes the small thumbnail at once, so an abandoned list has two files to
        // remove for this picture.
        thumb = TKXAttachments::ThumbPath(pending.List().back().Id, 96);
        EXPECT_TRUE(QFileInfo::exists(thumb));
    } // the page was left unsaved
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(thumb));
    EXPECT_EQ(SharedAttachments().PhotoCount(Vehicle), 3);
}

// A strip for viewing has a button with the count in its text, while an editable one shows the
// bare number.
TEST_F(PhotosStripTest, HeaderShowsAllPhotosButtonOrCount) {
    Open();
    for (int i = 0; i < 3; ++i)
        Photo();
    TKXAttachmentStrip* viewer = Strip(otVehicle, Vehicle, smPhotos, false);
    EXPECT_TRUE(VisibleTexts(viewer).contains("Alle Bilder (3)"));
    // The list is searched for a whole text equal to "3", so the button's "Alle Bilder (3)" does
    // not match.
    EXPECT_FALSE(VisibleTexts(viewer).contains("3"));
    EXPECT_EQ(Tiles(viewer).size(), 3u);
    EXPECT_EQ(Tiles(viewer)[0]->TrashButton(), nullptr);

    TKXAttachmentStrip* editor = Strip(otVehicle, Vehicle, smPhotos, true);
    EXPECT_TRUE(VisibleTexts(editor).contains("3"));
    EXPECT_FALSE(VisibleTexts(editor).contains("Alle Bilder (3)"));
    ASSERT_NE(Tiles(editor)[0]->StarButton(), nullptr);

    // The vehicle has three photos, yet the document strip counts as empty: photos are not listed
    // among documents. Its hint then takes the place of a count of 0.
    TKXAttachmentStrip* documents = Strip(otVehicle, Vehicle, smDocuments, false);
    documents->SetEmptyHint("Noch keine Dokumente");
    Flush();
    const QStringList texts = VisibleTexts(documents);
    EXPECT_TRUE(texts.contains("Noch keine Dokumente"));
    EXPECT_TRUE(texts.contains("Datei hinzufügen …"));
    EXPECT_FALSE(texts.contains("0"));
    // An editable strip for an owner without an id has nowhere to keep additions unless it gets a
    // pending list, so creating it throws.
    EXPECT_THROW(Strip(otEntry, "", smDocuments, true, nullptr), EKXAttachment);
}

// The first photo stored becomes the title without being chosen. The star moves the title, and
// deleting the title photo hands it to the one that is left.
TEST_F(PhotosStripTest, StarAndDeleteFollowTheTitlePhoto) {
    Open();
    const TKXAttachment first = Photo(0xFF2060C0);
    const TKXAttachment second = Photo(0xFF20C060);
    TKXAttachmentStrip* strip = Strip(otVehicle, Vehicle, smPhotos, true);
    QStringList reported;
    strip->OnTitleChange = [&](const QString& id) { reported << id; };
    ASSERT_EQ(strip->TitleId(), first.Id);

    Tiles(strip)[0]->StarButton()->Click(); // the current title again: nothing happens
    Flush();
    EXPECT_TRUE(reported.isEmpty());

    Tiles(strip)[1]->StarButton()->Click();
    Flush();
    EXPECT_EQ(SharedAttachments().TitlePhotoId(Vehicle), second.Id);
    EXPECT_EQ(reported, QStringList{second.Id});
    ASSERT_EQ(Tiles(strip).size(), 2u);
    EXPECT_EQ(Tiles(strip)[0]->Attachment().Id, second.Id); // title first after the rebuild
    EXPECT_TRUE(Tiles(strip)[0]->IsTitle());

    // The trash button asks first; the photo goes when the "OK" of that question is clicked.
    Tiles(strip)[0]->TrashButton()->Click();
    Flush();
    ClickButton(&Window(), "OK");
    Flush();
    EXPECT_EQ(SharedAttachments().TitlePhotoId(Vehicle), first.Id);
    ASSERT_EQ(Tiles(strip).size(), 1u);
    EXPECT_TRUE(Tiles(strip)[0]->IsTitle());
    // The deleted photo's thumbnail must leave the memory cache too.
    EXPECT_FALSE(ThumbCache().Contains(TThumbCache::Key(second.Id, 96)));
}

// A tyre set's photos can be deleted but not starred, even in an editable strip. A click pushes
// one page whose parameter is the photo's id.
TEST_F(PhotosStripTest, TyreSetPhotosAreListedWithoutStarAndOpenOneByOne) {
    Open();
    const QString set = "tyre-set-1";
    const TKXAttachment photo = Photo(0xFF2060C0, otTireSet, set);
    TKXAttachmentStrip* strip = Strip(otTireSet, set, smPhotos, true);
    ASSERT_EQ(Tiles(strip).size(), 1u);
    EXPECT_EQ(Tiles(strip)[0]->StarButton(), nullptr);
    EXPECT_NE(Tiles(strip)[0]->TrashButton(), nullptr);
    const int pages = int(Window().Pages().size());
    Tiles(strip)[0]->Click();
    Flush();
    ASSERT_EQ(int(Window().Pages().size()), pages + 1);
    EXPECT_EQ(Window().TopPage()->Param(), photo.Id);
}

// An unsaved owner has an empty id, so additions stay in the pending list and mark the page as
// changed while the database count stays 0.
TEST_F(PhotosStripTest, PendingStripAddsDeletesAndMarksItsPage) {
    Open();
    Window().Push("t_edit", QString());
    TTestPage* page = TopTestPage();
    auto* pending = new TKXPendingAttachments(page);
    TKXAttachmentStrip* strip = Strip(otVehicle, "", smPhotos, true, pending, page->Body());
    EXPECT_TRUE(strip->IsPending());

    const QString a = WritePng(FDir.File("a.png"), MarkedPicture(120, 90));
    const QString b = WritePng(FDir.File("b.png"), MarkedPicture(120, 90, 0xFF20C060));
    TKXFileDialogOverride dialog([&](QWidget*, const QString&, const QString&) { return QStringList{a, b}; });
    strip->AddClick(-1);
    Flush();
    EXPECT_EQ(pending->Count(), 2);
    EXPECT_TRUE(page->Dirty());
    EXPECT_EQ(SharedAttachments().PhotoCount(Vehicle), 0);
    ASSERT_EQ(Tiles(strip).size(), 2u);

    const int pages = int(Window().Pages().size());
    Tiles(strip)[0]->Click(); // unsaved owner: a tile opens nothing
    Flush();
    EXPECT_EQ(int(Window().Pages().size()), pages);

    // Path and id are copied before the delete, which removes the list entry they come from.
    const QString file = TKXAttachments::FullPath(&pending->List()[0]);
    const QString id = pending->List()[0].Id;
    // The tile is looked up by id, so the test does not rely on tiles and list having the same
    // order.
    for (TKXAttachTile* tile : Tiles(strip))
        if (tile->Attachment().Id == id)
            tile->TrashButton()->Click();
    Flush();
    ClickButton(&Window(), "OK");
    Flush();
    EXPECT_EQ(pending->Count(), 1);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(Tiles(strip).size(), 1u);
}

TEST_F(PhotosStripTest, ImportReportedAfterThePendingListWentTouchesNothing) {
    Open();
    // Made on the heap so that the dialog callback below can delete it while AddClick is still
    // waiting for the answer.
    auto* pending = new TKXPendingAttachments(nullptr);
    TKXAttachmentStrip* strip = Strip(otVehicle, "", smPhotos, true, pending);
    const QString a = WritePng(FDir.File("late.png"), MarkedPicture(60, 60));
    // The list's page went away while the dialog was open.
    TKXFileDialogOverride dialog([&](QWidget*, const QString&, const QString&) {
        delete pending;
        return QStringList{a};
    });
    strip->AddClick(-1);
    Flush();
    EXPECT_EQ(SharedAttachments().CountOf(otVehicle, ""), 0);
    // Nothing else is stored in this test, so any file found here would be left over from the late
    // import.
    QDirIterator files(TKXPaths::AttachmentDir(), QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext()) << files.next().toStdString();
    EXPECT_TRUE(Tiles(strip).empty());
}

} // namespace
