/*
 * Checks the rows that AddSystemItems produces for the vehicle types and the energies: their
 * order, sort numbers, parents, icons and exact defaults JSON. Produced runs the producer and
 * keeps the rows of one catalog in the order they arrive. The tests rely on that order, since they
 * address rows by index and compare each one with those before it.
 */
#include "catalog/Catalog.h"
#include "catalog/CatalogData.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// Produced fills this by position, so the members must keep the order of its brace list. Nine of
// them are strings, and two swapped ones would still compile.
struct TProducedItem {
    QString Catalog, Key, Parent, NameDe, NameEn, Icon, Color, AppliesTo, Defaults;
    int Sort;
};

std::vector<TProducedItem> Produced(const QString& catalog) {
    std::vector<TProducedItem> items;
    AddSystemItems([&](const QString& c, const QString& key, const QString& parent, const QString& de,
                       const QString& en, const QString& icon, const QString& color, const QString& applies,
                       const QString& defaults, int sort) {
        if (c == catalog)
            items.push_back({c, key, parent, de, en, icon, color, applies, defaults, sort});
    });
    return items;
}

} // namespace

TEST(VehicleTypeData, GroupsComeFirstThenTheirTypesInOrder) {
    const auto items = Produced("vehicle_type");
    // 7 groups followed by 37 types. This is an ASSERT because the code below reads fixed
    // positions such as items[7] and the first seven rows.
    ASSERT_EQ(items.size(), 44u);
    QSet<QString> seen;
    // Sort number of the group that the previous type belonged to; 0 lets the first type pass.
    int lastGroupSort = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const TProducedItem& item = items[i];
        SCOPED_TRACE(item.Key.toStdString());
        EXPECT_FALSE(seen.contains(item.Key));
        EXPECT_EQ(item.AppliesTo, "*");
        EXPECT_FALSE(item.NameDe.isEmpty());
        EXPECT_FALSE(item.NameEn.isEmpty());
        // The groups are numbered 10, 20 and so on up to 70. They carry a colour but no defaults,
        // and the types the other way round.
        if (i < 7) {
            EXPECT_TRUE(item.Key.startsWith("vg."));
            EXPECT_TRUE(item.Parent.isEmpty());
            EXPECT_EQ(item.Sort, 10 * static_cast<int>(i + 1));
            EXPECT_NE(ParseCatalogColor(item.Color), 0);
            EXPECT_TRUE(item.Defaults.isEmpty());
        } else {
            EXPECT_TRUE(item.Key.startsWith("vt."));
            // The group name inside the JSON and the parent key are stored separately and must
            // agree: "car" requires the parent vg.car.
            const QString group = DefaultsValue(item.Defaults, "group");
            EXPECT_EQ(item.Parent, "vg." + group) << "a type hangs under the group of its defaults";
            EXPECT_TRUE(seen.contains(item.Parent)) << "parent produced first";
            EXPECT_TRUE(item.Color.isEmpty());
            // Numbering restarts at 10 in each group and rises by 10. For the first type, items[i
            // - 1] is the last group row, whose parent is empty, so it counts as the first of its
            // group.
            const bool firstOfGroup = items[i - 1].Parent != item.Parent;
            EXPECT_EQ(item.Sort, firstOfGroup ? 10 : items[i - 1].Sort + 10);
            const auto groupRow = std::find_if(items.begin(), items.begin() + 7,
                                               [&](const TProducedItem& g) { return g.Key == item.Parent; });
            EXPECT_EQ(item.Icon, groupRow->Icon);
            // Equal is allowed because consecutive types share a group; a smaller value would mean
            // a type placed after those of a later group.
            EXPECT_GE(groupRow->Sort, lastGroupSort) << "types follow the groups' order";
            lastGroupSort = groupRow->Sort;
        }
        seen.insert(item.Key);
    }
    EXPECT_EQ(items[0].Color, "#2E86DE");
    EXPECT_EQ(items[7].Defaults,
              R"({"group":"car","eg":"M1","counter":"km","energy":"petrol","plate":"regular"})");
}

TEST(VehicleTypeData, DefaultsHoldTheFiveKeysInOrder) {
    // Compared as text, so the order of the keys and the spacing matter too. All five keys are
    // present even without a value: vt.escooter has an empty "eg" and vt.other says "none" for
    // energy and plate.
    const std::pair<const char*, const char*> cases[] = {
        {"vt.escooter",
         R"({"group":"twowheel","eg":"","counter":"km","energy":"electric","plate":"insurance"})"},
        {"vt.pedelec_s",
         R"({"group":"twowheel","eg":"L1e-B","counter":"km","energy":"electric","plate":"insurance"})"},
        {"vt.semitrailer",
         R"({"group":"trailer","eg":"O4","counter":"none","energy":"none","plate":"regular"})"},
        {"vt.agri_implement", R"({"group":"agri","eg":"S","counter":"none","energy":"none","plate":"none"})"},
        {"vt.lawn_tractor", R"({"group":"machine","eg":"","counter":"h","energy":"petrol","plate":"none"})"},
        {"vt.other", R"({"group":"other","eg":"","counter":"h","energy":"none","plate":"none"})"},
    };
    const auto items = Produced("vehicle_type");
    for (const auto& [key, defaults] : cases) {
        SCOPED_TRACE(key);
        const auto it =
            std::find_if(items.begin(), items.end(), [&](const TProducedItem& i) { return i.Key == key; });
        // Stops the test before the iterator is dereferenced when a key was not produced.
        ASSERT_NE(it, items.end());
        EXPECT_EQ(it->Defaults, defaults);
        EXPECT_TRUE(QJsonDocument::fromJson(it->Defaults.toUtf8()).isObject());
    }
}

TEST(VehicleTypeData, EnergiesCarryTheirUnits) {
    const auto items = Produced("energy");
    ASSERT_EQ(items.size(), 14u);
    // Collects the energies sold by weight in catalog order, so the comparison below fails for a
    // missing key, an extra one or a changed order.
    QStringList kilo;
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].Sort, 10 * static_cast<int>(i + 1));
        EXPECT_EQ(items[i].AppliesTo, "motorized");
        EXPECT_TRUE(items[i].Parent.isEmpty());
        EXPECT_TRUE(items[i].Color.isEmpty());
        const QString unit = DefaultsValue(items[i].Defaults, "unit");
        // Rebuilds the entire JSON from the unit that was read, which proves that the object holds
        // no other key.
        EXPECT_EQ(items[i].Defaults, R"({"unit":")" + unit + R"("})");
        if (unit == "kg")
            kilo << items[i].Key;
    }
    EXPECT_EQ(kilo, QStringList({"energy.cng", "energy.lng", "energy.hydrogen"}));
    EXPECT_EQ(items.front().Key, "energy.e5");
    EXPECT_EQ(items[9].Key, "energy.ac");
    EXPECT_EQ(items[9].Icon, "bolt");
    EXPECT_EQ(items.back().NameDe, "Pflanzenöl");
}
