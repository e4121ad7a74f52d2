/*
 * Watches the mouse events of the whole application and delays left presses in one window until
 * the release shows whether they were taps. Press stores the target, point, modifiers and scroll
 * position, mouse moves can mark a swipe, and Release either replays the stored press or swallows
 * the release. The state describes one press at a time, so each press needs its release before the
 * next is judged.
 */
#include "ui/MainTouch.h"

#include "ui/MainChromeRules.h"
#include "ui/kit/ScrollBox.h"

#include <QApplication>
#include <QMouseEvent>

namespace kx {

namespace {

// Controls that follow the pointer themselves, by class name so that no unit has to be linked in.
constexpr const char* KDraggingClasses[] = {"kx::TKXMapView", "kx::TKXGalleryView", "kx::TKXScrollBar",
                                            "QAbstractSlider", "QCalendarWidget"};
// These count only while focused. A press on an unfocused field is held like any other, so swiping
// across a form does not put the cursor into it.
constexpr const char* KTextInputs[] = {"QLineEdit", "QTextEdit", "QPlainTextEdit", "QAbstractSpinBox"};

} // namespace

TKXTouchFilter::TKXTouchFilter(QWidget* window) : QObject(window), FWindow(window) {
    qApp->installEventFilter(this);
}

TKXTouchFilter::~TKXTouchFilter() {
    qApp->removeEventFilter(this);
}

bool TKXTouchFilter::HandlesOwnDragging(QWidget* widget, QWidget* window) {
    // Only a press directly on the scroll box or its content passes here. A button inside the box
    // is not caught by this test, so its press can be held.
    if (qobject_cast<TKXScrollBox*>(widget) || qobject_cast<TKXScrollContent*>(widget))
        return true;
    for (QWidget* at = widget; at && at != window; at = at->parentWidget()) {
        for (const char* name : KDraggingClasses) {
            if (at->inherits(name))
                return true;
        }
        for (const char* name : KTextInputs) {
            if (at->inherits(name) && at->hasFocus())
                return true;
        }
    }
    return false;
}

TKXScrollBox* TKXTouchFilter::NearestScrollBox(QWidget* widget, QWidget* window) {
    for (QWidget* at = widget; at && at != window; at = at->parentWidget()) {
        if (auto* box = qobject_cast<TKXScrollBox*>(at))
            return box;
    }
    return nullptr;
}

bool TKXTouchFilter::eventFilter(QObject* watched, QEvent* event) {
    // The replayed press runs through this filter again; without this test it would be held a
    // second time and never arrive.
    if (FReplaying)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    // The filter sits on the application, so events of other windows and of objects that are not
    // widgets arrive here too and must pass.
    if (!target || target->window() != FWindow)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        return Press(target, mouse);
    case QEvent::MouseMove:
        // Once set, the flag stays for this press, so a finger that moves away and returns to its
        // start still counts as a swipe. The move itself is passed on.
        if (FPending && !FSwipe && MovedPastSlop(FDown, FWindow->mapFromGlobal(mouse->globalPosition())))
            FSwipe = true;
        return false;
    default:
        return Release(mouse);
    }
}

bool TKXTouchFilter::Press(QWidget* target, QMouseEvent* event) {
    // Qt hands an unhandled press on to the parents; only its first delivery is decided here.
    if (FSeenPress)
        return false;
    FSeenPress = true;
    FPending = false;
    // FPending is already false here, so the matching release passes untouched as well.
    if (event->button() != Qt::LeftButton || HandlesOwnDragging(target, FWindow))
        return false;
    FPending = true;
    FSwipe = false;
    FShift = event->modifiers();
    // Kept in window coordinates, because the target itself may move with the list while the
    // pointer is down.
    FDown = FWindow->mapFromGlobal(event->globalPosition());
    FLocal = event->position();
    FTarget = target;
    FBox = NearestScrollBox(target, FWindow);
    FViewport = FBox ? FBox->ViewportPosition() : QPointF();
    // Swallows the press, so the control does not react until Release replays it.
    return true;
}

bool TKXTouchFilter::Release(QMouseEvent* event) {
    FSeenPress = false;
    if (!FPending)
        return false;
    FPending = false;
    TKXHeldPress press;
    press.Down = FDown;
    press.SwipedWhileMoving = FSwipe;
    press.HadBox = !FBox.isNull();
    if (FBox) {
        // The pressed control still shows in the same list: its page was neither replaced nor hidden.
        // Asked of the control rather than of the point, so chrome drawn over the list does not count.
        const bool shown = FTarget && FTarget->isVisible() && FTarget->window() == FWindow;
        // A target that was hidden, moved to another window or taken out of this list fails the
        // test.
        press.SameBoxAtRelease = shown && NearestScrollBox(FTarget, FWindow) == FBox;
        press.ViewportAtPress = FViewport;
        press.ViewportAtRelease = FBox->ViewportPosition();
    }
    FBox = nullptr;
    // The release is swallowed too, as the control never saw a press. The same happens when the
    // target was destroyed in the meantime.
    if (IsSwipe(press, FWindow->mapFromGlobal(event->globalPosition())) || !FTarget) {
        FSwipe = true;
        return true;
    }
    // Uses the point and modifiers of the original press, not those of the release.
    QMouseEvent replay(QEvent::MouseButtonPress, FLocal, FTarget->mapToGlobal(FLocal), Qt::LeftButton,
                       Qt::LeftButton, FShift);
    FReplaying = true;
    QApplication::sendEvent(FTarget, &replay);
    FReplaying = false;
    // Lets the real release follow the replayed press, so the control sees an ordinary click.
    return false;
}

} // namespace kx
