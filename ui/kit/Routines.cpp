#include "ui/kit/Routines.h"

#include "ui/kit/Theme.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPointer>
#include <QTextOption>
#include <cmath>

namespace kx {

// ---- text measurement ----

double TextWidth(const QString& text, const TKXTextStyle& style) {
    if (text.isEmpty())
        return 0;
    const QFontMetricsF metrics(TKXTheme::Font(style));
    return std::ceil(metrics.size(0, text).width());
}

double PrepareTextLayout(QTextLayout& layout, const QString& text, const QFont& font, double width,
                         Qt::Alignment align) {
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A text layout only breaks at the Unicode line separator; typed texts carry \n or \r\n.
    QString lines = text;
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

double TextHeight(const QString& text, const TKXTextStyle& style, double width) {
    if (text.isEmpty())
        return 0;
    QTextLayout layout;
    return std::ceil(PrepareTextLayout(layout, text, TKXTheme::Font(style), std::max(20.0, width)));
}

// ---- deferred work ----

void FreeControlLater(QWidget* control) {
    if (!control)
        return;
    if (auto* kxControl = qobject_cast<TKXControl*>(control))
        kxControl->SetParent(nullptr);
    else
        control->setParent(nullptr);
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
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        app,
        [guarded, guard, work = std::move(work)] {
            if (guarded && guard.isNull())
                return;
            RunGuarded(guard.data(), "queued work", work);
        },
        Qt::QueuedConnection);
}

} // namespace kx
