#pragma once
// What the settings page tells about the data store: its file, its schema version and how many live
// records of each kind it holds.

#include "core/Store.h"

#include <QString>

namespace kx {

class TKXRepo;

// The store's file and schema version, and its live (not deleted) rows of the kinds the user keeps;
// value type.
struct TKXStoreFacts {
    QString FileName;
    int SchemaVersion = 0;
    int64_t Vehicles = 0;
    int64_t Entries = 0;
    int64_t FarmTanks = 0;
    int64_t OwnCatalogItems = 0; // catalog items the user added (not built in)
};

// Reads them under one hold of the store's lock, so they describe one state. Raises what the store
// raises. Any thread.
TKXStoreFacts LoadStoreFacts(TKXStore& store);
// The same on the repository's store.
TKXStoreFacts LoadStoreFacts(TKXRepo& repo);

} // namespace kx
