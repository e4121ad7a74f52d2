#pragma once
// The stock button: a rounded body in one of the theme's button styles with its centred caption and
// an optional leading icon.

#include "ui/kit/Control.h"
#include "ui/kit/Theme.h"

#include <QString>

namespace kx {

class TKXIcon;

// A button that owns its caption and its icon as child controls. It is as high as its metrics say
// and as wide as its caption plus the room the metrics give it (and its icon); the icon takes the
// caption's colour. Clicks are attached with OnClick. Main thread only.
class TKXButton : public TKXRectangle {
    Q_OBJECT
public:
    // icon: a name of the icon table, or empty for a caption only.
    TKXButton(QWidget* parent, const QString& caption, const TKXButtonStyle& style, const QString& icon = {},
              const TKXButtonMetrics& metrics = TKXTheme::KitButton);

    QString Caption() const;
    // Changes the caption; the width stays as it is.
    void SetCaption(const QString& caption);
    const TKXButtonStyle& Style() const { return FStyle; }
    // The icon's name; empty without one.
    QString IconName() const;
    // The caption and icon controls (the icon is nullptr without one).
    TKXLabel* CaptionLabel() const { return FCaption; }
    TKXIcon* IconControl() const { return FIcon; }

private:
    TKXButtonStyle FStyle;
    TKXLabel* FCaption;
    TKXIcon* FIcon = nullptr;
};

} // namespace kx
