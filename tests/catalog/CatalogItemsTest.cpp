/*
 * Checks what the catalog service makes of stored items when it lists them: which are shown, in
 * what order and depth, under which name, and which one is the default. Each test fills a
 * temporary database, mostly in the empty catalog "t" so that built-in items do not interfere,
 * adds overrides and asks for the list by type, by vehicle or by neither. The rules for applies_to
 * are tested twice, as plain functions on strings and through the lists that use them. The last
 * tests read the built-in catalogs, so their names and counts depend on that data.
 */
#include "catalog/Catalog.h"
#include "tests/catalog/CatalogFixture.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace kx;
using kx::test::TCatalogDb;

namespace {

// Returns a pointer into the list, or null if the item is not in it. The list must outlive the
// pointer and stay unchanged, so callers keep it in a variable instead of passing the result of
// Items directly.
const TKXCatalogItem* Find(const std::vector<TKXCatalogItem>& list, const QString& id) {
    for (const TKXCatalogItem& item : list)
        if (item.Id == id)
            return &item;
    return nullptr;
}

// The arguments of one SetOverride call that vary between cases; sort and default stay at -1 and
// false. Scope 0 is global and has an empty ScopeId, 1 takes a vehicle type and 2 a vehicle.
struct TOverride {
    int Scope;
    const char* ScopeId;
    bool Hidden;
    const char* Alias;
    bool Favorite;
};

} // namespace

// The fields fold differently. Hidden and favorite come from the most specific override that
// applies, even when it says false, while an empty alias says nothing and lets the next wider one
// through. With a global alias "Global" and an empty one for vt.car, a car therefore still shows
// "Global".
TEST(CatalogItems, OverrideFoldTakesTheMostSpecificScope) {
    struct TCase {
        const char* Name;
        std::vector<TOverride> Overrides; // all on item "a"
        const char* Vehicle;
        bool Listed;
        // Looked at only if the item is listed, as is Favorite, so the rows for hidden items leave
        // them blank.
        const char* ShownName;
        bool Favorite;
    };
    const TCase cases[] = {
        {"type override with empty alias keeps the global alias",
         {{0, "", false, "Global", false}, {1, "vt.car", false, "", false}},
         "v1",
         true,
         "Global",
         false},
        {"vehicle alias only for that vehicle",
         {{0, "", false, "Global", false}, {2, "v1", false, "Fahrzeug", false}},
         "v1",
         true,
         "Fahrzeug",
         false},
        {"vehicle alias not for another vehicle",
         {{0, "", false, "Global", false}, {2, "v1", false, "Fahrzeug", false}},
         "v2",
         true,
         "Global",
         false},
        {"shown for the vehicle that unhides it",
         {{0, "", true, "", false}, {2, "v1", false, "", false}},
         "v1",
         true,
         "A",
         false},
        {"still hidden for other vehicles",
         {{0, "", true, "", false}, {2, "v1", false, "", false}},
         "v2",
         false,
         "",
         false},
        {"a false favourite of the type beats a global one",
         {{0, "", false, "", true}, {1, "vt.car", false, "", false}},
         "v1",
         true,
         "A",
         false},
        {"a vehicle hides what the type shows",
         {{1, "vt.car", false, "", true}, {2, "v1", true, "", true}},
         "v1",
         false,
         "",
         false},
        {"an override of another type does not apply",
         {{1, "vt.truck_heavy", true, "Lkw", false}},
         "v1",
         true,
         "A",
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new database for each row, so that no override of an earlier row is still in force.
        TCatalogDb db;
        db.AddTestCatalog();
        db.AddItem("a", "A");
        db.AddItem("a.child", "Kind", "a");
        db.AddVehicle("v1", "vt.car");
        db.AddVehicle("v2", "vt.car");
        for (const TOverride& o : c.Overrides)
            db.Catalog().SetOverride("a", o.Scope, o.ScopeId, o.Hidden, o.Alias, -1, o.Favorite, false);

        // Only the vehicle is given. That the overrides for vt.car take effect shows that the type
        // is looked up from the vehicle.
        const auto list = db.Catalog().Items("t", "", c.Vehicle, false, false);
        const TKXCatalogItem* a = Find(list, "a");
        // The item must be listed exactly when the row says so; a null pointer is the right result
        // for a hidden one.
        ASSERT_EQ(a != nullptr, c.Listed);
        EXPECT_EQ(Find(list, "a.child") != nullptr, c.Listed) << "the child follows its parent";
        if (a) {
            EXPECT_EQ(a->Name, c.ShownName);
            EXPECT_EQ(a->Favorite, c.Favorite);
        }
    }
}

TEST(CatalogItems, HiddenItemsAreListedOnlyOnRequestAndNeverDefault) {
    TCatalogDb db;
    db.AddTestCatalog();
    db.AddItem("a", "A");
    db.AddItem("a.child", "Kind", "a");
    db.AddItem("b", "B");
    // Hidden and default at once: the flag is stored, but a hidden item must not act on it.
    db.Catalog().SetOverride("a", 0, "", /*hidden=*/true, "", -1, false, /*isDefault=*/true);

    EXPECT_EQ(db.Ids("t"), QStringList({"b"}));
    // On request the hidden parent comes back along with its child, still at level 1 below it.
    const auto all = db.Catalog().Items("t", "", "", /*includeHidden=*/true, false);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Id, "a");
    EXPECT_TRUE(all[0].Hidden);
    EXPECT_FALSE(all[0].IsDefault);
    EXPECT_EQ(all[1].Id, "a.child");
    EXPECT_EQ(all[1].Level, 1);
    // There is no substitute: "b" is visible, but no default was set for it, so the answer is
    // empty.
    EXPECT_EQ(db.Catalog().DefaultItemId("t", "", ""), "");
}

TEST(CatalogItems, DefaultFallsThroughHiddenAndFilteredItems) {
    TCatalogDb db;
    db.AddTestCatalog();
    db.AddItem("x", "X");
    db.AddItem("y", "Y");
    // Restricted to heavy trucks, so its default flag for car2 below can never win for a car.
    db.AddItem("z", "Z", {}, 0, "vt.truck_heavy");
    db.AddVehicle("car1", "vt.car");
    db.AddVehicle("car2", "vt.car");
    auto& catalog = db.Catalog();
    // One default in each scope: x for all, y for cars, z for one car. The lookup goes from the
    // narrowest scope outwards and passes over items that are hidden or do not apply.
    catalog.SetOverride("x", 0, "", false, "", -1, false, /*isDefault=*/true);
    catalog.SetOverride("y", 1, "vt.car", false, "", -1, false, /*isDefault=*/true);
    catalog.SetOverride("z", 2, "car2", false, "", -1, false, /*isDefault=*/true);

    EXPECT_EQ(catalog.DefaultItemId("t", "vt.car", ""), "y");
    EXPECT_EQ(catalog.DefaultItemId("t", "", ""), "x");
    // The default y is set for cars only, so a tractor falls back to the global x.
    EXPECT_EQ(catalog.DefaultItemId("t", "vt.tractor", ""), "x");
    EXPECT_EQ(catalog.DefaultItemId("t", "", "car1"), "y");
    EXPECT_EQ(catalog.DefaultItemId("t", "", "car2"), "y") << "z does not apply to a car";

    // Hides y for car1 alone. Its default flag for cars is still stored, yet the lookup now has to
    // go on to x.
    catalog.SetOverride("y", 2, "car1", /*hidden=*/true, "", -1, false, false);
    EXPECT_EQ(catalog.DefaultItemId("t", "", "car1"), "x");
    // The list has to agree with DefaultItemId: it marks a single item, although three carry a
    // default flag in some scope.
    const auto list = catalog.Items("t", "", "car1", false, false);
    int marked = 0;
    for (const TKXCatalogItem& item : list)
        marked += item.IsDefault ? 1 : 0;
    EXPECT_EQ(marked, 1);
}

TEST(CatalogItems, SiblingsOrderByFavouriteSortNameAndId) {
    TCatalogDb db;
    db.AddTestCatalog();
    db.AddItem("p1", "Gruppe 1", {}, 20);
    db.AddItem("p2", "Gruppe 2", {}, 10);
    // The two children have sorts 10 and 5, and the override below makes the later one a
    // favourite. It then comes first among its siblings, but does not leave its group for the top.
    db.AddItem("c.late", "Spät", "p1", 10);
    db.AddItem("c.early", "Früh", "p1", 5);
    // Same sort, so the name decides. The lower-case "apfel" must come before "Birne", which a
    // comparison of plain character codes would reverse.
    db.AddItem("birne", "Birne", {}, 30);
    db.AddItem("apfel", "apfel", {}, 30);
    db.AddItem("k2", "Gleich", {}, 40);
    db.AddItem("k1", "Gleich", {}, 40);
    db.AddItem("fav", "Zuletzt", {}, 90);
    db.AddItem("moved", "Verschoben", {}, 100);
    db.Catalog().SetOverride("fav", 0, "", false, "", -1, /*favorite=*/true, false);
    db.Catalog().SetOverride("c.late", 0, "", false, "", -1, /*favorite=*/true, false);
    db.Catalog().SetOverride("moved", 0, "", false, "", /*sort=*/15, false, false);

    // Favourite first, then sort, name and id: "fav" leads despite its 90, and "moved" stands at
    // 15 from its override instead of its own 100, between p2 at 10 and p1 at 20. The children
    // follow directly after p1. "k1" and "k2" share sort and name, so their ids settle it.
    EXPECT_EQ(db.Ids("t"),
              QStringList({"fav", "p2", "moved", "p1", "c.late", "c.early", "apfel", "birne", "k1", "k2"}));
    const auto list = db.Catalog().Items("t", "", "", false, false);
    // The item carries the sort in force, not the stored 100.
    EXPECT_EQ(Find(list, "moved")->Sort, 15);
    EXPECT_EQ(Find(list, "c.late")->Level, 1);
}

TEST(CatalogItems, OrphansStandAtTheTopLevel) {
    TCatalogDb db;
    db.AddTestCatalog();
    db.AddItem("gone", "Gelöscht", {}, 10);
    // AddItem writes the rows directly, so parents can be set here that the import would not leave
    // standing. A missing parent, a deleted one and the item itself are all treated as no parent.
    db.AddItem("a", "Ohne Eltern", "missing", 20);
    db.AddItem("b", "Eigener Elternteil", "b", 30);
    db.AddItem("c", "Unter Gelöschtem", "gone", 40);
    db.AddItem("loop1", "Schleife 1", "loop2", 50); // a loop of parents, e.g. received by sync
    db.AddItem("loop2", "Schleife 2", "loop1", 60);
    // Hangs below the loop without being part of it. It is not reached from the top level either,
    // so it is missing from the list as well.
    db.AddItem("loop.child", "Unter der Schleife", "loop1", 70);
    db.Store().Exec("UPDATE catalog_item SET deleted = 1 WHERE id = 'gone'"); // e.g. by another device

    const auto list = db.Catalog().Items("t", "", "", false, false);
    for (const TKXCatalogItem& item : list)
        EXPECT_EQ(item.Level, 0) << item.Id.toStdString();
    EXPECT_EQ(db.Ids("t"), QStringList({"a", "b", "c"})) << "a loop has no root and is not listed";
}

// A catalog file may nest its items as deeply as it likes. The list is built on a thread with a small
// stack, so that a walk that recursed per level would fail here for certain.
TEST(CatalogItems, AVeryDeepChainIsListedWithoutRecursion) {
    TCatalogDb db;
    db.AddTestCatalog();
    constexpr int KLevels = 50000;
    // One recursive statement makes all rows, numbered 0 to 49999. The CASE has no ELSE, so item 0
    // gets NULL as its parent and becomes the only root.
    db.Store().Exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < :last) "
                    "INSERT INTO catalog_item (id, catalog, parent_id, name_de, sort, is_system, created_at, "
                    "updated_at) SELECT 'c' || i, 't', CASE WHEN i > 0 THEN 'c' || (i - 1) END, 'N' || i, 0, "
                    "0, '2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z' FROM n",
                    {KLevels - 1});

    // Declared outside the thread that fills it. The test reads it only after wait() has returned,
    // and does not touch the database in the meantime.
    std::vector<TKXCatalogItem> list;
    std::unique_ptr<QThread> thread(
        QThread::create([&] { list = db.Catalog().Items("t", "", "", false, false); }));
    // Has to be set before start. With 256 KiB for 50000 levels there are about 5 bytes per level,
    // far too few for even one call frame each.
    thread->setStackSize(256 * 1024);
    thread->start();
    ASSERT_TRUE(thread->wait());

    ASSERT_EQ(list.size(), size_t{KLevels});
    // Each level holds exactly one item and a child follows its parent, so position, number and
    // level are the same. Both ends, the second item and the middle are sampled.
    for (int level : {0, 1, KLevels / 2, KLevels - 1}) {
        EXPECT_EQ(list[level].Id, "c" + QString::number(level));
        EXPECT_EQ(list[level].Level, level);
    }
}

// The list is split at commas; blanks around an entry and upper or lower case don't matter, and
// one matching entry is enough. An empty string applies to everything, but a list of blanks or
// commas alone applies to nothing. "g." and "v." without a name match nothing, not even an empty
// group or vehicle.
TEST(AppliesTo, MatchesEveryForm) {
    struct TCase {
        const char* AppliesTo;
        const char* TypeKey;
        const char* TypeId;
        const char* Group;
        bool Match;
        // The default lets the rows that don't concern a vehicle leave the field out.
        const char* Vehicle = "";
    };
    // "motorized" is decided by exceptions: trailers, implements and caravans are out, while a
    // type nobody knows passes. A group entry is stricter and fails for an unknown type, whose
    // group is empty.
    const TCase cases[] = {
        {"", "vt.car", "vt.car", "car", true},
        {"*", "vt.trailer", "vt.trailer", "trailer", true},
        {"vt.boat,*", "vt.car", "vt.car", "car", true},
        {" vt.car , g.agri ", "vt.car", "vt.car", "car", true},
        {" vt.car , g.agri ", "vt.combine", "vt.combine", "agri", true},
        {" vt.car , g.agri ", "vt.van", "vt.van", "commercial", false},
        {"G.AGRI", "vt.tractor", "vt.tractor", "agri", true},
        {"VT.CAR", "vt.car", "vt.car", "car", true},
        {"motorized", "vt.car", "vt.car", "car", true},
        {"motorized", "vt.agri_trailer", "vt.agri_trailer", "agri", false},
        {"motorized", "vt.agri_implement", "vt.agri_implement", "agri", false},
        {"motorized", "vt.caravan", "vt.caravan", "trailer", false},
        {"motorized,vt.caravan", "vt.caravan", "vt.caravan", "trailer", true},
        {"motorized", "vt.unknown", "vt.unknown", "", true},
        {"g.car", "vt.unknown", "vt.unknown", "", false},
        {"g.", "vt.unknown", "vt.unknown", "", false},
        {"own-type-id", "own-type-id", "own-type-id", "car", true},
        {"g.car", "own-type-id", "own-type-id", "car", true},
        {",,", "vt.car", "vt.car", "car", false},
        {" ", "vt.car", "vt.car", "car", false},
        {" * ", "vt.car", "vt.car", "car", true},
        // a vehicle's entry names that vehicle, and neither its type nor another vehicle
        {"v.car1", "vt.car", "vt.car", "car", false},
        {"v.car1", "vt.car", "vt.car", "car", false, "car2"},
        {" V.CAR1 ", "vt.car", "vt.car", "car", true, "car1"},
        {"v.car1", "", "", "", true, "car1"},
        {"g.agri,v.car1", "vt.car", "vt.car", "car", true, "car1"},
        {"g.agri,v.car1", "vt.combine", "vt.combine", "agri", true, "combine1"},
        {"v.", "vt.car", "vt.car", "car", false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.AppliesTo) + " / " + c.TypeKey + " / " + c.Vehicle);
        EXPECT_EQ(AppliesToMatches(c.AppliesTo, c.TypeKey, c.TypeId, c.Group, c.Vehicle), c.Match);
    }
    struct TOnly {
        const char* AppliesTo;
        bool VehiclesOnly;
    };
    // True needs at least one complete vehicle entry and no entry of another kind. Empty entries
    // between commas are passed over, so " v.car1 ,, V.car2 " still counts, but ",," and "v." name
    // no vehicle.
    const TOnly only[] = {
        {"", false},   {"*", false},  {"v.car1", true}, {" v.car1 ,, V.car2 ", true}, {"v.car1,g.car", false},
        {"v.", false}, {",,", false},
    };
    for (const TOnly& c : only)
        EXPECT_EQ(AppliesToVehiclesOnly(c.AppliesTo), c.VehiclesOnly) << c.AppliesTo;
    EXPECT_EQ(VehicleAppliesTo("car1"), "v.car1");
}

// An item for one vehicle is in that vehicle's list only: not in the list without filter, not in its
// type's, not in another vehicle's of the same type; a vehicle without a type lists it as well.
TEST(CatalogItems, AnItemOfOneVehicleIsListedForItOnly) {
    TCatalogDb db;
    db.AddTestCatalog();
    db.AddItem("all", "Alle");
    db.AddItem("mine", "Nur mein Wagen", {}, 10, "v.car1, v.bare");
    // Has a group entry next to the vehicle's, so it does not count as an item for vehicles only
    // and stays in the list without filter.
    db.AddItem("both", "Landtechnik und mein Wagen", {}, 20, "g.agri," + VehicleAppliesTo("car1"));
    db.AddVehicle("car1", "vt.car");
    db.AddVehicle("car2", "vt.car");
    // An empty type key: this vehicle can match by its id only.
    db.AddVehicle("bare", "");
    // Even with no type and no vehicle given, "mine" is left out, as AppliesToVehiclesOnly is true
    // for its entries.
    EXPECT_EQ(db.Ids("t"), QStringList({"all", "both"}));
    EXPECT_EQ(db.Ids("t", "vt.car"), QStringList({"all"}));
    EXPECT_EQ(db.Ids("t", "", "car1"), QStringList({"all", "mine", "both"}));
    EXPECT_EQ(db.Ids("t", "", "car2"), QStringList({"all"}));
    // "both" names neither this vehicle nor a type it has. It is listed because without a type the
    // group entry is not tested.
    EXPECT_EQ(db.Ids("t", "", "bare"), QStringList({"all", "mine", "both"})) << "no type: no filter";
    EXPECT_EQ(db.Ids("t", "vt.tractor"), QStringList({"all", "both"}));
}

TEST(CatalogItems, FilterResolvesTypeFromKeyItemIdOrVehicle) {
    TCatalogDb db;
    db.AddTestCatalog();
    db.AddItem("all", "Alle", {}, 10, "*");
    db.AddItem("motor", "Motor", {}, 20, "motorized");
    db.AddItem("cars", "Pkw-Gruppe", {}, 30, "g.car");
    db.AddItem("agri", "Landwirtschaft", {}, 40, "g.agri");
    db.AddItem("taxi", "Taxi", {}, 50, "vt.car_taxi");
    // The item's id then serves as type key, as an entry in applies_to and as the type of a
    // vehicle. Its parent and its defaults both place it in the agri group.
    const QString ownType = db.Catalog().AddOwnItem("vehicle_type", "vg.agri", "Eigener Schlepper", "", "*",
                                                    R"({"group":"agri"})", "tractor");
    db.AddItem("own", "Nur eigene Art", {}, 60, ownType);
    db.AddVehicle("taxi1", "vt.car_taxi");
    db.AddVehicle("own1", ownType);

    EXPECT_EQ(db.Ids("t"), QStringList({"all", "motor", "cars", "agri", "taxi", "own"}))
        << "no type, no filter";
    EXPECT_EQ(db.Ids("t", "vt.car_taxi"), QStringList({"all", "motor", "cars", "taxi"}));
    EXPECT_EQ(db.Ids("t", "", "taxi1"), QStringList({"all", "motor", "cars", "taxi"}));
    // A key that is in no catalog still filters: only "*" and "motorized" let it through, since it
    // has no group and no entry names it.
    EXPECT_EQ(db.Ids("t", "vt.unknown"), QStringList({"all", "motor"})) << "unknown key filters by itself";
    // "agri" matches by the group of the own type and "own" by its id. The same list must come out
    // when the type is found through the vehicle in the next line.
    EXPECT_EQ(db.Ids("t", ownType), QStringList({"all", "motor", "agri", "own"}));
    EXPECT_EQ(db.Ids("t", "", "own1"), QStringList({"all", "motor", "agri", "own"}));
    // Belongs to the agri group but is not motorized, so the two entries give different answers
    // for one type.
    EXPECT_EQ(db.Ids("t", "vt.agri_trailer"), QStringList({"all", "agri"}));
}

TEST(CatalogItems, TypeOverrideAppliesWhenAskedByVehicle) {
    TCatalogDb db;
    db.AddTestCatalog();
    db.AddItem("a", "A");
    db.AddVehicle("t1", "vt.tractor");
    // Stored for the type, while the list is asked for by vehicle only. The alias appears only if
    // the vehicle's type is looked up for overrides too, not just for the filter.
    db.Catalog().SetOverride("a", 1, "vt.tractor", false, "Schlepper-Name", -1, false, false);
    const auto list = db.Catalog().Items("t", "", "t1", false, false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Name, "Schlepper-Name");
}

TEST(CatalogItems, BuiltInFieldsAndLanguage) {
    TCatalogDb db;
    // The last argument chooses the language, so both lists hold the same items in the same order,
    // provided the order does not hinge on the name.
    const auto german = db.Catalog().Items("vehicle_type", "", "", false, false);
    const auto english = db.Catalog().Items("vehicle_type", "", "", false, true);
    ASSERT_EQ(german.size(), 44u);
    EXPECT_EQ(german[0].Id, "vg.car");
    EXPECT_EQ(german[0].Name, "Pkw & Wohnmobil");
    EXPECT_EQ(english[0].Name, "Cars & motorhomes");
    EXPECT_EQ(german[0].Color, 0xFF2E86DEu);
    EXPECT_TRUE(german[0].IsSystem);
    // The list is flat but runs depth first: the first type stands right after its group, one
    // level down.
    EXPECT_EQ(german[1].Id, "vt.car");
    EXPECT_EQ(german[1].ParentId, "vg.car");
    EXPECT_EQ(german[1].SystemKey, "vt.car");
    EXPECT_EQ(german[1].Level, 1);
    EXPECT_EQ(german[1].Icon, "car");
    // An unknown catalog gives an empty list and no error, even with hidden items asked for.
    EXPECT_TRUE(db.Catalog().Items("no_such_catalog", "", "", true, false).empty());
}

TEST(CatalogItems, ItemNameReadsStoredNames) {
    TCatalogDb db;
    db.AddTestCatalog();
    db.AddItem("a", "Nur Deutsch");
    // Removes the English name and marks the item deleted in one go. The name must still be found,
    // for records that point to the item, and the German one takes the place of the missing
    // English one.
    db.Store().Exec("UPDATE catalog_item SET name_en = NULL, deleted = 1 WHERE id = 'a'");
    db.Catalog().SetOverride("energy.diesel", 0, "", false, "Alias", -1, false, false);
    EXPECT_EQ(db.Catalog().ItemName("a", false), "Nur Deutsch");
    EXPECT_EQ(db.Catalog().ItemName("a", true), "Nur Deutsch");
    EXPECT_EQ(db.Catalog().ItemName("energy.hydrogen", true), "Hydrogen");
    EXPECT_EQ(db.Catalog().ItemName("energy.diesel", false), "Diesel") << "aliases are not applied";
    // An unknown id yields an empty string, not an exception.
    EXPECT_EQ(db.Catalog().ItemName("nothing", false), "");
}

TEST(CatalogItems, CatalogDefsListTheSixteenCatalogsInOrder) {
    TCatalogDb db;
    const auto defs = db.Catalog().CatalogDefs();
    ASSERT_EQ(defs.size(), 16u);
    EXPECT_EQ(defs.front().Key, "vehicle_type");
    EXPECT_TRUE(defs.front().Hierarchical);
    // Together with the 7 groups these are the 44 rows that Items returns for this catalog in the
    // test above.
    EXPECT_EQ(defs.front().Count, 37); // the vehicle types; their 7 groups are no entries
    // The catalogs are addressed by position, so a new one placed before these would shift every
    // index used here.
    EXPECT_EQ(defs[2].Key, "energy");
    EXPECT_EQ(defs[2].Count, 14);
    EXPECT_EQ(defs[3].NameEn, "Cost categories");
    EXPECT_EQ(defs.back().Key, "emission_class");
    // Takes the count from 14 to 15, which shows that own items are counted with the built-in ones
    // and that the definitions are read anew on each call.
    const QString wood = db.Catalog().AddOwnItem("energy", "", "Holzgas", "", "", "", "");
    EXPECT_EQ(db.Catalog().CatalogDefs()[2].Count, 15);
    // An entry that gets a child heads a group: one entry fewer, one more.
    db.Catalog().AddOwnItem("energy", wood, "Holzgas trocken", "", "", "", "");
    EXPECT_EQ(db.Catalog().CatalogDefs()[2].Count, 15);
}
