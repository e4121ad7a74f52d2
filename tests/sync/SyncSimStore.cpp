/*
 * Puts a simulated device's store calls through to a folder store, with the host told around them.
 * BeforeCall comes ahead of the folder access, so a raise there leaves the folder untouched. A
 * listing is sorted, then handed to the host, which returns what the device sees; Apply can make
 * such a view lag, keeping its hidden, ghost and shown objects between listings under space and
 * name.
 */
#include "tests/sync/SyncSimStore.h"

#include <QFileInfo>
#include <algorithm>
#include <set>

namespace kx::test {

// FShown is kept, so a later lag can still make ghosts of objects shown before.
void TSimListingLag::Stop() {
    FLeft = 0;
    FHidden.clear();
    FGhosts.clear();
}

// A hidden object stays out of as many listings as it was given; a ghost shows in as many as it was
// given. What the listing shows becomes what the device has seen, so a later absence reads as removal.
std::vector<TKXSyncObject> TSimListingLag::Apply(const QString& space, const QString& prefix,
                                                 std::vector<TKXSyncObject> listed, TSimRandom& random) {
    const bool lagging = FLeft > 0;
    std::set<QString> present;
    std::vector<TKXSyncObject> shown;
    for (TKXSyncObject& object : listed) {
        const QString key = Key(space, object.Name);
        present.insert(key);
        // An object that is back in the store ends its ghost, or its name would be listed twice.
        FGhosts.erase(key);
        if (lagging && FShown.count(key) == 0 && FHidden.count(key) == 0 && random.Chance(50))
            FHidden[key] = 1 + random.Below(3);
        const auto hidden = FHidden.find(key);
        if (hidden != FHidden.end()) {
            // With a count of 2 this listing and the next leave the object out; the entry goes at
            // 0, yet that listing still skips it.
            if (--hidden->second <= 0)
                FHidden.erase(hidden);
            continue;
        }
        FShown[key] = object;
        shown.push_back(std::move(object));
    }
    const QString from = Key(space, prefix);
    for (auto seen = FShown.lower_bound(from); seen != FShown.end() && seen->first.startsWith(from);) {
        if (present.count(seen->first) > 0) {
            ++seen;
            continue;
        }
        // Drawn once per removal, as the entry leaves FShown right after; the ghost already shows
        // in this listing.
        if (lagging && FGhosts.count(seen->first) == 0 && random.Chance(50))
            FGhosts[seen->first] = {seen->second, 1 + random.Below(2)};
        seen = FShown.erase(seen);
    }
    for (auto ghost = FGhosts.lower_bound(from); ghost != FGhosts.end() && ghost->first.startsWith(from);) {
        shown.push_back(ghost->second.first);
        ghost = --ghost->second.second <= 0 ? FGhosts.erase(ghost) : std::next(ghost);
    }
    std::sort(shown.begin(), shown.end(),
              [](const TKXSyncObject& a, const TKXSyncObject& b) { return a.Name < b.Name; });
    if (FLeft > 0)
        --FLeft;
    return shown;
}

std::vector<TKXSyncObject> TSimStore::List(const QString& prefix) {
    FHost.BeforeCall(FDevice, FSpace, TSimCall::List, prefix);
    std::vector<TKXSyncObject> listed = FInner.List(prefix);
    // Sorted before the host draws chances per object, so the draws don't depend on the folder's
    // order.
    std::sort(listed.begin(), listed.end(),
              [](const TKXSyncObject& a, const TKXSyncObject& b) { return a.Name < b.Name; });
    return FHost.Seen(FDevice, FSpace, prefix, std::move(listed));
}

QByteArray TSimStore::Get(const QString& name) {
    FHost.BeforeCall(FDevice, FSpace, TSimCall::Get, name);
    QByteArray bytes = FInner.Get(name);
    FHost.AfterGet(FDevice, FSpace, name, bytes);
    return bytes;
}

bool TSimStore::Exists(const QString& name) {
    FHost.BeforeCall(FDevice, FSpace, TSimCall::Exists, name);
    return FInner.Exists(name);
}

// The host sees the put before it may fail it: the engine counts its rows as sent from then on.
void TSimStore::Put(const QString& name, const QByteArray& data) {
    FHost.BeforePut(FDevice, FSpace, name, data);
    FHost.BeforeCall(FDevice, FSpace, TSimCall::Put, name);
    FInner.Put(name, data);
    FHost.AfterPut(FDevice, FSpace, name, data);
}

void TSimStore::Delete(const QString& name) {
    FHost.BeforeCall(FDevice, FSpace, TSimCall::Delete, name);
    // Looked up before the delete, as afterwards the file's absence would tell nothing.
    const bool existed = QFileInfo::exists(FInner.Root() + QLatin1Char('/') + name);
    FInner.Delete(name);
    FHost.AfterDelete(FDevice, FSpace, name, existed);
}

} // namespace kx::test
