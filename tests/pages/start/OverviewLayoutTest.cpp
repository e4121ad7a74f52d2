/*
 * Checks how the overview page arranges a legend beside a title and two cards side by side, first
 * as plain arithmetic and then on real controls. The arithmetic decides whether a legend fits on
 * the title's line and how a width is shared out. The control tests change a width or add content
 * and then read back positions and heights, which shows that the row and the stack around it
 * follow by themselves. The last one also looks at painted pixels, because the cards' equal height
 * exists in the picture and not in their bounds.
 */
#include "pages/start/OverviewLayout.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QImage>
#include <gtest/gtest.h>

namespace kx {
namespace {

// The room needed is title + legend + 24, here 180 + 150 + 24 = 354. At 354 the legend still fits,
// at 353 it moves to its own line, which adds 30 to the height of 32. An empty legend does not
// move.
TEST(OverviewLayout, LegendFitsBesideTheTitleOrMovesUnderIt) {
    struct Row {
        const char* Name;
        double Host, Title, Legend;
        bool OwnLine;
        double Height;
    };
    const Row rows[] = {
        {"300 wide, 180 + 150 + 24 needed", 300, 180, 150, true, 62},
        {"400 wide", 400, 180, 150, false, 32},
        {"exactly the room needed", 354, 180, 150, false, 32},
        {"one short", 353, 180, 150, true, 62},
        {"empty legend", 300, 180, 0, false, 32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const TKXLegendFit fit = FitLegend(row.Host, row.Title, row.Legend);
        EXPECT_EQ(fit.OwnLine, row.OwnLine);
        EXPECT_EQ(fit.HostHeight, row.Height);
    }
}

TEST(OverviewLayout, SplitWidthsRoundHalvesToEven) {
    struct Row {
        double Width, Left, Right;
    };
    // The gap of 16 goes off first and the right side gets what the rounded left one leaves: (100
    // - 16) x 0.64 = 53.76 gives 54 and 84 - 54 = 30. A width equal to the gap gives two zeros,
    // not negative widths.
    const Row rows[] = {{1016, 640, 360}, {100, 54, 30}, {16, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Width);
        const TKXSplitWidths widths = SplitWidths(row.Width, 16, 0.64);
        EXPECT_EQ(widths.Left, row.Left);
        EXPECT_EQ(widths.Right, row.Right);
    }
    // (W - 16) x 0.5 = 12.5 rounds to 12, not 13.
    EXPECT_EQ(SplitWidths(41, 16, 0.5).Left, 12);
    EXPECT_EQ(SplitWidths(43, 16, 0.5).Left, 14); // 13.5 to 14
}

// A title row in a stack with a legend; the needed width is measured, so the test holds whatever
// the installed faces measure.
class LegendRow : public ::testing::Test {
protected:
    LegendRow() {
        FStack.SetBounds(0, 0, 600, 10);
        FRow = TKXKit::Section(&FStack, QStringLiteral("Kosten je Monat"), QString(), nullptr);
        FLegend = AddLegend(FRow, {QStringLiteral("Energie"), QStringLiteral("Wartung & Pflege")},
                            {0xFFF7941D, 0xFF1D4489});
        // The same sum that FitLegend uses, from measured texts, so the tests can go to the exact
        // limit.
        FNeeded = TextWidth(QStringLiteral("Kosten je Monat"), TKXTheme::SectionTitle) +
                  FLegend->NaturalWidth() + 24;
    }
    // Sets the width of the stack, not of the row. The row has to learn of it through the stack's
    // layout.
    void SetWidth(double width) { FStack.SetWidth(width); }

    TKXStack FStack;
    TKXControl* FRow = nullptr;
    TKXLegend* FLegend = nullptr;
    double FNeeded = 0;
};

TEST_F(LegendRow, MovesUnderTheTitleWhenNarrowAndBackWhenWide) {
    EXPECT_EQ(FLegend->NaturalWidth(), FLegend->Width());
    const double labels = TextWidth(QStringLiteral("Energie"), TKXTheme::Caption) +
                          TextWidth(QStringLiteral("Wartung & Pflege"), TKXTheme::Caption);
    // Each of the two entries adds a fixed 33 to its label, so the legend is 66 wider than its
    // texts.
    EXPECT_EQ(FLegend->NaturalWidth(), labels + 2 * (15 + 4 + 14));

    SetWidth(FNeeded + 10);
    EXPECT_EQ(FRow->Height(), 32);
    EXPECT_EQ(FLegend->Align(), alRight);
    EXPECT_EQ(FLegend->X() + FLegend->Width(), FRow->Width()); // at the right edge

    // One below the limit is enough to move the legend. The row grows to 32 + 30 = 62, and the
    // legend takes the full second line.
    SetWidth(FNeeded - 1);
    EXPECT_EQ(FRow->Height(), 62);
    EXPECT_EQ(FLegend->Align(), alBottom);
    EXPECT_EQ(FLegend->Y(), 32);
    EXPECT_EQ(FLegend->Height(), 30);
    EXPECT_EQ(FStack.Height(), 62 + FStack.Padding().Top + FStack.Padding().Bottom); // the stack followed

    // Going back matters as much as moving down: height, width and the stack must return to their
    // first values.
    SetWidth(FNeeded);
    EXPECT_EQ(FRow->Height(), 32);
    EXPECT_EQ(FLegend->Width(), FLegend->NaturalWidth());
    EXPECT_EQ(FLegend->Height(), 32);
    EXPECT_EQ(FStack.Height(), 32 + FStack.Padding().Top + FStack.Padding().Bottom);
}

TEST(OverviewLayout, EmptyLegendIsAnEmptyLayout) {
    TKXStack stack;
    stack.SetBounds(0, 0, 300, 10);
    TKXControl* row = TKXKit::Section(&stack, QStringLiteral("Titel"), QString(), nullptr);
    TKXLegend* legend = AddLegend(row, {}, {});
    EXPECT_EQ(legend->Width(), 0);
    EXPECT_EQ(legend->NaturalWidth(), 0);
    // The control exists even without entries, so callers get a valid pointer, but it holds no
    // children and takes no clicks.
    EXPECT_TRUE(legend->findChildren<QWidget*>().isEmpty());
    EXPECT_FALSE(legend->HitTest());
}

TEST(OverviewLayout, LegendOutsideAStackStaysOnTheRight) {
    TKXControl host;
    host.SetBounds(0, 0, 100, 32);
    TKXLegend* legend = AddLegend(&host, {QStringLiteral("Energie")}, {0xFFF7941D});
    // 60 is too narrow for title and legend rules to matter here: the host is no row of a stack,
    // so its height stays at 32.
    host.SetWidth(60);
    EXPECT_EQ(host.Height(), 32);
    EXPECT_EQ(legend->Align(), alRight);
}

TEST(OverviewLayout, SplitRowPlacesTheCardsAndPaintsBothFullHeight) {
    TKXStack stack;
    // Without padding the row gets the full 1016, which gives the 640 and 360 of the split test.
    // The right card starts at 640 + 16 = 656.
    stack.SetPadding(TKXMargins(0));
    stack.SetBounds(0, 0, 1016, 10);
    auto* row = new TKXSplitRow(&stack);
    TKXKit::Spacer(row->LeftCard(), 300);
    TKXKit::Spacer(row->RightCard(), 40);
    stack.Relayout();
    EXPECT_EQ(row->LeftCard()->Width(), 640);
    EXPECT_EQ(row->RightCard()->X(), 656);
    EXPECT_EQ(row->RightCard()->Width(), 360);
    EXPECT_EQ(row->LeftCard()->Height(), 340); // content 300 + padding 20 above and below
    EXPECT_EQ(row->RightCard()->Height(), 80);
    EXPECT_EQ(row->Height(), 340);
    EXPECT_EQ(row->HeightForWidth(1016), 340);
    // The cards paint neither fill nor border. The row draws both for them, down to its own full
    // height, though each card keeps the height of its content.
    EXPECT_EQ(row->LeftCard()->FillColor(), 0u);
    EXPECT_EQ(row->RightCard()->StrokeColor(), 0u);

    // A card that grows by itself makes the stack ask the row again.
    TKXKit::Spacer(row->RightCard(), 400);
    EXPECT_EQ(row->Height(), row->RightCard()->Height());
    EXPECT_GT(row->Height(), 340);

    const QImage image = row->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const int bottom = image.height() - 1;
    // The grabbed image may have more pixels than the row has units, so all the positions below
    // are scaled.
    const double scale = image.width() / row->Width();
    // Border at the bottom edge of the shorter (now left) card, white just inside it.
    EXPECT_EQ(image.pixel(int(320 * scale), bottom), TKXTheme::Border);
    EXPECT_EQ(image.pixel(int(320 * scale), bottom - int(3 * scale)), TKXTheme::Surface);
    EXPECT_EQ(image.pixel(int(800 * scale), bottom - int(3 * scale)), TKXTheme::Surface);
    EXPECT_NE(image.pixel(int(648 * scale), bottom - int(100 * scale)), TKXTheme::Surface); // the gap
}

} // namespace
} // namespace kx
