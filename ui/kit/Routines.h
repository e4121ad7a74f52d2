#pragma once
// Small routines the widgets and pages share: the one way to attach handlers (run at the guarded edge),
// text measurement in the theme styles, deferred freeing of controls and work queued to the main thread.

#include "ui/kit/Control.h"
#include "ui/kit/Guarded.h"

#include <QObject>
#include <QString>
#include <QTextLayout>
#include <functional>

namespace kx {

// The one way to attach a handler to an event of the kit: handler runs with the sender on every
// emission of signal, through RunGuarded with context, and never once the sender or context is gone.
// Pages pass themselves or one of their controls as context.
template <class TSender, class TSignal>
QMetaObject::Connection Listen(TSender* sender, TSignal signal, QObject* context, TKXNotifyEvent handler) {
    if (!handler)
        return {};
    return QObject::connect(sender, signal, context, [sender, context, handler = std::move(handler)] {
        RunGuarded(context, "event handler", [&] { handler(sender); });
    });
}

// Listen to the clicks of a control.
inline QMetaObject::Connection OnClick(TKXControl* control, QObject* context, TKXNotifyEvent handler) {
    return Listen(control, &TKXControl::Clicked, context, std::move(handler));
}

// Width of a single-line text in the font of a style, rounded up; 0 for the empty text. Lines of a
// text with line breaks count separately.
double TextWidth(const QString& text, const TKXTextStyle& style);
// Height of a text in the font of a style wrapped at max(20, width), rounded up; 0 for the empty
// text. Words longer than a line are broken, so the text never runs past the width.
double TextHeight(const QString& text, const TKXTextStyle& style, double width);
// Breaks text into lines of at most width (word boundaries first, anywhere when a word is too long)
// and answers the unrounded height of all lines. The kit's text control paints from the same layout,
// so what it measures is what it draws.
double PrepareTextLayout(QTextLayout& layout, const QString& text, const QFont& font, double width,
                         Qt::Alignment align = Qt::AlignLeft);

// Takes the control out of its parent now (which realigns at once) and frees it once the current
// event is over, so a control may remove itself from inside its own click handler. Nothing for
// nullptr. Main thread only.
void FreeControlLater(QWidget* control);

// Runs work on the main thread on a later turn of its event loop; callable from any thread. With a
// context object, the work is dropped when the context is gone by then. It runs through RunGuarded
// with the context.
void QueueToMain(QObject* context, std::function<void()> work);

} // namespace kx
