/*
 * Checks how the layout containers place their children and take their own size from them. Each
 * test builds a container without a window, gives it a width, adds children and reads bounds and
 * heights straight back, so a change must reach the parent within the same call. Width passes down
 * from container to child while height passes back up, also through nested containers. Only
 * deferred freeing needs the event queue to run. Expected text heights come from the text's own
 * measurement, so they hold for whatever font is loaded.
 */
#include "ui/kit/Layout.h"

#include "tests/support/WidgetTestSupport.h"
#include "ui/kit/Routines.h"
#include "ui/kit/ScrollBox.h"
#include "ui/kit/Theme.h"

#include <QFontMetricsF>
#include <QPointer>
#include <cmath>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// The parent owns the block. Its height is set after it has joined the parent, so a container must
// lay out again on a child's resize; the width is left to the container.
TKXControl* Block(QWidget* parent, double height) {
    auto* block = new TKXControl(parent);
    block->SetHeight(height);
    return block;
}

TKXText* Text(QWidget* parent, const QString& text) {
    auto* t = new TKXText(parent);
    t->SetText(text);
    return t;
}

// Long enough to wrap at a width of 120; two copies joined wrap at 568 as well.
const QString KLongText = QStringLiteral(
    "Die Hauptuntersuchung ist in drei Wochen fällig. Bitte rechtzeitig einen Termin bei der Prüfstelle "
    "vereinbaren und die Unterlagen bereitlegen.");

} // namespace

TEST(Layout, StackTakesPaddingGapsAndVisibleChildren) {
    TKXStack stack;
    // 10 is the height before anything is set. A stack laid out without children has just its
    // padding instead, as the test of Clear shows with 7 + 9.
    EXPECT_EQ(stack.Height(), 10);
    EXPECT_EQ(stack.Gap(), 12);
    EXPECT_FALSE(stack.HitTest());
    stack.SetPadding(TKXMargins(16));
    stack.SetWidth(300);
    TKXControl* a = Block(&stack, 40);
    TKXControl* b = Block(&stack, 20);
    TKXControl* c = Block(&stack, 60);
    TKXControl* hidden = Block(&stack, 500);
    hidden->SetVisible(false);
    // The sum is 176: the hidden block adds neither its 500 nor a gap. Children get the width
    // inside the padding, 300 - 2 * 16 = 268.
    EXPECT_EQ(stack.Height(), 16 + 40 + 12 + 20 + 12 + 60 + 16);
    EXPECT_EQ(a->Bounds(), QRectF(16, 16, 268, 40));
    EXPECT_EQ(b->Bounds().top(), 68);
    EXPECT_EQ(c->Bounds().top(), 100);

    b->SetVisible(false); // hiding closes the gap at once
    EXPECT_EQ(stack.Height(), 176 - 20 - 12);
    EXPECT_EQ(c->Bounds().top(), 68);
    stack.SetGap(0);
    // b is still hidden, so two blocks remain: 132.
    EXPECT_EQ(stack.Height(), 16 + 40 + 60 + 16);
}

TEST(Layout, AlignedChildrenAreLeftToDocking) {
    TKXStack stack;
    stack.SetPadding(TKXMargins(16));
    stack.SetWidth(300);
    auto* pinned = new TKXControl(&stack);
    pinned->SetHeight(30);
    pinned->SetAlign(alTop);
    TKXControl* flow = Block(&stack, 40);
    EXPECT_EQ(flow->Bounds().top(), 16); // the flow ignores the docked child
    EXPECT_EQ(pinned->Bounds(), QRectF(16, 16, 268, 30));
    // The docked 30 is not counted in the height, and both children start at 16, so they overlap.
    EXPECT_EQ(stack.Height(), 16 + 40 + 16);
}

TEST(Layout, ClearDetachesAtOnceAndFreesLater) {
    TKXStack stack;
    stack.SetPadding(TKXMargins(5, 7, 5, 9));
    stack.SetWidth(200);
    // A QPointer turns null when its object is destroyed, which shows the moment of freeing.
    QPointer<TKXControl> first = Block(&stack, 40);
    QPointer<TKXControl> second = Block(&stack, 40);
    stack.Clear();
    // Only the top and bottom padding remain, 7 + 9.
    EXPECT_EQ(stack.Height(), 16);
    EXPECT_TRUE(stack.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
    EXPECT_FALSE(first.isNull());
    FlushEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

TEST(Layout, CardDefaultsAndGrowthThroughNestedContainers) {
    TKXTheme::LoadFonts();
    TKXStack body;
    body.SetWidth(600);
    auto* card = new TKXCard(&body);
    EXPECT_EQ(card->Padding(), TKXMargins(16));
    EXPECT_EQ(card->Gap(), 10);
    EXPECT_EQ(card->FillColor(), TKXTheme::Surface);
    EXPECT_EQ(card->StrokeColor(), TKXTheme::Border);
    EXPECT_EQ(card->Radius(), 16);
    TKXText* text = Text(card, "Kurz");
    const double oneLine = card->Height();
    // 568 is the body's 600 less the card's padding of 16 on both sides.
    EXPECT_EQ(oneLine, 16 + text->HeightForWidth(568) + 16);
    EXPECT_EQ(body.Height(), oneLine);

    text->SetText(KLongText + " " + KLongText); // wraps: card and body grow with it
    EXPECT_GT(card->Height(), oneLine);
    EXPECT_EQ(card->Height(), 16 + text->HeightForWidth(568) + 16);
    EXPECT_EQ(body.Height(), card->Height());
    body.SetWidth(250); // narrower: more lines
    EXPECT_EQ(text->Width(), 250 - 32);
    EXPECT_EQ(card->Height(), 16 + text->HeightForWidth(218) + 16);
}

TEST(Layout, GridColumnsAndStretchedTiles) {
    TKXGrid grid;
    EXPECT_EQ(grid.Height(), 10);
    EXPECT_EQ(grid.Gap(), 12);
    EXPECT_EQ(grid.MinColWidth(), 200);
    EXPECT_EQ(grid.MaxCols(), 4);
    // Four columns of 200 with three gaps of 12 take 836 and fit into 1000. Two need 412, so 400
    // holds one, and a width below the minimum still gives one column.
    grid.SetWidth(1000);
    EXPECT_EQ(grid.Columns(), 4);
    grid.SetWidth(400);
    EXPECT_EQ(grid.Columns(), 1);
    grid.SetWidth(100);
    EXPECT_EQ(grid.Columns(), 1);

    grid.SetMaxCols(2);
    grid.SetPadding(TKXMargins(8));
    grid.SetWidth(600);
    TKXControl* tile = Block(&grid, 92);
    auto* card = new TKXCard(&grid);
    Block(card, 108); // 16 + 108 + 16 = 140
    EXPECT_EQ(card->Height(), 140);
    // Tiles in a row take the height of the tallest: the 92 set on this one gives way to the
    // card's 140.
    EXPECT_EQ(tile->Height(), 140);
    EXPECT_EQ(tile->Width(), (600 - 16 - 12) / 2.0);
    // Each column is 286 wide, so the second starts at 8 + 286 + 12 = 306.
    EXPECT_EQ(card->X(), 8 + tile->Width() + 12);
    EXPECT_EQ(grid.Height(), 8 + 140 + 8);
}

TEST(Layout, TextHeightFollowsWidth) {
    TKXTheme::LoadFonts();
    TKXText text;
    EXPECT_EQ(text.Height(), 20);
    // An empty text measures 0, although the control itself starts 20 high.
    EXPECT_EQ(text.HeightForWidth(300), 0);
    text.SetText("Tanken");
    const double line = QFontMetricsF(TKXTheme::Font(TKXTheme::Body)).height();
    EXPECT_EQ(text.HeightForWidth(300), std::ceil(line) + 2);
    text.SetText(KLongText);
    EXPECT_GT(text.HeightForWidth(120), text.HeightForWidth(1000));
    // The measured height is a whole number, also over several lines.
    EXPECT_EQ(text.HeightForWidth(120), std::ceil(text.HeightForWidth(120)));
    text.SetStyle(TKXTheme::Display);
    EXPECT_TRUE(text.Style().Display);
    EXPECT_GT(text.HeightForWidth(1000), std::ceil(line) + 2);
}

TEST(Layout, RelayoutParentTellsContainersAndScrollBoxes) {
    TKXStack stack;
    TKXText* inStack = Text(&stack, "x");
    EXPECT_TRUE(RelayoutParent(inStack));
    TKXGrid grid;
    EXPECT_TRUE(RelayoutParent(Text(&grid, "x")));
    TKXControl plain;
    EXPECT_FALSE(RelayoutParent(Text(&plain, "x")));
    EXPECT_FALSE(RelayoutParent(nullptr));

    TKXScrollBox box;
    box.SetSize(200, 100);
    auto* content = new TKXText(&box);
    content->SetBounds(0, 0, 200, 300);
    // The result is false for a scroll box too, yet its content bounds take in the child's full
    // 300, beyond the 100 in view.
    EXPECT_FALSE(RelayoutParent(content));
    EXPECT_EQ(box.ContentBounds().height(), 300);
}
