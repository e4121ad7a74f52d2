/*
 * Turns a snapshot's meta into per-device number sets and decides from them which snapshots are
 * redundant. Two readings of the same facts run through the code: MayHoldOf is the upper bound,
 * HeldOf the proven one, and they differ only while LacksKnown is false. Removal sets the upper
 * bound of a candidate against the proven holdings of the others, so doubt keeps a snapshot.
 * SnapshotsToRemove relies on the order RankSnapshots leaves and does not sort itself.
 */
#include "sync/SyncSnapshotFacts.h"

#include "sync/SyncDeviceRecord.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace kx::syncengine {

namespace {

QJsonObject SnapshotMetaObject(const TKXSyncContainer& snapshot, const QString& key) {
    return QJsonDocument::fromJson(snapshot.MetaValue(key).toUtf8()).object();
}

} // namespace

TKXNumberRanges TKXSnapshotFacts::HeldOf(const QString& device) const {
    return LacksKnown ? MayHoldOf(device) : TKXNumberRanges{};
}

TKXNumberRanges TKXSnapshotFacts::MayHoldOf(const QString& device) const {
    const auto covered = Covers.find(device);
    if (covered == Covers.end())
        return {};
    // Covered up to 5 with 3 lacking gives 1, 2, 4 and 5, which adds 4 to Weight.
    TKXNumberRanges held = TKXNumberRanges::Span(1, covered->second);
    if (const auto lacks = Lacks.find(device); LacksKnown && lacks != Lacks.end())
        held.Remove(lacks->second);
    return held;
}

// A number above the covered mark is not reported unless Lacks names it, so the caller has to
// check Covers for that.
bool TKXSnapshotFacts::MayLack(const QString& device, int64_t number) const {
    if (!LacksKnown)
        return true;
    const auto lacks = Lacks.find(device);
    return lacks != Lacks.end() && lacks->second.Contains(number);
}

int64_t TKXSnapshotFacts::Weight() const {
    int64_t weight = 0;
    for (const auto& entry : Covers)
        weight += MayHoldOf(entry.first).Count();
    return weight;
}

void RankSnapshots(std::vector<TKXListedSnapshot>& snapshots) {
    std::stable_sort(snapshots.begin(), snapshots.end(),
                     [](const TKXListedSnapshot& a, const TKXListedSnapshot& b) {
                         // -1 sorts below even a readable snapshot that holds nothing, whose
                         // weight is 0.
                         const int64_t weightA = a.Facts ? a.Facts->Weight() : -1;
                         const int64_t weightB = b.Facts ? b.Facts->Weight() : -1;
                         return weightA != weightB ? weightA < weightB : a.Name < b.Name;
                     });
}

TKXSnapshotFacts SnapshotFactsOf(const TKXSyncContainer& snapshot) {
    TKXSnapshotFacts facts;
    facts.Covers = MarksOf(SnapshotMetaObject(snapshot, QStringLiteral("covers")));
    // Tested on the raw text, because "{}" says that nothing is lacking while an empty value says
    // nothing at all; both parse to an empty object.
    facts.LacksKnown = !snapshot.MetaValue(QStringLiteral("awaited")).isEmpty();
    facts.Lacks = RangesOf(SnapshotMetaObject(snapshot, QStringLiteral("awaited")));
    return facts;
}

std::vector<QString> SnapshotsToRemove(const std::vector<TKXListedSnapshot>& snapshots, int keep,
                                       const std::map<QString, TKXNumberRanges>& listed) {
    std::vector<const TKXListedSnapshot*> readable;
    for (const TKXListedSnapshot& snapshot : snapshots)
        if (snapshot.Facts)
            readable.push_back(&snapshot);
    // At least one readable snapshot stays even for a keep of 0 or less. The early return below
    // also keeps the unsigned size() - kept from wrapping.
    const size_t kept = static_cast<size_t>(std::max(keep, 1));
    if (readable.size() <= kept)
        return {};
    // What the snapshots that stay hold, from the newest down: a candidate that stays holds for the
    // older ones too.
    std::map<QString, TKXNumberRanges> held = listed;
    const auto holdAlso = [&held](const TKXSnapshotFacts& facts) {
        for (const auto& [device, covered] : facts.Covers)
            held[device].Add(facts.HeldOf(device));
    };
    for (size_t i = readable.size() - kept; i < readable.size(); ++i)
        holdAlso(*readable[i]->Facts);
    std::vector<QString> removed;
    // Runs from the best candidate down, since each one that stays can make weaker ones redundant.
    // With keep 1 and nothing listed, let the best cover 1 to 6 without 4: a candidate with 1 to 5
    // stays for its 4, then one with 1 to 3 goes.
    for (size_t i = readable.size() - kept; i-- > 0;) {
        const TKXSnapshotFacts& facts = *readable[i]->Facts;
        const bool heldElsewhere =
            std::all_of(facts.Covers.begin(), facts.Covers.end(), [&](const auto& entry) {
                TKXNumberRanges own = facts.MayHoldOf(entry.first);
                const auto other = held.find(entry.first);
                if (other != held.end())
                    own.Remove(other->second);
                return own.Empty();
            });
        if (heldElsewhere)
            removed.push_back(readable[i]->Name);
        else
            holdAlso(facts);
    }
    return removed;
}

} // namespace kx::syncengine
