/*
 * Exercises what a catalog does with a user's own entries and with overrides: adding, updating,
 * deleting, setting defaults and resetting. Each test builds a fresh TCatalogDb, acts through
 * db.Catalog() and mostly checks the result by SQL on db.Store(), so the stored columns are tested
 * and not just the getters. Refused calls are compared by their message text. Stores are not
 * shared between tests, but the language is, so a test that switches it has to switch it back.
 */
#include "catalog/Catalog.h"
#include "core/Lang.h"
#include "tests/catalog/CatalogFixture.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kx;
using kx::test::TCatalogDb;

namespace {

// Turns a refusal into its message so that a table of cases can compare plain strings. A call that
// does not throw yields "(no error)", which matches no expected message and so shows up as a
// mismatch. Other exception types are not caught here and fail the running test.
QString CatalogError(const std::function<void()>& action) {
    try {
        action();
    } catch (const EKXCatalog& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

// The -1 passed as the default is not a sort or count that these tests expect, so it cannot pass
// for a real 0.
int64_t Int(TKXStore& store, const QString& sql, const TKXParams& params = {}) {
    return store.ScalarInt(sql, params, -1);
}

} // namespace

TEST(CatalogOwn, AddOwnItemStoresTrimmedNamesBehindItsSiblings) {
    TCatalogDb db;
    db.AddTestCatalog();
    db.AddItem("g", "Gruppe");
    // Five siblings with sorts 10 to 50 give the next entry under "g" a highest value to continue
    // from.
    for (int sort = 10; sort <= 50; sort += 10)
        db.AddItem(QString("g.%1").arg(sort), "Kind", "g", sort);
    auto& catalog = db.Catalog();

    // The arguments after the parent are the German name, English name, applies_to, defaults and
    // icon. The padded name checks trimming, and the empty English name checks the fallback to the
    // German one.
    const QString child = catalog.AddOwnItem("t", "g", "  Neu  ", "", "g.car", R"({"x":1})", "wrench");
    const QString firstOfGroup = catalog.AddOwnItem("t", "g.10", "Enkel", " Grandchild ", "", "", "");
    const QString make = catalog.AddOwnItem("make", "", "Eigenbau", "", "", "", "");

    // 36 characters is the length of a hyphenated UUID without braces.
    EXPECT_EQ(child.size(), 36);
    // The new entry goes 10 behind the last sibling: 50 + 10 = 60. The two entries below have no
    // siblings to follow and start at 0.
    EXPECT_EQ(Int(db.Store(), "SELECT sort FROM catalog_item WHERE id = :i", {child}), 60);
    EXPECT_EQ(Int(db.Store(), "SELECT sort FROM catalog_item WHERE id = :i", {firstOfGroup}), 0);
    EXPECT_EQ(Int(db.Store(), "SELECT sort FROM catalog_item WHERE id = :i", {make}), 0);
    EXPECT_EQ(catalog.ItemName(child, false), "Neu");
    // No English name was given, so the German "Neu" answers for both languages.
    EXPECT_EQ(catalog.ItemName(child, true), "Neu");
    EXPECT_EQ(catalog.ItemName(firstOfGroup, true), "Grandchild");
    // Empty arguments must be stored as NULL, not as empty text. Columns 1 to 3 are IS NULL
    // expressions, where 1 means NULL; columns 4 and 5 are read raw and tested with IsNull.
    auto row = db.Store().NewQuery("SELECT is_system, system_key IS NULL, color IS NULL, icon IS NULL, "
                                   "applies_to, defaults FROM catalog_item WHERE id = :i");
    row->Bind(0, make);
    row->Open();
    EXPECT_EQ(row->Int(0), 0);
    EXPECT_EQ(row->Int(1), 1);
    EXPECT_EQ(row->Int(2), 1);
    EXPECT_EQ(row->Int(3), 1);
    EXPECT_TRUE(row->IsNull(4));
    EXPECT_TRUE(row->IsNull(5));
}

TEST(CatalogOwn, RefusalsCarryTheirMessages) {
    TCatalogDb db;
    db.AddTestCatalog();
    auto& c = db.Catalog();
    // The chain top > mid > low supplies the parents for the loop cases, and the deleted entry
    // "gone" supplies an id that still has a row but must be treated as not found.
    const QString top = c.AddOwnItem("t", "", "Oben", "", "", "", "");
    const QString mid = c.AddOwnItem("t", top, "Mitte", "", "", "", "");
    const QString low = c.AddOwnItem("t", mid, "Unten", "", "", "", "");
    const QString gone = c.AddOwnItem("t", "", "Weg", "", "", "", "");
    c.DeleteOwnItem(gone);

    // The actions capture the catalog and the ids by reference and run later in the loop, so those
    // locals have to outlive the table.
    struct TCase {
        const char* Name;
        std::function<void()> Action;
        QString Message;
    };
    // A parent from another catalog and a deleted parent are reported just like a missing one. The
    // grandchild case needs a walk up the parents: low leads to mid and mid to top, so top may not
    // move below low although low is not its direct child. Scopes run from 0 to 2, and 1 and 2
    // also need a scope id.
    const TCase cases[] = {
        {"add without name", [&] { c.AddOwnItem("t", "", " \t ", "x", "", "", ""); },
         "Der Name darf nicht leer sein."},
        {"add to unknown catalog", [&] { c.AddOwnItem("nope", "", "X", "", "", "", ""); },
         "Unbekannter Katalog: nope"},
        {"add under an item of another catalog", [&] { c.AddOwnItem("t", "vt.car", "X", "", "", "", ""); },
         "Übergeordneter Eintrag nicht gefunden: vt.car"},
        {"add under a deleted item", [&] { c.AddOwnItem("t", gone, "X", "", "", "", ""); },
         "Übergeordneter Eintrag nicht gefunden: " + gone},
        {"update built-in", [&] { c.UpdateOwnItem("vt.car", "", "Auto", "", "", "", ""); },
         "Systemeinträge können nicht geändert werden (Alias über Overrides)."},
        {"update deleted", [&] { c.UpdateOwnItem(gone, "", "X", "", "", "", ""); },
         "Eintrag nicht gefunden: " + gone},
        {"update without name", [&] { c.UpdateOwnItem(top, "", "", "", "", "", ""); },
         "Der Name darf nicht leer sein."},
        {"update to own parent", [&] { c.UpdateOwnItem(top, top, "Oben", "", "", "", ""); },
         "Ein Eintrag kann nicht sein eigener Elterneintrag sein."},
        {"update under own grandchild", [&] { c.UpdateOwnItem(top, low, "Oben", "", "", "", ""); },
         "Ein Eintrag kann nicht unter einem seiner eigenen Untereinträge stehen."},
        {"update under own child", [&] { c.UpdateOwnItem(mid, low, "Mitte", "", "", "", ""); },
         "Ein Eintrag kann nicht unter einem seiner eigenen Untereinträge stehen."},
        {"delete built-in", [&] { c.DeleteOwnItem("energy.e5"); },
         "Systemeinträge können nicht gelöscht werden (stattdessen ausblenden)."},
        {"override scope 3", [&] { c.SetOverride(top, 3, "x", true, "", -1, false, false); },
         "Ungültiger Bereich: 3"},
        {"override scope -1", [&] { c.SetOverride(top, -1, "", true, "", -1, false, false); },
         "Ungültiger Bereich: -1"},
        {"type override without id", [&] { c.SetOverride(top, 1, "", true, "", -1, false, false); },
         "Für Fahrzeugart / Fahrzeug fehlt die Kennung (scope_id)."},
        {"vehicle override without id", [&] { c.SetOverride(top, 2, "", true, "", -1, false, false); },
         "Für Fahrzeugart / Fahrzeug fehlt die Kennung (scope_id)."},
        {"override of a deleted item", [&] { c.SetOverride(gone, 0, "", true, "", -1, false, false); },
         "Eintrag nicht gefunden: " + gone},
    };
    // Taken after the setup, so the comparison behind the loop covers the refused calls alone.
    const QString before = c.ExportOwnJson();
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Name);
        EXPECT_EQ(CatalogError(tc.Action), tc.Message);
    }
    EXPECT_EQ(c.ExportOwnJson(), before) << "refused calls write nothing";
    // A refusal thrown halfway must also give back its hold on the transaction, or later writes
    // would stay inside it.
    EXPECT_EQ(db.Store().TxHeld(), 0);
}

TEST(CatalogOwn, LoopRefusalHasAnEnglishText) {
    SetLanguage("en");
    // The German text itself is the lookup key, so rewording a message means changing its
    // translation entry too.
    EXPECT_EQ(Tr("Ein Eintrag kann nicht unter einem seiner eigenen Untereinträge stehen."),
              "An entry cannot be placed under one of its own sub-entries.");
    TCatalogDb db;
    try {
        db.Catalog().AddOwnItem("nope", "", "X", "", "", "", "");
        // Records the failure without leaving the test, so the language is still set back below.
        ADD_FAILURE() << "an unknown catalog was accepted";
    } catch (const EKXCatalog& e) {
        // UserMessage gives the translated text with the argument filled in, here "nope".
        EXPECT_EQ(e.UserMessage(), "Unknown catalog: nope");
    }
    // The language outlives this test, and tests running after it in the same process would
    // otherwise see English texts.
    SetLanguage("de");
}

TEST(CatalogOwn, EveryRegisteredErrorTextOfTheCatalogLevelHasItsPair) {
    test::ExpectEveryErrorTextHasItsPair();
    // Checks that a catalog message is registered at all; a list without the catalog's texts could
    // pass the pair check above unnoticed.
    EXPECT_TRUE(RegisteredErrorTexts().contains(QStringLiteral("Ungültige Katalogdatei (Format).")));
}

TEST(CatalogOwn, UpdateOwnItemChangesTextsAndParentOnly) {
    TCatalogDb db;
    db.AddTestCatalog();
    auto& c = db.Catalog();
    const QString a = c.AddOwnItem("t", "", "A", "", "", "", "");
    const QString b = c.AddOwnItem("t", "", "B", "", "", "", "");
    // AddOwnItem takes neither color nor sort, so they are written directly. The update below must
    // leave both as they are, even though it moves the entry to another parent.
    db.Store().Exec("UPDATE catalog_item SET color = 42, sort = 10 WHERE id = :i", {b});

    // The empty English name is filled from the trimmed German one, so both columns hold "Bee".
    c.UpdateOwnItem(b, a, " Bee ", "", "vt.car", "", "");
    auto row = db.Store().NewQuery("SELECT parent_id, name_de, name_en, applies_to, icon IS NULL, catalog, "
                                   "sort, color FROM catalog_item "
                                   "WHERE id = :i");
    row->Bind(0, b);
    row->Open();
    EXPECT_EQ(row->Str(0), a);
    EXPECT_EQ(row->Str(1), "Bee");
    EXPECT_EQ(row->Str(2), "Bee");
    EXPECT_EQ(row->Str(3), "vt.car");
    EXPECT_EQ(row->Int(4), 1);
    EXPECT_EQ(row->Str(5), "t");
    EXPECT_EQ(row->Int(6), 10);
    EXPECT_EQ(row->Int(7), 42);
    row->Close();

    // The order matters: b must leave a first, because moving a below b while b is still its child
    // would be refused as a loop.
    c.UpdateOwnItem(b, "", "Bee", "", "", "", "");
    c.UpdateOwnItem(a, b, "A", "", "", "", ""); // the former parent may now go below it
    // Children are listed behind their parent: b comes first with sort 10, although a has the
    // lower sort 0.
    EXPECT_EQ(db.Ids("t"), QStringList({b, a}));
}

TEST(CatalogOwn, DeleteOwnItemTakesDescendantsAndTheirOverrides) {
    TCatalogDb db;
    db.AddTestCatalog();
    auto& c = db.Catalog();
    const QString group = c.AddOwnItem("t", "", "Gruppe", "", "", "", "");
    const QString child = c.AddOwnItem("t", group, "Kind", "", "", "", "");
    const QString grandchild = c.AddOwnItem("t", child, "Enkel", "", "", "", "");
    const QString other = c.AddOwnItem("t", "", "Andere", "", "", "", "");
    // Four overrides here and a second one for the grandchild below make five. Deleting the group
    // takes one each from group and child and two from the grandchild, which leaves the one on
    // "other".
    for (const QString& id : {group, child, grandchild, other})
        c.SetOverride(id, 0, "", false, "Alias", -1, true, false);
    c.SetOverride(grandchild, 2, "v1", true, "", -1, false, false);

    c.DeleteOwnItem(group);
    // Hidden entries are included, so an entry missing from the list is really deleted and not
    // just hidden.
    EXPECT_EQ(db.Ids("t", "", "", true), QStringList({other}));
    EXPECT_EQ(Int(db.Store(), "SELECT COUNT(*) FROM catalog_item WHERE catalog = 't' AND deleted = 1"), 3);
    EXPECT_EQ(Int(db.Store(), "SELECT COUNT(*) FROM catalog_override WHERE deleted = 0"), 1);

    // Deleting an entry that is already gone or unknown does nothing and does not throw, unlike an
    // update of a deleted entry or the deletion of a built-in one.
    c.DeleteOwnItem(group);          // already deleted
    c.DeleteOwnItem("no-such-item"); // unknown
    EXPECT_EQ(Int(db.Store(), "SELECT COUNT(*) FROM catalog_override WHERE deleted = 0"), 1);
}

TEST(CatalogOwn, DeleteOwnItemEndsOnAParentLoopWrittenElsewhere) {
    TCatalogDb db;
    db.AddTestCatalog();
    // a and b name each other as parent. UpdateOwnItem refuses such a loop, so the fixture has to
    // write it. The walk down goes from a to b and back to a, and must stop at an entry it has
    // already met; both rows end up deleted.
    db.AddItem("a", "A", "b");
    db.AddItem("b", "B", "a");
    db.Catalog().DeleteOwnItem("a");
    EXPECT_EQ(Int(db.Store(), "SELECT COUNT(*) FROM catalog_item WHERE catalog = 't' AND deleted = 1"), 2);
}

TEST(CatalogOwn, ADefaultClearsOnlyTheDefaultsOfItsCatalogScopeAndScopeId) {
    TCatalogDb db;
    db.AddTestCatalog();
    db.AddItem("x", "X");
    db.AddItem("y", "Y");
    auto& c = db.Catalog();
    // Four defaults that differ from each other in scope id, scope or catalog. Making y the
    // default for vt.car may clear only the first, which shares catalog, scope and scope id with
    // it.
    c.SetOverride("x", 1, "vt.car", false, "", -1, false, true);
    c.SetOverride("x", 1, "vt.van", false, "", -1, false, true);
    c.SetOverride("x", 0, "", false, "", -1, false, true);
    c.SetOverride("energy.diesel", 1, "vt.car", false, "", -1, false, true);

    c.SetOverride("y", 1, "vt.car", false, "", -1, false, true);
    const QString defaults =
        "SELECT GROUP_CONCAT(item_id || '@' || scope || scope_id, ' ') FROM "
        "(SELECT * FROM catalog_override WHERE is_default = 1 ORDER BY item_id, scope, scope_id)";
    EXPECT_EQ(db.Store().ScalarStr(defaults, {}, ""), "energy.diesel@1vt.car x@0 x@1vt.van y@1vt.car");
}

TEST(CatalogOwn, OverrideRowIsReusedAndSortKeptOnlyWhileLive) {
    TCatalogDb db;
    db.AddTestCatalog();
    db.AddItem("a", "A");
    auto& c = db.Catalog();
    // -99 stands for a NULL sort and stays distinct from the -1 that Int passes as its default.
    const QString sortOf = "SELECT COALESCE(sort, -99) FROM catalog_override WHERE item_id = 'a'";

    // Scope 0 has no scope id, so "ignored" is dropped and stored as empty text. The alias is
    // trimmed.
    c.SetOverride("a", 0, "ignored", false, "  Alias  ", 25, false, false);
    EXPECT_EQ(Int(db.Store(), sortOf), 25);
    EXPECT_EQ(db.Store().ScalarStr("SELECT scope_id || '|' || alias FROM catalog_override", {}, ""),
              "|Alias");
    // A sort of -1 means "not given": the live row keeps its 25. An empty alias, in contrast,
    // clears the stored one to NULL.
    c.SetOverride("a", 0, "", true, "", -1, false, false);
    EXPECT_EQ(Int(db.Store(), sortOf), 25);
    EXPECT_EQ(Int(db.Store(), "SELECT alias IS NULL FROM catalog_override"), 1);

    // The reset only marks the row as deleted. Its scope id is ignored for scope 0, so "anything"
    // still finds the row.
    c.ResetOverride("a", 0, "anything");
    EXPECT_EQ(Int(db.Store(), "SELECT deleted FROM catalog_override"), 1);
    // The same row is revived instead of a second one being inserted, but its old 25 must not come
    // back, since the user had reset it.
    c.SetOverride("a", 0, "", false, "", -1, false, false);
    EXPECT_EQ(Int(db.Store(), sortOf), -99) << "a reset override comes back without its sort";
    EXPECT_EQ(Int(db.Store(), "SELECT COUNT(*) FROM catalog_override"), 1);
    EXPECT_EQ(Int(db.Store(), "SELECT deleted FROM catalog_override"), 0);

    c.ResetOverride("a", 2, "never-set"); // nothing matching: no error
}
