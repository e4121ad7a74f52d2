#pragma once
// Saving and deleting an entry together with the records that hang on it: a refuel's farm-tank
// withdrawal and a tyre entry's tyre link, all in one transaction.

#include "core/Model.h"

#include <QString>
#include <functional>

namespace kx {

class TKXRepo;
class TKXStore;

// Writes the tyre link of a saved tyre entry. It runs inside the save's transaction, so a failure it
// raises undoes the entry as well.
using TKXTireLinkWriter = std::function<void(const TKXEntry& savedEntry)>;

// What a save or a delete touched beyond the entries, for the caller to announce.
struct TKXEntryWriteResult {
    bool FarmTankTouched = false;
};

// Saves entry (a new one gets its id) with its farm withdrawal when it is a refuel, and with its tyre
// link through writeTireLink (may be empty) when it is a tyre entry, in one transaction: everything is
// written or nothing. previousFarmTankId is the farm tank the stored entry named (empty: none), so
// that moving a refuel off a farm tank counts as touching it. Store errors and those of
// writeTireLink pass on; entry may then hold an id that was never committed.
TKXEntryWriteResult SaveEntryWithLinks(TKXStore& store, TKXRepo& repo, TKXEntry& entry,
                                       const QString& previousFarmTankId,
                                       const TKXTireLinkWriter& writeTireLink);

// Deletes the entry and its farm withdrawal in one transaction; nothing for an unknown id. Store
// errors pass on, and then both stay.
TKXEntryWriteResult DeleteEntryWithLinks(TKXStore& store, TKXRepo& repo, const QString& entryId);

} // namespace kx
