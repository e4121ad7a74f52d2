// The built-in catalog content: counts, keys, tree order, sort numbers, applies_to, defaults and what
// each kind of vehicle is offered.

#include "catalog/CatalogData.h"
#include "catalog/Catalog.h"
#include "catalog/CatalogDataTable.h"
#include "tests/catalog/CatalogFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace kx {
namespace {

// One item as the producer hands it to its callback, with no conversion. The field order is part
// of the contract: AllItems() fills the struct by position, and as the first nine members are all
// QString, swapping two of them would still compile and only mix up the values.
struct TProduced {
    QString catalog, key, parent, nameDe, nameEn, icon, color, appliesTo, defaults;
    int sort = 0;
};

// The producer runs once, inside the initializer of the function-local static, and every later
// call returns the same constant vector. That keeps the order of production, which several tests
// check, and keeps the pointers returned by Find() valid until the program ends.
const std::vector<TProduced>& AllItems() {
    static const std::vector<TProduced> items = [] {
        std::vector<TProduced> result;
        AddSystemItems([&](const QString& catalog, const QString& key, const QString& parent,
                           const QString& nameDe, const QString& nameEn, const QString& icon,
                           const QString& color, const QString& appliesTo, const QString& defaults,
                           int sort) {
            // Positional initialization: the values must stand in the order of the members of
            // TProduced, with sort last.
            result.push_back({catalog, key, parent, nameDe, nameEn, icon, color, appliesTo, defaults, sort});
        });
        return result;
    }();
    return items;
}

// Returns copies in the order of production, so callers may sort their result freely. An unknown
// catalog name gives an empty vector, and a loop over that checks nothing; the expected counts in
// the tests are what exposes a misspelt or vanished catalog.
std::vector<TProduced> ItemsOf(const QString& catalog) {
    std::vector<TProduced> result;
    std::copy_if(AllItems().begin(), AllItems().end(), std::back_inserter(result),
                 [&](const TProduced& item) { return item.catalog == catalog; });
    return result;
}

// Linear search that returns the first match, which is the only one as long as keys are unique
// across all catalogs. The result is null for an unknown key, so callers either assert on it first
// or use the null itself as the answer.
const TProduced* Find(const QString& key) {
    for (const TProduced& item : AllItems())
        if (item.key == key)
            return &item;
    return nullptr;
}

// The catalogs this content fills, with their key prefix and item counts (all, top level).
struct TCatalogCount {
    const char* catalog;
    const char* prefix;
    // Counts groups and their children together: cost_category has 151 items, of which 14 are top
    // level, leaving 137 children. Where both numbers are equal the catalog is a flat list.
    int items;
    int topLevel;
};

// These rows add up to 956 items. vehicle_type and energy are left out here and are counted
// separately below. The table also supplies the prefixes for the key test, so a new catalog needs
// a row here to have its prefix checked.
const TCatalogCount kContentCatalogs[] = {
    {"make", "make.", 417, 417},          {"cost_category", "cost.", 151, 14},
    {"service_item", "svc.", 181, 12},    {"fluid", "fl.", 45, 45},
    {"deadline_template", "dl.", 29, 29}, {"usage", "use.", 12, 12},
    {"tire_type", "tt.", 7, 7},           {"payment", "pay.", 6, 6},
    {"doc_type", "doc.", 10, 10},         {"plate_kind", "pk.", 10, 10},
    {"body_type", "body.", 22, 22},       {"contact_kind", "ck.", 7, 7},
    {"eg_class", "eg.", 35, 35},          {"emission_class", "em.", 24, 24},
};

TEST(CatalogData, CountsPerCatalog) {
    for (const TCatalogCount& row : kContentCatalogs) {
        SCOPED_TRACE(row.catalog);
        const std::vector<TProduced> items = ItemsOf(row.catalog);
        // An empty parent is what marks an item as top level.
        const auto topLevel =
            std::count_if(items.begin(), items.end(), [](auto& i) { return i.parent.isEmpty(); });
        EXPECT_EQ(int(items.size()), row.items);
        EXPECT_EQ(topLevel, row.topLevel);
    }
}

TEST(CatalogData, ProducesAllBuiltInItemsCatalogByCatalog) {
    const QStringList order = {
        "vehicle_type",      "make",         "energy",    "cost_category", "service_item", "fluid",
        "deadline_template", "usage",        "tire_type", "payment",       "doc_type",     "plate_kind",
        "body_type",         "contact_kind", "eg_class",  "emission_class"};
    QStringList seen;
    // A name is added only when it differs from the last one noted, so a run of items from one
    // catalog collapses to one entry. A catalog that is resumed after another one would be listed
    // twice and fail the comparison with the order.
    for (const TProduced& item : AllItems())
        if (seen.isEmpty() || seen.last() != item.catalog)
            seen << item.catalog;
    EXPECT_EQ(seen, order); // each catalog in one run, in the defined order
    // The 956 items of the table above plus 44 vehicle types and 14 energies. Adding or removing a
    // built-in item means changing this total as well as the count of its catalog.
    EXPECT_EQ(AllItems().size(), 1014u);
    EXPECT_EQ(ItemsOf("vehicle_type").size(), 44u);
    EXPECT_EQ(ItemsOf("energy").size(), 14u);
}

// The producer catches nothing: a failing callback stops it at that item and reaches the caller.
TEST(CatalogData, AFailingCallbackEndsTheProductionAtThatItem) {
    struct EStop {};
    int delivered = 0;
    // The generic parameter pack accepts the remaining arguments unseen, since only the catalog
    // name decides when to stop.
    const TCatalogAdd stopAtFirstMake = [&](const QString& catalog, auto&&...) {
        if (catalog == "make")
            throw EStop();
        ++delivered;
    };
    EXPECT_THROW(AddSystemItems(stopAtFirstMake), EStop);
    // vehicle_type is produced first with 44 items and make comes second. The throw happens before
    // the increment, so the first make is not counted, and a producer that carried on after the
    // exception would not give this number.
    EXPECT_EQ(delivered, 44);
}

TEST(CatalogData, KeysAreUniqueWellFormedAndCarryTheirCatalogPrefix) {
    const QRegularExpression keyForm("^[a-z0-9_.]+$");
    std::map<QString, QString> prefixOf;
    for (const TCatalogCount& row : kContentCatalogs)
        prefixOf[row.catalog] = row.prefix;
    QSet<QString> keys;
    for (const TProduced& item : AllItems()) {
        SCOPED_TRACE(item.key.toStdString());
        // The set spans all catalogs, not one at a time, because Find() looks a key up without
        // naming its catalog.
        EXPECT_FALSE(keys.contains(item.key)) << "key produced twice";
        keys.insert(item.key);
        EXPECT_TRUE(keyForm.match(item.key).hasMatch());
        // vehicle_type and energy have no row in the table and are skipped. Testing with count()
        // first also keeps operator[] from inserting an empty prefix, which every key would match.
        if (prefixOf.count(item.catalog)) {
            EXPECT_TRUE(item.key.startsWith(prefixOf[item.catalog]));
        }
    }
}

TEST(CatalogData, EveryParentIsAnEarlierTopLevelItemOfTheSameCatalog) {
    // Only items without a parent are entered. A child naming another child as its parent is
    // therefore not found, which limits the tree to two levels.
    std::map<QString, QString> topLevelCatalog; // key -> catalog, of top-level items produced so far
    for (const TProduced& item : AllItems()) {
        if (item.parent.isEmpty()) {
            topLevelCatalog[item.key] = item.catalog;
            continue;
        }
        SCOPED_TRACE(item.key.toStdString());
        // Must come before the next line, where operator[] would otherwise insert an empty catalog
        // for an unknown parent. Since the map holds only what was produced so far, this also
        // proves that parents precede their children.
        ASSERT_TRUE(topLevelCatalog.count(item.parent)) << "parent not produced before";
        EXPECT_EQ(topLevelCatalog[item.parent], item.catalog);
        if (item.catalog != "vehicle_type") { // types are not named after their group
            EXPECT_TRUE(item.key.startsWith(item.parent + "."));
            // The rest of the key after the parent and its dot has to be a single segment:
            // cost.fuel.e5 under cost.fuel leaves "e5".
            EXPECT_FALSE(item.key.mid(item.parent.size() + 1).contains(u'.'));
        }
    }
}

TEST(CatalogData, SiblingsAreNumberedInStepsOfTenMakesAllZero) {
    // A missing entry starts at 0, so the first sibling of each group must have sort 10, the
    // second 20 and so on. Each parent has its own counter, and top-level items share the one with
    // the empty parent.
    std::map<std::pair<QString, QString>, int> lastSort; // (catalog, parent) -> sort of the previous sibling
    for (const TProduced& item : AllItems()) {
        SCOPED_TRACE(item.key.toStdString());
        if (item.catalog == "make") {
            EXPECT_EQ(item.sort, 0);
        } else if (item.catalog != "doc_type") {
            // Taken by reference, so that the assignment below updates the map for the next
            // sibling.
            int& previous = lastSort[{item.catalog, item.parent}];
            EXPECT_EQ(item.sort, previous + 10);
            previous = item.sort;
        }
    }
}

TEST(CatalogData, DocTypeShowsPhotoFirstAndReceiptBetweenInvoiceAndAppraisal) {
    std::vector<TProduced> docs = ItemsOf("doc_type");
    // Guards front() and back(), which must not be called on an empty vector.
    ASSERT_EQ(docs.size(), 10u);
    EXPECT_EQ(docs.front().key, "doc.photo");
    EXPECT_EQ(docs.front().sort, 5);
    EXPECT_EQ(docs.back().key, "doc.receipt");
    EXPECT_EQ(docs.back().sort, 45);
    // Up to here the items stand in order of production, with the receipt last. Sorting by number
    // moves it to sixth place, which shows that the display order comes from sort and not from the
    // position in the content.
    std::stable_sort(docs.begin(), docs.end(), [](auto& a, auto& b) { return a.sort < b.sort; });
    QStringList shown;
    for (const TProduced& doc : docs)
        shown << doc.key.mid(4);
    EXPECT_EQ(shown, QStringList({"photo", "registration", "title", "coc", "invoice", "receipt", "appraisal",
                                  "insurance", "warranty", "manual"}));
}

TEST(CatalogData, AppliesToListsAreCleanAndUseOnlyTheVocabulary) {
    QSet<QString> typeKeys;
    // Types are the items whose parent is a vg. group. The groups themselves have no parent and so
    // are not accepted as entries of an applies_to list.
    for (const TProduced& type : ItemsOf("vehicle_type"))
        if (type.parent.startsWith("vg."))
            typeKeys.insert(type.key);
    // Ensures the vocabulary is complete before it is used: 37 types, the other 7 of the 44
    // vehicle_type items being groups.
    ASSERT_EQ(typeKeys.size(), 37);
    const QSet<QString> words = {"*",         "motorized", "g.car",     "g.twowheel", "g.commercial",
                                 "g.trailer", "g.agri",    "g.machine", "g.other"};
    for (const TProduced& item : AllItems()) {
        SCOPED_TRACE(item.key.toStdString());
        // An item for every vehicle has to say so with "*"; an empty list is not allowed as a
        // shorthand.
        ASSERT_FALSE(item.appliesTo.isEmpty());
        EXPECT_FALSE(item.appliesTo.contains(u' '));
        const QStringList entries = item.appliesTo.split(u',');
        // The set drops duplicates, so it is smaller than the list as soon as one entry occurs
        // twice. An empty entry, as left by a doubled or trailing comma, fails the vocabulary
        // check below instead.
        EXPECT_EQ(QSet<QString>(entries.begin(), entries.end()).size(), entries.size()) << "repeated entry";
        for (const QString& entry : entries)
            EXPECT_TRUE(words.contains(entry) || typeKeys.contains(entry)) << entry.toStdString();
    }
}

TEST(CatalogData, MotorbikeAndEngineCellsExpandToTheirListsInPlace) {
    const QString motorbikes =
        "vt.mofa,vt.moped,vt.motorcycle,vt.light_motorcycle,vt.scooter,vt.trike,vt.quad";
    // The engine list contains the motorbike list, so a change to the motorbikes has to be made
    // once here and reaches the expectations built from either.
    const QString engines = "g.car,g.commercial," + motorbikes +
                            ",vt.tractor,vt.crawler_tractor,vt.combine,"
                            "g.machine,g.other";
    // Whole strings are compared, so the order of entries counts: an expanded list has to stand
    // exactly where its placeholder stood, with the other entries before or after it. In
    // fl.brake_dot4, for example, the motorbikes come between g.commercial and vt.pedelec_s.
    const struct {
        const char* key;
        QString appliesTo;
    } cases[] = {
        {"svc.filter", engines + ",g.agri,vt.boat"},
        {"svc.chain", motorbikes + ",vt.pedelec_s,g.car,vt.escooter"},
        {"fl.brake_dot4", "g.car,g.commercial," + motorbikes + ",vt.pedelec_s,g.trailer"},
        {"cost.maint.oil_service", engines},
        {"em.euro5plus", motorbikes},
        {"dl.tire_age", "motorized,g.trailer"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.key);
        const TProduced* item = Find(row.key);
        // An assertion ends the whole test, not just this row, which protects the dereference
        // below.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->appliesTo, row.appliesTo);
    }
}

// Which items carry defaults, and the exact text where the value matters.
TEST(CatalogData, DefaultsAreCompactJsonInTheirCatalogsShape) {
    // Cost categories and EG classes carry defaults on every item (151 and 35, their full counts),
    // while services and deadline templates do so only on some. The two catalogs missing here are
    // not examined by this test.
    const struct {
        const char* catalog;
        int withDefaults;
    } counts[] = {{"make", 0},
                  {"cost_category", 151},
                  {"service_item", 11},
                  {"fluid", 0},
                  {"deadline_template", 10},
                  {"usage", 0},
                  {"tire_type", 0},
                  {"payment", 0},
                  {"doc_type", 0},
                  {"plate_kind", 0},
                  {"body_type", 0},
                  {"contact_kind", 0},
                  {"eg_class", 35},
                  {"emission_class", 0}};
    for (const auto& row : counts) {
        SCOPED_TRACE(row.catalog);
        int withDefaults = 0;
        for (const TProduced& item : ItemsOf(row.catalog)) {
            if (item.defaults.isEmpty())
                continue;
            ++withDefaults;
            const QJsonDocument json = QJsonDocument::fromJson(item.defaults.toUtf8());
            EXPECT_TRUE(json.isObject()) << item.key.toStdString();
            // Compares lengths rather than text, because QJsonObject writes its members sorted by
            // name: {"group":…,"fixed":…} comes back with "fixed" first but equally long. Extra
            // spaces in the original would make it longer than the compact form.
            EXPECT_EQ(QString::fromUtf8(json.toJson(QJsonDocument::Compact)).size(), item.defaults.size())
                << item.key.toStdString() << " is not compact";
        }
        EXPECT_EQ(withDefaults, row.withDefaults);
    }

    // Compared as text, so the order of the members matters here. An empty string means that the
    // item has no defaults at all, as for a service group such as svc.engine.
    const struct {
        const char* key;
        const char* defaults;
    } exact[] = {
        {"cost.fuel", R"({"group":"energy","fixed":false})"},
        {"cost.fuel.e5", R"({"group":"energy","fixed":false})"},
        {"cost.fuel.charge_fee", R"({"group":"fixed","fixed":true})"},
        {"cost.maint.inspection", R"({"group":"maintenance","fixed":false})"},
        {"cost.insurance.full", R"({"group":"fixed","fixed":true})"},
        {"cost.tax.nova", R"({"group":"fixed","fixed":false})"},
        {"cost.tax.vehicle_tax", R"({"group":"fixed","fixed":true})"},
        {"cost.finance.purchase", R"({"group":"fixed","fixed":false})"},
        {"cost.rent.camp_pitch", R"({"group":"fixed","fixed":false})"},
        {"cost.rent.mooring", R"({"group":"fixed","fixed":true})"},
        {"cost.care.wash", R"({"group":"other","fixed":false})"},
        {"svc.engine", ""},
        {"svc.engine.oil_change", R"({"km":15000,"months":12})"},
        {"svc.engine.oil_change_tw", R"({"km":6000,"months":12})"},
        {"svc.engine.oil_change_h", R"({"h":250})"},
        {"svc.engine.timing_belt", R"({"km":120000,"months":60})"},
        {"svc.filter.cabin", R"({"km":15000,"months":12})"},
        {"svc.brakes.fluid", R"({"months":24})"},
        {"svc.cooling.ac_service", R"({"months":24})"},
        {"svc.hydraulic.grease", R"({"h":50})"},
        {"svc.chain.chain_lube", R"({"km":500})"},
        {"svc.gas.gas_test", R"({"months":24})"},
        {"svc.gas.seal_check", R"({"months":12})"},
        {"svc.engine.oil_filter", ""},
        {"dl.sp", ""},
        {"dl.gas", R"({"months":24})"},
        {"dl.uvv", R"({"months":12})"},
        {"eg.l1e_b", R"({"code":"L1e-B"})"},
        {"eg.t4_1", R"({"code":"T4.1"})"},
    };
    for (const auto& row : exact) {
        SCOPED_TRACE(row.key);
        const TProduced* item = Find(row.key);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->defaults, row.defaults);
    }
}

TEST(CatalogData, CostCategoriesCarryGroupThenFixed) {
    // The complete set of permitted texts. "fixed":true occurs only with the group "fixed", but
    // that group also allows false, as for the one-off purchase. Members in the other order would
    // not match, although the JSON would mean the same.
    const QSet<QString> allowed = {R"({"group":"energy","fixed":false})",
                                   R"({"group":"maintenance","fixed":false})",
                                   R"({"group":"fixed","fixed":true})", R"({"group":"fixed","fixed":false})",
                                   R"({"group":"other","fixed":false})"};
    for (const TProduced& item : ItemsOf("cost_category"))
        EXPECT_TRUE(allowed.contains(item.defaults)) << item.key.toStdString();
}

TEST(CatalogData, IconsAndColoursFollowTheCatalog) {
    const QRegularExpression colourForm("^#[0-9A-F]{6}$");
    const QSet<QString> vehicleIcons = {"car", "bike", "truck", "trailer", "tractor", "machine", "boat"};
    // Catalogs in which every item has the same icon; an empty string means that none has one.
    // make, service_item, cost_category and doc_type are absent because their icons vary, and they
    // are covered by the checks and examples below.
    const std::map<QString, QString> iconOfEvery = {{"fluid", "drop"},     {"deadline_template", "bell"},
                                                    {"tire_type", "tire"}, {"payment", "euro"},
                                                    {"usage", ""},         {"plate_kind", ""},
                                                    {"body_type", ""},     {"contact_kind", ""},
                                                    {"eg_class", ""},      {"emission_class", ""}};
    for (const TProduced& item : AllItems()) {
        if (item.catalog == "vehicle_type" || item.catalog == "energy")
            continue;
        SCOPED_TRACE(item.key.toStdString());
        // Only the top-level cost categories have a colour. The comparison below works both ways:
        // it fails for a group without a colour and for any other item with one.
        const bool coloured = item.catalog == "cost_category" && item.parent.isEmpty();
        EXPECT_EQ(!item.color.isEmpty(), coloured);
        if (coloured) {
            EXPECT_TRUE(colourForm.match(item.color).hasMatch());
        }
        if (item.catalog == "make") {
            EXPECT_TRUE(vehicleIcons.contains(item.icon));
        }
        if (item.catalog == "service_item") {
            EXPECT_EQ(item.icon.isEmpty(), !item.parent.isEmpty()); // only the groups have an icon
        }
        if (item.catalog == "cost_category") {
            EXPECT_FALSE(item.icon.isEmpty());
        }
        if (iconOfEvery.count(item.catalog)) {
            EXPECT_EQ(item.icon, iconOfEvery.at(item.catalog));
        }
    }
    // Single items where the icon differs within a catalog or even a group: under cost.fuel alone
    // there are fuel, tank, bolt and drop.
    const struct {
        const char* key;
        const char* icon;
    } cases[] = {{"doc.photo", "camera"},      {"doc.receipt", "file"},   {"doc.invoice", ""},
                 {"cost.fuel.e5", "fuel"},     {"cost.fuel.lpg", "tank"}, {"cost.fuel.charge_dc", "bolt"},
                 {"cost.fuel.adblue", "drop"}, {"cost.tax.nova", "euro"}, {"svc.gas", "tank"},
                 {"make.honda", "car"},        {"make.yamaha", "bike"},   {"make.kubota", "tractor"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.key);
        const TProduced* item = Find(row.key);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->icon, row.icon);
    }
}

TEST(CatalogData, EveryItemHasBothNamesAndMakesKeepTheirOwnName) {
    for (const TProduced& item : AllItems()) {
        SCOPED_TRACE(item.key.toStdString());
        EXPECT_FALSE(item.nameDe.trimmed().isEmpty());
        EXPECT_FALSE(item.nameEn.trimmed().isEmpty());
        if (item.catalog == "make") {
            // A make is a proper name and is not translated. The key test for makes relies on this
            // when it derives the key from the German name only.
            EXPECT_EQ(item.nameEn, item.nameDe);
        }
    }
}

TEST(MakeKey, FollowsTheNamingRule) {
    // Together the cases show the rule: lower case, "&" becomes "and", ä, ö, ü and ß become two
    // letters, other accents are dropped, and each run of remaining characters becomes one
    // underscore, with none at either end. "  --Ab--  Cd__ " thus gives "ab_cd".
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"Lynk & Co", "lynk_and_co"},
        {"KGM (SsangYong)", "kgm_ssangyong"},
        {"Niesmann+Bischoff", "niesmann_bischoff"},
        {"Škoda", "skoda"},
        {"Bürstner", "buerstner"},
        {"Rolls-Royce", "rolls_royce"},
        {"Belarus (MTZ)", "belarus_mtz"},
        {"Riese & Müller", "riese_and_mueller"},
        {"Citroën", "citroen"},
        {"Hürlimann", "huerlimann"},
        {"Bénéteau", "beneteau"},
        {"Wm Meyer", "wm_meyer"},
        {"Väderstad", "vaederstad"},
        {"Cheval Liberté", "cheval_liberte"},
        {"Straße", "strasse"},
        {"ÖAMTC", "oeamtc"},
        {"  --Ab--  Cd__ ", "ab_cd"},
        {"Cu\u0308be", "cuebe"}, // a decomposed umlaut counts like the composed one
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The names hold non-ASCII letters and are decoded as UTF-8; the expected keys are plain
        // ASCII.
        EXPECT_EQ(catalogdata::MakeKeyFromName(QString::fromUtf8(row.name)), QString::fromLatin1(row.key));
    }
}

TEST(CatalogData, MakeKeysComeFromTheirNames) {
    // Renaming a make changes the key this rule yields, so name and key can only be changed
    // together.
    for (const TProduced& make : ItemsOf("make"))
        EXPECT_EQ(make.key, "make." + catalogdata::MakeKeyFromName(make.nameDe)) << make.nameDe.toStdString();
}

TEST(CatalogData, EgClassKeysAndNamesFollowTheirCode) {
    for (const TProduced& item : ItemsOf("eg_class")) {
        SCOPED_TRACE(item.key.toStdString());
        // The code in the defaults is the reference for both key and names. L1e-B gives eg.l1e_b
        // and T4.1 gives eg.t4_1: lower case, with hyphens and dots turned into underscores.
        const QString code =
            QJsonDocument::fromJson(item.defaults.toUtf8()).object().value("code").toString();
        ASSERT_FALSE(code.isEmpty());
        EXPECT_EQ(item.key, "eg." + code.toLower().replace(u'-', u'_').replace(u'.', u'_'));
        // The names begin with the code in its original spelling, followed by an en dash with a
        // space on each side, not a hyphen.
        EXPECT_TRUE(item.nameDe.startsWith(code + " \u2013 "));
        EXPECT_TRUE(item.nameEn.startsWith(code + " \u2013 "));
    }
}

// Vehicle types name catalog items through their defaults; each named item must be built in.
TEST(CatalogData, VehicleTypeDefaultsNameExistingItems) {
    // Maps the energy word in a type's defaults to one energy item that must exist. "none" maps to
    // an empty key, which skips the lookup below.
    const std::map<QString, QString> energyItem = {
        {"petrol", "energy.e5"}, {"diesel", "energy.diesel"}, {"electric", "energy.ac"}, {"none", ""}};
    int types = 0;
    for (const TProduced& type : ItemsOf("vehicle_type")) {
        if (type.parent.isEmpty())
            continue;
        ++types;
        SCOPED_TRACE(type.key.toStdString());
        const QString eg = DefaultsValue(type.defaults, "eg");
        // The EG class is optional. The plate below has no such exception, so every type has to
        // name one; pk.none exists for types without a plate.
        if (!eg.isEmpty()) {
            EXPECT_NE(Find("eg." + eg.toLower().replace(u'-', u'_').replace(u'.', u'_')), nullptr);
        }
        EXPECT_NE(Find("pk." + DefaultsValue(type.defaults, "plate")), nullptr);
        // A word missing from the map stops the test here, before at() would throw.
        ASSERT_TRUE(energyItem.count(DefaultsValue(type.defaults, "energy")));
        const QString energy = energyItem.at(DefaultsValue(type.defaults, "energy"));
        if (!energy.isEmpty()) {
            EXPECT_NE(Find(energy), nullptr);
        }
    }
    EXPECT_EQ(types, 37);
}

// Refuels take their cost category from their energy's name; charging has its own three.
TEST(CatalogData, FuelCostsMirrorTheEnergies) {
    int energies = 0;
    for (const TProduced& energy : ItemsOf("energy")) {
        // Charging is not named after its energy, so these two are left out and 12 of the 14
        // energies remain.
        if (energy.key == "energy.ac" || energy.key == "energy.dc")
            continue;
        ++energies;
        // mid(7) cuts off "energy.", so that energy.e5 requires cost.fuel.e5. A new energy
        // therefore needs a fuel cost category of the same name.
        EXPECT_NE(Find("cost.fuel." + energy.key.mid(7)), nullptr) << energy.key.toStdString();
    }
    EXPECT_EQ(energies, 12);
    for (const char* key : {"cost.fuel.charge_home", "cost.fuel.charge_ac", "cost.fuel.charge_dc"})
        EXPECT_NE(Find(key), nullptr) << key;
}

// These keys are referred to by their literal text, so renaming or removing one has to fail here.
// Each missing key is reported, as the loop uses expectations that do not stop the test.
TEST(CatalogData, KeysNamedByRulesAndSampleDataExist) {
    // clang-format off
    const char* keys[] = {
        "make.volkswagen", "make.yamaha", "make.fendt", "make.humbaur", "cost.fuel", "cost.insurance",
        "cost.tax", "cost.finance", "cost.maint", "cost.repair", "cost.tire", "cost.care", "cost.inspection",
        "cost.other", "cost.tire.wheel_swap", "cost.maint.inspection", "cost.insurance.full",
        "cost.insurance.machinery", "cost.tax.vehicle_tax", "svc.engine.oil_change",
        "svc.engine.oil_change_h", "svc.engine.oil_filter", "svc.filter.cabin", "svc.filter.fuel",
        "svc.filter.hydraulic", "svc.chain.chain_lube", "svc.chain.chain_tension", "dl.hu", "dl.sp",
        "dl.insurance_plate", "dl.season_start", "dl.season_end", "dl.thg", "dl.tires_winter",
        "dl.tires_summer", "dl.inspection", "dl.tractor_service", "use.private", "use.business",
        "use.commute", "tt.summer", "tt.winter", "tt.all_season", "tt.studded", "tt.agri", "tt.industrial",
        "pay.debit", "pay.transfer", "doc.photo", "doc.receipt", "pk.regular", "pk.season", "pk.historic",
        "pk.electric", "pk.interchangeable", "pk.insurance", "pk.green", "pk.red", "pk.short_term", "pk.none",
        "body.wagon", "body.naked", "eg.m1", "eg.o2", "eg.l3e", "eg.t1", "em.euro4", "em.euro6d", "em.stage5",
        "ck.workshop", "ck.dealer", "ck.inspection", "ck.insurer", "ck.station", "ck.manufacturer",
    };
    // clang-format on
    for (const char* key : keys)
        EXPECT_NE(Find(key), nullptr) << key;
}

// What a vehicle of a type is offered, through the catalog's own applies_to matching.
class OfferedFor {
public:
    // Takes the group from the type's own defaults. For an unknown type key the group stays empty.
    explicit OfferedFor(const QString& typeKey) : FTypeKey(typeKey) {
        const TProduced* type = Find(typeKey);
        if (type != nullptr)
            FGroup = DefaultsValue(type->defaults, "group");
    }
    // Judges the item by its own applies_to only and does not look at its parent. An unknown item
    // key counts as not offered, so a negative expectation says something only for a key that
    // exists.
    bool Offers(const QString& key) const {
        const TProduced* item = Find(key);
        return item != nullptr && AppliesToMatches(item->appliesTo, FTypeKey, FTypeKey, FGroup);
    }
    // Lists one level: the top-level items when no parent is given, otherwise the direct children
    // of that parent. The result keeps the order of production, which callers compare exactly.
    QStringList Keys(const QString& catalog, const QString& parent = {}) const {
        QStringList keys;
        for (const TProduced& item : ItemsOf(catalog))
            if (item.parent == parent && Offers(item.key))
                keys << item.key;
        return keys;
    }

private:
    QString FTypeKey;
    QString FGroup;
};

TEST(CatalogOffer, TractorGetsTheFarmMakes) {
    const OfferedFor tractor("vt.tractor");
    const QStringList makes = tractor.Keys("make");
    EXPECT_EQ(makes.size(), 36);
    for (const char* key : {"make.fendt", "make.john_deere", "make.kubota", "make.jcb", "make.belarus_mtz"})
        EXPECT_TRUE(makes.contains(key)) << key;
    // The counterpart to the list above: makes that exist in the catalog but must not be offered
    // for a tractor.
    for (const char* key : {"make.lemken", "make.liebherr", "make.krone", "make.volkswagen"})
        EXPECT_FALSE(makes.contains(key)) << key;
}

TEST(CatalogOffer, LawnTractorGetsGardenAndMachineMakesAndFourOthers) {
    const OfferedFor lawnTractor("vt.lawn_tractor");
    QStringList expected;
    for (const TProduced& make : ItemsOf("make"))
        if (make.appliesTo.split(u',').contains("g.machine") || make.appliesTo == "vt.lawn_tractor")
            expected << make.key;
    // 47 and 11 make 58; the three makes added by hand below, which the filter does not select,
    // bring the expected list to 61.
    ASSERT_EQ(expected.size(), 47 + 11);
    expected << "make.honda"
             << "make.husqvarna"
             << "make.john_deere";
    QStringList offered = lawnTractor.Keys("make");
    // Both lists are sorted because the three makes were appended at the end, not at their place
    // in the catalog.
    offered.sort();
    expected.sort();
    EXPECT_EQ(offered, expected);
    EXPECT_TRUE(offered.contains("make.kubota"));
    EXPECT_TRUE(offered.contains("make.stiga"));
}

TEST(CatalogOffer, ServicePositionsFollowTheVehicle) {
    // The oil change exists in variants, so a motorcycle must get the _tw one and a tractor the _h
    // one, but neither the plain one.
    const struct {
        const char* type;
        const char* key;
        bool offered;
    } cases[] = {
        {"vt.motorcycle", "svc.engine.oil_change_tw", true},
        {"vt.motorcycle", "svc.engine.oil_change", false},
        {"vt.motorcycle", "svc.chain.chain_lube", true},
        {"vt.tractor", "svc.engine.oil_change_h", true},
        {"vt.tractor", "svc.hydraulic.lift", true},
        {"vt.tractor", "svc.engine.oil_change", false},
        {"vt.escooter", "svc.chain.esc_fold", true},
        {"vt.car", "svc.gas", true},
        {"vt.caravan", "svc.gas.gas_test", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.type) + " " + row.key);
        EXPECT_EQ(OfferedFor(row.type).Offers(row.key), row.offered);
    }
    EXPECT_TRUE(OfferedFor("vt.escooter").Keys("service_item", "svc.engine").isEmpty());
    // The gas group is shown for a car because of its LPG service, while the gas test under the
    // same group is for other types such as the caravan. Group and children are matched
    // independently.
    EXPECT_EQ(OfferedFor("vt.car").Keys("service_item", "svc.gas"), QStringList({"svc.gas.lpg_service"}));
}

TEST(CatalogOffer, DeadlineTemplatesForATrailer) {
    const OfferedFor trailer("vt.trailer");
    EXPECT_TRUE(trailer.Offers("dl.tire_age"));
    EXPECT_TRUE(trailer.Offers("dl.hu"));
    EXPECT_FALSE(trailer.Offers("dl.firstaid"));
    EXPECT_FALSE(trailer.Offers("dl.oil_service"));
    // The exact list in catalog order, so a template that newly applies to trailers, or one that
    // is moved, has to be entered here too.
    EXPECT_EQ(
        trailer.Keys("deadline_template"),
        QStringList({"dl.hu", "dl.insurance_cancel", "dl.vehicle_tax", "dl.season_start", "dl.season_end",
                     "dl.brake_fluid", "dl.lease_end", "dl.warranty_end", "dl.tire_age"}));
}

TEST(CatalogOffer, ItemsLimitedToSomeTypes) {
    // Each row names types on both sides of the limit. An empty second list means that no
    // exclusion is checked for that item.
    const struct {
        const char* key;
        QStringList offeredTo;
        QStringList notOfferedTo;
    } cases[] = {
        {"cost.fuel.agri_diesel", {"vt.tractor", "vt.excavator"}, {"vt.car"}},
        {"cost.fuel.e5", {"vt.car", "vt.tractor"}, {"vt.trailer", "vt.agri_trailer"}},
        {"cost.rent.mooring", {"vt.boat"}, {"vt.car", "vt.other", "vt.motorhome"}},
        {"cost.insurance.plate",
         {"vt.mofa", "vt.moped", "vt.pedelec_s", "vt.escooter"},
         {"vt.motorcycle", "vt.car"}},
        {"fl.grease_multi", {"vt.car", "vt.trailer", "vt.agri_implement", "vt.boat"}, {}},
        {"fl.distilled", {"vt.semitrailer", "vt.other"}, {}},
        {"fl.saw_chain_oil", {"vt.tractor", "vt.agri_implement"}, {"vt.excavator", "vt.car"}},
        {"em.zero", {"vt.car", "vt.tractor", "vt.boat"}, {"vt.trailer", "vt.agri_implement"}},
        {"em.unknown", {"vt.trailer", "vt.agri_implement", "vt.car"}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.key);
        for (const QString& type : row.offeredTo)
            EXPECT_TRUE(OfferedFor(type).Offers(row.key)) << type.toStdString();
        for (const QString& type : row.notOfferedTo)
            EXPECT_FALSE(OfferedFor(type).Offers(row.key)) << type.toStdString();
    }
}

// The same content as stored by the built-in sync and listed by the catalog service.
TEST(CatalogOffer, StoredListsShowTheContentInItsOrder) {
    test::TCatalogDb db;
    const QStringList allMakes = db.Ids("make");
    ASSERT_EQ(allMakes.size(), 417);
    EXPECT_EQ(allMakes.first(), "make.abarth"); // by name, as every make has sort 0
    EXPECT_EQ(db.Ids("make", "vt.tractor").size(), 36);
    // After photo, registration, title and coc, the index 4 is the invoice. The receipt follows it
    // although it is produced last, so the stored list goes by the sort number.
    EXPECT_EQ(db.Ids("doc_type").mid(4, 3), QStringList({"doc.invoice", "doc.receipt", "doc.appraisal"}));
    const QStringList carService = db.Ids("service_item", "vt.car");
    const auto gas = carService.indexOf("svc.gas");
    // indexOf() returns -1 when the group is missing, and the slice below would then not start at
    // the gas group.
    ASSERT_GE(gas, 0);
    // The slice runs to the end of the list, so this checks three things: the child directly
    // follows its group, it is the only child offered, and no other service group comes after it
    // for a car.
    EXPECT_EQ(carService.mid(gas), QStringList({"svc.gas", "svc.gas.lpg_service"}));
}

} // namespace
} // namespace kx
