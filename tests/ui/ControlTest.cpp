/*
 * Checks how a TKXControl places its aligned children, hands on clicks and opacity, and owns the
 * controls below it. Most tests build a small tree, change one thing and compare Bounds() with
 * rectangles worked out by hand. Changes of size, visibility or parent place the neighbours again
 * on their own, while a changed child order is followed by an explicit Realign(). BeginUpdate()
 * and EndUpdate() hold the placing back until the tree is complete.
 */
#include "ui/kit/Control.h"

#include "core/Errors.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/kit/Routines.h"
#include "ui/kit/ScrollBox.h"

#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// The new control belongs to the parent, so tests never delete it unless they detach it first. For
// an aligned child only one of w and h may matter: alTop keeps h and takes its width from the
// parent, which is why callers pass 0 for the other.
TKXControl* Child(TKXControl& parent, TKXAlign align, double w, double h, TKXMargins margins = TKXMargins()) {
    auto* child = new TKXControl(&parent);
    child->SetSize(w, h);
    child->SetAlign(align);
    child->SetMargins(margins);
    return child;
}

} // namespace

TEST(Control, ParentDocksAlignedChildrenInChildOrder) {
    TKXControl parent;
    parent.SetPadding(TKXMargins(10));
    parent.SetSize(300, 200);
    TKXControl* header = Child(parent, alTop, 0, 30, TKXMargins(0, 5, 0, 5));
    TKXControl* chevron = Child(parent, alRight, 18, 0);
    TKXControl* value = Child(parent, alRight, 110, 0);
    TKXControl* middle = Child(parent, alClient, 0, 0);
    EXPECT_EQ(header->Bounds(), QRectF(10, 15, 280, 30));
    // The padded area ends at x = 290, so 290 - 18 = 272. The header takes 5 + 30 + 5 from y = 10,
    // which leaves y = 50 to 190, a height of 140.
    EXPECT_EQ(chevron->Bounds(), QRectF(272, 50, 18, 140)); // created first: outermost
    EXPECT_EQ(value->Bounds(), QRectF(162, 50, 110, 140));  // sits left of it
    EXPECT_EQ(middle->Bounds(), QRectF(10, 50, 152, 140));

    parent.SetWidth(400); // a resize places them again
    EXPECT_EQ(chevron->Bounds().left(), 372);
    // 400 less 2 * 10 padding, 18 for the chevron and 110 for the value leaves 252.
    EXPECT_EQ(middle->Bounds().width(), 252);
    chevron->lower(); // moving a child to the front of the order makes it outermost
    parent.Realign();
    EXPECT_EQ(chevron->Bounds().left(), 372);
    value->lower();
    parent.Realign();
    // The value now comes first among the right-aligned children and takes the edge: 390 - 110 =
    // 280.
    EXPECT_EQ(value->Bounds().left(), 280);
}

TEST(Control, HiddenChildrenTakeNoRoomAndShowingThemRealigns) {
    TKXControl parent;
    parent.SetSize(100, 100);
    TKXControl* top = Child(parent, alTop, 0, 30);
    TKXControl* rest = Child(parent, alClient, 0, 0);
    top->SetVisible(false);
    EXPECT_EQ(rest->Bounds(), QRectF(0, 0, 100, 100));
    top->SetVisible(true);
    EXPECT_EQ(rest->Bounds(), QRectF(0, 30, 100, 70));
    top->SetHeight(40); // an aligned child's new size moves its neighbours
    EXPECT_EQ(rest->Bounds(), QRectF(0, 40, 100, 60));
}

TEST(Control, PlainWidgetsDockThroughSetDock) {
    TKXControl box;
    box.SetPadding(TKXMargins(10, 1, 10, 1));
    box.SetSize(200, 46);
    Child(box, alRight, 40, 0);
    auto* edit = new QLineEdit(&box);
    SetDock(edit, alClient);
    // The width is 200 - 10 - 10 - 40 = 140 and the height 46 - 1 - 1 = 44.
    EXPECT_EQ(edit->geometry(), QRect(10, 1, 140, 44));
    edit->hide();
    EXPECT_FALSE(IsShownChild(edit));
}

TEST(Control, KeepsFloatBoundsAndRoundsOnlyForQt) {
    TKXControl parent;
    parent.SetSize(100, 100);
    // Declared after the parent, so it is destroyed first and leaves the parent's child list
    // before the parent frees its children.
    TKXControl control(&parent);
    control.SetBounds(10.4, 0.5, 20.3, 9.6);
    EXPECT_EQ(control.Bounds(), QRectF(10.4, 0.5, 20.3, 9.6));
    // The edges are rounded, not the size: left 10.4 to 10, right 30.7 to 31, top 0.5 to 1, bottom
    // 10.1 to 10. That gives 21 by 9 pixels.
    EXPECT_EQ(control.geometry(), QRect(10, 1, 21, 9));
    // Negative positions are kept, negative sizes become 0.
    control.SetBounds(-5, -5, -3, -2);
    EXPECT_EQ(control.Bounds(), QRectF(-5, -5, 0, 0));
}

TEST(Control, TheParentAloneFreesItsControls) {
    TKXControl other;
    auto* parent = new TKXControl;
    // QPointer turns null when its object is destroyed, so the test can ask afterwards who was
    // freed.
    QPointer<TKXControl> child = new TKXControl(parent);
    QPointer<TKXControl> moved = new TKXControl(parent);
    EXPECT_TRUE(child->isVisibleTo(parent)); // shown in its parent from the start
    moved->SetParent(&other);                // the new parent owns it now
    delete parent;
    EXPECT_TRUE(child.isNull());
    ASSERT_FALSE(moved.isNull());
    EXPECT_EQ(moved->parentWidget(), &other);
}

TEST(Control, ChildrenOfAScrollBoxLandInItsContent) {
    TKXScrollBox box;
    auto* child = new TKXControl(&box);
    EXPECT_EQ(child->parentWidget(), box.Content());
}

TEST(Control, ClicksReachHitTestableControlsAndPassThroughOthers) {
    TKXControl row;
    row.SetSize(200, 60);
    row.SetHitTest(true);
    int rowClicks = 0;
    QObject* sender = nullptr;
    OnClick(&row, &row, [&](QObject* s) {
        ++rowClicks;
        sender = s;
    });
    auto* label = new TKXControl(&row); // takes no hits: the row gets the click
    label->SetBounds(10, 10, 100, 20);
    ClickCentre(label);
    EXPECT_EQ(rowClicks, 1);
    EXPECT_EQ(sender, &row);

    ClickAt(&row, QPointF(10, 10), QPointF(250, 10)); // released outside: no click
    EXPECT_EQ(rowClicks, 1);

    // A second OnClick adds a handler and does not replace the first, so the count below still
    // rises to 2 although this one throws.
    OnClick(&row, &row, [](QObject*) { throw EKXError("Fehler im Klick"); });
    ClickCentre(&row); // logged, not thrown into Qt
    EXPECT_EQ(rowClicks, 2);
}

TEST(Control, UpdatesArePlacedOnceAtTheEnd) {
    TKXControl parent;
    parent.SetSize(100, 100);
    parent.BeginUpdate();
    TKXControl* top = Child(parent, alTop, 0, 30);
    TKXControl* rest = Child(parent, alClient, 0, 0);
    // The child has its size and alignment by now, but keeps empty bounds until EndUpdate() does
    // the placing.
    EXPECT_EQ(rest->Bounds(), QRectF(0, 0, 0, 0));
    parent.EndUpdate();
    EXPECT_EQ(top->Bounds(), QRectF(0, 0, 100, 30));
    EXPECT_EQ(rest->Bounds(), QRectF(0, 30, 100, 70));
}

TEST(Control, OpacityMultipliesDownTheTree) {
    TKXControl outer;
    outer.SetOpacity(0.5);
    auto* inner = new TKXControl(&outer);
    inner->SetOpacity(0.5);
    EXPECT_DOUBLE_EQ(inner->AbsoluteOpacity(), 0.25);
    // Opacity is limited to 1, so 7 is stored as 1.
    inner->SetOpacity(7);
    EXPECT_DOUBLE_EQ(inner->Opacity(), 1);
}

TEST(Control, DetachingHidesAndRealignsTheOldParent) {
    TKXControl parent;
    parent.SetSize(100, 100);
    TKXControl* top = Child(parent, alTop, 0, 30);
    TKXControl* rest = Child(parent, alClient, 0, 0);
    top->SetParent(nullptr);
    EXPECT_EQ(rest->Bounds(), QRectF(0, 0, 100, 100));
    EXPECT_FALSE(top->isVisible());
    // Without a parent nobody else frees the control, so the test has to.
    delete top;
}
