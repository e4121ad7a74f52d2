#pragma once
// A run of entries written inside the caller's transaction, for writers that save many entries before
// the records that go with them (the sample data saves a vehicle's refuels before their farm tank
// withdrawals).

#include "core/Model.h"
#include "core/Repo.h"

#include <span>

namespace kx {

// TKXRepo::SaveEntryInTransaction for many entries, in their order, with the statements prepared once
// for all: inside the transaction this thread holds on the repository's store (its commit or rollback
// stays with the caller), else in one of its own, all or nothing.
void SaveEntriesInTransaction(TKXRepo& repo, std::span<TKXEntry> entries);

} // namespace kx
