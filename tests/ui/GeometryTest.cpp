/*
 * Checks the layout, scrolling and drawing arithmetic with plain numbers and no widgets. Docking
 * takes a list of items and returns one rectangle for each. Stack and grid ask flow children for a
 * height, place them and go on from the height that Place returns, so the tests supply children
 * that record their rectangles. The scroll functions share one set of measures, and a thumb
 * position computed by one can be turned back into an offset by another.
 */
#include "ui/kit/Geometry.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

// A flow child of fixed height that records where it was put.
struct TFixedChild {
    double Height;
    TKXMargins Margins;
    // Keeps every placement in order, so a test can check the final rectangle and also how often
    // the child was placed.
    std::vector<QRectF> Placed;
};

// The callbacks refer to the elements of the given vector. It must outlive the result and must not
// grow while the result is in use.
std::vector<TKXFlowChild> Flow(std::vector<TFixedChild>& children, bool stretch = true) {
    std::vector<TKXFlowChild> flow;
    for (TFixedChild& child : children) {
        TKXFlowChild f;
        f.Margins = child.Margins;
        f.HeightAt = [&child](double) { return child.Height; };
        f.Place = [&child](const QRectF& r) {
            child.Placed.push_back(r);
            // Accepts the height offered. A child may return another one, and the layout then goes
            // on from that.
            return r.height();
        };
        f.Stretch = stretch;
        flow.push_back(f);
    }
    return flow;
}

} // namespace

TEST(Geometry, DocksEdgesKindByKindThenClientContentsAndCentre) {
    // Each item holds alignment, margins, current bounds and visibility. The order is mixed on
    // purpose: top and bottom items take their room first, then left and right, and the client
    // gets the rest.
    std::vector<TKXDockItem> items = {
        {alTop, TKXMargins(0, 5, 0, 5), QRectF(0, 0, 10, 30), true},
        {alTop, TKXMargins(), QRectF(0, 0, 10, 99), false}, // invisible: no room, bounds kept
        {alLeft, TKXMargins(), QRectF(0, 0, 40, 10), true}, // after all top and bottom ones
        {alBottom, TKXMargins(), QRectF(0, 0, 10, 20), true},
        {alRight, TKXMargins(), QRectF(0, 0, 50, 10), true}, // first right-aligned: outermost
        {alRight, TKXMargins(), QRectF(0, 0, 25, 10), true},
        {alClient, TKXMargins(), QRectF(), true},
        {alContents, TKXMargins(2), QRectF(), true},
        {alCenter, TKXMargins(), QRectF(0, 0, 20, 10), true},
        {alNone, TKXMargins(), QRectF(7, 8, 9, 10), true},
    };
    const std::vector<QRectF> r = DockItems(QSizeF(300, 200), TKXMargins(10), items);
    EXPECT_EQ(r[0], QRectF(10, 15, 280, 30));
    EXPECT_EQ(r[1], QRectF(0, 0, 10, 99));
    EXPECT_EQ(r[2], QRectF(10, 50, 40, 120));
    EXPECT_EQ(r[3], QRectF(10, 170, 280, 20));
    // The right edge of the padded area is 290: the first item starts at 290 - 50 = 240, the next
    // at 240 - 25 = 215.
    EXPECT_EQ(r[4], QRectF(240, 50, 50, 120));
    EXPECT_EQ(r[5], QRectF(215, 50, 25, 120));
    EXPECT_EQ(r[6], QRectF(50, 50, 165, 120));
    // alContents ignores padding and docked neighbours; only its own margin of 2 is taken off the
    // full 300 by 200.
    EXPECT_EQ(r[7], QRectF(2, 2, 296, 196));
    // Centred in the room left for the client: 50 + (165 - 20) / 2 = 122.5 and 50 + (120 - 10) / 2
    // = 105.
    EXPECT_EQ(r[8], QRectF(122.5, 105, 20, 10));
    EXPECT_EQ(r[9], QRectF(7, 8, 9, 10));
}

TEST(Geometry, DockNeverGivesNegativeSizes) {
    std::vector<TKXDockItem> items = {{alLeft, TKXMargins(), QRectF(0, 0, 80, 10), true},
                                      {alClient, TKXMargins(5), QRectF(), true}};
    const std::vector<QRectF> r = DockItems(QSizeF(50, 20), TKXMargins(), items);
    // The left item takes 80 of 50, so the rest would be negative and is raised to 0. The height
    // is unaffected: 20 less two margins of 5.
    EXPECT_EQ(r[1].width(), 0);
    EXPECT_EQ(r[1].height(), 10);
}

TEST(Geometry, StackAddsPaddingGapsAndMargins) {
    std::vector<TFixedChild> children = {{40, {}, {}}, {20, TKXMargins(4, 3, 6, 5), {}}, {60, {}, {}}};
    const double wanted = LayoutStack(300, TKXMargins(16), 12, Flow(children));
    EXPECT_EQ(wanted, 16 + 40 + 12 + 3 + 20 + 5 + 12 + 60 + 16);
    EXPECT_EQ(children[0].Placed.back(), QRectF(16, 16, 268, 40));
    // Its margins come on top of padding and gap: x = 16 + 4, y = 16 + 40 + 12 + 3 = 71, width 268
    // - 4 - 6 = 258.
    EXPECT_EQ(children[1].Placed.back(), QRectF(20, 71, 258, 20));
    EXPECT_EQ(children[2].Placed.back(), QRectF(16, 108, 268, 60));
    std::vector<TFixedChild> none;
    // An empty stack is as high as its top and bottom padding, 7 + 9, with no gap.
    EXPECT_EQ(LayoutStack(300, TKXMargins(16, 7, 16, 9), 12, Flow(none)), 16);
}

TEST(Geometry, StackGoesOnFromTheHeightAChildSettledOn) {
    TKXFlowChild stubborn;
    stubborn.HeightAt = [](double) { return 10.0; };
    stubborn.Place = [](const QRectF&) { return 33.0; }; // keeps a height of its own
    std::vector<TFixedChild> rest = {{5, {}, {}}};
    std::vector<TKXFlowChild> flow = {stubborn};
    flow.push_back(Flow(rest)[0]);
    // The 33 returned by Place counts, not the 10 announced by HeightAt. Otherwise the next child
    // would overlap this one.
    EXPECT_EQ(LayoutStack(100, TKXMargins(), 2, flow), 33 + 2 + 5);
    EXPECT_EQ(rest[0].Placed.back().top(), 35);
}

TEST(Geometry, GridColumnsFollowTheWidth) {
    // n columns of at least 200 need n * 200 + (n - 1) * 12, so two fit from 412 on. The result is
    // at least 1, even at width 0, and at most MaxCols.
    struct TCase {
        const char* Name;
        double Width;
        int MaxCols;
        int Columns;
    } cases[] = {
        {"wide", 1000, 4, 4},    {"exactly two", 412, 4, 2}, {"just under two", 411.9, 4, 1},
        {"narrow", 400, 4, 1},   {"tiny", 100, 4, 1},        {"capped", 2000, 3, 3},
        {"zero width", 0, 4, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(GridColumns(c.Width, 12, 200, c.MaxCols), c.Columns);
    }
}

TEST(Geometry, GridStretchesTilesToTheirRowAndKeepsCards) {
    std::vector<TFixedChild> tiles = {{92, {}, {}}};
    std::vector<TFixedChild> cards = {{140, {}, {}}};
    std::vector<TFixedChild> nexts = {{50, {}, {}}};
    std::vector<TKXFlowChild> flow;
    flow.push_back(Flow(tiles)[0]);
    flow.push_back(Flow(cards, false)[0]);
    flow.push_back(Flow(nexts)[0]);
    // The first row is as high as its highest child, 140. The tile follows that height, while the
    // card was built with Stretch off and keeps its own.
    const double wanted = LayoutGrid(400, TKXMargins(16), 12, 2, flow);
    const double cw = (400 - 32 - 12) / 2.0;
    EXPECT_EQ(tiles[0].Placed.back(), QRectF(16, 16, cw, 140)); // stretched to the card
    EXPECT_EQ(cards[0].Placed.size(), 1u);                      // a card is placed once, own height
    EXPECT_EQ(cards[0].Placed.back(), QRectF(16 + cw + 12, 16, cw, 140));
    EXPECT_EQ(nexts[0].Placed.back(), QRectF(16, 16 + 140 + 12, cw, 50));
    EXPECT_EQ(wanted, 16 + 140 + 12 + 50 + 16);
    std::vector<TKXFlowChild> empty;
    EXPECT_EQ(LayoutGrid(400, TKXMargins(16), 12, 2, empty), 32);
}

TEST(Geometry, HalfAPixelIsNoChange) {
    // The limit itself still counts as unchanged, so a difference must be greater than 0.5.
    EXPECT_FALSE(HeightChanged(10, 10.5));
    EXPECT_FALSE(HeightChanged(10, 9.5));
    EXPECT_TRUE(HeightChanged(10, 10.51));
}

TEST(Geometry, ThumbShowsOnlyWhenThereIsSomethingToScrollAndRoom) {
    struct TCase {
        const char* Name;
        double BarHeight, View, Content;
        bool Shown;
    } cases[] = {
        {"content as high as the view", 400, 400, 400, false},
        {"within half a pixel", 400, 400, 400.5, false},
        {"just more", 400, 400, 400.6, true},
        {"bar too short for a thumb", 39, 400, 2000, false},
        {"shortest bar with a thumb", 40, 400, 2000, true},
        {"no view", 400, 0, 2000, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ThumbGeometry(12, c.BarHeight, c.View, c.Content, 0, false).has_value(), c.Shown);
    }
}

TEST(Geometry, ThumbLengthPositionAndWidth) {
    // The track is 408 less 4 at each end, 400. The thumb is 100 long and can travel 300; offset
    // 600 of at most 1200 puts it at 4 + 150 = 154.
    const auto thumb = ThumbGeometry(12, 408, 400, 1600, 600, false);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->Rect, QRectF(3.5, 154, 5, 100)); // length 400 * 400 / 1600, half-way down
    EXPECT_EQ(thumb->Travel, 300);
    const auto wide = ThumbGeometry(12, 408, 400, 1600, 5000, true); // past the end: clamped
    ASSERT_TRUE(wide);
    // The last argument widens the thumb from 5 to 8, still centred in the bar of 12. At the end
    // it sits at 4 + 300.
    EXPECT_EQ(wide->Rect, QRectF(2, 304, 8, 100));
    const auto longContent = ThumbGeometry(12, 408, 400, 100000, 0, false);
    ASSERT_TRUE(longContent);
    // The proportional length would be 400 * 400 / 100000 = 1.6; the thumb never gets shorter than
    // 32.
    EXPECT_EQ(longContent->Rect.height(), 32);
}

TEST(Geometry, ScrollTargetsAndClamping) {
    // A wheel delta of 120 moves 60, and a negative delta scrolls down. Smaller deltas move in
    // proportion, so -60 gives 30.
    EXPECT_EQ(WheelScrollTarget(100, -120), 160);
    EXPECT_EQ(WheelScrollTarget(100, 120), 40);
    EXPECT_EQ(WheelScrollTarget(100, -60), 130);
    EXPECT_EQ(ClampScroll(-10, 400, 1000), 0);
    EXPECT_EQ(ClampScroll(700, 400, 1000), 600);
    // Content shorter than the view has no range to scroll, so the result is 0 and not negative.
    EXPECT_EQ(ClampScroll(50, 400, 300), 0);
    EXPECT_EQ(PageScrollTarget(100, 400, true), 460);
    // A page is 90 percent of the view, 360. The target may lie outside the range; limiting it is
    // the job of ClampScroll().
    EXPECT_EQ(PageScrollTarget(100, 400, false), -260);
    // The reverse of the thumb position above: (154 - 4) / 300 * 1200 = 600.
    EXPECT_EQ(DragScrollTarget(154, 0, 300, 400, 1600), 600);
}

TEST(Geometry, FitCentresTheDrawingOnTheShorterSide) {
    const TKXFit fit = FitSquare(40, 20, 24);
    EXPECT_DOUBLE_EQ(fit.Scale, 20.0 / 24);
    // The shorter side, 20, sets the scale, and the 20 left over in width is split evenly.
    EXPECT_DOUBLE_EQ(fit.Dx, 10);
    EXPECT_DOUBLE_EQ(fit.Dy, 0);
}

TEST(Geometry, RoundedRectHasItsOwnRadiusPerCornerLimitedToHalfTheSide) {
    // The radii run clockwise from the top left: top left, top right, bottom right, bottom left.
    const QPainterPath path = RoundedRectPath(QRectF(0, 0, 100, 50), TKXCornerRadii(10, 0, 0, 20));
    EXPECT_FALSE(path.contains(QPointF(1, 1)));  // rounded top left
    EXPECT_TRUE(path.contains(QPointF(99, 1)));  // square top right
    EXPECT_TRUE(path.contains(QPointF(99, 49))); // square bottom right
    EXPECT_FALSE(path.contains(QPointF(3, 47))); // bigger bottom left
    // A radius of 100 is cut to 25, half the shorter side, which gives round ends and does not
    // push the outline beyond the rectangle.
    const QPainterPath pill = RoundedRectPath(QRectF(0, 0, 100, 50), TKXCornerRadii(100));
    EXPECT_EQ(pill.boundingRect(), QRectF(0, 0, 100, 50));
    EXPECT_TRUE(pill.contains(QPointF(50, 1)));
    EXPECT_FALSE(pill.contains(QPointF(4, 4)));
}

TEST(Geometry, SnappingRoundsEdgesSoNeighboursMeet) {
    EXPECT_EQ(SnapToPixels(QRectF(10.4, 0.5, 20.3, 9.6)), QRect(10, 1, 21, 9));
    const QRect left = SnapToPixels(QRectF(0, 0, 10.5, 5));
    const QRect right = SnapToPixels(QRectF(10.5, 0, 10.5, 5));
    // Both sides round the shared edge 10.5 to 11, so there is neither gap nor overlap.
    // QRect::right() is the last pixel inside, hence the + 1.
    EXPECT_EQ(left.right() + 1, right.left());
}
