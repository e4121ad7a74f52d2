#pragma once
// Tyre reads beyond the repository's lists: the costs linked to a set and the event an entry made.
// Each raises what the store raises.

#include "core/Model.h"
#include "core/Money.h"
#include "core/Repo.h"

#include <QString>
#include <optional>

namespace kx {

// The sum of the amounts of the live entries that live events of the tyre set link to.
Currency LinkedTireEntryTotal(TKXStore& store, const QString& tireSetId);
// The newest live tyre event that links to the entry (newest date, then the later created); none
// without one.
std::optional<TKXTireEvent> NewestTireEventLinking(TKXRepo& repo, const QString& entryId);

} // namespace kx
