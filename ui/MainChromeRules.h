#pragma once
// The chrome decisions of the main window as pure functions: the vehicle tabs and the phone tab bar,
// the side bar's rows from the loaded data, the page head's height and alignment, where header
// actions go (and when they overflow into a menu), and whether a held-back press was a tap or a swipe.
// Nothing here touches a widget; texts are translated with Tr where they are made.

#include "core/Dates.h"
#include "core/Types.h"

#include <QPointF>
#include <QRgb>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace kx {

// A tab of the desktop tab row or the phone tab bar. Caption in German (translate at the point of use).
struct TKXChromeTab {
    QString Route;
    QString Caption;
    QString Icon;
};

// The six vehicle tabs of the desktop, left to right.
const std::vector<TKXChromeTab>& VehicleTabs();
// The five tabs of the phone tab bar, left to right.
const std::vector<TKXChromeTab>& PhoneTabs();
// The route is one of the six vehicle tab routes.
bool IsVehicleRoute(const QString& route);
// The phone tab of route is highlighted while rootKey is the root route: its own route, or "more"
// for every root page that is neither a vehicle route nor the welcome page (nor none).
bool PhoneTabActive(const QString& route, const QString& rootKey);

// ---- side bar ----

enum TKXSideKind { skRow, skVehicle, skSection, skSpacer, skDivider };
enum TKXSideDot { sdNoDot, sdSoonDot, sdOverdueDot };

// One line of the side bar, top to bottom. Captions are translated.
struct TKXSideItem {
    TKXSideKind Kind = skRow;
    QString Caption;
    QString Icon;
    QString Route;     // "v:" + id for a vehicle, "add" for a new vehicle
    QRgb IconBack = 0; // 0: no fill
    QRgb Glyph = 0;
    bool Selected = false;
    bool Current = false; // the current vehicle (its picture is highlighted)
    bool Muted = false;
    double TopMargin = 0;
    double Height = 0; // spacers
    QString VehicleId;
    QString TypeKey;
    TKXSideDot Dot = sdNoDot;
    bool operator==(const TKXSideItem&) const = default;
};

struct TKXSideVehicle {
    QString Id;
    QString Name;
    QString TypeKey;
    bool AgriDiesel = false;
};

struct TKXSideTank {
    QString Name;
    QString Stock; // formatted
};

// What the side bar is built from, read from the database by the window.
struct TKXSideData {
    bool Started = false; // the database is open; otherwise the side bar is empty
    int ActiveVehicles = 0;
    std::vector<TKXSideVehicle> Vehicles; // live, unarchived, in stored order
    std::map<QString, TDate> NextDue;     // vehicle id -> earliest open due date
    std::vector<TKXSideTank> Tanks;
    QString CurrentVehicleId;
    QString RootKey;
    QString TopKey; // the route of the page that shows: the root's, or one pushed on it
    bool StackEmpty = true;
    TDate Today = 0;
};

// The route whose row the side bar marks: the page that shows when it is one of the service rows' (the
// settings opened from the fuel prices mark "Einstellungen"), else the root's.
QString SideMarkedRoute(const QString& rootKey, const QString& topKey);
// The side bar's lines: the fleet row with two or more active vehicles, the vehicles grouped by kind
// in the groups' order with their due dots, "add vehicle", the farm rows and the service rows.
std::vector<TKXSideItem> SidebarItems(const TKXSideData& data);
// The dot of a next due date: overdue before today, soon up to 30 days ahead, none after (or none).
TKXSideDot DueDot(std::optional<TDate> nextDue, TDate today);

// ---- page head ----

// Height of the desktop page head and of its line above the title.
struct TKXHeadHeights {
    double Head = 0;
    double Meta = 0;
};
TKXHeadHeights PageHeadHeights(const QString& title, bool detail, const QString& meta);

// Left and right padding of the page head that line it up with a content column at columnX and
// columnWidth inside a scroll box scrollWidth wide (never less than 28).
struct TKXHeadSides {
    double Left = 0;
    double Right = 0;
};
TKXHeadSides AlignedHeadSides(double columnX, double columnWidth, double scrollWidth);
// The new sides differ from the current ones by more than half a pixel on either side.
bool HeadSidesChanged(const TKXHeadSides& current, const TKXHeadSides& wanted);

// ---- header actions ----

struct TKXActionInfo {
    double Width = 0;
    bool Primary = false;
};

// Where the header actions go: the overflow button (when the secondary ones do not fit), then each
// shown action by its index in the page's list, at its x; the area's width.
struct TKXActionPlace {
    int Index = 0;
    double X = 0;
};
struct TKXActionsLayout {
    bool Overflow = false;
    double OverflowX = 0;
    std::vector<TKXActionPlace> Places; // secondary actions first, then the primary ones
    std::vector<int> Hidden;            // the secondary actions moved into the menu, in order
    double Width = 0;
};

// The room the head leaves for its actions.
double HeadActionsRoom(double headWidth, double paddingLeft, double paddingRight, bool backVisible,
                       bool avatarShown);
// Desktop: text buttons at their widths with gaps of 8; overflow when they need more than room and
// there is more than one secondary action.
TKXActionsLayout LayoutDesktopActions(const std::vector<TKXActionInfo>& actions, double room);
// Phone: icon buttons of 44; overflow with more than three actions.
TKXActionsLayout LayoutPhoneActions(const std::vector<TKXActionInfo>& actions);

// ---- tap versus swipe ----

// What the window knows when a held-back press ends.
struct TKXHeldPress {
    QPointF Down;
    bool SwipedWhileMoving = false;
    bool HadBox = false;          // the press was inside a scroll box
    bool SameBoxAtRelease = true; // the box under the press point is still that box
    QPointF ViewportAtPress;
    QPointF ViewportAtRelease;
};
// A press that moved more than 10, or whose list changed under it or scrolled by more than 2.
bool IsSwipe(const TKXHeldPress& press, QPointF releasedAt);
// The pointer moved more than 10 from where it was pressed.
bool MovedPastSlop(QPointF down, QPointF at);

} // namespace kx
