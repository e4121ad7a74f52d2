/*
 * Checks the endless rotation that CreateSpinAnimation attaches to an icon, and SetSpinning, which
 * runs or halts it. Three tests read the animation's properties and the icon's RotationAngle
 * directly and move the animation by hand instead of waiting. The last one renders an icon at 0
 * and 180 degrees and compares the alpha of the pixels, so it covers the drawing and not the
 * animation.
 */
#include "ui/kit/Spin.h"

#include "tests/support/WidgetTestSupport.h"
#include "ui/kit/Icons.h"

#include <QImage>
#include <QPropertyAnimation>
#include <gtest/gtest.h>

using namespace kx;
using kx::test::RenderOnTransparent;

namespace {

// Pixels whose coverage differs clearly; a few may differ in the antialiasing of the edges.
int Differing(const QImage& a, const QImage& b) {
    // Both images need the same size: the loops follow a's bounds and read b at the same
    // coordinates.
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 60)
                ++count;
    return count;
}

} // namespace

TEST(Spin, IsAnEndlessTurnOwnedByTheControl) {
    for (const bool start : {true, false}) {
        SCOPED_TRACE(start);
        TKXIcon icon;
        QPropertyAnimation* spin = CreateSpinAnimation(&icon, start);
        EXPECT_EQ(spin->parent(), &icon);
        EXPECT_EQ(spin->targetObject(), &icon);
        EXPECT_EQ(spin->propertyName(), "RotationAngle");
        EXPECT_EQ(spin->startValue().toDouble(), 0.0);
        EXPECT_EQ(spin->endValue().toDouble(), 360.0);
        EXPECT_EQ(spin->duration(), 1400);
        EXPECT_EQ(spin->loopCount(), -1);
        EXPECT_EQ(spin->state() == QAbstractAnimation::Running, start);
    }
}

TEST(Spin, StopsUprightAndKeepsTurningWhenSwitchedOnAgain) {
    TKXIcon icon;
    QPropertyAnimation* spin = CreateSpinAnimation(&icon, true);
    // 700 of 1400 ms is half a turn, hence 180 degrees.
    spin->setCurrentTime(700);
    EXPECT_DOUBLE_EQ(icon.RotationAngle(), 180.0);

    SetSpinning(spin, true); // already running: not restarted
    EXPECT_EQ(spin->state(), QAbstractAnimation::Running);
    EXPECT_EQ(spin->currentTime(), 700);

    SetSpinning(spin, false);
    EXPECT_EQ(spin->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(icon.RotationAngle(), 0.0);

    icon.SetRotationAngle(33); // a stopped spin is not stopped again
    SetSpinning(spin, false);
    EXPECT_EQ(icon.RotationAngle(), 33.0);

    SetSpinning(spin, true);
    EXPECT_EQ(spin->state(), QAbstractAnimation::Running);
}

TEST(Spin, LeavesEverythingButAnAnimationAlone) {
    TKXIcon icon;
    icon.SetRotationAngle(45);
    // Neither null nor an object that is no animation may have an effect; a reset to 0 would show
    // against the 45 degrees.
    SetSpinning(nullptr, true);
    SetSpinning(&icon, false);
    SetSpinning(&icon, true);
    EXPECT_EQ(icon.RotationAngle(), 45.0);
}

TEST(Spin, IconTurnsAboutItsCentre) {
    TKXIcon icon;
    icon.SetSize(40, 40);
    icon.SetIcon("chevron_left");
    icon.SetColor(0xFF0E2A5C);
    const QImage upright = RenderOnTransparent(icon);
    icon.SetRotationAngle(180);
    const QImage turned = RenderOnTransparent(icon);
    EXPECT_GT(Differing(upright, turned), 20); // the chevron points the other way
    // Mirroring on both axes equals a half turn about the centre; any other pivot would shift the
    // chevron.
    EXPECT_LT(Differing(upright.mirrored(true, true), turned), 4);
}
