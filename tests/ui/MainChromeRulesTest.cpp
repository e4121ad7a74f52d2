/*
 * Checks the rules that decide what the main window's frame shows: side bar rows, phone tabs, page
 * head sizes, the row of actions, and whether a press was a tap or a swipe. The rules take plain
 * data and return plain data, so no window is built. The side bar tests share one fixture, of
 * which each table row changes its own copy, and look rows up by route or caption. Captions are
 * compared as German text, so the language is set before the rows are made.
 */
#include "ui/MainChromeRules.h"

#include "core/Lang.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// A fixed day keeps the due dates independent of the clock; adding or subtracting 1 moves it by
// one day.
const TDate KToday = EncodeDate(2026, 5, 10);

// The active count is given apart from the list: with it set to 1 the fleet row goes, though four
// vehicles are still listed. The tractor must stay first, as the test for agricultural diesel
// changes Vehicles[0].
TKXSideData TwoCarsAndATractor() {
    TKXSideData data;
    data.Started = true;
    data.ActiveVehicles = 3;
    data.Today = KToday;
    data.RootKey = "overview";
    data.StackEmpty = false;
    data.CurrentVehicleId = "golf";
    // Stored order mixes the groups; the side bar sorts them by group and keeps the order inside one.
    data.Vehicles = {{"fendt", "Fendt", "vt.tractor", false},
                     {"golf", "Golf", "vt.car", false},
                     {"bike", "Vespa", "vt.scooter", false},
                     {"polo", "Polo", "vt.car", false}};
    return data;
}

// Keeps the captions of rows, vehicles and section titles in display order; items of other kinds
// are passed over, so they don't disturb the comparison.
QStringList Captions(const std::vector<TKXSideItem>& items) {
    QStringList captions;
    for (const TKXSideItem& item : items) {
        if (item.Kind == skRow || item.Kind == skVehicle || item.Kind == skSection)
            captions << item.Caption;
    }
    return captions;
}

// Returns the first item with the route, or null when there is none. The pointer leads into the
// list passed in and is valid only as long as that list lives.
const TKXSideItem* Find(const std::vector<TKXSideItem>& items, const QString& route) {
    for (const TKXSideItem& item : items) {
        if (item.Route == route)
            return &item;
    }
    return nullptr;
}

} // namespace

TEST(SideBar, ListsFleetGroupsFarmAndServices) {
    SetLanguage("de");
    const std::vector<TKXSideItem> items = SidebarItems(TwoCarsAndATractor());
    // The tractor is stored first but its group comes last, while Golf stays ahead of Polo as
    // stored.
    EXPECT_EQ(Captions(items),
              QStringList({"Fuhrpark", "Pkw", "Golf", "Polo", "Zweirad", "Vespa", "Landtechnik", "Fendt",
                           "Fahrzeug hinzufügen", "Alle Fahrzeuge", "Spritpreise", "Werkstätten & Kontakte",
                           "Auswahllisten", "Einstellungen", "Synchronisation", "Über Karvex"}));
    // On a vehicle page the current vehicle is marked, not the fleet row.
    EXPECT_TRUE(Find(items, "v:golf")->Selected);
    EXPECT_FALSE(Find(items, "v:polo")->Selected);
    EXPECT_FALSE(Find(items, "fleet")->Selected);
}

TEST(SideBar, RowsDependOnTheData) {
    SetLanguage("de");
    struct TRow {
        const char* Name;
        std::function<void(TKXSideData&)> Change;
        std::function<void(const std::vector<TKXSideItem>&)> Check;
    };
    const TRow rows[] = {
        {"one active vehicle: no fleet row", [](TKXSideData& d) { d.ActiveVehicles = 1; },
         [](const auto& items) { EXPECT_EQ(Find(items, "fleet"), nullptr); }},
        {"fleet root selects the fleet row and no vehicle", [](TKXSideData& d) { d.RootKey = "fleet"; },
         [](const auto& items) {
             EXPECT_TRUE(Find(items, "fleet")->Selected);
             EXPECT_FALSE(Find(items, "v:golf")->Selected);
         }},
        {"settings root selects its service row", [](TKXSideData& d) { d.RootKey = "settings"; },
         [](const auto& items) { EXPECT_TRUE(Find(items, "settings")->Selected); }},
        {"about is never selected", [](TKXSideData& d) { d.RootKey = "about"; },
         [](const auto& items) { EXPECT_FALSE(Find(items, "about")->Selected); }},
        {"database not open: empty", [](TKXSideData& d) { d.Started = false; },
         [](const auto& items) { EXPECT_TRUE(items.empty()); }},
        {"tanks: one row each with its stock",
         [](TKXSideData& d) {
             d.Tanks = {{"Hoftank", "1.200 l"}, {"Diesel 2", "0 l"}};
         },
         [](const auto& items) {
             // Each tank's caption joins its name and stock with a middle dot, and an empty tank
             // keeps its row. The general farm row gives way to the tanks.
             const QStringList captions = Captions(items);
             EXPECT_TRUE(captions.contains("Hof"));
             EXPECT_TRUE(captions.contains("Hoftank · 1.200 l"));
             EXPECT_TRUE(captions.contains("Diesel 2 · 0 l"));
             EXPECT_FALSE(captions.contains("Hoftank & Agrardiesel"));
         }},
        {"agricultural diesel without a tank: the general farm row",
         [](TKXSideData& d) { d.Vehicles[0].AgriDiesel = true; },
         [](const auto& items) {
             const QStringList captions = Captions(items);
             EXPECT_TRUE(captions.contains("Hof"));
             EXPECT_TRUE(captions.contains("Hoftank & Agrardiesel"));
         }},
        {"neither: no farm section", [](TKXSideData&) {},
         [](const auto& items) { EXPECT_FALSE(Captions(items).contains("Hof")); }},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // A fresh copy for each row, so that no change carries over into the next.
        TKXSideData data = TwoCarsAndATractor();
        row.Change(data);
        row.Check(SidebarItems(data));
    }
}

// One row is marked: the service page that shows, opened on its own or over another page; any other page
// pushed over a root (an editor, a station) leaves its root's row marked.
TEST(SideBar, MarksTheServicePageThatShows) {
    SetLanguage("de");
    // Root is the page at the bottom of the stack and Top the one that shows. Over fuelprices,
    // settings is a service page and takes the mark, while fuelstation has no row and leaves it on
    // fuelprices.
    const struct {
        const char* Root;
        const char* Top;
        QStringList Marked;
    } rows[] = {
        {"fuelprices", "fuelprices", {"fuelprices"}},
        {"fuelprices", "settings", {"settings"}},
        {"fuelprices", "fuelstation", {"fuelprices"}},
        {"settings", "sync", {"sync"}},
        {"overview", "overview", {"v:golf"}},
        {"overview", "entry_edit", {"v:golf"}},
        {"overview", "settings", {"settings"}},
        {"fleet", "contacts", {"contacts"}},
        {"farmtank", "settings", {"settings"}},
        {"farmtank", "farmtank_move", {"farmtank"}},
        {"about", "about", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Root) + " / " + row.Top);
        TKXSideData data = TwoCarsAndATractor();
        // Without a tank or agricultural diesel there is no farm section, and the farmtank cases
        // would have no row to mark.
        data.Tanks = {{"Hoftank", "1.200 l"}};
        data.RootKey = row.Root;
        data.TopKey = row.Top;
        QStringList marked;
        for (const TKXSideItem& item : SidebarItems(data))
            if (item.Selected)
                marked << item.Route;
        // Comparing the whole list also catches a second marked row, and about must give an empty
        // one.
        EXPECT_EQ(marked, row.Marked);
    }
}

TEST(SideBar, DueDotsByTheNextOpenDate) {
    struct TRow {
        const char* Name;
        std::optional<TDate> Due;
        TKXSideDot Dot;
    };
    // Both ends of the soon range count: today and the 30th day still get the dot, the 31st does
    // not. Any day before today is overdue.
    const TRow rows[] = {
        {"yesterday", KToday - 1, sdOverdueDot}, {"today", KToday, sdSoonDot},
        {"in 30 days", KToday + 30, sdSoonDot},  {"in 31 days", KToday + 31, sdNoDot},
        {"none", std::nullopt, sdNoDot},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(DueDot(row.Due, KToday), row.Dot);
        // The same rule once more through the side bar. A vehicle without an entry in NextDue gets
        // no dot.
        TKXSideData data = TwoCarsAndATractor();
        if (row.Due)
            data.NextDue["polo"] = *row.Due;
        // The temporary list lives until the whole check has run, so the pointer into it is still
        // valid when Dot is read.
        EXPECT_EQ(Find(SidebarItems(data), "v:polo")->Dot, row.Dot);
    }
}

TEST(ChromeTabs, VehicleRoutesAndThePhoneHighlight) {
    for (const char* route : {"overview", "logbook", "stats", "deadlines", "vehicle", "tires"})
        EXPECT_TRUE(IsVehicleRoute(route)) << route;
    // Routes are matched by exact case, so "Overview" is not a vehicle route, and neither is an
    // empty one.
    for (const char* route : {"fleet", "more", "welcome", "", "Overview"})
        EXPECT_FALSE(IsVehicleRoute(route)) << route;

    struct TRow {
        const char* Root;
        const char* Active; // the one highlighted phone tab, "" for none
    };
    // Pages without a tab of their own, such as settings and contacts, light up "more". A vehicle
    // route need not have a tab: "vehicle" highlights none.
    const TRow rows[] = {{"overview", "overview"}, {"deadlines", "deadlines"},
                         {"more", "more"},         {"settings", "more"},
                         {"contacts", "more"},     {"vehicle", ""},
                         {"welcome", ""},          {"", ""}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Root);
        QStringList active;
        for (const TKXChromeTab& tab : PhoneTabs()) {
            if (PhoneTabActive(tab.Route, row.Root))
                active << tab.Route;
        }
        // All active tabs are joined, so two highlighted at once would fail as well.
        EXPECT_EQ(active.join(","), QString(row.Active));
    }
}

TEST(PageHead, HeightFollowsTitleAndLineAbove) {
    struct TRow {
        const char* Name;
        QString Title;
        bool Detail;
        QString Meta;
        double Head;
        double MetaHeight;
    };
    // Without the line above, the head shrinks from 84 to 74 and the line's own height from 20 to
    // 4. A missing title brings a root page down to 30, while a detail page keeps its 74.
    const TRow rows[] = {
        {"title and line", "Golf", false, "Pkw", 84, 20},
        {"title only", "Einstellungen", false, "", 74, 4},
        {"root without title", "", false, "", 30, 4},
        {"detail without title", "", true, "", 74, 4},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TKXHeadHeights heights = PageHeadHeights(row.Title, row.Detail, row.Meta);
        EXPECT_EQ(heights.Head, row.Head);
        EXPECT_EQ(heights.Meta, row.MetaHeight);
    }
}

TEST(PageHead, LinesUpWithTheContentColumn) {
    // A centred column of 1180 in a scroll box of 1520: 170 on both sides.
    const TKXHeadSides wide = AlignedHeadSides(170, 1180, 1520);
    EXPECT_EQ(wide.Left, 170);
    EXPECT_EQ(wide.Right, 170);
    // A narrow window keeps at least 28 (the scroll bar's 12 counts on the right).
    const TKXHeadSides narrow = AlignedHeadSides(16, 600, 640);
    EXPECT_EQ(narrow.Left, 28);
    EXPECT_EQ(narrow.Right, 28);
    // A shift of 0.4 on both sides counts as unchanged; a shift of 1 on one side alone is enough
    // for a change.
    EXPECT_FALSE(HeadSidesChanged({170, 170}, {170.4, 169.6}));
    EXPECT_TRUE(HeadSidesChanged({170, 170}, {170, 171}));
}

TEST(HeadActions, SecondaryActionsOverflowWhenSpaceIsShort) {
    // Each entry is a width and whether the action is the primary one; here three secondary
    // actions come before the primary.
    const std::vector<TKXActionInfo> three = {{100, false}, {120, false}, {90, false}, {110, true}};
    // Wide: all in a row, secondary first, 8 apart.
    TKXActionsLayout wide = LayoutDesktopActions(three, 1000);
    EXPECT_FALSE(wide.Overflow);
    ASSERT_EQ(wide.Places.size(), 4u);
    EXPECT_EQ(wide.Places[0].Index, 0);
    EXPECT_EQ(wide.Places[0].X, 8);
    // 8 + 100 + 8: the gap stands before each action, and one more closes the row. With widths of
    // 420 in total that makes 452, which fits into 1000.
    EXPECT_EQ(wide.Places[1].X, 116);
    EXPECT_EQ(wide.Places[3].Index, 3);
    EXPECT_EQ(wide.Width, 4 * 8 + 420);

    // Narrow: the secondary ones move into the menu, the primary stays after the overflow button.
    TKXActionsLayout narrow = LayoutDesktopActions(three, 300);
    EXPECT_TRUE(narrow.Overflow);
    EXPECT_EQ(narrow.OverflowX, 8);
    ASSERT_EQ(narrow.Places.size(), 1u);
    // Index refers to the list passed in, not to the position in the row, so the primary keeps its
    // 3 after the others have left.
    EXPECT_EQ(narrow.Places[0].Index, 3);
    // The overflow button takes 8 to 52, and after another gap of 8 the primary starts at 60.
    EXPECT_EQ(narrow.Places[0].X, 60);
    EXPECT_EQ(narrow.Hidden, std::vector<int>({0, 1, 2}));
    EXPECT_EQ(narrow.Width, 52 + 110 + 8);

    // One secondary action never overflows.
    EXPECT_FALSE(LayoutDesktopActions({{300, false}, {110, true}}, 100).Overflow);
    // The room: 260 for the title, 56 for a back button, 70 for a vehicle picture.
    EXPECT_EQ(HeadActionsRoom(1000, 28, 28, true, false), 1000 - 56 - 260 - 56);
    EXPECT_EQ(HeadActionsRoom(1000, 28, 28, false, true), 1000 - 56 - 260 - 70);
    EXPECT_EQ(LayoutDesktopActions({}, 100).Width, 10);
}

TEST(HeadActions, PhoneShowsThreeIconsOrOverflows) {
    // Icons stand without gaps, so three of 44 take 132. No available width is passed: three fit
    // and a fourth brings the overflow.
    const std::vector<TKXActionInfo> three = {{44, false}, {44, false}, {44, true}};
    TKXActionsLayout fits = LayoutPhoneActions(three);
    EXPECT_FALSE(fits.Overflow);
    EXPECT_EQ(fits.Places.size(), 3u);
    EXPECT_EQ(fits.Width, 132);

    std::vector<TKXActionInfo> four = three;
    // Added behind the primary, so the hidden indexes skip the primary's 2 and go on with 3.
    four.push_back({44, false});
    TKXActionsLayout over = LayoutPhoneActions(four);
    EXPECT_TRUE(over.Overflow);
    EXPECT_EQ(over.OverflowX, 0);
    ASSERT_EQ(over.Places.size(), 1u);
    EXPECT_EQ(over.Places[0].Index, 2);
    EXPECT_EQ(over.Places[0].X, 44);
    EXPECT_EQ(over.Hidden, std::vector<int>({0, 1, 3}));
    // The overflow button at 0 and the primary at 44, each 44 wide.
    EXPECT_EQ(over.Width, 88);
    EXPECT_EQ(LayoutPhoneActions({}).Width, 10);
}

TEST(TapOrSwipe, MovementAndScrollingMakeASwipe) {
    struct TRow {
        const char* Name;
        TKXHeldPress Press;
        QPointF Release;
        bool Swipe;
    };
    const QPointF down(100, 200);
    // Builds a press that starts at down. The flags tell whether it had already counted as a swipe
    // while moving, whether a scroll box lay under it, and whether the same box was there at
    // release.
    const auto held = [&](bool moved, bool box, bool same, QPointF vpFrom, QPointF vpTo) {
        TKXHeldPress press;
        press.Down = down;
        press.SwipedWhileMoving = moved;
        press.HadBox = box;
        press.SameBoxAtRelease = same;
        press.ViewportAtPress = vpFrom;
        press.ViewportAtRelease = vpTo;
        return press;
    };
    // Distance is measured in a straight line: (6, 8) is exactly 10 away and still a tap, 11 is a
    // swipe. Scrolling by 2 is tolerated, by 3 not. A swipe noticed on the way stays one even if
    // the finger returns, and a differing box matters only if there was one at the press.
    const TRow rows[] = {
        {"still", held(false, true, true, {0, 50}, {0, 50}), down, false},
        {"10 away", held(false, true, true, {0, 50}, {0, 50}), down + QPointF(6, 8), false},
        {"11 away", held(false, true, true, {0, 50}, {0, 50}), down + QPointF(0, 11), true},
        {"moved away and back", held(true, true, true, {0, 50}, {0, 50}), down, true},
        {"scrolled by 2", held(false, true, true, {0, 50}, {0, 52}), down, false},
        {"scrolled by 3", held(false, true, true, {0, 50}, {0, 53}), down, true},
        {"another list under the point", held(false, true, false, {0, 50}, {0, 50}), down, true},
        {"no list at all", held(false, false, false, {}, {}), down, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(IsSwipe(row.Press, row.Release), row.Swipe);
    }
}
