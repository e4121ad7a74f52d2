#pragma once
// Tap versus swipe on the phone layout: a press on a plain part of a scrolling page is held back
// until its release shows whether it was a tap (then it is delivered) or a swipe (then it is dropped).

#include <QObject>
#include <QPointF>
#include <QPointer>

class QMouseEvent;
class QWidget;

namespace kx {

class TKXScrollBox;

// An application event filter for one window. Presses on controls that drag by themselves (scroll
// boxes, scroll bars, sliders, calendars, the map, the gallery, a focused text input) pass at once;
// any other left press inside the window is held back and, on its release, delivered at its point
// when the pointer moved at most 10 and the pressed control is still shown in the same list, which
// scrolled by no more than 2.
// Child of the window; main thread only.
class TKXTouchFilter : public QObject {
    Q_OBJECT
public:
    explicit TKXTouchFilter(QWidget* window);
    ~TKXTouchFilter() override;

    bool Pending() const { return FPending; }
    bool Swipe() const { return FSwipe; }

    // Whether a press on widget goes straight through (it or a parent up to the window drags itself).
    static bool HandlesOwnDragging(QWidget* widget, QWidget* window);
    // The nearest scroll box among widget and its parents up to the window; nullptr when none.
    static TKXScrollBox* NearestScrollBox(QWidget* widget, QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Press(QWidget* target, QMouseEvent* event);
    bool Release(QMouseEvent* event);

    QWidget* FWindow;
    bool FPending = false;
    bool FSwipe = false;
    bool FReplaying = false;
    bool FSeenPress = false; // the press now travelling to the parents was decided already
    Qt::KeyboardModifiers FShift;
    QPointF FDown;  // window coordinates
    QPointF FLocal; // in the target
    QPointer<QWidget> FTarget;
    QPointer<TKXScrollBox> FBox;
    QPointF FViewport;
};

} // namespace kx
