// Contact usage: counts and sums of the entries that name a contact, recent and top contacts, names
// by id, and the deletion that unlinks a contact everywhere.
#include "logic/Contacts.h"

#include "core/ContactRows.h"
#include "core/Store.h"

#include <algorithm>

namespace kx {

QHash<QString, TKXContactUsage> ContactUsage(TKXRepo& repo, const QString& vehicleId, TDate from, TDate to) {
    // The empty contact id asks for the rows of all contacts.
    return ContactUsageRows(repo.Store(), QString(), vehicleId, from, to);
}

TKXContactUsage ContactUsageOf(TKXRepo& repo, const QString& contactId, const QString& vehicleId) {
    TKXContactUsage none;
    none.ContactId = contactId;
    // ContactUsageRows takes an empty id as all contacts, so this case is answered before any
    // query.
    if (contactId.isEmpty())
        return none;
    // A contact without matching entries has no row in the hash; the fallback then still carries
    // the id asked for.
    return ContactUsageRows(repo.Store(), contactId, vehicleId, KNoDate, KNoDate).value(contactId, none);
}

std::vector<TKXContactUsage> TopContactsByCost(TKXRepo& repo, const QString& vehicleId, int limit, TDate from,
                                               TDate to) {
    std::vector<TKXContactUsage> top;
    for (const TKXContactUsage& one : ContactUsage(repo, vehicleId, from, to))
        if (one.Total > Currency())
            top.push_back(one);
    // The hash yields its values in no defined order, so the comparison ends with the id: contacts
    // equal in total and count still come out in the same order each time.
    std::sort(top.begin(), top.end(), [](const TKXContactUsage& a, const TKXContactUsage& b) {
        if (a.Total != b.Total)
            return a.Total > b.Total;
        if (a.Count != b.Count)
            return a.Count > b.Count;
        return a.ContactId < b.ContactId;
    });
    // A negative limit becomes 0 before the cast; cast directly it would turn into a huge size and
    // keep the whole list. With 3 contacts, limit 5 keeps 3 and limit -1 keeps none.
    top.resize(std::min(top.size(), static_cast<size_t>(std::max(limit, 0))));
    return top;
}

std::vector<QString> RecentContactIds(TKXRepo& repo, const QString& kindId, int limit,
                                      const QString& vehicleId) {
    return RecentContactRows(repo.Store(), kindId, vehicleId, limit);
}

std::vector<TKXEntry> ContactEntries(TKXRepo& repo, const QString& contactId, const QString& vehicleId) {
    return EntriesOfContact(repo, contactId, vehicleId);
}

QHash<QString, QString> ContactNameMap(TKXRepo& repo) {
    return LiveContactNames(repo.Store());
}

QString ContactName(TKXRepo& repo, const QString& id) {
    if (id.isEmpty())
        return {};
    return LiveContactName(repo.Store(), id);
}

QString TitleWithContactName(const QString& title, const QString& name) {
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return title;
    const QString trimmedTitle = title.trimmed();
    if (trimmedTitle.isEmpty())
        return trimmedName;
    // Comparing search forms finds the name despite case, umlauts or punctuation: "Service
    // MUELLER-GmbH" already holds "Müller GmbH", as both contain "mueller gmbh". A name of
    // separators only has an empty form, which every title contains, so the title stays.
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
        // The count starts again with each run of the lambda, so it only ever covers one pass over
        // the entries.
        liveEntries = 0;
        UnlinkContactRows(repo, contactId, stamp, [&](const TKXEntry& entry) {
            // A deleted entry keeps its title; a live one keeps the name of the contact it loses.
            if (entry.Deleted)
                return entry.Title;
            ++liveEntries;
            return TitleWithContactName(entry.Title, contact->Name);
        });
    };
    JoinOrRunInTransaction(store, unlink);
    return liveEntries;
}

} // namespace kx
