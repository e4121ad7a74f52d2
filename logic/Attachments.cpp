/*
 * Keeps attached files, such as receipts and vehicle photos, in one folder and matches them with
 * rows reached through FRepo. An import writes the bytes under a year folder, then builds a row
 * that is either saved at once or handed back pending until AttachPending gives it an owner or
 * DiscardPending removes its file. Stored names become paths through TFolder, which answers with
 * an empty string when a name leads out of the folder. Deleting removes the row first and then
 * moves the file to a trash subfolder, while thumbnails are just erased. The title photo is a
 * stored choice that falls back to the first live photo. The EXIF reader at the end works on plain
 * bytes and touches neither store nor folder settings.
 */
#include "logic/Attachments.h"

#include "core/AttachmentRows.h"
#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "core/Text.h"
#include "logic/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSet>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kx {

namespace {

// These constants are both the thrown texts and the first halves of the pairs in
// RegisterAttachmentTexts, so a new one needs an English partner there. "%1" stands for the detail
// given to Raise.
const char* const KNotFound = "Datei nicht gefunden: %1";
const char* const KNoOwner = "Anhang ohne Besitzer";
const char* const KNoContent = "Kein Inhalt";
const char* const KNoVehicle = "Fahrzeug fehlt";
const char* const KNotAPhoto = "Kein Foto dieses Fahrzeugs";
const char* const KCopyFailed = "Datei konnte nicht kopiert werden: %1";
const char* const KWriteFailed = "Datei konnte nicht geschrieben werden: %1";
const char* const KFolderFailed = "Ordner konnte nicht angelegt werden: %1";
const char* const KMoveFailed = "Datei konnte nicht in den Papierkorb verschoben werden: %1";
const char* const KOutside = "Ablageort liegt außerhalb des Belegordners: %1";

} // namespace

// The list alternates German and English; a left-out entry would shift every pair after it.
void RegisterAttachmentTexts() {
    // clang-format off
    RegisterErrorTexts({
        KNotFound, "File not found: %1",
        KNoOwner, "Attachment without owner",
        KNoContent, "No content",
        KNoVehicle, "Vehicle missing",
        KNotAPhoto, "Not a photo of this vehicle",
        KCopyFailed, "Could not copy the file: %1",
        KWriteFailed, "Could not write the file: %1",
        KFolderFailed, "Could not create the folder: %1",
        KMoveFailed, "Could not move the file to the trash: %1",
        KOutside, "Storage place lies outside the receipts folder: %1",
    });
    // clang-format on
}

namespace {

// The texts contain umlauts, hence fromUtf8. Because this never returns, callers go on after a
// failed check without a return of their own.
[[noreturn]] void Raise(const char* text) {
    throw EKXAttachment(QString::fromUtf8(text));
}

// A text with "%1" for what it concerns (a path, a name).
[[noreturn]] void Raise(const char* text, const QString& detail) {
    // The detail travels beside the text instead of being filled in here, so the text handed over
    // is still the registered one.
    throw EKXAttachment(QString::fromUtf8(text), {detail});
}

// The document type alone makes an attachment a photo; a scanned receipt stored as .jpg is an
// image but not a photo.
const QString KPhotoDocType = QStringLiteral("doc.photo");
// Trash and thumbnails live inside the receipts folder itself, so walks that count or compare
// receipts have to skip both names.
const QString KTrashFolder = QStringLiteral("_geloescht");
const QString KThumbFolder = QStringLiteral("_thumbs");
// Streams are copied in pieces of 1 MiB, so memory use does not grow with the size of the content.
constexpr qint64 KChunkSize = 1024 * 1024;
// Only the first 256 KiB of a file are searched for its orientation; EXIF data beyond that counts
// as absent.
constexpr qint64 KExifReadLimit = 256 * 1024;
constexpr int KMaxExtLength = 10; // dot included

// With one separator left, the helpers below need to look for "/" only.
QString Slashed(QString name) {
    return name.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// The extension of the last path segment with its dot; empty when it has none.
QString ExtOfName(const QString& fileName) {
    const QString name = Slashed(fileName);
    // The dot has to come after the last slash: "2024/scan.pdf" gives ".pdf", "2024.old/scan"
    // gives nothing. A name ending in a dot yields just ".", which ExtLabel allows for.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 || dot < name.lastIndexOf(QLatin1Char('/')) ? QString() : name.mid(dot);
}

// A stored name is relative, "/"-separated, without "..", ":" or control characters, and without empty
// or "." segments, so that exactly one path below the folder answers to it.
bool IsStrictRelative(const QString& name) {
    // ".." is looked for anywhere in the text, so even "2024/a..b.pdf" is refused.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QStringLiteral("..")) ||
        name.contains(QLatin1Char(':')))
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    // Splitting "2024//a.pdf" or "2024/" yields an empty segment, which is how doubled and
    // trailing slashes are caught.
    for (QStringView segment : QStringView(name).split(QLatin1Char('/')))
        if (segment.isEmpty() || segment == QLatin1String("."))
            return false;
    return true;
}

// Resolves names against one receipts folder. The real paths of the folder and of the subfolders met
// are asked once per resolver, so a bulk check costs one look at each file, not a walk of its path.
class TFolder {
public:
    // The canonical path is empty when the folder does not exist, and Resolve then refuses every
    // name. It is read once, so a folder created later does not change the answers of this object.
    TFolder() : FRoot(TKXPaths::AttachmentDir()), FRealRoot(QFileInfo(FRoot).canonicalFilePath()) {}

    // The joined path of a strict relative name whose real path lies inside the folder, else empty.
    QString Resolve(const QString& relName) const {
        const QString name = Slashed(relName.trimmed());
        if (FRealRoot.isEmpty() || !IsStrictRelative(name))
            return {};
        // The result keeps the configured spelling of the root; the real path serves only for the
        // check.
        const QString full = FRoot + QLatin1Char('/') + name;
        return IsInside(full) ? full : QString();
    }

private:
    // The text of a name cannot show where links lead, so the real location is compared with the
    // real root.
    bool IsInside(const QString& full) const {
        const qsizetype cut = full.lastIndexOf(QLatin1Char('/'));
        const QFileInfo leaf(full);
        QString real;
        // A leaf that is no link lies where its folder lies, so the cached folder answer is
        // enough, also for a file that does not exist yet. Only a link has to be followed itself.
        if (leaf.isSymLink()) {
            real = leaf.canonicalFilePath(); // empty for a dangling link, whose target nobody can vouch for
        } else {
            const QString dir = RealFolder(full.left(cut));
            if (!dir.isEmpty())
                real = dir + full.mid(cut);
        }
        // The added slash keeps a sibling out: with the root "/data/r", the path
        // "/data/r-old/a.pdf" must not pass.
        return !real.isEmpty() && real.startsWith(FRealRoot + QLatin1Char('/'));
    }

    // The real path of a folder at or below the root: links followed through its deepest existing part,
    // the missing rest kept as written (it cannot be a link, unless a dangling one, which gives empty).
    QString RealFolder(const QString& dir) const {
        // Failures are remembered too, as empty strings, so a refused folder is not probed again.
        const auto known = FRealFolders.constFind(dir);
        if (known != FRealFolders.cend())
            return *known;
        // Climbs until something exists. With only the root R present, "R/2025/x" moves "/x" and
        // then "/2025" into rest, finds R and returns its real path plus "/2025/x".
        QString probe = dir;
        QString rest;
        QFileInfo info(probe);
        QString real;
        for (;;) {
            if (info.exists()) {
                real = info.canonicalFilePath();
                if (!real.isEmpty())
                    real += rest;
                break;
            }
            const qsizetype cut = probe.lastIndexOf(QLatin1Char('/'));
            // exists() follows links, so a link that reaches this point is dangling and ends the
            // search with an empty result. A cut smaller than the root's length means probe
            // already is the root, and climbing on would leave the folder.
            if (info.isSymLink() || cut < FRoot.size())
                break;
            rest = probe.mid(cut) + rest;
            probe.truncate(cut);
            info.setFile(probe);
        }
        // The answer stays for the life of the object even if folders or links change meanwhile,
        // so a TFolder should serve one operation and not be kept.
        FRealFolders.insert(dir, real);
        return real;
    }

    // FRoot has to stay declared before FRealRoot, whose initialiser reads it.
    QString FRoot;
    QString FRealRoot;
    // Filled from const methods without a lock, so one object must not be used by several threads
    // at once.
    mutable QHash<QString, QString> FRealFolders;
};

// Success is judged by whether the folder is there afterwards, not by the result of
// MakePrivatePath.
void MakeFolderOf(const QString& filePath) {
    const QString dir = QFileInfo(filePath).absolutePath();
    MakePrivatePath(dir);
    if (!QFileInfo(dir).isDir())
        Raise(KFolderFailed, dir);
}

// A new stored name: local year, a new record id and the normalised extension.
QString NewFileName(const QString& normalizedExt) {
    // The id in the file name is drawn separately from the row's id in MakeRow, so neither can be
    // derived from the other.
    return QString::number(YearOf(TKXClock::Today())) + QLatin1Char('/') + NewId() + normalizedExt;
}

// The full path for a new stored name, its folders made.
QString PrepareTarget(const QString& fileName) {
    // The name is resolved before any folder is made, so a refused one creates nothing.
    const QString full = TFolder().Resolve(fileName);
    if (full.isEmpty())
        Raise(KOutside, fileName);
    MakeFolderOf(full);
    return full;
}

// Matches thumbnails of every size, as the part between "_" and ".jpg" is not looked at. The 5
// counts those fixed characters: an id of 3 characters needs a name of at least 8.
bool IsThumbFileOf(const QString& fileName, const QString& id) {
    return fileName.size() >= id.size() + 5 && StartsWithAscii(fileName, QString(id + QLatin1Char('_'))) &&
           EndsWithAscii(fileName, u".jpg");
}

// The id becomes part of a file name, so separators, dots and wildcards are refused. An empty id
// would make DeleteThumbs match names that merely begin with "_".
bool IsRefusedThumbId(const QString& id) {
    static const QString KRefused = QStringLiteral("/\\:.*?");
    return id.isEmpty() || std::any_of(id.begin(), id.end(), [](QChar c) { return KRefused.contains(c); });
}

namespace fs = std::filesystem;

// Uses Qt's file name encoding, the counterpart of the decodeName calls that turn walked names
// back into text.
fs::path FsPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

// Calls visit(entry, path relative to dir in the file system's encoding) for every regular file below
// dir. Symbolic links below dir are neither listed nor followed, so a walk never leaves the folder;
// top-level folders named as in skipTop (letter case ignored) are left out whole. Entries that vanish
// or cannot be read during the walk are skipped; a missing dir visits nothing. The file types come
// from the directory listing, so a walk that needs no sizes asks nothing per file.
template <class F>
void WalkFiles(const QString& dir, std::initializer_list<QStringView> skipTop, F&& visit) {
    // This error belongs to the iterator and ends the walk; the one inside the loop concerns a
    // single entry and only skips it.
    std::error_code walkError;
    const fs::path root = FsPath(dir);
    if (!fs::is_directory(root, walkError))
        return;
    // One more than the root's length, for the slash: below "/data/r" (7 characters) the entry
    // "/data/r/2025/a.pdf" is cut at 8 and gives "2025/a.pdf".
    const size_t rootLength = root.native().size() + 1;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, walkError);
    for (const fs::recursive_directory_iterator end; !walkError && it != end; it.increment(walkError)) {
        const fs::directory_entry& entry = *it;
        std::error_code error;
        // Has to come before the type checks, which follow links and would report the target's
        // type.
        if (entry.is_symlink(error) || error)
            continue;
        if (entry.is_directory(error)) {
            // Depth 0 means directly below dir, so a folder of the same name inside a year folder
            // is still walked.
            const bool skipped =
                it.depth() == 0 && std::any_of(skipTop.begin(), skipTop.end(), [&](QStringView skip) {
                    return SameAscii(QFile::decodeName(entry.path().filename().native().c_str()), skip);
                });
            // Has to be called before the iterator moves on, since the next increment would enter
            // the folder.
            if (skipped)
                it.disable_recursion_pending();
            continue;
        }
        // The relative name points into the entry's own path and is valid only during the call; a
        // visitor that keeps it must copy it.
        if (entry.is_regular_file(error))
            visit(entry, entry.path().native().c_str() + rootLength);
    }
}

// A file whose size cannot be read, for instance because it has just vanished, adds nothing.
int64_t FolderSize(const QString& dir, std::initializer_list<QStringView> skipTop = {}) {
    int64_t total = 0;
    WalkFiles(dir, skipTop, [&](const fs::directory_entry& entry, const char*) {
        std::error_code error;
        const uintmax_t size = entry.file_size(error);
        if (!error)
            total += static_cast<int64_t>(size);
    });
    return total;
}

// The size of a folder of the receipts folder; one that is a link leads elsewhere and counts 0.
int64_t SubfolderSize(const QString& name) {
    // WalkFiles checks for links only below its starting folder, so a link as the starting folder
    // has to be caught here.
    const QString dir = TKXPaths::AttachmentDir() + QLatin1Char('/') + name;
    return QFileInfo(dir).isSymLink() ? 0 : FolderSize(dir);
}

} // namespace

// ---- names, types and paths ---------------------------------------------------------------------------

QString TKXAttachments::NormalizeExt(const QString& ext) {
    // "JPEG", ".jpeg" and " .Jpg " all become ".jpg", so stored names and the type lookup deal
    // with one spelling.
    QString result = AsciiLower(ext.trimmed());
    if (result.isEmpty())
        return {};
    if (!result.startsWith(QLatin1Char('.')))
        result.prepend(QLatin1Char('.'));
    // The dot is already in front, so nine characters may follow it. A refused extension becomes
    // empty, and an import then stores the file without one instead of failing.
    if (result.contains(QLatin1Char('/')) || result.contains(QLatin1Char('\\')) ||
        result.contains(QLatin1Char(':')) || result.size() > KMaxExtLength)
        return {};
    if (result == QLatin1String(".jpeg"))
        return QStringLiteral(".jpg");
    if (result == QLatin1String(".tiff"))
        return QStringLiteral(".tif");
    return result;
}

// Keys need the form NormalizeExt returns: lower case with a leading dot. Any other key would
// never be found.
QString TKXAttachments::MimeFromExt(const QString& ext) {
    static const QHash<QString, QString> KMimes = {
        {".jpg", "image/jpeg"},
        {".png", "image/png"},
        {".gif", "image/gif"},
        {".bmp", "image/bmp"},
        {".webp", "image/webp"},
        {".heic", "image/heic"},
        {".heif", "image/heif"},
        {".tif", "image/tiff"},
        {".tiff", "image/tiff"},
        {".pdf", "application/pdf"},
        {".txt", "text/plain"},
        {".csv", "text/csv"},
        {".xml", "application/xml"},
        {".json", "application/json"},
        {".zip", "application/zip"},
        {".doc", "application/msword"},
        {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {".xls", "application/vnd.ms-excel"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".odt", "application/vnd.oasis.opendocument.text"},
        {".ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {".eml", "message/rfc822"},
    };
    // An unknown or empty extension ends as a general binary type, which KindOfMime classes as
    // akOther.
    return KMimes.value(NormalizeExt(ext), QStringLiteral("application/octet-stream"));
}

TKXAttachmentKind TKXAttachments::KindOfMime(const QString& mime) {
    if (StartsWithAscii(mime, u"image/"))
        return akImage;
    return mime == QLatin1String("application/pdf") ? akPdf : akOther;
}

TKXAttachmentKind TKXAttachments::KindOf(const TKXAttachment& attachment) {
    // The type stored in the row wins; the extension decides only when the row has none.
    return KindOfMime(attachment.Mime.isEmpty() ? MimeFromExt(ExtOfName(attachment.FileName))
                                                : attachment.Mime);
}

bool TKXAttachments::IsImageFile(const QString& fileName) {
    return KindOfMime(MimeFromExt(ExtOfName(fileName))) == akImage;
}

bool TKXAttachments::IsPhoto(const TKXAttachment* attachment) {
    return attachment && attachment->DocTypeId == KPhotoDocType;
}

QString TKXAttachments::ExtLabel(const TKXAttachment& attachment) {
    const QString ext = ExtOfName(attachment.FileName);
    // Fewer than two characters means no extension or a lone dot; ".pdf" is shown as "PDF".
    return ext.size() < 2 ? QStringLiteral("?") : AsciiUpper(ext.mid(1));
}

QString TKXAttachments::DisplayName(const TKXAttachment* attachment) {
    if (!attachment)
        return {};
    const QString title = attachment->Title.trimmed();
    return title.isEmpty() ? ExtLabel(*attachment) : title;
}

QString TKXAttachments::ResolvePath(const QString& relName) {
    // Each call builds a new TFolder and asks for the real root again; loops over many names
    // should hold one, as MissingFiles does.
    return TFolder().Resolve(relName);
}

QString TKXAttachments::FullPath(const TKXAttachment* attachment) {
    return attachment ? ResolvePath(attachment->FileName) : QString();
}

// ---- import and pending attachments -------------------------------------------------------------------

TKXAttachment TKXAttachments::ImportFile(const QString& source, TKXOwnerType ownerType,
                                         const QString& ownerId, const QString& docTypeId,
                                         const QString& title, TKXImportMode mode) {
    const QFileInfo sourceInfo(source);
    if (source.isEmpty() || !sourceInfo.isFile())
        Raise(KNotFound, source);
    // A pending import may lack an owner, which AttachPending supplies later. Checking before the
    // copy keeps a refused import from leaving a file behind.
    if (mode == imSave && ownerId.isEmpty())
        Raise(KNoOwner);
    const QString fileName = NewFileName(NormalizeExt(sourceInfo.suffix()));
    const QString target = PrepareTarget(fileName);
    // A copy keeps the source's mode; the stored receipt is the user's own.
    if (!QFile::copy(source, target) || !MakePrivate(target))
        Raise(KCopyFailed, source);
    const QString given = title.trimmed();
    // Without a title the source name serves, minus its last extension: "scan.v2.pdf" becomes
    // "scan.v2".
    return MakeRow(fileName, target, ownerType, ownerId, docTypeId,
                   given.isEmpty() ? sourceInfo.completeBaseName() : given, mode);
}

TKXAttachment TKXAttachments::ImportStream(QIODevice* stream, const QString& ext, TKXOwnerType ownerType,
                                           const QString& ownerId, const QString& docTypeId,
                                           const QString& title, TKXImportMode mode) {
    if (!stream || !stream->isReadable())
        Raise(KNoContent);
    if (mode == imSave && ownerId.isEmpty())
        Raise(KNoOwner);
    const QString fileName = NewFileName(NormalizeExt(ext));
    const QString target = PrepareTarget(fileName);
    {
        // NewOnly refuses an existing name, a planted link included.
        QFile out(target);
        if (!OpenPrivate(out, QIODevice::WriteOnly | QIODevice::NewOnly))
            Raise(KWriteFailed, target);
        // A seekable stream is read from its start wherever the caller left it; a sequential one
        // gives only what has not been read yet.
        if (!stream->isSequential())
            stream->seek(0);
        QByteArray chunk(KChunkSize, Qt::Uninitialized);
        for (;;) {
            const qint64 read = stream->read(chunk.data(), KChunkSize);
            if (read < 0)
                Raise(KWriteFailed, target);
            if (read == 0)
                break;
            // A short write counts as a failure, since the stored content would otherwise be cut
            // without notice.
            if (out.write(chunk.constData(), read) != read)
                Raise(KWriteFailed, target);
        }
        // Flushing here brings a late write error to light, which the destructor would swallow.
        // The block then closes the file before MakeRow reads its size.
        if (!out.flush())
            Raise(KWriteFailed, target);
    }
    // No source name is at hand, so the title may stay empty; DisplayName then shows the
    // extension.
    return MakeRow(fileName, target, ownerType, ownerId, docTypeId, title.trimmed(), mode);
}

TKXAttachment TKXAttachments::MakeRow(const QString& fileName, const QString& fullPath,
                                      TKXOwnerType ownerType, const QString& ownerId,
                                      const QString& docTypeId, const QString& title, TKXImportMode mode) {
    // The file already exists at this point. If building or saving the row fails, it is removed
    // again so that no file without a row stays behind, and the error goes on to the caller.
    try {
        TKXAttachment row;
        row.Id = NewId();
        row.OwnerType = ownerType;
        row.OwnerId = ownerId;
        row.FileName = fileName;
        // The type follows from the normalised extension; the content is not examined.
        row.Mime = MimeFromExt(ExtOfName(fileName));
        row.DocTypeId = docTypeId;
        row.Size = QFileInfo(fullPath).size();
        row.Title = title;
        row.CreatedAt = NowUtcIso();
        // In the other mode the row exists only in the returned object, with its id already set,
        // so the caller has to attach or discard it.
        if (mode == imSave)
            FRepo.Save(row);
        return row;
    } catch (...) {
        QFile::remove(fullPath);
        throw;
    }
}

void TKXAttachments::AttachPending(std::vector<TKXAttachment>* list, TKXOwnerType ownerType,
                                   const QString& ownerId) {
    if (!list)
        return;
    if (ownerId.isEmpty())
        Raise(KNoOwner);
    // Rows are saved one by one and the list is emptied only after the last; if a save throws, the
    // caller still holds all entries.
    for (TKXAttachment& attachment : *list) {
        attachment.OwnerType = ownerType;
        attachment.OwnerId = ownerId;
        FRepo.Save(attachment);
    }
    list->clear();
}

void TKXAttachments::DiscardPending(std::vector<TKXAttachment>* list) {
    if (!list)
        return;
    for (const TKXAttachment& attachment : *list)
        DiscardPending(attachment);
    list->clear();
}

void TKXAttachments::DiscardPending(const TKXAttachment& attachment) {
    // Removes the file for good, bypassing the trash, so this is only for attachments that were
    // never saved.
    const QString path = FullPath(&attachment);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        QFile::remove(path);
    DeleteThumbs(attachment.Id);
}

// ---- queries ------------------------------------------------------------------------------------------

std::vector<TKXAttachment> TKXAttachments::List(TKXOwnerType ownerType, const QString& ownerId) {
    return FRepo.Attachments(ownerType, ownerId);
}

int TKXAttachments::CountOf(TKXOwnerType ownerType, const QString& ownerId) {
    return AttachmentCount(FRepo.Store(), ownerType, ownerId);
}

std::vector<TKXAttachment> TKXAttachments::Documents(TKXOwnerType ownerType, const QString& ownerId) {
    return AttachmentsExceptType(FRepo, ownerType, ownerId, KPhotoDocType);
}

QStringList TKXAttachments::OwnersWithAttachments(TKXOwnerType ownerType) {
    QStringList owners;
    // Only neighbouring repeats are folded (A, A, B gives A, B), so this relies on the rows of one
    // owner coming together. Empty owners are left out.
    for (const QString& owner : AttachmentOwnerRows(FRepo.Store(), ownerType))
        if (!owner.isEmpty() && (owners.isEmpty() || owners.constLast() != owner))
            owners.append(owner);
    return owners;
}

QHash<QString, int> TKXAttachments::EntryReceiptCounts(const QString& vehicleId) {
    return EntryAttachmentCounts(FRepo.Store(), vehicleId);
}

// ---- change and delete --------------------------------------------------------------------------------

void TKXAttachments::Update(TKXAttachment& attachment) {
    if (attachment.OwnerId.isEmpty())
        Raise(KNoOwner);
    FRepo.Save(attachment);
}

void TKXAttachments::Delete(TKXAttachment& attachment) {
    const bool vehiclePhoto =
        attachment.OwnerType == otVehicle && IsPhoto(&attachment) && !attachment.OwnerId.isEmpty();
    // Has to be asked before the row goes, because afterwards TitlePhotoId already names the
    // successor. It is also true for a photo that was the title merely by fallback.
    const bool wasTitle = vehiclePhoto && TitlePhotoId(attachment.OwnerId) == attachment.Id;

    // The trash place is settled before anything changes, so a refused one leaves row and file alone.
    const TFolder folder;
    const QString source = folder.Resolve(attachment.FileName);
    const bool hasFile = !source.isEmpty() && QFileInfo(source).isFile();
    QString trash;
    if (hasFile) {
        // The year folder is kept below the trash: "2025/ab.pdf" moves to
        // "_geloescht/2025/ab.pdf".
        const QString trashName = KTrashFolder + QLatin1Char('/') + Slashed(attachment.FileName.trimmed());
        trash = folder.Resolve(trashName);
        if (trash.isEmpty())
            Raise(KOutside, trashName);
        // exists() is false for a dangling link, so links are asked about separately. A taken name
        // gets the local time before its extension, turning "ab.pdf" into "ab_" plus fourteen
        // digits and ".pdf".
        if (QFileInfo::exists(trash) || QFileInfo(trash).isSymLink()) {
            const QString ext = ExtOfName(trash);
            const QString stamp = TKXClock::NowLocal().toString(QStringLiteral("yyyyMMddHHmmss"));
            trash = trash.left(trash.size() - ext.size()) + QLatin1Char('_') + stamp + ext;
        }
    }

    // The row goes before the file, so a failing move leaves a file without a row, not a live row
    // without its file.
    FRepo.DeleteAttachment(attachment.Id);
    attachment.Deleted = true;
    // With the row gone, TitlePhotoId yields the first remaining photo or an empty id, which is
    // stored as the new choice.
    if (wasTitle)
        SetVehiclePhoto(attachment.OwnerId, TitlePhotoId(attachment.OwnerId));
    if (hasFile) {
        MakeFolderOf(trash);
        if (!QFile::rename(source, trash))
            Raise(KMoveFailed, source);
    }
    DeleteThumbs(attachment.Id);
}

void TKXAttachments::Delete(const QString& id) {
    std::optional<TKXAttachment> attachment = FRepo.LoadAttachment(id);
    // An unknown or already deleted id is silently ignored, so calling this twice does no harm.
    if (attachment && !attachment->Deleted)
        Delete(*attachment);
}

// ---- folder sizes and consistency ---------------------------------------------------------------------

int64_t TKXAttachments::TotalSize() {
    // Measures what lies on disk, so files without a row count as well.
    return FolderSize(TKXPaths::AttachmentDir(), {KTrashFolder, KThumbFolder});
}

int64_t TKXAttachments::TrashSize() {
    return SubfolderSize(KTrashFolder);
}

int64_t TKXAttachments::ThumbCacheSize() {
    return SubfolderSize(KThumbFolder);
}

QStringList TKXAttachments::OrphanFiles() {
    QSet<QString> known;
    // Stored names are brought to "/" and lower case, and walked names to lower case, so a
    // difference in separators or ASCII case does not make a file an orphan.
    for (const QString& fileName : LiveAttachmentFileNames(FRepo.Store()))
        known.insert(AsciiLower(Slashed(fileName.trimmed())));
    QStringList orphans;
    WalkFiles(TKXPaths::AttachmentDir(), {KTrashFolder, KThumbFolder},
              [&](const std::filesystem::directory_entry&, const char* rel) {
                  const QString name = QFile::decodeName(rel);
                  if (!known.contains(AsciiLower(name)))
                      orphans.append(name);
              });
    // The directory order is unspecified; sorting makes the result repeatable.
    std::sort(orphans.begin(), orphans.end());
    return orphans;
}

QStringList TKXAttachments::MissingFiles() {
    const TFolder folder;
    QStringList missing;
    for (const auto& [id, fileName] : LiveAttachmentFiles(FRepo.Store())) {
        const QString path = folder.Resolve(fileName);
        // Returns attachment ids, not names. A stored name that does not resolve inside the folder
        // counts as missing too.
        if (path.isEmpty() || !QFileInfo(path).isFile())
            missing.append(id);
    }
    return missing;
}

// ---- photos and title photo ---------------------------------------------------------------------------

QString TKXAttachments::EffectiveTitleId(const std::vector<TKXAttachment>* list, const QString& preferredId) {
    if (!list)
        return {};
    // One pass serves both answers: the preferred photo ends it at once, otherwise the first live
    // photo in list order is used, so the caller's order decides the fallback.
    const TKXAttachment* first = nullptr;
    for (const TKXAttachment& attachment : *list) {
        if (attachment.Deleted || !IsPhoto(&attachment))
            continue;
        if (!first)
            first = &attachment;
        if (!preferredId.isEmpty() && attachment.Id == preferredId)
            return attachment.Id;
    }
    return first ? first->Id : QString();
}

void TKXAttachments::OrderPhotos(std::vector<TKXAttachment>& list, const QString& titleId) {
    if (list.size() < 2)
        return;
    const auto isTitle = [&](const TKXAttachment& a) { return !titleId.isEmpty() && a.Id == titleId; };
    // The title goes first, the rest follow by creation time. ISO times in UTC sort correctly as
    // text, and the stable sort keeps the given order for equal times.
    std::stable_sort(list.begin(), list.end(), [&](const TKXAttachment& a, const TKXAttachment& b) {
        if (isTitle(a) != isTitle(b))
            return isTitle(a);
        return QString::compare(a.CreatedAt, b.CreatedAt, Qt::CaseSensitive) < 0;
    });
}

std::vector<TKXAttachment> TKXAttachments::Photos(const QString& vehicleId) {
    std::vector<TKXAttachment> photos = AttachmentsOfType(FRepo, otVehicle, vehicleId, KPhotoDocType);
    const QString stored = StoredVehiclePhoto(FRepo.Store(), vehicleId);
    // The title is chosen from the order the repository delivered, before the list is sorted.
    OrderPhotos(photos, EffectiveTitleId(&photos, stored));
    return photos;
}

int TKXAttachments::PhotoCount(const QString& vehicleId) {
    return AttachmentCountOfType(FRepo.Store(), otVehicle, vehicleId, KPhotoDocType);
}

QString TKXAttachments::TitlePhotoId(const QString& vehicleId) {
    if (vehicleId.isEmpty())
        return {};
    TKXStoreLock lock(FRepo.Store()); // the choice and the photos from one state of the database
    const QString stored = StoredVehiclePhoto(FRepo.Store(), vehicleId);
    // The stored id may name a photo that was deleted or belongs elsewhere, so it is checked on
    // each call; the fallback is returned without being stored.
    if (!stored.isEmpty() && IsLivePhotoOf(stored, vehicleId))
        return stored;
    return FirstAttachmentIdOfType(FRepo.Store(), otVehicle, vehicleId, KPhotoDocType);
}

std::optional<TKXAttachment> TKXAttachments::TitlePhoto(const QString& vehicleId) {
    const QString id = TitlePhotoId(vehicleId);
    return id.isEmpty() ? std::nullopt : FRepo.LoadAttachment(id);
}

std::map<QString, TKXAttachment> TKXAttachments::TitlePhotos(const std::vector<TKXVehicle>& vehicles) {
    TKXStoreLock lock(FRepo.Store());   // the choices and the photos from one state of the database
    QHash<QString, QStringList> photos; // by vehicle, oldest first
    // One query fetches the ids for all vehicles; after that only the chosen photo of each is
    // loaded in full.
    for (auto& [owner, id] : AttachmentIdsOfTypeByOwner(FRepo.Store(), otVehicle, KPhotoDocType))
        photos[owner].push_back(id);
    std::map<QString, TKXAttachment> titles;
    for (const TKXVehicle& vehicle : vehicles) {
        const auto it = photos.constFind(vehicle.Id);
        if (vehicle.Id.isEmpty() || it == photos.constEnd() || it->isEmpty())
            continue;
        // The choice comes from the vehicle object passed in, not from the store as in
        // TitlePhotoId, so outdated objects give outdated choices.
        const QString& stored = vehicle.Photo;
        const QString id = !stored.isEmpty() && it->contains(stored) ? stored : it->front();
        // A vehicle without a loadable photo gets no entry, so callers have to expect a missing
        // key.
        if (std::optional<TKXAttachment> photo = FRepo.LoadAttachment(id))
            titles.emplace(vehicle.Id, std::move(*photo));
    }
    return titles;
}

void TKXAttachments::SetTitlePhoto(const QString& vehicleId, const QString& attachmentId) {
    if (vehicleId.isEmpty())
        Raise(KNoVehicle);
    // An empty attachment id passes on purpose of the condition: it clears the choice, and
    // TitlePhotoId then falls back to the first photo.
    if (!attachmentId.isEmpty() && !IsLivePhotoOf(attachmentId, vehicleId))
        Raise(KNotAPhoto);
    SetVehiclePhoto(vehicleId, attachmentId);
}

bool TKXAttachments::IsLivePhotoOf(const QString& attachmentId, const QString& vehicleId) {
    return IsLiveAttachmentOfType(FRepo.Store(), attachmentId, otVehicle, vehicleId, KPhotoDocType);
}

void TKXAttachments::SetVehiclePhoto(const QString& vehicleId, const QString& attachmentId) {
    // Writes without checking the photo; SetTitlePhoto does that first, and Delete passes an id it
    // has just looked up.
    SetStoredVehiclePhoto(FRepo.Store(), vehicleId, attachmentId);
}

// ---- thumbnails ---------------------------------------------------------------------------------------

QString TKXAttachments::ThumbDir() {
    const QString dir = TKXPaths::AttachmentDir() + QLatin1Char('/') + KThumbFolder;
    MakePrivatePath(dir); // a failure shows up when the thumbnail is written
    return dir;
}

QString TKXAttachments::ThumbPath(const QString& id, int size) {
    // The name built below, such as "ab_256.jpg" for id "ab" and size 256, has to stay in the form
    // IsThumbFileOf recognises, or DeleteThumbs would miss it.
    if (size <= 0 || IsRefusedThumbId(id))
        return {};
    return ThumbDir() + QLatin1Char('/') + id + QLatin1Char('_') + QString::number(size) +
           QStringLiteral(".jpg");
}

void TKXAttachments::DeleteThumbs(const QString& id) {
    if (IsRefusedThumbId(id))
        return;
    // The path is put together here because ThumbDir would create the folder just to find it
    // empty.
    const QDir dir(TKXPaths::AttachmentDir() + QLatin1Char('/') + KThumbFolder);
    if (!dir.exists())
        return;
    // Matched by hand rather than by a name filter, whose mask syntax an id could speak.
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (IsThumbFileOf(file.fileName(), id))
            QFile::remove(file.filePath());
}

bool TKXAttachments::ThumbIsFresh(const TKXAttachment* attachment, int size) {
    if (!attachment)
        return false;
    const QString thumbPath = ThumbPath(attachment->Id, size);
    if (thumbPath.isEmpty())
        return false;
    const QFileInfo thumb(thumbPath);
    if (!thumb.isFile())
        return false;
    const QString filePath = FullPath(attachment);
    const QFileInfo file(filePath);
    // Without an original there is nothing to rebuild from, so the existing thumbnail stays valid.
    if (filePath.isEmpty() || !file.exists())
        return true;
    return thumb.lastModified() >= file.lastModified();
}

// ---- image orientation --------------------------------------------------------------------------------

namespace {

// Bounded reads over caller-owned bytes: every read checks the position first, so no read leaves the
// view, and positions from the data are widened before they are added.
class TByteReader {
public:
    // Keeps only a view, so the bytes must outlive the reader.
    TByteReader(QByteArrayView bytes) : FBytes(bytes) {}
    bool Reaches(uint64_t end) const { return end <= static_cast<uint64_t>(FBytes.size()); }
    // Does not check the position itself; callers have to ask Reaches first.
    uint8_t At(uint64_t pos) const { return static_cast<uint8_t>(FBytes[static_cast<qsizetype>(pos)]); }
    bool Holds(uint64_t pos, const char* expected, uint64_t length) const {
        return Reaches(pos + length) &&
               QByteArrayView(FBytes).sliced(static_cast<qsizetype>(pos), static_cast<qsizetype>(length)) ==
                   QByteArrayView(expected, static_cast<qsizetype>(length));
    }
    // Leaves value untouched when the bytes run out. The bytes 01 12 read as 0x0112 (274) in
    // big-endian order and as 0x1201 in little-endian order.
    bool U16(uint64_t pos, bool bigEndian, uint32_t& value) const {
        if (!Reaches(pos + 2))
            return false;
        value = bigEndian ? (At(pos) << 8 | At(pos + 1)) : (At(pos + 1) << 8 | At(pos));
        return true;
    }
    bool U32(uint64_t pos, bool bigEndian, uint64_t& value) const {
        uint32_t high = 0, low = 0;
        // The first two bytes are the high half only in big-endian order. Little-endian 08 00 00
        // 00 gives low 8 and high 0, so 8.
        if (!U16(pos, bigEndian, bigEndian ? high : low) || !U16(pos + 2, bigEndian, bigEndian ? low : high))
            return false;
        value = uint64_t{high} << 16 | low;
        return true;
    }

private:
    QByteArrayView FBytes;
};

// EXIF orientation 1 means no turning or mirroring, and it is the answer whenever the data is
// absent or unusable.
constexpr int KUpright = 1;
constexpr uint32_t KOrientationTag = 274;

// The position of the APP1 segment that holds the EXIF block, or none.
std::optional<uint64_t> FindExifSegment(const TByteReader& data) {
    // Skips the two-byte start marker, which ExifOrientation has already checked.
    uint64_t p = 2;
    while (data.Reaches(p + 4) && data.At(p) == 0xFF) {
        const uint8_t marker = data.At(p + 1);
        // These markers stand alone without a length field, so only their two bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            p += 2;
            continue;
        }
        // A marker may be preceded by fill bytes of 0xFF; moving one byte on finds the real code.
        if (marker == 0xFF) {
            p += 1;
            continue;
        }
        // At the end of the image or the start of its compressed data no further header segments
        // can be expected.
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt;
        uint32_t length = 0;
        data.U16(p + 2, true, length);
        // The length counts its own two bytes, so a smaller value is malformed.
        if (length < 2)
            return std::nullopt;
        // 16 is the least that can hold the length field (2), the identifier (6) and the TIFF
        // header (8).
        if (marker == 0xE1 && length >= 16 && data.Reaches(p + 10) && data.Holds(p + 4, "Exif\0\0", 6))
            return p;
        // The marker's two bytes are not part of the length: from position 2, a length of 16 leads
        // to 20.
        p += 2 + uint64_t{length};
    }
    return std::nullopt;
}

} // namespace

int TKXAttachments::ExifOrientation(QByteArrayView bytes) {
    const TByteReader data(bytes);
    if (!data.Reaches(4) || data.At(0) != 0xFF || data.At(1) != 0xD8)
        return KUpright;
    const std::optional<uint64_t> segment = FindExifSegment(data);
    // 18 bytes cover marker and length (4), the identifier (6) and the TIFF header (8), so the
    // byte order can be read below without another check.
    if (!segment || !data.Reaches(*segment + 18))
        return KUpright;
    // Offsets inside the EXIF data count from here, not from the start of the file.
    const uint64_t tiff = *segment + 10;
    const uint8_t order = data.At(tiff);
    if (order != data.At(tiff + 1) || (order != 'I' && order != 'M'))
        return KUpright;
    const bool bigEndian = order == 'M';
    uint32_t magic = 0, count = 0;
    uint64_t offset = 0;
    // An offset below 8 would point into the header itself. The sums are 64-bit, so even the
    // largest 32-bit offset cannot wrap round and pass the bounds check.
    if (!data.U16(tiff + 2, bigEndian, magic) || magic != 42 || !data.U32(tiff + 4, bigEndian, offset) ||
        offset < 8 || !data.Reaches(tiff + offset + 2) || !data.U16(tiff + offset, bigEndian, count) ||
        count < 1)
        return KUpright;
    for (uint64_t i = 0; i < count; ++i) {
        // Entries take 12 bytes each after the two-byte count. With tiff at 12 and offset 8 the
        // first starts at 22 and the second at 34.
        const uint64_t entry = tiff + offset + 2 + 12 * i;
        // The count comes from the data and may promise more entries than there are bytes, so each
        // one is checked.
        if (!data.Reaches(entry + 12))
            break;
        uint32_t tag = 0, value = 0;
        data.U16(entry, bigEndian, tag);
        if (tag == KOrientationTag) {
            // A 16-bit value sits in the first two bytes of the four-byte value field in either
            // byte order, hence offset 8.
            data.U16(entry + 8, bigEndian, value);
            return value >= 1 && value <= 8 ? static_cast<int>(value) : KUpright;
        }
    }
    return KUpright;
}

int TKXAttachments::ExifOrientationOfFile(const QString& fileName) {
    if (fileName.isEmpty())
        return KUpright;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return KUpright;
    const QByteArray head = file.read(KExifReadLimit);
    // A file shorter than the limit is no error, while a failed read counts as upright even if
    // some bytes arrived.
    return file.error() == QFileDevice::NoError ? ExifOrientation(head) : KUpright;
}

} // namespace kx
