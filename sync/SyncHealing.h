#pragma once
// Whether this device can replace a damaged object another device named in its record: it holds every
// row the object held. A pure decision, tested by a table of its cases.

#include "sync/SyncNumberRanges.h"

#include <QString>
#include <cstdint>
#include <map>

namespace kx {

// What this device knows of itself when another device names a damaged object. A value; any thread.
struct TKXHealFacts {
    QString Self;            // this device's id
    int64_t OwnSeq = 0;      // the last package number it took
    TKXNumberRanges GivenUp; // its numbers it took and never wrote
    // The highest package applied of each device (its own: its counter) and the numbers below it still
    // awaited (its own too, after a restore).
    std::map<QString, int64_t> Marks;
    std::map<QString, TKXNumberRanges> Awaited;
};

// Whether this device holds the rows of the damaged object: of a package "pk/<device>/<number>.kxp",
// when it wrote that number (and did not give it up) or applied it and does not await it; of a snapshot
// ("snap/…"), when it awaits nothing, so a snapshot of its own holds at least what it can. Never for
// anything else.
bool CanHeal(const QString& object, const TKXHealFacts& facts);

} // namespace kx
