#pragma once
// The kit builders: the standard way pages build their content. Each builder creates one widget owned
// by and shown in the given parent, configures it in one call and returns it.

#include "ui/Control.h"
#include "ui/Layout.h"

#include <QRgb>
#include <QString>

namespace kx {

// Static builders only; never instantiated. Texts arrive translated (the kit never calls Tr).
// Main thread only.
class TKXKit {
public:
    TKXKit() = delete;

    // Wrapped text of that size and colour; bold, and in the display face when display is set.
    static TKXText* Text(QWidget* parent, const QString& text, double size, QRgb color, bool bold,
                         bool display);
    // A plain control of that height for horizontal arrangements by alignment.
    static TKXControl* Row(QWidget* parent, double height);
    // A text button 44 high: kind 0 orange (primary), 1 navy, 2 outlined; as wide as its caption
    // plus 36, and 26 more with a leading icon. A failure of onClick shows as an error toast of the
    // page the button is on.
    static TKXRectangle* Button(QWidget* parent, const QString& text, int kind, TKXNotifyEvent onClick,
                                const QString& icon);
    // The empty-state card: the icon in a pale circle, the title, an optional text and an optional
    // primary button with a plus sign (only when button is not empty).
    static TKXCard* Empty(QWidget* parent, const QString& icon, const QString& title, const QString& text,
                          const QString& button, TKXNotifyEvent onClick);
    // An empty control of that height.
    static TKXControl* Spacer(QWidget* parent, double height);
};

} // namespace kx
