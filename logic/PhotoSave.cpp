#include "logic/PhotoSave.h"

#include "catalog/App.h"
#include "core/Store.h"
#include "logic/Attachments.h"

namespace kx {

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

} // namespace kx
