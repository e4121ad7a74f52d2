/*
 * Works out what the main window's bars contain and where their parts go, from plain values and
 * the theme's metrics. For the side bar, SidebarItems first settles the marked route and then lets
 * the local helpers append lines from top to bottom. Desktop and phone header actions share
 * PlaceActions and differ in when they overflow and how wide a button counts. IsVehicleRoute reads
 * the table of the desktop tabs, so a tab added there also changes the phone tab highlight, the
 * selection of vehicle rows and the window's choice between welcome page and overview.
 */
#include "ui/MainChromeRules.h"

#include "catalog/VehicleGroups.h"
#include "core/Lang.h"
#include "reports/FleetLabels.h"
#include "ui/MainTheme.h"
#include "ui/Texts.h"
#include "ui/kit/Theme.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace kx {

namespace {

constexpr int KDueSoonDays = 30;
// Keeps a vehicle's id apart from page routes and from "add" in the shared Route field.
const QString KVehiclePrefix = QStringLiteral("v:");

TKXSideItem Row(const QString& caption, const QString& icon, const QString& route, QRgb back, QRgb glyph) {
    TKXSideItem item;
    item.Caption = caption;
    item.Icon = icon;
    item.Route = route;
    item.IconBack = back;
    item.Glyph = glyph;
    return item;
}

TKXSideItem Section(const QString& caption) {
    TKXSideItem item;
    item.Kind = skSection;
    item.Caption = caption;
    return item;
}

TKXSideItem Spacer(double height) {
    TKXSideItem item;
    item.Kind = skSpacer;
    item.Height = height;
    return item;
}

// rootKey receives the already settled marked route, which may belong to a page above the root.
// With selectable false the row is never marked, even when the routes match.
TKXSideItem ServiceRow(const QString& caption, const QString& icon, const QString& route,
                       const QString& rootKey, bool selectable = true) {
    TKXSideItem item = Row(caption, icon, route, 0, TKXTheme::TextMuted);
    item.Muted = true;
    item.Selected = selectable && rootKey == route;
    return item;
}

void AddVehicles(const TKXSideData& data, const QString& marked, std::vector<TKXSideItem>& items) {
    // One slot per group, indexed by the group's value. The pointers refer to data.Vehicles, which
    // must stay unchanged while they are in use.
    std::vector<std::vector<const TKXSideVehicle*>> groups(vgOther + 1);
    for (const TKXSideVehicle& vehicle : data.Vehicles) {
        // An unexpected group value is forced into the range, as it would otherwise index outside
        // the slots.
        const int group = std::clamp<int>(VehicleGroupOf(vehicle.TypeKey), vgCar, vgOther);
        groups[group].push_back(&vehicle);
    }
    // Selected needs a vehicle page as the marked route, Current does not: with the settings open
    // over the overview no vehicle row is selected, yet the current vehicle's picture stays
    // highlighted.
    const bool vehicleRoot = !data.StackEmpty && IsVehicleRoute(marked);
    for (int group = vgCar; group <= vgOther; ++group) {
        if (groups[group].empty())
            continue;
        items.push_back(Section(VehicleGroupName(TKXVehicleGroup(group))));
        for (const TKXSideVehicle* vehicle : groups[group]) {
            TKXSideItem item;
            item.Kind = skVehicle;
            item.Caption = vehicle->Name;
            item.Route = KVehiclePrefix + vehicle->Id;
            item.VehicleId = vehicle->Id;
            item.TypeKey = vehicle->TypeKey;
            item.Current = vehicle->Id == data.CurrentVehicleId;
            item.Selected = vehicleRoot && item.Current;
            // A vehicle without an entry has no open due date and gets no dot.
            const auto due = data.NextDue.find(vehicle->Id);
            item.Dot = DueDot(due == data.NextDue.end() ? std::nullopt : std::optional<TDate>(due->second),
                              data.Today);
            items.push_back(item);
        }
    }
}

// The section appears when there is a tank or a vehicle with AgriDiesel set. With such a vehicle
// but no tank, one general row stands in for the tank rows, so the page can still be reached.
void AddFarm(const TKXSideData& data, const QString& marked, std::vector<TKXSideItem>& items) {
    const bool agri = std::any_of(data.Vehicles.begin(), data.Vehicles.end(),
                                  [](const TKXSideVehicle& vehicle) { return vehicle.AgriDiesel; });
    if (data.Tanks.empty() && !agri)
        return;
    items.push_back(Section(Tr("Hof")));
    const auto farmRow = [&](const QString& caption) {
        TKXSideItem item = Row(caption, "tank", "farmtank", TKXTheme::GoodBack, TKXTheme::GoodStrong);
        // The tank rows share one route, so they are marked together.
        item.Selected = marked == QStringLiteral("farmtank");
        items.push_back(item);
    };
    for (const TKXSideTank& tank : data.Tanks)
        farmRow(tank.Name + QStringLiteral(" · ") + tank.Stock);
    if (data.Tanks.empty())
        farmRow(Tr("Hoftank & Agrardiesel"));
}

// Lays out from left to right in two passes, secondary actions first, so the primary ones end up
// at the right. Example without overflow, gap 8: a secondary action of 100 goes to x 8, a primary
// one of 120 to 8 + 100 + 8 = 116, and the width is 236.
TKXActionsLayout PlaceActions(const std::vector<TKXActionInfo>& actions, bool overflow, double overflowWidth,
                              double gap, double startGap, const std::function<double(double)>& width) {
    TKXActionsLayout layout;
    layout.Overflow = overflow;
    double x = 0;
    if (overflow) {
        layout.OverflowX = startGap;
        x = startGap + overflowWidth;
    }
    for (const bool primaryPass : {false, true}) {
        for (int i = 0; i < int(actions.size()); ++i) {
            if (actions[i].Primary != primaryPass)
                continue;
            if (!primaryPass && overflow) {
                // The index into the caller's list is kept, so the menu can find the action again.
                layout.Hidden.push_back(i);
                continue;
            }
            layout.Places.push_back({i, x + gap});
            x += width(actions[i].Width) + gap;
        }
    }
    layout.Width = x;
    return layout;
}

} // namespace

void RegisterChromeTexts() {
    // A flat list of German text followed by its English one; a string left out would shift every
    // pair after it.
    RegisterTranslations({
        "Übersicht",
        "Overview",
        "Logbuch",
        "Logbook",
        "Statistik",
        "Statistics",
        "Fristen",
        "Deadlines",
        "Fahrzeugdaten",
        "Vehicle data",
        "Reifen",
        "Tires",
        "Mehr",
        "More",
        "Fuhrpark",
        "Fleet",
        "Fahrzeug hinzufügen",
        "Add vehicle",
        "Hof",
        "Farm",
        "Hoftank & Agrardiesel",
        "Farm tank & agri diesel",
        "Alle Fahrzeuge",
        "All vehicles",
        "Spritpreise",
        "Fuel prices",
        "Werkstätten & Kontakte",
        "Workshops & contacts",
        "Auswahllisten",
        "Lists",
        "Einstellungen",
        "Settings",
        "Synchronisation",
        "Sync",
        "Über Karvex",
        "About Karvex",
        "Neuer Eintrag",
        "New entry",
        "nicht eingerichtet",
        "not set up",
    });
    RegisterFleetLabelTexts(); // the vehicle group captions
}

const std::vector<TKXChromeTab>& VehicleTabs() {
    // Built once, at the first call, so the captions stay German here; translating them at this
    // point would freeze the language of that moment.
    static const std::vector<TKXChromeTab> tabs = {
        {"overview", "Übersicht", "home"},    {"logbook", "Logbuch", "list"},
        {"stats", "Statistik", "chart"},      {"deadlines", "Fristen", "bell"},
        {"vehicle", "Fahrzeugdaten", "file"}, {"tires", "Reifen", "tire"},
    };
    return tabs;
}

const std::vector<TKXChromeTab>& PhoneTabs() {
    static const std::vector<TKXChromeTab> tabs = {
        {"overview", "Übersicht", "home"}, {"logbook", "Logbuch", "list"}, {"stats", "Statistik", "chart"},
        {"deadlines", "Fristen", "bell"},  {"more", "Mehr", "menu"},
    };
    return tabs;
}

bool IsVehicleRoute(const QString& route) {
    const auto& tabs = VehicleTabs();
    return std::any_of(tabs.begin(), tabs.end(), [&](const TKXChromeTab& tab) { return tab.Route == route; });
}

bool PhoneTabActive(const QString& route, const QString& rootKey) {
    if (rootKey == route)
        return true;
    // Example: the root "settings" highlights "more", while "logbook" highlights only its own tab.
    return route == QStringLiteral("more") && !IsVehicleRoute(rootKey) && !rootKey.isEmpty() &&
           rootKey != QStringLiteral("welcome");
}

TKXSideDot DueDot(std::optional<TDate> nextDue, TDate today) {
    // Both ends of the range count as soon: a date from today up to 30 days ahead gets that dot,
    // day 31 gets none, and yesterday is overdue. KNoDate and anything below it count as no date.
    if (!nextDue || *nextDue <= KNoDate || *nextDue > today + KDueSoonDays)
        return sdNoDot;
    return *nextDue < today ? sdOverdueDot : sdSoonDot;
}

QString SideMarkedRoute(const QString& rootKey, const QString& topKey) {
    // The service pages open over others too; the vehicle and farm pages are marked by their root.
    static const QStringList serviceRoutes = {QStringLiteral("vehicles"), QStringLiteral("fuelprices"),
                                              QStringLiteral("contacts"), QStringLiteral("catalogs"),
                                              QStringLiteral("settings"), QStringLiteral("sync")};
    return serviceRoutes.contains(topKey) ? topKey : rootKey;
}

// The window makes the rows again only when what they show has changed, so whatever a row displays
// has to be in its TKXSideItem and take part in its comparison.
std::vector<TKXSideItem> SidebarItems(const TKXSideData& data) {
    std::vector<TKXSideItem> items;
    if (!data.Started)
        return items;
    const QString marked = SideMarkedRoute(data.RootKey, data.TopKey);
    const TKXDesktopChromeMetrics& m = DesktopChrome;
    // The count comes from the caller and is not derived from data.Vehicles, so both must be
    // filled consistently.
    if (data.ActiveVehicles > 1) {
        TKXSideItem fleet = Row(Tr("Fuhrpark"), "chart", "fleet", TKXTheme::AccentPale, TKXTheme::Accent);
        fleet.Selected = marked == QStringLiteral("fleet");
        items.push_back(fleet);
        items.push_back(Spacer(m.FleetSpacer));
    }
    AddVehicles(data, marked, items);
    TKXSideItem add = Row(Tr("Fahrzeug hinzufügen"), "plus", "add", 0, TKXTheme::Accent);
    add.Muted = true;
    add.TopMargin = m.AddRowTop;
    items.push_back(add);
    AddFarm(data, marked, items);
    items.push_back(Spacer(m.ServiceGapAbove));
    TKXSideItem divider;
    divider.Kind = skDivider;
    items.push_back(divider);
    items.push_back(Spacer(m.ServiceGapBelow));
    items.push_back(ServiceRow(Tr("Alle Fahrzeuge"), "car", "vehicles", marked));
    items.push_back(ServiceRow(Tr("Spritpreise"), "fuel", "fuelprices", marked));
    items.push_back(ServiceRow(Tr("Werkstätten & Kontakte"), "wrench", "contacts", marked));
    items.push_back(ServiceRow(Tr("Auswahllisten"), "list", "catalogs", marked));
    items.push_back(ServiceRow(Tr("Einstellungen"), "settings", "settings", marked));
    items.push_back(ServiceRow(Tr("Synchronisation"), "sync", "sync", marked));
    items.push_back(ServiceRow(Tr("Über Karvex"), "info", "about", marked, false));
    return items;
}

TKXHeadHeights PageHeadHeights(const QString& title, bool detail, const QString& meta) {
    const TKXDesktopChromeMetrics& m = DesktopChrome;
    // Without a title a page that is not a detail page gets the bare head, and its meta text is
    // then ignored. A detail page keeps a taller case even with an empty title.
    if (title.isEmpty() && !detail)
        return {m.PageHeadBare, m.MetaEmptyHeight};
    if (meta.isEmpty())
        return {m.PageHeadShort, m.MetaEmptyHeight};
    return {m.PageHeadHeight, m.MetaHeight};
}

// Example: a column at 10, 900 wide, in a scroll box of 1000 leaves 90 on the right, while the
// left side is raised from 10 to the minimum of 28.
TKXHeadSides AlignedHeadSides(double columnX, double columnWidth, double scrollWidth) {
    const double least = DesktopChrome.HeadMinSide;
    return {std::max(least, columnX), std::max(least, scrollWidth - columnX - columnWidth)};
}

// Differences up to the slack count as equal, so rounding alone does not cause a new alignment.
bool HeadSidesChanged(const TKXHeadSides& current, const TKXHeadSides& wanted) {
    const double slack = DesktopChrome.HeadAlignSlack;
    return std::abs(current.Left - wanted.Left) > slack || std::abs(current.Right - wanted.Right) > slack;
}

// The result can be negative in a narrow head; any action then exceeds the room.
double HeadActionsRoom(double headWidth, double paddingLeft, double paddingRight, bool backVisible,
                       bool avatarShown) {
    const TKXDesktopChromeMetrics& m = DesktopChrome;
    double room = headWidth - paddingLeft - paddingRight - m.TitleReserve;
    if (backVisible)
        room -= m.BackReserve;
    if (avatarShown)
        room -= m.AvatarReserve;
    return room;
}

TKXActionsLayout LayoutDesktopActions(const std::vector<TKXActionInfo>& actions, double room) {
    const TKXDesktopChromeMetrics& m = DesktopChrome;
    double total = 0;
    int secondary = 0;
    for (const TKXActionInfo& action : actions) {
        // Each action counts with the gap before it, the same way PlaceActions advances.
        total += action.Width + m.ActionGap;
        secondary += action.Primary ? 0 : 1;
    }
    // A single secondary action stays visible, since the menu button would only take its place.
    // Otherwise all secondary ones move together, not just those that do not fit. Example with gap
    // 8: three secondary actions of 100 and a primary one of 120 need 3 * 108 + 128 = 452, so a
    // room of 400 leaves only the menu button and the primary action.
    const bool overflow = total > room && secondary > 1;
    TKXActionsLayout layout = PlaceActions(actions, overflow, m.OverflowWidth, m.ActionGap, m.ActionGap,
                                           [](double width) { return width; });
    layout.Width = std::max(m.ActionsMinWidth, layout.Width);
    return layout;
}

TKXActionsLayout LayoutPhoneActions(const std::vector<TKXActionInfo>& actions) {
    const TKXPhoneChromeMetrics& m = PhoneChrome;
    const bool overflow = actions.size() > 3;
    // Measured widths are ignored, as each button takes the same size. Example with 44: four
    // actions, one of them primary, give the menu button at 0, the primary one at 44, a width of
    // 88 and three hidden.
    TKXActionsLayout layout =
        PlaceActions(actions, overflow, m.ActionSize, 0, 0, [&](double) { return m.ActionSize; });
    // Without actions the width would be 0, so the minimum applies here too.
    if (actions.empty())
        layout.Width = DesktopChrome.ActionsMinWidth;
    return layout;
}

bool MovedPastSlop(QPointF down, QPointF at) {
    // Straight-line distance, strictly greater: 6 across and 8 down make exactly 10 and still
    // count as a tap.
    return QLineF(down, at).length() > PhoneChrome.SwipeSlop;
}

bool IsSwipe(const TKXHeldPress& press, QPointF releasedAt) {
    // The flag catches a finger that moved away and came back, which the distance at release
    // cannot show.
    if (press.SwipedWhileMoving || MovedPastSlop(press.Down, releasedAt))
        return true;
    if (!press.HadBox)
        return false;
    // Must come before the viewport comparison, because positions of two different boxes say
    // nothing about scrolling.
    if (!press.SameBoxAtRelease)
        return true;
    // Catches a list that scrolled although the finger itself stayed within the slop.
    return QLineF(press.ViewportAtPress, press.ViewportAtRelease).length() > PhoneChrome.ScrollSlop;
}

} // namespace kx
