/*
 * Computes contact usage and recency by grouping entries on contact_id, looks up live contact
 * names, and takes a contact out of use. The two grouping queries start from a fixed WHERE, gain
 * one bound condition per filter that is set, and are closed with GROUP BY. UnlinkContactRows is
 * the one writer here: it runs several statements that belong together, so it relies on the
 * caller's transaction to keep a failure from leaving only some of them done.
 */
#include "core/ContactRows.h"

#include "core/RowQuery.h"

#include <algorithm>

namespace kx {

namespace {

// Appends " AND <condition> :pN" with the next placeholder number and collects its value.
void AddCondition(QString& sql, TKXParams& params, const char* condition, const TKXValue& value) {
    // The size is read before the push, so the number equals the value's index: the first filter
    // set gets :p0, the next :p1, whichever ones are skipped. The condition is pasted into the SQL
    // and must be fixed text from this code, while the value is only bound.
    sql += QStringLiteral(" AND %1 :p%2").arg(QLatin1String(condition)).arg(params.size());
    params.push_back(value);
}

} // namespace

QHash<QString, TKXContactUsage> ContactUsageRows(TKXStore& store, const QString& contactId,
                                                 const QString& vehicleId, TDate from, TDate to) {
    QString sql = QStringLiteral(
        "SELECT e.contact_id, COUNT(*), CAST(COALESCE(SUM(e.amount), 0) AS TEXT), MAX(e.date) FROM entry e "
        "JOIN vehicle v ON v.id = e.vehicle_id AND v.deleted = 0 "
        "WHERE e.deleted = 0 AND e.contact_id IS NOT NULL AND e.contact_id <> ''");
    TKXParams params;
    // One contact's usage is its group of the whole result; asking for it alone lets the engine use
    // the contact index instead of summing every entry of the database.
    if (!contactId.isEmpty())
        AddCondition(sql, params, "e.contact_id =", contactId);
    if (!vehicleId.isEmpty())
        AddCondition(sql, params, "e.vehicle_id =", vehicleId);
    // ISO dates sort as text in calendar order, so plain comparison works and keeps both end days.
    if (from > KNoDate)
        AddCondition(sql, params, "e.date >=", DateToIso(from));
    if (to > KNoDate)
        AddCondition(sql, params, "e.date <=", DateToIso(to));
    sql += QStringLiteral(" GROUP BY e.contact_id");

    QHash<QString, TKXContactUsage> usage;
    const auto query = store.NewQuery(sql);
    query->SetParams(params);
    for (query->Open(); !query->Eof(); query->Next()) {
        TKXContactUsage one;
        one.ContactId = query->Str(0);
        one.Count = static_cast<int>(query->Int(1));
        // The sum is formed on the raw integers and read as text, so no floating point touches it.
        bool isNumber = false;
        // Text that is not a whole number in range makes the total 0.
        const qlonglong raw = query->Str(2).toLongLong(&isNumber);
        one.Total = Currency::FromRaw(isNumber ? raw : 0);
        one.LastVisit = query->IsNull(3) ? KNoDate : query->Date(3);
        usage.insert(one.ContactId, one);
    }
    return usage;
}

std::vector<QString> RecentContactRows(TKXStore& store, const QString& kindId, const QString& vehicleId,
                                       int limit) {
    // Both maxima are taken per contact and may come from different entries. The vehicle table is
    // not joined, so entries of a deleted vehicle count here, unlike in ContactUsageRows.
    QString sql =
        QStringLiteral("SELECT e.contact_id, MAX(e.date) AS d, MAX(e.created_at) AS c FROM entry e "
                       "JOIN contact k ON k.id = e.contact_id AND k.deleted = 0 WHERE e.deleted = 0");
    TKXParams params;
    if (!kindId.isEmpty())
        AddCondition(sql, params, "k.kind_id =", kindId);
    if (!vehicleId.isEmpty())
        AddCondition(sql, params, "e.vehicle_id =", vehicleId);
    // A limit of 0 or -5 becomes 1; SQLite would read a negative LIMIT as no limit at all.
    sql += QStringLiteral(" GROUP BY e.contact_id ORDER BY d DESC, c DESC LIMIT %1").arg(std::max(limit, 1));
    std::vector<QString> ids;
    const auto query = store.NewQuery(sql);
    query->SetParams(params);
    for (query->Open(); !query->Eof(); query->Next())
        ids.push_back(query->Str(0));
    return ids;
}

std::vector<TKXEntry> EntriesOfContact(TKXRepo& repo, const QString& contactId, const QString& vehicleId) {
    // A named vehicle is taken as given, even if deleted; only the query over all vehicles leaves
    // deleted ones out. An entry without a time sorts as '', so it follows the timed entries of
    // its day.
    if (!vehicleId.isEmpty())
        return QueryRecords<TKXEntry>(
            repo.Store(),
            QStringLiteral("SELECT * FROM entry WHERE deleted = 0 AND contact_id = :p0 "
                           "AND vehicle_id = :p1 "
                           "ORDER BY date DESC, COALESCE(time, '') DESC, created_at DESC"),
            {contactId, vehicleId});
    return QueryRecords<TKXEntry>(
        repo.Store(),
        QStringLiteral("SELECT * FROM entry WHERE deleted = 0 AND contact_id = :p0 "
                       "AND vehicle_id IN (SELECT id FROM vehicle WHERE deleted = 0) "
                       "ORDER BY date DESC, COALESCE(time, '') DESC, created_at DESC"),
        {contactId});
}

QHash<QString, QString> LiveContactNames(TKXStore& store) {
    QHash<QString, QString> names;
    const auto query = store.NewQuery(QStringLiteral("SELECT id, name FROM contact WHERE deleted = 0"));
    for (query->Open(); !query->Eof(); query->Next())
        names.insert(query->Str(0), query->Str(1));
    return names;
}

QString LiveContactName(TKXStore& store, const QString& id) {
    return store.ScalarStr(QStringLiteral("SELECT name FROM contact WHERE id = :p0 AND deleted = 0"), {id},
                           QString());
}

void UnlinkContactRows(TKXRepo& repo, const QString& contactId, const QString& stamp,
                       const std::function<QString(const TKXEntry&)>& titleAfter) {
    TKXStore& store = repo.Store();
    // The whole list is read before the first update, because the updates clear the contact_id
    // this query selects on. titleAfter therefore gets each entry with its link still set.
    const std::vector<TKXEntry> entries = QueryRecords<TKXEntry>(
        repo.Store(), QStringLiteral("SELECT * FROM entry WHERE contact_id = :p0"), {contactId});
    // One statement serves all entries; the loop binds all three parameters anew for each row, so
    // no value of the previous entry remains.
    const std::unique_ptr<TKXStoreQuery> update = store.NewQuery(
        QStringLiteral("UPDATE entry SET contact_id = NULL, title = :p0, updated_at = :p1 WHERE id = :p2"));
    for (const TKXEntry& entry : entries) {
        const QString title = titleAfter(entry);
        update->Bind(0, title.isEmpty() ? TKXValue() : TKXValue(title));
        update->Bind(1, stamp);
        update->Bind(2, entry.Id);
        update->ExecSql();
    }
    store.Exec(
        QStringLiteral("UPDATE cost_series SET contact_id = NULL, updated_at = :p0 WHERE contact_id = :p1"),
        {stamp, contactId});
    store.Exec(
        QStringLiteral("UPDATE vehicle SET insurer_id = NULL, updated_at = :p0 WHERE insurer_id = :p1"),
        {stamp, contactId});
    // The repository's soft delete, with the stamp that every other row of this deletion got.
    store.Exec(QStringLiteral("UPDATE contact SET deleted = 1, updated_at = :p0 WHERE id = :p1"),
               {stamp, contactId});
}

} // namespace kx
