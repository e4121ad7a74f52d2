#pragma once
// Small routines the widgets and pages share: lambdas as owned event handlers, text measurement in
// the theme fonts, deferred freeing of controls and work queued to the main thread.

#include "ui/Control.h"

#include <QObject>
#include <QString>
#include <QTextLayout>
#include <functional>

namespace kx {

// Holds a handler for as long as its owner lives (it is a child object of the owner).
class TKXEventProxy : public QObject {
    Q_OBJECT
public:
    TKXEventProxy(QObject* owner, TKXNotifyEvent proc);
    // Calls the stored handler with the sender (nothing when none is stored).
    void Handle(QObject* sender);

private:
    TKXNotifyEvent FProc;
};

// An event handler that runs proc while owner lives and does nothing after the owner is gone. The
// owner must live as long as every use of the handler matters (a page or the control raising it).
TKXNotifyEvent MakeNotifyEvent(QObject* owner, TKXNotifyEvent proc);

// Width of a single-line text in the theme's text face (display face when asked), rounded up;
// 0 for the empty text. Lines of a text with line breaks count separately.
double TextWidth(const QString& text, double size, bool bold, bool display);
// Height of a text in the text face wrapped at max(20, width), rounded up; 0 for the empty text.
// Words longer than a line are broken, so the text never runs past the width.
double TextHeight(const QString& text, double size, bool bold, double width);
// Breaks text into lines of at most width (word boundaries first, anywhere when a word is too long)
// and answers the unrounded height of all lines. The kit's text control paints from the same layout,
// so what it measures is what it draws.
double PrepareTextLayout(QTextLayout& layout, const QString& text, const QFont& font, double width,
                         Qt::Alignment align = Qt::AlignLeft);

// Takes the control out of its parent (which realigns at once) and out of its owner now, and frees it
// once the current event is over, so a control may remove itself from inside its own click handler.
// Nothing for nullptr. Main thread only.
void FreeControlLater(QWidget* control);

// Runs work on the main thread on a later turn of its event loop; callable from any thread. With a
// context object, the work is dropped when the context is gone by then. Exceptions are logged.
void QueueToMain(QObject* context, std::function<void()> work);

} // namespace kx
