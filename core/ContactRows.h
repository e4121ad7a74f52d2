#pragma once
// The contact reads and writes beyond the repository's records: usage of contacts by entries, names
// by id, and the unlinking rows of a contact's deletion. Each raises what the store raises.

#include "core/Dates.h"
#include "core/Model.h"
#include "core/Money.h"
#include "core/Repo.h"

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

namespace kx {

// How a contact was used by live entries of live vehicles.
struct TKXContactUsage {
    QString ContactId;
    int Count = 0;             // number of entries
    Currency Total;            // sum of their amounts, exact
    TDate LastVisit = KNoDate; // latest entry date; KNoDate when none
};

// The usage of the contacts (of one contact, when contactId is not empty) named by live entries of
// live vehicles, of one vehicle (empty: all) and from..to inclusive (KNoDate: open), by contact id.
QHash<QString, TKXContactUsage> ContactUsageRows(TKXStore& store, const QString& contactId,
                                                 const QString& vehicleId, TDate from, TDate to);
// The ids of live contacts (of kind kindId, when not empty) named by live entries (of one vehicle,
// when not empty), the latest entry date first, then the latest created entry; at most limit (at
// least one).
std::vector<QString> RecentContactRows(TKXStore& store, const QString& kindId, const QString& vehicleId,
                                       int limit);
// The live entries naming the contact, of one vehicle (empty: of all live vehicles), newest first
// (date, time, creation), without parts.
std::vector<TKXEntry> EntriesOfContact(TKXRepo& repo, const QString& contactId, const QString& vehicleId);
// Name by id of every live contact.
QHash<QString, QString> LiveContactNames(TKXStore& store);
// The live contact's name; empty for an unknown or deleted one.
QString LiveContactName(TKXStore& store, const QString& id);
// The rows of a contact's deletion, each stamped updated_at = stamp: every entry naming the contact
// (deleted or not) loses the link and gets the title titleAfter gives it (empty: NULL), recurring
// costs and vehicles (as insurer) lose the link, and the contact is marked deleted. The caller holds
// the transaction.
void UnlinkContactRows(TKXRepo& repo, const QString& contactId, const QString& stamp,
                       const std::function<QString(const TKXEntry&)>& titleAfter);

} // namespace kx
