/*
 * Draws a key-figure tile and a stacked bar chart directly with QPainter. The setters only store
 * their data and ask for a repaint; no fitted text or layout is kept, so each paint works from the
 * stored data and the current size. For the tile, the same methods that report the shown texts
 * also feed the painting, and the sub text's line count drives both the height the tile asks for
 * and the area it draws in. The chart leaves its arithmetic to LayoutBarChart and paints the
 * columns it gets back.
 */
#include "ui/kit/Figures.h"

#include "ui/kit/KitRules.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// The font is made once and held by value, so the returned function stays usable after the style
// is gone.
std::function<double(const QString&)> Measure(const TKXTextStyle& style) {
    const QFont font = TKXTheme::Font(style);
    return [font](const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); };
}

void DrawText(QPainter& painter, const QRectF& rect, const TKXTextStyle& style, Qt::Alignment align,
              const QString& text) {
    painter.setFont(TKXTheme::Font(style));
    painter.setPen(QColor::fromRgba(style.Color));
    painter.drawText(rect, static_cast<int>(align) | Qt::TextSingleLine, text);
}

// The sub text's first line and the room under the sub text's lines.
constexpr double KKpiSubTop = 64;
// 64 above, one line of 20 and 8 below add up to 92, the height of a tile with a one-line sub
// text.
constexpr double KKpiSubHeight = 20;
constexpr double KKpiSubBottom = 8;

// The sub text's look: caption size, bold when coloured or on the dark tile, fitted to show whole.
TKXTextLook SubLook(bool strong, QRgb color) {
    // The weight changes the text's width, so measuring and painting must pass the same strong
    // flag; otherwise the line count would not match what is drawn.
    const TKXTextStyle style{TKXTheme::Caption.Size, color, strong, false};
    return TKXTextLook{style, taLeading, taCenter, false, ttFit};
}

double SubRoomWidth(double tileWidth) {
    return tileWidth - 10 - TKXTheme::KpiPadX;
}

// The height of the sub text's area with that many lines.
double SubAreaHeight(int lines) {
    // The first line takes 20 and each further one adds KpiSubLine, so three lines take 20 + 2 *
    // KpiSubLine.
    return KKpiSubHeight + (lines - 1) * TKXTheme::KpiSubLine;
}

} // namespace

// ---- TKXKpi ----

TKXKpi::TKXKpi(QWidget* parent) : TKXControl(parent) {
    SetHitTest(false);
    SetInitialSize(0, TKXTheme::KpiHeight);
}

void TKXKpi::Setup(const QString& caption, const QString& value, const QString& unit, const QString& sub,
                   QRgb subColor, bool dark) {
    FCaption = caption;
    FValue = value;
    FUnitText = unit;
    FSub = sub;
    FSubColor = subColor;
    FDark = dark;
    // This allows for one line of sub text only. Further lines depend on the width and come in
    // when a container asks HeightForWidth.
    SetHeight(KpiHeightFor(!sub.isEmpty()));
    update();
}

QString TKXKpi::ShownCaption() const {
    // This room is set apart from the caption's rectangle in paintEvent, which ends 12 before the
    // right edge; change the two together.
    return EllipsizeText(FCaption, Width() - 28, Measure(TKXTheme::Caption));
}

int TKXKpi::SubLinesAt(double width) const {
    const TKXTextLook look = SubLook(FDark || FSubColor != 0, 0);
    int lines = 1;
    // Tries one line, then two and so on, until the fit returns the text uncut. The largest count
    // is taken without a test, so a very long text may still be cut there.
    while (lines < TKXTheme::KpiMostSubLines &&
           LabelFit(FSub, look, QSizeF(SubRoomWidth(width), SubAreaHeight(lines))).Text != FSub)
        ++lines;
    return lines;
}

QRectF TKXKpi::SubArea() const {
    // As many of the lines the text needs as the tile holds: a tile stretched by a taller neighbour
    // keeps its sub text where a one-line one stands.
    const double room = Height() - KKpiSubTop - KKpiSubBottom - KKpiSubHeight;
    // At a height of 92 the room is 0 and one line is held; each full KpiSubLine above that adds
    // one. A part of a line does not count, and a lower tile still gets one line.
    const int held = 1 + std::max(0, static_cast<int>(std::floor(room / TKXTheme::KpiSubLine)));
    const int lines = std::min(held, SubLinesAt(Width()));
    return QRectF(TKXTheme::KpiPadX, KKpiSubTop, SubRoomWidth(Width()), SubAreaHeight(lines));
}

TKXLabelFit TKXKpi::ShownSubFit() const {
    return LabelFit(FSub, SubLook(FDark || FSubColor != 0, 0), SubArea().size());
}

double TKXKpi::HeightForWidth(double width) {
    if (FSub.isEmpty())
        return KpiHeightFor(false);
    // KpiHeightFor(true) already holds the first line, so its 20 is taken off again and only the
    // further lines add height.
    return KpiHeightFor(true) + SubAreaHeight(SubLinesAt(width)) - KKpiSubHeight;
}

QString TKXKpi::ShownSub() const {
    return ShownSubFit().Text;
}

namespace {

// Where the value and its unit may draw: from the padding to 8 before the right edge.
double KpiValueRoom(double width) {
    return width - 8 - TKXTheme::KpiPadX;
}

double KpiUnitGap() {
    return 5;
}

} // namespace

TKXValueFit TKXKpi::ShownValue() const {
    // The unit's full width and the gap are set aside first, so it is the value that shrinks to
    // make room.
    const double unitRoom = FUnitText.isEmpty() ? 0 : Measure(TKXTheme::KpiUnit)(FUnitText) + KpiUnitGap();
    TKXTextStyle style = TKXTheme::Display;
    return FitValueText(FValue, KpiValueRoom(Width()) - unitRoom, TKXTheme::Display.Size,
                        TKXTheme::KpiValueMinSize, [&style](const QString& text, double size) {
                            style.Size = size;
                            return Measure(style)(text);
                        });
}

// Fits the value again and measures it at its fitted size, so the unit gets exactly what is left.
// It is cut only when the value could not give way enough.
QString TKXKpi::ShownUnit() const {
    const TKXValueFit value = ShownValue();
    TKXTextStyle style = TKXTheme::Display;
    style.Size = value.Size;
    const double left = Measure(style)(value.Text) + KpiUnitGap();
    return EllipsizeText(FUnitText, KpiValueRoom(Width()) - left, Measure(TKXTheme::KpiUnit));
}

void TKXKpi::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(AbsoluteOpacity());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QRgb valueColor = FDark ? TKXTheme::OnDark : TKXTheme::Text;
    const QRgb captionColor = FDark ? TKXTheme::OnDarkMuted : TKXTheme::TextMuted;
    QRgb subColor = FDark ? TKXTheme::OnDarkHighlight : TKXTheme::TextMuted;
    if (FSubColor != 0)
        subColor = FSubColor;
    // Half a pixel in from the edges, a one-pixel line centred on the outline covers whole pixels
    // and stays sharp.
    const QRectF r = LocalRect().adjusted(0.5, 0.5, -0.5, -0.5);
    DrawRoundedBox(painter, r, TKXCornerRadii(TKXTheme::KpiRadius),
                   FDark ? TKXTheme::Brand : TKXTheme::Surface, FDark ? 0 : TKXTheme::Border,
                   TKXTheme::CardStroke);
    const double w = Width();
    const double x = TKXTheme::KpiPadX;
    DrawText(painter, QRectF(QPointF(x, 12), QPointF(w - 12, 32)), TKXTheme::Caption.WithColor(captionColor),
             Qt::AlignLeft | Qt::AlignVCenter, ShownCaption());
    const TKXValueFit value = ShownValue();
    TKXTextStyle valueStyle = TKXTheme::Display.WithColor(valueColor);
    // The fitted size must be set before the value is drawn and measured, as the unit's position
    // follows from that width.
    valueStyle.Size = value.Size;
    DrawText(painter, QRectF(QPointF(x, 32), QPointF(w - 8, 64)), valueStyle,
             Qt::AlignLeft | Qt::AlignVCenter, value.Text);
    if (!FUnitText.isEmpty()) {
        const double vw = Measure(valueStyle)(value.Text);
        // Starts where ShownUnit assumes, one gap after the value, and ends 8 before the right
        // edge, so the cut text matches this rectangle.
        DrawText(painter, QRectF(QPointF(x + vw + KpiUnitGap(), 38), QPointF(w - 8, 62)),
                 TKXTheme::KpiUnit.WithColor(captionColor), Qt::AlignLeft | Qt::AlignVCenter, ShownUnit());
    }
    if (!FSub.isEmpty()) {
        PaintLabelText(painter, SubArea(), FSub, SubLook(FDark || FSubColor != 0, subColor));
    }
}

// ---- TKXBarChart ----

TKXBarChart::TKXBarChart(QWidget* parent) : TKXControl(parent) {
    SetHitTest(false);
    SetInitialSize(0, TKXTheme::ChartHeight);
}

// The highlight setting is left alone: a column fixed by SetHighlight keeps its index with the new
// data, and -1 is worked out afresh at the next paint.
void TKXBarChart::SetSeries(const std::vector<QString>& labels,
                            const std::vector<std::vector<double>>& series, const std::vector<QRgb>& colors) {
    FLabels = labels;
    FSeries = series;
    FColors = colors;
    update();
}

void TKXBarChart::SetHighlight(int column) {
    FHighlight = column;
    update();
}

void TKXBarChart::SetValueText(TKXValueText valueText) {
    FValueText = std::move(valueText);
    update();
}

void TKXBarChart::paintEvent(QPaintEvent*) {
    if (FLabels.empty())
        return;
    QPainter painter(this);
    painter.setOpacity(AbsoluteOpacity());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The number of labels decides the number of columns, whatever the length of the series.
    const TKXBarLayout layout = LayoutBarChart(LocalRect().size(), static_cast<int>(FLabels.size()), FSeries,
                                               FColors, FHighlight, TKXTheme::Accent);
    painter.setPen(QPen(QColor::fromRgba(TKXTheme::Border), 1));
    // With a baseline at 200 the line is centred on 200.5 and fills the pixel row from 200 to 201.
    painter.drawLine(QPointF(0, layout.Baseline + 0.5), QPointF(Width(), layout.Baseline + 0.5));
    for (size_t i = 0; i < layout.Columns.size(); ++i) {
        const TKXBarColumn& column = layout.Columns[i];
        for (const TKXBarSegment& segment : column.Segments) {
            // Only the upper corners of the topmost segment are rounded; the others stay square so
            // that the stack joins without notches.
            const double r = segment.Top ? TKXTheme::ChartBarRadius : 0;
            DrawRoundedBox(painter, segment.Rect, TKXCornerRadii(r, r, 0, 0), segment.Color, 0, 0);
        }
        // Compares with the layout's highlight, since FHighlight may be -1 and then names no
        // column.
        const bool highlighted = static_cast<int>(i) == layout.Highlight;
        DrawText(painter, column.LabelRect, highlighted ? TKXTheme::ChartLabelStrong : TKXTheme::ChartLabel,
                 Qt::AlignHCenter | Qt::AlignTop, FLabels[i]);
    }
    // The highlight serves as an index only behind this check, so a filled ValueRect must go with
    // a valid column.
    if (!layout.ValueRect.isEmpty() && FValueText) {
        QString text; // the page's formatter must not throw into the paint event
        RunGuarded(this, "chart value text",
                   [&] { text = FValueText(layout.Columns[layout.Highlight].Total); });
        const double textWidth = Measure(TKXTheme::ChartLabelStrong)(text);
        DrawText(painter, FitChartValue(layout.ValueRect, textWidth, Width()), TKXTheme::ChartLabelStrong,
                 Qt::AlignCenter, text);
    }
}

} // namespace kx
