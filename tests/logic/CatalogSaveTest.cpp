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

// A new own item made in a scope, with the vehicle groups chosen or none: where it applies, and which
// lists of the catalogs page count one entry more: "all" (the list without filter), the types "car"
// and "tractor", the vehicles "car1", "car2" (both cars) and "tractor1". With no group chosen it applies
// where the editor's badge says; chosen groups decide where they are chosen. An item made for all
// vehicles and changed in a vehicle's scope keeps applying to all.
TEST_F(CatalogSave, AnOwnItemAppliesWhereItsScopeSays) {
    FDb.AddVehicle(QStringLiteral("car1"), QStringLiteral("vt.car"));
    FDb.AddVehicle(QStringLiteral("car2"), QStringLiteral("vt.car"));
    FDb.AddVehicle(QStringLiteral("tractor1"), QStringLiteral("vt.tractor"));
    struct TList {
        const char* Name;
        const char* Type;
        const char* Vehicle;
    };
    const TList lists[] = {{"all", "", ""},      {"car", "vt.car", ""}, {"tractor", "vt.tractor", ""},
                           {"car1", "", "car1"}, {"car2", "", "car2"},  {"tractor1", "", "tractor1"}};
    const auto counts = [&] {
        std::vector<int> result;
        for (const TList& list : lists)
            for (const TKXCatalogInfo& info : FApp.Catalog().CatalogDefs(list.Type, list.Vehicle))
                if (info.Key == QLatin1String("t"))
                    result.push_back(info.Count);
        return result;
    };
    const auto grown = [&](const std::vector<int>& before) {
        QStringList names;
        const std::vector<int> after = counts();
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_LE(after[i] - before[i], 1) << lists[i].Name;
            if (after[i] != before[i])
                names << QLatin1String(lists[i].Name);
        }
        return names.join(u' ');
    };
    struct TCase {
        const char* Name;
        int Scope;
        const char* ScopeId;
        const char* Groups;
        const char* AppliesTo;
        const char* Grown;
    };
    const TCase cases[] = {
        {"all vehicles, no group", 0, "", "", "", "all car tractor car1 car2 tractor1"},
        {"all vehicles, cars", 0, "", "g.car", "g.car", "all car car1 car2"},
        {"the car type, no group", 1, "vt.car", "", "vt.car", "all car car1 car2"},
        {"the car type, agricultural", 1, "vt.car", "g.agri", "g.agri", "all tractor tractor1"},
        {"one car, no group", 2, "car1", "", "v.car1", "car1"},
        {"one car, cars", 2, "car1", "g.car", "g.car", "all car car1 car2"},
        {"one car, agricultural", 2, "car1", "g.agri", "g.agri", "all tractor tractor1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<int> before = counts();
        TKXCatalogItemSave item;
        item.Catalog = QStringLiteral("t");
        item.Own = true;
        item.NameDe = QString::fromUtf8(c.Name);
        item.AppliesTo = QLatin1String(c.Groups);
        item.Scope = c.Scope;
        item.ScopeId = QLatin1String(c.ScopeId);
        item.ScopeBound = true;
        const QString id = SaveCatalogItem(FApp, item);
        EXPECT_EQ(
            FDb.Store().ScalarStr(
                QStringLiteral("SELECT COALESCE(applies_to, '') FROM catalog_item WHERE id = :p0"), {id}, {}),
            QLatin1String(c.AppliesTo));
        EXPECT_EQ(grown(before), QLatin1String(c.Grown));
    }

    // Renamed in one car's scope, an item for all vehicles stays one for all.
    const std::vector<int> before = counts();
    TKXCatalogItemSave item;
    item.ItemId = QStringLiteral("a");
    item.Own = true;
    item.NameDe = QStringLiteral("Eigenes A, umbenannt");
    item.Scope = 2;
    item.ScopeId = QStringLiteral("car1");
    SaveCatalogItem(FApp, item);
    EXPECT_EQ(Item(QStringLiteral("a")).AppliesTo, QString());
    EXPECT_EQ(counts(), before);
}

} // namespace
