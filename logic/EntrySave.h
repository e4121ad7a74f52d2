#pragma once
// Saving and deleting an entry together with the records that hang on it: a refuel's farm-tank
// withdrawal and a tyre entry's tyre link, all in one transaction that announces its change.

#include "core/Model.h"
#include "logic/Tires.h"

#include <QString>

namespace kx {

class TKXApp;
class TKXRepo;

// The tyre link of a tyre entry as its editor holds it: the set the entry is linked to, the kind of
// the linking event and the event it was read with. A value.
struct TKXEntryTireLink {
    bool Loaded = false; // read with LoadEntryTireLink; a link never read leaves the stored one alone
    QString SetId;       // empty: not linked (cost only)
    int Kind = tekOther; // the kind of the linking event; tekOther: cost only
    QString EventId;     // the linking event; empty: none
};

// What a save or a delete touched beyond the entries.
struct TKXEntryWriteResult {
    bool FarmTankTouched = false;
};

// The link of the stored entry, Loaded set: the set, kind and id of the newest live event linked to
// it; not linked for an empty id or an entry without such an event. Repository errors pass on.
TKXEntryTireLink LoadEntryTireLink(TKXRepo& repo, const QString& entryId);

// Writes link for the saved entry: a chosen set of a tyre entry gets (or keeps) the linking event with
// the entry's date and reading, through the tyre event rule; without a set the event is deleted (cost
// only) or loses its link. A linking event deleted meanwhile counts as none. Nothing when link was
// never loaded or the entry has no id. Updates link.EventId. Repository errors pass on; run it inside
// the entry's transaction (SaveEntryWithLinks does).
void WriteEntryTireLink(TKXRepo& repo, TKXEntryTireLink& link, const TKXEntry& entry);

// Saves entry (a new one gets its id) with its farm withdrawal when it is a refuel, and with tireLink
// when it is a tyre entry, in one transaction: everything is written or nothing. Then announces
// chEntries, and chFarmTank when a farm tank was touched. previousFarmTankId is the farm tank the
// stored entry named (empty: none), so that moving a refuel off a farm tank counts as touching it.
// The tyre link is written as WriteEntryTireLink says; tireLink.EventId follows only a committed save.
// Store errors pass on, and then nothing is announced; entry may then hold an id that was never
// committed.
TKXEntryWriteResult SaveEntryWithLinks(TKXApp& app, TKXEntry& entry, const QString& previousFarmTankId,
                                       TKXEntryTireLink& tireLink);

// Deletes the entry and its farm withdrawal in one transaction, then announces chEntries (and
// chFarmTank when it had a withdrawal); nothing is written for an unknown id. Store errors pass on,
// and then both stay and nothing is announced.
TKXEntryWriteResult DeleteEntryWithLinks(TKXApp& app, const QString& entryId);

} // namespace kx
