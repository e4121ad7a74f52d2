#include "core/SyncLedger.h"

#include "core/Migrate.h"
#include "core/Store.h"
#include "core/SyncLocal.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

using namespace kx;

// Which never-sent, deleted parents go out with a push: those a row that reaches other devices names.
TEST(SyncLedger, UnsentNamedParentsAreTheOnesARowThatGoesOutNames) {
    const char* const vehicle =
        "INSERT INTO vehicle (id, vehicle_type_id, name, deleted, created_at, updated_at) "
        "VALUES ('v1', 'vt.car', 'Golf', 1, 'x', 'x')";
    const char* const entry = "INSERT INTO entry (id, vehicle_id, kind, date, created_at, updated_at) "
                              "VALUES ('e1', 'v1', 0, '2025-01-01', 'x', 'x')";
    const char* const entryGone = "UPDATE entry SET deleted = 1";
    const char* const entryPending = "INSERT INTO sync_outbox (seq, tbl, id) VALUES (1, 'entry', 'e1')";
    const struct {
        const char* Name;
        std::vector<const char*> Statements;
        int64_t M;
        QStringList Expected;
    } cases[] = {
        {"pending live entry", {vehicle, entry, entryPending}, 1, {"vehicle:v1"}},
        {"pending entry deleted too", {vehicle, entry, entryGone, entryPending}, 1, {}},
        {"change recorded after the push began", {vehicle, entry, entryPending}, 0, {}},
        {"entry sent before",
         {vehicle, entry, "INSERT INTO sync_row VALUES ('entry', 'e1', 'h', 'd')"},
         0,
         {"vehicle:v1"}},
        {"vehicle sent before",
         {vehicle, entry, entryPending, "INSERT INTO sync_row VALUES ('vehicle', 'v1', 'h', 'd')"},
         1,
         {}},
        {"fuel line of a deleted entry",
         {vehicle, entry, entryGone, "INSERT INTO entry_fuel (entry_id) VALUES ('e1')",
          "INSERT INTO sync_outbox (seq, tbl, id) VALUES (1, 'entry_fuel', 'e1')"},
         1,
         {"entry:e1", "vehicle:v1"}},
        {"receipt of a deleted contact",
         {"INSERT INTO contact (id, name, deleted, created_at, updated_at) VALUES ('c1', 'H', 1, 'x', 'x')",
          "INSERT INTO attachment (id, owner_type, owner_id, file_name, created_at, updated_at) "
          "VALUES ('a1', 4, 'c1', 'a.pdf', 'x', 'x')",
          "INSERT INTO sync_outbox (seq, tbl, id) VALUES (1, 'attachment', 'a1')"},
         1,
         {"contact:c1"}},
        {"receipt of a vehicle with a contact's id",
         {"INSERT INTO contact (id, name, deleted, created_at, updated_at) VALUES ('c1', 'H', 1, 'x', 'x')",
          "INSERT INTO attachment (id, owner_type, owner_id, file_name, created_at, updated_at) "
          "VALUES ('a1', 0, 'c1', 'a.pdf', 'x', 'x')",
          "INSERT INTO sync_outbox (seq, tbl, id) VALUES (1, 'attachment', 'a1')"},
         1,
         {}},
        {"own and built-in categories",
         {"INSERT INTO catalog_item (id, catalog, name_de, is_system, deleted, created_at, updated_at) "
          "VALUES ('own', 'cost', 'Eigen', 0, 1, 'x', 'x'), ('sys', 'cost', 'System', 1, 1, 'x', 'x')",
          "INSERT INTO vehicle (id, vehicle_type_id, name, created_at, updated_at) VALUES ('v1', 'vt.car', "
          "'G', "
          "'x', 'x')",
          "INSERT INTO entry (id, vehicle_id, kind, date, category_id, created_at, updated_at) "
          "VALUES ('e1', 'v1', 0, '2025-01-01', 'own', 'x', 'x'), ('e2', 'v1', 0, '2025-01-01', 'sys', 'x', "
          "'x')",
          "INSERT INTO sync_outbox (tbl, id) VALUES ('entry', 'e1'), ('entry', 'e2')"},
         2,
         {"catalog_item:own"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        test::TTempStore db;
        MigrateSchema(db.Store());
        for (const char* statement : row.Statements)
            db.Store().Exec(statement);
        QStringList parents;
        for (const TKXOutboxKey& key : TKXSyncLedger(db.Store()).UnsentNamedParents(row.M))
            parents << SyncTables().at(static_cast<size_t>(key.Table)).Name + ":" + key.Id;
        parents.sort();
        EXPECT_EQ(parents, row.Expected);
    }
}
