#pragma once
// The program's logo: a square picture in the resources, and the rounded box that shows it in the
// header, the splash, the welcome and the about page.

#include "ui/kit/Control.h"

#include <QImage>
#include <QString>

namespace kx {

// Where the logo lives in the program's resources.
extern const QString LogoResource;

// The logo picture, decoded once; a null image when the resource cannot be read or decoded.
QImage LogoImage();

// A rounded box showing the logo stretched to its size, or filled with LogoFallback when there is no
// picture. No border; takes no hits. Main thread only.
class TKXLogo : public TKXRectangle {
    Q_OBJECT
public:
    explicit TKXLogo(QWidget* parent = nullptr);
    // The picture shown; LogoImage() at first. A null image shows the fallback fill.
    void SetImage(const QImage& image);
    const QImage& Image() const { return FImage; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FImage;
};

// The fill in place of a logo that cannot be loaded.
inline constexpr QRgb LogoFallback = TKXTheme::Action;

// A logo box of side x side with the given corner radius, shown in parent.
TKXLogo* CreateLogo(QWidget* parent, double side, double radius);

} // namespace kx
