#include "logic/PhotoSave.h"

#include "core/Repo.h"
#include "core/Store.h"
#include "logic/Attachments.h"

namespace kx {

TKXChange AttachmentChange(TKXOwnerType ownerType) {
    return ownerType == otVehicle ? chVehicles : chEntries;
}

void SetTitlePhoto(TKXApp& app, TKXAttachments& attachments, const QString& vehicleId,
                   const QString& photoId) {
    attachments.SetTitlePhoto(vehicleId, photoId);
    app.Changed(chVehicles);
}

int DeletePhoto(TKXApp& app, TKXAttachments& attachments, const QString& vehicleId, const QString& photoId) {
    int left = 0;
    RunInTransaction(app.Store(), [&] {
        attachments.Delete(photoId);
        left = attachments.PhotoCount(vehicleId);
    });
    app.Changed(chVehicles);
    return left;
}

bool DeleteAttachment(TKXApp& app, TKXAttachments& attachments, const QString& attachmentId) {
    std::optional<TKXAttachment> attachment = app.Repo().LoadAttachment(attachmentId);
    if (!attachment || attachment->Deleted)
        return false;
    RunInTransaction(app.Store(), [&] { attachments.Delete(*attachment); });
    app.Changed(AttachmentChange(attachment->OwnerType));
    return true;
}

void SaveAttachmentDetails(TKXApp& app, TKXAttachments& attachments, TKXAttachment& attachment) {
    RunInTransaction(app.Store(), [&] { attachments.Update(attachment); });
    app.Changed(AttachmentChange(attachment.OwnerType));
}

} // namespace kx
