#include "logic/CatalogSave.h"

#include "catalog/App.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/UseCaseProbe.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

class CatalogSave : public ::testing::Test {
protected:
    CatalogSave() {
        FDb.AddTestCatalog();
        FDb.AddItem(QStringLiteral("a"), QStringLiteral("Eigenes A"));
        FDb.AddItem(QStringLiteral("b"), QStringLiteral("Eigenes B"));
    }

    TKXCatalogItem Item(const QString& id) {
        for (const TKXCatalogItem& item : FApp.Catalog().Items(QStringLiteral("t"), {}, {}, true, false))
            if (item.Id == id)
                return item;
        return {};
    }

    // Live own items, live overrides and which items they hide.
    QString Snapshot() {
        return RowFacts(FDb.Store(),
                        {"SELECT COUNT(*) FROM catalog_item WHERE deleted = 0 AND is_system = 0",
                         "SELECT COUNT(*) FROM catalog_override WHERE deleted = 0",
                         "SELECT group_concat(item_id || hidden) FROM (SELECT item_id, hidden FROM "
                         "catalog_override WHERE deleted = 0 ORDER BY item_id)"});
    }

    TCatalogDb FDb;
    TKXApp FApp{FDb.Store()};
};

// Each use case fails in its last write, the override's: nothing of it stays (a new item neither) and
// nothing is announced; without the failure it announces exactly one change.
TEST_F(CatalogSave, EachWriteIsAllOrNothingAndAnnouncedOnce) {
    FApp.Catalog().SetOverride(QStringLiteral("a"), 0, {}, /*hidden=*/false, QStringLiteral("Alias"), -1,
                               false, false);
    // A catalog file from another database: an own item hidden everywhere.
    TCatalogDb other;
    other.AddTestCatalog();
    other.AddItem(QStringLiteral("x"), QStringLiteral("Fremd"));
    other.Catalog().SetOverride(QStringLiteral("x"), 0, {}, /*hidden=*/true, {}, -1, false, false);
    const TTempDir folder;
    const QString file = folder.File(QStringLiteral("Auswahllisten.json"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(other.Catalog().ExportOwnJson().toUtf8());
    }
    const TUseCaseRow cases[] = {
        {"save a new item with its override", "catalog_override", TFailingWrite::fwInsert, chCatalog,
         [this] {
             TKXCatalogItemSave item;
             item.Catalog = QStringLiteral("t");
             item.Own = true;
             item.NameDe = QStringLiteral("Neu");
             item.WriteOverride = true;
             item.Hidden = true;
             EXPECT_FALSE(SaveCatalogItem(FApp, item).isEmpty());
         }},
        {"hide an item", "catalog_override", TFailingWrite::fwInsert, chCatalog,
         [this] { ApplyCatalogAction(FApp, Item(QStringLiteral("b")), 0, {}, caHide, {}); }},
        {"reset an item", "catalog_override", TFailingWrite::fwUpdate, chCatalog,
         [this] { ResetCatalogItem(FApp, QStringLiteral("b"), 0, {}); }},
        {"delete an own item with its override", "catalog_override", TFailingWrite::fwUpdate, chCatalog,
         [this] { DeleteCatalogItem(FApp, QStringLiteral("a")); }},
        {"import a catalog file, then announce it", "catalog_override", TFailingWrite::fwInsert, chCatalog,
         [this, &file] {
             ImportCatalogFile(FApp.Catalog(), file, {});
             CatalogImported(FApp);
         }},
    };
    ExpectAllOrNothing(
        FApp, [this] { return Snapshot(); }, cases);
}

} // namespace
