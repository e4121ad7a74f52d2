// The meta of snapshots ("covers", "awaited") as any writer of the store may leave it: the facts read
// stay in the range of package numbers, what a snapshot holds lies within what it covers, and the choice
// of old snapshots to remove never takes one of the newest kept or one that alone holds a number.
#include "fuzz/FuzzSupport.h"
#include "sync/SyncSnapshotFacts.h"

#include <QStringList>

using namespace kx;
using namespace kx::syncengine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Up to three snapshots, their meta texts apart by a line feed: covers, awaited, covers, awaited …
    const QStringList parts = fuzz::Text(data, size).split(QLatin1Char('\n'));
    std::vector<TKXListedSnapshot> snapshots;
    for (qsizetype i = 0; i + 1 < parts.size() && snapshots.size() < 3; i += 2) {
        TKXSyncContainer snapshot;
        snapshot.SetMeta(QStringLiteral("covers"), parts[i]);
        snapshot.SetMeta(QStringLiteral("awaited"), parts[i + 1]);
        const TKXSnapshotFacts facts = SnapshotFactsOf(snapshot);
        for (const auto& [device, covered] : facts.Covers) {
            fuzz::Check(covered >= 0 && covered <= TKXNumberRanges::KMaxNumber, "a cover out of range");
            const TKXNumberRanges held = facts.HeldOf(device);
            fuzz::Check(held.Empty() || held.Ranges().rbegin()->second <= covered, "holds beyond its cover");
        }
        snapshots.push_back({QString::number(snapshots.size()), facts});
    }
    const std::vector<QString> removed = SnapshotsToRemove(snapshots, 1, {});
    for (const QString& name : removed)
        fuzz::Check(!snapshots.empty() && name != snapshots.back().Name, "the newest snapshot removed");
    fuzz::Check(removed.size() + 1 <= std::max<size_t>(snapshots.size(), 1), "more removed than there are");
    return 0;
}
