/*
 * Lays out selectable chips in rows and shares pans and wheel turns between sideways scrolling and
 * the page. Adding, clearing and resizing all run PlaceChips, which asks Flow for the rectangles,
 * moves the chips, has the scroll box measure itself anew and lets it scroll sideways only while
 * there is at most one row. Keys and chips are parallel lists, so one index must mean the same
 * chip in both. A click ends in ChipClick, which selects before it signals.
 */
#include "ui/kit/Chips.h"

#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/KitHost.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QGestureEvent>
#include <QPanGesture>
#include <QWheelEvent>

namespace kx {

// ---- TKXHorzScrollBox ----

TKXHorzScrollBox::TKXHorzScrollBox(QWidget* parent) : TKXScrollBox(parent, scHorizontal) {
    // Without this grab Qt sends no pan gesture to event().
    grabGesture(Qt::PanGesture);
}

TKXScrollBox* TKXHorzScrollBox::FindOuterScrollBox() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* box = qobject_cast<TKXScrollBox*>(w);
        if (box && box->Direction() == scVertical)
            return box;
    }
    return nullptr;
}

bool TKXHorzScrollBox::event(QEvent* event) {
    if (event->type() != QEvent::Gesture)
        return TKXScrollBox::event(event);
    auto* gestures = static_cast<QGestureEvent*>(event);
    auto* pan = static_cast<QPanGesture*>(gestures->gesture(Qt::PanGesture));
    if (!pan || !FindOuterScrollBox())
        return TKXScrollBox::event(event);
    RunGuarded(this, "pan", [&] {
        // A cancelled gesture counts as finished too, so its route can't leak into the next pan.
        Pan(pan->hotSpot() + pan->offset(), pan->delta(), pan->state() == Qt::GestureStarted,
            pan->state() == Qt::GestureFinished || pan->state() == Qt::GestureCanceled);
    });
    gestures->accept(pan);
    return true;
}

void TKXHorzScrollBox::Pan(QPointF position, QPointF delta, bool started, bool finished) {
    if (started) {
        FPanStart = position;
        FPanRoute = prUndecided;
    }
    FPanRoute = FSideways ? RoutePan(FPanRoute, FPanStart, position) : prVertical;
    // While the route is undecided both conditions hold, so both boxes follow: a delta of (5, 3)
    // lowers this viewport's x by 5 and the outer one's y by 3. Once decided, one box alone moves.
    if (FPanRoute != prVertical)
        SetViewportPosition(ViewportPosition() - QPointF(delta.x(), 0));
    if (FPanRoute != prHorizontal) {
        if (TKXScrollBox* outer = FindOuterScrollBox())
            outer->SetViewportPosition(outer->ViewportPosition() - QPointF(0, delta.y()));
    }
    if (finished)
        FPanRoute = prUndecided;
}

void TKXHorzScrollBox::SetSideways(bool sideways) {
    FSideways = sideways;
    if (!sideways)
        SetViewportPosition(QPointF(0, 0));
}

void TKXHorzScrollBox::wheelEvent(QWheelEvent* event) {
    if (!FSideways) {
        event->ignore(); // the outer box takes it
        return;
    }
    TKXScrollBox::wheelEvent(event);
}

// ---- TKXSegmented ----

TKXSegmented::TKXSegmented(QWidget* parent) : TKXControl(parent) {
    SetInitialSize(0, TKXTheme::ChipStripHeight);
    FScroll = new TKXHorzScrollBox(this);
    FScroll->SetAlign(alClient);
}

void TKXSegmented::Add(const QString& key, const QString& text, const QString& icon) {
    auto* chip = new TKXRectangle(FScroll);
    chip->SetRadius(TKXTheme::ChipRadius);
    chip->setCursor(Qt::PointingHandCursor);
    chip->SetPadding(TKXMargins(TKXTheme::ChipPadX, 0, TKXTheme::ChipPadX, 0));
    if (!icon.isEmpty()) {
        TKXIcon* glyph = CreateIcon(chip, icon, TKXTheme::Brand, TKXTheme::ChipGlyph);
        glyph->SetAlign(alLeft);
        glyph->SetMargins(TKXMargins(0, 0, 6, 0));
    }
    auto* label = new TKXLabel(chip);
    label->SetAlign(alClient);
    label->SetStyle(TKXTheme::Chip);
    label->SetText(UiText(text));
    chip->SetSize(ChipWidth(TextWidth(UiText(text), TKXTheme::Chip), !icon.isEmpty()), TKXTheme::ChipHeight);
    OnClick(chip, this, [this, key](QObject*) { ChipClick(key); });
    FChips.emplace_back(chip);
    FKeys.push_back(key);
    // A selection that is already set wins, so after ClearItems the same keys can be added again
    // and the old choice is highlighted.
    if (FSelected.isEmpty())
        FSelected = key;
    PlaceChips();
    UpdateChips();
}

double TKXSegmented::HeightForWidth(double width) {
    return Flow(width).Height;
}

void TKXSegmented::DoResized() {
    PlaceChips();
}

TKXChipFlow TKXSegmented::Flow(double width) const {
    std::vector<double> widths;
    // A chip that is gone counts with width 0 instead of being skipped, which keeps the rectangles
    // in step with FChips.
    for (const QPointer<TKXRectangle>& chip : FChips)
        widths.push_back(chip ? chip->Width() : 0);
    const double inset = (TKXTheme::ChipStripHeight - TKXTheme::ChipHeight) / 2;
    return FlowChips(widths, width, TKXTheme::ChipHeight, TKXTheme::ChipSpacing, inset);
}

// SetHeight at the end leads back here through DoResized. The flow depends on the width, not the
// height, so the second pass computes the same height and the recursion ends.
void TKXSegmented::PlaceChips() {
    const TKXChipFlow flow = Flow(Width());
    for (size_t i = 0; i < FChips.size(); ++i)
        if (FChips[i])
            FChips[i]->SetBounds(flow.Rects[i]);
    // Moving a chip tells nobody: the strip's scrolled length is measured anew, else it would keep the
    // length of one row from before the chips wrapped and scroll them sideways.
    FScroll->RealignContent();
    FScroll->SetSideways(flow.Rows <= 1);
    // Outside a stack nobody asks for the height of the rows: take it.
    if (Width() > 0 && HeightChanged(Height(), flow.Height))
        SetHeight(flow.Height);
}

void TKXSegmented::ClearItems() {
    for (const QPointer<TKXRectangle>& chip : FChips)
        FreeControlLater(chip);
    FChips.clear();
    FKeys.clear();
    PlaceChips();
}

// A key without a chip is stored all the same; then no chip is highlighted.
void TKXSegmented::SetSelected(const QString& key) {
    FSelected = key;
    UpdateChips();
}

TKXRectangle* TKXSegmented::Chip(const QString& key) const {
    for (size_t i = 0; i < FKeys.size(); ++i) {
        if (FKeys[i] == key)
            return FChips[i];
    }
    return nullptr;
}

void TKXSegmented::UpdateChips() {
    for (size_t i = 0; i < FChips.size(); ++i) {
        TKXRectangle* chip = FChips[i];
        if (!chip)
            continue;
        const bool selected = FKeys[i] == FSelected;
        chip->SetFill(selected ? TKXTheme::Action : TKXTheme::Surface);
        // Stroke 0 has alpha 0, so the selected chip is painted without a border and its fill
        // reaches the chip's edge.
        chip->SetStroke(selected ? 0 : TKXTheme::InputBorder);
        chip->SetStrokeThickness(1);
    }
}

void TKXSegmented::ChipClick(const QString& key) {
    // Selecting comes first so that handlers of Changed already read the new key from Selected().
    SetSelected(key);
    MarkEdited(this);
    emit Changed();
}

} // namespace kx
