#pragma once
// Helpers of the widget and page tests: synthetic mouse input, flushing of deferred work, reading what
// a widget tree shows, and screenshots.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QStringList>
#include <QWheelEvent>
#include <QWidget>
#include <vector>

namespace kx::test {

// Sends a left press and release at a point of the widget (through the application, so ignored
// events travel to the parents as they would from the window system).
inline void ClickAt(QWidget* widget, QPointF local, QPointF releaseAt = QPointF(-1, -1)) {
    const QPointF release = releaseAt.x() < 0 ? local : releaseAt;
    QMouseEvent press(QEvent::MouseButtonPress, local, widget->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent up(QEvent::MouseButtonRelease, release, widget->mapToGlobal(release), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &up);
}

inline void ClickCentre(QWidget* widget) {
    ClickAt(widget, QPointF(widget->width() / 2.0, widget->height() / 2.0));
}

inline void MouseTo(QWidget* widget, QEvent::Type type, QPointF local,
                    Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, widget->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// One wheel event; answers whether some widget took it.
inline bool Wheel(QWidget* widget, int delta) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// A wheel turned over the middle of widget as the window system delivers it: Qt passes a wheel event
// it did not make itself up to the parents until one takes it (a synthetic one it does not). Answers
// the widget that took it; nullptr when none did.
inline QWidget* WheelOver(QWidget* widget, int delta) {
    QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        event.ignore();
        QApplication::sendEvent(w, &event);
        if (event.isAccepted())
            return w;
        at += w->pos();
    }
    return nullptr;
}

// Runs queued calls and frees what was handed to deleteLater.
inline void FlushEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop until done() answers true or ms have passed; answers done().
template <typename F>
bool WaitFor(F done, int ms = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Texts of the visible labels, wrapped texts and painted list rows under root (root itself included),
// in tree order.
QStringList VisibleTexts(QWidget* root);
// A single-line text as a kit label or key-figure tile draws it: the text, the rectangle its glyphs
// take without any clipping, and the rectangle of the widget (or tile part) it belongs to, both in
// root coordinates.
struct TShownText {
    QString Text;
    QRectF Glyphs;
    QRectF Room;
};
// The shown texts of the visible single-line labels, painted list rows and key-figure values under root.
std::vector<TShownText> ShownTexts(QWidget* root);
// The texts of the visible labels, wrapped texts and painted list rows under root whose glyphs reach
// past what their widget and its parents leave visible: cut at a side, the top or the bottom (as a row
// held lower than its lines cuts its subtitle). Text a scroll box's view leaves out is not cut.
QStringList ClippedTexts(QWidget* root);
// The captions of the visible kit buttons under root whose frame reaches past what their parents leave
// visible (a button held in a row lower than itself loses its bottom border); a scroll box's view does
// not count, as for ClippedTexts.
QStringList ClippedButtons(QWidget* root);
// The texts of the visible labels, painted list rows and key-figure tiles under root that are shown
// cut ("…"), of single-line labels clipped at their edge without a mark, the clipped texts
// (ClippedTexts), and the texts of chips that reach past the edge of their strip, by their full text.
QStringList CutTexts(QWidget* root);
// Fails the current test for every shown text under root that is wider than its room and for every
// two shown texts that overlap.
void ExpectTextsFitApart(QWidget* root);

// Grabs the widget into folder/name.png (the folder is made); answers the image. Fails the current test
// for every text the picture shows clipped (ClippedTexts) and every button shown cut (ClippedButtons).
QImage SaveScreenshot(QWidget* widget, const QString& folder, const QString& name);
// The widget with its children painted into an image of its size over transparency.
QImage RenderOnTransparent(QWidget& widget);
// The path of a picture to look at: name in the folder of that name (made when missing) beside the
// test executable.
QString OutputFile(const QString& folder, const QString& name);

} // namespace kx::test
