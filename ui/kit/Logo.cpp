/*
 * Decodes the logo picture from the compiled-in resources and paints it through a rounded clip.
 * The box derives from a filled rectangle, so a null picture, at the start or set later, leaves
 * painting to the base class, which then shows the fallback fill set in the constructor.
 */
#include "ui/kit/Logo.h"

#include <QPainter>

// The picture is compiled into the static library; its resource registration has to be pulled in by
// name, outside any namespace.
static void InitImageResources() {
    Q_INIT_RESOURCE(Images);
}

namespace kx {

const QString LogoResource = QStringLiteral(":/images/LOGO_PNG");

QImage LogoImage() {
    // The lambda runs on the first call only, so a failed read is logged once and the null image
    // is kept.
    static const QImage logo = [] {
        InitImageResources();
        QImage image(LogoResource);
        if (image.isNull())
            qCWarning(lcKxUi) << "the logo picture could not be read";
        return image;
    }();
    return logo;
}

TKXLogo::TKXLogo(QWidget* parent) : TKXRectangle(parent), FImage(LogoImage()) {
    SetHitTest(false);
    SetStroke(0);
    SetFill(LogoFallback);
}

void TKXLogo::SetImage(const QImage& image) {
    FImage = image;
    update();
}

void TKXLogo::paintEvent(QPaintEvent* event) {
    if (FImage.isNull()) {
        TKXRectangle::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setOpacity(AbsoluteOpacity());
    // The clip does the rounding; drawImage stretches the picture over the whole rectangle,
    // corners included.
    painter.setClipPath(RoundedRectPath(LocalRect(), Corners()));
    painter.drawImage(LocalRect(), FImage);
}

TKXLogo* CreateLogo(QWidget* parent, double side, double radius) {
    auto* logo = new TKXLogo(parent);
    logo->SetSize(side, side);
    logo->SetRadius(radius);
    return logo;
}

} // namespace kx
