#include "core/SyncLocal.h"
#include "core/Migrate.h"
#include "core/Store.h"
#include "tests/support/TestSupport.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace kx;

namespace {

const QString KCondition = "NOT EXISTS (SELECT 1 FROM sync_flag WHERE key = 'applying') AND EXISTS (SELECT 1 "
                           "FROM settings WHERE key = 'sync.enabled' AND value = '1')";

struct SyncTriggerFixture : ::testing::Test {
    void SetUp() override {
        MigrateSchema(Store);
        Store.Exec("INSERT INTO vehicle (id, vehicle_type_id, name, created_at, updated_at) "
                   "VALUES ('v1', 'vt.car', 'Golf', 'x', 'x')");
        Store.Exec("INSERT INTO entry (id, vehicle_id, kind, date, created_at, updated_at) "
                   "VALUES ('e1', 'v1', 0, '2025-01-01', 'x', 'x')");
    }
    void EnableSync(const char* value) {
        Store.Exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('sync.enabled', :v)", {value});
    }
    QStringList Outbox() {
        QStringList rows;
        auto query = Store.NewQuery("SELECT tbl || ':' || id FROM sync_outbox ORDER BY seq");
        for (query->Open(); !query->Eof(); query->Next())
            rows << query->Str(0);
        return rows;
    }

    test::TTempStore Db;
    TKXStore& Store = Db.Store();
};

} // namespace

TEST(SyncLocal, TableListAndLookup) {
    const auto& tables = SyncTables();
    ASSERT_EQ(tables.size(), size_t(KSyncTableCount));
    struct TCase {
        const char* Name;
        int Index;
    } const cases[] = {{"catalog_item", 0}, {"VEHICLE", 4},     {"Entry_Fuel", 9}, {"favorite_station", 18},
                       {"meta", -1},        {"settings", -1},   {"catalog", -1},   {"", -1},
                       {"vehicle ", -1},    {"sync_outbox", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(SyncTableIndex(c.Name), c.Index);
    }
    // Every data table except the three configuration tables is synchronised.
    QSet<QString> expected;
    for (const QString& t : DataTables())
        expected.insert(t);
    expected -= QSet<QString>{"meta", "settings", "catalog"};
    QSet<QString> synced;
    for (const auto& t : tables)
        synced.insert(t.Name);
    EXPECT_EQ(synced, expected);
    EXPECT_EQ(tables[9].KeyCol, "entry_id");
    EXPECT_EQ(tables[11].KeyCol, "entry_id");
    EXPECT_EQ(tables[17].DemoWhere,
              "(owner_id IN (SELECT id FROM temp.sync_demo) OR owner_id IN (SELECT id FROM "
              "entry WHERE vehicle_id IN (SELECT id FROM temp.sync_demo)))");
}

TEST(SyncLocal, TriggerStatementTexts) {
    const std::vector<QString> statements = SyncTriggerStatements();
    ASSERT_EQ(statements.size(), 57u);
    EXPECT_EQ(statements[0],
              "CREATE TRIGGER IF NOT EXISTS trg_sync_catalog_item_ins AFTER INSERT ON catalog_item "
              "WHEN NEW.is_system = 0 AND " +
                  KCondition +
                  " BEGIN INSERT INTO sync_outbox (tbl, id) VALUES ('catalog_item', NEW.id); END");
    EXPECT_EQ(statements[2],
              "CREATE TRIGGER IF NOT EXISTS trg_sync_catalog_item_del AFTER DELETE ON catalog_item "
              "WHEN OLD.is_system = 0 AND " +
                  KCondition +
                  " BEGIN INSERT INTO sync_outbox (tbl, id) VALUES ('catalog_item', OLD.id); END");
    EXPECT_EQ(statements[4 * 3 + 1],
              "CREATE TRIGGER IF NOT EXISTS trg_sync_vehicle_upd AFTER UPDATE ON vehicle WHEN " + KCondition +
                  " BEGIN INSERT INTO sync_outbox (tbl, id) VALUES ('vehicle', NEW.id); END");
    EXPECT_EQ(statements[9 * 3 + 2],
              "CREATE TRIGGER IF NOT EXISTS trg_sync_entry_fuel_del AFTER DELETE ON entry_fuel WHEN " +
                  KCondition +
                  " BEGIN INSERT INTO sync_outbox (tbl, id) VALUES ('entry_fuel', OLD.entry_id); END");
    EXPECT_TRUE(statements.back().startsWith("CREATE TRIGGER IF NOT EXISTS trg_sync_favorite_station_del "));
}

TEST_F(SyncTriggerFixture, NothingIsRecordedUnlessSyncIsEnabled) {
    for (const char* value : {"", "0", "true", "1 "}) {
        SCOPED_TRACE(value);
        EnableSync(value);
        Store.Exec("UPDATE vehicle SET name = name || '!' WHERE id = 'v1'");
    }
    EXPECT_TRUE(Outbox().isEmpty());
}

TEST_F(SyncTriggerFixture, InsertUpdateDeleteEachRecordOneRow) {
    EnableSync("1");
    Store.Exec("INSERT INTO entry_fuel (entry_id, quantity) VALUES ('e1', 40)");
    Store.Exec("UPDATE entry_fuel SET quantity = 41 WHERE entry_id = 'e1'");
    Store.Exec("DELETE FROM entry_fuel WHERE entry_id = 'e1'");
    Store.Exec("INSERT INTO contact (id, name, created_at, updated_at) VALUES ('c1', 'Werkstatt', 'x', 'x')");
    Store.Exec("UPDATE vehicle SET name = 'Polo' WHERE id = 'v1'");
    EXPECT_EQ(Outbox(),
              (QStringList{"entry_fuel:e1", "entry_fuel:e1", "entry_fuel:e1", "contact:c1", "vehicle:v1"}));
}

TEST_F(SyncTriggerFixture, ApplyingReceivedDataIsNotRecorded) {
    EnableSync("1");
    RunInTransaction(Store, [&] {
        Store.Exec("INSERT INTO sync_flag (key, value) VALUES ('applying', '1')");
        Store.Exec("UPDATE vehicle SET name = 'Polo' WHERE id = 'v1'");
        Store.Exec("DELETE FROM sync_flag WHERE key = 'applying'");
    });
    EXPECT_TRUE(Outbox().isEmpty());
}

TEST_F(SyncTriggerFixture, OnlyOwnCatalogItemsAreRecorded) {
    EnableSync("1");
    const char* insert = "INSERT INTO catalog_item (id, catalog, name_de, is_system, created_at, updated_at) "
                         "VALUES (:id, 'energy', 'X', :sys, 'x', 'x')";
    Store.Exec(insert, {"energy.diesel", 1});
    Store.Exec(insert, {"own-1", 0});
    Store.Exec("UPDATE catalog_item SET name_de = 'Y'");
    Store.Exec("DELETE FROM catalog_item");
    EXPECT_EQ(Outbox(), (QStringList{"catalog_item:own-1", "catalog_item:own-1", "catalog_item:own-1"}));
}

TEST_F(SyncTriggerFixture, RolledBackChangeLeavesNoOutboxRow) {
    EnableSync("1");
    Store.StartTransaction();
    Store.Exec("UPDATE vehicle SET name = 'Polo' WHERE id = 'v1'");
    Store.Rollback();
    EXPECT_TRUE(Outbox().isEmpty());
}
