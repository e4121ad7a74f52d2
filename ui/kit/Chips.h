#pragma once
// The chip strip used as a filter or tab selector, and the horizontal scroll box that holds it and
// shares pan gestures with the page's vertical scrolling.

#include "ui/kit/KitRules.h"
#include "ui/kit/Layout.h"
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
    // Whether the box scrolls sideways at all (it does unless told otherwise). Turned off, the content
    // goes back to its start and stays there: the wheel passes on to the outer box, and every pan
    // moves only the outer box.
    void SetSideways(bool sideways);
    bool Sideways() const { return FSideways; }

protected:
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QPointF FPanStart;
    TKXPanRoute FPanRoute = prUndecided;
    bool FSideways = true;
};

// Chips in a horizontal scroll box, 40 high for one row; the chip of the selected key is filled
// orange. Chips that do not fit beside each other wrap onto further rows (FlowChips), so every chip
// shows whole at any width, and the strip grows with its rows. A strip that wraps never scrolls
// sideways: the wheel and pans over it scroll the page (only one row holding a chip wider than the strip
// scrolls sideways). The first chip added becomes selected; a click on any chip (also the selected one)
// selects it, marks the page dirty and raises Changed. A child of its parent; main thread only.
class TKXSegmented : public TKXControl, public IKXAutoHeight {
    Q_OBJECT
public:
    explicit TKXSegmented(QWidget* parent = nullptr);

    // Adds a chip with a caption (through UiText) and an optional leading icon.
    void Add(const QString& key, const QString& text, const QString& icon = {});
    // Frees every chip; the selected key stays.
    void ClearItems();
    QString Selected() const { return FSelected; }
    void SetSelected(const QString& key); // no change event
    const std::vector<QString>& Keys() const { return FKeys; }
    // The chip of a key; nullptr when there is none.
    TKXRectangle* Chip(const QString& key) const;
    TKXHorzScrollBox* Scroll() const { return FScroll; }
    // The height of the chips' rows at that width.
    double HeightForWidth(double width) override;

signals:
    void Changed();

protected:
    void DoResized() override;

private:
    TKXChipFlow Flow(double width) const;
    void PlaceChips();
    void UpdateChips();
    void ChipClick(const QString& key);

    std::vector<QString> FKeys;
    std::vector<QPointer<TKXRectangle>> FChips;
    QString FSelected;
    TKXHorzScrollBox* FScroll;
};

} // namespace kx
