#include "ui/KitBuilders.h"

#include "ui/Icons.h"
#include "ui/Page.h"
#include "ui/Routines.h"
#include "ui/Theme.h"

namespace kx {

namespace {

constexpr double KButtonExtra = 36;
constexpr double KButtonIconPad = 14;
constexpr double KButtonIconSize = 20;
constexpr double KButtonIconExtra = 26;

constexpr double KEmptyPadding = 24;
constexpr double KEmptyGap = 10;
constexpr double KEmptyCircle = 64;
constexpr double KEmptyGlyph = 30;

TKXControl* PlainLayout(QWidget* parent, double height) {
    auto* layout = new TKXControl(parent);
    layout->SetHeight(height);
    layout->SetParent(parent);
    return layout;
}

} // namespace

TKXText* TKXKit::Text(QWidget* parent, const QString& text, double size, QRgb color, bool bold,
                      bool display) {
    auto* label = new TKXText(parent);
    label->SetStyle(size, color, bold, display);
    label->SetText(text);
    label->SetParent(parent);
    return label;
}

TKXControl* TKXKit::Row(QWidget* parent, double height) {
    return PlainLayout(parent, height);
}

TKXControl* TKXKit::Spacer(QWidget* parent, double height) {
    return PlainLayout(parent, height);
}

TKXRectangle* TKXKit::Button(QWidget* parent, const QString& text, int kind, TKXNotifyEvent onClick,
                             const QString& icon) {
    TKXRectangle* button =
        TKXTheme::CreateButton(parent, parent, text, kind, PageHandler(std::move(onClick)));
    double width = TextWidth(text, TKXTheme::FontBody, true, false) + KButtonExtra;
    if (!icon.isEmpty()) {
        button->SetPadding(TKXMargins(KButtonIconPad, 0, 0, 0));
        TKXIcon* glyph =
            CreateIcon(parent, button, icon, kind == 1 ? TKXTheme::White : TKXTheme::Navy, KButtonIconSize);
        glyph->SetAlign(alLeft);
        width += KButtonIconExtra;
    }
    button->SetWidth(width);
    return button;
}

TKXCard* TKXKit::Empty(QWidget* parent, const QString& icon, const QString& title, const QString& text,
                       const QString& button, TKXNotifyEvent onClick) {
    auto* card = new TKXCard(parent);
    card->SetPadding(TKXMargins(KEmptyPadding));
    card->SetGap(KEmptyGap);
    card->SetParent(parent);

    TKXControl* iconRow = Row(card, KEmptyCircle);
    auto* circle = new TKXRectangle(parent);
    circle->SetSize(KEmptyCircle, KEmptyCircle);
    circle->SetRadius(KEmptyCircle / 2);
    circle->SetFill(TKXTheme::IceBlue);
    circle->SetStroke(0);
    circle->SetHitTest(false);
    circle->SetParent(iconRow);
    circle->SetAlign(alCenter);
    TKXIcon* glyph = CreateIcon(parent, circle, icon, TKXTheme::Blue, KEmptyGlyph);
    glyph->SetAlign(alCenter);

    TKXText* heading = Text(card, title, TKXTheme::FontEmptyTitle, TKXTheme::Navy, true, true);
    heading->SetHAlign(taCenter);
    if (!text.isEmpty()) {
        TKXText* body = Text(card, text, TKXTheme::FontBody, TKXTheme::Slate, false, false);
        body->SetHAlign(taCenter);
    }
    if (!button.isEmpty()) {
        TKXControl* buttonRow = Row(card, TKXTheme::ButtonHeight);
        Button(buttonRow, button, 0, std::move(onClick), QStringLiteral("plus"))->SetAlign(alCenter);
    }
    return card;
}

} // namespace kx
