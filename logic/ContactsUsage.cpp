// Contact usage: counts and sums of the entries that name a contact, recent and top contacts, names
// by id, and the deletion that unlinks a contact everywhere.
#include "logic/Contacts.h"

#include "core/Store.h"

#include <algorithm>

namespace kx {

namespace {

// Hands every row of the statement to onRow in the order delivered; the query holds the store lock
// while it is open and gives it back when it goes, also when onRow or the engine fails.
template <class F>
void ForEachRow(TKXStore& store, const QString& sql, const TKXParams& params, F&& onRow) {
    const std::unique_ptr<TKXStoreQuery> query = store.NewQuery(sql);
    query->SetParams(params);
    for (query->Open(); !query->Eof(); query->Next())
        onRow(*query);
}

// Appends " AND <condition> :pN" with the next placeholder number and collects its value.
void AddCondition(QString& sql, TKXParams& params, const char* condition, const TKXValue& value) {
    sql += QStringLiteral(" AND %1 :p%2").arg(QLatin1String(condition)).arg(params.size());
    params.push_back(value);
}

QHash<QString, TKXContactUsage> Usage(TKXRepo& repo, const QString& contactId, const QString& vehicleId,
                                      TDate from, TDate to) {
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
    if (from > KNoDate)
        AddCondition(sql, params, "e.date >=", DateToIso(from));
    if (to > KNoDate)
        AddCondition(sql, params, "e.date <=", DateToIso(to));
    sql += QStringLiteral(" GROUP BY e.contact_id");

    QHash<QString, TKXContactUsage> usage;
    ForEachRow(repo.Store(), sql, params, [&usage](const TKXStoreQuery& row) {
        TKXContactUsage one;
        one.ContactId = row.Str(0);
        one.Count = static_cast<int>(row.Int(1));
        // The sum is formed on the raw integers and read as text, so no floating point touches it.
        bool isNumber = false;
        const qlonglong raw = row.Str(2).toLongLong(&isNumber);
        one.Total = Currency::FromRaw(isNumber ? raw : 0);
        one.LastVisit = row.IsNull(3) ? KNoDate : row.Date(3);
        usage.insert(one.ContactId, one);
    });
    return usage;
}

} // namespace

QHash<QString, TKXContactUsage> ContactUsage(TKXRepo& repo, const QString& vehicleId, TDate from, TDate to) {
    return Usage(repo, QString(), vehicleId, from, to);
}

TKXContactUsage ContactUsageOf(TKXRepo& repo, const QString& contactId, const QString& vehicleId) {
    TKXContactUsage none;
    none.ContactId = contactId;
    if (contactId.isEmpty())
        return none;
    return Usage(repo, contactId, vehicleId, KNoDate, KNoDate).value(contactId, none);
}

std::vector<TKXContactUsage> TopContactsByCost(TKXRepo& repo, const QString& vehicleId, int limit, TDate from,
                                               TDate to) {
    std::vector<TKXContactUsage> top;
    for (const TKXContactUsage& one : ContactUsage(repo, vehicleId, from, to))
        if (one.Total > Currency())
            top.push_back(one);
    std::sort(top.begin(), top.end(), [](const TKXContactUsage& a, const TKXContactUsage& b) {
        if (a.Total != b.Total)
            return a.Total > b.Total;
        if (a.Count != b.Count)
            return a.Count > b.Count;
        return a.ContactId < b.ContactId;
    });
    top.resize(std::min(top.size(), static_cast<size_t>(std::max(limit, 0))));
    return top;
}

std::vector<QString> RecentContactIds(TKXRepo& repo, const QString& kindId, int limit,
                                      const QString& vehicleId) {
    QString sql =
        QStringLiteral("SELECT e.contact_id, MAX(e.date) AS d, MAX(e.created_at) AS c FROM entry e "
                       "JOIN contact k ON k.id = e.contact_id AND k.deleted = 0 WHERE e.deleted = 0");
    TKXParams params;
    if (!kindId.isEmpty())
        AddCondition(sql, params, "k.kind_id =", kindId);
    if (!vehicleId.isEmpty())
        AddCondition(sql, params, "e.vehicle_id =", vehicleId);
    sql += QStringLiteral(" GROUP BY e.contact_id ORDER BY d DESC, c DESC LIMIT %1").arg(std::max(limit, 1));
    std::vector<QString> ids;
    ForEachRow(repo.Store(), sql, params, [&ids](const TKXStoreQuery& row) { ids.push_back(row.Str(0)); });
    return ids;
}

std::vector<TKXEntry> ContactEntries(TKXRepo& repo, const QString& contactId, const QString& vehicleId) {
    if (!vehicleId.isEmpty())
        return repo.QueryEntries(
            QStringLiteral("SELECT * FROM entry WHERE deleted = 0 AND contact_id = :p0 "
                           "AND vehicle_id = :p1 "
                           "ORDER BY date DESC, COALESCE(time, '') DESC, created_at DESC"),
            {contactId, vehicleId});
    return repo.QueryEntries(QStringLiteral("SELECT * FROM entry WHERE deleted = 0 AND contact_id = :p0 "
                                            "AND vehicle_id IN (SELECT id FROM vehicle WHERE deleted = 0) "
                                            "ORDER BY date DESC, COALESCE(time, '') DESC, created_at DESC"),
                             {contactId});
}

QHash<QString, QString> ContactNameMap(TKXRepo& repo) {
    QHash<QString, QString> names;
    ForEachRow(repo.Store(), QStringLiteral("SELECT id, name FROM contact WHERE deleted = 0"), {},
               [&names](const TKXStoreQuery& row) { names.insert(row.Str(0), row.Str(1)); });
    return names;
}

QString ContactName(TKXRepo& repo, const QString& id) {
    if (id.isEmpty())
        return {};
    return repo.Store().ScalarStr(QStringLiteral("SELECT name FROM contact WHERE id = :p0 AND deleted = 0"),
                                  {id}, QString());
}

QString TitleWithContactName(const QString& title, const QString& name) {
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return title;
    const QString trimmedTitle = title.trimmed();
    if (trimmedTitle.isEmpty())
        return trimmedName;
    if (NormalizeSearch(trimmedTitle).contains(NormalizeSearch(trimmedName)))
        return title;
    return trimmedTitle + QStringLiteral(" \u00B7 ") + trimmedName;
}

int DeleteContactUnlinked(TKXRepo& repo, const QString& contactId) {
    TKXStore& store = repo.Store();
    // The lock comes first, so a sync on its worker thread never sees a half-unlinked contact.
    const TKXStoreLock lock(store);
    const std::optional<TKXContact> contact = repo.LoadContact(contactId);
    if (!contact)
        return -1;
    const QString stamp = NowUtcIso();
    int liveEntries = 0;
    const auto unlink = [&] {
        liveEntries = 0;
        const std::vector<TKXEntry> entries =
            repo.QueryEntries(QStringLiteral("SELECT * FROM entry WHERE contact_id = :p0"), {contactId});
        const std::unique_ptr<TKXStoreQuery> update = store.NewQuery(QStringLiteral(
            "UPDATE entry SET contact_id = NULL, title = :p0, updated_at = :p1 WHERE id = :p2"));
        for (const TKXEntry& entry : entries) {
            QString title = entry.Title;
            // A deleted entry keeps its title; a live one keeps the name of the contact it loses.
            if (!entry.Deleted) {
                title = TitleWithContactName(title, contact->Name);
                ++liveEntries;
            }
            update->Bind(0, title.isEmpty() ? TKXValue() : TKXValue(title));
            update->Bind(1, stamp);
            update->Bind(2, entry.Id);
            update->ExecSql();
        }
        store.Exec(QStringLiteral(
                       "UPDATE cost_series SET contact_id = NULL, updated_at = :p0 WHERE contact_id = :p1"),
                   {stamp, contactId});
        store.Exec(
            QStringLiteral("UPDATE vehicle SET insurer_id = NULL, updated_at = :p0 WHERE insurer_id = :p1"),
            {stamp, contactId});
        // The repository's soft delete, with the stamp that every other row of this deletion got.
        store.Exec(QStringLiteral("UPDATE contact SET deleted = 1, updated_at = :p0 WHERE id = :p1"),
                   {stamp, contactId});
    };
    JoinOrRunInTransaction(store, unlink);
    return liveEntries;
}

} // namespace kx
