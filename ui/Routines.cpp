/*
 * These helpers bind handler lifetimes to Qt objects, measure text in the theme fonts and put off
 * work until the event loop gets to it. The first two lean on small shared pieces: a handler
 * reaches its owner's proxy through a guarded pointer, and TextHeight lays its text out with
 * PrepareTextLayout. FreeControlLater and QueueToMain both rely on a running event loop to finish
 * their job.
 */
#include "ui/Routines.h"

#include "ui/Theme.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPointer>
#include <QTextOption>
#include <cmath>

namespace kx {

// ---- event handlers ----

TKXEventProxy::TKXEventProxy(QObject* owner, TKXNotifyEvent proc) : QObject(owner), FProc(std::move(proc)) {}

void TKXEventProxy::Handle(QObject* sender) {
    if (FProc)
        FProc(sender);
}

TKXNotifyEvent MakeNotifyEvent(QObject* owner, TKXNotifyEvent proc) {
    QPointer<TKXEventProxy> proxy = new TKXEventProxy(owner, std::move(proc));
    // The closure holds only a QPointer, which Qt clears when the owner deletes its child proxy,
    // so copies of the handler may outlive the owner.
    return [proxy](QObject* sender) {
        if (proxy)
            proxy->Handle(sender);
    };
}

// ---- text measurement ----

double TextWidth(const QString& text, double size, bool bold, bool display) {
    if (text.isEmpty())
        return 0;
    const QFontMetricsF metrics(TKXTheme::TextFont(size, bold, display));
    // With flags 0 Qt treats \n as a line break, so the result is the width of the widest line.
    return std::ceil(metrics.size(0, text).width());
}

double PrepareTextLayout(QTextLayout& layout, const QString& text, const QFont& font, double width,
                         Qt::Alignment align) {
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A text layout only breaks at the Unicode line separator; typed texts carry \n or \r\n.
    QString lines = text;
    // The pair must go first: replacing \n and \r singly would turn "a\r\nb" into two separators
    // and add an empty line.
    lines.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    lines.replace(QLatin1Char('\r'), QChar::LineSeparator);
    layout.clearLayout();
    layout.setText(lines);
    layout.setFont(font);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

double TextHeight(const QString& text, double size, bool bold, double width) {
    if (text.isEmpty())
        return 0;
    QTextLayout layout;
    return std::ceil(PrepareTextLayout(layout, text, TKXTheme::TextFont(size, bold), std::max(20.0, width)));
}

// ---- deferred work ----

void FreeControlLater(QWidget* control) {
    if (!control)
        return;
    if (auto* kxControl = qobject_cast<TKXControl*>(control)) {
        kxControl->SetParent(nullptr);
        kxControl->SetOwner(nullptr);
    } else {
        control->setParent(nullptr);
    }
    // Qt's deferred delete waits until the event loop that was running at this call gets control
    // back, so a handler still on the stack (even below a nested loop) never sees its control vanish.
    control->deleteLater();
}

void QueueToMain(QObject* context, std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !work) {
        qCWarning(lcKxUi) << "queued work dropped: no application or no work";
        return;
    }
    // A null QPointer alone can't tell "no context was given" from "the context has died", so the
    // first case is remembered separately.
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        app,
        [guarded, guard, work = std::move(work)] {
            if (guarded && guard.isNull())
                return;
            RunGuarded("queued work", work);
        },
        Qt::QueuedConnection);
}

} // namespace kx
