/*
 * Runs the attachment writes a user causes and tells the app about them afterwards. The database
 * work goes through RunInTransaction, except for the title photo, which is handed straight to
 * TKXAttachments. App.Changed comes after the write in each function, so an exception skips it and
 * no change is announced for data that was not stored. Adding a file or bytes shares
 * AddStoredFile, since a rollback covers the rows but not the file.
 */
#include "logic/PhotoSave.h"

#include "core/Repo.h"
#include "core/Store.h"
#include "core/SyncLocal.h"
#include "core/SyncSettingKeys.h"
#include "logic/Attachments.h"

#include <QBuffer>
#include <optional>

namespace kx {

TKXChange AttachmentChange(TKXOwnerType ownerType) {
    return ownerType == otVehicle ? chVehicles : chEntries;
}

namespace {

// Runs the import of one new file with its row in one transaction and announces the owner's change. A
// failing row leaves no file (the import removes it); a failing commit removes it here.
template <class F>
TKXAttachment AddStoredFile(TKXApp& app, TKXAttachments& attachments, TKXOwnerType ownerType, F&& import) {
    // Filled only once the import has returned, which tells the two failures apart: empty in the
    // handler means the import itself threw, a value means the transaction failed after the file
    // was stored.
    std::optional<TKXAttachment> added;
    try {
        RunInTransaction(app.Store(), [&] { added = import(); });
    } catch (...) {
        if (added)
            attachments.DiscardPending(*added);
        throw;
    }
    app.Changed(AttachmentChange(ownerType));
    return std::move(*added);
}

} // namespace

TKXAttachment AddAttachmentFile(TKXApp& app, TKXAttachments& attachments, const QString& source,
                                const TKXNewAttachment& what) {
    return AddStoredFile(app, attachments, what.OwnerType, [&] {
        return attachments.ImportFile(source, what.OwnerType, what.OwnerId, what.DocType, what.Title, imSave);
    });
}

TKXAttachment AddAttachmentBytes(TKXApp& app, TKXAttachments& attachments, const QByteArray& bytes,
                                 const QString& ext, const TKXNewAttachment& what) {
    // A local buffer is enough because the import runs before AddStoredFile returns. The data is
    // set before opening, as QBuffer ignores setData while open.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return AddStoredFile(app, attachments, what.OwnerType, [&] {
        return attachments.ImportStream(&buffer, ext, what.OwnerType, what.OwnerId, what.DocType, what.Title,
                                        imSave);
    });
}

bool SyncLeavesAttachmentHome(TKXApp& app, const TKXAttachment& attachment) {
    // The comparison is strict, so a file of exactly the limit does not count. The setting is read
    // only for files above it.
    return attachment.Size > KSyncAttachmentLimit &&
           GetSyncSetting(app.Store(), synckey::KEnabled) == QLatin1String("1");
}

void AttachPendingAttachments(TKXApp& app, TKXAttachments& attachments, std::vector<TKXAttachment>& list,
                              TKXOwnerType ownerType, const QString& ownerId) {
    if (list.empty())
        return;
    RunInTransaction(app.Store(), [&] { attachments.AttachPending(&list, ownerType, ownerId); });
    app.Changed(AttachmentChange(ownerType));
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
        // Counted inside the transaction and after the delete, so the number no longer includes
        // the deleted photo.
        left = attachments.PhotoCount(vehicleId);
    });
    app.Changed(chVehicles);
    return left;
}

bool DeleteAttachment(TKXApp& app, TKXAttachments& attachments, const QString& attachmentId) {
    // Loaded first because the owner type is needed for the announcement after the delete.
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
