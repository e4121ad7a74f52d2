// The catalog editor: the edit state's load, save and snapshot rules, the catalogs page with its scope
// chips, tree rows, row actions, discard question, export and import, and the item editor.
#include "pages/catalogs/Catalogs.h"
#include "pages/catalogs/CatalogsLook.h"
#include "pages/catalogs/ScopeChips.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "pages/PageWork.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace kx::test {

namespace {

class CatalogsTest : public PageTest {
protected:
    TKXCatalog& Cat() { return TKXApp::Current().Catalog(); }
    TKXStore& Store() { return TKXApp::Current().Store(); }
    TKXCatalogScopeRow Row(const QString& id, int scope, const QString& scopeId = {}) {
        return LoadScopeRow(Store(), id, scope, scopeId);
    }
    QString Own(const QString& catalog, const QString& name, const QString& parent = {},
                const QString& appliesTo = {}) {
        return Cat().AddOwnItem(catalog, parent, name, {}, appliesTo, {}, {});
    }
    // The tree's rows made so far, in their order.
    std::vector<TKXPressable*> MadeRows(TKXCatalogsPage& page) {
        std::vector<TKXPressable*> rows;
        if (!page.Tree())
            return rows;
        auto* list = qobject_cast<QWidget*>(page.Tree()->parent());
        for (QObject* child : list->children())
            if (auto* row = qobject_cast<TKXPressable*>(child); row && row->isVisibleTo(list))
                rows.push_back(row);
        return rows;
    }
    // The names of all tree rows (the first line of each row's middle); rows not made yet are made.
    QStringList TreeNames(TKXCatalogsPage& page) {
        if (page.Tree())
            page.Tree()->MakeAll();
        QStringList names;
        for (TKXPressable* row : MadeRows(page)) {
            const QStringList texts = VisibleTexts(row);
            if (!texts.isEmpty())
                names << texts.last();
        }
        return names;
    }
    // The entries of a list by its items' parent links: the items no other item names as its parent.
    static qsizetype EntriesByParents(const std::vector<TKXCatalogItem>& items) {
        QSet<QString> parents;
        for (const TKXCatalogItem& item : items)
            parents.insert(item.ParentId);
        return std::count_if(items.begin(), items.end(),
                             [&](const TKXCatalogItem& item) { return !parents.contains(item.Id); });
    }
    // The texts of the desktop pane's row of that catalog.
    QStringList PaneRow(TKXCatalogsPage& page, const QString& name) {
        for (TKXPressable* row : Visible<TKXPressable>(page.LeftPane()))
            if (const QStringList texts = VisibleTexts(row); texts.contains(name))
                return texts;
        return {};
    }
    // The visible button of that caption under root; nullptr when there is none.
    TKXButton* Button(QWidget* root, const QString& caption) {
        for (TKXButton* button : Visible<TKXButton>(root))
            if (button->Caption() == caption)
                return button;
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }
    // The rows the tree holds, made or not.
    int TreeRowCount(TKXCatalogsPage& page) { return page.Tree() ? page.Tree()->Count() : 0; }
    TKXCatalogsPage& Desktop(const QString& catalog, int width = 1400) {
        auto& page = Show<TKXCatalogsPage>(ffDesktop, width, catalog);
        return page;
    }
    void WaitForImport() {
        EXPECT_TRUE(WaitFor([] { return TKXPageWork::RunningCount() == 0; }, 60000));
        ProcessQueued();
    }
    QStringList ActionTexts() {
        QStringList texts;
        for (const QPointer<TKXButton>& b : FPage->Actions())
            if (b)
                texts << b->Caption();
        return texts;
    }
};

} // namespace

TEST(CatalogRules, ScopeKeysAppliesToTextAndParam) {
    QString type = "x", vehicle = "y";
    ScopeKeys(1, "vt.car", type, vehicle);
    EXPECT_EQ(type, "vt.car");
    EXPECT_EQ(vehicle, "");
    ScopeKeys(2, "v1", type, vehicle);
    EXPECT_EQ(type, "");
    EXPECT_EQ(vehicle, "v1");
    ScopeKeys(0, "v1", type, vehicle);
    EXPECT_EQ(type + vehicle, "");

    const QHash<QString, QString> types{{"vt.car", "Pkw (Auto)"}};
    struct Case {
        const char* AppliesTo;
        const char* Text;
    };
    const Case cases[] = {
        {"", "alle"},
        {"*", "alle"},
        {"g.car,g.agri", "Pkw, Landtechnik"},
        {"G.CAR, motorized ,VT.Car", "Pkw, motorisiert, Pkw (Auto)"},
        {"g.car,g.twowheel,g.trailer,g.machine", "Pkw, Zweirad, Anhänger +1"},
        {"g.unknown,own-guid", "own-guid"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppliesToText(c.AppliesTo, types), c.Text) << c.AppliesTo;
    EXPECT_EQ(CatalogItemParam("cost_category", "new", 2, "v1"), "cost_category|new|2|v1");
}

// The scope chips at a width: names whole when all fit, cut evenly from the longest down to fit one row,
// never below the least name width; below that the chips wrap with their names whole, cut only where a
// chip alone is wider than the row, and a chip too wide even without its name says by how much.
TEST(CatalogRules, ScopeChipNamesAreCutOrTheChipsWrap) {
    // "Für alle" (no name), "Nur Fahrzeugart: …" and "Nur dieses Fahrzeug (…)", spacing 8, least name 48
    const std::vector<TKXScopeChipWidths> three{{90, 0}, {150, 40}, {180, 200}};
    struct Case {
        const char* Name;
        std::vector<TKXScopeChipWidths> Chips;
        double Width;
        std::vector<double> Names;
    };
    const Case cases[] = {
        {"all fit", three, 676, {0, 40, 200}},
        {"room to spare", three, 2000, {0, 40, 200}},
        {"the vehicle's name cut", three, 600, {0, 40, 124}},
        {"cut to the least", three, 524, {0, 40, 48}},
        {"wrap below the least", three, 523, {0, 40, 200}},
        {"wrap, a chip alone too wide", three, 300, {0, 40, 120}},
        {"wrap, no room for the name", three, 150, {0, 0, -30}},
        {"two long names cut evenly", {{90, 0}, {150, 160}, {180, 200}}, 616, {0, 90, 90}},
        {"the shorter name stays whole", {{90, 0}, {150, 70}, {180, 200}}, 616, {0, 70, 110}},
        {"one chip, wider than the row", {{90, 0}}, 50, {-40}},
        {"no chips", {}, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ScopeChipNameWidths(c.Chips, c.Width, 8, 48), c.Names);
    }
}

TEST_F(CatalogsTest, EditStateWritesAnOverrideOnlyWithAReason) {
    const QString car = AddVehicle("vt.car", ckKm, {});
    Cat().SetOverride("energy.diesel", 0, {}, false, {}, -1, true, false); // favourite for all
    TKXCatalogEdit e;
    e.Load("energy", "energy.diesel", 2, car);
    ASSERT_TRUE(e.Valid);
    EXPECT_FALSE(e.IsOwn);
    EXPECT_FALSE(e.HasRow);
    EXPECT_TRUE(e.Favorite); // from the broader scope
    QString error;
    ASSERT_TRUE(e.Save(error)); // no reason: nothing written
    EXPECT_FALSE(Row("energy.diesel", 2, car).Exists);

    e.Hidden = true;
    ASSERT_TRUE(e.Save(error));
    TKXCatalogScopeRow row = Row("energy.diesel", 2, car);
    EXPECT_TRUE(row.Exists && row.Hidden && row.Favorite); // the other values copied from the effective state
    EXPECT_FALSE(Row("energy.diesel", 0).Hidden);

    // A default is never stored hidden.
    e.Load("energy", "energy.diesel", 2, car);
    EXPECT_TRUE(e.HasRow);
    e.IsDefault = true;
    ASSERT_TRUE(e.Save(error));
    row = Row("energy.diesel", 2, car);
    EXPECT_TRUE(row.IsDefault);
    EXPECT_FALSE(row.Hidden);

    // An item whose applies-to list leaves out the scope's type still loads.
    const QString agriOnly = Own("cost_category", "Nur Landtechnik", {}, "g.agri");
    TKXCatalogEdit excluded;
    excluded.Load("cost_category", agriOnly, 1, "vt.car");
    EXPECT_TRUE(excluded.Valid);
    EXPECT_EQ(excluded.Groups, QStringList({"agri"}));
    TKXCatalogEdit missing;
    missing.Load("energy", "no.such", 0, {});
    EXPECT_FALSE(missing.Valid);
}

TEST_F(CatalogsTest, NewOwnItemSavesOnceThenUpdates) {
    TKXCatalogEdit e;
    e.LoadNew("cost_category", 0, {});
    EXPECT_TRUE(e.Valid && e.IsNew && e.IsOwn && e.Hierarchical);
    QString error;
    EXPECT_FALSE(e.Save(error));
    EXPECT_EQ(error, "Bitte einen Namen eingeben.");
    e.NameDe = "  Parkhaus  ";
    e.SetGroup("Car", true);
    ASSERT_TRUE(e.Save(error));
    EXPECT_FALSE(e.IsNew);
    EXPECT_FALSE(e.ItemId.isEmpty());
    e.NameDe = "Parkhaus Mitte";
    ASSERT_TRUE(e.Save(error)); // updates, adds nothing
    int own = 0;
    for (const TKXCatalogItem& item : Cat().Items("cost_category", {}, {}, true, false))
        if (!item.IsSystem) {
            ++own;
            EXPECT_EQ(item.Name, "Parkhaus Mitte");
            EXPECT_EQ(item.Icon, "");
            EXPECT_EQ(item.Defaults, "");
            EXPECT_EQ(item.AppliesTo, "g.Car");
        }
    EXPECT_EQ(own, 1);
    EXPECT_FALSE(Row(e.ItemId, 0).Exists); // no reason for an override
}

TEST_F(CatalogsTest, GroupsAndSnapshotRules) {
    TKXCatalogEdit e;
    e.LoadNew("cost_category", 0, {});
    e.Groups = {"car", "agri"};
    e.SetGroup("Car", true);
    EXPECT_EQ(e.Groups, QStringList({"agri", "Car"}));
    EXPECT_TRUE(e.HasGroup("CAR"));
    e.SetGroup("AGRI", false);
    EXPECT_EQ(e.Groups, QStringList({"Car"}));

    const QString before = e.Snapshot();
    e.OtherApplies = {"motorized"};
    e.Icon = "fuel";
    e.Defaults = "{\"a\":1}";
    e.EffHidden = true;
    EXPECT_EQ(e.Snapshot(), before); // what the editor cannot change
    e.Groups = {"CAR"};
    EXPECT_EQ(e.Snapshot(), before); // group order and case
    for (auto change :
         {+[](TKXCatalogEdit& x) { x.Alias = "A"; }, +[](TKXCatalogEdit& x) { x.Hidden = true; },
          +[](TKXCatalogEdit& x) { x.NameEn = "P"; }, +[](TKXCatalogEdit& x) { x.ParentId = "p"; },
          +[](TKXCatalogEdit& x) { x.Scope = 1; }}) {
        TKXCatalogEdit copy = e;
        change(copy);
        EXPECT_NE(copy.Snapshot(), before);
    }
}

// A stored entry loads as bound to the view's scope only when it applies to exactly that scope: then no
// chosen group means that scope, and a chosen group replaces it. An entry for all vehicles opened in a
// vehicle's view stays one for all.
TEST_F(CatalogsTest, EditStateKeepsWhereAnEntryApplies) {
    const QString car = AddVehicle("vt.car", ckKm, {});
    const QString mine = Own("payment", "Tankkarte Golf", {}, VehicleAppliesTo(car));
    const QString all = Own("payment", "Tankkarte alle");
    const auto applies = [this](const QString& id) {
        return Store().ScalarStr("SELECT COALESCE(applies_to, '') FROM catalog_item WHERE id = :p0", {id},
                                 {});
    };
    QString error;
    TKXCatalogEdit e;
    e.Load("payment", mine, 2, car);
    EXPECT_TRUE(e.ScopeBound);
    EXPECT_TRUE(e.Groups.isEmpty() && e.OtherApplies.isEmpty());
    e.NameEn = "Fuel card Golf";
    ASSERT_TRUE(e.Save(error));
    EXPECT_EQ(applies(mine), VehicleAppliesTo(car));
    e.SetGroup("car", true);
    ASSERT_TRUE(e.Save(error));
    EXPECT_EQ(applies(mine), "g.car");

    e.Load("payment", all, 2, car);
    EXPECT_FALSE(e.ScopeBound);
    e.NameDe = "Tankkarte für alle";
    ASSERT_TRUE(e.Save(error));
    EXPECT_EQ(applies(all), "");
}

// The editor's caption over the group switches says where the entry applies with none chosen: the view's
// scope for an entry bound to it, the vehicle type or vehicle it names when opened in another view, else
// every vehicle. In a tree catalog, a new entry in a vehicle's view may go below that vehicle's entries.
TEST_F(CatalogsTest, TheGroupCaptionSaysWhatNoChoiceMeans) {
    TTestVehicle golf;
    golf.Name = "Golf";
    const QString car = SaveVehicle(golf);
    const QString forAll = Own("cost_category", "Für alle");
    const QString forCars = Own("cost_category", "Für Pkw", {}, "vt.car");
    const QString forGolf = Own("cost_category", "Für den Golf", {}, VehicleAppliesTo(car));
    struct TCase {
        QString Item;
        int Scope;
        QString ScopeId;
        const char* Caption;
    };
    const TCase cases[] = {
        {forAll, 2, car, "Gilt für (ohne Auswahl: alle Fahrzeuge)"},
        {forCars, 1, "vt.car", "Gilt für (ohne Auswahl: nur diese Fahrzeugart)"},
        {forCars, 2, car, "Gilt für (ohne Auswahl: Pkw)"},
        {forCars, 0, {}, "Gilt für (ohne Auswahl: Pkw)"},
        {forGolf, 2, car, "Gilt für (ohne Auswahl: nur dieses Fahrzeug)"},
        {"new", 2, car, "Gilt für (ohne Auswahl: nur dieses Fahrzeug)"},
        {"new", 0, {}, "Gilt für (ohne Auswahl: alle Fahrzeuge)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Caption);
        Show<TKXCatalogItemPage>(ffMobile, 400,
                                 CatalogItemParam("cost_category", c.Item, c.Scope, c.ScopeId));
        EXPECT_TRUE(VisibleTexts().contains(c.Caption)) << VisibleTexts().join(" | ").toStdString();
    }
    SetLanguage("en");
    Show<TKXCatalogItemPage>(ffMobile, 400, CatalogItemParam("cost_category", forCars, 2, car));
    EXPECT_TRUE(VisibleTexts().contains("Applies to (none selected: Car)"));

    Show<TKXCatalogItemPage>(ffMobile, 400, CatalogItemParam("cost_category", "new", 2, car));
    QStringList parents;
    for (const TKXChoiceItem& item : Visible<TKXChoiceField>().front()->Items())
        parents << item.Key;
    EXPECT_TRUE(parents.contains(forGolf));
    EXPECT_TRUE(parents.contains(forCars));
}

// An own entry made in one vehicle's view with no group chosen: the editor's badge and caption say it is
// for this vehicle, and it is listed and counted in that vehicle's view only; the view for all vehicles,
// the type's view and another vehicle's list keep their counts.
TEST_F(CatalogsTest, AnOwnEntryCountsWhereItsBadgeSays) {
    const QString other = AddVehicle("vt.car", ckKm, {});
    TTestVehicle golf;
    golf.Name = "Golf";
    const QString car = SaveVehicle(golf);
    TKXApp::Current().SetCurrentVehicleId(car);
    auto& page = Desktop("make");
    const auto subtitles = [&] {
        QStringList texts;
        for (const char* scope : {"0", "1", "2"}) {
            page.ScopeChange(scope);
            ProcessQueued();
            QStringList pane = PaneRow(page, "Marken / Hersteller");
            pane.sort();
            texts << page.Subtitle() + " | " + pane.join(' ');
        }
        return texts;
    };
    const QStringList before = subtitles();
    ASSERT_TRUE(before[0].startsWith("Auswahllisten · 417 Einträge · ")) << before[0].toStdString();
    const int otherBefore = Cat().CatalogDefs({}, other)[1].Count;

    // Begun in the view for all vehicles, the new entry follows the view to the vehicle.
    page.ScopeChange("0");
    ProcessQueued();
    page.AddClick();
    ProcessQueued();
    page.ScopeChange("2");
    ProcessQueued();
    ASSERT_NE(page.Edit(), nullptr);
    EXPECT_EQ(page.Edit()->ScopeId, car);
    QStringList texts = VisibleTexts(page.RightPane());
    EXPECT_TRUE(texts.contains("Nur Fahrzeug: Golf"));
    EXPECT_TRUE(texts.contains("Gilt für (ohne Auswahl: nur dieses Fahrzeug)"));
    Type(Visible<TKXTextField>(page.RightPane()).front(), "Eigenbau");
    Button(page.RightPane(), "Übernehmen")->Click();
    page.DataChanged(); // as the window passes on the change the save announced
    ProcessQueued();
    ASSERT_NE(page.RightPane(), nullptr);
    texts = VisibleTexts(page.RightPane());
    EXPECT_TRUE(texts.contains("Eigenbau"));
    EXPECT_TRUE(texts.contains("Nur Fahrzeug: Golf"));
    EXPECT_TRUE(texts.contains("Gilt für (ohne Auswahl: nur dieses Fahrzeug)"));
    EXPECT_EQ(page.Edit()->Scope, 2);

    const QStringList after = subtitles();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_NE(after[2], before[2]);
    const int shown = EntriesByParents(page.Items()); // the vehicle's view, the last one asked
    EXPECT_TRUE(after[2].contains(QStringLiteral(" %1 Einträge · 1 eigene").arg(shown)))
        << after[2].toStdString();
    EXPECT_TRUE(after[2].endsWith(QStringLiteral(" | %1 Marken / Hersteller").arg(shown)))
        << after[2].toStdString();
    EXPECT_TRUE(before[2].contains(QStringLiteral(" %1 Einträge · 0 eigene").arg(shown - 1)));
    EXPECT_TRUE(TreeNames(page).contains("Eigenbau"));
    EXPECT_EQ(Cat().CatalogDefs({}, other)[1].Count, otherBefore);
}

// With the item editor open and the view on one vehicle, every scope chip stands whole in the scope row,
// the chosen one marked, at any desktop width and on the phone: a long vehicle name is cut, or the chips
// wrap and the row grows.
TEST_F(CatalogsTest, EveryScopeChipShowsAtEveryWidth) {
    TTestVehicle spec;
    spec.Name = "Volkswagen Golf Variant 2.0 TDI Highline Firmenwagen Nord";
    TKXApp::Current().SetCurrentVehicleId(SaveVehicle(spec));
    struct Case {
        TKXFormFactor Form;
        double Width;
    };
    for (const Case& c :
         {Case{ffDesktop, 900}, Case{ffDesktop, 1100}, Case{ffDesktop, 1300}, Case{ffDesktop, 1600},
          Case{ffDesktop, 1920}, Case{ffMobile, 360}, Case{ffMobile, 600}}) {
        SCOPED_TRACE(c.Width);
        auto& page = Show<TKXCatalogsPage>(c.Form, c.Width, "make");
        page.ScopeChange("2");
        ProcessQueued();
        if (c.Form == ffDesktop) {
            page.OpenItem(page.Items().front().Id);
            ProcessQueued();
            ASSERT_NE(page.RightPane(), nullptr);
        }
        TKXSegmented* chips = page.ScopeChips();
        EXPECT_EQ(chips->Selected(), "2");
        auto* row = qobject_cast<TKXScopeRow*>(chips->parentWidget());
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(chips->Keys().size(), 3u);
        for (const QString& key : chips->Keys()) {
            SCOPED_TRACE(key.toStdString());
            TKXRectangle* chip = chips->Chip(key);
            ASSERT_NE(chip, nullptr);
            EXPECT_TRUE(chip->isVisibleTo(&page));
            EXPECT_TRUE(chips->rect().contains(QRect(chip->mapTo(chips, QPoint()), chip->size())));
            EXPECT_TRUE(row->rect().contains(QRect(chip->mapTo(row, QPoint()), chip->size())));
        }
        const QString vehicleChip = row->Captions().last();
        EXPECT_TRUE(vehicleChip.contains(spec.Name) || vehicleChip.contains(QChar(0x2026)))
            << vehicleChip.toStdString();
        EXPECT_EQ(CutTexts(row).join(" | ").toStdString(), "");
        if (c.Width == 900 || c.Width == 1300 || c.Width == 1600 || c.Width == 360)
            SaveScreenshot(&page, QStringLiteral(KX_SCREENSHOT_DIR),
                           QStringLiteral("catalogs-scope-chips-%1").arg(c.Width));
    }
}

TEST_F(CatalogsTest, PhoneListsTheCatalogsAndTheViewShowsOne) {
    auto& list = Show<TKXCatalogsPage>(ffMobile, 400);
    EXPECT_EQ(list.Title(), "Auswahllisten");
    EXPECT_EQ(list.Subtitle(), "");
    EXPECT_EQ(ActionTexts(), QStringList({"Importieren", "Exportieren"}));
    const std::vector<TKXListRow*> rows = Visible<TKXListRow>();
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[0]->TitleLabel()->Text(), "Fahrzeugarten");
    rows[1]->Click();
    EXPECT_EQ(FShell.Calls, QStringList({"push catalog_view make"}));

    auto& view = Show<TKXCatalogsPage>(ffMobile, 400, "make");
    EXPECT_EQ(view.Title(), "Marken / Hersteller");
    EXPECT_TRUE(view.Subtitle().startsWith("Auswahllisten · "));
    EXPECT_EQ(ActionTexts(), QStringList({"Eintrag hinzufügen"}));
    TreeNames(view).at(0); // rows are listed
    Visible<TKXPressable>(view.List()).front()->Click();
    EXPECT_TRUE(FShell.Calls.last().startsWith("push catalog_item make|"));
}

// In every catalog the header names as many entries as the list of catalogs shows for it (the desktop's
// pane and the phone's list), and that is what the catalog holds to choose from: its items that head no
// other item, hidden ones included.
TEST_F(CatalogsTest, HeaderAndListOfCatalogsCountTheSameEntries) {
    const QString group = Own("cost_category", "Halle und Hof");
    Own("cost_category", "Hallenmiete", group);
    Cat().SetOverride("energy.diesel", 0, {}, true, {}, -1, false, false); // hidden, still counted
    Show<TKXCatalogsPage>(ffMobile, 400);
    QHash<QString, QString> phoneCounts; // by catalog name
    for (TKXListRow* row : Visible<TKXListRow>())
        phoneCounts.insert(row->TitleLabel()->Text(), row->SubLabel()->Text());
    const std::vector<TKXCatalogInfo> defs = Cat().CatalogDefs();
    ASSERT_EQ(defs.size(), 16u);
    for (const TKXCatalogInfo& def : defs) {
        SCOPED_TRACE(def.Key.toStdString());
        const qsizetype entries = EntriesByParents(Cat().Items(def.Key, {}, {}, true, false));
        const QString words = QString::number(entries) + " Einträge";
        EXPECT_EQ(phoneCounts.value(def.NameDe), words);
        auto& page = Desktop(def.Key);
        EXPECT_TRUE(page.Subtitle().contains(" " + words + " · ")) << page.Subtitle().toStdString();
        const QStringList paneRow = PaneRow(page, def.NameDe);
        EXPECT_TRUE(paneRow.contains(QString::number(entries))) << paneRow.join(" | ").toStdString();
    }
}

// With the page's scope on the current vehicle's type or on the vehicle, the desktop's list of catalogs
// counts the same list as the chosen catalog's header: the entries that apply to that vehicle.
TEST_F(CatalogsTest, AScopedPageCountsOneListInHeaderAndPane) {
    const QString tractor = AddVehicle("vt.tractor", ckHours, {});
    const std::vector<TKXCatalogInfo> global = Cat().CatalogDefs();
    ASSERT_EQ(global.size(), 16u);
    for (const int scope : {1, 2}) {
        SCOPED_TRACE(scope);
        int narrowed = 0; // catalogs whose scoped list is shorter than the global one
        for (const TKXCatalogInfo& def : global) {
            SCOPED_TRACE(def.Key.toStdString());
            auto& page = Desktop(def.Key);
            page.ScopeChips()->Chip(QString::number(scope))->Click();
            ProcessQueued();
            ASSERT_EQ(page.Scope(), scope);
            const qsizetype entries =
                EntriesByParents(scope == 1 ? Cat().Items(def.Key, "vt.tractor", {}, true, false)
                                            : Cat().Items(def.Key, {}, tractor, true, false));
            narrowed += entries < def.Count ? 1 : 0;
            const QString words = QString::number(entries) + " Einträge";
            EXPECT_TRUE(page.Subtitle().contains(" " + words + " · ")) << page.Subtitle().toStdString();
            const QStringList paneRow = PaneRow(page, def.NameDe);
            EXPECT_TRUE(paneRow.contains(QString::number(entries))) << paneRow.join(" | ").toStdString();
        }
        EXPECT_GE(narrowed, 3); // makes, cost categories, service items at least
    }
}

TEST_F(CatalogsTest, DesktopChoosesTheFirstCatalogAndScopesNeedAVehicle) {
    auto& page = Desktop({});
    EXPECT_EQ(page.CatalogKey(), "vehicle_type");
    EXPECT_EQ(ActionTexts(), QStringList({"Importieren", "Exportieren", "Eigener Eintrag"}));
    EXPECT_NE(page.LeftPane(), nullptr);
    EXPECT_EQ(page.ScopeChips()->Keys(), std::vector<QString>({"0"}));

    const QString car = AddVehicle("vt.car", ckKm, {});
    page.Rebuild();
    EXPECT_EQ(page.ScopeChips()->Keys(), std::vector<QString>({"0", "1", "2"}));
    page.ScopeChips()->Chip("2")->Click();
    ProcessQueued();
    EXPECT_EQ(page.Scope(), 2);
    Repo().DeleteVehicle(car);
    TKXApp::Current().Changed(chVehicles);
    page.Rebuild();
    EXPECT_EQ(page.Scope(), 0); // no current vehicle any more
    EXPECT_EQ(page.ScopeChips()->Selected(), "0");
}

TEST_F(CatalogsTest, TreeShowsAHundredRowsThenTwoHundredMore) {
    for (int i = 0; i < 250; ++i)
        Own("usage", QStringLiteral("Einsatz %1").arg(i, 3, 10, QLatin1Char('0')));
    auto& page = Desktop("usage");
    const int builtIn = int(page.Items().size()) - 250;
    EXPECT_EQ(TreeRowCount(page), 100);
    EXPECT_TRUE(
        VisibleTexts(page.List()).contains(QStringLiteral("Weitere anzeigen (%1)").arg(150 + builtIn)));
    page.Tree()->MakeAll(); // the "more" row stays after rows made later
    EXPECT_EQ(VisibleTexts(page.List()).last(), QStringLiteral("Weitere anzeigen (%1)").arg(150 + builtIn));
    page.MoreClick();
    ProcessQueued();
    EXPECT_EQ(TreeRowCount(page), 250 + builtIn > 300 ? 300 : 250 + builtIn);
    // Only the rows near the view are made; the first has the divider under the header, and making the
    // rest gives every row in the tree's order at the height the list kept for it.
    const std::vector<TKXPressable*> made = MadeRows(page);
    ASSERT_FALSE(made.empty());
    EXPECT_LT(int(made.size()), TreeRowCount(page));
    EXPECT_TRUE(made.front()->Divider());
    const double height = page.List()->Height();
    const QStringList names = TreeNames(page);
    EXPECT_EQ(names.size(), TreeRowCount(page));
    EXPECT_EQ(names.first(), page.Items()[size_t(VisibleRows(page.Items(), {}, nullptr, true).front())].Name);
    EXPECT_EQ(page.List()->Height(), height);

    auto* search = qobject_cast<QLineEdit*>(page.SearchEdit());
    search->setText("einsatz 24");
    EXPECT_EQ(page.Limit(), 100);
    EXPECT_EQ(TreeRowCount(page), 10);
    search->setText("nichts davon");
    EXPECT_TRUE(VisibleTexts(page.List()).contains("Nichts gefunden für „nichts davon“"));
}

TEST_F(CatalogsTest, SearchShowsAncestorsAndHiddenSubtreesStayOut) {
    const QString group = Own("cost_category", "Meine Gruppe");
    Own("cost_category", "Tiefgarage Süd", group);
    const QString hiddenGroup = Own("cost_category", "Alte Gruppe");
    Own("cost_category", "Tiefgarage Nord", hiddenGroup);
    Cat().SetOverride(hiddenGroup, 0, {}, true, {}, -1, false, false);
    auto& page = Desktop("cost_category");
    EXPECT_FALSE(TreeNames(page).contains("Tiefgarage Süd")); // collapsed
    page.ToggleExpand(group);
    ProcessQueued();
    EXPECT_TRUE(TreeNames(page).contains("Tiefgarage Süd"));
    page.ToggleExpand(group);
    ProcessQueued();

    page.ShowHiddenClick();
    ProcessQueued();
    auto* search = qobject_cast<QLineEdit*>(page.SearchEdit());
    search->setText("tiefgarage");
    EXPECT_EQ(TreeNames(page),
              QStringList({"Meine Gruppe", "Tiefgarage Süd"})); // the hidden group's child stays out
}

TEST_F(CatalogsTest, EyeAndStarWriteOnlyThePagesScope) {
    const QString car = AddVehicle("vt.car", ckKm, {});
    const QString type = TKXApp::Current().CurrentVehicleType();
    struct Case {
        int Scope;
        QString ScopeId;
    };
    for (const Case& c : {Case{0, {}}, Case{1, type}, Case{2, car}}) {
        SCOPED_TRACE(c.Scope);
        auto& page = Desktop("payment");
        page.ScopeChange(QString::number(c.Scope));
        ProcessQueued();
        ASSERT_EQ(page.Scope(), c.Scope);
        const TKXCatalogItem item = page.Items().front();
        page.ApplyLater(item.Id, caHide);
        page.ApplyLater(item.Id, caFavorite);
        ProcessQueued();
        const TKXCatalogScopeRow row = Row(item.Id, c.Scope, c.ScopeId);
        EXPECT_TRUE(row.Exists && row.Hidden && row.Favorite);
        for (const Case& other : {Case{0, {}}, Case{1, type}, Case{2, car}}) {
            if (other.Scope != c.Scope) {
                EXPECT_FALSE(Row(item.Id, other.Scope, other.ScopeId).Exists) << other.Scope;
            }
        }
        EXPECT_EQ(FShell.Toasts.last(), QStringLiteral("„%1“ ausgeblendet").arg(item.Name));
        Cat().ResetOverride(item.Id, c.Scope, c.ScopeId);
    }
}

TEST_F(CatalogsTest, UnsavedItemAsksBeforeAnotherCatalogOrScope) {
    AddVehicle("vt.car", ckKm, {});
    auto& page = Desktop("payment");
    page.OpenItem(page.Items().front().Id);
    ProcessQueued();
    ASSERT_NE(page.Edit(), nullptr);
    ASSERT_NE(page.RightPane(), nullptr);
    const QString openId = page.Edit()->ItemId;
    page.OpenItem(openId); // the open item again: nothing
    EXPECT_TRUE(FShell.Questions.isEmpty());

    // An edit typed and typed back is no change for the page's own question.
    auto* alias = Visible<TKXTextField>(page.RightPane()).front();
    Type(alias, "Bar");
    Type(alias, "");
    page.SelectCatalog("make"); // direct, to see the state kept by a rebuild
    FShell.ConfirmAnswer = false;
    ProcessQueued();
    page.OpenItem(page.Items().front().Id);
    ProcessQueued();
    alias = Visible<TKXTextField>(page.RightPane()).front();
    Type(alias, "Meine Marke");
    ASSERT_TRUE(page.EditIsDirty());

    page.ScopeChips()->Chip("2")->Click(); // "Weiter bearbeiten"
    ProcessQueued();
    EXPECT_EQ(FShell.Questions, QStringList({"Änderungen verwerfen?"}));
    EXPECT_EQ(page.ScopeChips()->Selected(), "0"); // the chips show the old scope
    EXPECT_EQ(page.Scope(), 0);
    EXPECT_TRUE(page.EditIsDirty());

    FShell.ConfirmAnswer = true; // "Verwerfen"
    page.ScopeChips()->Chip("2")->Click();
    ProcessQueued();
    EXPECT_EQ(page.Scope(), 2);
    ASSERT_NE(page.Edit(), nullptr);
    EXPECT_EQ(page.Edit()->Scope, 2);
    EXPECT_EQ(page.Edit()->Alias, ""); // the panel shows the new scope's stored values
}

TEST_F(CatalogsTest, ExportAndImportInTheDataFolder) {
    Own("payment", "Tankkarte Firma");
    auto& page = Desktop("payment");
    page.ExportClick();
    const QString name = "Auswahllisten_" + TKXClock::NowLocal().toString("yyyy-MM-dd_HHmm") + ".json";
    const QString path = QDir(TKXPaths::DataDir()).filePath(name);
    ASSERT_EQ(FShell.Toasts, QStringList({"Exportiert nach " + QDir::toNativeSeparators(path)}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF{"));
    EXPECT_TRUE(bytes.contains("Tankkarte Firma"));
    page.ExportClick(); // the same minute replaces the file
    EXPECT_EQ(QDir(TKXPaths::DataDir()).entryList({"*.json"}).size(), 1);

    QFile broken(QDir(TKXPaths::DataDir()).filePath("kaputt.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"format\": \"etwas anderes\", \"items\": [{\"id\": \"x\"}]}");
    broken.close();
    FShell.Toasts.clear();
    page.ImportClick();
    ASSERT_EQ(FShell.Pickers, 1);
    EXPECT_EQ(FShell.PickerTitle, "Auswahllisten importieren");
    QStringList offered;
    for (const TKXChoiceItem& item : FShell.PickerItems)
        offered << item.Text;
    offered.sort();
    EXPECT_EQ(offered, QStringList({name, "kaputt.json"}));
    const size_t before = Cat().Items("payment", {}, {}, true, false).size();
    FShell.PickerResult(broken.fileName());
    WaitForImport();
    EXPECT_EQ(FShell.Toasts, QStringList({"error: Import fehlgeschlagen: Ungültige Katalogdatei (Format)."}));
    EXPECT_EQ(Cat().Items("payment", {}, {}, true, false).size(), before);

    // The own entry deleted, then brought back by importing the export.
    for (const TKXCatalogItem& item : Cat().Items("payment", {}, {}, true, false))
        if (!item.IsSystem)
            Cat().DeleteOwnItem(item.Id);
    FShell.PickerResult(path);
    WaitForImport();
    EXPECT_EQ(FShell.Toasts.last(), "Importiert: " + name);
    EXPECT_EQ(Cat().Items("payment", {}, {}, true, false).size(), before);

    // A file above the stated size is refused before it is read.
    const QString large = QDir(TKXPaths::DataDir()).filePath("gross.json");
    QFile largeFile(large);
    ASSERT_TRUE(largeFile.open(QIODevice::WriteOnly));
    ASSERT_TRUE(largeFile.resize(KMaxCatalogFileBytes + 1));
    largeFile.close();
    page.ImportFile(large);
    WaitForImport();
    EXPECT_EQ(FShell.Toasts.last(),
              "error: Import fehlgeschlagen: Die Katalogdatei ist zu groß (17 MB, höchstens 16 MB).");
    QFile::remove(large);

    QFile::remove(path);
    QFile::remove(broken.fileName());
    FShell.Toasts.clear();
    page.ImportClick();
    EXPECT_EQ(FShell.Toasts, QStringList({"error: Keine .json-Datei im Datenordner gefunden"}));
}

// The import runs on a worker: the page takes no input and shows the progress card meanwhile, in
// the UI language; the imported entries are there when it ends.
TEST_F(CatalogsTest, ImportRunsOffTheMainThreadWithProgress) {
    QStringList items;
    for (int i = 0; i < 3000; ++i)
        items << QStringLiteral(R"({"id":"k%1","catalog":"payment","name_de":"Karte %1","parent_id":"%2"})")
                     .arg(i)
                     .arg(i == 0 ? QString() : QStringLiteral("k%1").arg(i - 1));
    const QString path = QDir(TKXPaths::DataDir()).filePath("kette.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"format":"kx-catalog","items":[)" + items.join(',').toUtf8() + "]}");
    file.close();
    const struct {
        const char* Name;
        TKXFormFactor Form;
        int Width;
        const char* Language;
        QString Caption;
    } rows[] = {
        {"desktop-de", ffDesktop, 1400, "de", "Auswahllisten werden importiert …"},
        {"phone-en", ffMobile, 400, "en", "Importing lists …"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        SetLanguage(row.Language);
        auto& page = Show<TKXCatalogsPage>(row.Form, row.Width, "payment");
        page.ImportFile(path);
        ASSERT_TRUE(page.Importing());
        EXPECT_FALSE(page.Body()->isEnabled());
        auto cards = page.findChildren<TKXProgressCard*>();
        ASSERT_EQ(cards.size(), 1);
        EXPECT_EQ(cards.front()->Caption(), row.Caption);
        SaveScreenshot(&page, QStringLiteral(KX_SCREENSHOT_DIR),
                       QStringLiteral("catalogs-import-") + QLatin1String(row.Name));
        WaitForImport();
        EXPECT_FALSE(page.Importing());
        EXPECT_TRUE(page.Body()->isEnabled());
        EXPECT_EQ(
            Store().ScalarInt("SELECT COUNT(*) FROM catalog_item WHERE id LIKE 'k%' AND deleted = 0", {}, 0),
            3000);
    }
    SetLanguage("de");
    QFile::remove(path);
}

TEST_F(CatalogsTest, ItemEditorOwnAndBuiltInEntries) {
    const QString group = Own("cost_category", "Meine Gruppe");
    const QString child = Own("cost_category", "Unterpunkt", group);
    const QString grandChild = Own("cost_category", "Unter-Unterpunkt", child);
    auto& page = Show<TKXCatalogItemPage>(ffMobile, 400, CatalogItemParam("cost_category", group, 0, {}));
    EXPECT_EQ(page.Title(), "Meine Gruppe");
    EXPECT_EQ(ActionTexts(), QStringList({"Löschen", "Speichern"}));
    QStringList captions;
    for (TKXField* field : Visible<TKXField>())
        captions << field->Caption();
    EXPECT_EQ(captions, QStringList({"Name (Deutsch)", "Name (Englisch)", "Übergeordneter Eintrag"}));
    EXPECT_EQ(Visible<TKXSwitchField>().size(), 10u); // seven groups and three flags
    TKXChoiceField* parent = Visible<TKXChoiceField>().front();
    QStringList keys;
    for (const TKXChoiceItem& item : parent->Items())
        keys << item.Key;
    EXPECT_FALSE(keys.contains(group));
    EXPECT_FALSE(keys.contains(child));
    EXPECT_FALSE(keys.contains(grandChild));
    EXPECT_TRUE(keys.contains("cost.fuel"));

    // Delete cascades to the own sub-entries.
    page.DeleteClick();
    EXPECT_EQ(FShell.Questions,
              QStringList({"Eigenen Eintrag „Meine Gruppe“ löschen? Untereinträge werden mit gelöscht."}));
    EXPECT_EQ(FShell.Calls, QStringList({"pop"}));
    for (const TKXCatalogItem& item : Cat().Items("cost_category", {}, {}, true, false))
        EXPECT_TRUE(item.IsSystem) << item.Name.toStdString();

    // A built-in entry: only the display name and the flags; reset removes the scope's row.
    Cat().SetOverride("pay.cash", 0, {}, false, "Bares", -1, false, false);
    auto& builtIn = Show<TKXCatalogItemPage>(ffMobile, 400, "payment|pay.cash|0|");
    EXPECT_EQ(ActionTexts(), QStringList({"Speichern"}));
    captions.clear();
    for (TKXField* field : Visible<TKXField>())
        captions << field->Caption();
    EXPECT_EQ(captions, QStringList({"Eigener Anzeigename"}));
    EXPECT_TRUE(VisibleTexts().contains("Original: Bar"));
    ASSERT_TRUE(builtIn.Edit()->HasRow);
    TKXButton* reset = nullptr;
    for (TKXButton* b : Visible<TKXButton>())
        if (b->Caption() == "Zurücksetzen")
            reset = b;
    ASSERT_NE(reset, nullptr);
    reset->Click();
    ProcessQueued();
    EXPECT_FALSE(Row("pay.cash", 0).Exists);
    EXPECT_EQ(builtIn.Edit()->Alias, "");

    auto& gone = Show<TKXCatalogItemPage>(ffMobile, 400, "cost_category|" + group + "|0|");
    EXPECT_TRUE(VisibleTexts().contains("Eintrag nicht gefunden"));
    EXPECT_TRUE(ActionTexts().isEmpty());
    (void)gone;
}

// The favourite head keeps its column unless its text needs more; the source head ends at least the
// head gap before the favourite head's text.
TEST(CatalogRules, ColumnHeadsKeepTheirGap) {
    const struct {
        double Text;
        double Width;
        double Gap;
    } rows[] = {
        {30, 60, 0},                                  // 15 free on each side
        {50, 60, 7},                                  // 5 free: 7 more
        {59.5, 60, 12}, {60, 60, 12}, {64.2, 65, 12}, // grows to whole pixels, the text stays whole
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Text);
        const TKXCatalogHeadLayout layout = CatalogHeadLayout(row.Text);
        EXPECT_DOUBLE_EQ(layout.FavoriteWidth, row.Width);
        EXPECT_DOUBLE_EQ(layout.SourceGap, row.Gap);
    }
}

// On a wide and a narrow desktop, in both languages, "Quelle" and "Favorit" stand apart in the header.
TEST_F(CatalogsTest, ColumnHeadsStandApart) {
    for (const char* lang : {"de", "en"}) {
        for (const int width : {1500, 1000}) {
            SCOPED_TRACE(std::string(lang) + " " + std::to_string(width));
            SetLanguage(QLatin1String(lang));
            Desktop("cost_category", width);
            const QString favoriteText = Tr("Favorit").toUpper();
            const QString sourceText = Tr("Quelle").toUpper();
            TKXLabel* favorite = nullptr;
            TKXLabel* source = nullptr;
            for (TKXLabel* label : Visible<TKXLabel>()) {
                if (label->Text() == favoriteText)
                    favorite = label;
                if (label->Text() == sourceText)
                    source = label;
            }
            ASSERT_NE(favorite, nullptr);
            ASSERT_NE(source, nullptr);
            const double favoriteWidth = TextWidth(favoriteText, TKXTheme::TableHead);
            EXPECT_GE(favorite->width() + 0.5, favoriteWidth); // whole, never cut
            const double favoriteLeft = favorite->x() + (favorite->width() - favoriteWidth) / 2;
            const double sourceRight = source->x() + source->width(); // its text ends there
            EXPECT_GE(favoriteLeft - sourceRight, TKXCatalogsLook::HeadGap - 1);
            EXPECT_EQ(CutPageTexts(), "");
            Screenshot(QStringLiteral("catalogs-heads-%1-%2").arg(QLatin1String(lang)).arg(width));
        }
    }
    SetLanguage("de");
}

TEST_F(CatalogsTest, Screenshots) {
    AddDemo();
    const QString group = Own("cost_category", "Halle und Hof");
    Own("cost_category", "Hallenmiete", group);
    Cat().SetOverride("cost.fuel", 0, {}, false, "Sprit", -1, true, true);
    for (const char* lang : {"de", "en"}) {
        SetLanguage(QLatin1String(lang));
        auto& desktop = Desktop("cost_category", 1500);
        desktop.ToggleExpand("cost.fuel");
        ProcessQueued();
        desktop.OpenItem("cost.fuel");
        ProcessQueued();
        Screenshot(QStringLiteral("catalogs-desktop-%1").arg(QLatin1String(lang)));
        EXPECT_EQ(CutPageTexts(), "") << "catalogs-desktop " << lang;
        // The longest catalog name, chosen and so in bold, beside its count in the left pane.
        Desktop("energy", 1500);
        Screenshot(QStringLiteral("catalogs-desktop-energy-%1").arg(QLatin1String(lang)));
        EXPECT_EQ(CutPageTexts(), "") << "catalogs-desktop-energy " << lang;
        auto& again = Desktop("cost_category", 1500);
        auto* search = qobject_cast<QLineEdit*>(again.SearchEdit());
        search->setText("miete");
        Screenshot(QStringLiteral("catalogs-search-%1").arg(QLatin1String(lang)));
        EXPECT_EQ(CutPageTexts(), "") << "catalogs-search " << lang;
        Show<TKXCatalogsPage>(ffMobile, 400);
        Screenshot(QStringLiteral("catalogs-phone-list-%1").arg(QLatin1String(lang)));
        EXPECT_EQ(CutPageTexts(), "") << "catalogs-phone-list " << lang;
        Show<TKXCatalogsPage>(ffMobile, 400, "cost_category");
        Screenshot(QStringLiteral("catalogs-phone-view-%1").arg(QLatin1String(lang)));
        EXPECT_EQ(CutPageTexts(), "") << "catalogs-phone-view " << lang;
        Show<TKXCatalogItemPage>(ffMobile, 400, CatalogItemParam("cost_category", group, 0, {}));
        Screenshot(QStringLiteral("catalogs-phone-item-%1").arg(QLatin1String(lang)));
        EXPECT_EQ(CutPageTexts(), "") << "catalogs-phone-item " << lang;
    }
    SetLanguage("de");
    SUCCEED();
}

} // namespace kx::test
