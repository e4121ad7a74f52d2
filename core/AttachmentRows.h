#pragma once
// The attachment reads and writes beyond the repository's records: counts, owners, file names, the
// photos of a vehicle and its stored title photo. The photo document type is the caller's key.
// Each raises what the store raises.

#include "core/Model.h"
#include "core/Repo.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace kx {

// How many live attachments the owner has.
int AttachmentCount(TKXStore& store, TKXOwnerType ownerType, const QString& ownerId);
// The owner's live attachments whose document type is not docType (none counts as not), oldest
// first, ties in insertion order.
std::vector<TKXAttachment> AttachmentsExceptType(TKXRepo& repo, TKXOwnerType ownerType,
                                                 const QString& ownerId, const QString& docType);
// The owner's live attachments of document type docType, in the same order.
std::vector<TKXAttachment> AttachmentsOfType(TKXRepo& repo, TKXOwnerType ownerType, const QString& ownerId,
                                             const QString& docType);
// The live attachments of that owner kind and document type docType as owner id and attachment id,
// oldest first, ties in insertion order (the order of AttachmentsOfType for every owner at once).
std::vector<std::pair<QString, QString>> AttachmentIdsOfTypeByOwner(TKXStore& store, TKXOwnerType ownerType,
                                                                    const QString& docType);
// The owner ids of the live attachments of that owner kind, sorted, one per attachment.
QStringList AttachmentOwnerRows(TKXStore& store, TKXOwnerType ownerType);
// Per live entry of the vehicle, how many live attachments it has (entries without none are left out).
QHash<QString, int> EntryAttachmentCounts(TKXStore& store, const QString& vehicleId);
// The file names of all live attachments, as stored.
QStringList LiveAttachmentFileNames(TKXStore& store);
// Id and stored file name of every live attachment.
std::vector<std::pair<QString, QString>> LiveAttachmentFiles(TKXStore& store);
// How many live attachments of document type docType the owner has.
int AttachmentCountOfType(TKXStore& store, TKXOwnerType ownerType, const QString& ownerId,
                          const QString& docType);
// The id of the owner's first live attachment of document type docType (oldest first, ties in
// insertion order); empty without one.
QString FirstAttachmentIdOfType(TKXStore& store, TKXOwnerType ownerType, const QString& ownerId,
                                const QString& docType);
// True when attachmentId is a live attachment of the owner of document type docType.
bool IsLiveAttachmentOfType(TKXStore& store, const QString& attachmentId, TKXOwnerType ownerType,
                            const QString& ownerId, const QString& docType);
// The vehicle's stored title photo id (deleted vehicle or not); empty without one.
QString StoredVehiclePhoto(TKXStore& store, const QString& vehicleId);
// Stores the vehicle's title photo id (empty: none) and stamps the row.
void SetStoredVehiclePhoto(TKXStore& store, const QString& vehicleId, const QString& attachmentId);

} // namespace kx
