#include "ui/kit/LazyRows.h"

#include "tests/support/WidgetTestSupport.h"
#include "ui/kit/Layout.h"
#include "ui/kit/ScrollBox.h"

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// A scroll box 400 high with a 100 high heading over a list of rows 50 high, made by TKXLazyRows.
struct TLazyPage {
    TKXControl Page;
    TKXScrollBox* Box;
    TKXStack* Body;
    TKXStack* List;
    TKXLazyRows* Rows = nullptr;
    std::vector<int> Made;

    explicit TLazyPage(int count) {
        Page.SetSize(300, 400);
        Box = new TKXScrollBox(&Page);
        Box->SetAlign(alClient);
        Body = new TKXStack(Box);
        Body->SetGap(0);
        Body->SetWidth(300);
        Body->BeginUpdate(); // as a page build does: nothing is laid out until the end
        (new TKXControl(Body))->SetHeight(100);
        List = new TKXStack(Body);
        List->SetGap(0);
        Rows = new TKXLazyRows(List, Box, count, 50, [this](int index, TKXStack* list) {
            Made.push_back(index);
            (new TKXControl(list))->SetHeight(50);
        });
        Body->EndUpdate();
        FlushEvents();
    }
    std::vector<TKXControl*> RowControls() const {
        std::vector<TKXControl*> rows;
        for (QObject* child : List->children())
            if (auto* control = qobject_cast<TKXControl*>(child))
                rows.push_back(control);
        return rows;
    }
};

} // namespace

TEST(LazyRows, HowManyRowsTheViewReaches) {
    struct TRow {
        const char* Name;
        int Made;
        double ListTop;
        double ViewBottom;
        int Wanted;
    };
    const TRow rows[] = {
        {"view and one view below: 800 of rows 50 high", 0, 0, 400, 16},
        {"a list lower down needs fewer", 0, 100, 400, 14},
        {"a list below the reach needs none", 0, 900, 400, 0},
        {"a partly reached row is made", 0, 0, 410, 17},
        {"never fewer than made", 30, 0, 400, 30},
        {"never more than there are", 0, 0, 40000, 100},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(RowsToMake(row.Made, 100, row.ListTop, 50, row.ViewBottom, 400), row.Wanted);
    }
}

TEST(LazyRows, TheListHasItsFullHeightAndRowsFollowTheView) {
    TLazyPage page(200);
    // Made while the page was built, before the list had its place: 800 from the top.
    EXPECT_EQ(page.Rows->Made(), 16);
    EXPECT_EQ(page.List->Height(), 200 * 50);
    EXPECT_EQ(page.Box->ContentBounds().height(), 100 + 200 * 50);

    page.Box->SetViewportPosition(QPointF(0, 3000));
    EXPECT_EQ(page.Rows->Made(), (3000 + 800 - 100) / 50);
    EXPECT_EQ(page.List->Height(), 200 * 50);
    const std::vector<TKXControl*> made = page.RowControls();
    for (int i = 0; i < page.Rows->Made(); ++i)
        EXPECT_EQ(made[static_cast<size_t>(i)]->Y(), i * 50.0) << i;

    page.Page.SetHeight(20000); // the whole list in view, as a screenshot of the full page
    EXPECT_EQ(page.Rows->Made(), 200);
    FlushEvents();
    EXPECT_EQ(page.RowControls().size(), 200u); // the spacer is gone
    EXPECT_EQ(page.List->Height(), 200 * 50);
    std::vector<int> order(200);
    for (int i = 0; i < 200; ++i)
        order[static_cast<size_t>(i)] = i;
    EXPECT_EQ(page.Made, order); // each row once, in order
}

TEST(LazyRows, AShortListIsMadeWhole) {
    TLazyPage page(5);
    EXPECT_EQ(page.Rows->Made(), 5);
    EXPECT_EQ(page.RowControls().size(), 5u);
    EXPECT_EQ(page.List->Height(), 250);
}
