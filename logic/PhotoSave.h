#pragma once
// The photo writes a user causes in a vehicle's gallery: the title photo chosen, a photo deleted, each
// in one transaction that announces chVehicles (the vehicle's picture may change with either).

#include <QString>

namespace kx {

class TKXApp;
class TKXAttachments;

// Makes the photo the vehicle's title photo (TKXAttachments::SetTitlePhoto), then announces
// chVehicles. Raises what SetTitlePhoto raises, and then nothing is announced.
void SetTitlePhoto(TKXApp& app, TKXAttachments& attachments, const QString& vehicleId,
                   const QString& photoId);
// Deletes the photo with the choice of the vehicle's next title photo and moves its file into the trash
// (TKXAttachments::Delete), in one transaction, then announces chVehicles; nothing for an unknown or
// deleted id. When the file cannot be moved, the rows are rolled back too: the photo stays as it was.
// Returns the number of the vehicle's photos left.
int DeletePhoto(TKXApp& app, TKXAttachments& attachments, const QString& vehicleId, const QString& photoId);

} // namespace kx
