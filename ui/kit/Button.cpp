/*
 * Builds a button from a rectangle, a centred caption and an optional icon at the left. The width
 * is measured once, in the constructor; SetCaption changes the text without measuring again.
 */
#include "ui/kit/Button.h"

#include "ui/kit/Icons.h"
#include "ui/kit/Routines.h"

namespace kx {

TKXButton::TKXButton(QWidget* parent, const QString& caption, const TKXButtonStyle& style,
                     const QString& icon, const TKXButtonMetrics& metrics)
    : TKXRectangle(parent), FStyle(style), FCaption(new TKXLabel(this)) {
    SetFill(style.Fill);
    SetStroke(style.Stroke);
    // A thickness of 0 keeps the rectangle's own value.
    if (style.StrokeThickness > 0)
        SetStrokeThickness(style.StrokeThickness);
    SetRadius(metrics.Radius);
    SetHitTest(true);
    setCursor(Qt::PointingHandCursor);

    // A text 80 wide with a CaptionExtra of 32 gives 112; an icon with an IconExtra of 24 makes it
    // 136.
    double width = TextWidth(caption, style.Caption) + metrics.CaptionExtra;
    if (!icon.isEmpty()) {
        SetPadding(TKXMargins(metrics.IconPad, 0, 0, 0));
        FIcon = CreateIcon(this, icon, style.Caption.Color, metrics.IconSize);
        FIcon->SetAlign(alLeft);
        width += metrics.IconExtra;
    }
    FCaption->SetStyle(style.Caption);
    FCaption->SetHAlign(taCenter);
    FCaption->SetText(caption);
    FCaption->SetAlign(alClient);
    SetSize(width, metrics.Height);
}

QString TKXButton::Caption() const {
    return FCaption->Text();
}

void TKXButton::SetCaption(const QString& caption) {
    FCaption->SetText(caption);
}

QString TKXButton::IconName() const {
    return FIcon ? FIcon->Icon() : QString();
}

} // namespace kx
