// The sync page on the process-wide sync host over the test's database: off, set-up, join and active.
#include "pages/SyncPage.h"

#include "core/Lang.h"
#include "sync/SyncCode.h"
#include "sync/SyncLink.h"
#include "sync/SyncStore.h"
#include "sync/SyncView.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/SyncHost.h"
#include "ui/kit/Fields.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

namespace kx::test {
namespace {

// Twenty characters without the KXS prefix; the length rows below build on that count, so a change
// of length breaks them.
const QString KPayload = QStringLiteral("10AB2CD3EF4GH5JK6MN7");

class SyncPageTest : public PageTest {
protected:
    SyncPageTest() { RegisterSyncPageTexts(); }
    // The order matters: the page goes while the host still runs, and the host stops before its
    // set-up is cleared. FSpaces, which the set-up's lambdas reach through this, outlives the
    // destructor's body, so the host has been shut down by the time the folder goes.
    ~SyncPageTest() override {
        ClosePage();
        TheSyncHost().Shutdown();
        TheSyncHost().SetEngineSetup(nullptr);
        SetLanguage("de");
    }
    // Every storage kind goes to a folder of the test, so no run leaves the machine.
    void StartHost() {
        // Installed before Start. The lambda ignores the first argument, the storage kind, and
        // gives each space its own sub-folder, so two spaces never share files.
        TheSyncHost().SetEngineSetup([this](TKXSyncEngine& engine) {
            engine.SetStoreFactory([this](const QString&, const QString& space) -> IKXSyncStorePtr {
                return std::make_shared<TKXFolderSyncStore>(FSpaces.Path() + "/" + space);
            });
        });
        TheSyncHost().Start();
        ASSERT_TRUE(TheSyncHost().Active());
    }
    // Only the phone gets the narrow width of 390; other form factors get 1000. The queue is run
    // before returning so that a test can read the page at once.
    TKXSyncPage& ShowSync(TKXFormFactor factor, const QString& param = {}) {
        TKXSyncPage& page = Show<TKXSyncPage>(factor, factor == ffMobile ? 390 : 1000, param);
        ProcessQueued();
        return page;
    }
    QString Code() const { return FormatSyncCode(KPayload); }
    // Waits for the automatic first run to end and shows its outcome.
    void WaitIdle(TKXSyncPage& page) {
        // Both conditions are needed: before the first run begins Running is false as well, and
        // only a filled LastOk tells that state from a finished run. A run that never succeeds
        // ends in the timeout.
        ASSERT_TRUE(WaitFor(
            [] { return !TheSyncHost().Status().Running && !TheSyncHost().Status().LastOk.isEmpty(); },
            10000));
        // The page is built again so that the texts read next come from the finished run's status.
        page.Rebuild();
        ProcessQueued();
    }

    TTempDir FSpaces;
};

TEST(SyncPageRules, CodeCheckSpeaksOnlyWhenTheUserIsDone) {
    RegisterSyncPageTexts();
    SetLanguage("de");
    const QString code = FormatSyncCode(KPayload);
    QString wrongCheck = code;
    // A last character of 0 becomes 1 and any other becomes 0, so the result differs from the real
    // code whatever its ending is.
    wrongCheck[wrongCheck.size() - 1] =
        wrongCheck.back() == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    // An unfinished draft is invalid but has no error text; an error appears once the draft is too
    // long, has a wrong character or fails the check. Lower case is accepted.
    const struct {
        QString Draft;
        bool Valid;
        QString Error;
    } rows[] = {
        {"", false, ""},
        {"KXS-" + KPayload.left(20), false, ""},                              // 20 characters: still typing
        {KPayload + "ABC", false, SyncCodeCheckText(TKXCodeCheck::ccLength)}, // 23 characters
        {"KXS" + KPayload + "ABC", false,
         SyncCodeCheckText(TKXCodeCheck::ccLength)}, // the prefix does not count
        {code.left(30) + "!", false, SyncCodeCheckText(TKXCodeCheck::ccChar)},
        {wrongCheck, false, SyncCodeCheckText(TKXCodeCheck::ccChecksum)},
        {code.toLower(), true, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Draft.toStdString());
        // Filled beforehand so that a check that leaves the error untouched fails on the rows that
        // expect an empty text.
        QString error = "stale";
        EXPECT_EQ(CheckSyncCodeDraft(row.Draft, error), row.Valid);
        EXPECT_EQ(error, row.Error);
    }
}

TEST(SyncPageRules, ProgressBarAndLabel) {
    TKXSyncProgress progress;
    progress.Text = "Änderungen senden";
    // No total is set yet, so the phase alone moves the bar, in sixteenths. Even spDone stops at
    // 15/16, short of full.
    EXPECT_DOUBLE_EQ(SyncProgressFraction(progress), 1.0 / 16);
    progress.Phase = TKXSyncPhase::spDone;
    EXPECT_DOUBLE_EQ(SyncProgressFraction(progress), 15.0 / 16);
    // Once there is a total, the count replaces the phase: 1 of 4 gives 0.25 although the phase is
    // still spDone. Below, 9 of 4 would be 2.25 and is held at 1.0.
    progress.Total = 4;
    progress.Done = 1;
    EXPECT_DOUBLE_EQ(SyncProgressFraction(progress), 0.25);
    progress.Done = 9;
    EXPECT_DOUBLE_EQ(SyncProgressFraction(progress), 1.0);
    // A single step gets no count in its label; from a total of 2 on, the label adds done and
    // total.
    progress.Total = 1;
    EXPECT_EQ(SyncProgressLabel(progress), "Änderungen senden");
    progress.Total = 2;
    progress.Done = 1;
    EXPECT_EQ(SyncProgressLabel(progress), "Änderungen senden (1 / 2)");
}

TEST_F(SyncPageTest, WithoutAnEngineTheSyncIsNotAvailable) {
    // StartHost is deliberately not called here, so the page meets a host without an engine.
    ShowSync(ffDesktop);
    EXPECT_TRUE(VisibleTexts().contains("Synchronisation nicht verfügbar"));
}

TEST_F(SyncPageTest, ComputerOffersTheSetUpAndPhoneTheJoin) {
    StartHost();
    ShowSync(ffDesktop);
    QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Wo sollen die verschlüsselten Daten liegen?"));
    EXPECT_TRUE(texts.contains("Ende-zu-Ende verschlüsselt"));
    EXPECT_TRUE(texts.contains("Folgt demnächst")); // the cloud drives this build is not registered with
    Screenshot("sync-setup-desktop");
    ShowSync(ffMobile);
    texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Mit deinem Rechner synchronisieren"));
    EXPECT_TRUE(texts.contains("Speicherort: Velteric Cloud"));
    Screenshot("sync-join-phone");
}

TEST_F(SyncPageTest, ALinkFillsTheCodeOnceAndTypingIsChecked) {
    StartHost();
    const QString link = BuildSyncLink(Code(), "velteric");
    TKXSyncPage& page = ShowSync(ffDesktop, "link:" + link);
    EXPECT_TRUE(page.JoinMode());
    ASSERT_NE(page.CodeField(), nullptr);
    EXPECT_EQ(page.CodeField()->Text(), Code());
    EXPECT_EQ(FShell.Toasts, QStringList{"Sync-Code übernommen – tippe auf „Verbinden“."});
    page.Rebuild();
    ProcessQueued();
    EXPECT_EQ(FShell.Toasts.size(), 1); // the parameter counts once
    Type(page.CodeField(), KPayload + "ABC");
    EXPECT_EQ(page.CodeField()->Error(), SyncCodeCheckText(TKXCodeCheck::ccLength));
    // An empty draft is silent while typing, as the rules test shows, but pressing connect on it
    // must report the length error and leave the sync disabled.
    Type(page.CodeField(), "");
    page.ConnectClick();
    EXPECT_EQ(page.CodeField()->Error(), SyncCodeCheckText(TKXCodeCheck::ccLength));
    EXPECT_FALSE(TheSyncHost().Status().Enabled);

    ShowSync(ffDesktop, "link:com.velteric.karvex://sync?c=KXS-kaputt");
    EXPECT_EQ(FShell.Toasts.last(), "error: Der Link enthält keinen gültigen Sync-Code.");
}

TEST_F(SyncPageTest, SetUpShowsTheStatusCodeAndQrCards) {
    StartHost();
    TKXSyncPage& page = ShowSync(ffDesktop);
    page.SetupClick();
    ProcessQueued();
    ASSERT_TRUE(TheSyncHost().Status().Enabled);
    EXPECT_EQ(FShell.Toasts.last(), "Synchronisation eingerichtet – dein Sync-Code steht oben.");
    WaitIdle(page);
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Dein Sync-Code"));
    EXPECT_TRUE(texts.contains("Mit dem Handy scannen"));
    EXPECT_TRUE(texts.contains("Jetzt synchronisieren"));
    // The page shows each group of the code as a text of its own, and contains compares whole
    // entries, so the groups are looked up one by one.
    const QStringList groups = CodeGroups(TheSyncHost().Status().Code);
    for (const QString& group : groups)
        EXPECT_TRUE(texts.contains(group)) << group.toStdString();
    page.CopyCodeClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), TheSyncHost().Status().Code);
    EXPECT_EQ(FShell.Toasts.last(), "Sync-Code kopiert");
    Screenshot("sync-active-desktop");
    // The page keeps its German texts until it is rebuilt; the fixture's destructor sets the
    // language back.
    SetLanguage("en");
    page.Rebuild();
    ProcessQueued();
    EXPECT_TRUE(VisibleTexts().contains("Scan with your phone"));
    Screenshot("sync-active-desktop-en");
    ShowSync(ffMobile);
    EXPECT_FALSE(VisibleTexts().contains("Scan with your phone")); // no QR card on a phone
    Screenshot("sync-active-phone-en");
}

} // namespace
} // namespace kx::test
