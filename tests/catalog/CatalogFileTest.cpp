/*
 * Checks how a catalog is written to JSON and merged back, against temporary databases. Own items
 * come from the catalog service or plain SQL, a JSON text goes in through ImportOwnJson, and the
 * result is read as a second export, as a list, or straight from the tables where the stored form
 * matters. Three outcomes are told apart: a text refused as a whole with EKXCatalog, single
 * entries skipped or altered while the rest is merged, and a failure midway that must leave the
 * database as it was. The last test covers reading the bytes from disk, before any parsing.
 */
#include "catalog/Catalog.h"
#include "tests/catalog/CatalogFixture.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace kx;
using kx::test::TCatalogDb;

namespace {

// Turns the outcome of an import into text, so that a table of cases can compare messages. Only
// EKXCatalog is caught: an exception of another type passes through and fails the calling test.
QString ImportError(TKXCatalog& catalog, const QString& json) {
    try {
        catalog.ImportOwnJson(json);
    } catch (const EKXCatalog& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

// Pure concatenation: both arguments are the comma-separated insides of the arrays, without
// brackets. The result has the exporter's exact key order and spacing, so it serves as import text
// and as the expected export alike.
QString Wrap(const QString& items, const QString& overrides) {
    return R"({"format":"kx-catalog","version":1,"items":[)" + items + R"(],"overrides":[)" + overrides +
           "]}";
}

// The -1 passed along is a value that no count, sort or colour expected in these tests has, so it
// can't be mistaken for a right answer.
int64_t IntOf(TKXStore& store, const QString& sql) {
    return store.ScalarInt(sql, {}, -1);
}

} // namespace

// The fixture has already synced the built-in items, so the empty arrays also show that those are
// not exported.
TEST(CatalogFile, EmptyDatabaseExportsTwoEmptyArrays) {
    TCatalogDb db;
    EXPECT_EQ(db.Catalog().ExportOwnJson(), Wrap("", ""));
}

TEST(CatalogFile, ExportWritesKeysInOrderAsPureAscii) {
    TCatalogDb db;
    db.AddTestCatalog();
    db.AddItem("a", "Kühler\n", {}, 5);
    // This colour is above 2147483647, so it would turn negative if it passed through a signed
    // 32-bit integer on its way out. The quotes inside defaults show that the stored JSON is
    // exported as an escaped string, not as a nested object.
    db.Store().Exec(R"(UPDATE catalog_item SET color = 4281239262, defaults = '{"x":1}' WHERE id = 'a')");
    // The item is built-in and stays out of the export, but its override goes in. A sort of -1
    // means no sort of its own and is written as null. Mind the order: the last two arguments are
    // favorite, then default, while the JSON names is_default first.
    db.Catalog().SetOverride("energy.diesel", 1, "vt.car", true, "\"Q\" \\ €", -1, true, false);

    // The raw strings need the delimiter j because the text itself contains a closing parenthesis
    // followed by a quote, after "(en", which would end a plain raw string there.
    const QString item =
        R"j({"id":"a","catalog":"t","parent_id":"","name_de":"K\u00fchler\u000a","name_en":"K\u00fchler\u000a (en)",)j"
        R"j("icon":"","color":4281239262,"applies_to":"","defaults":"{\"x\":1}","sort":5})j";
    const QString override = R"({"item_id":"energy.diesel","scope":1,"scope_id":"vt.car","hidden":true,)"
                             R"("alias":"\"Q\" \\ \u20ac","sort":null,"is_default":false,"favorite":true})";
    EXPECT_EQ(db.Catalog().ExportOwnJson(), Wrap(item, override));
}

// The exported text is the yardstick: it is imported into a second database, exported again and
// compared as a whole. The lists are compared as well, because they show the stored rows after the
// overrides are applied.
TEST(CatalogFile, ExportAndImportRoundTrip) {
    TCatalogDb source;
    auto& c = source.Catalog();
    const QString group = c.AddOwnItem("cost_category", "", "Hofkosten", "Farm costs", "g.agri", "", "euro");
    const QString child = c.AddOwnItem("cost_category", group, "Hühnerfutter", "", "g.agri",
                                       R"({"group":"other","fixed":false})", "");
    const QString make = c.AddOwnItem("make", "", "Eigenbau", "", "*", "", "");
    source.Store().Exec("UPDATE catalog_item SET color = 4278190335 WHERE id = :i", {group});
    c.SetOverride(child, 0, "", false, "Futter", 30, true, false);
    // No vehicle row "vehicle-1" exists in either database. An override is stored and exported for
    // that id all the same, and the lists below therefore name the type themselves instead of
    // relying on the vehicle for it.
    c.SetOverride("energy.e10", 2, "vehicle-1", true, "", -1, false, false);
    c.SetOverride("energy.diesel", 1, "vt.tractor", false, "Agrardiesel", -1, false, true);
    c.DeleteOwnItem(make);
    const QString exported = c.ExportOwnJson();
    EXPECT_FALSE(exported.contains(make)) << "deleted items and their overrides stay out";

    TCatalogDb target;
    target.Catalog().ImportOwnJson(exported);
    EXPECT_EQ(target.Catalog().ExportOwnJson(), exported);
    for (const char* catalog : {"cost_category", "energy"}) {
        SCOPED_TRACE(catalog);
        // Hidden items are asked for, since energy.e10 is hidden for this vehicle and would
        // otherwise drop out of both lists without its flag being compared.
        const auto before = c.Items(catalog, "vt.tractor", "vehicle-1", true, false);
        const auto after = target.Catalog().Items(catalog, "vt.tractor", "vehicle-1", true, false);
        // Must stop the test on a mismatch, as the loop uses the same index for both lists.
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(before[i].Id, after[i].Id);
            EXPECT_EQ(before[i].Name, after[i].Name);
            EXPECT_EQ(before[i].Color, after[i].Color);
            EXPECT_EQ(before[i].Hidden, after[i].Hidden);
            EXPECT_EQ(before[i].IsDefault, after[i].IsDefault);
        }
    }
    // The global alias "Futter" travelled along too, but ItemName reads the stored name and
    // ignores it.
    EXPECT_EQ(target.Catalog().ItemName(child, false), "Hühnerfutter");

    // Here the ids already exist, so the import has to update rows in place rather than add them.
    c.ImportOwnJson(exported);
    EXPECT_EQ(c.ExportOwnJson(), exported) << "importing its own export changes nothing";
}

TEST(CatalogFile, RefusesTextsThatAreNoCatalogFile) {
    TCatalogDb db;
    const QString noObject = "Ungültige Katalogdatei (kein JSON-Objekt).";
    const QString badFormat = "Ungültige Katalogdatei (Format).";
    // Two checks run in order. A text that does not parse to an object gets the first message,
    // which covers the cut-off object that does name the right format. An object whose format is
    // missing, null or different gets the second.
    const std::pair<const char*, QString> cases[] = {
        {"", noObject},
        {"kein json", noObject},
        {R"([{"format":"kx-catalog"}])", noObject},
        {R"("kx-catalog")", noObject},
        {R"({"format":"kx-catalog",)", noObject},
        {"{}", badFormat},
        {R"({"format":"kx-catalogue","items":[]})", badFormat},
        {R"({"format":null})", badFormat},
    };
    for (const auto& [json, message] : cases) {
        SCOPED_TRACE(json);
        EXPECT_EQ(ImportError(db.Catalog(), json), message);
    }
    EXPECT_EQ(db.Catalog().ExportOwnJson(), Wrap("", ""));
}

TEST(CatalogFile, ImportSkipsWhatItCannotUse) {
    TCatalogDb db;
    auto& c = db.Catalog();
    // The id is kept from a deleted item. The import below names it again, which must bring the
    // item back with its new name instead of leaving it deleted.
    const QString revived = c.AddOwnItem("usage", "", "Alt", "", "", "", "");
    c.DeleteOwnItem(revived);
    // The first six entries are dropped: two are no objects, then come a missing id, an empty
    // name, an unknown catalog and the id of a built-in item. Only the revived item and "kept"
    // remain, hence the count of 2 below.
    const QString items =
        R"(7,"text",)"
        R"({"catalog":"usage","name_de":"Ohne Id"},)"
        R"({"id":"no-name","catalog":"usage","name_de":""},)"
        R"({"id":"bad-catalog","catalog":"nope","name_de":"X"},)"
        R"({"id":"vt.car","catalog":"vehicle_type","name_de":"Gekapert"},)"
        R"({"id":")" +
        revived +
        R"(","catalog":"usage","name_de":"Neu","sort":"15","color":0},)"
        R"({"id":"kept","catalog":"usage","name_de":"Bleibt","sort":2.5,"color":"4278190080"})";
    // The first four are dropped: no object, an unknown item, and scopes outside 0 to 2. In the
    // rest, flags are read by form: the numbers 1 and 2 and the string "1" count as true, the
    // string "true" as false. A scope given as the string "1" is accepted.
    const QString overrides =
        R"(1,)"
        R"({"item_id":"unknown","scope":0,"hidden":true},)"
        R"({"item_id":"energy.lpg","scope":5,"scope_id":"x","hidden":true},)"
        R"({"item_id":"energy.lpg","scope":-1,"hidden":true},)"
        R"({"item_id":"energy.e5","scope":0,"scope_id":"","hidden":1,"alias":" Super ","sort":12},)"
        R"({"item_id":"energy.e10","scope":0,"hidden":"1","favorite":"true"},)"
        R"({"item_id":"energy.diesel","scope":"1","scope_id":"vt.nothing","hidden":"true","sort":null,)"
        R"("is_default":2})";
    c.ImportOwnJson(Wrap(items, overrides));

    EXPECT_EQ(c.ItemName("vt.car", false), "Pkw");
    EXPECT_EQ(c.ItemName(revived, false), "Neu");
    EXPECT_EQ(IntOf(db.Store(), "SELECT COUNT(*) FROM catalog_item WHERE is_system = 0 AND deleted = 0"), 2);
    // A fractional sort is not rounded: 2.5 is stored as 0, and the item is still imported.
    EXPECT_EQ(IntOf(db.Store(), "SELECT sort FROM catalog_item WHERE id = 'kept'"), 0);
    EXPECT_EQ(IntOf(db.Store(), "SELECT color FROM catalog_item WHERE id = 'kept'"), 4278190080LL);
    // A colour of 0 in the file stands for no colour and is stored as NULL.
    EXPECT_EQ(db.Store().ScalarInt("SELECT color IS NULL FROM catalog_item WHERE id = :i", {revived}, -1), 1);
    // Ordering by rowid gives the rows in the order they were inserted. The three digits are
    // hidden, favorite and is_default, so 001 for energy.diesel is the default flag alone. The
    // alias " Super " keeps its blanks: one of the two spaces after it is its own, the other is
    // the separator.
    EXPECT_EQ(db.Store().ScalarStr(
                  "SELECT GROUP_CONCAT(item_id || ':' || scope || ':' || hidden || favorite || "
                  "is_default || ':' || COALESCE(sort, 'null') || ':' || COALESCE(alias, ''), ' ') "
                  "FROM (SELECT * FROM catalog_override ORDER BY rowid)",
                  {}, ""),
              "energy.e5:0:100:12: Super  energy.e10:0:100:null: energy.diesel:1:001:null:");
}

// A scope read leniently as 0 would hide the item in every list; such rows are skipped instead.
TEST(CatalogFile, OverridesWhoseScopeIsNoIntegerAreSkipped) {
    TCatalogDb db;
    // The forms refused are a number with trailing text, a fraction, a boolean and an empty
    // string. The two overrides that remain are the last ones, for energy.diesel and energy.ac.
    const QString overrides = R"({"item_id":"energy.e5","scope":"2x","scope_id":"v1","hidden":true},)"
                              R"({"item_id":"energy.e10","scope":1.9,"scope_id":"vt.car","hidden":true},)"
                              R"({"item_id":"energy.lpg","scope":true,"hidden":true},)"
                              R"({"item_id":"energy.cng","scope":"","hidden":true},)"
                              R"({"item_id":"energy.diesel","scope":2.0,"scope_id":"v1","hidden":true},)"
                              R"({"item_id":"energy.ac","hidden":true})";
    db.Catalog().ImportOwnJson(Wrap("", overrides));

    EXPECT_EQ(db.Store().ScalarStr("SELECT GROUP_CONCAT(item_id || ':' || scope, ' ') FROM "
                                   "(SELECT * FROM catalog_override ORDER BY rowid)",
                                   {}, ""),
              "energy.diesel:2 energy.ac:0")
        << "a whole number written as 2.0 is 2, and a missing scope is the global one";
    // Neither type nor vehicle is given, so of the overrides only a global one can hide an item in
    // this list.
    const QStringList listed = db.Ids("energy");
    for (const char* id : {"energy.e5", "energy.e10", "energy.lpg", "energy.cng"})
        EXPECT_TRUE(listed.contains(id)) << id;
}

TEST(CatalogFile, ImportedParentThatWouldCloseALoopBecomesTopLevel) {
    TCatalogDb db;
    db.AddTestCatalog();
    db.AddItem("x", "X");
    db.AddItem("y", "Y", "x");
    // Links are judged in file order. The first item may name "b" before it appears; then b below
    // a would close the loop and is dropped. "self" loses its link to itself. "x" below "y"
    // clashes with the stored link from y to x, so x stays at the top and y stays below it.
    const QString items = R"({"id":"a","catalog":"t","name_de":"A","parent_id":"b"},)"
                          R"({"id":"b","catalog":"t","name_de":"B","parent_id":"a"},)"
                          R"({"id":"self","catalog":"t","name_de":"Selbst","parent_id":"self"},)"
                          R"({"id":"x","catalog":"t","name_de":"X","parent_id":"y"})";
    db.Catalog().ImportOwnJson(Wrap(items, ""));

    EXPECT_EQ(db.Store().ScalarStr("SELECT GROUP_CONCAT(id || '<' || COALESCE(parent_id, '-'), ' ') FROM "
                                   "(SELECT * FROM catalog_item WHERE catalog = 't' ORDER BY id)",
                                   {}, ""),
              "a<b b<- self<- x<- y<x");
    // Items in a loop have no root and would be missing from the list, so finding all five shows
    // that none is left.
    EXPECT_EQ(db.Ids("t").size(), 5);
}

TEST(CatalogFile, ImportedDefaultClearsTheOtherDefaultsOfItsScope) {
    TCatalogDb db;
    db.Catalog().SetOverride("energy.e5", 1, "vt.car", false, "", -1, false, true);
    db.Catalog().ImportOwnJson(
        Wrap("", R"({"item_id":"energy.diesel","scope":1,"scope_id":"vt.car","is_default":true})"));
    EXPECT_EQ(db.Catalog().DefaultItemId("energy", "vt.car", ""), "energy.diesel");
    // Counts the stored flags, because DefaultItemId could name the right item even if the old
    // flag were still set.
    EXPECT_EQ(IntOf(db.Store(), "SELECT COUNT(*) FROM catalog_override WHERE is_default = 1"), 1);
}

TEST(CatalogFile, FailedImportWritesNothing) {
    TCatalogDb db;
    // The override in the file refers to the item in the same file. The trigger aborts the
    // override's insert, so the error comes from the store as EKXStore, and the item must not
    // survive it.
    db.Store().Exec("CREATE TRIGGER refuse BEFORE INSERT ON catalog_override "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QString file =
        Wrap(R"({"id":"a","catalog":"usage","name_de":"A"})", R"({"item_id":"a","scope":0,"hidden":true})");
    EXPECT_THROW(db.Catalog().ImportOwnJson(file), EKXStore);
    EXPECT_EQ(IntOf(db.Store(), "SELECT COUNT(*) FROM catalog_item WHERE id = 'a'"), 0);
    EXPECT_EQ(db.Store().TxHeld(), 0);
}

// Damaged files: every mutation of a real export is either refused with a catalog error or merged;
// nothing else escapes, and no stored item ends up in a loop of parents.
TEST(CatalogFile, MutatedFilesNeverBreakTheImport) {
    TCatalogDb db;
    auto& c = db.Catalog();
    // Three levels of items give the mutations real parent links to bend into loops.
    const QString group = c.AddOwnItem("cost_category", "", "Gruppe", "", "g.agri", "", "euro");
    const QString child = c.AddOwnItem("cost_category", group, "Kind ä", "", "", R"({"group":"other"})", "");
    c.AddOwnItem("cost_category", child, "Enkel", "", "", "", "");
    c.SetOverride(child, 1, "vt.tractor", true, "Alias", 20, true, true);
    c.SetOverride("energy.diesel", 0, "", false, "", -1, false, true);
    const QString seed = c.ExportOwnJson();

    // The fixed seed makes a failing round repeatable with the same standard library; how the
    // distribution maps the numbers may differ between libraries.
    std::mt19937 random(20250307);
    // Returns an index from 0 to size - 1, so size must be at least 1. The text never gets that
    // short: four edits remove at most 48 characters, far fewer than the seed has.
    auto pick = [&](qsizetype size) { return std::uniform_int_distribution<qsizetype>(0, size - 1)(random); };
    // The last two tokens are ids of existing items as JSON strings. Landing in a parent_id, they
    // can produce a link that closes a loop, which random characters would hardly do.
    const QString tokens[] = {"\"",
                              "{",
                              "}",
                              "[",
                              "]",
                              ",",
                              ":",
                              "null",
                              "true",
                              "-1",
                              "1e99",
                              "\"x\"",
                              "\"\"",
                              "\"" + group + "\"",
                              "\"" + child + "\""};
    int refused = 0;
    // Each round starts again from the seed, but the database is not reset, so whatever earlier
    // rounds merged is still there for the next one.
    for (int round = 0; round < 300; ++round) {
        QString text = seed;
        // One to four edits in turn: round 0 makes one, round 3 makes four, round 4 one again.
        for (int edits = 1 + round % 4; edits > 0; --edits) {
            const qsizetype at = pick(text.size());
            switch (random() % 3) {
            case 0:
                text.remove(at, 1 + pick(12));
                break;
            case 1:
                text.insert(at, tokens[pick(std::size(tokens))]);
                break;
            default:
                // Copies 1 to 40 characters from one place to another, which can double keys, ids
                // or whole fragments of an entry.
                text.insert(at, text.mid(pick(text.size()), 1 + pick(40)));
            }
        }
        SCOPED_TRACE(text.toStdString());
        try {
            c.ImportOwnJson(text);
        } catch (const EKXCatalog&) {
            ++refused;
        }
        ASSERT_EQ(db.Store().TxHeld(), 0);
    }
    // Both bounds matter: with no refusal the edits would not have damaged anything, and with 300
    // no import would have reached the merge.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 300);

    // Deleted rows are included, as there is no filter on them; a loop among those counts as well.
    auto parents =
        db.Store().NewQuery("SELECT id, COALESCE(parent_id, '') FROM catalog_item WHERE is_system = 0");
    QHash<QString, QString> parentOf;
    for (parents->Open(); !parents->Eof(); parents->Next())
        parentOf.insert(parents->Str(0), parents->Str(1));
    parents->Close();
    for (auto it = parentOf.constBegin(); it != parentOf.constEnd(); ++it) {
        QSet<QString> seen{it.key()};
        // The walk ends at an item without a parent or at a built-in one, which is not in the hash
        // and so yields an empty string. On a loop it ends by the assertion, which leaves the
        // test.
        for (QString up = it.value(); !up.isEmpty(); up = parentOf.value(up)) {
            ASSERT_FALSE(seen.contains(up)) << "loop through " << it.key().toStdString();
            seen.insert(up);
        }
    }
}

namespace {

// A chain of count items of catalog "t", each below the one before ("c1" below "c0" ...); firstParent
// is the first item's parent.
QString ChainFile(int count, const QString& firstParent) {
    QStringList items;
    // The first arg fills both places of %1, the id and the name, and the second fills %2. Item 0
    // takes firstParent, where an empty string makes it a top-level item.
    for (int i = 0; i < count; ++i)
        items << QStringLiteral(R"({"id":"c%1","catalog":"t","name_de":"Glied %1","parent_id":"%2"})")
                     .arg(i)
                     .arg(i == 0 ? firstParent : QStringLiteral("c%1").arg(i - 1));
    return Wrap(items.join(','), "");
}

} // namespace

// A long chain is checked for loops once for the whole file (its time is measured in bench/); the link
// that closes the loop, the one the file names last, is the one dropped.
TEST(CatalogFile, LongParentChainClosingALoopLosesOnlyItsLastLink) {
    constexpr int KCount = 20000;
    TCatalogDb db;
    db.AddTestCatalog();
    std::vector<double> reported;
    // c0 is placed below c19999, the end of its own chain, so the links form one ring of 20000
    // items.
    db.Catalog().ImportOwnJson(ChainFile(KCount, QStringLiteral("c%1").arg(KCount - 1)),
                               [&](double fraction) { reported.push_back(fraction); });

    EXPECT_EQ(IntOf(db.Store(), "SELECT COUNT(*) FROM catalog_item WHERE catalog = 't' AND deleted = 0"),
              KCount);
    EXPECT_EQ(db.Store().ScalarStr("SELECT GROUP_CONCAT(id) FROM catalog_item WHERE catalog = 't' AND "
                                   "parent_id IS NULL",
                                   {}, ""),
              QStringLiteral("c%1").arg(KCount - 1));
    // Works out each item's expected parent from its number: c1 gives (1 + 19999) % 20000 = 0, so
    // c0, and c0 gives c19999. Adding KCount - 1 instead of subtracting 1 keeps the number from
    // going negative. The NULL parent of the last item never matches, hence one fewer.
    EXPECT_EQ(
        IntOf(db.Store(), "SELECT COUNT(*) FROM catalog_item WHERE catalog = 't' AND parent_id = 'c' || "
                          "((CAST(substr(id, 2) AS INTEGER) + " +
                              QString::number(KCount - 1) + ") % " + QString::number(KCount) + ")"),
        KCount - 1);
    // Must hold before back() is called, which needs a vector that is not empty.
    ASSERT_GE(reported.size(), 2u);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), 1.0);
}

TEST(CatalogFile, ChainsThroughStoredItemsAndAStoppedImport) {
    TCatalogDb db;
    db.AddTestCatalog();
    db.AddItem("s0", "S0");
    db.AddItem("s1", "S1", "s0");
    // s0 below the file's last link closes a loop through the stored s1: the file's link is dropped.
    db.Catalog().ImportOwnJson(Wrap(R"({"id":"f0","catalog":"t","name_de":"F0","parent_id":"s1"},)"
                                    R"({"id":"s0","catalog":"t","name_de":"S0","parent_id":"f0"})",
                                    ""));
    EXPECT_EQ(db.Store().ScalarStr("SELECT GROUP_CONCAT(id || '<' || COALESCE(parent_id, '-'), ' ') FROM "
                                   "(SELECT * FROM catalog_item WHERE catalog = 't' ORDER BY id)",
                                   {}, ""),
              "f0<s1 s0<- s1<s0");

    // A throw from the progress report (the window closes) leaves everything as it was.
    const QString before = db.Catalog().ExportOwnJson();
    EXPECT_THROW(db.Catalog().ImportOwnJson(ChainFile(600, ""),
                                            [](double fraction) {
                                                // The callback runs during the import and its
                                                // exception passes through it to the caller. The
                                                // chain test above shows that the reports rise to
                                                // 1.0, so one of them is sure to exceed one half.
                                                if (fraction > 0.5)
                                                    throw EKXCatalog("stopped");
                                            }),
                 EKXCatalog);
    EXPECT_EQ(db.Catalog().ExportOwnJson(), before);
    EXPECT_EQ(db.Store().TxHeld(), 0);
}

// One text column serves both outcomes: the content if the file is read, the message if it is
// refused. The limit itself is still accepted; one byte more is refused and shown as 17 MB, so the
// size is rounded up. A leading byte-order mark is not part of the text returned.
TEST(CatalogFile, ReadsFilesUpToTheStatedSize) {
    kx::test::TTempDir dir;
    const struct {
        const char* Name;
        QByteArray Bytes; // empty: no file
        QString Text;     // what is read, or the start of the error
    } cases[] = {
        {"with byte-order mark", "\xEF\xBB\xBF{\"format\":\"kx-catalog\"}", R"({"format":"kx-catalog"})"},
        {"at the limit", QByteArray(KMaxCatalogFileBytes, ' '),
         QString(KMaxCatalogFileBytes, QLatin1Char(' '))},
        {"above the limit", QByteArray(KMaxCatalogFileBytes + 1, ' '),
         "Die Katalogdatei ist zu groß (17 MB, höchstens 16 MB)."},
        {"missing", {}, "Die Katalogdatei lässt sich nicht lesen: "},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        const QString path = dir.File(QString::fromUtf8(row.Name) + ".json");
        if (!row.Bytes.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.Bytes);
        }
        QString read;
        try {
            read = ReadCatalogFile(path);
        } catch (const EKXCatalog& e) {
            read = e.Message();
        }
        // Only the start is compared, since the message for a missing file goes on after the
        // colon. A failure prints at most 200 characters, as the text can be 16 MB long.
        EXPECT_TRUE(read.startsWith(row.Text)) << read.left(200).toStdString();
    }
}
