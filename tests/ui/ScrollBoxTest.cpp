#include "ui/kit/ScrollBox.h"

#include "tests/support/WidgetTestSupport.h"
#include "ui/kit/Layout.h"

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// A page-like frame: a scroll box filling it, a slim bar at the right and a body stack of a given height.
struct TScrollPage {
    TKXControl Page;
    TKXScrollBox* Box;
    TKXScrollBar* Bar;
    TKXStack* Body;
    TKXControl* Filler;

    explicit TScrollPage(double contentHeight, double height = 408) {
        Page.SetSize(312, height);
        Box = new TKXScrollBox(&Page);
        Box->SetAlign(alClient);
        Bar = TKXScrollBar::Attach(Box, &Page, 12);
        Body = new TKXStack(Box);
        Body->SetGap(0);
        Body->SetWidth(300);
        Filler = new TKXControl(Body);
        Filler->SetHeight(contentHeight);
    }
};

} // namespace

TEST(ScrollBox, BarSitsAtTheRightAndTheBoxTakesTheRest) {
    TScrollPage page(1632);
    EXPECT_EQ(page.Bar->Bounds(), QRectF(300, 0, 12, 408));
    EXPECT_EQ(page.Box->Bounds(), QRectF(0, 0, 300, 408));
    EXPECT_EQ(page.Body->parentWidget(), page.Box->Content());
    EXPECT_EQ(page.Box->ContentBounds().height(), 1632);
    EXPECT_EQ(page.Bar->parentWidget(), &page.Page);
}

TEST(ScrollBox, NoThumbWhenTheContentFits) {
    TScrollPage fits(408.4);
    EXPECT_FALSE(fits.Bar->ThumbRect());
    TScrollPage longer(1632);
    ASSERT_TRUE(longer.Bar->ThumbRect());
    EXPECT_EQ(longer.Bar->ThumbRect()->Rect, QRectF(3.5, 4, 5, 100));
    TScrollPage shortBar(1632, 39);
    EXPECT_FALSE(shortBar.Bar->ThumbRect());
}

TEST(ScrollBox, WheelScrollsSixtyPerNotchWithinTheContent) {
    TScrollPage page(1000, 400);
    // Qt hands a real wheel event from the content up to the box; a synthetic one is sent to it.
    EXPECT_TRUE(Wheel(page.Box, -120));
    EXPECT_EQ(page.Box->ViewportPosition().y(), 60);
    EXPECT_EQ(page.Body->mapTo(&page.Page, QPoint(0, 0)).y(), -60);
    EXPECT_TRUE(Wheel(page.Bar, -120)); // over the bar: the bar scrolls the box
    EXPECT_EQ(page.Box->ViewportPosition().y(), 120);
    for (int i = 0; i < 20; ++i)
        Wheel(page.Bar, -120);
    EXPECT_EQ(page.Box->ViewportPosition().y(), 600); // content end
    for (int i = 0; i < 20; ++i)
        Wheel(page.Box, 120);
    EXPECT_EQ(page.Box->ViewportPosition().y(), 0);

    TScrollPage fits(100, 400);
    EXPECT_FALSE(Wheel(fits.Box, -120)); // nothing to scroll: left to an outer box
}

TEST(ScrollBox, PressBesideTheThumbPagesAndDraggingFollowsThePointer) {
    TScrollPage page(1632);
    ClickAt(page.Bar, QPointF(6, 300)); // below the thumb
    EXPECT_DOUBLE_EQ(page.Box->ViewportPosition().y(), 0.9 * 408);
    ClickAt(page.Bar, QPointF(6, 5)); // above it
    EXPECT_EQ(page.Box->ViewportPosition().y(), 0);

    const QRectF thumb = page.Bar->ThumbRect()->Rect; // 100 long, travel 300
    MouseTo(page.Bar, QEvent::MouseButtonPress, QPointF(6, thumb.top() + 10));
    EXPECT_TRUE(page.Bar->Dragging());
    EXPECT_EQ(page.Bar->ThumbRect()->Rect.width(), 8);
    MouseTo(page.Bar, QEvent::MouseMove, QPointF(6, thumb.top() + 10 + 150));
    EXPECT_DOUBLE_EQ(page.Box->ViewportPosition().y(), (1632 - 408) * 0.5);
    MouseTo(page.Bar, QEvent::MouseMove, QPointF(6, 5000));
    EXPECT_EQ(page.Box->ViewportPosition().y(), 1632 - 408);
    MouseTo(page.Bar, QEvent::MouseButtonRelease, QPointF(6, 5000));
    EXPECT_FALSE(page.Bar->Dragging());
}

TEST(ScrollBox, ShorterContentPullsTheViewBack) {
    TScrollPage page(1000, 400);
    page.Bar->ScrollTo(550);
    EXPECT_EQ(page.Box->ViewportPosition().y(), 550);
    page.Filler->SetHeight(700); // the body shrinks; the view may now show at most 300 down
    EXPECT_EQ(page.Box->ContentBounds().height(), 700);
    EXPECT_EQ(page.Box->ViewportPosition().y(), 300);
    page.Bar->ScrollTo(-50);
    EXPECT_EQ(page.Box->ViewportPosition().y(), 0);
}
