/*
 * Places child widgets by alignment and paints the basic rectangle and label. A new size, set
 * through SetBounds or reported by Qt in resizeEvent, goes to SizeChanged, which realigns the
 * children, calls DoResized and emits Resized; changes of alignment, margins or visibility realign
 * the parent instead. Realign is the gate for layout: its flags drop nested calls and hold work
 * back until EndUpdate. FBounds keeps the exact float geometry, while Qt gets a snapped copy.
 * Label painting and measuring both go through LabelFit, so they agree on size, wrapping and text.
 */
#include "ui/kit/Control.h"

#include "ui/kit/Theme.h"

#include <QChildEvent>
#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QMarginsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kx {

namespace {

// SetDock writes these dynamic properties and ChildAlign and ChildMargins read them back, since a
// plain widget has no fields for them. A widget never given to SetDock reads as alignment value 0
// and zero margins.
const char* const KAlignProperty = "_kxAlign";
const char* const KMarginsProperty = "_kxMargins";

// The widget that takes the children given to parent: a control may hand them to an inner host.
QWidget* HostOf(QWidget* parent) {
    // Asked for one level only: the host that comes back is not asked for a host of its own.
    if (auto* control = qobject_cast<TKXControl*>(parent))
        return control->ChildHost();
    return parent;
}

double Distance(double a, double b) {
    return std::abs(a - b);
}

// The tolerance absorbs floating-point noise: widths of 0.1 + 0.2 and 0.3 count as equal, so such
// a difference starts no new layout.
bool SameSize(const QRectF& a, const QRectF& b) {
    return Distance(a.width(), b.width()) < 1e-9 && Distance(a.height(), b.height()) < 1e-9;
}

Qt::Alignment QtAlign(TKXTextAlign h, TKXTextAlign v) {
    Qt::Alignment result = h == taLeading ? Qt::AlignLeft : h == taCenter ? Qt::AlignHCenter : Qt::AlignRight;
    result |= v == taLeading ? Qt::AlignTop : v == taCenter ? Qt::AlignVCenter : Qt::AlignBottom;
    return result;
}

} // namespace

// ---- TKXControl ----

TKXControl::TKXControl(QWidget* parent) : QWidget(HostOf(parent)) {
    // Replaces the default geometry Qt gives a new widget with the empty FBounds, so both agree
    // from the start.
    ApplyGeometry();
    // A child added to a parent that is already shown stays hidden unless it is shown itself.
    if (parentWidget())
        QWidget::setVisible(true);
}

TKXControl::~TKXControl() {
    FDestroying = true;
}

void TKXControl::SetParent(QWidget* parent) {
    SetParentDirect(HostOf(parent));
}

void TKXControl::SetParentDirect(QWidget* parent) {
    if (parent == parentWidget())
        return;
    QWidget::setParent(parent); // the old parent realigns on the removal
    ApplyGeometry();
    // QWidget::setParent hides the widget, so the wanted visibility has to be applied again. With
    // a null parent it stays hidden, as showing it would open a window.
    if (parent)
        QWidget::setVisible(FVisible);
    if (auto* control = qobject_cast<TKXControl*>(parent))
        control->Realign();
}

void TKXControl::SetBounds(const QRectF& bounds) {
    const QRectF next(bounds.x(), bounds.y(), std::max(0.0, bounds.width()), std::max(0.0, bounds.height()));
    if (next == FBounds)
        return;
    // A pure move skips the layout below, because children are positioned relative to this
    // control.
    const bool sized = !SameSize(next, FBounds);
    FBounds = next;
    ApplyGeometry();
    if (!sized)
        return;
    SizeChanged();
    // The parent places its children by their sizes; when the parent itself is placing this control
    // right now the call is ignored there.
    RealignParent();
}

// Leaves out SizeChanged on purpose: during a base constructor virtual calls such as DoRealign and
// DoResized don't reach the overrides of derived classes.
void TKXControl::SetInitialSize(double w, double h) {
    FBounds.setSize(QSizeF(std::max(0.0, w), std::max(0.0, h)));
    ApplyGeometry();
}

void TKXControl::SetAlign(TKXAlign align) {
    if (align == FAlign)
        return;
    FAlign = align;
    RealignParent();
}

void TKXControl::SetMargins(const TKXMargins& margins) {
    if (margins == FMargins)
        return;
    FMargins = margins;
    RealignParent();
}

void TKXControl::SetPadding(const TKXMargins& padding) {
    if (padding == FPadding)
        return;
    FPadding = padding;
    // Padding shrinks the room for this control's own children, so it realigns itself and not its
    // parent.
    Realign();
}

void TKXControl::SetVisible(bool visible) {
    if (visible == FVisible)
        return;
    FVisible = visible;
    // Without a parent only the flag is kept; SetParentDirect applies it once there is one.
    if (parentWidget())
        QWidget::setVisible(visible);
    RealignParent();
}

void TKXControl::SetOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == FOpacity)
        return;
    FOpacity = opacity;
    update();
}

// Plain widgets between the controls are passed over. A control at 0.5 inside one at 0.5 gives
// 0.25.
double TKXControl::AbsoluteOpacity() const {
    double result = FOpacity;
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (const auto* control = qobject_cast<const TKXControl*>(w))
            result *= control->Opacity();
    }
    return result;
}

void TKXControl::Click() {
    emit Clicked();
}

void TKXControl::Realign() {
    if (FInRealign || FDestroying)
        return;
    if (FUpdateCount > 0) {
        FRealignPending = true;
        return;
    }
    // A realign still waiting in the event queue finds this flag cleared and does nothing, as the
    // work is done here.
    FRealignQueued = false;
    FRealignPending = false;
    FInRealign = true;
    // Clears the flag even when DoRealign throws; otherwise each later Realign of this control
    // would be ignored.
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{FInRealign};
    DoRealign();
}

void TKXControl::BeginUpdate() {
    ++FUpdateCount;
}

void TKXControl::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count can't go below zero.
    // With two nested blocks the count goes 2, 1, 0 and the children are placed at 0 only, whether
    // or not anything asked for it meanwhile.
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0)
        Realign();
}

void TKXControl::DoRealign() {
    DockChildren(FBounds.size());
}

void TKXControl::DockChildren(const QSizeF& area) {
    std::vector<QWidget*> widgets;
    std::vector<TKXDockItem> items;
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Dialogs and popups can be children in Qt's tree yet are windows of their own, so they
        // take no part in docking.
        if (!widget || widget->isWindow())
            continue;
        TKXDockItem item;
        item.Align = ChildAlign(widget);
        item.Margins = ChildMargins(widget);
        // Children without an alignment keep the bounds they were given and use up no room.
        if (item.Align == alNone)
            continue;
        item.Bounds = ChildBounds(widget);
        item.Visible = IsShownChild(widget);
        widgets.push_back(widget);
        items.push_back(item);
    }
    if (items.empty())
        return;
    const std::vector<QRectF> placed = DockItems(area, FPadding, items);
    // A hidden child keeps its old bounds. A control resized here calls Realign on this parent,
    // which FInRealign turns away while this pass runs.
    for (size_t i = 0; i < widgets.size(); ++i) {
        if (items[i].Visible)
            SetChildBounds(widgets[i], placed[i]);
    }
}

void TKXControl::ApplyGeometry() {
    // Tells resizeEvent and moveEvent that the change comes from FBounds, so they don't write the
    // snapped pixels back over the float values.
    FApplying = true;
    setGeometry(SnapToPixels(FBounds));
    FApplying = false;
}

// The order matters: DoResized and the handlers of Resized find the children already placed,
// except between BeginUpdate and EndUpdate, where placing waits.
void TKXControl::SizeChanged() {
    Realign();
    DoResized();
    emit Resized();
    update();
}

void TKXControl::QueueRealign() {
    if (FRealignQueued)
        return;
    // Children added one after another in the same turn share one queued call. Passing this as the
    // context makes Qt drop the call if the control is destroyed first.
    FRealignQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (FRealignQueued)
                RunGuarded(this, "realign", [this] { Realign(); });
        },
        Qt::QueuedConnection);
}

void TKXControl::RealignParent() {
    if (auto* parent = qobject_cast<TKXControl*>(parentWidget()))
        parent->Realign();
}

// Qt holds back the resize event of a hidden widget until it is shown, when FApplying is long
// false again; comparing with the snapped bounds recognises that late event as our own.
void TKXControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Sizes set through SetBounds are already handled; this catches Qt resizing the control itself
    // (a top-level window, a Qt layout or scroll area that hosts a control).
    if (FApplying || SnapToPixels(FBounds).size() == size())
        return;
    // Here Qt chose the size, so its whole pixels become the new float bounds and the parent is
    // not asked to realign.
    FBounds.setSize(QSizeF(size()));
    SizeChanged();
}

void TKXControl::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (FApplying || SnapToPixels(FBounds).topLeft() == pos())
        return;
    FBounds.moveTopLeft(QPointF(pos()));
}

void TKXControl::mousePressEvent(QMouseEvent* event) {
    if (!FHitTest) {
        // An ignored mouse event goes on to the parent widget. That is how a press on a chip's
        // caption, a label that takes no hits, reaches the chip.
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton)
        FPressed = true;
    event->accept();
}

void TKXControl::mouseReleaseEvent(QMouseEvent* event) {
    if (!FHitTest) {
        event->ignore();
        return;
    }
    event->accept();
    if (event->button() != Qt::LeftButton || !FPressed)
        return;
    // Cleared before the position is tested, so a press dragged outside and released there ends
    // without a click. Click comes last, so this method touches no field after the handlers ran.
    FPressed = false;
    if (rect().contains(event->position().toPoint()))
        Click();
}

void TKXControl::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // Children that aren't widgets, such as timers, have no place in the layout.
    if (FDestroying || !event->child()->isWidgetType())
        return;
    // A removed child is already out of the list, so the others can close the gap now; an added one
    // may still be under construction, so it is placed on the next turn (SetParent places at once).
    if (event->removed())
        Realign();
    else if (event->added())
        QueueRealign();
}

// ---- plain widgets inside controls ----

void SetDock(QWidget* widget, TKXAlign align, const TKXMargins& margins) {
    if (!widget)
        return;
    widget->setProperty(KAlignProperty, static_cast<int>(align));
    widget->setProperty(KMarginsProperty, QVariant::fromValue(QMarginsF(margins.Left, margins.Top,
                                                                        margins.Right, margins.Bottom)));
    // The widget should already be a child here to be placed at once; otherwise the stored values
    // wait for a later pass of its parent.
    if (auto* parent = qobject_cast<TKXControl*>(widget->parentWidget()))
        parent->Realign();
}

TKXAlign ChildAlign(const QWidget* widget) {
    if (const auto* control = qobject_cast<const TKXControl*>(widget))
        return control->Align();
    return static_cast<TKXAlign>(widget->property(KAlignProperty).toInt());
}

TKXMargins ChildMargins(const QWidget* widget) {
    if (const auto* control = qobject_cast<const TKXControl*>(widget))
        return control->Margins();
    const QMarginsF m = widget->property(KMarginsProperty).value<QMarginsF>();
    return TKXMargins(m.left(), m.top(), m.right(), m.bottom());
}

bool IsShownChild(const QWidget* widget) {
    if (const auto* control = qobject_cast<const TKXControl*>(widget))
        return control->Visible();
    // isVisible() would be false for all children of a parent not yet shown. These two attributes
    // together single out a widget that was hidden explicitly; one never shown so far still
    // counts.
    return !(widget->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
             widget->testAttribute(Qt::WA_WState_Hidden));
}

QRectF ChildBounds(const QWidget* widget) {
    if (const auto* control = qobject_cast<const TKXControl*>(widget))
        return control->Bounds();
    return QRectF(widget->geometry());
}

void SetChildBounds(QWidget* widget, const QRectF& bounds) {
    if (auto* control = qobject_cast<TKXControl*>(widget))
        control->SetBounds(bounds);
    else
        widget->setGeometry(SnapToPixels(bounds));
}

// ---- painting ----

void DrawRoundedBox(QPainter& painter, const QRectF& rect, const TKXCornerRadii& radii, QRgb fill,
                    QRgb stroke, double thickness, int sides) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath path = RoundedRectPath(rect, radii);
    if (qAlpha(fill) > 0)
        painter.fillPath(path, QColor::fromRgba(fill));
    if (qAlpha(stroke) > 0 && thickness > 0 && sides != 0) {
        QPen pen(QColor::fromRgba(stroke), thickness);
        // With all sides the stroke follows the rounded outline. With fewer sides straight lines
        // run from corner to corner and ignore the radii, though the fill stays rounded.
        if ((sides & sdAll) == sdAll) {
            painter.strokePath(path, pen);
        } else {
            // Square caps lengthen a line by half its thickness at both ends, so two sides that
            // meet fill their corner instead of leaving a notch.
            pen.setCapStyle(Qt::SquareCap);
            painter.setPen(pen);
            if (sides & sdTop)
                painter.drawLine(rect.topLeft(), rect.topRight());
            if (sides & sdLeft)
                painter.drawLine(rect.topLeft(), rect.bottomLeft());
            if (sides & sdBottom)
                painter.drawLine(rect.bottomLeft(), rect.bottomRight());
            if (sides & sdRight)
                painter.drawLine(rect.topRight(), rect.bottomRight());
        }
    }
    painter.restore();
}

void PaintRectangle(QPainter& painter, const QRectF& area, QRgb fill, QRgb stroke, double thickness,
                    int sides, const TKXCornerRadii& radii) {
    const bool stroked = qAlpha(stroke) > 0 && thickness > 0;
    // The pen is centred on the outline. With thickness 2 on a 100 by 40 area the inset is 1, the
    // shape becomes 98 by 38, and the stroke covers the outer 2 units without being clipped.
    const double inset = stroked ? thickness / 2 : 0;
    DrawRoundedBox(painter, area.adjusted(inset, inset, -inset, -inset), radii, fill, stroked ? stroke : 0,
                   thickness, sides);
}

// ---- TKXRectangle ----

TKXRectangle::TKXRectangle(QWidget* parent)
    : TKXControl(parent), FFill(TKXTheme::Surface), FStroke(TKXTheme::Unstyled) {
    SetHitTest(true);
}

void TKXRectangle::SetFill(QRgb fill) {
    if (fill == FFill)
        return;
    FFill = fill;
    update();
}

void TKXRectangle::SetStroke(QRgb stroke) {
    if (stroke == FStroke)
        return;
    FStroke = stroke;
    update();
}

void TKXRectangle::SetStrokeThickness(double thickness) {
    FThickness = std::max(0.0, thickness);
    update();
}

void TKXRectangle::SetSides(int sides) {
    // Drops bits outside the four sides, so comparing with sdAll while drawing works for any
    // input.
    FSides = sides & sdAll;
    update();
}

void TKXRectangle::SetCorners(const TKXCornerRadii& radii) {
    FRadii = radii;
    update();
}

void TKXRectangle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Each widget paints with a painter of its own, so the ancestors' opacity has to be multiplied
    // in here.
    painter.setOpacity(AbsoluteOpacity());
    PaintRectangle(painter, LocalRect(), FFill, FStroke, FThickness, FSides, FRadii);
}

// ---- TKXLabel ----

TKXLabel::TKXLabel(QWidget* parent) : TKXControl(parent), FStyle(TKXTheme::Plain) {}

// Repaints without touching the size or the parent's layout; how the text fits is worked out again
// when it is drawn.
void TKXLabel::SetText(const QString& text) {
    if (text == FText)
        return;
    FText = text;
    update();
}

void TKXLabel::SetStyle(const TKXTextStyle& style) {
    FStyle = style;
    update();
}

void TKXLabel::SetColor(QRgb color) {
    if (color == FStyle.Color)
        return;
    FStyle.Color = color;
    update();
}

void TKXLabel::SetHAlign(TKXTextAlign align) {
    FHAlign = align;
    update();
}

void TKXLabel::SetVAlign(TKXTextAlign align) {
    FVAlign = align;
    update();
}

void TKXLabel::SetWordWrap(bool wrap) {
    FWordWrap = wrap;
    update();
}

void TKXLabel::SetTrimming(TKXTrimming trimming) {
    FTrimming = trimming;
    update();
}

namespace {

// Where a label draws its text: inside its padding (a table cell keeps a gap to its neighbour so).
QRectF LabelTextRect(const TKXLabel& label) {
    const TKXMargins& pad = label.Padding();
    return label.LocalRect().adjusted(pad.Left, pad.Top, -pad.Right, -pad.Bottom);
}

TKXTextLook LookOf(const TKXLabel& label) {
    return TKXTextLook{label.Style(), label.HAlign(), label.VAlign(), label.WordWrap(), label.Trimming()};
}

} // namespace

QString ShownLabelText(const QString& text, const TKXTextLook& look, double width) {
    // Wrapped text is never cut here, even with trimming set.
    if (look.Trimming == ttNone || look.WordWrap)
        return text;
    const QFontMetricsF metrics(TKXTheme::Font(look.Style));
    return metrics.elidedText(text, Qt::ElideRight, width);
}

namespace {

double FitSmallestSize(const TKXTextStyle& style) {
    // Rounded down to a whole size: if the share were 0.7, a 15 px style could shrink to 10, not
    // 10.5.
    return std::floor(style.Size * TKXTheme::FitSmallestShare);
}

QFontMetricsF MetricsAt(TKXTextStyle style, double size) {
    style.Size = size;
    return QFontMetricsF(TKXTheme::Font(style));
}

} // namespace

TKXLabelFit LabelFit(const QString& text, const TKXTextLook& look, const QSizeF& area) {
    if (look.Trimming != ttFit)
        return {look.Style.Size, look.WordWrap, ShownLabelText(text, look, area.width())};
    const auto metricsAt = [&look](double size) { return MetricsAt(look.Style, size); };
    const auto widthAt = [&](const QString& t, double size) { return metricsAt(size).horizontalAdvance(t); };
    const auto wrappedHeightAt = [&](const QString& t, double size, double width) {
        // The height of 1e6 is practically unlimited, so the box reports how high the wrapped
        // lines really get.
        const QRectF box = metricsAt(size).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, t);
        // Wrapping breaks between words, so a box wider than asked means one word alone is too
        // wide. Infinity makes that size fail any comparison with a finite height.
        return box.width() > width ? std::numeric_limits<double>::infinity() : box.height();
    };
    return FitLabelText(text, area, look.Style.Size, FitSmallestSize(look.Style), widthAt, wrappedHeightAt);
}

double SmallestFitWidth(const QString& text, const TKXTextStyle& style) {
    return text.isEmpty() ? 0 : MetricsAt(style, FitSmallestSize(style)).horizontalAdvance(text);
}

namespace {

// The font and the drawText flags a label of that look draws its fitted text with.
QFont FittedFont(const TKXTextLook& look, const TKXLabelFit& fit) {
    TKXTextStyle style = look.Style;
    style.Size = fit.Size;
    return TKXTheme::Font(style);
}

// A fit that doesn't wrap is drawn as a single line, where Qt treats line breaks in the text as
// spaces.
int FittedFlags(const TKXTextLook& look, const TKXLabelFit& fit) {
    return static_cast<int>(QtAlign(look.HAlign, look.VAlign)) |
           (fit.Wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
}

} // namespace

void PaintLabelText(QPainter& painter, const QRectF& area, const QString& text, const TKXTextLook& look) {
    const TKXLabelFit fit = LabelFit(text, look, area.size());
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(FittedFont(look, fit));
    painter.setPen(QColor::fromRgba(look.Style.Color));
    painter.drawText(area, FittedFlags(look, fit), fit.Text);
}

QRectF LabelTextBox(const QRectF& area, const QString& text, const TKXTextLook& look) {
    if (text.isEmpty())
        return {};
    const TKXLabelFit fit = LabelFit(text, look, area.size());
    // Must use the same fit, font and flags as PaintLabelText, or the box no longer matches the
    // drawn text.
    return QFontMetricsF(FittedFont(look, fit)).boundingRect(area, FittedFlags(look, fit), fit.Text);
}

QString TKXLabel::ShownText() const {
    return ShownFit().Text;
}

// Worked out anew on each call from the current bounds and padding; nothing is cached that a
// resize would have to reset.
TKXLabelFit TKXLabel::ShownFit() const {
    return LabelFit(FText, LookOf(*this), LabelTextRect(*this).size());
}

void TKXLabel::paintEvent(QPaintEvent*) {
    if (FText.isEmpty())
        return;
    QPainter painter(this);
    painter.setOpacity(AbsoluteOpacity());
    PaintLabelText(painter, LabelTextRect(*this), FText, LookOf(*this));
}

} // namespace kx
