/*
 * Lays out controls whose height follows their width, and paints the card and the text. A stack or
 * grid wraps its children in flow records, has LayoutStack or LayoutGrid measure and place them,
 * then takes the height that comes back. That resize is how nested containers pass a change
 * outwards. Text works from the other end: a new text or style calls RelayoutParent, whose realign
 * comes back through HeightForWidth to measure it. The text's one QTextLayout serves both
 * measuring and painting, so it is prepared anew before each use.
 */
#include "ui/kit/Layout.h"

#include "ui/kit/Routines.h"
#include "ui/kit/ScrollBox.h"
#include "ui/kit/Theme.h"

#include <QPainter>
#include <cmath>
#include <vector>

namespace kx {

namespace {

// The children a stack or grid places itself: shown and not aligned, in child order.
std::vector<QWidget*> FlowChildren(const QWidget* parent) {
    std::vector<QWidget*> result;
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && ChildAlign(widget) == alNone && IsShownChild(widget))
            result.push_back(widget);
    }
    return result;
}

// A child without IKXAutoHeight is never resized by its content here: it asks for the height it
// already has, whatever the width.
double WantedHeight(QWidget* widget, double width) {
    if (auto* autoHeight = dynamic_cast<IKXAutoHeight*>(widget))
        return autoHeight->HeightForWidth(width);
    return ChildBounds(widget).height();
}

TKXFlowChild FlowChild(QWidget* widget) {
    TKXFlowChild child;
    child.Margins = ChildMargins(widget);
    // Both lambdas hold the bare widget pointer, so a flow record must not outlive the layout pass
    // it was built for.
    child.HeightAt = [widget](double width) { return WantedHeight(widget, width); };
    child.Place = [widget](const QRectF& bounds) {
        SetChildBounds(widget, bounds);
        return ChildBounds(widget).height(); // a child may have settled on another height
    };
    // A stack, and so a card, sets its own height from its content in DoRealign, so a height
    // stretched to the row would be lost at its next realign.
    child.Stretch = qobject_cast<TKXStack*>(widget) == nullptr;
    return child;
}

// Takes the height the content wants; the parent hears of it through the size change.
void ApplyWantedHeight(TKXControl& control, double wanted) {
    // Setting the height can set off another layout, so an unchanged height is left alone;
    // otherwise parent and child could keep realigning each other.
    if (HeightChanged(control.Height(), wanted))
        control.SetHeight(wanted);
}

Qt::Alignment QtHAlign(TKXTextAlign align) {
    return align == taLeading ? Qt::AlignLeft : align == taCenter ? Qt::AlignHCenter : Qt::AlignRight;
}

} // namespace

// ---- TKXStack ----

TKXStack::TKXStack(QWidget* parent) : TKXControl(parent), FGap(TKXTheme::StackGap) {
    SetHitTest(false);
    SetInitialSize(0, 10);
}

void TKXStack::SetGap(double gap) {
    FGap = gap;
    Realign();
}

void TKXStack::Clear() {
    BeginUpdate();
    // Works on a copy of the list, since children() changes as soon as a child is deleted or
    // reparented.
    const QObjectList kids = children();
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
        auto* widget = qobject_cast<QWidget*>(*it);
        if (widget && !widget->isWindow())
            FreeControlLater(widget);
    }
    EndUpdate();
}

void TKXStack::DoRealign() {
    std::vector<TKXFlowChild> flow;
    for (QWidget* widget : FlowChildren(this))
        flow.push_back(FlowChild(widget));
    ApplyWantedHeight(*this, LayoutStack(Width(), Padding(), FGap, flow));
    // Docking comes after the height is applied, because it reads Bounds() and would otherwise use
    // the old height.
    DockChildren(Bounds().size());
}

// ---- TKXCard ----

TKXCard::TKXCard(QWidget* parent)
    : TKXStack(parent), FFillColor(TKXTheme::Surface), FStrokeColor(TKXTheme::Border),
      FRadius(TKXTheme::CardRadius) {
    SetPadding(TKXMargins(TKXTheme::CardPadding));
    SetGap(TKXTheme::CardGap);
}

void TKXCard::SetFillColor(QRgb color) {
    FFillColor = color;
    update();
}

void TKXCard::SetStrokeColor(QRgb color) {
    FStrokeColor = color;
    update();
}

void TKXCard::SetRadius(double radius) {
    FRadius = radius;
    update();
}

void TKXCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(AbsoluteOpacity());
    // The box is inset by half a unit on each side, so a width of 100 is drawn from 0.5 to 99.5
    // and a one-unit line centred on that edge is not cut off.
    DrawRoundedBox(painter, LocalRect().adjusted(0.5, 0.5, -0.5, -0.5), TKXCornerRadii(FRadius), FFillColor,
                   FStrokeColor, TKXTheme::CardStroke);
}

// ---- TKXGrid ----

TKXGrid::TKXGrid(QWidget* parent)
    : TKXControl(parent), FGap(TKXTheme::GridGap), FMinColWidth(TKXTheme::GridMinColWidth),
      FMaxCols(TKXTheme::GridMaxCols) {
    SetHitTest(false);
    SetInitialSize(0, 10);
}

void TKXGrid::SetGap(double gap) {
    FGap = gap;
    Realign();
}

void TKXGrid::SetMinColWidth(double width) {
    FMinColWidth = width;
    Realign();
}

void TKXGrid::SetMaxCols(int columns) {
    FMaxCols = columns;
    Realign();
}

int TKXGrid::Columns() const {
    return GridColumns(Width(), FGap, FMinColWidth, FMaxCols);
}

void TKXGrid::DoRealign() {
    std::vector<TKXFlowChild> flow;
    for (QWidget* widget : FlowChildren(this))
        flow.push_back(FlowChild(widget));
    // Columns() is worked out anew from the current width on each pass, so a resize can change the
    // column count without any stored state.
    ApplyWantedHeight(*this, LayoutGrid(Width(), Padding(), FGap, Columns(), flow));
    DockChildren(Bounds().size());
}

// ---- TKXText ----

TKXText::TKXText(QWidget* parent) : TKXControl(parent), FStyle(TKXTheme::Body) {
    SetHitTest(false);
    SetInitialSize(0, 20);
}

void TKXText::SetText(const QString& text) {
    if (text == FText)
        return;
    FText = text;
    RelayoutParent(this);
    // Needed besides the relayout: a new text of the same height causes no resize that would
    // repaint it.
    update();
}

void TKXText::SetStyle(const TKXTextStyle& style) {
    FStyle = style;
    RelayoutParent(this);
    update();
}

void TKXText::SetHAlign(TKXTextAlign align) {
    // Alignment shifts lines but does not change where they wrap, so the height stands and a
    // repaint, which prepares the layout again, is enough.
    FHAlign = align;
    update();
}

void TKXText::SetColor(QRgb color) {
    FStyle.Color = color;
    update();
}

double TKXText::PrepareLayout(double width) {
    // The width is held to at least 1, as a text not yet laid out can be 0 wide.
    return PrepareTextLayout(FLayout, FText, TKXTheme::Font(FStyle), std::max(1.0, width), QtHAlign(FHAlign));
}

double TKXText::HeightForWidth(double width) {
    if (FText.isEmpty())
        return 0;
    // A wrapped height of 37.2 becomes 38 + 2 = 40.
    return std::ceil(PrepareLayout(width)) + 2;
}

void TKXText::paintEvent(QPaintEvent*) {
    if (FText.isEmpty())
        return;
    // The layout may still hold lines for the width last measured, or for an earlier alignment, so
    // it is rebuilt for the actual width.
    PrepareLayout(Width());
    QPainter painter(this);
    painter.setOpacity(AbsoluteOpacity());
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(QColor::fromRgba(FStyle.Color));
    FLayout.draw(&painter, QPointF(0, 0));
}

// ---- RelayoutParent ----

bool RelayoutParent(QWidget* control) {
    QWidget* parent = control ? control->parentWidget() : nullptr;
    // The cast also matches a card, which derives from the stack. A null control or one without a
    // parent fails all three casts and answers false.
    if (auto* stack = qobject_cast<TKXStack*>(parent)) {
        stack->Relayout();
        return true;
    }
    if (auto* grid = qobject_cast<TKXGrid*>(parent)) {
        grid->Relayout();
        return true;
    }
    if (auto* content = qobject_cast<TKXScrollContent*>(parent)) {
        if (TKXScrollBox* box = content->Box())
            box->RealignContent();
    }
    return false;
}

} // namespace kx
