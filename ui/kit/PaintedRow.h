#pragma once
// The standard list row painted by one widget from its texts: the parts of TKXListRow placed by the same
// docking rules and painted by the same routines as its child controls, for long lists whose rows are
// made while the user scrolls.

#include "ui/kit/KitRules.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Pressable.h"

#include <QPainterPath>
#include <QRect>

namespace kx {

// One part as a child control of TKXListRow would lie, in the row's coordinates: Rect is its area in
// whole pixels (its bounds rounded edge by edge, level by level), Size the unrounded size it paints in
// from Rect's top left, Clip what of Rect its parents leave visible.
struct TKXRowPart {
    bool Shown = false;
    QRect Rect;
    QSizeF Size;
    QRect Clip;
};

// The parts of a list row; a part that is not shown is left default.
struct TKXListRowParts {
    TKXRowPart IconBox, Icon, Chevron, Value, ValueSub, Title, Sub, Badge, BadgeLabel;
};

// Places the parts in a row of that size, docked as TKXListRow docks its child controls.
TKXListRowParts ListRowParts(const TKXListRowShape& shape, const QSizeF& size);

// TKXListRow as one widget: the same look, heights and badge rule, one click target with the pressable's
// fills and divider, but no child controls: the texts are painted from the row's data, so a long list
// makes its rows cheaply. Main thread only.
class TKXPaintedListRow : public TKXPressable, public IKXAutoHeight {
    Q_OBJECT
public:
    explicit TKXPaintedListRow(QWidget* parent = nullptr);

    // As TKXListRow::Setup: icon empty, no icon box; title and subtitle pass through UiText,
    // values are shown as given.
    void Setup(const QString& icon, QRgb iconBack, QRgb iconFore, const QString& title, const QString& sub,
               const QString& value, const QString& valueSub, bool chevron);
    // As TKXListRow::SetBadge: a status badge instead of the value texts.
    void SetBadge(const QString& text, TKXDueStatus status, bool small);
    void SetValueColor(QRgb color);
    // As TKXListRow::HeightForWidth: second lines and the badge line grow the row.
    double HeightForWidth(double width) override;

    QString Title() const { return FTitle; }
    QString Sub() const { return FSub; }
    QString Value() const { return FValue; }
    QString ValueSub() const { return FValueSub; }
    QRgb ValueColor() const { return FValueColor; }
    bool BadgeStacked() const { return FShape.BadgeStacked; }
    const TKXListRowShape& Shape() const { return FShape; }
    // Where the parts lie at the current size.
    const TKXListRowParts& Parts() const;

    // One text the row paints, where and how (the row's coordinates; Area is the part's whole-pixel area).
    struct TText {
        QString Text;
        TKXTextLook Look;
        QRect Area;
        TKXLabelFit Shown; // size, wrapping and text as drawn (cut only where fitting fails)
        QRectF Box;        // the lines' box as drawn (LabelTextBox), which may reach past Clip
        QRect Clip;        // what of Area the parts around it leave visible
        bool Cut() const { return Shown.Text != Text; }
    };
    // The texts it shows now, in the order the list row's labels stand: what the paint event draws, so
    // that a reader of the row (a check for texts shown cut) sees what a row of labels would show.
    std::vector<TText> Texts() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void DoResized() override;

private:
    void Arrange();
    void AskForHeight();
    void Changed();
    TKXTextLook ValueLook() const;
    TKXTextLook BadgeLook() const;

    QString FIcon;
    QPainterPath FIconPath;
    QRgb FIconBack = 0;
    QRgb FIconFore = 0;
    QString FTitle;
    QString FSub;
    QString FValue;
    QString FValueSub;
    QRgb FValueColor;
    QString FBadgeText;
    QRgb FBadgeBack = 0;
    QRgb FBadgeFore = 0;
    TKXRowTextWidths FWidths;
    TKXRowHeights FHeights;
    TKXListRowShape FShape;
    mutable TKXListRowParts FParts;
    mutable bool FPartsValid = false;
};

} // namespace kx
