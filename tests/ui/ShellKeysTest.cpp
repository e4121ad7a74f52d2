/*
 * Drives the main window with key releases and close requests and checks which layer, page or host
 * answers. A key goes to the focused widget, and the event's accepted flag tells whether the
 * window took it, apart from whether anything ran. A close request first meets the question about
 * unsaved edits and then, on the desktop, the final sync; the fake hosts record the requested
 * limits in FinalLimits, and a test ends the sync by calling FinalDone or by firing the limit
 * timer. Flush stands between an action and its checks because part of the window's work runs on a
 * later turn of the event loop.
 */
#include "catalog/App.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/ShellFixture.h"
#include "ui/MainPicker.h"
#include "ui/Manual.h"
#include "ui/Opener.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPropertyAnimation>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// An editor with a search input and a save action, registered as "t_form".
class TFormPage : public TKXPage {
public:
    // Ctrl+S depends on this flag: t_page does without it, and there even an enabled "check"
    // action is not run.
    explicit TFormPage(QWidget* parent) : TKXPage(parent) { FTrackChanges = true; }
    void BuildContent() override {
        ClearHeaderActions();
        // Share comes before save, so a shortcut that simply took the first header action would
        // show up in Shares.
        AddHeaderAction(
            "share", "Teilen", [this](QObject*) { ++Shares; }, TKXTheme::OutlineButton);
        Save = AddHeaderAction(
            "check", "Speichern", [this](QObject*) { ++Saves; }, TKXTheme::PrimaryButton);
        // SaveEnabled is read while the content is built; to change a page that is already open,
        // call Save->setEnabled.
        Save->setEnabled(SaveEnabled);
        auto* search = new QLineEdit(FBody);
        // Qt leaves a child hidden when it is created under a parent that is already visible, and
        // a hidden input cannot take the focus that Ctrl+F gives it.
        search->show();
        // SearchEdit() answers with this input, and it is where the Ctrl+F test expects the focus.
        FSearchEdit = search;
        Field = TKXKit::Text(FBody, "Feld", TKXTheme::Body);
    }
    QString Title() const override { return "Formular"; }

    // Null until BuildContent has run, and set anew by each rebuild; the body or header owns the
    // widgets, not these pointers.
    TKXButton* Save = nullptr;
    QWidget* Field = nullptr;
    bool SaveEnabled = true;
    int Saves = 0;
    int Shares = 0;
};

// A host with sync set up, so that the window shows its sync button.
class TSetUpSyncHost : public TFakeSyncHost {
public:
    bool Active() override { return true; }
    TKXSyncStatus Status() override {
        TKXSyncStatus status;
        status.Enabled = true;
        return status;
    }
};

class ShellKeys : public ShellTest {
protected:
    ShellKeys() {
        RegisterPage("t_form", [](QWidget* parent) { return new TFormPage(parent); });
    }
    // The window goes before the hosts it uses.
    ~ShellKeys() override { CloseWindow(); }
    // Releases a key as the window system would deliver it to the focused widget; answers whether
    // the window took it.
    bool Release(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Without a focused widget the window itself gets the key, which is the case on pages
        // without an input.
        QWidget* target = FWindow->focusWidget() ? FWindow->focusWidget() : FWindow.get();
        QKeyEvent event(QEvent::KeyRelease, key, modifiers);
        // A new QKeyEvent starts out accepted. Clearing the flag first means that true at the end
        // comes from a receiver that took the key.
        event.ignore();
        QApplication::sendEvent(target, &event);
        Flush();
        return event.isAccepted();
    }
    TSetUpSyncHost FSetUpHost;
    // Answers null when another page is on top; the tests use the result unchecked, so t_form must
    // be on top by then.
    TFormPage* Form() const { return dynamic_cast<TFormPage*>(FWindow->TopPage()); }
    // Fires the limit of the final sync now.
    void FireCloseLimit() {
        // A fatal assertion ends this helper, not the calling test.
        ASSERT_NE(FWindow->CloseLimitTimer(), nullptr);
        // QTimer::timeout is a private signal that a test cannot emit directly, but calling it by
        // name through the meta-object runs the connected slots without waiting for the limit.
        EXPECT_TRUE(QMetaObject::invokeMethod(const_cast<QTimer*>(FWindow->CloseLimitTimer()), "timeout"));
        Flush();
    }
};

} // namespace

// Each Escape takes away exactly one layer, from the top down. With nothing left to close, the key
// is not accepted and stays free for others.
TEST_F(ShellKeys, EscapeClosesTheQuestionThenTheOverlayThenThePage) {
    Start();
    Window().Navigate("t_page", QString());
    Window().Push("about", QString()); // the about dialog over the page
    Window().Push("t_page", QString());
    Flush();
    // The about dialog is no stack entry: one Navigate and two Push calls leave two pages here.
    ASSERT_EQ(Stack(), (QStringList{"t_page", "t_page"}));
    // The dialog must be open before the question. Over a dialog the question gets a ConfirmLayer
    // of its own; otherwise it would take the place of the overlay, and there would be one layer
    // less to close.
    Window().Push("about", QString());
    Window().Confirm("Wirklich?", [] {});
    Flush();
    ASSERT_NE(Window().ConfirmLayer(), nullptr);

    EXPECT_TRUE(Release(Qt::Key_Escape));
    EXPECT_EQ(Window().ConfirmLayer(), nullptr);
    EXPECT_NE(Window().Overlay(), nullptr);

    EXPECT_TRUE(Release(Qt::Key_Escape));
    EXPECT_EQ(Window().Overlay(), nullptr);
    EXPECT_EQ(Stack().size(), 2);

    EXPECT_TRUE(Release(Qt::Key_Escape));
    EXPECT_EQ(Stack(), QStringList{"t_page"});

    EXPECT_FALSE(Release(Qt::Key_Escape)); // a lone root page stays
    EXPECT_EQ(Stack(), QStringList{"t_page"});
}

TEST_F(ShellKeys, EscapeClosesThePickerWhileTypingInItsSearch) {
    Start();
    std::vector<TKXChoiceItem> items;
    // Twenty items are more than the twelve a picker shows without a search input, so there is a
    // search to type in.
    for (int i = 0; i < 20; ++i)
        items.push_back({QString::number(i), "Marke " + QString::number(i), 0, ""});
    bool chosen = false;
    Window().ShowPicker("Marke", items, "", [&](const QString&) { chosen = true; });
    Flush();
    TKXPicker* picker = Window().OverlayPanel()->findChild<TKXPicker*>();
    // The key therefore reaches the line edit first, and the window must still get to see it.
    ASSERT_EQ(Window().focusWidget(), picker->Search());
    EXPECT_TRUE(Release(Qt::Key_Escape));
    EXPECT_EQ(Window().Overlay(), nullptr);
    EXPECT_FALSE(chosen);
}

TEST_F(ShellKeys, HardwareBackOnALoneRootPageGoesHomeOnThePhone) {
    // With a vehicle the home page is "overview"; without one the window starts on "welcome".
    AddVehicle("Golf");
    Start({"mobile"});
    Window().Navigate("t_page", QString());
    Flush();
    EXPECT_TRUE(Release(Qt::Key_Back));
    EXPECT_EQ(Window().RootKey(), "overview");
    // Going home replaces the root page instead of pushing a second one over it.
    EXPECT_EQ(Stack().size(), 1);
    Release(Qt::Key_Back); // already home: stays
    EXPECT_EQ(Window().RootKey(), "overview");
}

TEST_F(ShellKeys, CtrlSRunsOnlyAnEnabledSaveOfATrackingPage) {
    Start();
    Window().Navigate("t_form", QString());
    Flush();
    TFormPage* form = Form();
    EXPECT_TRUE(Release(Qt::Key_S, Qt::ControlModifier));
    EXPECT_EQ(form->Saves, 1);
    EXPECT_EQ(form->Shares, 0);

    form->Save->setEnabled(false);
    EXPECT_TRUE(Release(Qt::Key_S, Qt::ControlModifier)); // handled, but nothing runs
    EXPECT_EQ(form->Saves, 1);

    form->Save->setEnabled(true);
    // The save action is enabled again at this point, so the open overlay is the one thing that
    // holds it back.
    Window().ShowPicker("Marke", {{"a", "A", 0, ""}}, "", [](const QString&) {});
    Flush();
    EXPECT_TRUE(Release(Qt::Key_S, Qt::ControlModifier)); // not under an open overlay
    EXPECT_EQ(form->Saves, 1);
    Window().CloseOverlay();
    Flush();

    // A page without change tracking saves nothing, even with a "check" action.
    Window().Navigate("t_page", QString());
    Flush();
    int runs = 0;
    Window().TopPage()->AddHeaderAction(
        "check", "Fertig", [&](QObject*) { ++runs; }, TKXTheme::PrimaryButton);
    // The key counts as handled although no action runs, as with the disabled save above.
    EXPECT_TRUE(Release(Qt::Key_S, Qt::ControlModifier));
    EXPECT_EQ(runs, 0);
}

TEST_F(ShellKeys, CtrlFFocusesThePageSearchAndCtrlNOpensTheNewEntryMenu) {
    Start();
    Window().Navigate("t_form", QString());
    Flush();
    EXPECT_TRUE(Release(Qt::Key_F, Qt::ControlModifier));
    EXPECT_EQ(Window().focusWidget(), Form()->SearchEdit());

    Window().Navigate("t_page", QString());
    Flush();
    EXPECT_TRUE(Release(Qt::Key_F, Qt::ControlModifier)); // no search: handled, nothing happens

    EXPECT_TRUE(Release(Qt::Key_N, Qt::ControlModifier)); // no vehicle: the vehicle editor
    EXPECT_EQ(Stack().back(), "vehicle_edit");
    // Without Ctrl the window leaves the letter to others.
    EXPECT_FALSE(Release(Qt::Key_N));
}

TEST_F(ShellKeys, F1HandsTheManualToTheOpenerOnTheDesktop) {
    std::vector<QStringList> opened;
    bool opens = true;
    TKXLauncherOverride fake([&](const QString&, const QStringList& arguments) {
        opened.push_back(arguments);
        return opens;
    });
    Start();
    EXPECT_TRUE(Release(Qt::Key_F1));
    ASSERT_EQ(opened.size(), 1u);
    // The path follows the app language, "/handbuch" in German and "/manual" in English, and is
    // looked up at the key press, so the switch below works without a new window.
    EXPECT_EQ(opened.back(), QStringList{ProductSite() + "/handbuch"});
    EXPECT_EQ(Window().ToastControl(), nullptr);

    EXPECT_TRUE(Release(Qt::Key_F1, Qt::ShiftModifier)); // handled, but only F1 alone opens it
    EXPECT_EQ(opened.size(), 1u);

    TKXApp::Current().SetLanguage("en");
    // A launcher that answers false makes the window show an error toast with the address, so that
    // the user can still open it by hand.
    opens = false;
    EXPECT_TRUE(Release(Qt::Key_F1));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.back(), QStringList{ProductSite() + "/manual"});
    ASSERT_NE(Window().ToastControl(), nullptr);
    EXPECT_EQ(Window().ToastControl()->Text(), "Could not open the manual: " + ProductSite() + "/manual");
    EXPECT_EQ(Window().ToastControl()->Fill(), TKXTheme::DueStrong);
}

TEST_F(ShellKeys, F1OpensNothingOnThePhone) {
    int launches = 0;
    // The launcher would report success, so a call would show in the count and not as an error.
    TKXLauncherOverride fake([&](const QString&, const QStringList&) { return ++launches > 0; });
    Start({"mobile"});
    EXPECT_TRUE(Release(Qt::Key_F1));
    EXPECT_EQ(launches, 0);
}

// ---- closing ----

TEST_F(ShellKeys, ClosingWithUnsavedEditsAsksFirst) {
    Start();
    Window().Navigate("t_form", QString());
    Window().Push("t_page", QString());
    Flush();
    MarkPageDirty(Window().Pages().front()->Body()); // edits on the page below count too

    // QWidget::close answers false when the close event is ignored. The window stays open, and the
    // button clicked in the question decides how it goes on.
    EXPECT_FALSE(Window().close());
    ASSERT_NE(Window().Overlay(), nullptr);
    EXPECT_TRUE(VisibleTexts(Window().Overlay()).contains("Änderungen verwerfen?"));
    ClickButton(Window().Overlay(), "Weiter bearbeiten");
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(Window().Pages().front()->Dirty());

    EXPECT_FALSE(Window().close());
    // Discarding finishes the close that was begun; no second call to close is needed.
    ClickButton(Window().Overlay(), "Verwerfen");
    Flush();
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(FSync.FinalLimits.empty());
}

TEST_F(ShellKeys, WithoutEditsOrWaitingChangesTheWindowClosesAtOnce) {
    Start();
    // With nothing dirty and no final sync wanted, close answers true within the same call.
    FSync.WantsFinal = false;
    EXPECT_TRUE(Window().close());
    EXPECT_TRUE(FSync.FinalLimits.empty());
}

TEST_F(ShellKeys, DesktopClosesAfterTheFinalSyncAndRefusesASecondRequest) {
    // The host is a member of the fixture because the window goes on using it until CloseWindow in
    // the destructor.
    TSetUpSyncHost& host = FSetUpHost;
    host.WantsFinal = true;
    Start({}, &host); // the desktop window with that sync host
    ASSERT_NE(Window().SyncAnimation(), nullptr);
    EXPECT_NE(Window().SyncAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_FALSE(Window().close());
    EXPECT_TRUE(Window().CloseSyncing());
    EXPECT_EQ(Window().SyncAnimation()->state(), QAbstractAnimation::Running); // the sync icon spins
    // FinalLimits gets one entry per requested sync, holding the limit in milliseconds.
    EXPECT_EQ(host.FinalLimits, std::vector<int>{8000});
    ASSERT_NE(Window().ToastControl(), nullptr);
    EXPECT_EQ(Window().ToastControl()->Text(), "Letzte Änderungen werden synchronisiert …");
    // The window keeps its own timer beside the host's limit. It has just started with 8000 ms, so
    // the check leaves one second for a slow machine.
    EXPECT_EQ(Window().CloseLimitTimer()->remainingTime() > 7000, true);

    // A second request is refused and starts no second sync, so FinalLimits still has one entry.
    EXPECT_FALSE(Window().close()); // while the sync runs
    EXPECT_EQ(host.FinalLimits.size(), 1u);
    Flush();
    EXPECT_TRUE(Window().isVisible());

    // FinalDone is the callback the window gave to the host; calling it lets the held close go
    // through.
    host.FinalDone();
    Flush();
    EXPECT_FALSE(Window().isVisible());
    EXPECT_FALSE(Window().CloseSyncing());
    // The limit timer must stop with the sync, or it would fire later for a close that is already
    // over.
    EXPECT_FALSE(Window().CloseLimitTimer()->isActive());
}

TEST_F(ShellKeys, DesktopClosesAtTheLimitWhenTheSyncNeverEnds) {
    Start();
    FSync.WantsFinal = true;
    EXPECT_FALSE(Window().close());
    FireCloseLimit();
    EXPECT_FALSE(Window().isVisible());
    FSync.FinalDone(); // reports late: nothing more happens
    Flush();
    EXPECT_FALSE(Window().isVisible());
}

TEST_F(ShellKeys, TheFinalSyncWaitsForTheEditsQuestion) {
    Start();
    Window().Navigate("t_form", QString());
    Flush();
    MarkPageDirty(Form()->Field);
    FSync.WantsFinal = true;
    EXPECT_FALSE(Window().close());
    // No sync starts while the question is open, since the user may still choose to keep editing.
    EXPECT_TRUE(FSync.FinalLimits.empty());
    ClickButton(Window().Overlay(), "Verwerfen");
    // After the answer the same close moves on to the sync, which then holds the window open until
    // FinalDone.
    EXPECT_EQ(FSync.FinalLimits.size(), 1u);
    FSync.FinalDone();
    Flush();
    EXPECT_FALSE(Window().isVisible());
}

TEST_F(ShellKeys, ThePhoneNeverWaitsForTheSync) {
    Start({"mobile"});
    FSync.WantsFinal = true;
    // The host wants a final sync here as well, yet on the phone it is not asked for one.
    EXPECT_TRUE(Window().close());
    EXPECT_TRUE(FSync.FinalLimits.empty());
}
