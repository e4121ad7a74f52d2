#include "tests/support/WidgetTestSupport.h"

#include "ui/kit/Control.h"
#include "ui/kit/Layout.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace kx::test {

namespace {

void WalkTexts(QWidget* root, QWidget* widget, QStringList& texts) {
    if (widget != root && !widget->isVisibleTo(root))
        return;
    if (auto* label = qobject_cast<TKXLabel*>(widget); label && !label->Text().isEmpty())
        texts << label->Text();
    if (auto* text = qobject_cast<TKXText*>(widget); text && !text->Text().isEmpty())
        texts << text->Text();
    for (QObject* child : widget->children())
        if (auto* childWidget = qobject_cast<QWidget*>(child))
            WalkTexts(root, childWidget, texts);
}

} // namespace

QStringList VisibleTexts(QWidget* root) {
    QStringList texts;
    if (root)
        WalkTexts(root, root, texts);
    return texts;
}

QImage SaveScreenshot(QWidget* widget, const QString& folder, const QString& name) {
    QDir().mkpath(folder);
    const QImage image = widget->grab().toImage();
    EXPECT_TRUE(image.save(folder + QStringLiteral("/") + name + QStringLiteral(".png")));
    return image;
}

QImage RenderOnTransparent(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QString OutputFile(const QString& folder, const QString& name) {
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + folder;
    QDir().mkpath(path);
    return path + QLatin1Char('/') + name;
}

} // namespace kx::test
