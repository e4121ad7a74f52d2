/*
 * Tests how the built-in items are written into the store and kept in step with it. A plain sync
 * compares the stored catalog_version and stops early when it matches; a forced one goes through
 * the items again, repairs those that differ and retires those no longer produced. Tests of a
 * first run start from a bare migrated TTempStore, the others from a TCatalogDb whose built-in
 * items are already there. The Last... counters describe the latest run, so they are read before
 * the next sync.
 */
#include "catalog/Catalog.h"
#include "catalog/CatalogData.h"
#include "core/Migrate.h"
#include "tests/catalog/CatalogFixture.h"

#include <gtest/gtest.h>

using namespace kx;
using kx::test::TCatalogDb;

namespace {

// Counts the calls that AddSystemItems makes to its callback. The lambda takes any arguments and
// ignores them, so it keeps compiling when the item fields change.
int ProducedCount() {
    int count = 0;
    AddSystemItems([&](auto&&...) { ++count; });
    return count;
}

int64_t Count(TKXStore& store, const QString& sql) {
    return store.ScalarInt(sql, {}, -1);
}

} // namespace

TEST(CatalogSync, FirstRunWritesEverythingAndLaterRunsChangeNothing) {
    // TCatalogDb already holds the built-in items, so the counts of a first run need a store with
    // nothing but the schema.
    test::TTempStore db;
    MigrateSchema(db.Store());
    TKXCatalog catalog(db.Store());
    const int produced = ProducedCount();

    catalog.SyncSystemCatalog(false);
    EXPECT_TRUE(catalog.LastSyncRan());
    EXPECT_EQ(catalog.LastInserted(), produced);
    // The comparison above would hold for a set of any size. This fixed total catches items lost
    // or added by accident and has to be changed together with the built-in set.
    EXPECT_EQ(produced, 1014);
    // The per-catalog figures of the built-in set add up to 671 top-level items and 343 children.
    EXPECT_EQ(Count(db.Store(), "SELECT COUNT(*) FROM catalog_item WHERE parent_id IS NULL"), 671);
    EXPECT_EQ(Count(db.Store(), "SELECT COUNT(*) FROM catalog_item WHERE parent_id IS NOT NULL"), 343);
    EXPECT_EQ(catalog.LastUpdated(), 0);
    EXPECT_EQ(catalog.LastRemoved(), 0);
    EXPECT_EQ(Count(db.Store(), "SELECT COUNT(*) FROM catalog_item WHERE is_system = 1 AND deleted = 0"),
              produced);
    EXPECT_EQ(Count(db.Store(), "SELECT COUNT(*) FROM catalog"), 16);
    EXPECT_EQ(db.Store().GetMeta("catalog_version", ""), "2");

    // The stored version matches now, so the unforced run ends early and still sets its counters
    // back to 0.
    catalog.SyncSystemCatalog(false);
    EXPECT_FALSE(catalog.LastSyncRan());
    EXPECT_EQ(catalog.LastInserted(), 0);

    // The newest time stamp shows that the forced run compares first and leaves equal rows
    // unwritten; rewriting them would move updated_at.
    const QString stamp = db.Store().ScalarStr("SELECT MAX(updated_at) FROM catalog_item", {}, "");
    catalog.SyncSystemCatalog(/*force=*/true);
    EXPECT_TRUE(catalog.LastSyncRan());
    EXPECT_EQ(catalog.LastInserted() + catalog.LastUpdated() + catalog.LastRemoved(), 0);
    EXPECT_EQ(db.Store().ScalarStr("SELECT MAX(updated_at) FROM catalog_item", {}, ""), stamp);
}

TEST(CatalogSync, StoresBuiltInItemsInTheirStoredForm) {
    TCatalogDb db;
    auto row =
        db.Store().NewQuery("SELECT id, system_key, is_system, parent_id, color, applies_to, defaults, "
                            "icon, sort FROM catalog_item WHERE id = :i");
    struct TCase {
        const char* Key;
        const char* Parent; // "" = NULL
        long long Color;    // 0 = NULL
        // As with Parent, "" stands for NULL.
        const char* Defaults;
        const char* Icon;
        int Sort;
    };
    // Colors are stored opaque, with FF in front of the six hex digits: #2E86DE becomes 0xFF2E86DE
    // = 4281239262. That exceeds a signed 32-bit integer, hence the 64-bit field.
    const TCase cases[] = {
        {"vg.car", "", 4281239262LL, "", "car", 10},
        {"vg.other", "", 0xFF95A5A6LL, "", "boat", 70},
        {"vt.escooter", "vg.twowheel", 0,
         R"({"group":"twowheel","eg":"","counter":"km","energy":"electric","plate":"insurance"})", "bike",
         10},
        {"vt.other", "vg.other", 0,
         R"({"group":"other","eg":"","counter":"h","energy":"none","plate":"none"})", "boat", 20},
        {"energy.cng", "", 0, R"({"unit":"kg"})", "tank", 70},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Key);
        row->Bind(0, c.Key);
        row->Open();
        // Ends the test when a key is missing, because the column checks below need a row.
        ASSERT_FALSE(row->Eof());
        EXPECT_EQ(row->Str(1), c.Key);
        EXPECT_EQ(row->Int(2), 1);
        // A NULL reads back as empty text or 0, so the value checks alone could not tell it from a
        // stored empty value. IsNull is therefore checked as well.
        EXPECT_EQ(row->IsNull(3), QString(c.Parent).isEmpty());
        EXPECT_EQ(row->Str(3), c.Parent);
        EXPECT_EQ(row->IsNull(4), c.Color == 0);
        EXPECT_EQ(row->Int(4), c.Color);
        EXPECT_EQ(row->IsNull(6), QString(c.Defaults).isEmpty());
        EXPECT_EQ(row->Str(6), c.Defaults);
        EXPECT_EQ(row->Str(7), c.Icon);
        EXPECT_EQ(row->Int(8), c.Sort);
        // The prepared query is reused, so it is closed before the next key is bound.
        row->Close();
    }
}

TEST(CatalogSync, ChangedOrDeletedBuiltInRowsAreSetBack) {
    TCatalogDb db;
    db.Store().Exec("UPDATE catalog_item SET name_de = 'Auto', sort = 99 WHERE id = 'vt.car'");
    db.Store().Exec("UPDATE catalog_item SET deleted = 1 WHERE id = 'energy.lng'");
    db.Store().Exec("UPDATE catalog_item SET color = NULL WHERE id = 'vg.agri'");
    db.Store().Exec("DELETE FROM catalog WHERE key = 'make'");

    // The stored version still matches, so only a forced run looks at the rows.
    db.Catalog().SyncSystemCatalog(/*force=*/true);
    // Counts item rows, not columns: vt.car has two changes but counts once, next to energy.lng
    // and vg.agri. The recreated "make" row belongs to the catalog table and does not show in
    // LastInserted.
    EXPECT_EQ(db.Catalog().LastUpdated(), 3);
    EXPECT_EQ(db.Catalog().LastInserted(), 0);
    EXPECT_EQ(db.Catalog().ItemName("vt.car", false), "Pkw");
    EXPECT_EQ(db.Store().ScalarInt("SELECT sort FROM catalog_item WHERE id = 'vt.car'", {}, -1), 10);
    EXPECT_EQ(db.Store().ScalarInt("SELECT deleted FROM catalog_item WHERE id = 'energy.lng'", {}, -1), 0);
    EXPECT_EQ(db.Store().ScalarInt("SELECT color FROM catalog_item WHERE id = 'vg.agri'", {}, -1),
              0xFF27AE60LL);
    EXPECT_EQ(db.Store().ScalarInt("SELECT COUNT(*) FROM catalog", {}, -1), 16);
}

TEST(CatalogSync, RetiredKeyIsRemovedOnceAndItsOverridesSurvive) {
    TCatalogDb db;
    // A system row whose key AddSystemItems does not produce, as left behind when a built-in item
    // is dropped from the set.
    db.Store().Exec(
        "INSERT INTO catalog_item (id, catalog, system_key, name_de, sort, is_system, created_at, "
        "updated_at) VALUES ('energy.coal', 'energy', 'energy.coal', 'Kohle', 150, 1, "
        "'2020-01-01T00:00:00Z', '2020-01-01T00:00:00Z')");
    db.Catalog().SetOverride("energy.coal", 0, "", false, "Briketts", -1, true, false);
    // Has to come before the deletion on the next line, because SetOverride refuses a deleted
    // item.
    db.Catalog().SetOverride("energy.lng", 0, "", /*hidden=*/true, "", -1, false, false);
    db.Store().Exec("UPDATE catalog_item SET deleted = 1 WHERE id = 'energy.lng'");

    db.Catalog().SyncSystemCatalog(/*force=*/true);
    // energy.coal is the one removed; the one update is energy.lng being revived.
    EXPECT_EQ(db.Catalog().LastRemoved(), 1);
    EXPECT_EQ(db.Catalog().LastUpdated(), 1);
    EXPECT_EQ(db.Store().ScalarInt("SELECT deleted FROM catalog_item WHERE id = 'energy.coal'", {}, -1), 1);
    // Unlike DeleteOwnItem, retiring a built-in item leaves its overrides alive, so the user's
    // settings are still there if the key returns.
    EXPECT_EQ(db.Store().ScalarInt("SELECT COUNT(*) FROM catalog_override WHERE deleted = 0", {}, -1), 2);
    EXPECT_FALSE(db.Ids("energy").contains("energy.coal"));

    // The revived item brings its override back into force.
    EXPECT_FALSE(db.Ids("energy").contains("energy.lng"));
    EXPECT_TRUE(db.Ids("energy", "", "", /*includeHidden=*/true).contains("energy.lng"));

    db.Catalog().SyncSystemCatalog(/*force=*/true);
    // A row already marked as deleted is not removed, or counted, a second time.
    EXPECT_EQ(db.Catalog().LastRemoved(), 0);
}

// 0 means "no color". Black stays distinct from it because the opaque alpha is added: #000000
// gives 0xFF000000. Texts such as "# 12345", "#-12345" and "#0x1234" have the right length of
// seven, and common number parsers accept a blank, a sign or 0x, so each character has to be
// checked as a hex digit.
TEST(CatalogSync, ParseCatalogColorTakesOnlySixHexDigits) {
    struct TCase {
        const char* Text;
        int64_t Color;
    };
    const TCase cases[] = {
        {"#2E86DE", 4281239262LL},
        {"#000000", 0xFF000000LL},
        {"#ffffff", 0xFFFFFFFFLL},
        {"", 0},
        {"2E86DE", 0},
        {"#2E86D", 0},
        {"#2E86DEF", 0},
        {"#GG0000", 0},
        {"# 12345", 0},
        {"#-12345", 0},
        {"#0x1234", 0},
        {"#12 345", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ParseCatalogColor(c.Text), c.Color);
    }
}

TEST(CatalogSync, FailedRunLeavesTablesAndVersionAsTheyWere) {
    test::TTempStore db;
    MigrateSchema(db.Store());
    // Makes the insert of one particular item fail, so the run breaks off partway through.
    db.Store().Exec("CREATE TRIGGER refuse BEFORE INSERT ON catalog_item WHEN NEW.id = 'energy.lng' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    TKXCatalog catalog(db.Store());

    EXPECT_THROW(catalog.SyncSystemCatalog(false), EKXStore);
    EXPECT_FALSE(catalog.LastSyncRan());
    EXPECT_EQ(db.Store().TxHeld(), 0);
    EXPECT_FALSE(db.Store().InTransaction());
    // The items and catalogs written before the failure must be rolled back with it.
    EXPECT_EQ(Count(db.Store(), "SELECT COUNT(*) FROM catalog_item"), 0);
    EXPECT_EQ(Count(db.Store(), "SELECT COUNT(*) FROM catalog"), 0);
    // If the version had been stored despite the failure, the unforced retry below would take the
    // store for up to date and skip it.
    EXPECT_EQ(db.Store().GetMeta("catalog_version", "none"), "none");

    db.Store().Exec("DROP TRIGGER refuse");
    catalog.SyncSystemCatalog(false);
    EXPECT_TRUE(catalog.LastSyncRan());
}

TEST(CatalogSync, JoinsTheCallersTransaction) {
    test::TTempStore db;
    MigrateSchema(db.Store());
    TKXCatalog catalog(db.Store());
    // With a transaction already open, the sync must neither commit nor end it. The rollback
    // therefore takes back the items and the version together, and a later run starts afresh.
    db.Store().StartTransaction();
    catalog.SyncSystemCatalog(false);
    EXPECT_TRUE(db.Store().InTransaction()) << "the caller commits";
    db.Store().Rollback();
    EXPECT_EQ(Count(db.Store(), "SELECT COUNT(*) FROM catalog_item"), 0);
    EXPECT_EQ(db.Store().GetMeta("catalog_version", "none"), "none");
}
