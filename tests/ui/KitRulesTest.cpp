/*
 * Pins the kit's layout, colour, text and date rules to worked numbers, without building a widget
 * or opening a window. Most tests walk a table of named rows and put the name into the trace, so a
 * failure says which case broke. Rules that depend on text width get it as a number or as a
 * measuring function, which keeps the results independent of installed fonts. For list rows the
 * steps build on each other: a shape and its text widths go into the layout rule, and the shape
 * that comes back, with lines and badge place decided, goes into the height rule.
 */
#include "ui/kit/KitRules.h"

#include "core/Dates.h"
#include "ui/kit/Theme.h"

#include <gtest/gtest.h>
#include <limits>

using namespace kx;

namespace {

// Every character is 10 wide, the ellipsis too.
double TenPerChar(const QString& text) {
    // QString counts UTF-16 units, and the ellipsis is one of them, so a cut text of five letters
    // plus ellipsis measures 60.
    return 10.0 * text.size();
}

TDate RulesDay(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

} // namespace

TEST(KitRules, PressableFillShowsHoverOnlyWithAHandler) {
    struct TRow {
        const char* Name;
        TKXPressState State;
        QRgb Fill;
    };
    const QRgb hover = 0xFF111111, selected = 0xFF222222;
    // The state's flags read selected, pressed, hover, handler. Selected beats pressed, and
    // pressed beats hover. Only hover depends on the handler: a pressed item shows its fill
    // without one.
    const TRow rows[] = {
        {"idle", {}, 0},
        {"hover without handler", {false, false, true, false}, 0},
        {"hover with handler", {false, false, true, true}, hover},
        {"pressed without handler", {false, true, true, false}, TKXTheme::PressedFill},
        {"selected wins over pressed", {true, true, true, true}, selected},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(PressableFill(row.State, hover, selected), row.Fill);
    }
}

TEST(KitRules, PressableCornersFollowTheCardCorners) {
    struct TRow {
        const char* Name;
        double Own;
        TKXCardPlace Place;
        TKXCornerRadii Corners;
    };
    // Inside a card of radius 16 the outer corners get 15, one less than the card's own. The first
    // row rounds the top pair, the last row the bottom pair, and a single row all four. A card
    // radius of 0 must give 0, not -1, and the card's radius counts for nothing when the item has
    // its own or stands outside a card.
    const TRow rows[] = {
        {"own radius wins", 8, {true, 16, true, true}, TKXCornerRadii(8)},
        {"first row of a card", 0, {true, 16, true, false}, TKXCornerRadii(15, 15, 0, 0)},
        {"middle row", 0, {true, 16, false, false}, TKXCornerRadii()},
        {"last row", 0, {true, 16, false, true}, TKXCornerRadii(0, 0, 15, 15)},
        {"single row", 0, {true, 16, true, true}, TKXCornerRadii(15)},
        {"square card", 0, {true, 0, true, true}, TKXCornerRadii()},
        {"outside a card", 0, {false, 16, true, true}, TKXCornerRadii()},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(PressableCorners(row.Own, row.Place), row.Corners);
    }
}

TEST(KitRules, ValueColumnAndBadgeSlots) {
    // The column takes the wider of its two texts plus 12, but never less than 70: 90 + 12 = 102
    // and 80 + 12 = 92, while 30 + 12 = 42 is raised to 70.
    EXPECT_EQ(ListValueColumnWidth(30, 0), 70);
    EXPECT_EQ(ListValueColumnWidth(90, 20), 102);
    EXPECT_EQ(ListValueColumnWidth(40, 80), 92);

    // A normal badge is its text plus 26, a compact one its text plus 14. Only the normal one has
    // its slot raised to 70, so that badges line up with value columns; the compact slot equals
    // its box.
    EXPECT_EQ(BadgeSize(20, false).Box, 46);
    EXPECT_EQ(BadgeSize(20, false).Slot, 70); // a short normal badge still takes the value column's least
    EXPECT_EQ(BadgeSize(60, false).Slot, 86);
    EXPECT_EQ(BadgeSize(20, true).Box, 34);
    EXPECT_EQ(BadgeSize(20, true).Slot, 34);
}

TEST(KitRules, BadgeMovesUnderTheTitleOnlyWhenTheTitleRunsOutOfRoom) {
    // Row 400: padding 28, icon 52, chevron 24, slot 70, gap 6 leave 220 for the title (+4).
    const TKXRowRoom room{400, 28, 52, 24};
    // The 4 spare units count as needed: 216 + 4 fills the 220 exactly and stays beside the slot,
    // 217 + 4 does not.
    EXPECT_FALSE(BadgeNeedsOwnLine(room, 70, 216));
    EXPECT_TRUE(BadgeNeedsOwnLine(room, 70, 217));
    EXPECT_FALSE(BadgeNeedsOwnLine(TKXRowRoom{0, 28, 52, 24}, 70, 5000)); // not laid out yet
    // Without icon and chevron the title has 400 - 28 - 70 - 6 = 296, and 292 + 4 just fits.
    EXPECT_FALSE(BadgeNeedsOwnLine(TKXRowRoom{400, 28, 0, 0}, 70, 292));
    // A doubled ampersand is drawn as a single one, so it must be measured as one character, or
    // the title would seem wider than it is.
    EXPECT_EQ(MeasuredTitle("Öl && Filter"), "Öl & Filter");
}

TEST(KitRules, ARowWithItsBadgeUnderTheTitleHoldsAllThreeLines) {
    struct TRow {
        const char* Name;
        double Base;
        double TextLines;
        double Height;
    };
    // The height is the larger of the base and 20 padding plus the text lines, and then 32 more
    // for the badge line. The compact row shows why the base alone is not enough: 20 + 42 = 62 is
    // more than 60, so the result is 94, not 92.
    const TRow rows[] = {
        {"standard row: title and subtitle fit its 64", 64, 22 + 20, 64 + 32},
        {"compact deadline row of 60: 20 padding and two lines need 62", 60, 22 + 20, 62 + 32},
        {"single-line row", 56, 7 + 22, 56 + 32},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(StackedBadgeRowHeight(row.Base, 20, row.TextLines), row.Height);
    }
}

// A row 400 wide with icon and chevron leaves 400 - 28 - 52 - 24 = 296 for its texts, less the value
// column (80 here) beside them: 216.
TEST(KitRules, ARowGivesATextThatDoesNotFitShrunkASecondLine) {
    TKXListRowShape shape;
    shape.Icon = shape.Chevron = shape.Sub = shape.Values = true;
    shape.ValueWidth = 80;
    EXPECT_EQ(ListRowTextRoom(shape, 400), 216);
    struct TRow {
        const char* Name;
        bool Sub;
        double TitleSmallest, SubSmallest;
        int TitleLines, SubLines;
        double Height; // from the standard base: 64 with a subtitle, 56 without
    };
    const TRow rows[] = {
        {"both fit", true, 215, 100, 1, 1, 64},
        {"a long subtitle", true, 100, 216.6, 1, 2, 64 + 20},
        {"both long", true, 300, 500, 2, 2, 64 + 22 + 20},
        {"a lone title on one line is centred", false, 215, 0, 1, 1, 56},
        {"a lone title on two lines fills the row", false, 217, 0, 2, 1, 56 - 7 + 22},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TKXListRowShape rowShape = shape;
        rowShape.Sub = row.Sub;
        // The three widths are the title at full size, the title at its smallest and the subtitle
        // at its smallest. The smallest widths decide about second lines, since a text shrinks
        // before it wraps.
        const TKXRowTextWidths widths{row.TitleSmallest, row.TitleSmallest, row.SubSmallest};
        const TKXListRowShape laid = ListRowLayoutAt(rowShape, widths, 400);
        EXPECT_EQ(laid.TitleLines, row.TitleLines);
        EXPECT_EQ(laid.SubLines, row.SubLines);
        EXPECT_EQ(ListRowHeight(laid, row.Sub ? 64 : 56), row.Height);
        // With width 0 nothing would fit, so the rule keeps one line until a real width is known;
        // otherwise a new row would start out too tall.
        EXPECT_EQ(ListRowLayoutAt(rowShape, widths, 0).TitleLines, 1); // not laid out yet
    }
}

TEST(KitRules, ABadgeUnderTheTitleLeavesTheTextsTheWholeRoom) {
    TKXListRowShape shape;
    shape.Icon = shape.Chevron = shape.Sub = shape.Badge = true;
    shape.BadgeSize = BadgeSize(54, false); // slot 80
    // Title 250 wide at its size does not fit beside the slot (296 - 80 - 6 - 4): the badge moves under
    // it and the texts get all 296.
    const TKXListRowShape stacked = ListRowLayoutAt(shape, {250, 200, 290}, 400);
    EXPECT_TRUE(stacked.BadgeStacked);
    EXPECT_EQ(ListRowTextRoom(stacked, 400), 296);
    EXPECT_EQ(stacked.SubLines, 1);
    EXPECT_EQ(ListRowHeight(stacked, 64), 64 + 32);
    // The title now needs 150 + 4 of the 210 left beside slot and gap, so the badge stays. The
    // subtitle pays for it with a second line, and the row grows by 20 instead of 32.
    const TKXListRowShape beside = ListRowLayoutAt(shape, {150, 120, 290}, 400);
    EXPECT_FALSE(beside.BadgeStacked);
    EXPECT_EQ(beside.SubLines, 2); // 290 beside the slot's 80
    EXPECT_EQ(ListRowHeight(beside, 64), 64 + 20);
}

TEST(KitRules, ARowKeptAtItsOwnHeightKeepsOneLine) {
    TKXListRowShape shape;
    shape.Sub = shape.Badge = true;
    shape.BadgeSize = BadgeSize(54, false);
    // Without icon and chevron the texts have 400 - 28 = 372, so even the shrunk title at 380 and
    // the subtitle at 500 want two lines.
    const TKXRowTextWidths widths{390, 380, 500};
    struct TRow {
        const char* Name;
        double Height;
        bool Stacked;
        int Lines;
    };
    // At 400 the row wants its badge line and two lines each: 64 + 22 + 20 + 32.
    const TRow rows[] = {
        {"asked for", 138, true, 2},
        {"a pixel short still holds it", 137, true, 2},
        {"room for the badge line only", 96, true, 1},
        {"its own height", 64, false, 1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Here the height is given and the layout has to fit into it. The second lines are given
        // up first, at 96 = 64 + 32, and the badge line goes last, at the bare base of 64. The one
        // unit of tolerance at 137 keeps a rounded height from costing the row its lines.
        const TKXListRowShape shown = ListRowLayoutIn(shape, widths, 64, QSizeF(400, row.Height));
        EXPECT_EQ(shown.BadgeStacked, row.Stacked);
        EXPECT_EQ(shown.TitleLines, row.Lines);
        EXPECT_EQ(shown.SubLines, row.Lines);
    }
}

TEST(KitRules, ARowTakesAHeightSetFromOutsideAsItsBase) {
    // A row has to tell a height it caused itself from one set by its page. A new height equal to
    // the one it asked for or was laid out at leaves the base alone; a different one becomes the
    // new base. Without this, the 84 the row asked for would become its base and the second line
    // would be added again, giving 104.
    TKXRowHeights heights;
    heights.Base = 64;
    heights.Resized(64);
    heights.Asked = 84; // asked its parent for a second line
    heights.Resized(84);
    EXPECT_EQ(heights.Base, 64);
    heights.Laid = 84;
    heights.Resized(84); // only the width changed
    EXPECT_EQ(heights.Base, 64);
    heights.Resized(72); // a page sets its own row height
    EXPECT_EQ(heights.Base, 72);
}

TEST(KitRules, AValueColumnLeavesTheTitleHalfTheRoom) {
    // Half of what padding, icon and chevron leave: (400 - 104) / 2 = 148 and (400 - 28) / 2 =
    // 186. In the narrow row half of 40 would be 20, so the least width of 70 wins, even though it
    // is more than the whole room.
    EXPECT_EQ(ListValueColumnCap(TKXRowRoom{400, 28, 52, 24}), 148);
    EXPECT_EQ(ListValueColumnCap(TKXRowRoom{400, 28, 0, 0}), 186);
    EXPECT_EQ(ListValueColumnCap(TKXRowRoom{120, 28, 52, 0}), 70); // never below the least width
}

TEST(KitRules, AValueShrinksBeforeItIsCut) {
    // A width model of 10 per character at size 20, scaled with the size.
    const auto width = [](const QString& text, double size) { return text.size() * size / 2; };
    struct TRow {
        const char* Name;
        QString Text;
        double Room;
        double Size;
        QString Shown;
    };
    // The size drops in steps of one from 20 towards 14 until the text fits. Seven characters need
    // 63 at 18 but 59.5 at 17; eight need exactly 60 at 15, and an exact fit counts. The long
    // amount does not fit even at 14, where a character is 7 wide, so seven characters and the
    // ellipsis remain: 56 of 60.
    const TRow rows[] = {
        {"fits at the largest size", "12,50", 60, 20, "12,50"},
        {"three steps smaller", "123,456", 60, 17, "123,456"},
        {"at the smallest size", "1.234,50", 60, 15, "1.234,50"},
        {"cut at the smallest size", QString::fromUtf8("99.999.999.999,00 €"), 60, 14,
         QString::fromUtf8("99.999.…")},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TKXValueFit fit = FitValueText(row.Text, row.Room, 20, 14, width);
        EXPECT_EQ(fit.Size, row.Size);
        EXPECT_EQ(fit.Text, row.Shown);
        // Whichever way the text was fitted, it must not be wider than its room at the size
        // returned.
        EXPECT_LE(width(fit.Text, fit.Size), row.Room);
    }
}

TEST(KitRules, KeyFigureHeightsAndEllipsis) {
    EXPECT_EQ(KpiHeightFor(true), 92);
    EXPECT_EQ(KpiHeightFor(false), 72);
    struct TRow {
        const char* Name;
        QString Text;
        double Max;
        QString Shown;
    };
    // The ellipsis counts towards the width: 60 holds five letters plus ellipsis. At 80 the
    // seventh character is the blank, which is dropped, so the result is only 70 wide. One
    // character is kept even if it does not fit, so the result can exceed the maximum: 20 against
    // 5 in the last row.
    const TRow rows[] = {
        {"fits", "Kosten", 60, "Kosten"},
        {"empty", "", 0, ""},
        {"cut", "Kosten gesamt", 60, "Koste…"},
        {"blank before the cut is dropped", "Kosten gesamt", 80, "Kosten…"},
        {"one character is the least", "Kosten", 5, "K…"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(EllipsizeText(row.Text, row.Max, TenPerChar), row.Shown);
    }
}

TEST(KitRules, LabelFitShrinksThenWrapsThenCuts) {
    // Ten units per character at size 10, scaled with the size; wrapped lines are size + 2 high.
    const auto widthAt = [](const QString& text, double size) { return text.size() * size; };
    // Stands in for word wrapping at blanks. It returns infinity if a single word is wider than
    // the area, so no height can hold it and the rule never accepts a wrap that would split a
    // word.
    const auto wrappedHeightAt = [&](const QString& text, double size, double width) {
        double lines = 1, line = 0;
        for (const QString& word : text.split(' ')) {
            const double w = word.size() * size;
            if (w > width)
                return std::numeric_limits<double>::infinity();
            // A blank is one character and so as wide as the size; the first word on a line has
            // none before it.
            const double next = line == 0 ? w : line + size + w;
            if (next > width) {
                ++lines;
                line = w;
            } else {
                line = next;
            }
        }
        return lines * (size + 2);
    };
    struct TRow {
        const char* Name;
        QString Text;
        QSizeF Area;
        double Size;
        bool Wrap;
        QString Shown;
    };
    // One line is tried at every size from 10 down to 8 before wrapping is considered, and
    // wrapping then starts again at 10. The 15 characters of the first wrapped text need 120 at
    // size 8, but wrap at 10 into three lines of 12, 36 of 40. Four short words make two lines of
    // 12 at size 10, too high for 22, and two of 11 at size 9. The long single word cannot wrap,
    // so it is cut at size 8 to ten characters including the ellipsis.
    const TRow rows[] = {
        {"fits at full size", "Kombi", {60, 20}, 10, false, "Kombi"},
        {"shrinks one step", "Kombis", {55, 20}, 9, false, "Kombis"},
        {"shrinks to the least size", "Kombiwagen", {80, 20}, 8, false, "Kombiwagen"},
        {"wraps at full size where shrinking is not enough",
         "M1 Pkw bis acht",
         {70, 40},
         10,
         true,
         "M1 Pkw bis acht"},
        {"wraps smaller where two lines at full size do not fit",
         "Pkw Pkw Pkw Pkw",
         {70, 22},
         9,
         true,
         "Pkw Pkw Pkw Pkw"},
        {"cut only when nothing holds it", "Personenkraftwagen", {80, 40}, 8, false, "Personenk…"},
        {"empty", "", {10, 10}, 10, false, ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TKXLabelFit fit = FitLabelText(row.Text, row.Area, 10, 8, widthAt, wrappedHeightAt);
        EXPECT_EQ(fit.Size, row.Size);
        EXPECT_EQ(fit.Wrap, row.Wrap);
        EXPECT_EQ(fit.Text, row.Shown);
    }
}

TEST(KitRules, ChipFlowStartsARowWhereAChipWouldNotFit) {
    const struct {
        const char* Name;
        std::vector<double> Widths;
        double Width;
        std::vector<QRectF> Rects;
        double Height;
        int Rows;
    } rows[] = {
        {"one row", {50, 60}, 200, {{0, 2, 50, 36}, {58, 2, 60, 36}}, 40, 1},
        {"exactly fits", {50, 60}, 118, {{0, 2, 50, 36}, {58, 2, 60, 36}}, 40, 1},
        {"second row", {50, 60, 70}, 150, {{0, 2, 50, 36}, {58, 2, 60, 36}, {0, 46, 70, 36}}, 84, 2},
        {"wider than the strip stands alone",
         {50, 300, 20},
         150,
         {{0, 2, 50, 36}, {0, 46, 300, 36}, {0, 90, 20, 36}},
         128,
         3},
        {"one chip wider than the strip", {300}, 150, {{0, 2, 300, 36}}, 40, 1},
        {"no width yet: one row", {50, 60}, 0, {{0, 2, 50, 36}, {58, 2, 60, 36}}, 40, 1},
        {"no chips", {}, 100, {}, 40, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Chips are 36 high with gaps of 8 and a margin of 2 above and below, so rows start at 2,
        // 46 and 90, and three rows take 3 * 36 + 2 * 8 + 4 = 128. The gap counts only between
        // chips: 50 + 8 + 60 fills 118 exactly. A chip wider than the strip keeps its width and,
        // when first, leaves no empty row above it. Without chips the height stays at 40, though
        // the row count is 0.
        const TKXChipFlow flow = FlowChips(row.Widths, row.Width, 36, 8, 2);
        EXPECT_EQ(flow.Rects, row.Rects);
        EXPECT_EQ(flow.Height, row.Height);
        EXPECT_EQ(flow.Rows, row.Rows);
    }
}

TEST(KitRules, BarChartStacksPositiveValuesAndHighlightsTheLastMaximum) {
    // 4 columns in 400 x 244: plot 200, baseline 222, columns 100 wide, bars 44 wide.
    const std::vector<std::vector<double>> series = {{10, 20, -5, 20}, {10, 0}};
    // The -1 leaves the choice of the highlighted column to the rule. Only the first series is
    // given a colour; the last argument serves series without one.
    const TKXBarLayout layout =
        LayoutBarChart(QSizeF(400, 244), 4, series, {0xFF000001}, -1, TKXTheme::Accent);
    EXPECT_EQ(layout.Maximum, 20);
    EXPECT_EQ(layout.Highlight, 3); // columns 0, 1 and 3 reach 20; the last wins
    EXPECT_EQ(layout.Baseline, 222);
    ASSERT_EQ(layout.Columns.size(), 4u);
    EXPECT_EQ(layout.Columns[2].Total, 0);           // a negative value counts as 0
    EXPECT_TRUE(layout.Columns[2].Segments.empty()); // and draws nothing
    ASSERT_EQ(layout.Columns[0].Segments.size(), 2u);
    const TKXBarSegment& lower = layout.Columns[0].Segments[0];
    const TKXBarSegment& upper = layout.Columns[0].Segments[1];
    // The maximum of 20 fills the plot of 200, so a value of 10 is 100 high. The lower segment
    // stands on the baseline at 222 and the upper one on top of it, ending at 22. The bar of 44 is
    // centred in its column: (100 - 44) / 2 = 28.
    EXPECT_EQ(lower.Rect, QRectF(28, 122, 44, 100));
    EXPECT_FALSE(lower.Top);
    EXPECT_EQ(lower.Color, 0xFF000001u);
    EXPECT_EQ(upper.Rect, QRectF(28, 22, 44, 100));
    EXPECT_TRUE(upper.Top);
    EXPECT_EQ(upper.Color, TKXTheme::Accent); // no colour of its own
    // The short second series adds nothing to columns 2 and 3.
    ASSERT_EQ(layout.Columns[3].Segments.size(), 1u);
    EXPECT_TRUE(layout.Columns[3].Segments[0].Top);
    // The label is 4 wider than its column on each side and starts 3 below the baseline. The
    // value's rectangle reaches 30 beyond the column on each side, so it may stick out of the
    // chart; FitChartValue corrects that for the text.
    EXPECT_EQ(layout.Columns[3].LabelRect, QRectF(QPointF(296, 225), QPointF(404, 244)));
    EXPECT_EQ(layout.ValueRect, QRectF(QPointF(270, 2), QPointF(430, 20)));
}

TEST(KitRules, BarChartWithoutValuesHasNoHighlight) {
    const TKXBarLayout zero = LayoutBarChart(QSizeF(300, 240), 3, {{0, 0, 0}}, {}, -1, 0);
    // All totals are 0, so there is no maximum worth marking, and the scale must not divide by it.
    EXPECT_EQ(zero.Highlight, -1);
    EXPECT_TRUE(zero.ValueRect.isEmpty());
    for (const TKXBarColumn& column : zero.Columns)
        EXPECT_TRUE(column.Segments.empty());
    // A valid column passed in wins over the maximum, here column 0 over the larger column 1. An
    // index outside the columns gives no highlight and does not fall back to the maximum.
    EXPECT_EQ(LayoutBarChart(QSizeF(300, 240), 3, {{1, 5, 2}}, {}, 0, 0).Highlight, 0); // chosen by the page
    EXPECT_EQ(LayoutBarChart(QSizeF(300, 240), 3, {{1, 5, 2}}, {}, 7, 0).Highlight, -1);
    EXPECT_TRUE(LayoutBarChart(QSizeF(300, 240), 0, {}, {}, -1, 0).Columns.empty());
    // Many narrow columns: bars take 62 % of the column.
    const TKXBarLayout narrow = LayoutBarChart(QSizeF(100, 240), 10, {{1}}, {}, -1, 0);
    // The column is 10 wide. The same 62 % would give 62 in the chart 400 wide above, where the
    // bar stops at 44.
    EXPECT_DOUBLE_EQ(narrow.Columns[0].Segments[0].Rect.width(), 6.2);
}

TEST(KitRules, ChartValueStaysInsideTheChart) {
    const QRectF middle(QPointF(70, 2), QPointF(230, 20)); // column 100..200 of a chart 400 wide
    const QRectF last(QPointF(270, 2), QPointF(430, 20));  // column 300..400
    const QRectF first(QPointF(-30, 2), QPointF(130, 20)); // column 0..100
    struct TRow {
        const char* Name;
        QRectF Value;
        double TextWidth;
        double Left;
        double Right;
    };
    // The text is centred on the rectangle first and then moved inside the chart. At 120 wide in
    // the last column it would span 290 to 410, so it moves left by 10. When it is wider than the
    // chart both edges cannot hold, and the left one wins, so the start of the text stays visible.
    const TRow rows[] = {
        {"fits: centred over its column", middle, 60, 120, 180},
        {"last column, fits", last, 70, 315, 385},
        {"last column: moved in from the right edge", last, 120, 280, 400},
        {"first column: moved in from the left edge", first, 120, 0, 120},
        {"a text wider than the rectangle", middle, 200, 50, 250},
        {"a text wider than the chart starts at 0", first, 500, 0, 500},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const QRectF fitted = FitChartValue(row.Value, row.TextWidth, 400);
        EXPECT_DOUBLE_EQ(fitted.left(), row.Left);
        EXPECT_DOUBLE_EQ(fitted.right(), row.Right);
        EXPECT_EQ(fitted.top(), row.Value.top());
        EXPECT_EQ(fitted.height(), row.Value.height());
    }
    // A chart without a highlight has an empty value rectangle, which must stay empty and not turn
    // into a place at the left edge.
    EXPECT_TRUE(FitChartValue(QRectF(), 50, 400).isEmpty());
}

TEST(KitRules, ChipWidthsAndThePanRoute) {
    // A chip is its text plus 30, and 24 more with the flag set.
    EXPECT_EQ(ChipWidth(50, false), 80);
    EXPECT_EQ(ChipWidth(50, true), 104);
    struct TRow {
        const char* Name;
        TKXPanRoute From;
        QPointF Now;
        TKXPanRoute Route;
    };
    // Each axis is measured on its own and without its sign: 8 and 8 is still undecided although
    // the diagonal is over 11, while 9 on one axis decides. The larger distance wins and a tie
    // goes sideways. Once decided, the route no longer looks at the distance, so a pan cannot
    // change direction halfway.
    const TRow rows[] = {
        {"still undecided", prUndecided, {8, 8}, prUndecided},
        {"9 down 3 sideways scrolls the page", prUndecided, {3, 9}, prVertical},
        {"sideways", prUndecided, {-12, 5}, prHorizontal},
        {"equal distances go sideways", prUndecided, {9, 9}, prHorizontal},
        {"a decided route stays", prHorizontal, {0, 40}, prHorizontal},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(RoutePan(row.From, QPointF(0, 0), row.Now), row.Route);
    }
}

TEST(KitRules, FieldHeightsAndCaptions) {
    // Caption and input get 2 between them: 22 + 2 + 46 = 70. A hint adds its height plus 5, but
    // at least 20: 30 gives 35, while 12 would give 17 and is raised.
    EXPECT_EQ(FieldHeight(22, 46, false, 0), 70);
    EXPECT_EQ(FieldHeight(22, 46, true, 12), 90); // at least 20
    EXPECT_EQ(FieldHeight(22, 46, true, 30), 105);
    EXPECT_EQ(FieldHeight(22, 96, false, 0), 120); // memo
    EXPECT_EQ(FieldCaptionText("Kennzeichen", true), "Kennzeichen *");
    EXPECT_EQ(FieldCaptionText("Kennzeichen", false), "Kennzeichen");
    // An empty caption gets no star, even on a required field, so no lone star appears.
    EXPECT_EQ(FieldCaptionText("", true), "");
    // Without a hint the given hint height is ignored. With one the field is 32 plus the hint's
    // height and 4 more, with at least 18 for that part: 16 gives 52, and 10 gives 50.
    EXPECT_EQ(SwitchFieldHeight(false, 40), 44);
    EXPECT_EQ(SwitchFieldHeight(true, 16), 52);
    EXPECT_EQ(SwitchFieldHeight(true, 10), 50); // at least 18 for the hint
}

TEST(KitRules, MoneyInputReadsASinglePointAsDecimalsOnlyForPrices) {
    struct TRow {
        const char* Name;
        QString Text;
        int Decimals;
        bool English;
        QString Normalised;
    };
    // In German the point groups thousands, so 1.799 would be read as 1799. With three decimals, a
    // single point and no comma it is taken as the decimal sign and becomes a comma. In the other
    // rows the text passes through unchanged, and its meaning is left to the number parser.
    const TRow rows[] = {
        {"German price", "1.799", 3, false, "1,799"},
        {"two decimals as typed", "1.799", 2, false, "1.799"},
        {"English as typed", "1.799", 3, true, "1.799"},
        {"point and comma as typed", "1.799,5", 3, false, "1.799,5"},
        {"two points as typed", "1.234.567", 3, false, "1.234.567"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(MoneyInputText(row.Text, row.Decimals, row.English), row.Normalised);
    }
}

TEST(KitRules, NumberFieldTextInBothLanguages) {
    struct TRow {
        const char* Name;
        double Value;
        int Decimals;
        bool Grouping;
        bool English;
        QString Text;
    };
    // Grouping also decides about trailing zeros: grouped text keeps its full count of decimals,
    // ungrouped text drops them. Values are rounded to the decimals asked for, so 7.6 with none
    // becomes 8. Zero gives an empty text, so a field cannot tell it from no entry.
    const TRow rows[] = {
        {"zero is empty", 0, 2, true, false, ""},
        {"grouped German", 2.5, 2, true, false, "2,50"},
        {"grouped English", 2.5, 2, true, true, "2.50"},
        {"thousands German", 12345.5, 1, true, false, "12.345,5"},
        {"thousands English", 12345.5, 1, true, true, "12,345.5"},
        {"ungrouped drops trailing zeros", 2.5, 2, false, false, "2,5"},
        {"ungrouped whole number", 12345, 2, false, true, "12345"},
        {"ungrouped no decimals", 7.6, 0, false, false, "8"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TKXFormatSettings& fs = row.English ? EnglishFormatSettings() : GermanFormatSettings();
        EXPECT_EQ(NumberFieldText(row.Value, row.Decimals, row.Grouping, fs), row.Text);
    }
}

TEST(KitRules, DatesReadDayFirstWithAPointAndByLanguageWithASlash) {
    // A fixed day keeps the test independent of the clock. Dates typed without a year take this
    // one's year, even if they are already past: 3.4 becomes April 2026, not 2027.
    const TDate today = RulesDay(2026, 12, 14);
    struct TRow {
        const char* Name;
        QString Text;
        bool English;
        TDate Date; // KNoDate: not a date
    };
    // Empty parts between points are skipped, but a part holding a blank counts, so "3. .4.2024"
    // has four parts and fails. Only two-digit years are moved into this century; 124 stays the
    // year 124. With a slash and two parts the second is a day, not a year: 12/24 is 24 December.
    const TRow rows[] = {
        {"day and month", "3.4", false, RulesDay(2026, 4, 3)},
        {"day first in English too", "3.4.2024", true, RulesDay(2024, 4, 3)},
        {"two-digit year", "3.4.24", false, RulesDay(2024, 4, 3)},
        {"three-digit year stays", "1.2.124", false, RulesDay(124, 2, 1)},
        {"blanks and empty parts", " 03 ..04. 2024 ", false, RulesDay(2024, 4, 3)},
        {"a blank part counts", "3. .4.2024", false, KNoDate},
        {"four parts", "1.2.3.4", false, KNoDate},
        {"no such day", "31.2", false, KNoDate},
        {"one part", "3.", false, KNoDate},
        {"letters", "3.April", false, KNoDate},
        {"empty", "  ", false, KNoDate},
        {"English slash is month first", "4/3/2024", true, RulesDay(2024, 4, 3)},
        {"English slash two-digit year", "4/3/24", true, RulesDay(2024, 4, 3)},
        {"English slash without year", "12/24", true, RulesDay(2026, 12, 24)},
        {"German knows no slash", "4/3/2024", false, KNoDate},
        {"a lone number", "3", true, KNoDate},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Starts as neither a result nor KNoDate, so the check below proves that a failed parse
        // overwrites it with KNoDate.
        TDate date = 12345;
        const TKXFormatSettings& fs = row.English ? EnglishFormatSettings() : GermanFormatSettings();
        EXPECT_EQ(TryParseDateText(row.Text, fs, today, date), row.Date != KNoDate);
        EXPECT_EQ(date, row.Date);
    }
}

TEST(KitRules, ShortDatesByLanguage) {
    EXPECT_EQ(ShortDateText(RulesDay(2024, 4, 3), GermanFormatSettings()), "03.04.2024");
    EXPECT_EQ(ShortDateText(RulesDay(2024, 4, 3), EnglishFormatSettings()), "04/03/2024");
    EXPECT_EQ(ShortDateText(KNoDate, GermanFormatSettings()), "");
    TDate back = KNoDate;
    // The written form has to read back as the same day, or a field would swap day and month when
    // its own text is parsed again.
    ASSERT_TRUE(TryParseDateText("04/03/2024", EnglishFormatSettings(), RulesDay(2026, 1, 1), back));
    EXPECT_EQ(back, RulesDay(2024, 4, 3));
}

TEST(KitRules, BuilderColoursIconsAndGlyphs) {
    // The glyph is 55 % of the button: 36 gives 19.8, rounded to 20. Halves go to the even
    // neighbour, so 5.5 goes up and 16.5 goes down.
    EXPECT_EQ(IconButtonGlyph(40), 22);
    EXPECT_EQ(IconButtonGlyph(36), 20);
    EXPECT_EQ(IconButtonGlyph(10), 6);  // 5.5 rounds to even
    EXPECT_EQ(IconButtonGlyph(30), 16); // 16.5 rounds to even

    struct TRow {
        TKXDueStatus Status;
        QRgb Back, Fore, Badge;
    };
    // Badge text is darker than the status's normal text colour, except for dsNone, which uses the
    // same colour for both.
    const TRow rows[] = {
        {dsGood, 0xFFE3F3EB, 0xFF1E8A5A, 0xFF16683F},
        {dsSoon, 0xFFFFF2DF, 0xFFA85400, 0xFF8A4500},
        {dsDue, 0xFFFBE7E5, 0xFFC4362C, 0xFFA42A22},
        {dsNone, 0xFFE8EEF8, 0xFF1D4489, 0xFF1D4489},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Status);
        QRgb back = 0, fore = 0;
        DueColors(row.Status, back, fore);
        EXPECT_EQ(back, row.Back);
        EXPECT_EQ(fore, row.Fore);
        EXPECT_EQ(BadgeTextColor(row.Status), row.Badge);
    }

    // Keys match without regard to case and only as a whole, so "vt.tractorx" is not taken for a
    // tractor. Unknown and empty keys fall back to the car.
    const std::pair<const char*, const char*> icons[] = {
        {"VT.TRACTOR", "tractor"}, {"vg.agri", "tractor"},     {"vt.caravan", "trailer"},
        {"vt.Pedelec_S", "bike"},  {"vg.commercial", "truck"}, {"vt.forklift", "machine"},
        {"vt.boat", "boat"},       {"vt.car", "car"},          {"", "car"},
        {"vt.tractorx", "car"},
    };
    for (const auto& [key, icon] : icons) {
        SCOPED_TRACE(key);
        EXPECT_EQ(VehicleIconFor(key), icon);
    }
}
