/*
 * Scrolls a free area of controls by placing one child, the content, at the negated view offset,
 * and paints a thumb that mirrors that offset. Layout runs from the box's DoRealign through the
 * content's docking to RealignContent, which measures the shown children, sizes the content and
 * limits the offset again. Wheel, drag and paging input ends in SetViewportPosition, and the box's
 * signals make an attached bar repaint. The bar stores no offset, only its hover and drag state.
 */
#include "ui/kit/ScrollBox.h"

#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

namespace kx {

// ---- TKXScrollContent ----

// Created without a parent: the box is still being constructed and cannot answer ChildHost yet.
TKXScrollContent::TKXScrollContent(TKXScrollBox* box) : TKXControl(nullptr), FBox(box) {
    SetHitTest(false);
}

// The box answers ChildHost with this very content, so the parent is set directly instead of
// through the host lookup.
void TKXScrollContent::AttachToBox() {
    SetParentDirect(FBox);
}

void TKXScrollContent::DoRealign() {
    // Aligned children fill the visible area, not the whole scrolled length.
    DockChildren(FBox->Bounds().size());
    // Docking may have changed the children's bounds, so the box measures them again; during a
    // pass of RealignContent this call returns at once.
    FBox->RealignContent();
}

// ---- TKXScrollBox ----

TKXScrollBox::TKXScrollBox(QWidget* parent, TKXScrollDirection direction)
    : TKXControl(parent), FDirection(direction), FContent(new TKXScrollContent(this)) {
    SetHitTest(false);
    FContent->AttachToBox();
}

// Along the scroll direction the content is at least as long as the view: in a view 300 high,
// children ending at 120 give 300, children ending at 900 give 900.
QSizeF TKXScrollBox::ContentSize() const {
    if (FDirection == scVertical)
        return QSizeF(Width(), std::max(Height(), FContentBounds.bottom()));
    return QSizeF(std::max(Width(), FContentBounds.right()), Height());
}

void TKXScrollBox::SetViewportPosition(const QPointF& position) {
    const double x = ClampScroll(position.x(), Width(), FContentBounds.right());
    const double y = ClampScroll(position.y(), Height(), FContentBounds.bottom());
    const QPointF next(FDirection == scVertical ? 0 : x, FDirection == scVertical ? y : 0);
    // The content is placed even when the offset stays the same; only the signal depends on a
    // change.
    FContent->SetPosition(-next.x(), -next.y());
    if (next == FViewport)
        return;
    FViewport = next;
    emit ViewportChanged();
}

void TKXScrollBox::RealignContent() {
    // Sizing the content below can realign it, and its DoRealign calls back here; the flag ends
    // that recursion.
    if (FInContent || IsDestroying())
        return;
    FInContent = true;
    QRectF bounds;
    for (QObject* child : FContent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && IsShownChild(widget))
            bounds = bounds.united(ChildBounds(widget));
    }
    // Anchored at the origin, so the bottom is the scrollable length and not the children's span:
    // a single child at y 40 with height 60 gives 100. ContentSize and the clamping read this
    // value, so it is set before both.
    FContentBounds = QRectF(QPointF(0, 0), bounds.isNull() ? QPointF(0, 0) : bounds.bottomRight());
    const QSizeF size = ContentSize();
    FContent->SetBounds(-FViewport.x(), -FViewport.y(), size.width(), size.height());
    SetViewportPosition(FViewport); // the content may have become shorter than the scrolled offset
    FInContent = false;
    // Sent after the flag is cleared, so a listener that asks for another realign is not ignored.
    emit ContentChanged();
}

// The content docks its children before the final measuring, because docking moves the edges that
// are measured.
void TKXScrollBox::DoRealign() {
    DockChildren(Bounds().size());
    FContent->Realign();
    RealignContent();
}

void TKXScrollBox::wheelEvent(QWheelEvent* event) {
    const bool vertical = FDirection == scVertical;
    const double view = vertical ? Height() : Width();
    const double content = vertical ? FContentBounds.bottom() : FContentBounds.right();
    // The half unit ignores rounding remainders: a content of 300.4 in a view of 300 does not take
    // the wheel.
    if (content <= view + 0.5) {
        event->ignore(); // nothing to scroll here; an outer box may take it
        return;
    }
    const double top = vertical ? FViewport.y() : FViewport.x();
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // A horizontal box falls back to the vertical delta, so an ordinary wheel scrolls it too.
    const int pixelStep = vertical ? pixels.y() : (pixels.x() != 0 ? pixels.x() : pixels.y());
    const int angleStep = vertical ? angle.y() : (angle.x() != 0 ? angle.x() : angle.y());
    // Pixel deltas, as touchpads send them, apply one to one and win over the angle: at offset 100
    // a delta of 30 asks for 70.
    const double target = pixelStep != 0 ? top - pixelStep : WheelScrollTarget(top, angleStep);
    SetViewportPosition(vertical ? QPointF(0, target) : QPointF(target, 0));
    // Accepted at either end of the range as well, so an outer box does not start to scroll there.
    event->accept();
}

// ---- TKXScrollBar ----

TKXScrollBar::TKXScrollBar(QWidget* parent) : TKXControl(parent) {}

TKXScrollBar* TKXScrollBar::Attach(TKXScrollBox* box, QWidget* parent, double width) {
    if (!box)
        return nullptr;
    auto* bar = new TKXScrollBar(parent);
    bar->FBox = box;
    bar->SetAlign(alRight);
    bar->SetWidth(width);
    bar->SetHitTest(true);
    // Qt signals reach every listener, so the box's other listeners keep theirs.
    const auto repaint = [bar](QObject*) { bar->update(); };
    // The bar is the context of both connections, so the captured pointer is not used after the
    // bar is gone.
    Listen(box, &TKXScrollBox::ViewportChanged, bar, repaint);
    Listen(box, &TKXScrollBox::ContentChanged, bar, repaint);
    return bar;
}

double TKXScrollBar::ViewTop() const {
    return FBox ? FBox->ViewportPosition().y() : 0;
}

// Computed anew from the box on each call, so painting and mouse handling work with the same
// geometry. A drag keeps the hot shape even when the pointer has left the bar.
std::optional<TKXThumb> TKXScrollBar::ThumbRect() const {
    if (!FBox)
        return std::nullopt;
    return ThumbGeometry(Width(), Height(), FBox->Height(), FBox->ContentBounds().height(), ViewTop(),
                         FHot || FDrag);
}

void TKXScrollBar::ScrollTo(double y) {
    if (!FBox)
        return;
    const double top = ClampScroll(y, FBox->Height(), FBox->ContentBounds().height());
    FBox->SetViewportPosition(QPointF(FBox->ViewportPosition().x(), top));
}

void TKXScrollBar::paintEvent(QPaintEvent*) {
    const std::optional<TKXThumb> thumb = ThumbRect();
    if (!thumb)
        return;
    QPainter painter(this);
    const double opacity = AbsoluteOpacity();
    const double radius = thumb->Rect.width() / 2;
    // The track appears only while hovered or dragged, and is painted first so that the thumb lies
    // over it.
    if (FHot || FDrag) {
        const double inset = TKXTheme::ScrollInset;
        const QRectF track(thumb->Rect.left(), inset, thumb->Rect.width(), Height() - 2 * inset);
        painter.setOpacity(opacity * TKXTheme::ScrollTrackOpacity);
        DrawRoundedBox(painter, track, TKXCornerRadii(radius), TKXTheme::AccentPale, 0, 0);
    }
    const double thumbOpacity = FDrag  ? TKXTheme::ScrollThumbDragOpacity
                                : FHot ? TKXTheme::ScrollThumbHotOpacity
                                       : TKXTheme::ScrollThumbOpacity;
    painter.setOpacity(opacity * thumbOpacity);
    DrawRoundedBox(painter, thumb->Rect, TKXCornerRadii(radius), TKXTheme::Brand, 0, 0);
}

void TKXScrollBar::enterEvent(QEnterEvent* event) {
    TKXControl::enterEvent(event);
    FHot = true;
    update();
}

void TKXScrollBar::leaveEvent(QEvent* event) {
    TKXControl::leaveEvent(event);
    FHot = false;
    update();
}

void TKXScrollBar::mousePressEvent(QMouseEvent* event) {
    // Accepted before any check, so a press with another button does not travel on to the parent.
    event->accept();
    const std::optional<TKXThumb> thumb = ThumbRect();
    if (event->button() != Qt::LeftButton || !thumb || !FBox)
        return;
    const double y = event->position().y();
    if (y >= thumb->Rect.top() && y <= thumb->Rect.bottom()) {
        FDrag = true;
        // Remembers where the thumb was gripped, so it does not jump to the pointer: a thumb top
        // of 40 pressed at 55 stores 15.
        FDragOff = y - thumb->Rect.top();
        update();
    } else {
        ScrollTo(PageScrollTarget(ViewTop(), FBox->Height(), y > thumb->Rect.bottom()));
    }
}

void TKXScrollBar::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!FDrag || !FBox)
        return;
    const std::optional<TKXThumb> thumb = ThumbRect();
    // Without travel a pointer position cannot be turned into an offset.
    if (!thumb || thumb->Travel <= 0)
        return;
    ScrollTo(DragScrollTarget(event->position().y(), FDragOff, thumb->Travel, FBox->Height(),
                              FBox->ContentBounds().height()));
}

void TKXScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!FDrag)
        return;
    FDrag = false;
    update();
}

void TKXScrollBar::wheelEvent(QWheelEvent* event) {
    if (!FBox) {
        event->ignore();
        return;
    }
    ScrollTo(WheelScrollTarget(ViewTop(), event->angleDelta().y()));
    event->accept();
}

} // namespace kx
