#pragma once
// KX.Attachments: the receipt, document and photo files of records in the receipts folder, with the
// trash, the thumbnail names, a vehicle's title photo and the EXIF orientation of pictures.

#include "core/Errors.h"
#include "core/Model.h"
#include "core/Repo.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class QIODevice;

namespace kx {

// Every user-facing failure of the attachment files (German message, translated where shown).
class EKXAttachment : public EKXError {
public:
    using EKXError::EKXError;
};

enum TKXAttachmentKind { akImage, akPdf, akOther };

// Whether an import saves the new row at once or leaves it pending until its owner exists.
enum TKXImportMode { imSave, imPending };

// Layout of the receipts folder (TKXPaths::AttachmentDir):
//   <year>/<id><ext>   a stored file: local year at import, a new record id, the normalised extension
//   _thumbs/<id>_<size>.jpg   thumbnails, written by the photo widgets
//   _geloescht/<former relative path>   the trash: files of deleted attachments
//
// A stored FileName may come from a sync peer or a restored backup, so it is trusted only as a strict
// relative name whose real path (symbolic links followed) lies inside the receipts folder; any other
// name has no full path, is reported by MissingFiles and no file is opened, moved or deleted for it.
// The folder walks do not follow symbolic links.
//
// The service references a repository that must outlive it. Main thread only; the database work runs
// under the store lock. Repository and store errors pass to the caller as they are.
class TKXAttachments {
public:
    explicit TKXAttachments(TKXRepo& repo) : FRepo(repo) {}

    // ---- names, types and paths (no database) ---------------------------------------------------
    // Trimmed, lower case, with a leading dot; ".jpeg" -> ".jpg", ".tiff" -> ".tif"; empty for an empty
    // input and for one with "/", "\" or ":" or longer than 10 characters with its dot.
    static QString NormalizeExt(const QString& ext);
    // The MIME type of an extension (any form NormalizeExt accepts); "application/octet-stream" else.
    static QString MimeFromExt(const QString& ext);
    static TKXAttachmentKind KindOfMime(const QString& mime);
    // By the row's MIME type, else by the extension of its file name.
    static TKXAttachmentKind KindOf(const TKXAttachment& attachment);
    static bool IsImageFile(const QString& fileName);
    // The document type is "doc.photo"; false for none.
    static bool IsPhoto(const TKXAttachment* attachment);
    // The upper-case extension of the file name without its dot; "?" when it has none.
    static QString ExtLabel(const TKXAttachment& attachment);
    // The trimmed title, else ExtLabel; empty for none.
    static QString DisplayName(const TKXAttachment* attachment);
    // The full path of a name relative to the receipts folder ("\" read as "/"); empty when the name is
    // empty, contains "..", a control character or ":", starts with "/", or its real path leaves the
    // folder (through a symbolic link, also a dangling one).
    static QString ResolvePath(const QString& relName);
    // ResolvePath of the attachment's FileName; empty for none.
    static QString FullPath(const TKXAttachment* attachment);

    // ---- import and pending attachments -----------------------------------------------------------
    // Copies the file into the folder under a new name and makes its row (saved with imSave); the title
    // defaults to the source's name without its extension. Raises EKXAttachment "Datei nicht gefunden:
    // %s" for an empty or missing source, "Anhang ohne Besitzer" for imSave without owner id, and when
    // the copy fails. When the row cannot be made or saved, the copied file is removed again.
    TKXAttachment ImportFile(const QString& source, TKXOwnerType ownerType, const QString& ownerId,
                             const QString& docTypeId, const QString& title, TKXImportMode mode);
    // The same for the whole content of a readable device (from position 0 where it can seek), written
    // in chunks of 1 MiB; ext is normalised. Raises "Kein Inhalt" without a readable device, "Anhang ohne
    // Besitzer", and EKXAttachment when the file cannot be created or written.
    TKXAttachment ImportStream(QIODevice* stream, const QString& ext, TKXOwnerType ownerType,
                               const QString& ownerId, const QString& docTypeId, const QString& title,
                               TKXImportMode mode);
    // Gives every pending attachment the owner and saves it, then empties the list. Nothing for none;
    // raises "Anhang ohne Besitzer" for an empty owner id.
    void AttachPending(std::vector<TKXAttachment>* list, TKXOwnerType ownerType, const QString& ownerId);
    // Discards each attachment of the list (none: nothing), then empties it.
    void DiscardPending(std::vector<TKXAttachment>* list);
    // Removes the attachment's file when it exists and all of its thumbnails; never raises for files.
    void DiscardPending(const TKXAttachment& attachment);

    // ---- queries (live rows only) -------------------------------------------------------------------
    // Oldest first, ties in row order.
    std::vector<TKXAttachment> List(TKXOwnerType ownerType, const QString& ownerId);
    int CountOf(TKXOwnerType ownerType, const QString& ownerId);
    // The owner's attachments that are not photos, oldest first.
    std::vector<TKXAttachment> Documents(TKXOwnerType ownerType, const QString& ownerId);
    // Each owner id with attachments once, in ordinal order.
    QStringList OwnersWithAttachments(TKXOwnerType ownerType);
    // Live entries of the vehicle with attachments (photos too) -> their number of attachments.
    QHash<QString, int> EntryReceiptCounts(const QString& vehicleId);

    // ---- change and delete --------------------------------------------------------------------------
    // Saves the metadata; raises "Anhang ohne Besitzer" for an empty owner id.
    void Update(TKXAttachment& attachment);
    // Soft-deletes the row (the object's Deleted is set), chooses the vehicle's next title photo when it
    // was the title photo, moves the file into the trash under its former path (with "_" and the local
    // time "yyyymmddhhnnss" before the extension when that place is taken) and removes its thumbnails.
    // Raises EKXAttachment, before anything changes, when the trash place is not acceptable, and when the
    // move fails (the row is deleted then and the file stays where it was).
    void Delete(TKXAttachment& attachment);
    // Delete of the row with that id when it exists and is live.
    void Delete(const QString& id);

    // ---- folder sizes and consistency (walk the folder on each call) --------------------------------
    int64_t TotalSize();      // bytes of the stored files: trash and thumbnails left out
    int64_t TrashSize();      // bytes in "_geloescht"
    int64_t ThumbCacheSize(); // bytes in "_thumbs"
    // Relative paths ("/" separators) of files outside trash and thumbnails that no live row names
    // (compared without letter case), in ordinal order.
    QStringList OrphanFiles();
    // Ids of live rows, in row order, whose name has no full path or names no existing file.
    QStringList MissingFiles();

    // ---- photos and title photo ---------------------------------------------------------------------
    // The id of the live photo in the list with the preferred id, else of its first live photo; empty
    // for none.
    static QString EffectiveTitleId(const std::vector<TKXAttachment>* list, const QString& preferredId);
    // The title photo first, then by creation time (ordinal text); equal items keep their order.
    static void OrderPhotos(std::vector<TKXAttachment>& list, const QString& titleId);
    // The vehicle's live photos, title photo first.
    std::vector<TKXAttachment> Photos(const QString& vehicleId);
    int PhotoCount(const QString& vehicleId);
    // The stored choice while it names a live photo of the vehicle, else its oldest photo; empty when it
    // has none or the vehicle id is empty.
    QString TitlePhotoId(const QString& vehicleId);
    std::optional<TKXAttachment> TitlePhoto(const QString& vehicleId);
    // TitlePhoto of each of the vehicle records the caller loaded (their stored choice as the records
    // hold it), by vehicle id; a vehicle without photo is left out. One read of the photos for a list.
    std::map<QString, TKXAttachment> TitlePhotos(const std::vector<TKXVehicle>& vehicles);
    // Stores the choice (empty clears it). Raises "Fahrzeug fehlt" for an empty vehicle id and "Kein Foto
    // dieses Fahrzeugs" when the attachment is not a live photo of that vehicle.
    void SetTitlePhoto(const QString& vehicleId, const QString& attachmentId);

    // ---- thumbnails ---------------------------------------------------------------------------------
    static QString ThumbDir(); // "_thumbs" in the receipts folder, created when missing
    // <ThumbDir>/<id>_<size>.jpg; empty for size <= 0 and for an empty id or one with / \ : . * ?
    static QString ThumbPath(const QString& id, int size);
    // Removes every size of the attachment's thumbnails; nothing for an id ThumbPath refuses.
    static void DeleteThumbs(const QString& id);
    // The thumbnail exists and is not older than the attachment's file (or that file is gone).
    static bool ThumbIsFresh(const TKXAttachment* attachment, int size);

    // ---- image orientation --------------------------------------------------------------------------
    // The EXIF orientation (1..8) of JPEG bytes the caller owns; 1 whenever it cannot be read. Reads no
    // byte outside the view.
    static int ExifOrientation(QByteArrayView bytes);
    // ExifOrientation of the first 256 KiB of the file; 1 for an empty path or any read failure.
    static int ExifOrientationOfFile(const QString& fileName);

private:
    TKXAttachment MakeRow(const QString& fileName, const QString& fullPath, TKXOwnerType ownerType,
                          const QString& ownerId, const QString& docTypeId, const QString& title,
                          TKXImportMode mode);
    bool IsLivePhotoOf(const QString& attachmentId, const QString& vehicleId);
    void SetVehiclePhoto(const QString& vehicleId, const QString& attachmentId);

    TKXRepo& FRepo;
};

} // namespace kx
