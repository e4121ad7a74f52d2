#pragma once
// The kit builders: the standard way pages build their content. Each builder creates one widget in
// the given parent, configures it in one call and returns it.

#include "core/Dates.h"
#include "core/Types.h"
#include "ui/kit/Button.h"
#include "ui/kit/Control.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Theme.h"

#include <QString>

namespace kx {

class TKXChoiceField;
class TKXDateField;
class TKXKpi;
class TKXListRow;
class TKXPaintedListRow;
class TKXMemoField;
class TKXMoneyField;
class TKXNumberField;
class TKXPressable;
class TKXSwitchField;
class TKXTextField;

// The most columns a grid may take. Its own type, so that a width (a floating-point or integer number)
// passed where the column count belongs does not compile.
class TKXMaxColumns {
public:
    constexpr explicit TKXMaxColumns(int columns) : FColumns(columns) {}
    TKXMaxColumns(double) = delete;
    constexpr int Count() const { return FColumns; }

private:
    int FColumns;
};

// Static builders only; never instantiated. Texts arrive translated (the kit never calls Tr).
// Main thread only.
class TKXKit {
public:
    TKXKit() = delete;

    // Wrapped text in a style of the theme.
    static TKXText* Text(QWidget* parent, const QString& text, const TKXTextStyle& style);
    // A plain control of that height for horizontal arrangements by alignment.
    static TKXControl* Row(QWidget* parent, double height);
    // A stock button in a style of the theme, with an optional leading icon, as wide as its caption
    // needs. onClick runs while the button lives; its failure shows as an error toast of the shell
    // the button belongs to.
    static TKXButton* Button(QWidget* parent, const QString& text, const TKXButtonStyle& style,
                             TKXNotifyEvent onClick, const QString& icon = {});
    // The empty-state card: the icon in a pale circle, the title, an optional text and an optional
    // primary button (only when button is not empty) led by buttonIcon, a plus sign unless the button
    // does something else than add.
    static TKXCard* Empty(QWidget* parent, const QString& icon, const QString& title, const QString& text,
                          const QString& button, TKXNotifyEvent onClick,
                          const QString& buttonIcon = QStringLiteral("plus"));
    // An empty control of that height.
    static TKXControl* Spacer(QWidget* parent, double height);

    // A vertical stack with that gap.
    static TKXStack* Stack(QWidget* parent, double gap);
    // A grid of columns at least minCol wide, at most maxCols of them, with that gap.
    static TKXGrid* Grid(QWidget* parent, double minCol, TKXMaxColumns maxCols, double gap);
    // A card with padding on all four sides and that gap.
    static TKXCard* Card(QWidget* parent, double padding, double gap);
    // A card for list rows: no gap, a thin padding that keeps the rows' rounded fills inside its border.
    static TKXCard* ListCard(QWidget* parent);
    // A 32-high heading row with the title and, when link is not empty, a link on the right. Returns
    // the row.
    static TKXControl* Section(QWidget* parent, const QString& title, const QString& link,
                               TKXNotifyEvent onLink);
    // A list row; it draws a divider at its top when the parent already holds a list row. Without a
    // click handler it shows no hover and the normal cursor.
    static TKXListRow* ListRow(QWidget* parent, const QString& icon, QRgb iconBack, QRgb iconFore,
                               const QString& title, const QString& sub, const QString& value,
                               const QString& valueSub, TKXNotifyEvent onClick, bool chevron);
    // The same row painted by one widget, for long lists that make their rows while scrolling.
    static TKXPaintedListRow* PaintedListRow(QWidget* parent, const QString& icon, QRgb iconBack,
                                             QRgb iconFore, const QString& title, const QString& sub,
                                             const QString& value, const QString& valueSub,
                                             TKXNotifyEvent onClick, bool chevron);
    // A key-figure tile; subColor 0 keeps the tile's own sub text colour.
    static TKXKpi* Kpi(QWidget* parent, const QString& caption, const QString& value, const QString& unit,
                       const QString& sub, QRgb subColor, bool dark);
    // A free-standing status badge, 26 high, as wide as its text needs; keeps its label as a child.
    static TKXRectangle* Badge(QWidget* parent, const QString& text, TKXDueStatus status);
    // A square icon button (NewIconButton); back 0 shows no background until hovered, any other colour
    // always fills it.
    static TKXPressable* IconButton(QWidget* parent, const QString& icon, TKXNotifyEvent onClick, QRgb fore,
                                    QRgb back, double size);

    // ---- fields (all start without a change event and do not mark the page) ----
    static TKXTextField* TextField(QWidget* parent, const QString& caption, const QString& value);
    static TKXNumberField* NumberField(QWidget* parent, const QString& caption, const QString& suffix,
                                       int decimals);
    static TKXMoneyField* MoneyField(QWidget* parent, const QString& caption, int decimals);
    // value KNoDate (or less) gives an empty date.
    static TKXDateField* DateField(QWidget* parent, const QString& caption, TDate value);
    static TKXChoiceField* ChoiceField(QWidget* parent, const QString& caption);
    static TKXSwitchField* SwitchField(QWidget* parent, const QString& caption, const QString& hint,
                                       bool checked);
    static TKXMemoField* MemoField(QWidget* parent, const QString& caption, const QString& value);

    // The background and strong foreground of a due status.
    static void DueColors(TKXDueStatus status, QRgb& back, QRgb& fore);
    // The icon of a vehicle type or group key.
    static QString VehicleIcon(const QString& vehicleTypeKey);
};

} // namespace kx
