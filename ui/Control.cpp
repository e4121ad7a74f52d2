/*
 * Implements the base control of the UI, its docking layout, and two painted controls, a box and a
 * text label. A change of size, margins, alignment or visibility ends in Realign of the parent,
 * which collects its docked children, has DockItems compute their rectangles and writes these back
 * through SetBounds; a resized child then realigns its own children. FBounds holds the exact
 * fractional bounds while the QWidget geometry is a pixel-snapped copy, and FApplying marks
 * geometry events the control caused itself. Lifetime is separate from the widget tree: an owner
 * frees its controls through a hidden set.
 */
#include "ui/Control.h"

#include "core/Errors.h"
#include "ui/Theme.h"

#include <QChildEvent>
#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QMarginsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

Q_LOGGING_CATEGORY(lcKxUi, "kx.ui")

namespace kx {

namespace {

const char* const KOwnedSetProperty = "_kxOwnedSet";
const char* const KAlignProperty = "_kxAlign";
const char* const KMarginsProperty = "_kxMargins";

// The components an owner frees when it goes. Lives as a hidden child of the owner, so it dies with
// it whatever kind of object the owner is; the owned objects may sit anywhere in the widget tree.
class TOwnedSet : public QObject {
public:
    explicit TOwnedSet(QObject* owner) : QObject(owner) {}
    ~TOwnedSet() override {
        std::vector<QPointer<QObject>> items;
        // The list is emptied before the loop because deleting an item may lead back into Remove,
        // which would otherwise erase from the vector being walked.
        items.swap(FItems);
        for (const QPointer<QObject>& item : items)
            delete item.data(); // null when something else freed it first
    }
    void Add(QObject* item) {
        // Entries whose object was freed elsewhere are dropped on each add, so a long-lived owner
        // does not collect dead pointers.
        std::erase_if(FItems, [](const QPointer<QObject>& p) { return p.isNull(); });
        FItems.emplace_back(item);
    }
    void Remove(QObject* item) {
        std::erase_if(FItems, [item](const QPointer<QObject>& p) { return p.isNull() || p.data() == item; });
    }

private:
    std::vector<QPointer<QObject>> FItems;
};

// Finds the owner's set through a dynamic property, which works for any QObject, and builds it on
// first use when create is true. The static_cast holds only as long as nothing else writes this
// property.
TOwnedSet* OwnedSetOf(QObject* owner, bool create) {
    if (!owner)
        return nullptr;
    auto* set = static_cast<TOwnedSet*>(owner->property(KOwnedSetProperty).value<QObject*>());
    if (!set && create) {
        set = new TOwnedSet(owner);
        owner->setProperty(KOwnedSetProperty, QVariant::fromValue<QObject*>(set));
    }
    return set;
}

double Distance(double a, double b) {
    return std::abs(a - b);
}

// The tolerance absorbs rounding noise from layout arithmetic: widths of 100 and 100 + 1e-12 count
// as equal, so no new layout is started for them.
bool SameSize(const QRectF& a, const QRectF& b) {
    return Distance(a.width(), b.width()) < 1e-9 && Distance(a.height(), b.height()) < 1e-9;
}

Qt::Alignment QtAlign(TKXTextAlign h, TKXTextAlign v) {
    Qt::Alignment result = h == taLeading ? Qt::AlignLeft : h == taCenter ? Qt::AlignHCenter : Qt::AlignRight;
    result |= v == taLeading ? Qt::AlignTop : v == taCenter ? Qt::AlignVCenter : Qt::AlignBottom;
    return result;
}

} // namespace

// Ends an exception here, since Qt's event loop must not be unwound by one. The caller gets no
// sign of the failure, so work has to leave its own state consistent when it throws.
void RunGuarded(const char* where, const std::function<void()>& work) noexcept {
    try {
        work();
    } catch (const EKXError& e) {
        qCWarning(lcKxUi) << where << "failed:" << e.Message();
    } catch (const std::exception& e) {
        qCWarning(lcKxUi) << where << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcKxUi) << where << "failed with an unknown exception";
    }
}

// ---- TKXControl ----

TKXControl::TKXControl(QObject* owner) : QWidget(nullptr) {
    // The owner only decides who frees the control. It has no parent widget yet and appears
    // nowhere until SetParent.
    SetOwner(owner);
}

TKXControl::~TKXControl() {
    // Set first, so that a Realign or child event arriving during the rest of the teardown does no
    // layout.
    FDestroying = true;
    if (TOwnedSet* set = OwnedSetOf(FOwner, false))
        set->Remove(this);
}

void TKXControl::SetOwner(QObject* owner) {
    if (owner == FOwner)
        return;
    // The old set is reached through FOwner, so the control has to leave it before FOwner changes;
    // otherwise two owners would hold it. With a null owner it is in no set, and freeing it is
    // left to its parent widget or its creator.
    if (TOwnedSet* set = OwnedSetOf(FOwner, false))
        set->Remove(this);
    FOwner = owner;
    if (TOwnedSet* set = OwnedSetOf(owner, true))
        set->Add(this);
}

// A control can name another widget as the home of its children through ChildHost, and they are
// redirected there. SetParentDirect skips the redirection.
void TKXControl::SetParent(QWidget* parent) {
    QWidget* host = parent;
    if (auto* control = qobject_cast<TKXControl*>(parent))
        host = control->ChildHost();
    SetParentDirect(host);
}

void TKXControl::SetParentDirect(QWidget* parent) {
    if (parent == parentWidget())
        return;
    QWidget::setParent(parent); // the old parent realigns on the removal
    // QWidget::setParent moves the widget to (0, 0) and hides it, so both the geometry and the
    // visibility have to be applied again.
    ApplyGeometry();
    // Skipped without a parent, because showing a parentless widget would open it as a window of
    // its own.
    if (parent)
        QWidget::setVisible(FVisible);
    // The child event sent by setParent has only queued a realign. This call places the control at
    // once and clears FRealignQueued, so the queued one then finds nothing to do.
    if (auto* control = qobject_cast<TKXControl*>(parent))
        control->Realign();
}

void TKXControl::SetBounds(const QRectF& bounds) {
    // Negative sizes become zero: a width of -5 is stored as 0, which keeps the docking arithmetic
    // away from inverted rectangles.
    const QRectF next(bounds.x(), bounds.y(), std::max(0.0, bounds.width()), std::max(0.0, bounds.height()));
    if (next == FBounds)
        return;
    // Compared before FBounds is overwritten. A mere move stops after ApplyGeometry, since the
    // children are placed relative to this control and stay right.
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

// Sets the size without realigning anything, calling DoResized or emitting Resized. Use SetBounds
// once others depend on the size.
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

// Padding insets this control's own children, so the control itself realigns; margins and
// alignment matter to the parent's layout instead.
void TKXControl::SetPadding(const TKXMargins& padding) {
    if (padding == FPadding)
        return;
    FPadding = padding;
    Realign();
}

void TKXControl::SetVisible(bool visible) {
    if (visible == FVisible)
        return;
    FVisible = visible;
    // Without a parent the wish is only remembered in FVisible, and SetParentDirect applies it
    // later.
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

// Each widget paints with its own painter and inherits no opacity, so the paint events ask for
// this product. A control at 0.5 inside a parent at 0.5 gives 0.25; plain widgets in between are
// passed over and change nothing.
double TKXControl::AbsoluteOpacity() const {
    double result = FOpacity;
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (const auto* control = qobject_cast<const TKXControl*>(w))
            result *= control->Opacity();
    }
    return result;
}

void TKXControl::Click() {
    if (!OnClick)
        return;
    // Copied so that a handler which replaces OnClick does not destroy the function that is running.
    const TKXNotifyEvent handler = OnClick;
    RunGuarded("click", [&] { handler(this); });
}

// Requests arriving while DoRealign runs are dropped, not deferred: they come mostly from children
// whose SetBounds reports back to the parent that is placing them, and would recurse without end.
// Between BeginUpdate and EndUpdate nothing is laid out.
void TKXControl::Realign() {
    if (FInRealign || FDestroying)
        return;
    if (FUpdateCount > 0) {
        FRealignPending = true;
        return;
    }
    // Cleared before the layout runs, so a child added during DoRealign can queue a fresh pass.
    FRealignQueued = false;
    FRealignPending = false;
    FInRealign = true;
    // Resets the flag even when DoRealign throws; left set, it would block every later layout of
    // this control.
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{FInRealign};
    DoRealign();
}

void TKXControl::BeginUpdate() {
    ++FUpdateCount;
}

// Calls nest: after two BeginUpdate calls the first EndUpdate only lowers the count to 1, and the
// second realigns, whether or not a request came in between. A surplus call is ignored, so the
// count cannot go below zero.
void TKXControl::EndUpdate() {
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0)
        Realign();
}

void TKXControl::DoRealign() {
    DockChildren(FBounds.size());
}

// Runs in two passes, because DockItems needs all docked children together to share out the area.
// Children with alNone keep their place, and child windows such as dialogs are left out.
void TKXControl::DockChildren(const QSizeF& area) {
    std::vector<QWidget*> widgets;
    std::vector<TKXDockItem> items;
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow())
            continue;
        TKXDockItem item;
        item.Align = ChildAlign(widget);
        item.Margins = ChildMargins(widget);
        if (item.Align == alNone)
            continue;
        // The present bounds are an input too, since docking takes a child's own size into
        // account.
        item.Bounds = ChildBounds(widget);
        item.Visible = IsShownChild(widget);
        widgets.push_back(widget);
        items.push_back(item);
    }
    if (items.empty())
        return;
    const std::vector<QRectF> placed = DockItems(area, FPadding, items);
    // widgets, items and placed share one index. Hidden children go into the calculation marked as
    // such but keep their old bounds.
    for (size_t i = 0; i < widgets.size(); ++i) {
        if (items[i].Visible)
            SetChildBounds(widgets[i], placed[i]);
    }
}

void TKXControl::ApplyGeometry() {
    FApplying = true;
    // Only the widget gets the snapped rectangle; writing it back to FBounds would let rounding
    // errors add up over repeated layouts.
    setGeometry(SnapToPixels(FBounds));
    FApplying = false;
}

// The children are placed before DoResized and the Resized signal, so listeners already see the
// new layout.
void TKXControl::SizeChanged() {
    Realign();
    DoResized();
    emit Resized();
    update();
}

void TKXControl::QueueRealign() {
    if (FRealignQueued)
        return;
    FRealignQueued = true;
    // Several requests in one turn share a single queued call, and a Realign in the meantime
    // cancels it through the flag. With this as context object, Qt drops the call when the control
    // is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (FRealignQueued)
                Realign();
        },
        Qt::QueuedConnection);
}

void TKXControl::RealignParent() {
    if (auto* parent = qobject_cast<TKXControl*>(parentWidget()))
        parent->Realign();
}

// Qt holds back the resize event of a hidden widget until it is shown, when FApplying is long
// false again. The comparison with the snapped size recognises such a late event as the control's
// own.
void TKXControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Sizes set through SetBounds are already handled; this catches Qt resizing the control itself
    // (a top-level window, a Qt layout or scroll area that hosts a control).
    if (FApplying || SnapToPixels(FBounds).size() == size())
        return;
    FBounds.setSize(QSizeF(size()));
    SizeChanged();
}

void TKXControl::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (FApplying || SnapToPixels(FBounds).topLeft() == pos())
        return;
    // Only the position is taken over: children are relative to this control, and its size has not
    // changed.
    FBounds.moveTopLeft(QPointF(pos()));
}

void TKXControl::mousePressEvent(QMouseEvent* event) {
    if (!FHitTest) {
        // An ignored mouse event travels on to the parent widget, which lets a control without hit
        // testing sit on a clickable one.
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
    // Cleared wherever the button is released: pressing inside, dragging out and letting go gives
    // no click and leaves no press behind.
    FPressed = false;
    if (rect().contains(event->position().toPoint()))
        Click();
}

void TKXControl::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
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
    // Plain widgets have no fields for this, so the values travel as dynamic properties. On a
    // TKXControl they have no effect, because ChildAlign and ChildMargins read the control's own
    // values.
    widget->setProperty(KAlignProperty, static_cast<int>(align));
    widget->setProperty(KMarginsProperty, QVariant::fromValue(QMarginsF(margins.Left, margins.Top,
                                                                        margins.Right, margins.Bottom)));
    if (auto* parent = qobject_cast<TKXControl*>(widget->parentWidget()))
        parent->Realign();
}

TKXAlign ChildAlign(const QWidget* widget) {
    if (const auto* control = qobject_cast<const TKXControl*>(widget))
        return control->Align();
    // A widget never given to SetDock has no such property and reads as 0, the alignment with that
    // value; its margins likewise read as zero.
    return static_cast<TKXAlign>(widget->property(KAlignProperty).toInt());
}

TKXMargins ChildMargins(const QWidget* widget) {
    if (const auto* control = qobject_cast<const TKXControl*>(widget))
        return control->Margins();
    const QMarginsF m = widget->property(KMarginsProperty).value<QMarginsF>();
    return TKXMargins(m.left(), m.top(), m.right(), m.bottom());
}

// QWidget::isVisible would be false for every child while an ancestor is hidden, and the layout
// would then skip them all. A plain widget therefore counts as hidden only after an explicit hide,
// and a new one not yet shown counts as shown.
bool IsShownChild(const QWidget* widget) {
    if (const auto* control = qobject_cast<const TKXControl*>(widget))
        return control->Visible();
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
    // The pen is centred on the outline, so half the thickness falls outside rect; callers that
    // must stay within their area pass a rectangle inset by that half.
    if (qAlpha(stroke) > 0 && thickness > 0 && sides != 0) {
        QPen pen(QColor::fromRgba(stroke), thickness);
        if ((sides & sdAll) == sdAll) {
            painter.strokePath(path, pen);
        } else {
            // Single sides are straight lines that ignore the radii. The square cap extends each
            // end by half the thickness, 1 for a pen of 2, so that two neighbouring sides meet in
            // a full corner.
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

// ---- TKXRectangle ----

TKXRectangle::TKXRectangle(QObject* owner)
    : TKXControl(owner), FFill(TKXTheme::White), FStroke(TKXTheme::Black) {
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
    FSides = sides & sdAll;
    update();
}

void TKXRectangle::SetCorners(const TKXCornerRadii& radii) {
    FRadii = radii;
    update();
}

void TKXRectangle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(AbsoluteOpacity());
    const bool stroked = qAlpha(FStroke) > 0 && FThickness > 0;
    // Keeps the stroke inside the widget, where its outer half would otherwise be clipped: with a
    // thickness of 2 a box of 100 by 40 is drawn as 98 by 38. Without a visible stroke the fill
    // reaches the edges.
    const double inset = stroked ? FThickness / 2 : 0;
    DrawRoundedBox(painter, LocalRect().adjusted(inset, inset, -inset, -inset), FRadii, FFill,
                   stroked ? FStroke : 0, FThickness, FSides);
}

// ---- TKXLabel ----

TKXLabel::TKXLabel(QObject* owner) : TKXControl(owner), FSize(TKXTheme::FontBody), FColor(TKXTheme::Black) {}

void TKXLabel::SetText(const QString& text) {
    if (text == FText)
        return;
    FText = text;
    update();
}

void TKXLabel::SetFamily(const QString& family) {
    FFamily = family;
    update();
}

void TKXLabel::SetFontSize(double pixels) {
    FSize = pixels;
    update();
}

void TKXLabel::SetBold(bool bold) {
    FBold = bold;
    update();
}

void TKXLabel::SetColor(QRgb color) {
    if (color == FColor)
        return;
    FColor = color;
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

// Shortens only single-line text; wrapped text comes back whole. The metrics must use the same
// font as paintEvent, or the ellipsis would be set for the wrong width.
QString TKXLabel::ShownText() const {
    if (FTrimming == ttNone || FWordWrap)
        return FText;
    const QFontMetricsF metrics(TKXTheme::Font(FFamily, FSize, FBold));
    return metrics.elidedText(FText, Qt::ElideRight, Width());
}

void TKXLabel::paintEvent(QPaintEvent*) {
    if (FText.isEmpty())
        return;
    QPainter painter(this);
    painter.setOpacity(AbsoluteOpacity());
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(TKXTheme::Font(FFamily, FSize, FBold));
    painter.setPen(QColor::fromRgba(FColor));
    const int flags =
        static_cast<int>(QtAlign(FHAlign, FVAlign)) | (FWordWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    painter.drawText(LocalRect(), flags, ShownText());
}

} // namespace kx
