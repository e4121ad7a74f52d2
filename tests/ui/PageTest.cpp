/*
 * Tests how pages lay out their column, rebuild, own their header actions and free their controls.
 * Pure arithmetic is checked through ContentColumn; the rest runs in a real shell window from
 * ShellTest, where a page is reached by Navigate or Push and then read through TopPage. Deletions
 * may be deferred, so QPointers watch the old controls and Flush runs before most checks that they
 * are gone.
 */
#include "tests/ui/ShellFixture.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// A page of many controls whose buttons rebuild it, or leave it, from their own click handlers.
class TManyPage : public TKXPage {
public:
    using TKXPage::TKXPage;

    void BuildContent() override {
        ++Builds;
        // Header actions are made without a parent widget, so they do not hang below FBody;
        // clearing them first lets each build start with none.
        ClearHeaderActions();
        AddHeaderAction(
            "check", "Oben neu", [this](QObject*) { Rebuild(); }, TKXTheme::PrimaryButton);
        auto* grid = new TKXGrid(FBody);
        for (int i = 0; i < 8; ++i)
            TKXKit::Empty(grid, "car", "Kachel", "Ein Text", "Neu", [](QObject*) {});
        // Each pass makes a card, two texts, a row and two buttons, so 40 passes give 240
        // controls; the tiles and the inner parts of the kit's controls add to that.
        for (int i = 0; i < 40; ++i) {
            auto* card = new TKXCard(FBody);
            TKXKit::Text(card, QStringLiteral("Karte %1").arg(i), TKXTheme::SectionTitle);
            TKXKit::Text(card, "Ein längerer Text, der in der Karte umbricht.", TKXTheme::Body);
            TKXControl* row = TKXKit::Row(card, TKXTheme::ButtonHeight);
            TKXKit::Button(row, "Neu aufbauen", TKXTheme::PrimaryButton, [this](QObject*) {
                Rebuild();
            })->SetAlign(alLeft);
            // Leaving frees this page and the clicked button, so the handler touches nothing after
            // Navigate.
            TKXKit::Button(
                row, "Weg", TKXTheme::OutlineButton,
                [this](QObject*) { Shell()->Navigate("t_page", QString()); }, "close")
                ->SetAlign(alRight);
        }
    }

    int Builds = 0;
};

// Searches all levels below root; root itself is not counted.
qsizetype ControlsIn(QWidget* root) {
    return root->findChildren<TKXControl*>().size();
}

} // namespace

TEST(PageColumn, CentredAndNeverWiderThanItsMaximum) {
    struct TRow {
        const char* Name;
        double ScrollWidth, Padding, MaxWidth;
        double X, Width;
    };
    // The width is the scroll width less both paddings, held between 0 and the maximum; what is
    // left over is split evenly. 1348 - 56 = 1292 is capped to 1180, so X is (1348 - 1180) / 2 =
    // 84. At 40 the width would be -16 and becomes 0, while X stays at the padding.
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
    // The page area lies beside the 268 wide side bar; the slim scroll bar sits beside the scroll box.
    Window().SetSize(1800, 880);
    EXPECT_EQ(page->Scroll()->Width(), 1800 - 268 - 12);
    // 1520 wide less the 1180 column leaves 340, half of it on each side: 170. The height is
    // compared with itself, so only position and width are pinned.
    EXPECT_EQ(page->Body()->Bounds(), QRectF(170, 0, 1180, page->Body()->Height()));
    EXPECT_EQ(page->Body()->Padding(), TKXMargins(0, 20, 0, 40));

    Window().SetSize(1024, 768);
    EXPECT_EQ(page->Body()->X(), 28);
    EXPECT_EQ(page->Body()->Width(), 1024 - 268 - 12 - 56);

    CloseWindow();
    Start({"mobile"});
    Window().Navigate("t_page", QString());
    // The earlier pointer belonged to the closed window and must be fetched again.
    page = Window().TopPage();
    EXPECT_FALSE(page->ScrollBar()->Visible());
    // 16 + 368 + 16 = 400: on mobile neither side bar nor scroll bar takes any width.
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
    // The furthest scroll position of the shorter content. It has to lie between 0 and 1200, or
    // the old position would not need pulling back and the check below would show nothing.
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
        "check", "Speichern", [&saved](QObject*) { ++saved; }, TKXTheme::PrimaryButton);
    TKXButton* remove = page->AddHeaderAction("", "Löschen", nullptr, TKXTheme::OutlineButton);
    const TKXTextStyle caption = TKXTheme::PrimaryButton.Caption;
    EXPECT_EQ(save->IconName(), "check");
    EXPECT_EQ(save->Style(), TKXTheme::PrimaryButton);
    EXPECT_EQ(save->Fill(), TKXTheme::Action);
    EXPECT_EQ(save->Height(), 40);
    // An icon adds 22 to the caption's width plus 34; the button without one below has only the
    // 34.
    EXPECT_EQ(save->Width(), TextWidth("Speichern", caption) + 34 + 22);
    // No parent yet: the shell places the button later, and until then no widget would delete it.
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
    QPointer<TKXButton> kept = page->AddHeaderAction("", "Teilen", nullptr, TKXTheme::OutlineButton);
    Window().Navigate("t_page", QString());
    Flush();
    EXPECT_TRUE(kept.isNull());
}

TEST_F(PageInShell, PagesWithManyControlsAreBuiltRebuiltAndFreed) {
    RegisterPage("t_many", [](QWidget* parent) { return new TManyPage(parent); });
    Start();
    Window().Navigate("t_page", QString());
    Flush();
    // Counted after Flush, so controls of pages already left do not raise the figure that every
    // round must return to.
    const qsizetype baseline = ControlsIn(&Window());
    // A button without a parent counts as a top-level widget, which ControlsIn would miss.
    const qsizetype windows = QApplication::topLevelWidgets().size();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Window().Navigate("t_many", QString());
        QPointer<TManyPage> page = dynamic_cast<TManyPage*>(Window().TopPage());
        ASSERT_NE(page, nullptr);
        EXPECT_GT(ControlsIn(page), 400);
        QPointer<TKXButton> old = FindButton(page, "Neu aufbauen");
        QPointer<TKXButton> oldAction = page->Actions().front().data();
        // Twice with no Flush between, so the second rebuild may meet controls of the first still
        // waiting for deletion.
        page->Rebuild();
        page->Rebuild();
        Flush();
        EXPECT_TRUE(old.isNull());
        EXPECT_TRUE(oldAction.isNull());

        // Handlers that rebuild the page they run on: their buttons go once the click is over.
        QPointer<TKXButton> clicked = FindButton(page, "Neu aufbauen");
        ClickButton(page, "Neu aufbauen");
        // Expected gone as soon as ClickButton returns; after the direct Click below, Flush is
        // called first.
        EXPECT_TRUE(clicked.isNull());
        QPointer<TKXButton> action = page->Actions().front().data();
        action->Click();
        Flush();
        EXPECT_TRUE(action.isNull());
        // One build on opening, two direct rebuilds, one from the card button and one from the
        // header action.
        EXPECT_EQ(page->Builds, 5);

        // A second page of the same kind comes and goes; the first must return as the same object,
        // not a new one.
        Window().Push("t_many", QString());
        Window().Pop();
        Flush();
        EXPECT_EQ(Window().TopPage(), page.data());

        // A handler that leaves its page frees the page with everything on it.
        ClickButton(page, "Weg");
        EXPECT_TRUE(page.isNull());
        EXPECT_EQ(Stack(), QStringList{"t_page"});
        EXPECT_EQ(ControlsIn(&Window()), baseline);
        EXPECT_EQ(QApplication::topLevelWidgets().size(), windows); // no header action left behind
    }
}

TEST(Page, WithoutShellIsNotMobile) {
    TTestPage page(nullptr, "t_page", false);
    EXPECT_FALSE(page.IsMobile());
    // Without a shell the desktop values apply, 28 rather than the 16 of a mobile page.
    EXPECT_EQ(page.ContentPadding(), 28);
    EXPECT_EQ(page.ContentMaxWidth(), 1180);
}
