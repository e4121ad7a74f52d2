#pragma once
// The chip strip used as a filter or tab selector, and the horizontal scroll box that holds it and
// shares pan gestures with the page's vertical scrolling.

#include "ui/kit/KitRules.h"
#include "ui/kit/ScrollBox.h"

#include <QPointer>
#include <vector>

namespace kx {

// A horizontal scroll box that hands a pan mostly sideways to itself and a pan mostly up or down to
// the nearest enclosing vertical scroll box (RoutePan decides after 8 units). Main thread only.
class TKXHorzScrollBox : public TKXScrollBox {
    Q_OBJECT
public:
    explicit TKXHorzScrollBox(QWidget* parent = nullptr);

    // The first vertical scroll box among the ancestors; nullptr when there is none.
    TKXScrollBox* FindOuterScrollBox() const;
    TKXPanRoute PanRoute() const { return FPanRoute; }
    // One step of a pan gesture at position (in this box), moved by delta since the last step: moves
    // the boxes the route allows (content follows the finger); the last step resets the route.
    void Pan(QPointF position, QPointF delta, bool started, bool finished);

protected:
    bool event(QEvent* event) override;

private:
    QPointF FPanStart;
    TKXPanRoute FPanRoute = prUndecided;
};

// A row of chips in a horizontal scroll box, 40 high; the chip of the selected key is filled orange.
// The first chip added becomes selected; a click on any chip (also the selected one) selects it, marks
// the page dirty and raises Changed. A child of its parent; main thread only.
class TKXSegmented : public TKXControl {
    Q_OBJECT
public:
    explicit TKXSegmented(QWidget* parent = nullptr);

    // Adds a chip with a caption (through TKXKit::UiText) and an optional leading icon.
    void Add(const QString& key, const QString& text, const QString& icon = {});
    // Frees every chip; the selected key stays.
    void ClearItems();
    QString Selected() const { return FSelected; }
    void SetSelected(const QString& key); // no change event
    const std::vector<QString>& Keys() const { return FKeys; }
    // The chip of a key; nullptr when there is none.
    TKXRectangle* Chip(const QString& key) const;
    TKXHorzScrollBox* Scroll() const { return FScroll; }

signals:
    void Changed();

private:
    void UpdateChips();
    void ChipClick(const QString& key);

    std::vector<QString> FKeys;
    std::vector<QPointer<TKXRectangle>> FChips;
    QString FSelected;
    TKXHorzScrollBox* FScroll;
};

} // namespace kx
