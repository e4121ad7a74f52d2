#include "tests/ui/ShellFixture.h"
#include "ui/Routines.h"
#include "ui/Theme.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

TEST(PageColumn, CentredAndNeverWiderThanItsMaximum) {
    struct TRow {
        const char* Name;
        double ScrollWidth, Padding, MaxWidth;
        double X, Width;
    };
    const TRow rows[] = {
        {"wide desktop centres 1180", 1348, 28, 1180, 84, 1180},
        {"narrow desktop keeps the padding", 1012, 28, 1180, 28, 956},
        {"exactly wide enough", 1236, 28, 1180, 28, 1180},
        {"phone", 400, 16, 1180, 16, 368},
        {"narrower than the padding", 40, 28, 1180, 28, 0},
        {"a page with its own maximum", 1348, 28, 720, 314, 720},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TKXColumn column = ContentColumn(row.ScrollWidth, row.Padding, row.MaxWidth);
        EXPECT_DOUBLE_EQ(column.X, row.X);
        EXPECT_DOUBLE_EQ(column.Width, row.Width);
    }
}

class PageInShell : public ShellTest {};

TEST_F(PageInShell, ColumnFollowsTheWindowWidth) {
    Start();
    Window().Navigate("t_page", QString());
    TKXPage* page = Window().TopPage();
    // The slim scroll bar sits beside the scroll box on the desktop.
    EXPECT_EQ(page->Scroll()->Width(), 1360 - 12);
    EXPECT_EQ(page->Body()->Bounds(), QRectF(84, 0, 1180, page->Body()->Height()));
    EXPECT_EQ(page->Body()->Padding(), TKXMargins(0, 20, 0, 40));

    Window().SetSize(1024, 768);
    EXPECT_EQ(page->Body()->X(), 28);
    EXPECT_EQ(page->Body()->Width(), 1024 - 12 - 56);

    CloseWindow();
    Start({"mobile"});
    Window().Navigate("t_page", QString());
    page = Window().TopPage();
    EXPECT_FALSE(page->ScrollBar()->Visible());
    EXPECT_EQ(page->Body()->Bounds(), QRectF(16, 0, 368, page->Body()->Height()));
    EXPECT_EQ(page->Body()->Padding(), TKXMargins(0, 16, 0, 96));
    EXPECT_TRUE(page->IsMobile());
}

TEST_F(PageInShell, RebuildKeepsTheScrollPositionWithinTheNewContent) {
    Start();
    Window().Navigate("t_page", QString());
    TTestPage* page = TopTestPage();
    page->Rows = 60;
    page->Rebuild();
    EXPECT_EQ(page->Scroll()->ViewportPosition().y(), 0);

    page->Scroll()->SetViewportPosition(QPointF(0, 1200));
    page->Rebuild();
    EXPECT_EQ(page->Scroll()->ViewportPosition().y(), 1200);

    page->Rows = 22;
    page->Rebuild();
    const double end = page->Body()->Height() - page->Scroll()->Height();
    ASSERT_GT(end, 0);
    ASSERT_LT(end, 1200);
    EXPECT_EQ(page->Scroll()->ViewportPosition().y(), end);

    // A new page starts at the top.
    Window().Push("t_page", QString());
    EXPECT_EQ(Window().TopPage()->Scroll()->ViewportPosition().y(), 0);
}

TEST_F(PageInShell, HeaderActionsCarryIconAndStyleAndWaitForTheShell) {
    Start();
    Window().Navigate("t_edit", QString());
    TKXPage* page = Window().TopPage();
    int saved = 0;
    TKXButton* save = page->AddHeaderAction(
        "check", "Speichern", [&saved](QObject*) { ++saved; }, true);
    TKXButton* remove = page->AddHeaderAction("", "Löschen", nullptr, false);
    const TKXTextStyle caption = TKXTheme::PrimaryButton.Caption;
    EXPECT_EQ(save->IconName(), "check");
    EXPECT_EQ(save->Style(), TKXTheme::PrimaryButton);
    EXPECT_EQ(save->Fill(), TKXTheme::Action);
    EXPECT_EQ(save->Height(), 40);
    EXPECT_EQ(save->Width(), TextWidth("Speichern", caption) + 34 + 22);
    EXPECT_EQ(save->parentWidget(), nullptr);
    EXPECT_EQ(remove->IconName(), "");
    EXPECT_EQ(remove->Style(), TKXTheme::OutlineButton);
    EXPECT_EQ(remove->Fill(), TKXTheme::Surface);
    EXPECT_EQ(remove->Width(), TextWidth("Löschen", caption) + 34);
    save->Click();
    EXPECT_EQ(saved, 1);

    QPointer<TKXButton> gone = save;
    page->ClearHeaderActions();
    EXPECT_TRUE(page->Actions().empty());
    Flush();
    EXPECT_TRUE(gone.isNull());

    // Actions the shell never placed go with their page.
    QPointer<TKXButton> kept = page->AddHeaderAction("", "Teilen", nullptr, false);
    Window().Navigate("t_page", QString());
    Flush();
    EXPECT_TRUE(kept.isNull());
}

TEST(Page, WithoutShellIsNotMobile) {
    TTestPage page(nullptr, "t_page", false);
    EXPECT_FALSE(page.IsMobile());
    EXPECT_EQ(page.ContentPadding(), 28);
    EXPECT_EQ(page.ContentMaxWidth(), 1180);
}
