#pragma once
// The decisions of the main window's picker and menus as pure functions: the picker's height, which
// rows a filter shows and how, the tiles of the new-entry menu and where they lead. Nothing here
// touches a widget.

#include <QString>
#include <vector>

namespace kx {

// The picker's panel height for a list of that many items: one row of 46 each plus the frame of a
// short list, the full 640 from 13 items on (when the list gets its search box).
double PickerPanelHeight(int itemCount);
// Lists of more than 12 items get a search box.
bool PickerHasSearch(int itemCount);

// One row the picker shows: the item's position in the list, its left padding (the tree indent of
// an unfiltered list) and whether it is drawn as a group heading.
struct TKXPickerRow {
    int Index = 0;
    double Indent = 0;
    bool Heading = false;
    bool operator==(const TKXPickerRow&) const = default;
};

// The filter of a picker list, with the texts folded to lower case once. Value type.
class TKXPickerFilter {
public:
    // texts and levels in the list's order; levels may be shorter (missing levels are 0).
    TKXPickerFilter(const std::vector<QString>& texts, std::vector<int> levels);

    // The rows for a filter: the items whose text contains the trimmed filter regardless of letter
    // case, at most 400. Without a filter every item, indented by its level, and in a list of more than
    // 30 items the top-level ones as headings; with one, all flush left and none a heading.
    std::vector<TKXPickerRow> Rows(const QString& filter) const;
    int Count() const { return int(FLowered.size()); }

private:
    std::vector<QString> FLowered;
    std::vector<int> FLevels;
};

// A tile of the new-entry menu: the route it stands for, its German caption and its icon.
struct TKXMenuTile {
    QString Route;
    QString Caption;
    QString Icon;
};
// The tiles in their order: the eight entry kinds, then the reminder.
const std::vector<TKXMenuTile>& NewEntryTiles();

// A page to push: route and parameter.
struct TKXPushTarget {
    QString Route;
    QString Param;
    bool operator==(const TKXPushTarget&) const = default;
};
// The page a tile opens: the reminder editor for "reminder", else the entry editor with the tile's route.
TKXPushTarget NewEntryTarget(const QString& tileRoute);

// The vehicle chooser's text of a vehicle: its name, then " · " and the plate when there is one.
QString VehicleChoiceText(const QString& name, const QString& plate);
// The key of the chooser's last row, which adds a vehicle.
inline const QString KAddVehicleKey = QStringLiteral("+");

// The caption of a page action in the actions menu: the button's caption with "&&" read as "&", or
// its icon name when it shows no caption.
QString ActionMenuText(const QString& caption, const QString& icon);

// The longest the window waits for the final sync before it closes, in ms.
constexpr int KFinalSyncLimitMs = 8000;

} // namespace kx
