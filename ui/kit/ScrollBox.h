#pragma once
// A scroll box whose content is a free area of controls, and the slim overlay scroll bar beside it.

#include "ui/kit/Control.h"

#include <QPointer>
#include <optional>

namespace kx {

class TKXScrollBox;

enum TKXScrollDirection { scVertical, scHorizontal };

// The moving area inside a scroll box that holds its children. Aligned children are docked into the
// visible area; the others keep their own bounds. Created by its box, whose child it is.
class TKXScrollContent : public TKXControl {
    Q_OBJECT
public:
    explicit TKXScrollContent(TKXScrollBox* box);
    TKXScrollBox* Box() const { return FBox; }
    // Places the content into its box (once, by the box).
    void AttachToBox();

protected:
    void DoRealign() override;

private:
    TKXScrollBox* FBox;
};

// A control that shows part of its content and scrolls it by the wheel (60 units per notch) or by
// code. It has no bars of its own; TKXScrollBar can be attached. Children given to the box through
// the box as their parent land in its content. Main thread only.
class TKXScrollBox : public TKXControl {
    Q_OBJECT
public:
    explicit TKXScrollBox(QWidget* parent = nullptr, TKXScrollDirection direction = scVertical);

    TKXScrollDirection Direction() const { return FDirection; }
    TKXScrollContent* Content() const { return FContent; }
    QWidget* ChildHost() override { return FContent; }

    // The scrolled offset: the content point shown at the box's top left.
    QPointF ViewportPosition() const { return FViewport; }
    // Moves the view, limited to the content (never below 0 or past the content's end).
    void SetViewportPosition(const QPointF& position);
    // The area the content's visible children cover, from the content's origin.
    QRectF ContentBounds() const { return FContentBounds; }
    // Recomputes the content bounds after a child changed its size or place.
    void RealignContent();

signals:
    void ViewportChanged();
    void ContentChanged();

protected:
    void DoRealign() override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QSizeF ContentSize() const;

    TKXScrollDirection FDirection;
    TKXScrollContent* FContent;
    QPointF FViewport;
    QRectF FContentBounds;
    bool FInContent = false;
};

// The slim scroll bar: no track, a thin thumb that widens under the pointer, paging by a press beside
// the thumb, dragging, and the wheel. Shown only when the content is higher than the view. A child
// of the parent it is shown in; it follows the box as long as the box lives. Main thread only.
class TKXScrollBar : public TKXControl {
    Q_OBJECT
public:
    // Creates a bar for the box, shown in parent aligned to the right edge, width wide.
    static TKXScrollBar* Attach(TKXScrollBox* box, QWidget* parent, double width);

    TKXScrollBox* Box() const { return FBox; }
    // The thumb now; none when there is nothing to scroll or no room for it.
    std::optional<TKXThumb> ThumbRect() const;
    // Scrolls the box so that y is the view's top (limited to the content).
    void ScrollTo(double y);
    bool Dragging() const { return FDrag; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    explicit TKXScrollBar(QWidget* parent);
    double ViewTop() const;

    QPointer<TKXScrollBox> FBox;
    bool FHot = false;
    bool FDrag = false;
    double FDragOff = 0;
};

} // namespace kx
