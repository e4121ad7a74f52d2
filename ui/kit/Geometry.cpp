/*
 * Works out rectangles, scroll positions and outlines from plain numbers. Docking cuts edge items
 * off a shrinking room and hands the rest to the remaining alignments. The stack and grid passes
 * reach their children only through two callbacks: they ask for a height at the final width, place
 * the child, and go on with the height that placing answers. The wheel, drag and page targets are
 * not limited to the content, so a caller has to pass them through ClampScroll. Values stay
 * fractional until SnapToPixels.
 */
#include "ui/kit/Geometry.h"

#include "ui/kit/Theme.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// The room the edge-aligned controls have not taken yet.
struct TRoom {
    // Edge items may take more than there is, so Right can fall below Left and Bottom below Top;
    // the sizes then read as 0.
    double Left, Top, Right, Bottom;
    double Width() const { return std::max(0.0, Right - Left); }
    double Height() const { return std::max(0.0, Bottom - Top); }
};

// Keeps the item's own thickness, stretches it along the edge and takes the thickness plus both
// margins off the room. For a top item 30 high with margins of 4 above and 6 below, in a room
// starting at 0, the rectangle starts at 4 and the room then starts at 40. The thickness is not
// limited to the room left.
QRectF DockEdge(TRoom& room, const TKXDockItem& item) {
    const TKXMargins& m = item.Margins;
    const double w = item.Bounds.width();
    const double h = item.Bounds.height();
    const double innerW = std::max(0.0, room.Width() - m.Left - m.Right);
    const double innerH = std::max(0.0, room.Height() - m.Top - m.Bottom);
    switch (item.Align) {
    case alTop: {
        const QRectF r(room.Left + m.Left, room.Top + m.Top, innerW, h);
        room.Top += m.Top + h + m.Bottom;
        return r;
    }
    case alBottom: {
        const QRectF r(room.Left + m.Left, room.Bottom - m.Bottom - h, innerW, h);
        room.Bottom -= m.Top + h + m.Bottom;
        return r;
    }
    case alLeft: {
        const QRectF r(room.Left + m.Left, room.Top + m.Top, w, innerH);
        room.Left += m.Left + w + m.Right;
        return r;
    }
    default: { // alRight
        const QRectF r(room.Right - m.Right - w, room.Top + m.Top, w, innerH);
        room.Right -= m.Left + w + m.Right;
        return r;
    }
    }
}

// Margins larger than the area give a size of 0, with the position still moved by the left and top
// margins.
QRectF Inset(double left, double top, double right, double bottom, const TKXMargins& m) {
    return QRectF(left + m.Left, top + m.Top, std::max(0.0, right - left - m.Left - m.Right),
                  std::max(0.0, bottom - top - m.Top - m.Bottom));
}

} // namespace

std::vector<QRectF> DockItems(const QSizeF& size, const TKXMargins& padding,
                              const std::vector<TKXDockItem>& items) {
    std::vector<QRectF> result;
    result.reserve(items.size());
    // Starting from the current bounds is what leaves unaligned and invisible items where they
    // are.
    for (const TKXDockItem& item : items)
        result.push_back(item.Bounds);

    TRoom room{padding.Left, padding.Top, size.width() - padding.Right, size.height() - padding.Bottom};
    // Top and bottom items span the full width, and left and right ones share the height between
    // them. In a parent of 200 x 100 without padding, a top item 20 high leaves a left item 50
    // wide a height of 80, and a client item then gets 150 x 80.
    for (TKXAlign edge : {alTop, alBottom, alLeft, alRight}) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].Visible && items[i].Align == edge)
                result[i] = DockEdge(room, items[i]);
        }
    }
    // Runs after all edges are docked, so a client item gets the remaining room even if it comes
    // first among the children. Nothing is taken off the room here: two client items cover the
    // same area.
    for (size_t i = 0; i < items.size(); ++i) {
        const TKXDockItem& item = items[i];
        if (!item.Visible)
            continue;
        if (item.Align == alClient) {
            result[i] = Inset(room.Left, room.Top, std::max(room.Left, room.Right),
                              std::max(room.Top, room.Bottom), item.Margins);
        } else if (item.Align == alContents) {
            // Measured from the whole parent, so neither the padding nor the docked items reduce
            // it.
            result[i] = Inset(0, 0, size.width(), size.height(), item.Margins);
        } else if (item.Align == alCenter) {
            const QRectF area = Inset(room.Left, room.Top, std::max(room.Left, room.Right),
                                      std::max(room.Top, room.Bottom), item.Margins);
            const double w = item.Bounds.width();
            const double h = item.Bounds.height();
            // The item keeps its size even when it is larger than the area: 100 wide in an area of
            // 60, it starts 20 to the left of it.
            result[i] =
                QRectF(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h);
        }
    }
    return result;
}

double LayoutStack(double width, const TKXMargins& padding, double gap,
                   const std::vector<TKXFlowChild>& children) {
    double y = padding.Top;
    bool first = true;
    for (const TKXFlowChild& child : children) {
        if (!first)
            y += gap;
        first = false;
        const TKXMargins& m = child.Margins;
        const double x = padding.Left + m.Left;
        const double w = std::max(0.0, width - padding.Left - padding.Right - m.Left - m.Right);
        y += m.Top;
        const double h = child.HeightAt(w);
        // The height the child really took moves the next one down, not the height it asked for.
        // Margins add to the gap and do not merge with it.
        y += child.Place(QRectF(x, y, w, h)) + m.Bottom;
    }
    return y + padding.Bottom;
}

int GridColumns(double width, double gap, double minColWidth, int maxCols) {
    const double slot = gap + minColWidth;
    // The last column needs no gap after it, so one gap is added to the width before dividing:
    // 1000 wide with a gap of 16 and a minimum of 240 gives 1016 / 256 = 3.97, so 3 columns. A
    // slot of 0 gives one column instead of a division by zero.
    int n = slot > 0 ? static_cast<int>(std::trunc((gap + width) / slot)) : 1;
    n = std::min(n, maxCols);
    // The lower limit comes last, so a maxCols of 0 still gives one column.
    return std::max(n, 1);
}

double LayoutGrid(double width, const TKXMargins& padding, double gap, int columns,
                  const std::vector<TKXFlowChild>& children) {
    // With 0 columns the width would be divided by zero and the row loop would never advance.
    const int cols = std::max(columns, 1);
    const double cw = std::max(0.0, (width - padding.Left - padding.Right - (cols - 1) * gap) / cols);
    double y = padding.Top;
    for (size_t rowStart = 0; rowStart < children.size(); rowStart += cols) {
        const size_t rowEnd = std::min(children.size(), rowStart + cols);
        double rowHeight = 0;
        std::vector<double> xs;
        for (size_t i = rowStart; i < rowEnd; ++i) {
            const double x = (cw + gap) * static_cast<double>(i - rowStart) + padding.Left;
            xs.push_back(x);
            const double h = children[i].HeightAt(cw);
            // The first pass places each cell at its own height, as the row's height is known only
            // after its last cell.
            rowHeight = std::max(rowHeight, children[i].Place(QRectF(x, y, cw, h)));
        }
        // Tiles of one row line up; cards keep their own height.
        for (size_t i = rowStart; i < rowEnd; ++i) {
            if (children[i].Stretch)
                children[i].Place(QRectF(xs[i - rowStart], y, cw, rowHeight));
        }
        y += rowHeight + gap;
    }
    // Each row added a gap below itself; the last one is taken back. An empty grid added none.
    if (!children.empty())
        y -= gap;
    return y + padding.Bottom;
}

bool HeightChanged(double current, double wanted) {
    return std::abs(current - wanted) > 0.5;
}

std::optional<TKXThumb> ThumbGeometry(double barWidth, double barHeight, double viewHeight,
                                      double contentHeight, double viewTop, bool wide) {
    // Past this check the content is higher than the view by more than half a pixel, so neither
    // division below can be by zero.
    if (viewHeight <= 0 || viewHeight + 0.5 >= contentHeight)
        return std::nullopt;
    const double inset = TKXTheme::ScrollInset;
    const double minLength = TKXTheme::ScrollThumbMinLength;
    const double track = barHeight - 2 * inset;
    if (track < minLength)
        return std::nullopt;
    // With a track of 200, a view of 300 and content of 1200 the thumb is 50 long and travels 150;
    // scrolled to 450 of 900 it stands 75 below the inset.
    const double length = std::max(minLength, track * viewHeight / contentHeight);
    const double travel = track - length;
    const double f = std::clamp(viewTop / (contentHeight - viewHeight), 0.0, 1.0);
    const double w = wide ? TKXTheme::ScrollThumbHotWidth : TKXTheme::ScrollThumbWidth;
    return TKXThumb{QRectF((barWidth - w) / 2, travel * f + inset, w, length), travel};
}

double ClampScroll(double top, double viewHeight, double contentHeight) {
    // The inner max keeps the upper limit from falling below 0, which std::clamp requires.
    return std::clamp(top, 0.0, std::max(0.0, contentHeight - viewHeight));
}

double WheelScrollTarget(double viewTop, double wheelDelta) {
    return viewTop + (wheelDelta / -120.0) * 60.0;
}

double DragScrollTarget(double pointerY, double dragOffset, double travel, double viewHeight,
                        double contentHeight) {
    if (travel <= 0)
        return 0;
    // The reverse of ThumbGeometry: with a travel of 150 and 900 to scroll, one pixel of the
    // pointer moves the view by 6. The travel must belong to the same view and content heights.
    return (contentHeight - viewHeight) * (pointerY - dragOffset - TKXTheme::ScrollInset) / travel;
}

double PageScrollTarget(double viewTop, double viewHeight, bool down) {
    // A view of 500 moves by 450, so 50 of the old content stays in sight.
    return down ? viewTop + 0.9 * viewHeight : viewTop - 0.9 * viewHeight;
}

TKXFit FitSquare(double w, double h, double boxSize) {
    // The shorter side sets the scale: a box of 12 in 40 x 24 gets scale 2, Dx 8 and Dy 0. A box
    // size of 0 gives scale 0.
    const double k = boxSize > 0 ? std::min(w, h) / boxSize : 0;
    return {k, (w - boxSize * k) / 2, (h - boxSize * k) / 2};
}

QPainterPath RoundedRectPath(const QRectF& rect, const TKXCornerRadii& radii) {
    QPainterPath path;
    // In a rectangle of 40 x 20 a radius of 16 becomes 10. The max keeps the limit valid for a
    // negative size.
    const double limit = std::max(0.0, std::min(rect.width(), rect.height()) / 2);
    const auto fit = [limit](double r) { return std::clamp(r, 0.0, limit); };
    const double tl = fit(radii.TopLeft), tr = fit(radii.TopRight);
    const double br = fit(radii.BottomRight), bl = fit(radii.BottomLeft);
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();

    path.moveTo(l + tl, t);
    path.lineTo(r - tr, t);
    // Qt counts angles counter-clockwise from three o'clock, so 90 is the top of the circle and a
    // sweep of -90 runs clockwise to the right edge. A radius of 0 skips the arc and leaves the
    // plain corner point.
    if (tr > 0)
        path.arcTo(QRectF(r - 2 * tr, t, 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r, b - br);
    if (br > 0)
        path.arcTo(QRectF(r - 2 * br, b - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(l + bl, b);
    if (bl > 0)
        path.arcTo(QRectF(l, b - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(l, t + tl);
    if (tl > 0)
        path.arcTo(QRectF(l, t, 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

QRect SnapToPixels(const QRectF& bounds) {
    const int left = static_cast<int>(std::lround(bounds.left()));
    const int top = static_cast<int>(std::lround(bounds.top()));
    // The right edge is rounded from the exact sum: from 10.4 with a width of 20.4 it is 30.8, so
    // 31, where a neighbour starting at 30.8 begins too. Rounding the width to 20 would end at 30
    // and leave a gap.
    const int right = static_cast<int>(std::lround(bounds.left() + bounds.width()));
    const int bottom = static_cast<int>(std::lround(bounds.top() + bounds.height()));
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

} // namespace kx
