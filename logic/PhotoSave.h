#pragma once
// The photo and attachment writes a user causes: an attachment added (a file or bytes) or pending ones
// attached to their saved owner, the title photo chosen, a photo or any attachment deleted, an
// attachment's details saved; each in one transaction that announces the change of the attachment's
// owner (chVehicles for a vehicle's, whose picture may change).

#include "catalog/App.h"
#include "core/Types.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace kx {

class TKXAttachments;
class TKXAttachment;

// What a new attachment of a saved owner is stored as.
struct TKXNewAttachment {
    TKXOwnerType OwnerType = otVehicle;
    QString OwnerId;
    QString DocType;
    // Trimmed; for a copied file an empty title becomes the file's name without folder and extension.
    QString Title;
};

// The change a write to an owner's attachments announces: chVehicles for a vehicle's, chEntries for
// the others' (entries, tyre sets and the rest show them beside entries).
TKXChange AttachmentChange(TKXOwnerType ownerType);

// Copies the file into the receipts folder and saves its row (TKXAttachments::ImportFile) in one
// transaction, then announces AttachmentChange of the owner. Raises what ImportFile raises; when the
// row or its transaction fails, the copied file is removed again and nothing is announced.
TKXAttachment AddAttachmentFile(TKXApp& app, TKXAttachments& attachments, const QString& source,
                                const TKXNewAttachment& what);
// The same for bytes the caller made (a re-encoded picture), stored under the extension ext
// (TKXAttachments::ImportStream).
TKXAttachment AddAttachmentBytes(TKXApp& app, TKXAttachments& attachments, const QByteArray& bytes,
                                 const QString& ext, const TKXNewAttachment& what);
// Gives the pending attachments (files stored, rows not yet saved) their saved owner and saves their
// rows in one transaction (TKXAttachments::AttachPending), empties the list and announces
// AttachmentChange of the owner once; nothing for an empty list. Raises what AttachPending raises, and
// then no row stays, the list keeps its attachments and nothing is announced.
void AttachPendingAttachments(TKXApp& app, TKXAttachments& attachments, std::vector<TKXAttachment>& list,
                              TKXOwnerType ownerType, const QString& ownerId);
// Whether sync, set up on the app's database, leaves the attachment's file on this device for its size
// (above the upload limit KSyncAttachmentLimit): the user is told when adding it. Store failures raise.
bool SyncLeavesAttachmentHome(TKXApp& app, const TKXAttachment& attachment);
// Makes the photo the vehicle's title photo (TKXAttachments::SetTitlePhoto), then announces
// chVehicles. Raises what SetTitlePhoto raises, and then nothing is announced.
void SetTitlePhoto(TKXApp& app, TKXAttachments& attachments, const QString& vehicleId,
                   const QString& photoId);
// Deletes the photo with the choice of the vehicle's next title photo and moves its file into the trash
// (TKXAttachments::Delete), in one transaction, then announces chVehicles; nothing for an unknown or
// deleted id. When the file cannot be moved, the rows are rolled back too: the photo stays as it was.
// Returns the number of the vehicle's photos left.
int DeletePhoto(TKXApp& app, TKXAttachments& attachments, const QString& vehicleId, const QString& photoId);
// Deletes the attachment (TKXAttachments::Delete) in one transaction, then announces AttachmentChange of
// its owner; false, with nothing written or announced, for an unknown or deleted id. When the file
// cannot be moved, the rows are rolled back too and the error passes on.
bool DeleteAttachment(TKXApp& app, TKXAttachments& attachments, const QString& attachmentId);
// Saves the attachment's details (TKXAttachments::Update: title, document type) in one transaction,
// then announces AttachmentChange of its owner. Raises what Update raises, and then nothing stays and
// nothing is announced.
void SaveAttachmentDetails(TKXApp& app, TKXAttachments& attachments, TKXAttachment& attachment);

} // namespace kx
