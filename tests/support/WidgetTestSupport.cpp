#include "tests/support/WidgetTestSupport.h"

#include "ui/kit/Chips.h"
#include "ui/kit/Control.h"
#include "ui/kit/Figures.h"
#include "ui/kit/Layout.h"
#include "ui/kit/PaintedRow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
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
    if (auto* row = qobject_cast<TKXPaintedListRow*>(widget))
        for (const TKXPaintedListRow::TText& text : row->Texts())
            if (!text.Text.isEmpty())
                texts << text.Text;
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

namespace {

double Advance(const TKXTextStyle& style, const QString& text) {
    return QFontMetricsF(TKXTheme::Font(style)).horizontalAdvance(text);
}

QRectF InRoot(QWidget* root, QWidget* widget, const QRectF& local) {
    return local.translated(widget->mapTo(root, QPoint(0, 0)));
}

// A single line of text drawn in box (the widget's coordinates).
void AddLine(QWidget* root, QWidget* widget, const QString& text, const TKXTextStyle& style,
             TKXTextAlign align, const QRectF& box, std::vector<TShownText>& shown) {
    const double width = Advance(style, text);
    double x = box.left();
    if (align == taCenter)
        x = box.left() + (box.width() - width) / 2;
    else if (align == taTrailing)
        x = box.right() - width;
    shown.push_back(
        {text, InRoot(root, widget, QRectF(x, box.top(), width, box.height())), InRoot(root, widget, box)});
}

void AddLabel(QWidget* root, TKXLabel* label, std::vector<TShownText>& shown) {
    const TKXLabelFit fit = label->ShownFit();
    if (fit.Text.isEmpty() || fit.Wrap)
        return;
    const TKXMargins& pad = label->Padding(); // the label draws inside its padding
    const QRectF box =
        QRectF(0, 0, label->width(), label->height()).adjusted(pad.Left, pad.Top, -pad.Right, -pad.Bottom);
    TKXTextStyle style = label->Style();
    style.Size = fit.Size;
    AddLine(root, label, fit.Text, style, label->HAlign(), box, shown);
}

void AddPaintedRow(QWidget* root, TKXPaintedListRow* row, std::vector<TShownText>& shown) {
    for (const TKXPaintedListRow::TText& text : row->Texts()) {
        if (text.Shown.Text.isEmpty() || text.Shown.Wrap)
            continue;
        TKXTextStyle style = text.Look.Style;
        style.Size = text.Shown.Size;
        AddLine(root, row, text.Shown.Text, style, text.Look.HAlign, QRectF(text.Area), shown);
    }
}

void AddKpiValue(QWidget* root, TKXKpi* kpi, std::vector<TShownText>& shown) {
    const TKXValueFit value = kpi->ShownValue();
    if (value.Text.isEmpty())
        return;
    TKXTextStyle style = TKXTheme::Display;
    style.Size = value.Size;
    double width = Advance(style, value.Text);
    if (!kpi->UnitText().isEmpty())
        width += 5 + Advance(TKXTheme::KpiUnit, kpi->ShownUnit());
    const double left = TKXTheme::KpiPadX;
    shown.push_back({value.Text + QLatin1Char(' ') + kpi->ShownUnit(),
                     InRoot(root, kpi, QRectF(left, 32, width, 32)),
                     InRoot(root, kpi, QRectF(left, 32, kpi->width() - 8 - left, 32))});
}

void WalkShown(QWidget* root, QWidget* widget, std::vector<TShownText>& shown) {
    if (widget != root && !widget->isVisibleTo(root))
        return;
    if (auto* label = qobject_cast<TKXLabel*>(widget))
        AddLabel(root, label, shown);
    if (auto* kpi = qobject_cast<TKXKpi*>(widget))
        AddKpiValue(root, kpi, shown);
    if (auto* row = qobject_cast<TKXPaintedListRow*>(widget))
        AddPaintedRow(root, row, shown);
    for (QObject* child : widget->children())
        if (auto* childWidget = qobject_cast<QWidget*>(child))
            WalkShown(root, childWidget, shown);
}

// A single-line label that neither cuts nor fits its text: clipped at its edge without any mark.
bool ClippedWithoutMark(const TKXLabel& label) {
    if (label.Trimming() != ttNone || label.WordWrap() || label.Text().isEmpty())
        return false;
    const TKXMargins& pad = label.Padding();
    return Advance(label.Style(), label.Text()) > label.width() - pad.Left - pad.Right + 0.5;
}

} // namespace

std::vector<TShownText> ShownTexts(QWidget* root) {
    std::vector<TShownText> shown;
    if (root)
        WalkShown(root, root, shown);
    return shown;
}

QStringList CutTexts(QWidget* root) {
    QStringList cut;
    if (!root)
        return cut;
    const auto shownIn = [root](QWidget* widget) { return widget == root || widget->isVisibleTo(root); };
    for (TKXLabel* label : root->findChildren<TKXLabel*>())
        if (shownIn(label) && (label->ShownText() != label->Text() || ClippedWithoutMark(*label)))
            cut << label->Text();
    for (TKXKpi* kpi : root->findChildren<TKXKpi*>()) {
        if (!shownIn(kpi))
            continue;
        if (kpi->ShownValue().Text != kpi->Value())
            cut << kpi->Value();
        if (kpi->ShownSub() != kpi->Sub())
            cut << kpi->Sub();
    }
    // Rows that paint their texts tell what they drew.
    QList<TKXPaintedListRow*> rows = root->findChildren<TKXPaintedListRow*>();
    if (auto* self = qobject_cast<TKXPaintedListRow*>(root))
        rows << self;
    for (TKXPaintedListRow* row : rows) {
        if (!shownIn(row))
            continue;
        for (const TKXPaintedListRow::TText& text : row->Texts())
            if (text.Cut())
                cut << text.Text;
    }
    // A chip reaching past its strip is cut by the strip's edge.
    for (TKXSegmented* chips : root->findChildren<TKXSegmented*>()) {
        if (!shownIn(chips))
            continue;
        for (const QString& key : chips->Keys()) {
            const TKXRectangle* chip = chips->Chip(key);
            if (chip && chip->X() + chip->Width() > chips->Width() + 0.5)
                cut << chip->findChild<TKXLabel*>()->Text();
        }
    }
    return cut;
}

void ExpectTextsFitApart(QWidget* root) {
    constexpr double KTolerance = 0.5; // glyph advances are fractional, widgets whole pixels
    constexpr double KGap = 4;         // two texts on one line closer than this read as one
    const std::vector<TShownText> shown = ShownTexts(root);
    for (const TShownText& text : shown)
        EXPECT_LE(text.Glyphs.width(), text.Room.width() + KTolerance)
            << text.Text.toStdString() << " is wider than its room";
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const QRectF a = shown[i].Glyphs.adjusted(-KGap / 2, 0, KGap / 2, 0);
            const QRectF b = shown[j].Glyphs.adjusted(-KGap / 2, 0, KGap / 2, 0);
            const QRectF overlap = a.intersected(b);
            EXPECT_FALSE(overlap.width() > KTolerance && overlap.height() > KTolerance)
                << shown[i].Text.toStdString() << " runs into " << shown[j].Text.toStdString();
        }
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
