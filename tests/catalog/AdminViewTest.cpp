/*
 * Checks the helpers behind the catalogue's administration: tree relations, visible rows, counts,
 * names, applies-to lists, fill ratios and override actions. The tree tests need no database: a
 * flat vector stands for the tree, with a row's parent expected to be the nearest row above it of
 * a lower level, so the order of rows matters and results are indexes. The last test runs on a
 * catalogue database, where it stores an override, reads the item again, applies an action and
 * reads the scope's row back.
 */
#include "catalog/AdminView.h"
#include "tests/catalog/CatalogFixture.h"

#include <gtest/gtest.h>

using namespace kx;
using kx::test::TCatalogDb;

namespace {

// Name starts equal to NameDe, so a new row has no alias in German; tests change Name or IsSystem
// afterwards where they need to.
TKXCatalogItem Row(const char* id, int level, const char* nameDe, bool hidden = false) {
    TKXCatalogItem item;
    item.Id = id;
    item.Level = level;
    item.NameDe = nameDe;
    item.NameEn = QString(nameDe) + " EN";
    item.Name = nameDe;
    item.Hidden = hidden;
    item.IsSystem = true;
    return item;
}

// g1 > (c1, c2 > gc), g2 (hidden) > c3, t
std::vector<TKXCatalogItem> Tree() {
    // The tests below rely on these positions: g1 0, c1 1, c2 2, gc 3, g2 4, c3 5, t 6.
    std::vector<TKXCatalogItem> rows{Row("g1", 0, "Bremsen"),  Row("c1", 1, "Bremsbeläge"),
                                     Row("c2", 1, "Scheiben"), Row("gc", 2, "Scheibe vorn"),
                                     Row("g2", 0, "Öl", true), Row("c3", 1, "Motoröl"),
                                     Row("t", 0, "Reifen")};
    rows[1].Name = "Klötze"; // an alias
    return rows;
}

} // namespace

TEST(AdminView, ParentAndChildrenFollowTheLevels) {
    const auto rows = Tree();
    // Indexes -1 and 7 lie just outside the seven rows and must give -1, the same answer as for a
    // top-level row.
    const std::pair<int, int> parents[] = {{-1, -1}, {0, -1}, {1, 0},  {3, 2},
                                           {4, -1},  {5, 4},  {6, -1}, {7, -1}};
    for (const auto& [index, parent] : parents)
        EXPECT_EQ(ParentRowIndex(rows, index), parent) << index;
    const std::pair<int, bool> children[] = {{-1, false}, {0, true},  {1, false}, {2, true},
                                             {4, true},   {6, false}, {7, false}};
    for (const auto& [index, has] : children)
        EXPECT_EQ(RowHasChildren(rows, index), has) << index;
}

TEST(AdminView, VisibleRowsFollowFilterExpansionAndHiddenRows) {
    const auto rows = Tree();
    // The false entry for c2 keeps gc out, so being listed is not enough to count as open.
    const TKXExpandedMap g1Open{{"g1", true}, {"c2", false}};
    const TKXExpandedMap allOpen{{"g1", true}, {"c2", true}, {"g2", true}};
    struct TCase {
        const char* Name;
        const char* Filter;
        const TKXExpandedMap* Expanded;
        bool ShowHidden;
        std::vector<int> Rows;
    };
    // A filter overrides the expansion: "vorn" matches gc at 3 with no dictionary and brings c2
    // and g1 along, giving {0, 2, 3}. A hidden group takes its children with it: c3 is not hidden
    // itself, yet it appears only with ShowHidden.
    const TCase cases[] = {
        {"collapsed, no dictionary", "", nullptr, false, {0, 6}},
        {"blanks are no filter", " \t ", nullptr, false, {0, 6}},
        {"one group open", "", &g1Open, false, {0, 1, 2, 6}},
        {"all open", "", &allOpen, false, {0, 1, 2, 3, 6}},
        {"hidden group shown on request", "", &allOpen, true, {0, 1, 2, 3, 4, 5, 6}},
        {"match under a collapsed group brings its ancestors", "vorn", nullptr, false, {0, 2, 3}},
        {"match by alias", " KLÖTZE ", nullptr, false, {0, 1}},
        {"match by English name", "bremsbeläge en", nullptr, false, {0, 1}},
        {"match under a hidden group stays out", "öl", nullptr, false, {}},
        {"match under a hidden group with hidden shown", "öl", nullptr, true, {4, 5}},
        {"no match", "xyz", &allOpen, true, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(VisibleRows(rows, c.Filter, c.Expanded, c.ShowHidden), c.Rows);
    }
    EXPECT_TRUE(VisibleRows({}, "", nullptr, true).empty());
}

TEST(AdminView, CatalogStatsCountGroupsPositionsOwnAndHidden) {
    std::vector<TKXCatalogItem> rows{Row("g", 0, "G"), Row("a", 1, "A"), Row("b", 1, "B", true),
                                     Row("c", 1, "C")};
    // b is now both hidden and own and still counts as a position, so one row adds to three
    // figures.
    rows[2].IsSystem = false;
    const TKXCatalogStats stats = CatalogStats(rows);
    EXPECT_EQ(stats.Groups, 1);
    EXPECT_EQ(stats.Positions, 3);
    EXPECT_EQ(stats.Own, 1);
    EXPECT_EQ(stats.Hidden, 1);
    const TKXCatalogStats none = CatalogStats({});
    EXPECT_EQ(none.Groups + none.Positions + none.Own + none.Hidden, 0);
}

TEST(AdminView, BaseNameAndAlias) {
    TKXCatalogItem item = Row("x", 0, "Reifen");
    EXPECT_EQ(ItemBaseName(item, true), "Reifen EN");
    EXPECT_EQ(ItemBaseName(item, false), "Reifen");
    EXPECT_FALSE(ItemHasAlias(item, false));
    EXPECT_TRUE(ItemHasAlias(item, true)) << "the German name shown in English is another name";
    // Without an English name, the German one stands in.
    item.NameEn.clear();
    EXPECT_EQ(ItemBaseName(item, true), "Reifen");
    // A difference in case alone makes an alias, while an empty Name makes none.
    item.Name = "reifen";
    EXPECT_TRUE(ItemHasAlias(item, false));
    item.Name.clear();
    EXPECT_FALSE(ItemHasAlias(item, false));
}

TEST(AdminView, SplitAndJoinAppliesTo) {
    // The lists start filled to show that splitting replaces their content instead of appending.
    QStringList groups{"stale"};
    QStringList others{"stale"};
    SplitAppliesTo("*", groups, others);
    EXPECT_TRUE(groups.isEmpty());
    EXPECT_TRUE(others.isEmpty());

    // Entries with "g." lose the prefix and become lower case, so "G.Car" gives "car"; the others
    // keep their full key, and blank parts are dropped.
    SplitAppliesTo("g.agri, ,vt.boat,,motorized,G.Car", groups, others);
    EXPECT_EQ(groups, QStringList({"agri", "car"}));
    EXPECT_EQ(others, QStringList({"vt.boat", "motorized"}));
    EXPECT_EQ(JoinAppliesTo({"agri"}, {"vt.boat", "motorized"}), "g.agri,vt.boat,motorized");
    // Joining drops empty parts but keeps duplicates, so vt.car comes out twice.
    EXPECT_EQ(JoinAppliesTo({"", "car"}, {"", "vt.car", "vt.car"}), "g.car,vt.car,vt.car");
    EXPECT_EQ(JoinAppliesTo({}, {}), "");
}

TEST(AdminView, FillRatioAndLowFill) {
    // A second argument of 0 or less gives -1 for "no ratio". It must stay distinct from 0,
    // because IsLowFill takes 0 as low and -1 as not low.
    EXPECT_EQ(FillRatio(50, 0), -1);
    EXPECT_EQ(FillRatio(50, -3), -1);
    EXPECT_EQ(FillRatio(120, 100), 1);
    EXPECT_EQ(FillRatio(-5, 100), 0);
    EXPECT_DOUBLE_EQ(FillRatio(25, 100), 0.25);
    EXPECT_TRUE(IsLowFill(0.19));
    EXPECT_TRUE(IsLowFill(0));
    EXPECT_FALSE(IsLowFill(0.2));
    EXPECT_FALSE(IsLowFill(-1));
}

TEST(AdminView, ActionsWriteTheWholeOverrideOfTheirScope) {
    TCatalogDb db;
    db.AddTestCatalog();
    db.AddItem("a", "A");
    db.AddItem("b", "B");
    auto& catalog = db.Catalog();
    // Reads the item anew for each action, so that the action starts from what is stored now and
    // not from an earlier read.
    auto item = [&](const char* id, const QString& vehicle) {
        for (const TKXCatalogItem& i : catalog.Items("t", "", vehicle, true, false))
            if (i.Id == id)
                return i;
        return TKXCatalogItem{};
    };

    catalog.SetOverride("a", 1, "vt.car", /*hidden=*/true, "Alt", /*sort=*/25, false, false);
    // Making the item the default also unhides it, while the alias "Alt" and sort 25 must survive
    // the rewrite of the row.
    ApplyCatalogAction(catalog, db.Store(), item("a", ""), 1, "vt.car", caSetDefault, "");
    TKXCatalogScopeRow row = LoadScopeRow(db.Store(), "a", 1, "vt.car");
    EXPECT_TRUE(row.Exists);
    EXPECT_FALSE(row.Hidden);
    EXPECT_TRUE(row.IsDefault);
    EXPECT_EQ(row.Alias, "Alt");
    EXPECT_EQ(db.Store().ScalarInt("SELECT sort FROM catalog_override WHERE item_id = 'a'", {}, -1), 25);

    catalog.SetOverride("b", 0, "", /*hidden=*/true, "", -1, false, false);
    // No row exists yet at level 2 for v1, so the new one takes Hidden from the level 0 override
    // that the item shows.
    ApplyCatalogAction(catalog, db.Store(), item("b", "v1"), 2, "v1", caFavorite, "");
    row = LoadScopeRow(db.Store(), "b", 2, "v1");
    EXPECT_TRUE(row.Exists);
    EXPECT_TRUE(row.Hidden) << "starts from the shown state";
    EXPECT_TRUE(row.Favorite);

    // Level 0 ignores the scope id: written with "ignored", the row is found with "whatever". The
    // alias is stored trimmed, and a blank one clears it further down.
    ApplyCatalogAction(catalog, db.Store(), item("b", ""), 0, "ignored", caAlias, "  Bee ");
    EXPECT_EQ(LoadScopeRow(db.Store(), "b", 0, "whatever").Alias, "Bee");
    ApplyCatalogAction(catalog, db.Store(), item("b", ""), 0, "", caShow, "");
    ApplyCatalogAction(catalog, db.Store(), item("b", ""), 0, "", caAlias, " ");
    row = LoadScopeRow(db.Store(), "b", 0, "");
    EXPECT_FALSE(row.Hidden);
    EXPECT_EQ(row.Alias, "");
    EXPECT_FALSE(LoadScopeRow(db.Store(), "b", 1, "vt.car").Exists);

    // Level 2 needs a scope id, so an empty one is refused with an exception.
    EXPECT_THROW(ApplyCatalogAction(catalog, db.Store(), item("b", ""), 2, "", caHide, ""), EKXCatalog);
}
