#pragma once
// What a snapshot holds, read from its meta, and which old snapshots compaction may remove: a snapshot
// goes only once the newer ones that stay, or the packages still listed, hold every number it holds.

#include "core/SyncContainerRows.h"
#include "sync/SyncNumberRanges.h"

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace kx::syncengine {

// The highest package number of each device a snapshot covers and the numbers at or below that its
// maker still awaited, whose rows it therefore lacks. A value; any thread.
struct TKXSnapshotFacts {
    std::map<QString, int64_t> Covers;
    std::map<QString, TKXNumberRanges> Lacks;
    // A snapshot of a program that did not say what it lacked proves nothing of any number.
    bool LacksKnown = false;

    // The numbers of device whose rows it holds (or later versions of them); none where it does not
    // say what it lacks.
    TKXNumberRanges HeldOf(const QString& device) const;
    // The numbers of device it may hold rows of: everything it covers unless it says it lacks it.
    TKXNumberRanges MayHoldOf(const QString& device) const;
    // Whether a device that starts from it could miss that package's rows: it lacks the number, or does
    // not say what it lacks.
    bool MayLack(const QString& device, int64_t number) const;
    // How much it holds: the package numbers it may hold, summed over the devices. One that holds at
    // least as much of every device as another weighs at least as much, whatever its name says.
    int64_t Weight() const;
};
// The facts of a snapshot's meta ("covers", "awaited"); numbers outside the range of package numbers
// count as none.
TKXSnapshotFacts SnapshotFactsOf(const TKXSyncContainer& snapshot);

// One snapshot in the store, oldest first: its facts, or none where it cannot be read (then it proves
// nothing and stays).
struct TKXListedSnapshot {
    QString Name;
    std::optional<TKXSnapshotFacts> Facts;
};
// Orders the snapshots as compaction and readers take them, the best last: by what they hold (Weight),
// then by name; those that cannot be read first. A snapshot's name carries its writer's clock, which may
// run ahead or behind: it only breaks ties.
void RankSnapshots(std::vector<TKXListedSnapshot>& snapshots);
// The snapshots compaction removes (snapshots ranked by RankSnapshots): of the readable ones, all but the newest keep are candidates; a
// candidate goes only when every number it may hold is held by a newer snapshot that stays or is listed
// as a package (listed: each device's package numbers). Unreadable snapshots stay and never count as
// holding anything.
std::vector<QString> SnapshotsToRemove(const std::vector<TKXListedSnapshot>& snapshots, int keep,
                                       const std::map<QString, TKXNumberRanges>& listed);

} // namespace kx::syncengine
