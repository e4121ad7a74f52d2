/*
 * Drives a running window through Navigate, Push and Pop and checks which pages remain, which keep
 * their edits and when the discard question appears. Most tests build a known stack first, mark a
 * page as edited, then leave it and answer the question. Further tests cover captions, failures
 * that turn into toasts, and refreshes after data or language changes. The registry test needs no
 * window and calls the page factories directly.
 */
#include "catalog/App.h"
#include "core/Lang.h"
#include "tests/ui/ShellFixture.h"
#include "ui/MainPlaceholder.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// The button captions are the German ones, so tests that click them must run with the window in
// German.
const QString KDiscard = QStringLiteral("Verwerfen");
const QString KKeep = QStringLiteral("Weiter bearbeiten");

// Adds stack building and question reading to the shared fixture. Index 0 is the root, the last
// index the visible page.
class ShellStack : public ShellTest {
protected:
    // A window whose stack is the given test routes (the first as root).
    void StartWith(const QStringList& routes) {
        // Navigate replaces the start page with the first route as root, and each Push lays one
        // more page on it. The final comparison stops a test from working on a stack it did not
        // ask for.
        Start();
        Window().Navigate(routes.front(), QString());
        for (qsizetype i = 1; i < routes.size(); ++i)
            Window().Push(routes[i], QString());
        Flush();
        ASSERT_EQ(Stack(), routes);
    }
    // A user edit in the page's content.
    static void EditIn(TKXPage* page) { MarkPageDirty(static_cast<TTestPage*>(page)->Field()); }
    // The cast is unchecked, so the index must be in range and the page there must be a TTestPage.
    // Placeholder pages do not qualify.
    TTestPage* PageAt(int index) const { return static_cast<TTestPage*>(FWindow->Pages()[index]); }
    // The discard question that is open now, if any.
    QStringList Question() const {
        // With a dialog open the overlay holds the dialog and the question sits in the confirm
        // layer above it, so that layer is looked at first. Without a dialog the question is in
        // the overlay itself.
        QWidget* layer = FWindow->ConfirmLayer() ? FWindow->ConfirmLayer() : FWindow->Overlay();
        return VisibleTexts(layer);
    }
};

} // namespace

TEST_F(ShellStack, NavigateAsksOnceWhenAPageBelowHoldsEdits) {
    StartWith({"t_edit", "t_page"});
    EditIn(PageAt(0));

    // Navigate gives up the whole stack, so the edits at index 0 count although the page on top is
    // clean. The full text list also proves that there is one question, not one per page.
    Window().Navigate("t_page", QString());
    EXPECT_EQ(Question(),
              (QStringList{"Änderungen verwerfen?",
                           "Deine Eingaben auf dieser Seite sind noch nicht gespeichert.", KDiscard, KKeep}));
    ClickButton(Window().Overlay(), KKeep);
    EXPECT_EQ(Window().Overlay(), nullptr);
    EXPECT_EQ(Stack(), (QStringList{"t_edit", "t_page"}));
    EXPECT_TRUE(PageAt(0)->Dirty());

    // Keeping has left the edits in place, so the same call has to ask a second time before
    // Discard can let it through.
    Window().Navigate("t_page", QString());
    ClickButton(Window().Overlay(), KDiscard);
    EXPECT_EQ(Stack(), QStringList{"t_page"});
    // The new page is the root now; the t_page it replaced was a pushed one.
    EXPECT_FALSE(Window().TopPage()->IsDetail());
    EXPECT_EQ(Window().Overlay(), nullptr);
}

TEST_F(ShellStack, PopAsksOnlyAboutTheTopPage) {
    StartWith({"t_edit", "t_page"});
    EditIn(PageAt(0));
    // Start-up may already have counted changes, so the test compares against a baseline. Coming
    // back to the top must add exactly one.
    const int changesBefore = PageAt(0)->DataChanges;

    Window().Pop();
    EXPECT_EQ(Window().Overlay(), nullptr); // only the page below has edits: no question
    EXPECT_EQ(Stack(), QStringList{"t_edit"});
    EXPECT_TRUE(Window().TopPage()->isVisible());
    EXPECT_EQ(PageAt(0)->DataChanges, changesBefore + 1);
    EXPECT_TRUE(PageAt(0)->Dirty());

    Window().Push("t_edit", QString());
    EditIn(Window().TopPage());
    Window().Pop();
    // This must stop the test on failure, because the next line clicks inside the overlay.
    ASSERT_NE(Window().Overlay(), nullptr);
    ClickButton(Window().Overlay(), KDiscard);
    EXPECT_EQ(Stack(), QStringList{"t_edit"});
    // The editor below was not part of the question and keeps its edits.
    EXPECT_TRUE(PageAt(0)->Dirty());
}

TEST_F(ShellStack, PushNeverAsksAndTheEditorKeepsItsEdits) {
    StartWith({"t_edit"});
    EditIn(PageAt(0));
    // A pushed page only hides the editor. It stays on the stack with its edits, so there is
    // nothing to ask about.
    Window().Push("t_page", QString());
    EXPECT_EQ(Window().Overlay(), nullptr);
    EXPECT_EQ(Stack(), (QStringList{"t_edit", "t_page"}));
    EXPECT_FALSE(PageAt(0)->isVisible());
    Window().Pop();
    EXPECT_EQ(Stack(), QStringList{"t_edit"});
    EXPECT_TRUE(PageAt(0)->Dirty());
}

TEST_F(ShellStack, PopOfTheOnlyPageDoesNothing) {
    StartWith({"t_edit"});
    EditIn(PageAt(0));
    // The page is dirty, yet no question may open: with a single page there is nowhere to go back
    // to, so that check has to come before the one for edits.
    Window().Pop();
    EXPECT_EQ(Window().Overlay(), nullptr);
    EXPECT_EQ(Stack(), QStringList{"t_edit"});
}

TEST_F(ShellStack, WritesWhileAPageBuildsNeverMarkIt) {
    StartWith({"t_edit"});
    TTestPage* editor = PageAt(0);
    EXPECT_FALSE(editor->Dirty()); // the build wrote its field
    // A rebuild writes the field again through code. Only the edit made afterwards may set the
    // dirty state.
    editor->Rebuild();
    EXPECT_FALSE(editor->Dirty());
    EditIn(editor);
    EXPECT_TRUE(editor->Dirty());

    Window().Push("t_page", QString());
    EditIn(Window().TopPage()); // no change tracking: never dirty
    EXPECT_FALSE(Window().TopPage()->Dirty());

    // This control has no page above it, so the lookup finds none and marking it must simply do
    // nothing. A field inside the editor leads to the editor.
    TKXControl loose;
    EXPECT_EQ(FindPage(&loose), nullptr);
    MarkPageDirty(&loose);
    EXPECT_EQ(FindPage(editor->Field()), editor);
}

TEST_F(ShellStack, UnregisteredRouteShowsThePlaceholderNamingIt) {
    Start();
    Window().Navigate("fuelprices", QString());
    // The cast yields null when another page type was created, which the next check turns into a
    // failure instead of a crash.
    auto* placeholder = dynamic_cast<TKXPlaceholderPage*>(Window().TopPage());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->Key(), "fuelprices");
    EXPECT_EQ(VisibleTexts(placeholder), (QStringList{"Dieser Bereich kommt in Kürze",
                                                      "Die Seite „fuelprices“ ist noch nicht eingebunden."}));
    EXPECT_EQ(Window().windowTitle(), "Karvex – In Vorbereitung");
}

TEST_F(ShellStack, VetoOfThePageKeepsTheStack) {
    StartWith({"t_page", "t_edit"});
    TTestPage* top = TopTestPage();
    // The page has no edits here, so no question comes up and its own refusal alone must hold back
    // both ways out.
    top->Leave = false;
    Window().Pop();
    Window().Navigate("t_page", QString());
    EXPECT_EQ(Stack(), (QStringList{"t_page", "t_edit"}));
    EXPECT_EQ(Window().TopPage(), top);
}

// "Verwerfen" gives up the edits of the pages that are really left: when the page vetoes, it keeps its
// edits, and the next way out asks again.
TEST_F(ShellStack, DiscardedButVetoedEditorIsAskedAboutAgain) {
    StartWith({"t_page", "t_edit"});
    TTestPage* editor = TopTestPage();
    EditIn(editor);
    editor->Leave = false;
    // Both ways out run against the same editor. The second round also shows that the Discard of
    // the first did not clear the dirty state.
    for (const char* way : {"navigate", "pop"}) {
        SCOPED_TRACE(way);
        if (QLatin1String(way) == QLatin1String("pop"))
            Window().Pop();
        else
            Window().Navigate("t_page", QString());
        ClickButton(Window().Overlay(), KDiscard);
        EXPECT_EQ(Stack(), (QStringList{"t_page", "t_edit"}));
        EXPECT_TRUE(editor->Dirty());
    }

    // The veto is gone, so only the remaining edits can hold the editor back. Had an earlier
    // Discard wiped them, this Navigate would replace the page silently.
    editor->Leave = true;
    Window().Navigate("t_page", QString());
    ASSERT_NE(Window().Overlay(), nullptr) << "the editor must not be replaced without a question";
    ClickButton(Window().Overlay(), KKeep);
    EXPECT_EQ(Window().TopPage(), editor);
    EXPECT_TRUE(editor->Dirty());
}

// Closing a dialog leaves the dialog alone; the editor under it keeps its edits and its question.
TEST_F(ShellStack, DiscardingADialogKeepsTheEditsOfThePageBelow) {
    StartWith({"t_edit"});
    TTestPage* editor = PageAt(0);
    EditIn(editor);
    // The about route opens as a dialog over the stack. The dirty editor is not left, so this step
    // asks nothing.
    Window().Navigate("about", QString());
    // Closing the dialog destroys its page at a time the test does not control. A QPointer turns
    // null then, where a plain pointer would dangle.
    QPointer<TKXPage> dialog = Window().DialogPage();
    ASSERT_FALSE(dialog.isNull());
    EditIn(dialog.data());

    // The click outside the dialog tries to close it. Its edits raise the question in the confirm
    // layer, since the overlay is taken by the dialog.
    ClickBackdrop(Window().Overlay());
    ClickButton(Window().ConfirmLayer(), KDiscard);
    EXPECT_EQ(Window().DialogPage(), nullptr);
    EXPECT_TRUE(editor->Dirty());

    Window().Navigate("t_page", QString());
    ASSERT_NE(Window().Overlay(), nullptr);
    ClickButton(Window().Overlay(), KKeep);
    EXPECT_EQ(Stack(), QStringList{"t_edit"});
}

TEST_F(ShellStack, CaptionFollowsTheTopPageOnly) {
    StartWith({"t_page", "t_edit"});
    EXPECT_EQ(Window().windowTitle(), "Karvex – t_edit");
    PageAt(0)->TitleText = "Unten";
    PageAt(0)->Rebuild(); // hidden below: no chrome refresh
    EXPECT_EQ(Window().windowTitle(), "Karvex – t_edit");
    // An empty title drops the dash as well, leaving the bare program name.
    TopTestPage()->TitleText = "";
    TopTestPage()->Rebuild();
    EXPECT_EQ(Window().windowTitle(), "Karvex");
}

TEST_F(ShellStack, FailuresOfPageCodeBecomeErrorToasts) {
    StartWith({"t_page"});
    TTestPage* page = TopTestPage();
    // The next build throws. Rebuild must catch that, show the toast and still leave the building
    // state, which the check on Building() proves.
    page->Throw = true;
    page->Rebuild();
    ASSERT_NE(Window().ToastControl(), nullptr);
    EXPECT_EQ(VisibleTexts(Window().ToastControl()), QStringList{"Die Daten konnten nicht gelesen werden"});
    EXPECT_FALSE(page->Building());
    page->Throw = false;

    // A kit button's handler and a question's OK action fail the same way, and the window goes on.
    TKXKit::Button(page->Body(), "Prüfen", TKXTheme::PrimaryButton,
                   [](QObject*) { throw EKXStore("Speichern fehlgeschlagen"); });
    Flush();
    ClickButton(page, "Prüfen");
    EXPECT_EQ(VisibleTexts(Window().ToastControl()), QStringList{"Speichern fehlgeschlagen"});
    // The OK action throws after the question was answered. The overlay must be gone all the same,
    // or it would keep blocking the window.
    Window().Confirm("Löschen?", [] { throw EKXStore("Löschen fehlgeschlagen"); });
    ClickButton(Window().Overlay(), "OK");
    EXPECT_EQ(VisibleTexts(Window().ToastControl()), QStringList{"Löschen fehlgeschlagen"});
    EXPECT_EQ(Window().Overlay(), nullptr);
    Window().Push("t_edit", QString());
    EXPECT_EQ(Stack(), (QStringList{"t_page", "t_edit"}));
}

TEST_F(ShellStack, FailuresAtEveryEdgeShowInTheUiLanguage) {
    StartWith({"t_page"});
    SetLanguage("en");
    TTestPage* page = TopTestPage();
    // The exception carries the German source text, and translation happens when the toast is
    // shown: "Änderungen verwerfen?" appears as "Discard changes?".
    page->AddHeaderAction(
            "", "Los", [](QObject*) { throw EKXError(QStringLiteral("Änderungen verwerfen?")); },
            TKXTheme::PrimaryButton)
        ->Click();
    EXPECT_EQ(VisibleTexts(Window().ToastControl()), QStringList{"Discard changes?"});

    // The call runs later, inside Flush, where no test code could catch the exception. The body
    // passed as context is what leads the failure to this window's toast.
    QueueToMain(page->Body(), [] { throw EKXError(QStringLiteral("Weiter bearbeiten")); });
    Flush();
    EXPECT_EQ(VisibleTexts(Window().ToastControl()), QStringList{"Keep editing"});

    // Without a context that leads to a shell the failure is only logged.
    QueueToMain(nullptr, [] { throw EKXError(QStringLiteral("Verwerfen")); });
    Flush();
    // The toast still shows the previous text, so the failure without a context did not reach the
    // window.
    EXPECT_EQ(VisibleTexts(Window().ToastControl()), QStringList{"Keep editing"});
}

TEST(PageRegistry, LaterRegistrationWinsAndUnknownRoutesHaveNone) {
    // Static, because the factories are lambdas without captures and could not reach a local
    // variable.
    static int made = 0;
    RegisterPage("t_twice", [](QWidget*) -> TKXPage* {
        made = 1;
        return nullptr;
    });
    RegisterPage("t_twice", [](QWidget*) -> TKXPage* {
        made = 2;
        return nullptr;
    });
    // The factory runs with a null parent and returns null, so only its side effect counts: 2
    // means that the second registration replaced the first. Route names are case-sensitive, so
    // "T_TWICE" finds nothing.
    FindPageClass("t_twice")(nullptr);
    EXPECT_EQ(made, 2);
    EXPECT_FALSE(FindPageClass("T_TWICE"));
    EXPECT_FALSE(FindPageClass("nowhere"));
}

TEST_F(ShellStack, ChangesRefreshTheTopPageAndALanguageSwitchEveryPage) {
    StartWith({"t_page", "t_edit"});
    const int belowBuilds = PageAt(0)->Builds;
    const int topChanges = PageAt(1)->DataChanges;
    // A data change goes to the page on top as one notification. The hidden page below is not
    // rebuilt for it.
    TKXApp::Current().Changed(chEntries);
    EXPECT_EQ(PageAt(1)->DataChanges, topChanges + 1);
    EXPECT_EQ(PageAt(0)->Builds, belowBuilds);

    Window().Navigate("fuelprices", QString());
    Window().Push("t_page", QString());
    // A language switch has to rebuild hidden pages too, so the text is read from the root below
    // the top page.
    TKXApp::Current().SetLanguage("en");
    EXPECT_EQ(VisibleTexts(Window().Pages().front()).first(), "This area is coming soon");
    // One build when the page was pushed and one for the language switch. The switch does not
    // count as a data change, hence the 0 below.
    EXPECT_EQ(TopTestPage()->Builds, 2);
    EXPECT_EQ(TopTestPage()->DataChanges, 0);
}
