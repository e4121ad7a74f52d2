#pragma once
// The kit builders: the standard way pages build their content. Each builder creates one widget in
// the given parent, configures it in one call and returns it.

#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/Layout.h"
#include "ui/Theme.h"

#include <QString>

namespace kx {

// Static builders only; never instantiated. Texts arrive translated (the kit never calls Tr).
// Main thread only.
class TKXKit {
public:
    TKXKit() = delete;

    // Wrapped text in a style of the theme.
    static TKXText* Text(QWidget* parent, const QString& text, const TKXTextStyle& style);
    // A plain control of that height for horizontal arrangements by alignment.
    static TKXControl* Row(QWidget* parent, double height);
    // A stock button in a style of the theme, with an optional leading icon, as wide as its caption
    // needs. onClick runs while the button lives; its failure shows as an error toast of the shell
    // the button belongs to.
    static TKXButton* Button(QWidget* parent, const QString& text, const TKXButtonStyle& style,
                             TKXNotifyEvent onClick, const QString& icon = {});
    // The empty-state card: the icon in a pale circle, the title, an optional text and an optional
    // primary button with a plus sign (only when button is not empty).
    static TKXCard* Empty(QWidget* parent, const QString& icon, const QString& title, const QString& text,
                          const QString& button, TKXNotifyEvent onClick);
    // An empty control of that height.
    static TKXControl* Spacer(QWidget* parent, double height);
};

} // namespace kx
