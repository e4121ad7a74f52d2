#pragma once
// What the settings page tells about the data store: how many live records of each kind it holds.

#include "core/Store.h"

namespace kx {

// Live (not deleted) rows of the kinds the user keeps; value type.
struct TKXStoreFacts {
    int64_t Vehicles = 0;
    int64_t Entries = 0;
    int64_t FarmTanks = 0;
    int64_t OwnCatalogItems = 0; // catalog items the user added (not built in)
};

// Counts them under one hold of the store's lock, so they describe one state. Raises what the store
// raises. Any thread.
TKXStoreFacts LoadStoreFacts(TKXStore& store);

} // namespace kx
