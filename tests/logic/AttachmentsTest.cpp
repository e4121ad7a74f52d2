/*
 * Checks attachments from the file name to the gallery: which names resolve inside the data
 * folder, how files are imported, listed, deleted into the trash and given thumbnails, and how
 * picture orientation is read from JPEG bytes. The fixture points the static path functions at a
 * temporary folder and fixes clock and time zone, so stored names and dates are predictable. Most
 * tests work on a row and its file together, because either may exist without the other. Later
 * tests go through the application's write functions, where a failing database write must leave
 * rows, files and announcements untouched.
 */
#include "logic/Attachments.h"

#include "FiguresFixture.h"
#include "catalog/App.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "core/SyncLocal.h"
#include "logic/PhotoSave.h"
#include "tests/support/UseCaseProbe.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <ctime>
#include <optional>
#include <sys/stat.h>

using namespace kx;
using namespace kx::test;

namespace {

const QString KPhoto = QStringLiteral("doc.photo");
const QString KReceipt = QStringLiteral("doc.receipt");

// The machine's time zone is Berlin while it lives, so that local and UTC dates differ at midnight.
class TBerlinTime {
public:
    // The C library takes over a changed TZ variable only on tzset, so the guard has to be in
    // place first.
    TBerlinTime() : FZone(std::in_place, "TZ", "Europe/Berlin") { tzset(); }
    ~TBerlinTime() {
        FZone.reset(); // the old zone is back before the C library reads it again
        tzset();
    }

private:
    // Optional so that the destructor can end the guard early; an ordinary member would be
    // destroyed only after the destructor's body, too late for tzset.
    std::optional<TEnvGuard> FZone;
};

// A migrated database and a data folder of its own; the clock stands at 31 December 2024, 23:30 UTC,
// which is already 2025 in local (Berlin) time.
class Attachments : public TFiguresTest {
protected:
    // 23:30 UTC is 00:30 on 1 January in Berlin, so code that mixes up UTC and local time lands in
    // the wrong year.
    Attachments() : FClock(QDateTime(QDate(2024, 12, 31), QTime(23, 30), Qt::UTC)), FFiles(Repo()) {
        // The path functions are static and read this root. It must be set before a test asks for
        // a path, and the destructor clears it so that later tests do not inherit this fixture's
        // folder.
        TKXPaths::SetRootForTests(FData.Path());
    }
    ~Attachments() override { TKXPaths::SetRootForTests({}); }

    TKXAttachments& Files() { return FFiles; }
    static QString Folder() { return TKXPaths::AttachmentDir(); }
    QString Outside() const { return FOutside.Path(); }

    // Writes a file (folders made) and returns its full path.
    static QString Write(const QString& path, const QByteArray& content = "data") {
        // Opening a file does not create its folders, so they are made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
        return path;
    }
    static QString Read(const QString& path) {
        QFile file(path);
        // A file that cannot be opened reads like an empty one; tests that care about the
        // difference check existence separately.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static void Link(const QString& target, const QString& link) {
        QDir().mkpath(QFileInfo(link).absolutePath());
        // The target need not exist, which lets a test create a dangling link.
        ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
    }

    // A saved row that names fileName, created at the given time.
    TKXAttachment AddRow(const QString& fileName, const QString& ownerId, const QString& docType = KReceipt,
                         TKXOwnerType ownerType = otVehicle, const QString& createdAt = {}) {
        // Makes the database row only. A test that needs the file writes it itself, so rows
        // without a file are easy to set up.
        TKXAttachment row;
        row.OwnerType = ownerType;
        row.OwnerId = ownerId;
        row.FileName = fileName;
        row.DocTypeId = docType;
        row.CreatedAt = createdAt;
        Repo().Save(row);
        return row;
    }
    // A stored photo of the vehicle with its file.
    TKXAttachment AddPhoto(const QString& vehicleId, const QString& createdAt) {
        // The file name uses an id of its own, different from the id of the row, so a test cannot
        // pass by confusing the two.
        const QString name = QStringLiteral("2024/") + NewId() + QStringLiteral(".jpg");
        Write(Folder() + QLatin1Char('/') + name);
        return AddRow(name, vehicleId, KPhoto, otVehicle, createdAt);
    }
    QString StoredPhoto(const QString& vehicleId) {
        // Reads the column directly. TitlePhotoId would fall back to another photo and hide what
        // is stored; NULL comes back as an empty text.
        return Store().ScalarStr(QStringLiteral("SELECT photo FROM vehicle WHERE id = :p0"), {vehicleId}, {});
    }
    static void WriteThumbs(const QString& id, std::initializer_list<int> sizes) {
        for (int size : sizes)
            Write(TKXAttachments::ThumbPath(id, size));
    }

private:
    // Declared first, so the zone is set before the other members of this class are built and put
    // back after they are gone.
    TBerlinTime FZone;
    TTempDir FData;
    TTempDir FOutside;
    TFixedClock FClock;
    TKXAttachments FFiles;
};

// Turns the expected refusal into a comparable text. A call that does not throw gives "(no error)"
// and fails the comparison, and an exception of another type passes through and fails the test.
template <class F>
QString MessageOf(F&& call) {
    try {
        call();
    } catch (const EKXAttachment& error) {
        return error.Message();
    }
    return QStringLiteral("(no error)");
}

QStringList Ids(const std::vector<TKXAttachment>& list) {
    // Keeps the order of the list, so comparisons also check sorting.
    QStringList ids;
    for (const TKXAttachment& a : list)
        ids.append(a.Id);
    return ids;
}

} // namespace

TEST(AttachmentNames, ExtensionsMimeTypesAndKinds) {
    // Normalising trims, lowers the case, adds the dot and shortens jpeg and tiff to three
    // letters. Text with a path separator or colon, or longer than ten characters with its dot,
    // gives an empty extension. Types without an entry of their own, such as .mp4, become
    // octet-stream.
    struct Row {
        const char* ext;
        const char* normalized;
        const char* mime;
        TKXAttachmentKind kind;
    } rows[] = {
        {"JPEG", ".jpg", "image/jpeg", akImage},
        {".jpeg", ".jpg", "image/jpeg", akImage},
        {".TIFF", ".tif", "image/tiff", akImage},
        {" pdf ", ".pdf", "application/pdf", akPdf},
        {".heic", ".heic", "image/heic", akImage},
        {".docx", ".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
         akOther},
        {".eml", ".eml", "message/rfc822", akOther},
        {".mp4", ".mp4", "application/octet-stream", akOther},
        {".abcdefghi", ".abcdefghi", "application/octet-stream", akOther}, // 10 with the dot
        {".abcdefghij", "", "application/octet-stream", akOther},          // 11
        {"a/b", "", "application/octet-stream", akOther},
        {"a\\b", "", "application/octet-stream", akOther},
        {"c:", "", "application/octet-stream", akOther},
        {"  ", "", "application/octet-stream", akOther},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ext);
        const QString ext = QString::fromUtf8(row.ext);
        EXPECT_EQ(TKXAttachments::NormalizeExt(ext), QString::fromUtf8(row.normalized));
        EXPECT_EQ(TKXAttachments::MimeFromExt(ext), QString::fromUtf8(row.mime));
        // No MIME type is set, so the kind has to come from the name. The backslash stands for
        // names stored with that separator.
        TKXAttachment byName;
        byName.FileName = QStringLiteral("2024\\x") + TKXAttachments::NormalizeExt(ext);
        EXPECT_EQ(TKXAttachments::KindOf(byName), row.kind);
        EXPECT_EQ(TKXAttachments::IsImageFile(byName.FileName), row.kind == akImage);
    }

    // Image types match in any letter case, but the PDF type is compared exactly:
    // "Application/PDF" counts as other.
    struct MimeRow {
        const char* mime;
        TKXAttachmentKind kind;
    } mimes[] = {
        {"IMAGE/PNG", akImage}, {"application/pdf", akPdf}, {"Application/PDF", akOther}, {"", akOther}};
    for (const MimeRow& row : mimes) {
        SCOPED_TRACE(row.mime);
        EXPECT_EQ(TKXAttachments::KindOfMime(QString::fromUtf8(row.mime)), row.kind);
    }
    TKXAttachment typed; // the row's own type wins over the name
    typed.FileName = QStringLiteral("2024/x.bin");
    typed.Mime = QStringLiteral("image/png");
    EXPECT_EQ(TKXAttachments::KindOf(typed), akImage);
}

TEST(AttachmentNames, LabelsAndDisplayNames) {
    TKXAttachment a;
    a.FileName = QStringLiteral("2024\\abc.pdf");
    EXPECT_EQ(TKXAttachments::ExtLabel(a), QStringLiteral("PDF"));
    EXPECT_EQ(TKXAttachments::DisplayName(&a), QStringLiteral("PDF"));
    // A title wins over the extension label and is shown without its outer blanks.
    a.Title = QStringLiteral("  Rechnung  ");
    EXPECT_EQ(TKXAttachments::DisplayName(&a), QStringLiteral("Rechnung"));
    // The dot belongs to the folder here, not to the file name, so there is no extension and the
    // label falls back to "?".
    a.FileName = QStringLiteral("2024.x/abc");
    EXPECT_EQ(TKXAttachments::ExtLabel(a), QStringLiteral("?"));
    EXPECT_EQ(TKXAttachments::DisplayName(nullptr), QString());
    EXPECT_FALSE(TKXAttachments::IsPhoto(nullptr));
}

TEST_F(Attachments, ResolvePathAcceptsOnlyStrictNamesInsideTheFolder) {
    Write(Outside() + QStringLiteral("/secret.pdf"), "geheim");
    Write(Folder() + QStringLiteral("/2024/real.pdf"));
    // Four kinds of link: to a file outside, to a folder outside, to nothing, and to a file that
    // stays inside. Only the last may resolve.
    Link(Outside() + QStringLiteral("/secret.pdf"), Folder() + QStringLiteral("/2024/evil.pdf"));
    Link(Outside(), Folder() + QStringLiteral("/linked"));
    Link(Outside() + QStringLiteral("/none.pdf"), Folder() + QStringLiteral("/2024/dangling.pdf"));
    Link(Folder() + QStringLiteral("/2024/real.pdf"), Folder() + QStringLiteral("/2024/alias.pdf"));

    // Outer blanks are trimmed and backslashes become slashes before the checks. Absolute names,
    // drive letters, control characters, empty or dot segments and any segment starting with two
    // dots are refused. A plain name need not exist yet, but "linked/new.pdf" is refused although
    // the file is missing, because its folder leads outside.
    struct Row {
        const char* name;
        const char* resolved; // relative to the folder; empty: refused
    } rows[] = {
        {"2024\\x.pdf", "2024/x.pdf"},
        {" 2024/real.pdf ", "2024/real.pdf"},
        {"2024/alias.pdf", "2024/alias.pdf"}, // a link that stays inside
        {"2025/new/x.pdf", "2025/new/x.pdf"}, // not there yet
        {"", ""},
        {"../secret.pdf", ""},
        {"2024/..x.pdf", ""},
        {"/etc/passwd", ""},
        {"\\2024\\x.pdf", ""},
        {"C:/x.pdf", ""},
        {"2024/x\n.pdf", ""},
        {"2024//x.pdf", ""},
        {"./x.pdf", ""},
        {"2024/evil.pdf", ""},
        {"linked/secret.pdf", ""},
        {"linked/new.pdf", ""},
        {"2024/dangling.pdf", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows with an empty second column expect an empty result, which is how ResolvePath
        // reports a refusal.
        const QString expected =
            *row.resolved ? Folder() + QLatin1Char('/') + QString::fromUtf8(row.resolved) : QString();
        EXPECT_EQ(TKXAttachments::ResolvePath(QString::fromUtf8(row.name)), expected);
    }
}

TEST_F(Attachments, RowsPointingOutsideAreMissingAndDeleteLeavesTheirTargets) {
    const QString vehicle = AddVehicle(QStringLiteral("Golf"));
    const QString secret = Write(Outside() + QStringLiteral("/secret.pdf"), "geheim");
    Link(secret, Folder() + QStringLiteral("/2024/evil.pdf"));
    Link(Outside(), Folder() + QStringLiteral("/linked"));
    const QString kept = Write(Folder() + QStringLiteral("/2024/kept.pdf"));

    AddRow(QStringLiteral("2024/kept.pdf"), vehicle);
    // Each row fails in its own way: link to a file, link to a folder, parent path, absolute path,
    // drive letter, and a file that is simply gone.
    std::vector<TKXAttachment> bad = {
        AddRow(QStringLiteral("2024/evil.pdf"), vehicle),
        AddRow(QStringLiteral("linked/secret.pdf"), vehicle),
        AddRow(QStringLiteral("../secret.pdf"), vehicle),
        AddRow(secret, vehicle),
        AddRow(QStringLiteral("C:\\secret.pdf"), vehicle),
        AddRow(QStringLiteral("2024/gone.pdf"), vehicle),
    };
    // The one intact row is left out, and the others come in the order they were added.
    EXPECT_EQ(Files().MissingFiles(), Ids(bad));

    for (TKXAttachment& row : bad) {
        SCOPED_TRACE(row.FileName.toStdString());
        // With no file that may be touched, the row is still marked deleted, both in the caller's
        // copy and in the database. Otherwise such rows could not be removed at all.
        Files().Delete(row);
        EXPECT_TRUE(row.Deleted);
        EXPECT_TRUE(Repo().LoadAttachment(row.Id)->Deleted);
    }
    EXPECT_EQ(Read(secret), QStringLiteral("geheim"));
    // Even the link itself stays where it was, and no trash folder is created when nothing is
    // moved.
    EXPECT_TRUE(QFileInfo(Folder() + QStringLiteral("/2024/evil.pdf")).isSymLink());
    EXPECT_FALSE(QDir(Folder() + QStringLiteral("/_geloescht")).exists());
    EXPECT_TRUE(QFileInfo::exists(kept));
    // Deleted rows no longer count as missing, so the list is empty afterwards.
    EXPECT_TRUE(Files().MissingFiles().isEmpty());
}

TEST_F(Attachments, ATrashLeadingOutsideRefusesTheDeleteBeforeAnythingChanges) {
    const QString vehicle = AddVehicle(QStringLiteral("Golf"));
    const QString file = Write(Folder() + QStringLiteral("/2024/a.pdf"));
    // Moving a file into this trash would carry it out of the data folder.
    Link(Outside(), Folder() + QStringLiteral("/_geloescht"));
    TKXAttachment row = AddRow(QStringLiteral("2024/a.pdf"), vehicle);

    // Only the start of the message is compared. The trash is checked before the row is marked, so
    // the row, the file and the outside folder must all be as before.
    EXPECT_TRUE(MessageOf([&] { Files().Delete(row); }).startsWith(QStringLiteral("Ablageort liegt au")));
    EXPECT_FALSE(Repo().LoadAttachment(row.Id)->Deleted);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(QDir(Outside()).isEmpty());
}

TEST_F(Attachments, ImportStoresUnderLocalYearAndNewIdWithTitleFromTheSource) {
    const QString vehicle = AddVehicle(QStringLiteral("Golf"));
    const QString source = Write(Outside() + QStringLiteral("/Rechnung.PDF"), "%PDF-1.4");

    // A title of blanks counts as none and is replaced by the source's name without its extension.
    const TKXAttachment a =
        Files().ImportFile(source, otVehicle, vehicle, KReceipt, QStringLiteral(" "), imSave);
    // The folder is the local year 2025, while CreatedAt below is still 2024 in UTC. The name ends
    // in a 36-character id and the extension in lower case.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^2025/[0-9a-f-]{36}\\.pdf$")).match(a.FileName).hasMatch())
        << a.FileName.toStdString();
    EXPECT_EQ(a.Title, QStringLiteral("Rechnung"));
    EXPECT_EQ(a.Mime, QStringLiteral("application/pdf"));
    EXPECT_EQ(a.Size, 8);
    EXPECT_EQ(a.CreatedAt, QStringLiteral("2024-12-31T23:30:00Z"));
    EXPECT_EQ(Read(TKXAttachments::FullPath(&a)), QStringLiteral("%PDF-1.4"));
    ASSERT_TRUE(Repo().LoadAttachment(a.Id).has_value());
    EXPECT_EQ(Repo().LoadAttachment(a.Id)->FileName, a.FileName);

    QBuffer stream;
    // 3145735 bytes, so the copy loop has to run more than once and end on a partial piece.
    stream.setData(QByteArray(3 * 1024 * 1024 + 7, 'x')); // several chunks
    stream.open(QIODevice::ReadOnly);
    // Leaves the stream in the middle; the import must go back to the start or the size would be
    // 100 bytes short.
    stream.seek(100);
    const TKXAttachment b = Files().ImportStream(&stream, QStringLiteral("JPEG"), otEntry,
                                                 QStringLiteral("e1"), KPhoto, {}, imSave);
    EXPECT_TRUE(b.FileName.endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(b.Size, 3 * 1024 * 1024 + 7); // from position 0
    // A stream has no file name from which a title could be taken.
    EXPECT_EQ(b.Title, QString());
    EXPECT_NE(a.Id, b.Id);

    // An open stream without bytes is valid content and gives a stored file of size 0.
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    const TKXAttachment c =
        Files().ImportStream(&empty, {}, otEntry, QStringLiteral("e1"), KReceipt, {}, imSave);
    // "2025/" is 5 characters and the id 36, so 41 in all without an extension.
    EXPECT_EQ(c.FileName.size(), 5 + 36); // no extension
    EXPECT_EQ(QFileInfo(TKXAttachments::FullPath(&c)).size(), 0);
}

TEST_F(Attachments, ImportErrorsAndAFailingSaveLeaveNoFile) {
    const QString source = Write(Outside() + QStringLiteral("/a.pdf"));
    const QString missing = Outside() + QStringLiteral("/fehlt.pdf");
    EXPECT_EQ(MessageOf([&] { Files().ImportFile(missing, otVehicle, "v", KReceipt, {}, imSave); }),
              QStringLiteral("Datei nicht gefunden: ") + missing);
    // A folder is treated like a missing file.
    EXPECT_EQ(MessageOf([&] { Files().ImportFile(Outside(), otVehicle, "v", KReceipt, {}, imSave); }),
              QStringLiteral("Datei nicht gefunden: ") + Outside());
    // Saving needs an owner; the pending mode used further down does not.
    EXPECT_EQ(MessageOf([&] { Files().ImportFile(source, otVehicle, {}, KReceipt, {}, imSave); }),
              QStringLiteral("Anhang ohne Besitzer"));
    EXPECT_EQ(MessageOf([&] { Files().ImportStream(nullptr, ".pdf", otVehicle, "v", KReceipt, {}, imSave); }),
              QStringLiteral("Kein Inhalt"));
    // A buffer that was not opened cannot be read and is refused just like a null pointer.
    QBuffer closed;
    EXPECT_EQ(MessageOf([&] { Files().ImportStream(&closed, ".pdf", otVehicle, "v", KReceipt, {}, imSave); }),
              QStringLiteral("Kein Inhalt"));
    // This one is open but empty, so it passes the content check and the missing owner is reported
    // instead.
    QBuffer stream;
    stream.open(QIODevice::ReadOnly);
    EXPECT_EQ(MessageOf([&] { Files().ImportStream(&stream, ".pdf", otVehicle, {}, KReceipt, {}, imSave); }),
              QStringLiteral("Anhang ohne Besitzer"));

    // The year folder leads outside: nothing is written there.
    Link(Outside(), Folder() + QStringLiteral("/2025"));
    EXPECT_TRUE(MessageOf([&] {
                    Files().ImportFile(source, otVehicle, "v", KReceipt, {}, imSave);
                }).startsWith(QStringLiteral("Ablageort liegt au")));
    // Removes the link, not the folder it leads to. Outside must then hold nothing but the source
    // file.
    QFile::remove(Folder() + QStringLiteral("/2025"));
    EXPECT_EQ(QDir(Outside()).entryList(QDir::Files), QStringList{QStringLiteral("a.pdf")});

    // The store fails the save after the copy: the copied file goes again.
    Store().Close();
    // The file is copied before the row is saved, so a failing save has to remove the copy. The
    // store's own exception must reach the caller unchanged.
    EXPECT_THROW(Files().ImportFile(source, otVehicle, "v", KReceipt, {}, imSave), EKXStore);
    EXPECT_THROW(Files().ImportStream(&stream, ".pdf", otVehicle, "v", KReceipt, {}, imSave), EKXStore);
    EXPECT_TRUE(QDir(Folder() + QStringLiteral("/2025")).isEmpty());
}

TEST_F(Attachments, ErrorsReadInTheUiLanguage) {
    test::ExpectEveryErrorTextHasItsPair();
    const QString missing = Outside() + QStringLiteral("/fehlt.pdf");
    // The language is shared by the whole process, so it is set back to German at the end for the
    // tests that follow.
    SetLanguage(QStringLiteral("en"));
    try {
        Files().ImportFile(missing, otVehicle, "v", KReceipt, {}, imSave);
        // Without this line a call that does not throw would pass the test silently.
        ADD_FAILURE() << "a missing file was imported";
    } catch (const EKXAttachment& error) {
        EXPECT_EQ(error.UserMessage(), QStringLiteral("File not found: ") + missing);
    }
    SetLanguage(QStringLiteral("de"));
}

TEST_F(Attachments, PendingFilesAreAttachedToTheirOwnerOrDiscardedWithTheirThumbnails) {
    const QString source = Write(Outside() + QStringLiteral("/a.pdf"));
    // In pending mode the file is stored at once but no row is written, and the owner may still be
    // empty.
    std::vector<TKXAttachment> pending = {
        Files().ImportFile(source, otEntry, {}, KReceipt, {}, imPending),
        Files().ImportFile(source, otEntry, {}, KReceipt, {}, imPending),
    };
    EXPECT_TRUE(QFileInfo::exists(TKXAttachments::FullPath(&pending[0])));
    EXPECT_FALSE(Repo().LoadAttachment(pending[0].Id).has_value());
    const QStringList ids = Ids(pending);

    // The refusal must leave the list as it is, since the same list is attached successfully
    // below.
    EXPECT_EQ(MessageOf([&] { Files().AttachPending(&pending, otEntry, {}); }),
              QStringLiteral("Anhang ohne Besitzer"));
    Files().AttachPending(nullptr, otEntry, QStringLiteral("e1"));
    Files().AttachPending(&pending, otEntry, QStringLiteral("e1"));
    EXPECT_TRUE(pending.empty());
    // The rows keep the ids they had while pending, in the same order.
    EXPECT_EQ(Ids(Files().List(otEntry, QStringLiteral("e1"))), ids);

    std::vector<TKXAttachment> dropped = {Files().ImportFile(source, otEntry, {}, KPhoto, {}, imPending)};
    const QString file = TKXAttachments::FullPath(&dropped[0]);
    WriteThumbs(dropped[0].Id, {96, 512});
    // A thumbnail of an attachment that is already saved; discarding the other one must not touch
    // it.
    WriteThumbs(ids[0], {96});
    // Removes the stored file, every thumbnail size of that id and the list entry. There is no row
    // to delete.
    Files().DiscardPending(&dropped);
    EXPECT_TRUE(dropped.empty());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(QDir(TKXAttachments::ThumbDir()).entryList(QDir::Files),
              QStringList{ids[0] + QStringLiteral("_96.jpg")});
    Files().DiscardPending(nullptr);
}

TEST_F(Attachments, QueriesCountAndListLiveRows) {
    const QString vehicle = AddVehicle(QStringLiteral("Golf"));
    const QString other = AddVehicle(QStringLiteral("Polo"));
    const QString entry = AddEntry(vehicle, {.Date = Day(2024, 5, 1), .Amount = 10});
    const QString deletedEntry = AddEntry(vehicle, {.Date = Day(2024, 5, 2), .Amount = 10});
    const QString otherEntry = AddEntry(other, {.Date = Day(2024, 5, 3), .Amount = 10});
    const TKXAttachment receipt = AddRow(QStringLiteral("r.pdf"), entry, KReceipt, otEntry);
    AddRow(QStringLiteral("p.jpg"), entry, KPhoto, otEntry);
    AddRow(QStringLiteral("n.pdf"), entry, {}, otEntry); // no document type: a document
    // Deleting marks the row and keeps it in the table, so each query has to filter it out.
    Repo().DeleteAttachment(AddRow(QStringLiteral("d.pdf"), entry, KReceipt, otEntry).Id);
    AddRow(QStringLiteral("x.pdf"), deletedEntry, KReceipt, otEntry);
    Repo().DeleteEntry(deletedEntry);
    AddRow(QStringLiteral("o.pdf"), otherEntry, KReceipt, otEntry);
    AddRow(QStringLiteral("v.pdf"), vehicle, KReceipt, otVehicle);

    // The receipt, the photo and the row without a type count; the deleted one does not. Documents
    // leaves out the photo as well and gives two.
    EXPECT_EQ(Files().CountOf(otEntry, entry), 3);
    EXPECT_EQ(Files().List(otEntry, entry).size(), 3u);
    EXPECT_EQ(Files().Documents(otEntry, entry).size(), 2u);
    EXPECT_EQ(Files().Documents(otEntry, entry)[0].Id, receipt.Id);
    QStringList owners = {entry, deletedEntry, otherEntry};
    // The ids are generated, so their order is unknown until sorted. The list also names the owner
    // whose entry was deleted, because its attachment row is still live.
    std::sort(owners.begin(), owners.end());
    EXPECT_EQ(Files().OwnersWithAttachments(otEntry), owners);
    const QHash<QString, int> counts = Files().EntryReceiptCounts(vehicle);
    // The counts, in contrast, cover live entries of the given vehicle only: the deleted entry,
    // the other vehicle's entry and the vehicle's own document are missing. Photos are included in
    // the 3.
    EXPECT_EQ(counts, (QHash<QString, int>{{entry, 3}}));

    TKXAttachment changed = receipt;
    changed.Title = QStringLiteral("Neu");
    Files().Update(changed);
    EXPECT_EQ(Repo().LoadAttachment(receipt.Id)->Title, QStringLiteral("Neu"));
    // An update without an owner is refused like an import, because the row could no longer be
    // found through any record.
    changed.OwnerId.clear();
    EXPECT_EQ(MessageOf([&] { Files().Update(changed); }), QStringLiteral("Anhang ohne Besitzer"));
}

TEST_F(Attachments, DeleteMovesIntoTheTrashAndRemovesEveryThumbnail) {
    const QString vehicle = AddVehicle(QStringLiteral("Golf"));
    const QString name = QStringLiteral("2024/beleg.pdf");
    const QString file = Write(Folder() + QLatin1Char('/') + name, "neu");
    Write(Folder() + QStringLiteral("/_geloescht/") + name, "alt"); // the place in the trash is taken
    TKXAttachment row = AddRow(name, vehicle);
    TKXAttachment other = AddRow(QStringLiteral("2024/anderer.pdf"), vehicle);
    WriteThumbs(row.Id, {96, 256, 1024});
    WriteThumbs(other.Id, {96});

    // Deleting by id loads the row itself, so the local copy is not updated; the overload used
    // below takes the row and marks it.
    Files().Delete(row.Id);
    EXPECT_TRUE(Repo().LoadAttachment(row.Id)->Deleted);
    EXPECT_FALSE(QFileInfo::exists(file));
    // The older file in the trash must survive. The new one gets a local time suffix before its
    // extension.
    EXPECT_EQ(Read(Folder() + QStringLiteral("/_geloescht/2024/beleg.pdf")), QStringLiteral("alt"));
    // local time of the fixed clock: 1 January 2025, 00:30 in Berlin
    EXPECT_EQ(Read(Folder() + QStringLiteral("/_geloescht/2024/beleg_20250101003000.pdf")),
              QStringLiteral("neu"));
    // All three sizes of the deleted id are gone, while the other attachment's thumbnail stays.
    EXPECT_EQ(QDir(TKXAttachments::ThumbDir()).entryList(QDir::Files),
              QStringList{other.Id + QStringLiteral("_96.jpg")});

    const QString plain = Write(Folder() + QStringLiteral("/2024/anderer.pdf"));
    Files().Delete(other);
    EXPECT_TRUE(other.Deleted);
    EXPECT_TRUE(QFileInfo::exists(Folder() + QStringLiteral("/_geloescht/2024/anderer.pdf")));
    EXPECT_FALSE(QFileInfo::exists(plain));
    Files().Delete(QStringLiteral("unbekannt")); // nothing to do
}

TEST_F(Attachments, SizesAndOrphansLeaveOutTrashThumbnailsAndLinks) {
    const QString vehicle = AddVehicle(QStringLiteral("Golf"));
    // The row added below spells this name with a backslash and small letters. It must still count
    // as known, so names are matched without regard to case and separator.
    Write(Folder() + QStringLiteral("/2024/Known.PDF"), "12345");
    Write(Folder() + QStringLiteral("/2024/b-orphan.pdf"), "123");
    Write(Folder() + QStringLiteral("/a-orphan.txt"), "1");
    Write(Folder() + QStringLiteral("/_geloescht/2024/old.pdf"), "1234567");
    // A folder that differs from the thumbnail folder only by letter case: it is left out of the
    // totals and orphans, but the cache size counts just the exact _thumbs with its 4 bytes.
    Write(Folder() + QStringLiteral("/_THUMBS/x_96.jpg"), "12");
    Write(Folder() + QStringLiteral("/_thumbs/y_96.jpg"), "1234");
    Write(Outside() + QStringLiteral("/big.bin"), QByteArray(1000, 'x'));
    Link(Outside(), Folder() + QStringLiteral("/linked"));
    Link(Outside() + QStringLiteral("/big.bin"), Folder() + QStringLiteral("/2024/big.bin"));
    AddRow(QStringLiteral("2024\\known.pdf"), vehicle);
    Repo().DeleteAttachment(
        AddRow(QStringLiteral("a-orphan.txt"), vehicle).Id); // a deleted row names nothing

    // Known.PDF with 5 bytes and the two orphans with 3 and 1. The 1000 bytes reached through the
    // links would show at once.
    EXPECT_EQ(Files().TotalSize(), 5 + 3 + 1);
    EXPECT_EQ(Files().TrashSize(), 7);
    EXPECT_EQ(Files().ThumbCacheSize(), 4);
    // Sorted by relative path, with slashes as separators.
    EXPECT_EQ(Files().OrphanFiles(),
              (QStringList{QStringLiteral("2024/b-orphan.pdf"), QStringLiteral("a-orphan.txt")}));

    QDir(Folder() + QStringLiteral("/_thumbs")).removeRecursively();
    // Now the thumbnail folder itself is a link. It must not be followed, so its size is 0.
    Link(Outside(), Folder() + QStringLiteral("/_thumbs"));
    EXPECT_EQ(Files().ThumbCacheSize(), 0);
}

TEST_F(Attachments, TitlePhotoIsTheStoredChoiceWhileItLivesElseTheOldest) {
    const QString vehicle = AddVehicle(QStringLiteral("Golf"));
    const QString other = AddVehicle(QStringLiteral("Polo"));
    const QString none = AddVehicle(QStringLiteral("Ohne"));
    // A list reads the title photos of all its vehicles at once, with the same choice.
    const auto expectListChoosesAlike = [&] {
        std::vector<TKXVehicle> records;
        for (const QString& id : {vehicle, other, none})
            records.push_back(*Repo().LoadVehicle(id));
        const std::map<QString, TKXAttachment> titles = Files().TitlePhotos(records);
        for (const QString& id : {vehicle, other, none}) {
            const auto title = titles.find(id);
            EXPECT_EQ(title == titles.end() ? QString() : title->second.Id, Files().TitlePhotoId(id));
        }
    };
    expectListChoosesAlike();
    EXPECT_EQ(Files().TitlePhotoId(vehicle), QString());
    EXPECT_FALSE(Files().TitlePhoto(vehicle).has_value());
    EXPECT_EQ(Files().TitlePhotoId({}), QString());

    const QString stamp = QStringLiteral("2024-06-01T10:00:00Z");
    const TKXAttachment first = AddPhoto(vehicle, stamp);
    const TKXAttachment second = AddPhoto(vehicle, stamp); // same second: row order decides
    // Added last but created a month earlier, so it is the oldest photo and becomes the title
    // while none is chosen.
    const TKXAttachment third = AddPhoto(vehicle, QStringLiteral("2024-05-01T10:00:00Z"));
    // Older than every photo but a receipt, so it must not become the title.
    AddRow(QStringLiteral("2024/r.pdf"), vehicle, KReceipt, otVehicle,
           QStringLiteral("2020-01-01T00:00:00Z"));
    const TKXAttachment foreign = AddPhoto(other, stamp);
    const TKXAttachment receipt = AddRow(QStringLiteral("2024/s.pdf"), vehicle);

    EXPECT_EQ(Files().PhotoCount(vehicle), 3);
    EXPECT_EQ(Files().TitlePhotoId(vehicle), third.Id);
    expectListChoosesAlike();
    // The title comes first, then the others from oldest to newest. The first two share a time
    // stamp and keep the order in which they were added.
    EXPECT_EQ(Ids(Files().Photos(vehicle)), (QStringList{third.Id, first.Id, second.Id}));

    Files().SetTitlePhoto(vehicle, second.Id);
    EXPECT_EQ(StoredPhoto(vehicle), second.Id);
    EXPECT_EQ(Files().TitlePhoto(vehicle)->Id, second.Id);
    expectListChoosesAlike();
    EXPECT_EQ(Ids(Files().Photos(vehicle)), (QStringList{second.Id, third.Id, first.Id}));

    EXPECT_EQ(MessageOf([&] { Files().SetTitlePhoto({}, second.Id); }), QStringLiteral("Fahrzeug fehlt"));
    // A photo of another vehicle, a receipt of this one and an unknown id are all refused with the
    // same message, and the stored choice stays.
    for (const QString& id : {foreign.Id, receipt.Id, QStringLiteral("unbekannt")})
        EXPECT_EQ(MessageOf([&] { Files().SetTitlePhoto(vehicle, id); }),
                  QStringLiteral("Kein Foto dieses Fahrzeugs"));
    EXPECT_EQ(StoredPhoto(vehicle), second.Id);

    // Deleting the title photo stores the next one; a stored id of a dead photo is ignored.
    TKXAttachment title = second;
    Files().Delete(title);
    EXPECT_EQ(StoredPhoto(vehicle), third.Id);
    // Written by SQL, as SetTitlePhoto would refuse the deleted photo. Reading must then fall back
    // to the oldest live photo without relying on the column.
    Store().Exec(QStringLiteral("UPDATE vehicle SET photo = :p0 WHERE id = :p1"), {second.Id, vehicle});
    EXPECT_EQ(Files().TitlePhotoId(vehicle), third.Id);
    expectListChoosesAlike();

    Files().SetTitlePhoto(vehicle, first.Id);
    TKXAttachment notTitle = third;
    // Deleting a photo that is not the title leaves the stored choice alone.
    Files().Delete(notTitle);
    EXPECT_EQ(StoredPhoto(vehicle), first.Id);
    // An empty id clears the choice to NULL. The title is then again the oldest live photo, and
    // only the first one is left.
    Files().SetTitlePhoto(vehicle, {});
    EXPECT_TRUE(
        Store().ScalarInt(QStringLiteral("SELECT photo IS NULL FROM vehicle WHERE id = :p0"), {vehicle}, 0));
    EXPECT_EQ(Files().TitlePhotoId(vehicle), first.Id);
}

TEST(AttachmentPhotos, EffectiveTitleAndOrderOfAList) {
    auto photo = [](const char* id, const char* created, const QString& type = KPhoto, bool deleted = false) {
        TKXAttachment a;
        a.Id = QString::fromUtf8(id);
        a.CreatedAt = QString::fromUtf8(created);
        a.DocTypeId = type;
        a.Deleted = deleted;
        return a;
    };
    // Holds a receipt, a deleted photo and three live photos that are not in date order.
    std::vector<TKXAttachment> list = {
        photo("r", "2024-01-01", KReceipt), photo("d", "2024-01-01", KPhoto, true),
        photo("b", "2024-03-01"),           photo("a", "2024-02-01"),
        photo("c", "2024-02-01"),
    };
    EXPECT_EQ(TKXAttachments::EffectiveTitleId(nullptr, QStringLiteral("a")), QString());
    // The fallback is the first live photo in the order of the list, here b from March although a
    // and c are older. A caller who wants the oldest has to pass a list already ordered by date.
    EXPECT_EQ(TKXAttachments::EffectiveTitleId(&list, {}), QStringLiteral("b"));
    EXPECT_EQ(TKXAttachments::EffectiveTitleId(&list, QStringLiteral("c")), QStringLiteral("c"));
    // A deleted photo or a receipt is not accepted as the choice, so the fallback applies again.
    EXPECT_EQ(TKXAttachments::EffectiveTitleId(&list, QStringLiteral("d")), QStringLiteral("b"));
    EXPECT_EQ(TKXAttachments::EffectiveTitleId(&list, QStringLiteral("r")), QStringLiteral("b"));

    TKXAttachments::OrderPhotos(list, QStringLiteral("c"));
    // The given title goes first and the rest follow by date. Sorting looks neither at type nor at
    // deletion.
    EXPECT_EQ(Ids(list), (QStringList{"c", "r", "d", "a", "b"}));
    TKXAttachments::OrderPhotos(list, {});
    // Equal dates keep the order they had before the call: the first call put c in front, so c now
    // stands before a although a came first in the original list.
    EXPECT_EQ(Ids(list), (QStringList{"r", "d", "c", "a", "b"}));
}

// The gallery's writes fail in their last write, the vehicle's title photo: nothing stays (the deleted
// photo's file neither moves) and nothing is announced; without the failure each announces once.
TEST_F(Attachments, GalleryWritesAreAllOrNothingAndAnnouncedOnce) {
    TKXApp app(Store());
    const QString vehicle = AddVehicle(QStringLiteral("Golf"));
    AddPhoto(vehicle, QStringLiteral("2024-01-01T10:00:00Z"));
    const TKXAttachment cover = AddPhoto(vehicle, QStringLiteral("2024-02-01T10:00:00Z"));
    const QString coverFile = TKXAttachments::FullPath(&cover);
    // Puts every part that could change into one text: the number of photos, the stored title and
    // the place of the file.
    const auto snapshot = [&] {
        return QStringLiteral("%1 %2 %3")
            .arg(Files().PhotoCount(vehicle))
            .arg(StoredPhoto(vehicle),
                 QFileInfo::exists(coverFile) ? QStringLiteral("file") : QStringLiteral("moved"));
    };
    // Both writes end in an update of the vehicle row, which is where the failure is set. The
    // cover is not the oldest photo, so it is the title only through the first case; the second,
    // deleting it, then has to store a new title.
    const TUseCaseRow cases[] = {
        {"choose the title photo", "vehicle", TFailingWrite::fwUpdate, chVehicles,
         [&] { SetTitlePhoto(app, Files(), vehicle, cover.Id); }},
        {"delete the title photo", "vehicle", TFailingWrite::fwUpdate, chVehicles,
         [&] { EXPECT_EQ(DeletePhoto(app, Files(), vehicle, cover.Id), 1); }},
    };
    ExpectAllOrNothing(app, snapshot, cases);
}

// A receipt's details saved and attachments deleted, of an entry and of a vehicle: a failing row write
// leaves rows and files as they were and announces nothing; without it each announces its owner's
// change once. An unknown or already deleted id deletes and announces nothing.
TEST_F(Attachments, AttachmentWritesAreAllOrNothingAndAnnounceTheirOwner) {
    TKXApp app(Store());
    const QString vehicle = AddVehicle(QStringLiteral("Golf"));
    const QString receiptFile = Write(Folder() + QStringLiteral("/2024/beleg.pdf"));
    // Not const, because the first case edits its title.
    TKXAttachment receipt = AddRow(QStringLiteral("2024/beleg.pdf"), QStringLiteral("e1"), KReceipt, otEntry);
    const QString paperFile = Write(Folder() + QStringLiteral("/2024/schein.pdf"));
    const TKXAttachment paper = AddRow(QStringLiteral("2024/schein.pdf"), vehicle, KReceipt, otVehicle);
    const auto where = [](const QString& file) {
        return QFileInfo::exists(file) ? QStringLiteral("file") : QStringLiteral("moved");
    };
    const auto snapshot = [&] {
        // The title is read from the database and not from the local copy, which is already
        // changed when a save fails.
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(Files().CountOf(otEntry, QStringLiteral("e1")))
            .arg(Files().CountOf(otVehicle, vehicle))
            .arg(Repo().LoadAttachment(receipt.Id)->Title, where(receiptFile), where(paperFile));
    };
    const TUseCaseRow cases[] = {
        {"save a receipt's details", "attachment", TFailingWrite::fwUpdate, chEntries,
         [&] {
             // Set inside the call, so the case can be run again after a failure with the same
             // input.
             receipt.Title = QStringLiteral("Rechnung");
             SaveAttachmentDetails(app, Files(), receipt);
         }},
        {"delete an entry's receipt", "attachment", TFailingWrite::fwUpdate, chEntries,
         [&] { EXPECT_TRUE(DeleteAttachment(app, Files(), receipt.Id)); }},
        {"delete a vehicle's document", "attachment", TFailingWrite::fwUpdate, chVehicles,
         [&] { EXPECT_TRUE(DeleteAttachment(app, Files(), paper.Id)); }},
    };
    ExpectAllOrNothing(app, snapshot, cases);

    // Created only now, so it does not see the changes announced by the cases above. The receipt
    // has been deleted by then.
    const TChangeProbe probe(app);
    EXPECT_FALSE(DeleteAttachment(app, Files(), receipt.Id));
    EXPECT_FALSE(DeleteAttachment(app, Files(), QStringLiteral("unknown")));
    EXPECT_TRUE(probe.Changes().empty());
}

// A file and re-encoded bytes added to an entry and to a vehicle: a failing row leaves neither row nor
// stored file and announces nothing; without it each adds both and announces its owner's change once.
TEST_F(Attachments, AddedAttachmentsAreAllOrNothingAndAnnounceTheirOwner) {
    TKXApp app(Store());
    const QString vehicle = AddVehicle(QStringLiteral("Golf"));
    const QString source = Write(Outside() + QStringLiteral("/Rechnung.pdf"), "%PDF-1.4");
    const auto snapshot = [&] {
        // The total size is part of the state because a stored file without a row would not show
        // in the two counts.
        return QStringLiteral("%1 %2 %3")
            .arg(Files().CountOf(otEntry, QStringLiteral("e1")))
            .arg(Files().CountOf(otVehicle, vehicle))
            .arg(Files().TotalSize());
    };
    const TUseCaseRow cases[] = {
        {"a receipt file of an entry", "attachment", TFailingWrite::fwInsert, chEntries,
         [&] {
             // No title is given, so the name of the source file becomes the title, as in a plain
             // import.
             const TKXAttachment added =
                 AddAttachmentFile(app, Files(), source, {otEntry, QStringLiteral("e1"), KReceipt, {}});
             EXPECT_EQ(added.Title, QStringLiteral("Rechnung"));
         }},
        {"a photo's bytes of a vehicle", "attachment", TFailingWrite::fwInsert, chVehicles,
         [&] {
             // Bytes carry no name, so the caller passes both the extension and the title.
             const TKXAttachment added =
                 AddAttachmentBytes(app, Files(), "jpeg", QStringLiteral(".jpg"),
                                    {otVehicle, vehicle, KPhoto, QStringLiteral("Foto")});
             EXPECT_EQ(Read(TKXAttachments::FullPath(&added)), QStringLiteral("jpeg"));
         }},
    };
    ExpectAllOrNothing(app, snapshot, cases);
}

// An added file above the sync upload limit is reported only while sync is set up; the limit itself
// still travels. The import records the size the check reads.
TEST_F(Attachments, AddedFileAboveTheSyncLimitIsReportedWhileSyncIsOn) {
    TKXApp app(Store());
    const TKXAttachment added =
        AddAttachmentFile(app, Files(), Write(Outside() + QStringLiteral("/R.pdf"), "%PDF"),
                          {otEntry, QStringLiteral("e1"), KReceipt, {}});
    // "%PDF" is four bytes.
    EXPECT_EQ(added.Size, 4);
    const struct {
        const char* Name;
        const char* Enabled;
        int64_t Size;
        bool Reported;
    } rows[] = {
        {"sync off", "0", KSyncAttachmentLimit + 1, false},
        {"at the limit", "1", KSyncAttachmentLimit, false},
        {"above the limit", "1", KSyncAttachmentLimit + 1, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        SetSyncSetting(Store(), QStringLiteral("sync.enabled"), QString::fromLatin1(row.Enabled));
        // Only the size in a copy of the row is changed. The check goes by that field, so no large
        // file is needed.
        TKXAttachment attachment = added;
        attachment.Size = row.Size;
        EXPECT_EQ(SyncLeavesAttachmentHome(app, attachment), row.Reported);
    }
}

// Pending attachments joining their saved owner: when the last row fails, the first is rolled back too,
// the list keeps both and nothing is announced; then both are saved and announced once.
TEST_F(Attachments, PendingAttachmentsJoinTheirOwnerAllOrNothing) {
    TKXApp app(Store());
    const QString source = Write(Outside() + QStringLiteral("/a.pdf"));
    std::vector<TKXAttachment> pending = {
        Files().ImportFile(source, otEntry, {}, KReceipt, {}, imPending),
        Files().ImportFile(source, otEntry, {}, KReceipt, {}, imPending),
    };
    const TChangeProbe probe(app);
    // Raises an error only for the last id, so the first row has already been inserted when the
    // failure comes. That is the case in which a missing rollback would show.
    Store().Exec(QStringLiteral("CREATE TEMP TRIGGER kx_failing_last BEFORE INSERT ON attachment "
                                "WHEN NEW.id = '%1' BEGIN SELECT RAISE(ABORT, 'injected failure'); END")
                     .arg(pending.back().Id));
    EXPECT_THROW(AttachPendingAttachments(app, Files(), pending, otEntry, QStringLiteral("e1")), EKXStore);
    Store().Exec(QStringLiteral("DROP TRIGGER kx_failing_last"));
    // An open transaction would also make the next attempt run under wrong conditions.
    EXPECT_FALSE(Store().InTransaction());
    EXPECT_EQ(Files().CountOf(otEntry, QStringLiteral("e1")), 0);
    // The list must keep both entries after the failure, since the retry below uses it again.
    EXPECT_EQ(pending.size(), 2u);
    EXPECT_TRUE(probe.Changes().empty());

    AttachPendingAttachments(app, Files(), pending, otEntry, QStringLiteral("e1"));
    EXPECT_EQ(Files().CountOf(otEntry, QStringLiteral("e1")), 2);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(probe.Changes(), std::vector<TKXChange>{chEntries});
    AttachPendingAttachments(app, Files(), pending, otEntry, QStringLiteral("e1")); // none: no change
    EXPECT_EQ(probe.Changes().size(), 1u);
}

TEST_F(Attachments, ThumbnailNamesAndFreshness) {
    const QString id = NewId();
    EXPECT_EQ(TKXAttachments::ThumbPath(id, 96),
              Folder() + QStringLiteral("/_thumbs/") + id + QStringLiteral("_96.jpg"));
    // An id becomes part of a file name, so separators, dots, colons and wildcard characters give
    // an empty path. A size of 0 does the same.
    for (const char* refused : {"", "..", "a/b", "a\\b", "c:", "a.b", "*", "a?"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(TKXAttachments::ThumbPath(QString::fromUtf8(refused), 96), QString());
    }
    EXPECT_EQ(TKXAttachments::ThumbPath(id, 0), QString());
    WriteThumbs(QStringLiteral("x"), {96});
    // A star must not work as a pattern over the whole folder: the thumbnail of "x" has to
    // survive, and so must it with an empty id.
    TKXAttachments::DeleteThumbs(QStringLiteral("*"));
    TKXAttachments::DeleteThumbs({});
    EXPECT_TRUE(QFileInfo::exists(TKXAttachments::ThumbPath(QStringLiteral("x"), 96)));

    TKXAttachment a;
    a.Id = id;
    a.FileName = QStringLiteral("2024/") + id + QStringLiteral(".jpg");
    const QString file = Write(Folder() + QLatin1Char('/') + a.FileName);
    EXPECT_FALSE(TKXAttachments::ThumbIsFresh(nullptr, 96));
    EXPECT_FALSE(TKXAttachments::ThumbIsFresh(&a, 96)); // none written
    const QString thumb = Write(TKXAttachments::ThumbPath(id, 96));
    const QDateTime base(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
    auto touch = [](const QString& path, const QDateTime& when) {
        QFile f(path);
        // Opened for reading and writing because setting the time needs an open file, and this
        // mode does not cut the content.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    touch(file, base);
    touch(thumb, base);
    EXPECT_TRUE(TKXAttachments::ThumbIsFresh(&a, 96)); // same time counts as fresh
    touch(file, base.addSecs(5));
    // The picture is now five seconds newer than its thumbnail, as after a replacement.
    EXPECT_FALSE(TKXAttachments::ThumbIsFresh(&a, 96)); // picture replaced after the thumbnail
    EXPECT_FALSE(TKXAttachments::ThumbIsFresh(&a, 0));
    QFile::remove(file);
    // Without a picture there is nothing to compare with or to draw from, so the existing
    // thumbnail stays valid.
    EXPECT_TRUE(TKXAttachments::ThumbIsFresh(&a, 96)); // picture gone
}

namespace {

// TIFF/EXIF bytes with one directory at offset: an unrelated entry, then the orientation entry.
QByteArray Tiff(bool bigEndian, uint16_t orientation, uint32_t offset = 8, uint16_t count = 2) {
    // The directory is written at byte 8 whatever offset says, and two entries follow whatever
    // count says. Other values only change what the header claims, which is how the tests make
    // pointers and counts that do not fit the data.
    QByteArray out;
    // Writes two bytes in the chosen order: 0x0112 becomes 01 12 in big endian and 12 01 in little
    // endian.
    auto u16 = [&](uint32_t v) {
        const char lo = char(v & 0xFF), hi = char(v >> 8 & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    auto u32 = [&](uint32_t v) {
        // The halves have to follow the byte order as well: 8 becomes 00 00 00 08 or 08 00 00 00.
        u16(bigEndian ? v >> 16 : v & 0xFFFF);
        u16(bigEndian ? v & 0xFFFF : v >> 16);
    };
    out += bigEndian ? "MM" : "II";
    u16(42);
    u32(offset);
    // Fills the header up to eight bytes. Order mark, 42 and offset already take 2 + 2 + 4, so
    // nothing is added.
    out += QByteArray(8 - out.size(), '\0');
    u16(count);
    // An entry is 12 bytes: tag, type, count of values and a four-byte value field. The reader has
    // to step over this one to reach the orientation.
    u16(0x010F); // make: ASCII, 4 bytes, inline
    u16(2);
    u32(4);
    out += "Ford";
    // The orientation tag with type 3, a 16-bit number. Its value sits in the first half of the
    // value field and the zero after it fills the rest.
    u16(0x0112);
    u16(3);
    u32(1);
    u16(orientation);
    u16(0);
    return out;
}

QByteArray Segment(uint8_t marker, const QByteArray& payload) {
    // The length in a JPEG segment counts its own two bytes but not the marker: a payload of 14
    // bytes is written as 16.
    const int length = payload.size() + 2;
    return QByteArray{"\xFF"} + char(marker) + char(length >> 8) + char(length & 0xFF) + payload;
}

QByteArray Exif(const QByteArray& tiff) {
    // The explicit 6 keeps both zero bytes after "Exif"; without it the array would end at the
    // first one.
    return Segment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

QByteArray Jpeg(std::initializer_list<QByteArray> segments) {
    QByteArray out("\xFF\xD8", 2);
    for (const QByteArray& s : segments)
        out += s;
    // Start of scan with an empty header, then the end marker. Metadata is expected before the
    // scan begins.
    return out + QByteArray("\xFF\xDA\x00\x02\xFF\xD9", 6);
}

// Receipts are the user's own: a copied one does not keep its source's mode, a streamed one is
// private from its first byte, and their folders are private, whatever the umask.
TEST_F(Attachments, StoredReceiptsAndTheirFoldersArePrivate) {
    // The umask belongs to the process, so the old one is kept and put back. With 022, files made
    // with default rights would be readable by others and the checks below would notice.
    const mode_t old = ::umask(022);
    const QString vehicle = AddVehicle(QStringLiteral("Golf"));
    const QString source = Write(Outside() + QStringLiteral("/Rechnung.pdf"), "%PDF-1.4");
    // Gives the source mode 0644, which a simple file copy would carry over to the stored receipt.
    QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther);
    const TKXAttachment copied = Files().ImportFile(source, otVehicle, vehicle, KReceipt, {}, imSave);
    QBuffer stream;
    stream.setData("jpeg bytes");
    stream.open(QIODevice::ReadOnly);
    const TKXAttachment streamed =
        Files().ImportStream(&stream, QStringLiteral("jpg"), otVehicle, vehicle, KPhoto, {}, imSave);
    ::umask(old);
    const auto mode = [](const QString& path) {
        struct stat info {};
        // The mask drops the file type bits. If the call fails the result is 0, which none of the
        // expectations accepts.
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? unsigned(info.st_mode & 0777) : 0u;
    };
    EXPECT_EQ(mode(TKXAttachments::FullPath(&copied)), 0600u);
    EXPECT_EQ(mode(TKXAttachments::FullPath(&streamed)), 0600u);
    EXPECT_EQ(mode(QFileInfo(TKXAttachments::FullPath(&copied)).absolutePath()), 0700u);
    EXPECT_EQ(mode(Folder()), 0700u);
    EXPECT_EQ(mode(TKXAttachments::ThumbDir()), 0700u);
}

} // namespace

TEST(AttachmentOrientation, ReadsTheExifTagInBothByteOrdersAndRefusesHostileData) {
    const QByteArray jfif = Segment(0xE0, QByteArray("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
    // Uses the same marker as an EXIF block, so the reader has to look at the signature and move
    // on instead of stopping at the first such segment.
    const QByteArray xmp = Segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41));
    const QByteArray good = Jpeg({jfif, Exif(Tiff(false, 6))});
    // Each row changes one thing about a readable picture. The answer 1 means upright and is given
    // for whatever cannot be read, including orientation values outside 1 to 8. In the fill byte
    // row, repeated FF bytes are padding and the markers D0 and 01 have no length field, so the
    // reader must not take the following bytes as one.
    struct Row {
        const char* name;
        QByteArray bytes;
        int expected;
    } rows[] = {
        {"little endian 6", good, 6},
        {"big endian 3", Jpeg({Exif(Tiff(true, 3))}), 3},
        {"value 8", Jpeg({Exif(Tiff(true, 8))}), 8},
        {"value 9", Jpeg({Exif(Tiff(false, 9))}), 1},
        {"value 0", Jpeg({Exif(Tiff(false, 0))}), 1},
        {"xmp before exif", Jpeg({xmp, Exif(Tiff(false, 5))}), 5},
        {"fill bytes and restart markers",
         Jpeg({QByteArray("\xFF\xFF\xFF\xD0\xFF\x01", 6), Exif(Tiff(true, 7))}), 7},
        {"exif after start of scan", Jpeg({}) + Exif(Tiff(false, 6)), 1},
        {"png", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), 1},
        {"empty", QByteArray(), 1},
        {"three bytes", QByteArray("\xFF\xD8\xFF", 3), 1},
        {"no tiff order", Jpeg({Exif("XX" + Tiff(false, 6).mid(2))}), 1},
        {"mixed order", Jpeg({Exif("IM" + Tiff(false, 6).mid(2))}), 1},
        {"not 42", Jpeg({Exif(Tiff(false, 6).replace(2, 1, "\x2B"))}), 1},
        {"offset below 8", Jpeg({Exif(Tiff(false, 6, 4))}), 1},
        {"offset far out", Jpeg({Exif(Tiff(false, 6, 0xFFFFFFF0u))}), 1},
        {"offset at the end", Jpeg({Exif(Tiff(true, 6, 0xFFFFFFFFu))}), 1},
        {"no entries", Jpeg({Exif(Tiff(false, 6, 8, 0))}), 1},
        {"count beyond the data", Jpeg({Exif(Tiff(false, 6, 8, 0xFFFF).left(8 + 2 + 12))}), 1},
        {"segment length 1", QByteArray("\xFF\xD8\xFF\xE0\x00\x01", 6) + Exif(Tiff(false, 6)), 1},
        {"segment length beyond the data", QByteArray("\xFF\xD8\xFF\xE0\xFF\xFF", 6) + Exif(Tiff(false, 6)),
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TKXAttachments::ExifOrientation(row.bytes), row.expected);
    }
    // Every cut of a good picture: the orientation when the entry is whole, else upright. Each cut is a
    // buffer of its own, so a build with AddressSanitizer sees any read past its end.
    const qsizetype whole = good.indexOf(QByteArray("\x12\x01\x03\x00", 4)) + 12;
    // Runs from the empty input to the complete picture: cuts of 0 to 63 bytes must give 1, those
    // of 64 to 70 bytes give 6.
    for (qsizetype size = 0; size <= good.size(); ++size) {
        const QByteArray cut = good.left(size);
        ASSERT_EQ(TKXAttachments::ExifOrientation(QByteArrayView(cut.constData(), size)),
                  size >= whole ? 6 : 1)
            << size;
    }
}

TEST_F(Attachments, OrientationOfAFileReadsItsHead) {
    const QString path = Write(Outside() + QStringLiteral("/p.jpg"), Jpeg({Exif(Tiff(true, 6))}));
    EXPECT_EQ(TKXAttachments::ExifOrientationOfFile(path), 6);
    // An empty path, a missing file and a folder all count as upright; none of them may throw.
    EXPECT_EQ(TKXAttachments::ExifOrientationOfFile({}), 1);
    EXPECT_EQ(TKXAttachments::ExifOrientationOfFile(Outside() + QStringLiteral("/fehlt.jpg")), 1);
    EXPECT_EQ(TKXAttachments::ExifOrientationOfFile(Outside()), 1);
    // An EXIF block after the first 256 KiB is not read.
    const QByteArray padding = Segment(0xE2, QByteArray(60000, 'p'));
    Write(path, Jpeg({padding, padding, padding, padding, padding, Exif(Tiff(true, 6))}));
    EXPECT_EQ(TKXAttachments::ExifOrientationOfFile(path), 1);
}
