/*
 * Judges a damaged object by its name: a snapshot by the awaited sets alone, a package by its
 * device and number against the own counter or that device's mark.
 */
#include "sync/SyncHealing.h"

#include "sync/SyncEngine.h"

#include <algorithm>

namespace kx {

namespace {

bool AwaitsAnything(const TKXHealFacts& facts) {
    return std::any_of(facts.Awaited.begin(), facts.Awaited.end(),
                       [](const auto& entry) { return !entry.second.Empty(); });
}

bool Awaits(const TKXHealFacts& facts, const QString& device, int64_t number) {
    const auto awaited = facts.Awaited.find(device);
    return awaited != facts.Awaited.end() && awaited->second.Contains(number);
}

} // namespace

bool CanHeal(const QString& object, const TKXHealFacts& facts) {
    if (object.startsWith(QLatin1String("snap/")))
        return !AwaitsAnything(facts);
    QString device;
    int64_t number = 0;
    if (!TKXSyncEngine::ParsePackageName(object, device, number) || Awaits(facts, device, number))
        return false;
    if (device == facts.Self)
        return number <= facts.OwnSeq && !facts.GivenUp.Contains(number);
    const auto mark = facts.Marks.find(device);
    // The mark alone would be too generous, so awaited numbers were refused above: with mark 9 and
    // 7 awaited, 8 passes, 7 and 10 fail.
    return mark != facts.Marks.end() && mark->second >= number;
}

} // namespace kx
