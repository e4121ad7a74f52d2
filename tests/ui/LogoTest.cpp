/*
 * Checks that the built-in logo is a usable square picture, and that the control paints a given
 * picture, or a plain fill without one, inside rounded corners by reading single pixels of a
 * rendering.
 */
#include "ui/kit/Logo.h"

#include "tests/support/WidgetTestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace kx;
using kx::test::RenderOnTransparent;

namespace {} // namespace

TEST(Logo, IsASquarePictureInTheResources) {
    const QImage logo = LogoImage();
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.width(), logo.height());
    EXPECT_GE(logo.width(), 264); // sharp at the splash's 132 on a double-density screen
    EXPECT_EQ(QImage(LogoResource).size(), logo.size());
}

TEST(Logo, ShowsThePictureInRoundedCornersOrThePlainFill) {
    struct Row {
        const char* Name;
        QImage Picture;
    };
    // Smaller than the logo's 40, so the picture must be scaled up to reach the pixels read at the
    // centre and the right edge.
    QImage navy(8, 8, QImage::Format_ARGB32);
    navy.fill(QColor(0x0E, 0x2A, 0x5C));
    const Row rows[] = {{"picture", navy}, {"no picture", QImage()}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TKXLogo* logo = CreateLogo(nullptr, 40, 10);
        logo->SetImage(row.Picture);
        const QImage shown = RenderOnTransparent(*logo);
        const QRgb expected = row.Picture.isNull() ? LogoFallback : 0xFF0E2A5C;
        EXPECT_EQ(shown.pixel(20, 20), expected);
        EXPECT_EQ(shown.pixel(39, 20), expected);
        EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0); // the corner is cut
        EXPECT_EQ(qAlpha(shown.pixel(39, 39)), 0);
        // Created without a parent, so the test has to free it.
        delete logo;
    }
}
