#pragma once
// The decisions of the kit's widgets as pure functions: pressable fills and corners, list row and badge
// geometry, key-figure and bar chart drawing, chip widths and the pan route, field heights and texts,
// the date forms, and the colours and icons the builders pick. Nothing here touches a widget.

#include "core/Dates.h"
#include "core/Lang.h"
#include "core/Types.h"
#include "ui/kit/Geometry.h"
#include "ui/kit/Theme.h"

#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <functional>
#include <vector>

namespace kx {

// ---- pressables ----

// The state a pressable paints from.
struct TKXPressState {
    bool Selected = false;
    bool Pressed = false;
    bool Hovered = false;
    bool HasHandler = false; // a click handler is attached; without one there is no hover feedback
};

// The fill of a pressable: the selected colour, else the pressed fill, else the hover colour (only with
// a handler); 0 for none.
QRgb PressableFill(const TKXPressState& state, QRgb hoverColor, QRgb selectedColor);

// Where a pressable sits among the visible children of its parent.
struct TKXCardPlace {
    bool InCard = false; // the direct parent is a card
    double CardRadius = 0;
    bool First = false;
    bool Last = false;
};

// The corners of a pressable's fill: its own radius when it has one; else, inside a card, the card's
// radius less 1 on the corners it shares with the card (top ones for the first child, bottom ones for
// the last), square in the middle; square outside a card.
TKXCornerRadii PressableCorners(double ownRadius, const TKXCardPlace& place);

// ---- list rows and badges ----

// The width of a list row's value column: max(70, value + 12, value sub + 12), both widths measured in
// their own styles.
double ListValueColumnWidth(double valueTextWidth, double valueSubTextWidth);

// A badge's own box and the slot it takes in a row's value column.
struct TKXBadgeSize {
    double Box = 0;
    double Slot = 0;
};
// textWidth: the badge text measured in the badge style of its size (11 or 12 bold).
TKXBadgeSize BadgeSize(double textWidth, bool small);

// The room a list row leaves its title, and whether a badge has to move under the title.
struct TKXRowRoom {
    double RowWidth = 0;
    double PaddingX = 0;    // left and right together
    double IconRoom = 0;    // icon box with its margins, 0 when hidden
    double ChevronRoom = 0; // chevron with its margin, 0 when hidden
};
// The badge needs its own line when the title (its text width + 4) does not fit beside the slot and a
// gap of 6. Never for a row width of 0 or less.
bool BadgeNeedsOwnLine(const TKXRowRoom& room, double badgeSlot, double titleTextWidth);
// The height of a row whose badge moved under the title: the row's own height or what its padding and
// text lines (title with its top margin, subtitle) take, whichever is more, plus the badge line.
double StackedBadgeRowHeight(double baseHeight, double paddingY, double textLinesHeight);
// The widest a row's value column may get: half the room between padding, icon and chevron, never
// less than the column's least width; a longer value is cut with "…" there, so the title keeps room.
double ListValueColumnCap(const TKXRowRoom& room);
// The title of a row as measured for that rule: "&&" counts as one "&".
QString MeasuredTitle(const QString& title);

// What decides the geometry of a standard list row (the theme's padding, icon box and chevron) besides its
// size: which parts it shows and the measured widths.
struct TKXListRowShape {
    bool Icon = false;
    bool Sub = false;
    bool Values = false;   // the value column shows its texts (value or value sub given)
    bool ValueSub = false; // a second value line
    bool Chevron = false;
    bool Badge = false; // a badge stands in place of the values
    bool BadgeSmall = false;
    bool BadgeStacked = false; // the badge moved under the title
    TKXBadgeSize BadgeSize;
    double ValueWidth = 0;                       // the value column's measured width (ListValueColumnWidth)
    double PaddingX = 2 * TKXTheme::ListRowPadX; // left and right together (a compact row has none)
    int TitleLines = 1; // the lines title and subtitle take (1 or 2, ListRowLayoutAt)
    int SubLines = 1;
};
// The room the row leaves its title at that width (padding, icon box and chevron taken off).
TKXRowRoom ListRowRoom(const TKXListRowShape& shape, double width);
// The value column's width at that row width: the badge's slot, else the measured width capped by the
// room (uncapped while the row has no width yet).
double ListRowValueColumnWidth(const TKXListRowShape& shape, double width);
// The height of the row with its badge under the title; baseHeight: its height without that line.
double ListRowStackedHeight(const TKXListRowShape& shape, double baseHeight);

// The heights a list row keeps apart. Base: its height with one line each and no badge line, as its
// Setup gives it or a caller sets it after; Asked: what it last asked its parent for; Laid: the
// height it was last laid out at. Main thread only, as its row.
struct TKXRowHeights {
    double Base = 0;
    double Asked = -1;
    double Laid = -1;
    // The row was resized to height: a height that is neither its ask nor its last layout's was set
    // from outside and becomes the base.
    void Resized(double height);
};

// The widths a list row measures once per text: the title at its own size (for the badge rule), and
// title and subtitle at the smallest size their fitting shrinks them to.
struct TKXRowTextWidths {
    double Title = 0;
    double TitleSmallest = 0;
    double SubSmallest = 0;
};
// The width the title lines get in a row of that width: padding, icon box, chevron and, unless the
// badge moved under the title, the value column taken off.
double ListRowTextRoom(const TKXListRowShape& shape, double width);
// The lines a fitted text takes in its room: two when it does not fit on one line even at its smallest
// size (it wraps there, or beyond two lines is cut as any fitted label), else one; one without a room.
int FittedTextLines(double smallestWidth, double room);
// The height of the title lines with the title's top margin (which centres a lone one-line title).
double ListRowTextHeight(const TKXListRowShape& shape);
// The height of the row as shape lays it out: baseHeight (its height with one line each and no badge
// line) grown by the second lines, plus the badge line when the badge moved under the title.
double ListRowHeight(const TKXListRowShape& shape, double baseHeight);
// The shape a row of that width wants: the badge under the title when the title does not fit beside
// it, then a second line for each text that needs one in the room left.
TKXListRowShape ListRowLayoutAt(const TKXListRowShape& shape, const TKXRowTextWidths& widths, double width);
// The shape a row shows at the size it was given: as it wants when the height holds it (1 of slack),
// else its texts on one line, else the badge beside the title as well (a parent that does not ask for
// the row's height keeps it at its own).
TKXListRowShape ListRowLayoutIn(const TKXListRowShape& shape, const TKXRowTextWidths& widths,
                                double baseHeight, const QSizeF& size);

// ---- key figures ----

// 92 with a sub text, 72 without.
double KpiHeightFor(bool hasSub);

// The text, cut from the end and followed by "…" (trailing blanks dropped before it) until it fits
// maxWidth or only one character is left; unchanged when it fits or is empty.
QString EllipsizeText(const QString& text, double maxWidth,
                      const std::function<double(const QString&)>& width);

// A single-line value fitted into its room: the largest font size from largest down to smallest (in
// steps of 1) at which the whole text fits; when none does, the smallest size with the text cut by
// EllipsizeText. width(text, size) measures the text at that size.
struct TKXValueFit {
    double Size = 0;
    QString Text;
};
TKXValueFit FitValueText(const QString& text, double room, double largest, double smallest,
                         const std::function<double(const QString&, double size)>& width);

// ---- labels shown whole ----

// How a label that must show its text whole draws it.
struct TKXLabelFit {
    double Size = 0;   // font size
    bool Wrap = false; // broken onto further lines at word boundaries
    QString Text;      // cut with "…" only when no size and no wrapping holds it
};
// Fits text into area: one line at the largest size from largest down to smallest (in steps of 1)
// that holds it; else, wrapped at the area's width, the largest such size whose lines are no higher
// than the area; else one line at the smallest size cut by EllipsizeText. widthAt(text, size) is one
// line's width; wrappedHeightAt(text, size, width) the height of the text wrapped at width (infinite
// when a single word is wider). Unchanged for an empty text.
TKXLabelFit
FitLabelText(const QString& text, const QSizeF& area, double largest, double smallest,
             const std::function<double(const QString&, double size)>& widthAt,
             const std::function<double(const QString&, double size, double width)>& wrappedHeightAt);

// ---- bar chart ----

struct TKXBarSegment {
    int Series = 0;
    QRectF Rect;
    QRgb Color = 0;
    bool Top = false; // the column's topmost segment: rounded top corners
};

struct TKXBarColumn {
    double Total = 0; // the sum of the column's positive values
    std::vector<TKXBarSegment> Segments;
    QRectF LabelRect;
};

struct TKXBarLayout {
    double Maximum = 0;
    int Highlight = -1; // -1: none
    double Baseline = 0;
    std::vector<TKXBarColumn> Columns;
    QRectF ValueRect; // above the highlighted column; empty without a highlight or total
};

// Lays out a stacked bar chart of `columns` columns in size. A series shorter than the columns adds
// nothing to the missing ones; negative values count as 0. highlight < 0 picks the last column whose
// total is the maximum (none when every total is 0). A series without its own colour is drawn in
// fallbackColor.
TKXBarLayout LayoutBarChart(const QSizeF& size, int columns, const std::vector<std::vector<double>>& series,
                            const std::vector<QRgb>& colors, int highlight, QRgb fallbackColor);

// Where the value text of textWidth goes: centred over the highlighted column as the layout's value
// rectangle is, moved sideways only as far as it takes to keep the text inside the chart's width (a
// text wider than the chart starts at its left edge).
QRectF FitChartValue(const QRectF& valueRect, double textWidth, double chartWidth);

// ---- chips ----

// A chip's width: its text at the chip style + 30, + 24 with an icon.
double ChipWidth(double textWidth, bool hasIcon);

// Chips placed left to right in rows, so that every chip shows whole: a chip that does not fit beside
// the ones before it within width starts a new row (one wider than width stands alone in its row).
// Rows are chipHeight high with spacing between chips and between rows, the first inset from the
// top; the height ends inset below the last row. A width of 0 or less (not laid out yet) keeps one row.
struct TKXChipFlow {
    std::vector<QRectF> Rects; // one per chip, in order
    double Height = 0;
    int Rows = 0; // the rows holding chips; 0 without chips
};
TKXChipFlow FlowChips(const std::vector<double>& chipWidths, double width, double chipHeight, double spacing,
                      double inset);

// Which scroll box a pan gesture moves.
enum TKXPanRoute { prUndecided, prHorizontal, prVertical };
// Decides an undecided pan once it moved more than 8 in either axis: vertical when it moved more
// vertically, else horizontal. A decided route stays.
TKXPanRoute RoutePan(TKXPanRoute route, QPointF start, QPointF now);

// ---- fields ----

// A field's height: caption + box + 2, plus the error line when one shows (max(20, its text height + 5)).
double FieldHeight(double captionHeight, double boxHeight, bool errorShown, double errorTextHeight);
// The height of an error line whose text is errorTextHeight high.
double FieldErrorLineHeight(double errorTextHeight);
// The caption shown: the caption followed by " *" when required (not for an empty caption).
QString FieldCaptionText(const QString& caption, bool required);
// A money text before parsing: with more than two decimals and outside English, a single "." without
// any "," is read as the decimal mark (a fuel price "1.799" is 1,799, not 1799).
QString MoneyInputText(const QString& text, int decimals, bool english);
// A number field's text: empty for 0; with grouping thousands separators and exactly `decimals`
// decimals; without, no separators and at most `decimals` decimals (trailing zeros dropped).
QString NumberFieldText(double value, int decimals, bool grouping, const TKXFormatSettings& fs);
// A switch field's height: 44 without a hint, else max(18, hint text height + 4) + 32.
double SwitchFieldHeight(bool hasHint, double hintTextHeight);

// ---- dates ----

// Reads a typed date. With a "." the parts (empty ones dropped) are day, month and an optional year,
// day first in either language; without one the language's own form decides (English month/day/year
// with "/", German day.month.year). Two or three parts; a missing year is today's; a year below 100
// gets 2000 added. False, and date KNoDate, for anything that is no valid calendar date.
bool TryParseDateText(const QString& text, const TKXFormatSettings& fs, TDate today, TDate& date);
// The short form of the language: "03.04.2024" or "04/03/2024"; empty for no date.
QString ShortDateText(TDate date, const TKXFormatSettings& fs);

// ---- builders ----

// The glyph of an icon button: the button side x 0.55, rounded half to even (40 -> 22, 36 -> 20).
double IconButtonGlyph(double buttonSize);
// The background and strong foreground of a due status.
void DueColors(TKXDueStatus status, QRgb& back, QRgb& fore);
// The text colour of a badge of that status.
QRgb BadgeTextColor(TKXDueStatus status);
// The icon of a vehicle type or group key (any ASCII letter case): tractor, trailer, bike, truck,
// machine, boat, else car.
QString VehicleIconFor(const QString& vehicleTypeKey);

} // namespace kx
