/*
 * Creates widgets in a given parent, sets them up and returns them for further changes such as
 * alignment. The parent owns them as usual in Qt, so callers do not delete them. Empty is put
 * together from the smaller builders Row, Text and Button.
 */
#include "ui/KitBuilders.h"

#include "ui/Icons.h"
#include "ui/Routines.h"

namespace kx {

namespace {

TKXControl* PlainLayout(QWidget* parent, double height) {
    auto* layout = new TKXControl(parent);
    layout->SetHeight(height);
    return layout;
}

} // namespace

TKXText* TKXKit::Text(QWidget* parent, const QString& text, const TKXTextStyle& style) {
    auto* label = new TKXText(parent);
    label->SetStyle(style);
    label->SetText(text);
    return label;
}

TKXControl* TKXKit::Row(QWidget* parent, double height) {
    return PlainLayout(parent, height);
}

TKXControl* TKXKit::Spacer(QWidget* parent, double height) {
    return PlainLayout(parent, height);
}

TKXButton* TKXKit::Button(QWidget* parent, const QString& text, const TKXButtonStyle& style,
                          TKXNotifyEvent onClick, const QString& icon) {
    auto* button = new TKXButton(parent, text, style, icon);
    OnClick(button, button, std::move(onClick));
    return button;
}

TKXCard* TKXKit::Empty(QWidget* parent, const QString& icon, const QString& title, const QString& text,
                       const QString& button, TKXNotifyEvent onClick) {
    const TKXEmptyMetrics& metrics = TKXTheme::Empty;
    auto* card = new TKXCard(parent);
    card->SetPadding(TKXMargins(metrics.Padding));
    card->SetGap(metrics.Gap);

    // The row is as high as the circle and gives it a space of its own to be centred in.
    TKXControl* iconRow = Row(card, metrics.Circle);
    auto* circle = new TKXRectangle(iconRow);
    circle->SetSize(metrics.Circle, metrics.Circle);
    // Half the side as radius turns the square into a circle: a side of 64 would need 32.
    circle->SetRadius(metrics.Circle / 2);
    circle->SetFill(TKXTheme::AccentPale);
    circle->SetStroke(0);
    circle->SetHitTest(false);
    circle->SetAlign(alCenter);
    CreateIcon(circle, icon, TKXTheme::Accent, metrics.Glyph)->SetAlign(alCenter);

    Text(card, title, TKXTheme::EmptyTitle)->SetHAlign(taCenter);
    // An empty text creates no label at all, rather than a blank one that takes up room in the
    // card.
    if (!text.isEmpty())
        Text(card, text, TKXTheme::BodyMuted)->SetHAlign(taCenter);
    // Without a caption there is no button, and onClick is dropped unused.
    if (!button.isEmpty()) {
        TKXControl* buttonRow = Row(card, TKXTheme::ButtonHeight);
        Button(buttonRow, button, TKXTheme::PrimaryButton, std::move(onClick), QStringLiteral("plus"))
            ->SetAlign(alCenter);
    }
    return card;
}

} // namespace kx
