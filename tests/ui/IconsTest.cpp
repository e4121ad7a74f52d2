/*
 * Checks the icon table and the control that draws from it. The table tests look names up and
 * parse the path text into outlines. The control tests set a size, colour and name, render the
 * widget offscreen into a transparent image and probe single pixels, so coverage can be read from
 * the alpha value. No window has to be shown for this.
 */
#include "ui/kit/Icons.h"

#include "ui/kit/SvgPath.h"

#include <QImage>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// Starts from a fully transparent image, so whatever alpha is found afterwards was painted by the
// icon.
QImage Render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // no window background
    return image;
}

// Stops at the first pixel with any alpha; faint antialiased edges count as drawn too.
bool Blank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

} // namespace

TEST(Icons, TableHasSixtyNineDrawingsInsideTheBox) {
    const QStringList names = IconNames();
    EXPECT_EQ(names.size(), 69);
    // The set drops duplicates, so an equal count proves that no name occurs twice.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 69);
    EXPECT_EQ(names.first(), "alert");
    EXPECT_EQ(names.last(), "wrench");
    // With a stroke of 2 nothing may come closer than 1 unit to the edge, or it gets cut off.
    const QRectF safe(1, 1, 22, 22);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(name, name.toLower());
        const QPainterPath path = ParseSvgPath(IconPath(name));
        ASSERT_FALSE(path.isEmpty());
        const QRectF bounds = path.boundingRect();
        // The 0.01 allows for rounding in outlines that touch the limit exactly.
        EXPECT_TRUE(safe.adjusted(-0.01, -0.01, 0.01, 0.01).contains(bounds))
            << bounds.x() << "," << bounds.y() << " " << bounds.width() << "x" << bounds.height();
    }
}

TEST(Icons, NamesIgnoreCaseAndTheFillSuffix) {
    const QString fuel = IconPath("fuel");
    ASSERT_FALSE(fuel.isEmpty());
    EXPECT_EQ(IconPath("Fuel"), fuel);
    EXPECT_EQ(IconPath("FUEL"), fuel);
    EXPECT_EQ(IconPath("star_FILL"), IconPath("star"));
    EXPECT_EQ(IconPath("Star_Fill"), IconPath("star"));
    EXPECT_TRUE(IsFilledIconName("star_FILL"));
    EXPECT_FALSE(IsFilledIconName("star"));
    // Only ASCII letters fold: the Kelvin sign and the long s are not "k" and "s".
    EXPECT_TRUE(IconPath(QString::fromUtf8("\u212Aey")).isEmpty());
    EXPECT_TRUE(IconPath(QString::fromUtf8("\u017Ftar_fill")).isEmpty());
    EXPECT_TRUE(IconPath("nope").isEmpty());
    EXPECT_TRUE(IconPath("").isEmpty());
    // Nothing is left once the suffix is taken off, so this counts as an empty name.
    EXPECT_TRUE(IconPath("_fill").isEmpty());
}

TEST(Icons, NewIconIsSmallBlackAndTransparentToClicks) {
    TKXIcon icon;
    EXPECT_EQ(icon.Bounds().size(), QSizeF(22, 22));
    EXPECT_EQ(icon.Color(), 0xFF000000);
    EXPECT_EQ(icon.Stroke(), 2);
    EXPECT_FALSE(icon.HitTest());
    EXPECT_TRUE(icon.Path().isEmpty());
    TKXControl parent;
    TKXIcon* made = CreateIcon(&parent, "check", 0xFF1D4489, 18);
    EXPECT_EQ(made->parentWidget(), &parent);
    EXPECT_EQ(made->Bounds().size(), QSizeF(18, 18));
    EXPECT_EQ(made->Color(), 0xFF1D4489);
    EXPECT_EQ(made->Icon(), "check");
    EXPECT_FALSE(made->Path().isEmpty());
}

// The drawing takes a square as wide as the shorter side: 20 units in a 40 by 20 control, centred
// from x = 10 to 30. The 24-unit box is scaled by 20/24, so the cross's corner at 5 lands at about
// x = 14.2 and y = 4.2, and pixel (15, 5) lies on its stroke.
TEST(Icons, DrawingIsScaledToTheShorterSideAndCentred) {
    TKXIcon icon;
    icon.SetSize(40, 20);
    icon.SetColor(0xFFFF0000);
    icon.SetIcon("close");
    const QImage image = Render(icon);
    EXPECT_EQ(image.pixel(20, 10), 0xFFFF0000); // the crossing, in the middle
    EXPECT_EQ(qAlpha(image.pixel(6, 10)), 0);   // left of the 20-unit square
    EXPECT_EQ(qAlpha(image.pixel(34, 10)), 0);  // right of it
    EXPECT_GT(qAlpha(image.pixel(15, 5)), 0);   // the cross starts at 10 + 5 * 20 / 24
}

TEST(Icons, FillSuffixFillsAndUnknownNamesDrawNothing) {
    TKXIcon icon;
    icon.SetSize(48, 48);
    icon.SetColor(0xFF0E2A5C);
    icon.SetIcon("star");
    // At 48 units the scale is 2, so this pixel is (12, 13) in the icon's box, inside the star and
    // away from its outline.
    EXPECT_EQ(qAlpha(Render(icon).pixel(24, 26)), 0); // outline only
    icon.SetIcon("STAR_fill");
    EXPECT_EQ(Render(icon).pixel(24, 26), 0xFF0E2A5C);
    // Set on an icon that has just drawn a filled star, so it also shows that an unknown name
    // clears the old path.
    icon.SetIcon("no_such_icon");
    EXPECT_TRUE(icon.Path().isEmpty());
    EXPECT_TRUE(Blank(Render(icon)));
    icon.SetIcon("");
    EXPECT_TRUE(Blank(Render(icon)));
}
