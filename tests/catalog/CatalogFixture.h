#pragma once
// A migrated, synced database with a catalog service, plus a small catalog of own items for tests.

#include "catalog/Catalog.h"
#include "core/Migrate.h"
#include "core/Store.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <vector>

namespace kx::test {

class TCatalogDb {
public:
    TCatalogDb() : FCatalog(FDb.Store()) {
        MigrateSchema(FDb.Store());
        FCatalog.SyncSystemCatalog(/*force=*/false);
    }

    TKXStore& Store() { return FDb.Store(); }
    TKXCatalog& Catalog() { return FCatalog; }

    // A catalog "t" without built-in items, so that a test sees only the items it made.
    void AddTestCatalog() {
        Store().Exec("INSERT INTO catalog (key, name_de, name_en, hierarchical, sort) "
                     "VALUES ('t', 'Test', 'Test', 1, 999)");
    }

    // An own item of catalog "t" with a fixed id, parent, sort and applies_to.
    void AddItem(const QString& id, const QString& name, const QString& parent = {}, int sort = 0,
                 const QString& appliesTo = {}) {
        Store().Exec("INSERT INTO catalog_item (id, catalog, parent_id, name_de, name_en, applies_to, sort, "
                     "is_system, created_at, updated_at) VALUES (:id, 't', :p, :de, :en, :ap, :s, 0, "
                     "'2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z')",
                     {id, parent.isEmpty() ? TKXValue() : TKXValue(parent), name, name + " (en)",
                      appliesTo.isEmpty() ? TKXValue() : TKXValue(appliesTo), sort});
    }

    void AddVehicle(const QString& id, const QString& typeKey) {
        Store().Exec("INSERT INTO vehicle (id, vehicle_type_id, name, created_at, updated_at) "
                     "VALUES (:i, :t, 'Testfahrzeug', '2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z')",
                     {id, typeKey});
    }

    QStringList Ids(const QString& catalog, const QString& type = {}, const QString& vehicle = {},
                    bool includeHidden = false) {
        QStringList ids;
        for (const TKXCatalogItem& item : FCatalog.Items(catalog, type, vehicle, includeHidden, false))
            ids << item.Id;
        return ids;
    }

private:
    TTempStore FDb;
    TKXCatalog FCatalog;
};

} // namespace kx::test
