#pragma once
// The layout and drawing arithmetic of the widget kit as pure functions over double: docking by
// alignment, the stack and grid passes, the scroll bar's thumb, icon scaling and rounded shapes.
// Nothing here touches a widget; the controls apply the results and round only when handing them to Qt.

#include "ui/kit/Margins.h"

#include <QPainterPath>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>
#include <vector>

namespace kx {

// One child as the dock pass sees it.
struct TKXDockItem {
    TKXAlign Align = alNone;
    TKXMargins Margins;
    QRectF Bounds; // current bounds in the parent's coordinates
    bool Visible = true;
};

// Places the aligned, visible items inside a parent of the given size and padding. Edge items are
// taken kind by kind (top, bottom, left, right), each kind in child order, so the first right-aligned
// child ends up outermost; client, contents and centre items follow. Unaligned and invisible items keep
// their bounds. Sizes never go below 0. The result has one rectangle per item, in item order.
std::vector<QRectF> DockItems(const QSizeF& size, const TKXMargins& padding,
                              const std::vector<TKXDockItem>& items);

// One unaligned child as the stack and grid passes see it.
struct TKXFlowChild {
    TKXMargins Margins;
    std::function<double(double width)> HeightAt;      // the height it asks for at that width
    std::function<double(const QRectF& bounds)> Place; // applies the bounds; answers the height it took
    bool Stretch = true; // grid only: follows the height of its row (cards and stacks do not)
};

// Stacks the children top to bottom with the gap between them, each as wide as the padding and its
// margins allow. Answers the height the stack wants (ends with the bottom padding).
double LayoutStack(double width, const TKXMargins& padding, double gap,
                   const std::vector<TKXFlowChild>& children);

// How many columns of at least minColWidth (with gap between them) fit in the width; at most maxCols,
// at least 1. The width is the grid's full width, padding included.
int GridColumns(double width, double gap, double minColWidth, int maxCols);

// Fills rows of `columns` equal cells left to right; within a row every stretching child is set to the
// row's height. Margins are not used. Answers the height the grid wants.
double LayoutGrid(double width, const TKXMargins& padding, double gap, int columns,
                  const std::vector<TKXFlowChild>& children);

// Heights differing by at most half a pixel count as equal, which stops nested containers from
// realigning each other forever over rounding noise.
bool HeightChanged(double current, double wanted);

// The thumb of the slim scroll bar, in the bar's coordinates.
struct TKXThumb {
    QRectF Rect;
    double Travel = 0; // how far the thumb's top can move
};

// The thumb for a bar of the given size beside a view of viewHeight over content of contentHeight,
// scrolled to viewTop; wide while the pointer is over the bar or dragging. None when everything fits
// (within half a pixel) or the bar is too short for a 32-pixel thumb.
std::optional<TKXThumb> ThumbGeometry(double barWidth, double barHeight, double viewHeight,
                                      double contentHeight, double viewTop, bool wide);
// The scroll position limited to 0 .. max(0, contentHeight - viewHeight).
double ClampScroll(double top, double viewHeight, double contentHeight);
// Where one wheel event moves the view: 60 units per notch of 120, positive deltas scroll up.
double WheelScrollTarget(double viewTop, double wheelDelta);
// Where dragging the thumb to pointerY moves the view (dragOffset: pointer distance from the thumb's top).
double DragScrollTarget(double pointerY, double dragOffset, double travel, double viewHeight,
                        double contentHeight);
// A press beside the thumb pages by 90 % of the view towards the press.
double PageScrollTarget(double viewTop, double viewHeight, bool down);

// Scale and offset that fit a drawing of boxSize units into w x h, centred.
struct TKXFit {
    double Scale = 0;
    double Dx = 0;
    double Dy = 0;
};
TKXFit FitSquare(double w, double h, double boxSize);

// Corner radii, clockwise from the top left.
struct TKXCornerRadii {
    double TopLeft = 0;
    double TopRight = 0;
    double BottomRight = 0;
    double BottomLeft = 0;

    constexpr TKXCornerRadii() = default;
    constexpr explicit TKXCornerRadii(double all)
        : TopLeft(all), TopRight(all), BottomRight(all), BottomLeft(all) {}
    constexpr TKXCornerRadii(double tl, double tr, double br, double bl)
        : TopLeft(tl), TopRight(tr), BottomRight(br), BottomLeft(bl) {}
    bool operator==(const TKXCornerRadii&) const = default;
};

// The outline of a rectangle with its own radius per corner; each radius is limited to half the
// shorter side so corners never overlap.
QPainterPath RoundedRectPath(const QRectF& rect, const TKXCornerRadii& radii);

// Float bounds to whole pixels by rounding the edges (not the size), so neighbours stay seamless.
QRect SnapToPixels(const QRectF& bounds);

} // namespace kx
