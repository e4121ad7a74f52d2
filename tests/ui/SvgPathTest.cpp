/*
 * Feeds SVG path strings to ParseSvgPath and judges the resulting QPainterPath by its geometry:
 * bounding box, end point, length and points sampled along it. Arcs are compared with a small
 * tolerance, because QPainterPath stores them as cubic curves. The last two tests give it broken
 * and random strings, where the part read before the error is kept and the bounds must stay
 * finite.
 */
#include "ui/kit/SvgPath.h"

#include <QRandomGenerator>
#include <cmath>
#include <gtest/gtest.h>

using namespace kx;

namespace {

double Distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// The largest distance of sampled path points from a centre minus the radius (0 for a true circle).
double RadiusError(const QPainterPath& path, QPointF centre, double radius) {
    double worst = 0;
    for (int i = 0; i <= 100; ++i)
        worst = std::max(worst, std::abs(Distance(path.pointAtPercent(i / 100.0), centre) - radius));
    return worst;
}

void ExpectNear(QPointF got, QPointF want) {
    EXPECT_NEAR(got.x(), want.x(), 0.01);
    EXPECT_NEAR(got.y(), want.y(), 0.01);
}

} // namespace

TEST(SvgPath, ReadsAbsoluteRelativeAndAxisLines) {
    // The pen goes (2, 2), (10, 2), (10, 10), (2, 10) and back, which makes a square of side 8.
    const QPainterPath path = ParseSvgPath(u"M2 2 L10 2 l0 8 H2 Z");
    EXPECT_EQ(path.boundingRect(), QRectF(2, 2, 8, 8));
    EXPECT_TRUE(path.contains(QPointF(6, 6)));
}

TEST(SvgPath, RepeatsCommandsAndContinuesFromTheStartAfterClosing) {
    EXPECT_EQ(ParseSvgPath(u"M0 0 10 0 10 10").boundingRect(), QRectF(0, 0, 10, 10));
    // After z the relative move starts from the closed piece's start, not from the origin.
    const QPainterPath path = ParseSvgPath(u"M10 10 h5 v5 z m10 0 h2");
    // The second piece runs from x = 20 to 22, which widens the box from 5 to 12.
    EXPECT_EQ(path.boundingRect(), QRectF(10, 10, 12, 5));
    const QPainterPath lineAfterClose = ParseSvgPath(u"M10 10 h5 v5 z l0 -4");
    // The line goes from (10, 10) up to y = 6, so the box spans 6 to 15.
    EXPECT_EQ(lineAfterClose.boundingRect(), QRectF(10, 6, 5, 9));
}

TEST(SvgPath, ReadsPackedNumbersAndExponents) {
    // A minus sign or a second decimal point starts a new number: 1-2 is (1, -2) and .5.5 is (0.5,
    // 0.5).
    ExpectNear(ParseSvgPath(u"M1-2L.5.5").currentPosition(), QPointF(0.5, 0.5));
    EXPECT_EQ(ParseSvgPath(u"M1-2L.5.5").boundingRect(), QRectF(0.5, -2, 0.5, 2.5));
    ExpectNear(ParseSvgPath(u"M0,0 L1e1,2E-1").currentPosition(), QPointF(10, 0.2));
}

TEST(SvgPath, ArcsFollowTheCircleOnTheAskedSide) {
    struct TCase {
        const char* Name;
        const char16_t* Data;
        QPointF Centre;
        double Radius;
        // Tells the two half circles apart: both pass the radius check, and only the halfway point
        // shows which side the sweep flag chose.
        QPointF Middle;
    } cases[] = {
        {"half circle over the top", u"M2 12 A10 10 0 0 1 22 12", {12, 12}, 10, {12, 2}},
        {"half circle under", u"M2 12 A10 10 0 0 0 22 12", {12, 12}, 10, {12, 22}},
        {"too small radius grows", u"M0 0 A1 1 0 0 1 10 0", {5, 0}, 5, {5, -5}},
        {"packed flags", u"M0 0 a5 5 0 0110 0", {5, 0}, 5, {5, -5}},
    };
    // A radius of 1 cannot span the chord of 10, so it grows to 5. In the packed case 0110 reads
    // as the flags 0 and 1, followed by x = 10.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QPainterPath path = ParseSvgPath(c.Data);
        EXPECT_LT(RadiusError(path, c.Centre, c.Radius), 0.02);
        ExpectNear(path.pointAtPercent(0.5), c.Middle);
    }
}

TEST(SvgPath, LargeArcTakesTheLongWayRound) {
    const QPainterPath path = ParseSvgPath(u"M12 2 A10 10 0 1 1 2 12");
    EXPECT_NEAR(path.length(), 1.5 * M_PI * 10, 0.2); // three quarters, not one
    EXPECT_LT(RadiusError(path, QPointF(12, 12), 10), 0.02);
    ExpectNear(path.currentPosition(), QPointF(2, 12));
}

TEST(SvgPath, SmoothCurveMirrorsThePreviousControlPoint) {
    // The first curve ends at (10, 0) with its second control point at (10, 10), so S starts with
    // the mirrored point (10, -10).
    const QPainterPath path = ParseSvgPath(u"M0 0 C0 10 10 10 10 0 S20 -10 20 0");
    ExpectNear(path.currentPosition(), QPointF(20, 0));
    // A cubic with control points 10 below its ends reaches three quarters of that, 7.5.
    EXPECT_GT(path.boundingRect().bottom(), 7); // first hump goes down
    EXPECT_LT(path.boundingRect().top(), -7);   // the mirrored one goes up
}

TEST(SvgPath, StopsAtTheFirstThingItCannotRead) {
    // L5 lacks its y, so it is dropped along with all that follows, and the box keeps the height
    // 0.
    EXPECT_EQ(ParseSvgPath(u"M0 0 L10 0 L5 x L20 20").boundingRect(), QRectF(0, 0, 10, 0));
    EXPECT_TRUE(ParseSvgPath(u"").isEmpty());
    EXPECT_TRUE(ParseSvgPath(u"garbage").isEmpty());
    EXPECT_TRUE(ParseSvgPath(u"M0").isEmpty());
    EXPECT_EQ(ParseSvgPath(u"M0 0 A0 5 0 0 1 10 0").boundingRect(),
              QRectF(0, 0, 10, 0));                                                    // zero radius: a line
    EXPECT_EQ(ParseSvgPath(u"M0 0 L1 1 Q2 2 3 3").boundingRect(), QRectF(0, 0, 1, 1)); // unknown command
}

TEST(SvgPath, SurvivesRandomInput) {
    const QString alphabet = QStringLiteral("MmLlHhVvCcSsAaZz0123456789.-+eE ,");
    // The fixed seed yields the same strings in each run, so a failure can be repeated.
    QRandomGenerator random(42);
    for (int round = 0; round < 2000; ++round) {
        QString data;
        const int length = random.bounded(60);
        for (int i = 0; i < length; ++i)
            data += alphabet[random.bounded(alphabet.size())];
        const QPainterPath path = ParseSvgPath(data);
        const QRectF bounds = path.boundingRect();
        EXPECT_TRUE(std::isfinite(bounds.width()) && std::isfinite(bounds.height())) << data.toStdString();
    }
}
