#include "ui/kit/LazyRows.h"

#include "tests/support/WidgetTestSupport.h"
#include "ui/kit/Layout.h"
#include "ui/kit/ScrollBox.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// A scroll box 400 high with a 100 high heading over a list of rows 50 high (or of the heights given),
// made by TKXLazyRows.
struct TLazyPage {
    TKXControl Page;
    TKXScrollBox* Box;
    TKXStack* Body;
    TKXStack* List = nullptr;
    TKXLazyRows* Rows = nullptr;
    std::vector<int> Made;
    std::vector<double> Heights;      // empty: every row 50 high
    std::function<double(int)> Grown; // the height a row takes once made, when not the one reserved

    explicit TLazyPage(int count) {
        Page.SetSize(300, 400);
        Box = new TKXScrollBox(&Page);
        Box->SetAlign(alClient);
        Body = new TKXStack(Box);
        Body->SetGap(0);
        Body->SetWidth(300);
        (new TKXControl(Body))->SetHeight(100);
        MakeList(count);
    }
    // A new list in place of the last one, made as a page build does: nothing is laid out until the end.
    void MakeList(int count, std::vector<double> heights = {}) {
        Body->BeginUpdate();
        delete List;
        Made.clear();
        Heights = std::move(heights);
        List = new TKXStack(Body);
        List->SetGap(0);
        const auto maker = [this](int index, TKXStack* list) {
            Made.push_back(index);
            auto* row = new TKXControl(list);
            row->SetHeight(Grown ? Grown(index) : HeightOf(index));
            row->setProperty("row", index);
        };
        if (Heights.empty())
            Rows = new TKXLazyRows(List, Box, count, 50, maker);
        else
            Rows = new TKXLazyRows(List, Box, Heights, maker);
        Body->EndUpdate();
        FlushEvents();
    }
    double HeightOf(int index) const { return Heights.empty() ? 50 : Heights[index]; }
    double TopOf(int index) const {
        double top = 0;
        for (int i = 0; i < index; ++i)
            top += HeightOf(i);
        return top;
    }
    // The shown children of the list, spacers included, in their order.
    std::vector<TKXControl*> Shown() const {
        std::vector<TKXControl*> shown;
        for (QObject* child : List->children())
            if (auto* control = qobject_cast<TKXControl*>(child); control && !control->isHidden())
                shown.push_back(control);
        return shown;
    }
    // The made rows in the list's order; each must lie at its index's place.
    std::vector<int> RowsInPlace() const {
        std::vector<int> rows;
        for (TKXControl* control : Shown()) {
            const QVariant index = control->property("row");
            if (!index.isValid())
                continue;
            EXPECT_EQ(control->Y(), TopOf(index.toInt())) << index.toInt();
            EXPECT_EQ(control->Height(), HeightOf(index.toInt())) << index.toInt();
            rows.push_back(index.toInt());
        }
        return rows;
    }
};

} // namespace

// Rows from first to last, in order.
std::vector<int> RowRun(int first, int last) {
    std::vector<int> run;
    for (int i = first; i < last; ++i)
        run.push_back(i);
    return run;
}

// Where each of count rows of height starts, and the list's end.
std::vector<double> EvenTops(int count, double height) {
    std::vector<double> tops;
    for (int i = 0; i <= count; ++i)
        tops.push_back(i * height);
    return tops;
}

TEST(LazyRows, TheRowsTheViewReaches) {
    struct TRow {
        const char* Name;
        double ListTop, ViewTop, ViewBottom;
        int First, Last;
    };
    // 100 rows of 50, a margin of 400 above and below the view.
    const TRow rows[] = {
        {"view at the top: 800 of rows", 0, 0, 400, 0, 16},
        {"a list lower down needs fewer", 100, 0, 400, 0, 14},
        {"a list below the reach needs none", 900, 0, 400, 0, 0},
        {"a partly reached row is made", 0, 0, 410, 0, 17},
        {"further down: the margin above too", 0, 3000, 3400, 52, 76},
        {"never more than there are", 0, 0, 40000, 0, 100},
        {"a list above the reach needs none", 0, 6000, 6400, 100, 100},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TKXRowWindow window =
            RowWindow(EvenTops(100, 50), row.ListTop, row.ViewTop, row.ViewBottom, 400);
        EXPECT_EQ(window.First, row.First);
        EXPECT_EQ(window.Last, row.Last);
    }
    // Rows of their own heights: 0..100, 100..110, 110..310, 310..320; view 105..115 without margin.
    const TKXRowWindow uneven = RowWindow({0, 100, 110, 310, 320}, 0, 105, 115, 0);
    EXPECT_EQ(uneven.First, 1);
    EXPECT_EQ(uneven.Last, 3);
    EXPECT_EQ(RowWindow({0}, 0, 0, 400, 400).Last, 0); // no rows
}

TEST(LazyRows, TheListHasItsFullHeightAndRowsFollowTheView) {
    TLazyPage page(200);
    // Made when the list got its place at the end of the build: 800 from the page's top, the list
    // starting at 100.
    EXPECT_EQ(page.Made, RowRun(0, 14));
    EXPECT_EQ(page.List->Height(), 200 * 50);
    EXPECT_EQ(page.Box->ContentBounds().height(), 100 + 200 * 50);

    page.Box->SetViewportPosition(QPointF(0, 3000));
    EXPECT_EQ(page.Rows->Made(), (3000 + 800 - 100) / 50);
    EXPECT_EQ(page.List->Height(), 200 * 50);
    EXPECT_EQ(page.RowsInPlace(), RowRun(0, 74));

    page.Page.SetHeight(20000); // the whole list in view, as a screenshot of the full page
    EXPECT_EQ(page.Rows->Made(), 200);
    EXPECT_EQ(page.Shown().size(), 200u); // no spacer left
    EXPECT_EQ(page.List->Height(), 200 * 50);
    EXPECT_EQ(page.Made, RowRun(0, 200)); // each row once, in order
    EXPECT_EQ(page.RowsInPlace(), RowRun(0, 200));
}

TEST(LazyRows, AListBuiltWhileTheViewStandsLowerStartsThere) {
    TLazyPage page(200);
    page.Box->SetViewportPosition(QPointF(0, 5000));
    page.MakeList(200); // the page built again at its scroll place
    EXPECT_EQ(page.Box->ViewportPosition().y(), 5000);
    // From 400 above the view to 400 below it, the list starting at 100.
    EXPECT_EQ(page.Made, RowRun(90, 114));
    EXPECT_EQ(page.RowsInPlace(), RowRun(90, 114));
    EXPECT_EQ(page.List->Height(), 200 * 50);

    page.Box->SetViewportPosition(QPointF(0, 4000)); // up: the rows above are made, in place
    EXPECT_EQ(page.Rows->First(), 70);
    EXPECT_EQ(page.RowsInPlace(), RowRun(70, 114));
    page.Box->SetViewportPosition(QPointF(0, 0));
    EXPECT_EQ(page.RowsInPlace(), RowRun(0, 114));
    EXPECT_EQ(page.Made.size(), 114u); // each once
}

TEST(LazyRows, MoreRowsAtTheEnd) {
    TLazyPage page(10);
    EXPECT_EQ(page.RowsInPlace(), RowRun(0, 10));
    page.Rows->SetCount(300);
    EXPECT_EQ(page.List->Height(), 300 * 50);
    EXPECT_EQ(page.RowsInPlace(), RowRun(0, 14));
    page.Rows->SetCount(5); // never fewer
    EXPECT_EQ(page.Rows->Count(), 300);
}

TEST(LazyRows, AShortListIsMadeWhole) {
    TLazyPage page(5);
    EXPECT_EQ(page.Rows->Made(), 5);
    EXPECT_EQ(page.Shown().size(), 5u);
    EXPECT_EQ(page.List->Height(), 250);
}

TEST(LazyRows, RowsOfTheirOwnHeightsLieWhereTheirHeightsPutThem) {
    TLazyPage page(200);
    std::vector<double> heights;
    for (int i = 0; i < 200; ++i)
        heights.push_back(i % 3 == 0 ? 30 : 60); // 150 for every three rows
    page.Box->SetViewportPosition(QPointF(0, 5000));
    page.MakeList(200, heights);
    EXPECT_EQ(page.List->Height(), 200 / 3 * 150 + 30 + 60);
    // From 400 above the view to 400 below it, the list starting at 100: 4500..5700 of the list.
    EXPECT_EQ(page.Box->ViewportPosition().y(), 5000);
    EXPECT_EQ(page.RowsInPlace(), RowRun(90, 114)); // row 114 starts at 5700
    page.Box->SetViewportPosition(QPointF(0, 0));
    EXPECT_EQ(page.RowsInPlace(), RowRun(0, 114));
    EXPECT_EQ(page.List->Height(), 200 / 3 * 150 + 30 + 60);
}

// Rows that turn out higher once made (a text on a second line) than the height reserved for them.
TEST(LazyRows, RowsHigherThanReservedFollowTheirTruePlaces) {
    TLazyPage page(200);
    page.Grown = [](int index) { return index % 2 == 0 ? 80.0 : 50.0; };
    // Every made row lies right below the one before it, and the rows made cover the view.
    const auto expectRunCoversTheView = [&page] {
        double bottom = -1;
        int last = -1;
        for (TKXControl* control : page.Shown()) {
            const QVariant index = control->property("row");
            if (!index.isValid())
                continue;
            if (last >= 0) {
                EXPECT_EQ(index.toInt(), last + 1);
                EXPECT_EQ(control->Y(), bottom);
            }
            last = index.toInt();
            bottom = control->Y() + control->Height();
        }
        const double listTop = page.List->mapTo(page.Box->Content(), QPoint(0, 0)).y();
        const double viewTop = page.Box->ViewportPosition().y() - listTop;
        const double viewBottom = viewTop + page.Box->Height();
        const double runTop = page.Rows->First() > 0 ? page.Shown()[1]->Y() : 0;
        EXPECT_LE(runTop, std::max(0.0, viewTop));
        EXPECT_GE(bottom, std::min(viewBottom, page.List->Height()));
    };
    page.MakeList(200);
    expectRunCoversTheView();
    for (const double y : {1500.0, 4000.0, 9000.0}) {
        SCOPED_TRACE(y);
        page.Box->SetViewportPosition(QPointF(0, y));
        expectRunCoversTheView();
    }

    // Built again further down, then scrolled up: the rows made above the view's top row push it down
    // by what they took beyond their reserve, and the view goes with it.
    page.Box->SetViewportPosition(QPointF(0, 5000));
    page.MakeList(200);
    page.Grown = [](int) { return 80.0; };
    const auto viewTopInList = [&page] {
        return page.Box->ViewportPosition().y() - page.List->mapTo(page.Box->Content(), QPoint(0, 0)).y();
    };
    TKXControl* anchor = nullptr;
    for (TKXControl* control : page.Shown())
        if (control->property("row").isValid() && control->Y() <= viewTopInList() &&
            viewTopInList() < control->Y() + control->Height())
            anchor = control;
    ASSERT_NE(anchor, nullptr);
    const double offset = viewTopInList() - anchor->Y();
    page.Box->SetViewportPosition(QPointF(0, page.Box->ViewportPosition().y() - 200));
    EXPECT_LT(page.Rows->First(), 90);
    EXPECT_EQ(viewTopInList(), anchor->Y() + offset - 200); // moved by the scroll alone
    expectRunCoversTheView();
}
