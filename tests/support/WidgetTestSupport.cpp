#include "tests/support/WidgetTestSupport.h"

#include "ui/kit/Button.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Control.h"
#include "ui/kit/Figures.h"
#include "ui/kit/Layout.h"
#include "ui/kit/PaintedRow.h"
#include "ui/kit/ScrollBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <functional>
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

// What of the widget's rectangle (its own coordinates) its parents up to root leave visible: a child
// is clipped by each parent's rectangle. The scrolled content is where this ends, since text a scroll
// box's view leaves out is scrolled away, not cut.
QRectF VisiblePart(QWidget* root, QWidget* widget) {
    QRectF visible(QPointF(0, 0), QSizeF(widget->size()));
    QPoint origin(0, 0); // the widget's origin in the coordinates of the parent reached
    for (QWidget* child = widget; child != root && !qobject_cast<TKXScrollContent*>(child);) {
        QWidget* parent = child->parentWidget();
        if (!parent)
            break;
        origin += child->pos();
        visible &= QRectF(QPointF(0, 0), QSizeF(parent->size())).translated(-QPointF(origin));
        child = parent;
    }
    return visible;
}

// What a text fitted as fit says covers when drawn in lines (its lines' box, the widget's coordinates):
// a single line from the top of its glyphs to their bottom on the baseline, which lies the font's ascent
// below the box's top, so that the room a font keeps above its accents and below its descenders may be
// cut away; wrapped lines their box. Across, the advance the layout gives the text.
QRectF InkOf(const QRectF& lines, const TKXLabelFit& fit, TKXTextStyle style) {
    if (fit.Wrap || lines.isEmpty())
        return lines;
    style.Size = fit.Size;
    const QFontMetricsF metrics(TKXTheme::Font(style));
    const QRectF glyphs = metrics.tightBoundingRect(fit.Text).translated(0, lines.top() + metrics.ascent());
    return QRectF(lines.left(), glyphs.top(), lines.width(), glyphs.height());
}

// Whether ink lies inside what is visible of its widget, half a pixel of rounding aside.
bool ShowsWhole(const QRectF& ink, const QRectF& visible) {
    constexpr double KSlack = 0.5;
    return ink.isEmpty() || visible.adjusted(-KSlack, -KSlack, KSlack, KSlack).contains(ink);
}

bool LabelClipped(QWidget* root, TKXLabel& label) {
    const TKXMargins& pad = label.Padding();
    const QRectF area =
        QRectF(0, 0, label.width(), label.height()).adjusted(pad.Left, pad.Top, -pad.Right, -pad.Bottom);
    const TKXTextLook look{label.Style(), label.HAlign(), label.VAlign(), label.WordWrap(), label.Trimming()};
    const QRectF lines = LabelTextBox(area, label.Text(), look);
    return !ShowsWhole(InkOf(lines, label.ShownFit(), label.Style()), VisiblePart(root, &label));
}

bool WrappedTextClipped(QWidget* root, TKXText& text) {
    const Qt::Alignment across = text.HAlign() == taLeading  ? Qt::AlignLeft
                                 : text.HAlign() == taCenter ? Qt::AlignHCenter
                                                             : Qt::AlignRight;
    const QRectF lines =
        QFontMetricsF(TKXTheme::Font(text.Style()))
            .boundingRect(QRectF(0, 0, text.width(), 1e6), Qt::TextWordWrap | across, text.Text());
    // Its lines start at its top; its wanted height is theirs rounded up plus 2 (half a pixel of the
    // rounding is taken back).
    const QRectF ink(lines.left(), 0, lines.width(), text.HeightForWidth(text.width()) - 2.5);
    return !ShowsWhole(ink, VisiblePart(root, &text));
}

bool PaintedTextClipped(QWidget* root, TKXPaintedListRow& row, const TKXPaintedListRow::TText& text) {
    return !ShowsWhole(InkOf(text.Box, text.Shown, text.Look.Style),
                       QRectF(text.Clip) & VisiblePart(root, &row));
}

// The widgets of that type under root, root itself included, that root shows.
template <class T>
QList<T*> ShownUnder(QWidget* root) {
    QList<T*> found;
    if (auto* self = qobject_cast<T*>(root))
        found << self;
    for (T* widget : root->findChildren<T*>())
        if (widget->isVisibleTo(root))
            found << widget;
    return found;
}

// The texts under root shown cut, each once: by a label or wrapped text when cut(widget) holds, by a
// painted row when cut(row, text) holds.
QStringList
TextsWhere(QWidget* root, const std::function<bool(TKXLabel&)>& labelCut,
           const std::function<bool(TKXText&)>& textCut,
           const std::function<bool(TKXPaintedListRow&, const TKXPaintedListRow::TText&)>& rowCut) {
    QStringList cut;
    for (TKXLabel* label : ShownUnder<TKXLabel>(root))
        if (!label->Text().isEmpty() && labelCut(*label))
            cut << label->Text();
    for (TKXText* text : ShownUnder<TKXText>(root))
        if (!text->Text().isEmpty() && textCut(*text))
            cut << text->Text();
    // Rows that paint their texts tell what they drew.
    for (TKXPaintedListRow* row : ShownUnder<TKXPaintedListRow>(root))
        for (const TKXPaintedListRow::TText& text : row->Texts())
            if (!text.Text.isEmpty() && rowCut(*row, text))
                cut << text.Text;
    return cut;
}

} // namespace

std::vector<TShownText> ShownTexts(QWidget* root) {
    std::vector<TShownText> shown;
    if (root)
        WalkShown(root, root, shown);
    return shown;
}

QStringList ClippedTexts(QWidget* root) {
    if (!root)
        return {};
    return TextsWhere(
        root, [root](TKXLabel& label) { return LabelClipped(root, label); },
        [root](TKXText& text) { return WrappedTextClipped(root, text); },
        [root](TKXPaintedListRow& row, const TKXPaintedListRow::TText& text) {
            return PaintedTextClipped(root, row, text);
        });
}

QStringList ClippedButtons(QWidget* root) {
    QStringList cut;
    if (!root)
        return cut;
    for (TKXButton* button : ShownUnder<TKXButton>(root)) {
        const QRectF frame(QPointF(0, 0), QSizeF(button->size()));
        if (!ShowsWhole(frame, VisiblePart(root, button)))
            cut << (button->Caption().isEmpty() ? button->objectName() : button->Caption());
    }
    return cut;
}

QStringList CutTexts(QWidget* root) {
    if (!root)
        return {};
    QStringList cut = TextsWhere(
        root,
        [root](TKXLabel& label) {
            return label.ShownText() != label.Text() || ClippedWithoutMark(label) ||
                   LabelClipped(root, label);
        },
        [root](TKXText& text) { return WrappedTextClipped(root, text); },
        [root](TKXPaintedListRow& row, const TKXPaintedListRow::TText& text) {
            return text.Cut() || PaintedTextClipped(root, row, text);
        });
    for (TKXKpi* kpi : ShownUnder<TKXKpi>(root)) {
        if (kpi->ShownValue().Text != kpi->Value())
            cut << kpi->Value();
        if (kpi->ShownSub() != kpi->Sub())
            cut << kpi->Sub();
    }
    // A chip reaching past its strip is cut by the strip's edge.
    for (TKXSegmented* chips : ShownUnder<TKXSegmented>(root))
        for (const QString& key : chips->Keys()) {
            const TKXRectangle* chip = chips->Chip(key);
            if (chip && chip->X() + chip->Width() > chips->Width() + 0.5)
                cut << chip->findChild<TKXLabel*>()->Text();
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
    EXPECT_EQ(ClippedTexts(widget).join(QStringLiteral(" | ")).toStdString(), "") << name.toStdString();
    EXPECT_EQ(ClippedButtons(widget).join(QStringLiteral(" | ")).toStdString(), "") << name.toStdString();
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
