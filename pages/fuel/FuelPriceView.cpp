// The painted price of the fuel pages and the data-source logo.
#include "pages/fuel/FuelPrices.h"

#include "core/Lang.h"
#include "pages/fuel/FuelPricesLook.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace kx {

namespace {

// Shows the data-source logo scaled into its bounds; takes no hits.
class TKXLogoImage : public TKXControl {
public:
    explicit TKXLogoImage(QWidget* parent) : TKXControl(parent) { SetHitTest(false); }

protected:
    // The image is stretched to the control's bounds whatever their ratio; the proportions hold
    // only because SourceLogoImage sizes the control to match.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, width(), height()), FuelLogoImage());
    }
};

QImage DrawLogo() {
    QImage image(static_cast<int>(TFuelLook::LogoWidth), static_cast<int>(TFuelLook::LogoHeight),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this fill the corners outside the rounded
    // body would show noise.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(0, 0, image.width(), image.height());
    QPainterPath body;
    body.addRoundedRect(all, 28, 28);
    p.fillPath(body, QColor::fromRgba(TFuelLook::LogoBack));
    p.fillRect(QRectF(36, all.height() - 34, all.width() - 72, 12), QColor::fromRgba(TFuelLook::LogoStripe));
    QFont font = TKXTheme::Font(TFuelLook::LogoCaption);
    font.setPixelSize(86);
    p.setFont(font);
    p.setPen(QColor::fromRgba(TFuelLook::LogoText));
    // Cutting 30 from the bottom of the rectangle moves the centred caption up by 15, away from
    // the stripe that starts 34 above the lower edge.
    p.drawText(all.adjusted(0, 0, 0, -30), Qt::AlignCenter, QStringLiteral("MTS-K"));
    return image;
}

} // namespace

const QImage& FuelLogoImage() {
    // Drawn at the first call and kept until the program ends, so the reference stays valid. The
    // first call needs a running GUI application, because the drawing uses fonts.
    static const QImage logo = DrawLogo();
    return logo;
}

TKXControl* SourceLogoImage(QWidget* parent, double height) {
    auto* image = new TKXLogoImage(parent);
    image->SetSize(height * TFuelLook::LogoWidth / TFuelLook::LogoHeight, height);
    return image;
}

TKXPriceView::TKXPriceView(QWidget* parent) : TKXControl(parent), FColor(TFuelLook::Blue) {
    SetHitTest(false);
}

void TKXPriceView::Setup(Currency price, QRgb color, bool alignRight, double size) {
    // Only stores the values and asks for a repaint. The size scales the digits, not the control,
    // whose bounds the caller has to choose large enough.
    FPrice = price;
    FColor = color;
    FAlignRight = alignRight;
    FSize = size;
    update();
}

void TKXPriceView::paintEvent(QPaintEvent*) {
    RunGuarded(this, "price view", [&] {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(QColor::fromRgba(FColor));
        const double w = width(), h = height();
        const Qt::Alignment side = FAlignRight ? Qt::AlignRight : Qt::AlignLeft;
        // A price of zero or less counts as unknown and becomes a dash at 80 % of the digit size,
        // by the same rule as in PriceText.
        if (FPrice <= Currency()) {
            p.setFont(TKXTheme::Font(TFuelLook::PriceDigits(0.8 * FSize, FColor, true)));
            p.drawText(QRectF(0, 0, w, h), side | Qt::AlignVCenter, QStringLiteral("–"));
            return;
        }
        QString head, tail;
        SplitPriceDigits(FPrice, head, tail, CurrentFormatSettings());
        const TKXTextStyle headStyle = TFuelLook::PriceDigits(FSize, FColor, true);
        const TKXTextStyle tailStyle = TFuelLook::PriceDigits(0.6 * FSize, FColor, true);
        const TKXTextStyle euroStyle = TFuelLook::PriceDigits(0.5 * FSize, FColor, false);
        const QString euro = QStringLiteral("€");
        const double wH = TextWidth(head, headStyle), wT = TextWidth(tail, tailStyle);
        const double wE = TextWidth(euro, euroStyle);
        // Right alignment needs the total width before anything is drawn. With w = 100 and widths
        // 40, 10 and 12, x0 is 100 - 66 = 34; the euro sign then starts at 34 + 40 + 10 + 4 = 88
        // and ends at 100.
        const double x0 = FAlignRight ? w - (wH + wT + wE + 4) : 0;
        // The tail hangs from this line as raised digits: with h = 40 and size 30 it starts at 20
        // - 18.6 = 1.4, while the box of the euro sign starts at 17.
        const double mid = h / 2, top = mid - 0.62 * FSize;
        p.setFont(TKXTheme::Font(headStyle));
        // The 2 extra units leave room for rounding in the measured width.
        p.drawText(QRectF(x0, 0, wH + 2, h), Qt::AlignLeft | Qt::AlignVCenter, head);
        p.setFont(TKXTheme::Font(tailStyle));
        p.drawText(QRectF(x0 + wH + 1, top, wT + 2, 0.75 * FSize), Qt::AlignLeft | Qt::AlignTop, tail);
        p.setFont(TKXTheme::Font(euroStyle));
        p.drawText(QRectF(x0 + wH + wT + 4, mid - 0.1 * FSize, wE + 2, 0.6 * FSize),
                   Qt::AlignLeft | Qt::AlignVCenter, euro);
    });
}

} // namespace kx
