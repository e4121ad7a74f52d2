#pragma once
// The clickable surface of the kit with hover, pressed and selected fills, and the standard list row
// built on it (icon box, title and subtitle, value column, chevron, status badge).

#include "core/Types.h"
#include "ui/kit/KitRules.h"
#include "ui/kit/Layout.h"

namespace kx {

class TKXIcon;

// A surface that fills itself while hovered (only when a click handler is attached), pressed or
// selected, with rounded corners of its own radius or, inside a card, of the card's corners it
// touches; it may draw a divider line at its top edge. Takes hits and shows the hand cursor. Clicks are
// attached with OnClick. A child of its parent; main thread only.
class TKXPressable : public TKXControl {
    Q_OBJECT
public:
    explicit TKXPressable(QWidget* parent = nullptr);

    void SetHoverColor(QRgb color);
    bool Selected() const { return FSelected; }
    void SetSelected(bool selected);
    void SetSelectedColor(QRgb color);
    double Radius() const { return FRadius; }
    void SetRadius(double radius);
    bool Divider() const { return FDivider; }
    void SetDivider(bool divider);
    void SetDividerInset(double inset);

    bool Hovered() const { return FHover; }
    bool Pressed() const { return FPressed; }
    // A click handler is attached (hover feedback is shown only then).
    bool HasClickHandler() const;
    // The fill and corners it paints now (fill 0: none).
    QRgb CurrentFill() const;
    TKXCornerRadii CurrentCorners() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool FHover = false;
    bool FPressed = false;
    QRgb FHoverColor;
    bool FSelected = false;
    QRgb FSelectedColor;
    double FRadius = 0;
    bool FDivider = false;
    double FDividerInset = 0;
};

// A square icon button of side size in parent; back 0 shows no background until hovered, any other
// colour always fills it. onClick runs through OnClick.
TKXPressable* NewIconButton(QWidget* parent, const QString& icon, TKXNotifyEvent onClick, QRgb fore,
                            QRgb back, double size);

// The standard row of every list: an optional icon box, the title with an optional subtitle (both
// fitted as ttFit labels: smaller first, then onto a second line that the row grows by, cut with "…"
// only beyond two lines), a value column with a value and its sub text, an optional chevron, and an
// optional status badge in place of the values that moves under the title when the row is too narrow
// for both. 64 high with a subtitle, 56 without (or the height set after Setup), plus what second lines
// and the badge line take at its width; a parent that does not ask for that height keeps the row at its
// own, one line each. The whole row is one click target. Main thread only.
class TKXListRow : public TKXPressable, public IKXAutoHeight {
    Q_OBJECT
public:
    explicit TKXListRow(QWidget* parent = nullptr);

    // Icon empty: no icon box. Empty texts hide their labels; the value column shows when either value
    // text is given. Title and subtitle pass through UiText; values are shown as given.
    void Setup(const QString& icon, QRgb iconBack, QRgb iconFore, const QString& title, const QString& sub,
               const QString& value, const QString& valueSub, bool chevron);
    // Shows a status badge instead of the value texts (may be called again to change it).
    void SetBadge(const QString& text, TKXDueStatus status, bool small);
    // The height of a row with that subtitle with one line each and no badge line (lists that make
    // their rows as they come into view reserve it).
    static double HeightFor(const QString& sub);
    // The height the row takes at that width: its own with one line each, grown by the second lines
    // and the badge line that width asks for.
    double HeightForWidth(double width) override;

    TKXLabel* TitleLabel() const { return FTitle; }
    TKXLabel* SubLabel() const { return FSub; }
    TKXLabel* ValueLabel() const { return FValue; }
    TKXLabel* ValueSubLabel() const { return FValueSub; }
    TKXControl* ValueColumn() const { return FRight; }
    TKXRectangle* IconBox() const { return FIconBox; }
    TKXIcon* Chevron() const { return FChevron; }
    TKXRectangle* BadgeBox() const { return FBadge; }
    bool BadgeStacked() const { return FShape.BadgeStacked; }
    // Whether the badge needs its own line at that width (false without a badge).
    bool BadgeNeedsOwnLineAt(double width) const;
    // How the row lays out its parts at its current size (which texts take two lines).
    const TKXListRowShape& Shape() const { return FShape; }

protected:
    void DoResized() override;

private:
    // Lays the parts out as the current size holds them.
    void Arrange();
    void ArrangeBadge();
    void PlaceBadgeInColumn();
    // Tells the parent when the texts changed the height the row wants at its width.
    void AskForHeight();

    TKXRectangle* FIconBox;
    TKXIcon* FIcon;
    TKXIcon* FChevron;
    TKXControl* FRight;
    TKXLabel* FValue;
    TKXLabel* FValueSub;
    TKXControl* FMid;
    TKXLabel* FTitle;
    TKXLabel* FSub;
    TKXRectangle* FBadge = nullptr;
    TKXLabel* FBadgeLabel = nullptr;
    TKXControl* FBadgeRow = nullptr;
    // Parts and text widths measured once per Setup and SetBadge: a resize only compares them with the
    // room.
    TKXListRowShape FShape;
    TKXRowTextWidths FWidths;
    TKXRowHeights FHeights;
    bool FArranging = false;
};

} // namespace kx
