/*
 * Gathers the store's file name, schema version and row counts into one value, each count from its
 * own SQL query; the repository overload only passes its store on.
 */
#include "core/StoreFacts.h"

#include "core/Migrate.h"
#include "core/Repo.h"

namespace kx {

TKXStoreFacts LoadStoreFacts(TKXStore& store) {
    // Declared first, so it is held across the separate reads below until the return.
    const TKXStoreLock lock(store);
    TKXStoreFacts facts;
    facts.FileName = store.FileName();
    facts.SchemaVersion = SchemaVersion(store);
    facts.Vehicles = store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM vehicle WHERE deleted = 0"), {}, 0);
    facts.Entries = store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM entry WHERE deleted = 0"), {}, 0);
    facts.FarmTanks =
        store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM farm_tank WHERE deleted = 0"), {}, 0);
    facts.OwnCatalogItems = store.ScalarInt(
        QStringLiteral("SELECT COUNT(*) FROM catalog_item WHERE deleted = 0 AND is_system = 0"), {}, 0);
    return facts;
}

TKXStoreFacts LoadStoreFacts(TKXRepo& repo) {
    return LoadStoreFacts(repo.Store());
}

} // namespace kx
