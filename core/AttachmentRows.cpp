/*
 * Answers questions about attachments with one SQL statement per call and keeps no state between
 * calls. An owner is identified by owner_type and owner_id together, so reads for one owner bind
 * both. Rows with deleted = 0 count as live, and each attachment read filters on that. Sorting by
 * created_at and then rowid makes the list, first-id and all-owners reads agree on which
 * attachment comes first. The last two functions read and write the photo id in the vehicle row
 * without checking it against the attachment table.
 */
#include "core/AttachmentRows.h"

#include "core/RowQuery.h"

namespace kx {

int AttachmentCount(TKXStore& store, TKXOwnerType ownerType, const QString& ownerId) {
    return static_cast<int>(store.ScalarInt(
        QStringLiteral(
            "SELECT COUNT(*) FROM attachment WHERE owner_type = :p0 AND owner_id = :p1 AND deleted = 0"),
        {static_cast<int>(ownerType), ownerId}, 0));
}

std::vector<TKXAttachment> AttachmentsExceptType(TKXRepo& repo, TKXOwnerType ownerType,
                                                 const QString& ownerId, const QString& docType) {
    // COALESCE turns a missing document type into '', because NULL <> :p2 is NULL in SQL and would
    // drop the row. With a non-empty docType, this list and AttachmentsOfType split the owner's
    // live attachments without overlap.
    return QueryRecords<TKXAttachment>(
        repo.Store(),
        QStringLiteral("SELECT * FROM attachment WHERE owner_type = :p0 AND owner_id = :p1 AND deleted = 0 "
                       "AND COALESCE(doc_type_id, '') <> :p2 ORDER BY created_at, rowid"),
        {static_cast<int>(ownerType), ownerId, docType});
}

std::vector<TKXAttachment> AttachmentsOfType(TKXRepo& repo, TKXOwnerType ownerType, const QString& ownerId,
                                             const QString& docType) {
    return QueryRecords<TKXAttachment>(
        repo.Store(),
        QStringLiteral("SELECT * FROM attachment WHERE owner_type = :p0 AND owner_id = :p1 AND deleted = 0 "
                       "AND doc_type_id = :p2 ORDER BY created_at, rowid"),
        {static_cast<int>(ownerType), ownerId, docType});
}

QStringList AttachmentOwnerRows(TKXStore& store, TKXOwnerType ownerType) {
    // There is no DISTINCT: an owner with three live attachments appears three times, and the sort
    // puts the repeats next to each other.
    const auto query = store.NewQuery(QStringLiteral(
        "SELECT owner_id FROM attachment WHERE owner_type = :p0 AND deleted = 0 ORDER BY owner_id"));
    query->Bind(0, static_cast<int>(ownerType));
    QStringList owners;
    for (query->Open(); !query->Eof(); query->Next())
        owners.append(query->Str(0));
    return owners;
}

QHash<QString, int> EntryAttachmentCounts(TKXStore& store, const QString& vehicleId) {
    // The owner_id alone does not tell which table it points into, so owner_type must be bound to
    // otEntry for the join to be right. The inner join drops attachments whose entry row is
    // missing. Grouping gives one row per entry, so insert never replaces a count.
    const auto query = store.NewQuery(
        QStringLiteral("SELECT a.owner_id, COUNT(*) FROM attachment a JOIN entry e ON e.id = a.owner_id "
                       "WHERE a.owner_type = :p0 AND a.deleted = 0 AND e.deleted = 0 AND e.vehicle_id = :p1 "
                       "GROUP BY a.owner_id"));
    query->SetParams({static_cast<int>(otEntry), vehicleId});
    QHash<QString, int> counts;
    for (query->Open(); !query->Eof(); query->Next())
        counts.insert(query->Str(0), static_cast<int>(query->Int(1)));
    return counts;
}

QStringList LiveAttachmentFileNames(TKXStore& store) {
    const auto query = store.NewQuery(QStringLiteral("SELECT file_name FROM attachment WHERE deleted = 0"));
    QStringList names;
    for (query->Open(); !query->Eof(); query->Next())
        names.append(query->Str(0));
    return names;
}

std::vector<std::pair<QString, QString>> LiveAttachmentFiles(TKXStore& store) {
    const auto query =
        store.NewQuery(QStringLiteral("SELECT id, file_name FROM attachment WHERE deleted = 0"));
    std::vector<std::pair<QString, QString>> files;
    for (query->Open(); !query->Eof(); query->Next())
        files.emplace_back(query->Str(0), query->Str(1));
    return files;
}

int AttachmentCountOfType(TKXStore& store, TKXOwnerType ownerType, const QString& ownerId,
                          const QString& docType) {
    return static_cast<int>(
        store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM attachment WHERE owner_type = :p0 "
                                       "AND owner_id = :p1 AND deleted = 0 AND doc_type_id = :p2"),
                        {static_cast<int>(ownerType), ownerId, docType}, 0));
}

QString FirstAttachmentIdOfType(TKXStore& store, TKXOwnerType ownerType, const QString& ownerId,
                                const QString& docType) {
    // Uses the order of AttachmentsOfType, so with LIMIT 1 this is the id of that list's first
    // element.
    return store.ScalarStr(
        QStringLiteral("SELECT id FROM attachment WHERE owner_type = :p0 AND owner_id = :p1 AND deleted = 0 "
                       "AND doc_type_id = :p2 ORDER BY created_at, rowid LIMIT 1"),
        {static_cast<int>(ownerType), ownerId, docType}, {});
}

bool IsLiveAttachmentOfType(TKXStore& store, const QString& attachmentId, TKXOwnerType ownerType,
                            const QString& ownerId, const QString& docType) {
    return store.ScalarInt(
               QStringLiteral("SELECT COUNT(*) FROM attachment WHERE id = :p0 AND owner_type = :p1 AND "
                              "owner_id = :p2 AND deleted = 0 AND doc_type_id = :p3"),
               {attachmentId, static_cast<int>(ownerType), ownerId, docType}, 0) > 0;
}

std::vector<std::pair<QString, QString>> AttachmentIdsOfTypeByOwner(TKXStore& store, TKXOwnerType ownerType,
                                                                    const QString& docType) {
    // Held from before the query is created until the rows are read; declared first, it is
    // destroyed after the query.
    TKXStoreLock lock(store);
    const auto query = store.NewQuery(
        QStringLiteral("SELECT owner_id, id FROM attachment WHERE owner_type = :p0 AND deleted = 0 AND "
                       "doc_type_id = :p1 ORDER BY created_at, rowid"));
    query->SetParams({static_cast<int>(ownerType), docType});
    // Owners can be interleaved, as in (A, 1), (B, 2), (A, 3); the first pair of an owner holds
    // the id FirstAttachmentIdOfType gives.
    std::vector<std::pair<QString, QString>> rows;
    for (query->Open(); !query->Eof(); query->Next())
        rows.emplace_back(query->Str(0), query->Str(1));
    return rows;
}

QString StoredVehiclePhoto(TKXStore& store, const QString& vehicleId) {
    return store.ScalarStr(QStringLiteral("SELECT photo FROM vehicle WHERE id = :p0"), {vehicleId}, {});
}

void SetStoredVehiclePhoto(TKXStore& store, const QString& vehicleId, const QString& attachmentId) {
    // An empty id is stored as null rather than as empty text. An unknown vehicleId matches no
    // row, so nothing is written.
    store.Exec(QStringLiteral("UPDATE vehicle SET photo = :p0, updated_at = :p1 WHERE id = :p2"),
               {attachmentId.isEmpty() ? TKXValue(nullptr) : TKXValue(attachmentId), NowUtcIso(), vehicleId});
}

} // namespace kx
