// The sync page on the process-wide sync host over the test's database: off, set-up, join and active
// with its devices, storage, management and history.
#include "pages/sync/SyncPage.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/SyncLocal.h"
#include "sync/CloudConfig.h"
#include "sync/CloudHttp.h"
#include "sync/CurlTransfer.h"
#include "sync/OAuth.h"
#include "sync/SyncCode.h"
#include "sync/SyncEngineTexts.h"
#include "sync/SyncLink.h"
#include "sync/SyncStore.h"
#include "sync/SyncView.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/LockedFolder.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/SyncHost.h"
#include "ui/kit/Button.h"
#include "ui/kit/Control.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Pressable.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimeZone>

#include <sys/stat.h>

namespace kx::test {
namespace {

const QString KPayload = QStringLiteral("10AB2CD3EF4GH5JK6MN7");

class SyncPageTest : public PageTest {
protected:
    SyncPageTest() { RegisterSyncPageTexts(); }
    ~SyncPageTest() override {
        ClosePage();
        TheSyncHost().Shutdown();
        TheSyncHost().SetEngineSetup(nullptr);
        SetLanguage("de");
    }
    // Every storage kind goes to a folder of its own in the test's folder, so no run leaves the machine.
    void PlugStores(TKXSyncEngine& engine) {
        engine.SetStoreFactory([this](const QString& kind, const QString& space) -> IKXSyncStorePtr {
            return std::make_shared<TKXFolderSyncStore>(FSpaces.Path() + "/" + kind + "/" + space);
        });
    }
    void StartHost() {
        TheSyncHost().SetEngineSetup([this](TKXSyncEngine& engine) { PlugStores(engine); });
        TheSyncHost().Start();
        ASSERT_TRUE(TheSyncHost().Active());
    }
    TKXSyncPage& ShowSync(TKXFormFactor factor, const QString& param = {}) {
        TKXSyncPage& page = Show<TKXSyncPage>(factor, factor == ffMobile ? 390 : 1000, param);
        ProcessQueued();
        return page;
    }
    QString Code() const { return FormatSyncCode(KPayload); }
    // Waits for the automatic first run to end and shows its outcome.
    void WaitIdle(TKXSyncPage& page) {
        ASSERT_TRUE(WaitFor(
            [] { return !TheSyncHost().Status().Running && !TheSyncHost().Status().LastOk.isEmpty(); },
            10000));
        page.Rebuild();
        ProcessQueued();
    }

    // This device sets sync up from the page and its first run ends; the page on the computer.
    TKXSyncPage& SetUpHere() {
        StartHost();
        TKXSyncPage& page = ShowSync(ffDesktop);
        page.SetupClick();
        ProcessQueued();
        WaitIdle(page);
        return page;
    }
    // Another device joins this one's space.
    void Join(TKXSyncEngine& other) {
        PlugStores(other);
        other.JoinWithCode(TheSyncHost().Status().Code, "velteric");
    }

    // Waits for the host's run to end, then one more run from the page's button.
    void SyncNow(TKXSyncPage& page) {
        ASSERT_TRUE(WaitFor([] { return !TheSyncHost().Status().Running; }, 10000));
        const size_t runs = TheSyncHost().History().size();
        page.SyncNowClick();
        ASSERT_TRUE(WaitFor(
            [&] { return !TheSyncHost().Status().Running && TheSyncHost().History().size() > runs; }, 10000));
    }
    // Reloads the device list and waits for it.
    void LoadDevices(TKXSyncPage& page) {
        // A load the page began earlier would be taken for this one, and may predate what the test did.
        ASSERT_TRUE(WaitFor([] { return TheSyncHost().DevicesLoad() != dlLoading; }, 10000));
        TheSyncHost().LoadDevices(true);
        ASSERT_TRUE(WaitFor([] { return TheSyncHost().DevicesLoad() == dlLoaded; }, 10000));
        page.Rebuild();
        ProcessQueued();
    }
    // The captions of the visible buttons.
    QStringList ButtonCaptions() const {
        QStringList captions;
        for (TKXButton* button : Visible<TKXButton>())
            captions << button->Caption();
        return captions;
    }
    // The titles of the rows of the list card with that object name.
    QStringList RowTitles(const char* list) const {
        QStringList titles;
        for (TKXListRow* row : Visible<TKXListRow>())
            if (row->parentWidget() && row->parentWidget()->objectName() == QLatin1String(list))
                titles << row->TitleLabel()->Text();
        return titles;
    }
    TKXButton* ButtonOf(const QString& caption) const {
        for (TKXButton* button : Visible<TKXButton>())
            if (button->Caption() == caption)
                return button;
        return nullptr;
    }

    TTempDir FSpaces;
};

// A second device with an engine of its own on the test's folders.
struct TOtherDevice {
    TOtherDevice() {
        MigrateSchema(Db.Store());
        Engine = std::make_unique<TKXSyncEngine>(Db.Store());
        Engine->SetEventsInMainThread(false);
    }
    TTempStore Db;
    std::unique_ptr<TKXSyncEngine> Engine;
};

TEST(SyncPageRules, CodeCheckSpeaksOnlyWhenTheUserIsDone) {
    RegisterSyncPageTexts();
    SetLanguage("de");
    const QString code = FormatSyncCode(KPayload);
    QString wrongCheck = code;
    wrongCheck[wrongCheck.size() - 1] =
        wrongCheck.back() == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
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
        QString error = "stale";
        EXPECT_EQ(CheckSyncCodeDraft(row.Draft, error), row.Valid);
        EXPECT_EQ(error, row.Error);
    }
}

TEST(SyncPageRules, ProgressBarAndLabel) {
    TKXSyncProgress progress;
    progress.Text = "Änderungen senden";
    EXPECT_DOUBLE_EQ(SyncProgressFraction(progress), 1.0 / 16);
    progress.Phase = TKXSyncPhase::spDone;
    EXPECT_DOUBLE_EQ(SyncProgressFraction(progress), 15.0 / 16);
    progress.Total = 4;
    progress.Done = 1;
    EXPECT_DOUBLE_EQ(SyncProgressFraction(progress), 0.25);
    progress.Done = 9;
    EXPECT_DOUBLE_EQ(SyncProgressFraction(progress), 1.0);
    progress.Total = 1;
    EXPECT_EQ(SyncProgressLabel(progress), "Änderungen senden");
    progress.Total = 2;
    progress.Done = 1;
    EXPECT_EQ(SyncProgressLabel(progress), "Änderungen senden (1 / 2)");
}

TEST(SyncPageRules, DeviceAndHistoryRows) {
    RegisterSyncPageTexts();
    RegisterSyncViewTexts();
    SetLanguage("de");
    const QDateTime now(QDate(2026, 10, 14), QTime(9, 0), QTimeZone::utc());
    const struct {
        TKXSyncDevice Device;
        const char* Title;
        const char* Sub;
    } devices[] = {
        {{"d1", "", "ios", "2026-10-14T08:50:00Z"},
         "iPhone/iPad",
         "iPhone/iPad · zuletzt gesehen vor 10 Min."},
        {{"me", "Büro-PC", "win", "2026-10-14T09:00:00Z"},
         "\u2068Büro-PC\u2069 · dieses Gerät",
         "Windows · zuletzt gesehen gerade eben"},
        {{"d2", "Werkstatt", "android", ""}, "\u2068Werkstatt\u2069", "Android"},
        {{"d4", "\u202EWerkstatt\n", "android", ""}, "\u2068Werkstatt\u2069", "Android"},
        {{"d3", "", "", "kaputt"}, "Gerät", "Gerät"},
    };
    for (const auto& row : devices) {
        SCOPED_TRACE(row.Title);
        EXPECT_EQ(SyncDeviceTitle(row.Device, "me"), QString::fromUtf8(row.Title));
        EXPECT_EQ(SyncDeviceSub(row.Device, now), QString::fromUtf8(row.Sub));
    }
    EXPECT_EQ(SyncDeviceTitle({"", "", "mac", ""}, ""), "Mac"); // no id of its own: never "this device"

    TKXSyncRun ok{"2026-10-14T07:05:00Z", "", true, 2, 1, "ok", ""};
    TKXSyncRun sameMessage{"", "", false, 0, 0, "quota", "quota"};
    TKXSyncRun otherMessage{"", "", false, 0, 0, "error", "Zeitüberschreitung"};
    EXPECT_EQ(SyncRunTitle(ok), LocalStampText(ok.Started));
    EXPECT_FALSE(SyncRunTitle(ok).isEmpty());
    EXPECT_EQ(SyncRunTitle(sameMessage), "");
    EXPECT_EQ(SyncRunSub(ok), QString::fromUtf8("2 gesendet · 1 empfangen"));
    EXPECT_EQ(SyncRunSub(sameMessage), SyncStatusText("quota"));
    EXPECT_EQ(SyncRunSub(otherMessage), SyncStatusText("error") + QString::fromUtf8(" · Zeitüberschreitung"));
}

TEST_F(SyncPageTest, WithoutAnEngineTheSyncIsNotAvailable) {
    ShowSync(ffDesktop);
    EXPECT_TRUE(VisibleTexts().contains("Synchronisation nicht verfügbar"));
    Screenshot("sync-off-desktop");
    SetLanguage("en");
    ShowSync(ffMobile);
    EXPECT_TRUE(VisibleTexts().contains("Sync not available"));
    Screenshot("sync-off-phone-en");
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
    // The program on the computer that shows the code is the one of this platform.
    EXPECT_TRUE(texts.contains("Den Code zeigt Karvex für Linux unter Synchronisation an."));
    Screenshot("sync-join-phone");
    SetLanguage("en");
    ShowSync(ffMobile);
    Screenshot("sync-join-phone-en");
    ShowSync(ffDesktop);
    EXPECT_TRUE(VisibleTexts().contains("Where should the encrypted data be stored?"));
    Screenshot("sync-setup-desktop-en");
    // The welcome page's "connect with a sync code" opens the code entry at once, also on a computer.
    TKXSyncPage& join = ShowSync(ffDesktop, QLatin1String(KSyncJoinParam));
    EXPECT_TRUE(join.JoinMode());
    EXPECT_NE(join.CodeField(), nullptr);
}

TEST_F(SyncPageTest, ALinkFillsTheCodeOnceAndTypingIsChecked) {
    StartHost();
    const QString link = BuildSyncLink(Code(), "velteric");
    TKXSyncPage& page = ShowSync(ffDesktop, "link:" + link);
    EXPECT_TRUE(page.JoinMode());
    ASSERT_NE(page.CodeField(), nullptr);
    EXPECT_EQ(page.CodeField()->Text(), Code());
    EXPECT_EQ(FShell.Toasts, QStringList{"Sync-Code übernommen – tippe auf „Verbinden“."});
    Screenshot("sync-join-desktop");
    page.Rebuild();
    ProcessQueued();
    EXPECT_EQ(FShell.Toasts.size(), 1); // the parameter counts once
    Type(page.CodeField(), KPayload + "ABC");
    EXPECT_EQ(page.CodeField()->Error(), SyncCodeCheckText(TKXCodeCheck::ccLength));
    Type(page.CodeField(), "");
    page.ConnectClick();
    EXPECT_EQ(page.CodeField()->Error(), SyncCodeCheckText(TKXCodeCheck::ccLength));
    EXPECT_FALSE(TheSyncHost().Status().Enabled);

    ShowSync(ffDesktop, "link:com.velteric.karvex://sync?c=KXS-kaputt");
    EXPECT_EQ(FShell.Toasts.last(), "error: Der Link enthält keinen gültigen Sync-Code.");
    SetLanguage("en");
    ShowSync(ffDesktop, "link:" + link);
    Screenshot("sync-join-desktop-en");
}

TEST_F(SyncPageTest, StatusActionsPerStateAndLayout) {
    StartHost();
    TKXSyncPage& page = ShowSync(ffDesktop);
    page.SetupClick();
    ProcessQueued();
    WaitIdle(page);
    SetSyncSetting(FStore.Store(), "sync.moved_to", "dropbox");
    // "+" a primary button, "-" a secondary one; the code card's "Kopieren" follows them.
    const struct {
        const char* State;
        TKXFormFactor Factor;
        QStringList Buttons;
    } rows[] = {
        {"ok", ffDesktop, {"+Jetzt synchronisieren"}},
        {"quota", ffDesktop, {"+Speicherort wechseln", "-Jetzt synchronisieren"}},
        {"quota", ffMobile, {"+Jetzt synchronisieren"}},
        {"space_missing",
         ffDesktop,
         {"+Code neu eingeben", "-Anderen Speicherort wählen", "-Jetzt synchronisieren"}},
        {"provider_moved", ffMobile, {"+Zu Dropbox wechseln", "-Jetzt synchronisieren"}},
        {"auth", ffDesktop, {"+Anmelden", "-Jetzt synchronisieren"}},
        {"wrong_code", ffMobile, {"+Code neu eingeben", "-Jetzt synchronisieren"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.State) + (row.Factor == ffMobile ? " phone" : " computer"));
        SetSyncSetting(FStore.Store(), "sync.status", row.State);
        TheSyncHost().Engine()->Reload();
        ShowSync(row.Factor);
        QStringList shown;
        for (TKXButton* button : Visible<TKXButton>()) {
            if (button->Caption() == "Kopieren")
                break;
            shown << (button->Style() == TKXTheme::PrimaryButton ? "+" : "-") + button->Caption();
        }
        EXPECT_EQ(shown, row.Buttons);
    }
    Screenshot("sync-wrong-code-phone");
    SetLanguage("en");
    SetSyncSetting(FStore.Store(), "sync.status", "space_missing");
    TheSyncHost().Engine()->Reload();
    ShowSync(ffDesktop);
    Screenshot("sync-space-missing-desktop-en");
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
    const QStringList groups = CodeGroups(TheSyncHost().Status().Code);
    for (const QString& group : groups)
        EXPECT_TRUE(texts.contains(group)) << group.toStdString();
    page.CopyCodeClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), TheSyncHost().Status().Code);
    EXPECT_EQ(FShell.Toasts.last(), "Sync-Code kopiert");
    Screenshot("sync-active-desktop");
    SetLanguage("en");
    page.Rebuild();
    ProcessQueued();
    EXPECT_TRUE(VisibleTexts().contains("Scan with your phone"));
    Screenshot("sync-active-desktop-en");
    ShowSync(ffMobile);
    EXPECT_FALSE(VisibleTexts().contains("Scan with your phone")); // no QR card on a phone
    Screenshot("sync-active-phone-en");
}

// A receipt above the upload limit: the status card counts it in both languages and names it on demand.
TEST_F(SyncPageTest, ReceiptsTooLargeToSyncAreCountedAndNamed) {
    StartHost();
    TKXSyncPage& page = ShowSync(ffDesktop);
    page.SetupClick();
    ProcessQueued();
    WaitIdle(page);
    const QString file = TheSyncHost().Engine()->AttachmentRoot() + "/2026/scan.pdf";
    QDir().mkpath(QFileInfo(file).path());
    {
        QFile sparse(file);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(30LL * 1024 * 1024));
    }
    FStore.Store().Exec("INSERT INTO attachment (id, owner_type, owner_id, file_name, title, created_at, "
                        "updated_at) VALUES ('a1', 0, 'v1', '2026/scan.pdf', 'Werkstattrechnung', :u, :u)",
                        {QStringLiteral("2026-11-02T10:00:00Z")});
    SyncNow(page);
    page.Rebuild();
    ProcessQueued();
    const QString name = "Werkstattrechnung (2026/scan.pdf)";
    EXPECT_TRUE(VisibleTexts().contains("1 Beleg über 24 MB wird nicht synchronisiert"));
    EXPECT_TRUE(VisibleTexts().contains("Daten synchronisiert, 1 Beleg nicht"));
    EXPECT_FALSE(VisibleTexts().contains(name));
    page.ToggleTooLargeClick();
    ProcessQueued();
    EXPECT_TRUE(VisibleTexts().contains(name));
    EXPECT_TRUE(VisibleTexts().contains("Belege ausblenden"));
    Screenshot("sync-too-large-desktop");
    ShowSync(ffMobile).ToggleTooLargeClick();
    ProcessQueued();
    Screenshot("sync-too-large-phone");
    SetLanguage("en");
    TKXSyncPage& english = ShowSync(ffDesktop);
    EXPECT_TRUE(VisibleTexts().contains("1 receipt over 24 MB is not synchronised"));
    english.ToggleTooLargeClick();
    ProcessQueued();
    EXPECT_TRUE(VisibleTexts().contains(name));
    Screenshot("sync-too-large-desktop-en");
    ShowSync(ffMobile).ToggleTooLargeClick();
    ProcessQueued();
    Screenshot("sync-too-large-phone-en");
}

// A conflict copy a run kept of a receipt changed on two devices: the status card counts it in both
// languages and names it on demand.
TEST_F(SyncPageTest, ConflictCopiesOfReceiptsAreCountedAndNamed) {
    StartHost();
    TKXSyncPage& page = ShowSync(ffDesktop);
    page.SetupClick();
    ProcessQueued();
    WaitIdle(page);
    const QString copy = "2026/scan (Konfliktkopie).pdf";
    const QString file = TheSyncHost().Engine()->AttachmentRoot() + "/" + copy;
    QDir().mkpath(QFileInfo(file).path());
    {
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write("Beleg");
    }
    const QString name = "Werkstattrechnung (" + copy + ")";
    SetSyncSetting(FStore.Store(), "sync.conflict_copies", copy + "\t" + name);
    TheSyncHost().Engine()->Reload();
    page.Rebuild();
    ProcessQueued();
    EXPECT_TRUE(VisibleTexts().contains("1 Konfliktkopie eines Belegs im Belegordner"));
    EXPECT_FALSE(VisibleTexts().contains(name));
    page.ToggleTooLargeClick();
    ProcessQueued();
    EXPECT_TRUE(VisibleTexts().contains(name));
    Screenshot("sync-conflict-copy-desktop");
    ShowSync(ffMobile).ToggleTooLargeClick();
    ProcessQueued();
    EXPECT_TRUE(VisibleTexts().contains(name));
    Screenshot("sync-conflict-copy-phone");
    SetLanguage("en");
    ShowSync(ffMobile).ToggleTooLargeClick();
    ProcessQueued();
    EXPECT_TRUE(VisibleTexts().contains("1 conflict copy of a receipt in the receipts folder"));
    Screenshot("sync-conflict-copy-phone-en");
}

// Receipts another device sent, with odd names in the way: a folder at one's object, a FIFO at
// another's, a folder here at the name a third one is written under before it takes its name, and a
// stray folder named like an object. The fourth arrives; the runs end well, and the status card counts
// the three left out in its headline and the line below it and names each with why, in both languages.
TEST_F(SyncPageTest, ReceiptsLeftOutAreCountedAndNamedWithWhy) {
    TKXSyncPage& page = SetUpHere();
    TOtherDevice other;
    Join(*other.Engine);
    const char* const titles[] = {"Werkstattrechnung", "Tankbeleg", "Reifenwechsel", "Waschanlage"};
    for (int n = 1; n <= 4; ++n) {
        const QString name = QString("2026/r%1.pdf").arg(n);
        const QString file = other.Engine->AttachmentRoot() + "/" + name;
        QDir().mkpath(QFileInfo(file).path());
        QFile receipt(file);
        ASSERT_TRUE(receipt.open(QIODevice::WriteOnly));
        receipt.write(QByteArray(300 + n, char('a' + n)));
        receipt.close();
        other.Db.Store().Exec(
            "INSERT INTO attachment (id, owner_type, owner_id, file_name, title, created_at, updated_at) "
            "VALUES (:i, 0, 'v1', :f, :t, :u, :u)",
            {QString("a%1").arg(n), name, QString::fromUtf8(titles[n - 1]),
             QStringLiteral("2026-11-02T10:00:00Z")});
    }
    ASSERT_EQ(other.Engine->SyncNow().AttUp, 4);
    const QString kinds = FSpaces.Path() + "/velteric";
    const QStringList spaces = QDir(kinds).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(spaces.size(), 1);
    const QString att = kinds + "/" + spaces.front() + "/att";
    ASSERT_TRUE(QFile::remove(att + "/a1.kxb"));
    ASSERT_TRUE(QDir().mkpath(att + "/a1.kxb"));
    ASSERT_TRUE(QFile::remove(att + "/a2.kxb"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(att + "/a2.kxb").constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(att + "/stray.kxb"));
    const QString here = TheSyncHost().Engine()->AttachmentRoot();
    ASSERT_TRUE(QDir().mkpath(here + "/2026/r3.pdf.kxpart"));

    for (int run = 0; run < 2; ++run) {
        SyncNow(page);
        EXPECT_EQ(TheSyncHost().Status().State, TKXSyncState::ssOk);
    }
    EXPECT_TRUE(QFileInfo(here + "/2026/r4.pdf").isFile());
    EXPECT_FALSE(QFileInfo(here + "/2026/r1.pdf").exists());
    page.Rebuild();
    ProcessQueued();
    const QStringList names{
        "Werkstattrechnung (2026/r1.pdf): im Speicher keine Datei",
        "Tankbeleg (2026/r2.pdf): im Speicher keine Datei",
        "Reifenwechsel (2026/r3.pdf): hier nicht speicherbar",
    };
    EXPECT_TRUE(VisibleTexts().contains("Daten synchronisiert, 3 Belege nicht"));
    EXPECT_TRUE(VisibleTexts().contains("3 Belege wurden ausgelassen"));
    EXPECT_FALSE(VisibleTexts().contains(names.front()));
    page.ToggleTooLargeClick();
    ProcessQueued();
    for (const QString& name : names)
        EXPECT_TRUE(VisibleTexts().contains(name)) << name.toStdString();
    Screenshot("sync-left-out-desktop");
    ShowSync(ffMobile).ToggleTooLargeClick();
    ProcessQueued();
    EXPECT_TRUE(VisibleTexts().contains(names.back()));
    Screenshot("sync-left-out-phone");
    SetLanguage("en");
    ShowSync(ffDesktop).ToggleTooLargeClick();
    ProcessQueued();
    EXPECT_TRUE(VisibleTexts().contains("3 receipts were left out"));
    for (const char* name : {"Werkstattrechnung (2026/r1.pdf): not a file in the storage",
                             "Tankbeleg (2026/r2.pdf): not a file in the storage",
                             "Reifenwechsel (2026/r3.pdf): cannot be stored here"})
        EXPECT_TRUE(VisibleTexts().contains(QString::fromUtf8(name))) << name;
    Screenshot("sync-left-out-desktop-en");
    ShowSync(ffMobile).ToggleTooLargeClick();
    ProcessQueued();
    Screenshot("sync-left-out-phone-en");
}

// Both devices changed a receipt, this one's change the earlier, and its receipt folder takes no file:
// this device can neither keep its change as a conflict copy nor place the other's version. The run
// names the receipt, the page lists it under a headline that is no "Alles synchronisiert", and once the
// folder takes files again the next run places the other's version beside a copy of this one's.
TEST_F(SyncPageTest, AReceiptFolderThatTakesNoFileIsNamedUntilItDoes) {
    TKXSyncPage& page = SetUpHere();
    TOtherDevice other;
    Join(*other.Engine);
    const QString theirs = other.Engine->AttachmentRoot() + "/2026/r.pdf";
    const QString here = TheSyncHost().Engine()->AttachmentRoot() + "/2026/r.pdf";
    const auto write = [](const QString& path, const QByteArray& bytes, int64_t secondsAgo) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo),
                                     QFileDevice::FileModificationTime));
    };
    write(theirs, QByteArray(400, 'o'), 600);
    other.Db.Store().Exec("INSERT INTO attachment (id, owner_type, owner_id, file_name, title, created_at, "
                          "updated_at) VALUES ('r', 0, 'v1', '2026/r.pdf', 'Werkstattrechnung', :u, :u)",
                          {QStringLiteral("2026-11-02T10:00:00Z")});
    ASSERT_EQ(other.Engine->SyncNow().AttUp, 1);
    SyncNow(page);
    ASSERT_TRUE(QFileInfo(here).isFile());
    write(here, QByteArray(500, 'h'), 120);
    write(theirs, QByteArray(450, 't'), 60);
    ASSERT_EQ(other.Engine->SyncNow().AttUp, 1);

    TLockedFolder locked(QFileInfo(here).path());
    if (!locked.Locked())
        GTEST_SKIP() << "no way here to keep a folder from taking files";
    SyncNow(page);
    EXPECT_EQ(TheSyncHost().Status().State, TKXSyncState::ssOk);
    const struct {
        const char* Language;
        TKXFormFactor Factor;
        const char* Headline;
        const char* Name;
        const char* Shot;
    } views[] = {
        {"de", ffDesktop, "Daten synchronisiert, 1 Beleg nicht",
         "Werkstattrechnung (2026/r.pdf): hier nicht speicherbar", "sync-folder-locked-desktop"},
        {"de", ffMobile, "Daten synchronisiert, 1 Beleg nicht",
         "Werkstattrechnung (2026/r.pdf): hier nicht speicherbar", "sync-folder-locked-phone"},
        {"en", ffDesktop, "Data synced, 1 receipt not",
         "Werkstattrechnung (2026/r.pdf): cannot be stored here", "sync-folder-locked-desktop-en"},
        {"en", ffMobile, "Data synced, 1 receipt not",
         "Werkstattrechnung (2026/r.pdf): cannot be stored here", "sync-folder-locked-phone-en"},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.Shot);
        SetLanguage(view.Language);
        ShowSync(view.Factor).ToggleTooLargeClick();
        ProcessQueued();
        EXPECT_TRUE(VisibleTexts().contains(QString::fromUtf8(view.Headline)));
        EXPECT_FALSE(VisibleTexts().contains("Alles synchronisiert"));
        EXPECT_TRUE(VisibleTexts().contains(QString::fromUtf8(view.Name)))
            << VisibleTexts().join(" | ").toStdString();
        EXPECT_EQ(CutPageTexts(), "");
        Screenshot(view.Shot);
    }
    SetLanguage("de");
    EXPECT_EQ(GetSyncSetting(FStore.Store(), "sync.conflict_copies_new"), QString());

    locked.Unlock();
    TKXSyncPage& again = ShowSync(ffDesktop);
    SyncNow(again);
    again.Rebuild();
    ProcessQueued();
    EXPECT_TRUE(VisibleTexts().contains("Alles synchronisiert"));
    EXPECT_TRUE(TheSyncHost().Status().Skipped.empty());
    QFile placed(here);
    ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
    EXPECT_EQ(placed.readAll(), QByteArray(450, 't'));
    EXPECT_TRUE(QFileInfo(QFileInfo(here).path() + "/r (Konfliktkopie).pdf").isFile());
}

// The headline and its mark over the receipts the status names as not synchronised, per state, count,
// layout and language: a successful run with receipts left out or too large says so with a warning
// mark, never "Alles synchronisiert" with the tick, and the names stay one click away.
TEST_F(SyncPageTest, HeadlineAndMarkCountTheReceiptsNotSynced) {
    StartHost();
    TKXSyncPage& first = ShowSync(ffDesktop);
    first.SetupClick();
    ProcessQueued();
    WaitIdle(first);
    const QStringList leftOut{"Tankbeleg (2026/r2.pdf)\t" + QString::fromUtf8(synctext::KReceiptNotStored),
                              "Werkstattrechnung (2026/r1.pdf)\t" +
                                  QString::fromUtf8(synctext::KReceiptDamaged)};
    const struct {
        const char* State;
        int LeftOut; // the first ones of leftOut
        const char* TooLarge;
        TKXFormFactor Factor;
        const char* Language;
        const char* Headline;
        const char* Line; // the first warning line below the headline
        const char* Mark;
        QRgb MarkFill;
        const char* Shot;
    } rows[] = {
        {"ok", 2, "", ffDesktop, "de", "Daten synchronisiert, 2 Belege nicht", "2 Belege wurden ausgelassen",
         "alert", TKXTheme::SoonBack, "sync-two-left-out-desktop"},
        {"ok", 2, "", ffMobile, "de", "Daten synchronisiert, 2 Belege nicht", "2 Belege wurden ausgelassen",
         "alert", TKXTheme::SoonBack, "sync-two-left-out-phone"},
        {"ok", 2, "", ffDesktop, "en", "Data synced, 2 receipts not", "2 receipts were left out", "alert",
         TKXTheme::SoonBack, "sync-two-left-out-desktop-en"},
        {"ok", 2, "", ffMobile, "en", "Data synced, 2 receipts not", "2 receipts were left out", "alert",
         TKXTheme::SoonBack, "sync-two-left-out-phone-en"},
        {"ok", 1, "", ffMobile, "en", "Data synced, 1 receipt not", "1 receipt was left out", "alert",
         TKXTheme::SoonBack, nullptr},
        {"ok", 1, "Scan (2026/scan.pdf)", ffDesktop, "de", "Daten synchronisiert, 2 Belege nicht",
         "1 Beleg über 24 MB wird nicht synchronisiert", "alert", TKXTheme::SoonBack, nullptr},
        {"ok", 0, "", ffDesktop, "de", "Alles synchronisiert", nullptr, "check", TKXTheme::GoodBack, nullptr},
        {"error", 2, "", ffMobile, "de", "Gerade keine Verbindung", "2 Belege wurden ausgelassen", "alert",
         TKXTheme::SoonBack, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Headline) + (row.Factor == ffMobile ? " phone" : " computer"));
        SetLanguage(row.Language);
        SetSyncSetting(FStore.Store(), "sync.status", row.State);
        SetSyncSetting(FStore.Store(), "sync.skipped", leftOut.first(row.LeftOut).join("\n"));
        SetSyncSetting(FStore.Store(), "sync.too_large", row.TooLarge);
        TheSyncHost().Engine()->Reload();
        TKXSyncPage& page = ShowSync(row.Factor);
        auto* headline = page.findChild<TKXText*>("headline");
        ASSERT_NE(headline, nullptr);
        EXPECT_EQ(headline->Text(), QString::fromUtf8(row.Headline));
        auto* mark = page.findChild<TKXRectangle*>("mark");
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->Fill(), row.MarkFill);
        auto* glyph = mark->findChild<TKXIcon*>();
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->Icon(), row.Mark);
        EXPECT_EQ(CutPageTexts(), "");
        if (!row.Line) {
            EXPECT_EQ(ButtonOf(Tr("Belege zeigen")), nullptr);
            continue;
        }
        EXPECT_TRUE(VisibleTexts().contains(QString::fromUtf8(row.Line)));
        // The names are reachable from the status card's button.
        TKXButton* show = ButtonOf(Tr("Belege zeigen"));
        ASSERT_NE(show, nullptr);
        ClickCentre(show);
        ProcessQueued();
        const QString name = "Tankbeleg (2026/r2.pdf): " + Tr(synctext::KReceiptNotStored);
        EXPECT_TRUE(VisibleTexts().contains(name)) << VisibleTexts().join(" | ").toStdString();
        if (row.Shot)
            Screenshot(row.Shot);
    }
}

// The other device writes three contacts, a package each, and its second package is not in the storage
// when this device runs: the run ends well, yet the page does not say "Alles synchronisiert" with the
// tick. It names the device and the package on its way under the warning mark, in both languages and
// layouts, with no receipts' button. Once the package is back, the next run takes it over and the page
// is all synced again.
TEST_F(SyncPageTest, APackageOnItsWayIsNamedUntilItArrives) {
    TKXSyncPage& page = SetUpHere();
    TOtherDevice other;
    const QString name = "Laptop in der Werkstatt";
    other.Engine->SetDeviceName(name);
    Join(*other.Engine);
    ASSERT_TRUE(other.Engine->SyncNow().Ok);
    other.Engine->SetMaxRowsPerPackage(1);
    for (const char* id : {"c1", "c2", "c3"})
        other.Db.Store().Exec(
            "INSERT INTO contact (id, name, created_at, updated_at) VALUES (:i, :i, :u, :u)",
            {QString::fromLatin1(id), QStringLiteral("2026-11-02T10:00:00Z")});
    ASSERT_TRUE(other.Engine->SyncNow().Ok);
    const QString kinds = FSpaces.Path() + "/velteric";
    const QStringList spaces = QDir(kinds).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(spaces.size(), 1);
    const QString second =
        kinds + "/" + spaces.front() + "/pk/" + other.Engine->Status().DeviceId + "/0000000002.kxp";
    ASSERT_TRUE(QFileInfo::exists(QString(second).replace("0000000002", "0000000003")));
    const QString away = FSpaces.Path() + "/away.kxp";
    ASSERT_TRUE(QFile::rename(second, away));
    SyncNow(page);
    EXPECT_EQ(TheSyncHost().Status().State, TKXSyncState::ssOk);
    ASSERT_EQ(TheSyncHost().Status().Awaited, (std::vector<TKXAwaitedPackages>{{name, 1, 0, QString()}}));
    EXPECT_EQ(GetSyncSetting(FStore.Store(), "sync.awaited_status"), "1\t" + name + "\t0\t");

    const auto expectMark = [](TKXSyncPage& shown, QRgb fill, const char* icon) {
        auto* mark = shown.findChild<TKXRectangle*>("mark");
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->Fill(), fill);
        auto* glyph = mark->findChild<TKXIcon*>();
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->Icon(), icon);
    };
    const struct {
        const char* Language;
        TKXFormFactor Factor;
        const char* Headline;
        const char* Line;
        const char* Shot;
    } views[] = {
        {"de", ffDesktop, "Daten synchronisiert, 1 Paket von \u2068Laptop in der Werkstatt\u2069 unterwegs",
         "1 Paket von \u2068Laptop in der Werkstatt\u2069 ist noch unterwegs", "sync-awaited-desktop"},
        {"de", ffMobile, "Daten synchronisiert, 1 Paket von \u2068Laptop in der Werkstatt\u2069 unterwegs",
         "1 Paket von \u2068Laptop in der Werkstatt\u2069 ist noch unterwegs", "sync-awaited-phone"},
        {"en", ffDesktop, "Data synced, 1 package from \u2068Laptop in der Werkstatt\u2069 on its way",
         "1 package from \u2068Laptop in der Werkstatt\u2069 is still on its way", "sync-awaited-desktop-en"},
        {"en", ffMobile, "Data synced, 1 package from \u2068Laptop in der Werkstatt\u2069 on its way",
         "1 package from \u2068Laptop in der Werkstatt\u2069 is still on its way", "sync-awaited-phone-en"},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.Shot);
        SetLanguage(view.Language);
        TKXSyncPage& shown = ShowSync(view.Factor);
        auto* headline = shown.findChild<TKXText*>("headline");
        ASSERT_NE(headline, nullptr);
        EXPECT_EQ(headline->Text(), QString::fromUtf8(view.Headline));
        expectMark(shown, TKXTheme::SoonBack, "alert");
        const QList<TKXControl*> lines = shown.findChildren<TKXControl*>("awaited");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(VisibleTexts(lines.front()).contains(QString::fromUtf8(view.Line)));
        EXPECT_NE(shown.findChild<TKXText*>("awaitedNote"), nullptr);
        EXPECT_EQ(ButtonOf(Tr("Belege zeigen")), nullptr); // rows on their way are no receipts
        EXPECT_EQ(CutPageTexts(), "");
        Screenshot(view.Shot);
    }
    SetLanguage("de");
    EXPECT_EQ(FStore.Store().ScalarStr("SELECT name FROM contact WHERE id = 'c2'", {}, "<none>"), "<none>");

    ASSERT_TRUE(QFile::rename(away, second));
    TKXSyncPage& again = ShowSync(ffDesktop);
    SyncNow(again);
    again.Rebuild();
    ProcessQueued();
    EXPECT_TRUE(TheSyncHost().Status().Awaited.empty());
    auto* headline = again.findChild<TKXText*>("headline");
    ASSERT_NE(headline, nullptr);
    EXPECT_EQ(headline->Text(), "Alles synchronisiert");
    expectMark(again, TKXTheme::GoodBack, "check");
    EXPECT_TRUE(again.findChildren<TKXControl*>("awaited").isEmpty());
    EXPECT_EQ(again.findChild<TKXText*>("awaitedNote"), nullptr);
    EXPECT_EQ(FStore.Store().ScalarStr("SELECT name FROM contact WHERE id = 'c2'", {}, "<none>"), "c2");
}

TEST_F(SyncPageTest, DevicesHistoryAndManagementPerLayout) {
    TKXSyncPage& page = SetUpHere();
    EXPECT_TRUE(VisibleTexts().contains("Geräte"));
    TOtherDevice other;
    other.Engine->SetDeviceName("Werkstatt");
    Join(*other.Engine);
    ASSERT_TRUE(other.Engine->SyncNow().Ok);
    SyncNow(page);
    LoadDevices(page);
    QStringList devices = RowTitles("devices");
    devices.sort();
    EXPECT_EQ(devices, (QStringList{"\u2068Linux\u2069 · dieses Gerät", "\u2068Werkstatt\u2069"}));
    EXPECT_EQ(ButtonCaptions().count("Abmelden"), 1); // never on this device's row
    EXPECT_EQ(RowTitles("manage"),
              (QStringList{"Gerätename", "Speicherort wechseln", "Code ändern", "Sync beenden"}));
    EXPECT_TRUE(VisibleTexts().contains("Velteric Cloud"));

    page.ToggleHistoryClick();
    ProcessQueued();
    const QStringList history = RowTitles("history");
    ASSERT_EQ(history.size(), static_cast<int>(TheSyncHost().History().size()));
    EXPECT_GE(history.size(), 2);
    EXPECT_TRUE(VisibleTexts().contains("Ausblenden"));
    Screenshot("sync-devices-desktop");

    // The removal of the other device, after the question.
    TKXButton* remove = ButtonOf("Abmelden");
    ASSERT_NE(remove, nullptr);
    ClickCentre(remove);
    EXPECT_EQ(FShell.Questions.last(), QString::fromUtf8("Gerät „\u2068Werkstatt\u2069“ abmelden?"));
    ASSERT_TRUE(WaitFor([&] { return FShell.Toasts.contains("Gerät abgemeldet"); }, 10000));
    ASSERT_TRUE(WaitFor([] { return TheSyncHost().DevicesLoad() == dlLoaded; }, 10000));
    EXPECT_EQ(TheSyncHost().Devices().size(), 1u);

    SetLanguage("en");
    ShowSync(ffMobile);
    ASSERT_TRUE(WaitFor([] { return TheSyncHost().DevicesLoad() == dlLoaded; }, 10000));
    ProcessQueued();
    EXPECT_FALSE(ButtonCaptions().contains("Sign out"));
    EXPECT_FALSE(ButtonCaptions().contains("Change")); // the storage switch is the computer's
    EXPECT_EQ(RowTitles("manage"), (QStringList{"Device name", "Disconnect"}));
    Screenshot("sync-devices-phone-en");
}

// Two other devices name themselves with a right-to-left override and with 5,000 characters, and the
// last run awaits the largest count of packages of one of them: the headline, its line and the device
// list show each name as text of that device, cut to a sane length, and the count exact, in both
// languages and layouts, with nothing cut or running off.
TEST_F(SyncPageTest, OtherDevicesNamesStandAsTheirOwnTextCutToASaneLength) {
    TKXSyncPage& page = SetUpHere();
    const QString turned = QString::fromUtf8("Werkstatt \u202Egpj.exe");
    const QString endless = QString("Laptop in der Werkstatt ").repeated(210).left(5000);
    TOtherDevice first, second;
    first.Engine->SetDeviceName(turned);
    second.Engine->SetDeviceName(endless);
    for (TOtherDevice* other : {&first, &second}) {
        Join(*other->Engine);
        ASSERT_TRUE(other->Engine->SyncNow().Ok);
    }
    SyncNow(page);
    LoadDevices(page);
    const struct {
        QString Name;
        QString Shown;
        const char* Shot;
    } names[] = {
        {turned, QString::fromUtf8("\u2068Werkstatt gpj.exe\u2069"), "sync-name-turned"},
        {endless, QString::fromUtf8("\u2068Laptop in der Werkstatt Laptop in der W…\u2069"),
         "sync-name-long"},
    };
    const struct {
        const char* Language;
        TKXFormFactor Factor;
        const char* Headline;
        const char* Line;
        const char* Shot;
    } views[] = {
        {"de", ffDesktop, "Daten synchronisiert, 9.223.372.036.854.775.807 Pakete von %1 unterwegs",
         "9.223.372.036.854.775.807 Pakete von %1 sind noch unterwegs", "-desktop"},
        {"de", ffMobile, "Daten synchronisiert, 9.223.372.036.854.775.807 Pakete von %1 unterwegs",
         "9.223.372.036.854.775.807 Pakete von %1 sind noch unterwegs", "-phone"},
        {"en", ffDesktop, "Data synced, 9,223,372,036,854,775,807 packages from %1 on their way",
         "9,223,372,036,854,775,807 packages from %1 are still on their way", "-desktop-en"},
        {"en", ffMobile, "Data synced, 9,223,372,036,854,775,807 packages from %1 on their way",
         "9,223,372,036,854,775,807 packages from %1 are still on their way", "-phone-en"},
    };
    for (const auto& name : names) {
        SetSyncSetting(FStore.Store(), "sync.awaited_status", "9223372036854775807\t" + name.Name);
        TheSyncHost().Engine()->Reload();
        for (const auto& view : views) {
            const QString shot = QString::fromUtf8(name.Shot) + view.Shot;
            SCOPED_TRACE(shot.toStdString());
            SetLanguage(view.Language);
            TKXSyncPage& shown = ShowSync(view.Factor);
            auto* headline = shown.findChild<TKXText*>("headline");
            ASSERT_NE(headline, nullptr);
            EXPECT_EQ(headline->Text(), QString::fromUtf8(view.Headline).arg(name.Shown));
            const QList<TKXControl*> lines = shown.findChildren<TKXControl*>("awaited");
            ASSERT_EQ(lines.size(), 1);
            EXPECT_EQ(VisibleTexts(lines.front()), QStringList{QString::fromUtf8(view.Line).arg(name.Shown)});
            EXPECT_TRUE(RowTitles("devices").contains(name.Shown))
                << RowTitles("devices").join(" | ").toStdString();
            EXPECT_EQ(CutPageTexts(), "");
            Screenshot(shot);
        }
    }
}

// A device away for 100 days and a device record that cannot be read keep old data in the storage, and
// the last run skipped five damaged objects: the status card says so under the unchanged headline, with
// the way out the layout offers (the device list below on the computer, which holds the device away but
// not the unreadable record), and names the first damaged objects, in both languages and layouts.
TEST_F(SyncPageTest, WhatKeepsOldDataAndDamagedObjectsAreSaidOnTheStatusCard) {
    TKXSyncPage& page = SetUpHere();
    // What a run would say is set by hand, and the clock goes back meanwhile: no run of this device's
    // may come in between.
    TheSyncHost().Pause();
    TOtherDevice tablet;
    tablet.Engine->SetDeviceName("Altes Tablet");
    // The tablet last ran 100 days ago.
    const QDateTime now = TKXClock::NowUtc().toUTC(), away = now.addDays(-100);
    TKXClock::Fix(away);
    Join(*tablet.Engine);
    const bool ran = tablet.Engine->SyncNow().Ok;
    TKXClock::Fix(now);
    ASSERT_TRUE(ran);
    LoadDevices(page);
    const QString tabletId = tablet.Engine->Status().DeviceId;
    SetSyncSetting(FStore.Store(), "sync.holds_status",
                   "0\t" + tabletId + "\t" + away.toString("yyyy-MM-ddTHH:mm:ssZ") + "\tAltes Tablet\n" +
                       "1\tdead0001\t\tdead0001");
    SetSyncSetting(FStore.Store(), "sync.damaged_status",
                   "pk/" + tabletId +
                       "/0000000002.kxp\nsnap/20260101000000000-dead0001.kxs\npk/junk.bin\n"
                       "pk/a.kxp\npk/b.kxp");
    TheSyncHost().Engine()->Reload();
    const struct {
        const char* Language;
        TKXFormFactor Factor;
        const char* Headline;
        const char* Away;
        const char* Unreadable;
        const char* Damaged;
        const char* Shot;
    } views[] = {
        {"de", ffDesktop, "Alles synchronisiert",
         "„\u2068Altes Tablet\u2069“ war seit 100 Tagen nicht aktiv und hält alte Daten im Speicher. Wenn "
         "das "
         "Gerät nicht mehr synchronisiert, melde es unten unter „Geräte“ ab.",
         "Der Gerätedatensatz von „\u2068dead0001\u2069“ ist nicht lesbar und hält alte Daten im Speicher. "
         "Der nächste Abgleich des Geräts schreibt ihn neu. Wenn das Gerät nicht mehr synchronisiert, hilft "
         "nur ein neuer Sync-Code: unten unter „Verwalten“ › „Code ändern“.",
         "5 beschädigte Objekte im Speicher wurden übersprungen: %1, "
         "\u2068snap/20260101000000000-dead0001.kxs"
         "\u2069, \u2068pk/junk.bin\u2069 und 2 weitere",
         "sync-holds-damaged-desktop"},
        {"de", ffMobile, "Alles synchronisiert",
         "„\u2068Altes Tablet\u2069“ war seit 100 Tagen nicht aktiv und hält alte Daten im Speicher. Wenn "
         "das "
         "Gerät nicht mehr synchronisiert, melde es am Rechner unter Synchronisation › Geräte ab.",
         "Der Gerätedatensatz von „\u2068dead0001\u2069“ ist nicht lesbar und hält alte Daten im Speicher. "
         "Der nächste Abgleich des Geräts schreibt ihn neu. Wenn das Gerät nicht mehr synchronisiert, hilft "
         "nur ein neuer Sync-Code: am Rechner unter Synchronisation › Verwalten › Code ändern.",
         "5 beschädigte Objekte im Speicher wurden übersprungen: %1, "
         "\u2068snap/20260101000000000-dead0001.kxs"
         "\u2069, \u2068pk/junk.bin\u2069 und 2 weitere",
         "sync-holds-damaged-phone"},
        {"en", ffDesktop, "All synced",
         "“\u2068Altes Tablet\u2069” has not been active for 100 days and keeps old data in the storage. If "
         "the "
         "device no longer syncs, sign it out below under “Devices”.",
         "The device record of “\u2068dead0001\u2069” cannot be read and keeps old data in the storage. The "
         "device's next sync writes it anew. If the device no longer syncs, only a new sync code helps: "
         "below "
         "under “Manage” › “Change code”.",
         "5 damaged objects in the storage were skipped: %1, "
         "\u2068snap/20260101000000000-dead0001.kxs\u2069, "
         "\u2068pk/junk.bin\u2069 and 2 more",
         "sync-holds-damaged-desktop-en"},
        {"en", ffMobile, "All synced",
         "“\u2068Altes Tablet\u2069” has not been active for 100 days and keeps old data in the storage. If "
         "the "
         "device no longer syncs, sign it out on your computer under Sync › Devices.",
         "The device record of “\u2068dead0001\u2069” cannot be read and keeps old data in the storage. The "
         "device's next sync writes it anew. If the device no longer syncs, only a new sync code helps: on "
         "your computer under Sync › Manage › Change code.",
         "5 damaged objects in the storage were skipped: %1, "
         "\u2068snap/20260101000000000-dead0001.kxs\u2069, "
         "\u2068pk/junk.bin\u2069 and 2 more",
         "sync-holds-damaged-phone-en"},
    };
    const QString firstDamaged =
        QChar(0x2068) + QString("pk/") + tabletId + "/0000000002.kxp" + QChar(0x2069);
    for (const auto& view : views) {
        SCOPED_TRACE(view.Shot);
        SetLanguage(view.Language);
        TKXSyncPage& shown = ShowSync(view.Factor);
        auto* headline = shown.findChild<TKXText*>("headline");
        ASSERT_NE(headline, nullptr);
        EXPECT_EQ(headline->Text(), view.Headline);
        QStringList holds;
        for (TKXControl* line : shown.findChildren<TKXControl*>("hold"))
            holds << VisibleTexts(line);
        EXPECT_EQ(holds, (QStringList{QString::fromUtf8(view.Away), QString::fromUtf8(view.Unreadable)}));
        const QList<TKXControl*> damaged = shown.findChildren<TKXControl*>("damaged");
        ASSERT_EQ(damaged.size(), 1);
        EXPECT_EQ(VisibleTexts(damaged.front()),
                  QStringList{QString::fromUtf8(view.Damaged).arg(firstDamaged)});
        // The section the lines point to, and on the computer the device's sign-out in it.
        EXPECT_TRUE(VisibleTexts().contains(Tr("Geräte")));
        EXPECT_TRUE(RowTitles("devices").contains(QString::fromUtf8("\u2068Altes Tablet\u2069")));
        EXPECT_EQ(ButtonOf(Tr("Abmelden")) != nullptr, view.Factor == ffDesktop);
        EXPECT_EQ(CutPageTexts(), "");
        Screenshot(view.Shot);
    }
    TheSyncHost().Resume();
}

// The four layouts and languages a status card is shown and grabbed in; the shot's name ends so.
struct TSyncCardView {
    const char* Language;
    TKXFormFactor Factor;
    const char* Shot;
};

constexpr TSyncCardView KCardViews[] = {
    {"de", ffDesktop, "-desktop"},
    {"de", ffMobile, "-phone"},
    {"en", ffDesktop, "-desktop-en"},
    {"en", ffMobile, "-phone-en"},
};

// A package of another device that a damaged object holds up: the headline says it is missing (never
// "Alles synchronisiert"), its line says who replaces it or, where no device can, the card gives the way
// out with the object's place in the folder; nothing says it is on its way. In both languages and
// layouts.
TEST_F(SyncPageTest, APackageADamagedObjectHoldsUpIsMissingWithWhoReplacesItOrTheWayOut) {
    SetUpHere();
    // What a run would say is set by hand: no run of this device's may come in between.
    TheSyncHost().Pause();
    const QString object = "pk/0a1b2c3d4e5f6071/0000000007.kxp";
    SetSyncSetting(FStore.Store(), "sync.provider", "folder");
    SetSyncSetting(FStore.Store(), "sync.folder", "/home/anna/Sync");
    SetSyncSetting(FStore.Store(), "sync.damaged_status", object);
    const struct {
        const char* Awaited;
        const char* Line;
        const char* WayOut; // "%1" the object's place in the folder
        const char* Shot;
    } cases[] = {
        {"1\tWerkstatt\t1\tBüro-PC",
         "1 Paket von \u2068Werkstatt\u2069 fehlt: ein beschädigtes Objekt im Speicher hält es auf. "
         "\u2068Büro-PC\u2069 ersetzt es bei seinem nächsten Abgleich.",
         "", "sync-damaged-heals"},
        {"1\tWerkstatt\t1\t",
         "1 Paket von \u2068Werkstatt\u2069 fehlt: ein beschädigtes Objekt im Speicher hält es auf. Kein "
         "Gerät "
         "kann es ersetzen.",
         "Entferne oder ersetze das beschädigte Objekt im Speicher: %1", "sync-damaged-no-healer"},
    };
    for (const auto& one : cases) {
        SetSyncSetting(FStore.Store(), "sync.awaited_status", QString::fromUtf8(one.Awaited));
        TheSyncHost().Engine()->Reload();
        const TKXSyncStatus status = TheSyncHost().Status();
        ASSERT_TRUE(status.StoragePlace.startsWith("/home/anna/Sync/Karvex-Sync/"))
            << status.StoragePlace.toStdString();
        const QString place = QChar(0x2068) + status.StoragePlace + "/" + object + QChar(0x2069);
        for (const TSyncCardView& view : KCardViews) {
            const QString shot = QString::fromUtf8(one.Shot) + view.Shot;
            SCOPED_TRACE(shot.toStdString());
            SetLanguage(view.Language);
            TKXSyncPage& shown = ShowSync(view.Factor);
            auto* headline = shown.findChild<TKXText*>("headline");
            ASSERT_NE(headline, nullptr);
            EXPECT_EQ(headline->Text(), SyncViewOf(status, view.Factor == ffDesktop).Headline);
            auto* mark = shown.findChild<TKXRectangle*>("mark");
            ASSERT_NE(mark, nullptr);
            EXPECT_EQ(mark->Fill(), TKXTheme::SoonBack);
            QStringList lines;
            for (TKXControl* line : shown.findChildren<TKXControl*>("awaited"))
                lines << VisibleTexts(line);
            auto* wayOut = shown.findChild<TKXText*>("damagedWayOut");
            if (QLatin1String(view.Language) == "de") {
                EXPECT_EQ(headline->Text(),
                          QString::fromUtf8("Daten synchronisiert, 1 Paket von \u2068Werkstatt\u2069 fehlt"));
                EXPECT_EQ(lines, QStringList{QString::fromUtf8(one.Line)});
                EXPECT_EQ(wayOut ? wayOut->Text() : QString(), QString::fromUtf8(one.WayOut).arg(place));
            } else {
                EXPECT_EQ(headline->Text(), "Data synced, 1 package from \u2068Werkstatt\u2069 missing");
                EXPECT_EQ(lines, SyncAwaitedTexts(status));
                EXPECT_EQ(wayOut != nullptr, *one.WayOut != 0);
            }
            // Nothing of it comes on its own.
            EXPECT_EQ(shown.findChild<TKXText*>("awaitedNote"), nullptr);
            for (const QString& text : VisibleTexts())
                EXPECT_FALSE(text.contains(QString::fromUtf8("unterwegs")) || text.contains("on its way"))
                    << text.toStdString();
            EXPECT_EQ(CutPageTexts(), "");
            Screenshot(shot);
        }
        SetLanguage("de");
    }
    // In the maker's cloud the storage cannot be reached: the way out is a new code.
    SetSyncSetting(FStore.Store(), "sync.provider", "velteric");
    TheSyncHost().Engine()->Reload();
    TKXSyncPage& cloud = ShowSync(ffDesktop);
    auto* wayOut = cloud.findChild<TKXText*>("damagedWayOut");
    ASSERT_NE(wayOut, nullptr);
    EXPECT_EQ(wayOut->Text(),
              QString::fromUtf8("In der Velteric Cloud hilft dann nur ein neuer Sync-Code: unten "
                                "unter „Verwalten“ › „Code ändern“."));
    EXPECT_TRUE(RowTitles("manage").contains("Code ändern"));
    TheSyncHost().Resume();
}

// A device record that cannot be read is named by the name last known of its device, or as an unknown
// device, with the word that the device's next run writes it anew; in both languages and layouts.
TEST_F(SyncPageTest, AnUnreadableDeviceRecordIsNamedAsLastKnownAndSaidToBeWrittenAnew) {
    TKXSyncPage& page = SetUpHere();
    TheSyncHost().Pause();
    LoadDevices(page);
    SetSyncSetting(FStore.Store(), "sync.holds_status", "1\tdead0001\t\tKellerrechner\n1\tdead0002\t\t");
    TheSyncHost().Engine()->Reload();
    const struct {
        const char* Language;
        QStringList Lines; // the beginnings of the two lines
    } texts[] = {
        {"de",
         {QString::fromUtf8(
              "Der Gerätedatensatz von „\u2068Kellerrechner\u2069“ ist nicht lesbar und hält alte "
              "Daten im Speicher. Der nächste Abgleich des Geräts schreibt ihn neu. "),
          QString::fromUtf8(
              "Der Gerätedatensatz, den ein unbekanntes Gerät geschrieben hat, ist nicht lesbar "
              "und hält alte Daten im Speicher. Der nächste Abgleich des Geräts schreibt ihn "
              "neu. ")}},
        {"en",
         {QString::fromUtf8(
              "The device record of “\u2068Kellerrechner\u2069” cannot be read and keeps old data "
              "in the storage. The device's next sync writes it anew. "),
          "The device record an unknown device wrote cannot be read and keeps old data in the storage. The "
          "device's next sync writes it anew. "}},
    };
    for (const TSyncCardView& view : KCardViews) {
        const QString shot = QStringLiteral("sync-unreadable-record") + view.Shot;
        SCOPED_TRACE(shot.toStdString());
        SetLanguage(view.Language);
        TKXSyncPage& shown = ShowSync(view.Factor);
        QStringList holds;
        for (TKXControl* line : shown.findChildren<TKXControl*>("hold"))
            holds << VisibleTexts(line);
        const QStringList& starts = QLatin1String(view.Language) == "de" ? texts[0].Lines : texts[1].Lines;
        ASSERT_EQ(holds.size(), 2);
        for (int at = 0; at < 2; ++at)
            EXPECT_TRUE(holds[at].startsWith(starts[at])) << holds[at].toStdString();
        for (const QString& text : VisibleTexts())
            EXPECT_FALSE(text.contains("dead000")) << text.toStdString();
        // The detail above says this device has every device's changes, not that all are up to date.
        EXPECT_FALSE(VisibleTexts().join(" ").contains("up to date on all devices"));
        EXPECT_EQ(CutPageTexts(), "");
        Screenshot(shot);
    }
    TheSyncHost().Resume();
}

// Another device changes the code, which deletes the space: this device's run finds nothing for its code.
// The page names the likely cause, offers the new code first and keeps the devices as last known,
// marked so, without reading the gone space or offering to sign a device out of it.
TEST_F(SyncPageTest, ADeviceLeftInASpaceAnotherDeviceDeletedKeepsItsDevicesAndOffersTheNewCode) {
    TKXSyncPage& page = SetUpHere();
    TOtherDevice other;
    other.Engine->SetDeviceName("Werkstatt");
    Join(*other.Engine);
    ASSERT_TRUE(other.Engine->SyncNow().Ok);
    SyncNow(page);
    LoadDevices(page);
    other.Engine->ChangeCode();
    ASSERT_TRUE(other.Engine->SyncNow().Ok);
    SyncNow(page);
    ASSERT_EQ(TheSyncHost().Status().State, TKXSyncState::ssSpaceMissing);
    const QStringList devices{"\u2068Linux\u2069 · " + Tr("dieses Gerät"), "\u2068Werkstatt\u2069"};
    for (const TSyncCardView& view : KCardViews) {
        const QString shot = QStringLiteral("sync-space-deleted") + view.Shot;
        SCOPED_TRACE(shot.toStdString());
        SetLanguage(view.Language);
        TKXSyncPage& shown = ShowSync(view.Factor);
        ASSERT_TRUE(WaitFor([] { return TheSyncHost().DevicesLoad() != dlLoading; }, 10000));
        ProcessQueued();
        auto* headline = shown.findChild<TKXText*>("headline");
        ASSERT_NE(headline, nullptr);
        EXPECT_EQ(headline->Text(), Tr("Keine Daten zu diesem Code"));
        EXPECT_TRUE(VisibleTexts().contains(SyncViewOf(TheSyncHost().Status(), true).Detail));
        const QStringList buttons = ButtonCaptions();
        ASSERT_GE(buttons.size(), 3);
        EXPECT_EQ(buttons.mid(0, 3), (QStringList{Tr("Code neu eingeben"), Tr("Anderen Speicherort wählen"),
                                                  Tr("Jetzt synchronisieren")}));
        EXPECT_EQ(ButtonOf(Tr("Code neu eingeben"))->Style(), TKXTheme::PrimaryButton);
        QStringList rows = RowTitles("devices");
        rows.sort();
        QStringList expected{devices[0], devices[1]};
        expected[0].replace(QString::fromUtf8("dieses Gerät"), Tr("dieses Gerät"));
        EXPECT_EQ(rows, expected);
        auto* lastKnown = shown.findChild<TKXText*>("lastKnown");
        ASSERT_NE(lastKnown, nullptr);
        EXPECT_EQ(lastKnown->Text(), SyncLastKnownDevicesText(true));
        EXPECT_FALSE(VisibleTexts().contains(Tr("Aktualisieren")));
        EXPECT_EQ(ButtonOf(Tr("Abmelden")), nullptr);
        EXPECT_FALSE(VisibleTexts().contains(
            Tr("Noch keine Geräte gemeldet – nach dem ersten Abgleich erscheinen sie hier.")));
        EXPECT_EQ(CutPageTexts(), "");
        Screenshot(shot);
    }
    SetLanguage("de");
    // The way out: the code is entered anew.
    TKXSyncPage& shown = ShowSync(ffDesktop);
    shown.ReenterClick();
    ProcessQueued();
    EXPECT_EQ(FShell.Questions.last(), Tr("Code neu eingeben?"));
}

TEST_F(SyncPageTest, RenameSwitchStorageNewCodeAndStop) {
    StartHost();
    TKXSyncPage& page = ShowSync(ffDesktop);
    page.SetupClick();
    ProcessQueued();
    WaitIdle(page);

    // The name editor keeps blanks out and stores the name trimmed.
    page.EditNameClick();
    ProcessQueued();
    ASSERT_NE(page.NameField(), nullptr);
    EXPECT_EQ(page.NameField()->Text(), "Linux");
    Screenshot("sync-name-desktop");
    Type(page.NameField(), "   ");
    page.SaveNameClick();
    EXPECT_EQ(FShell.Toasts.last(), "error: Bitte einen Namen eingeben");
    ProcessQueued();
    EXPECT_TRUE(page.EditingName());
    Type(page.NameField(), "  Büro-PC ");
    page.SaveNameClick();
    ProcessQueued();
    EXPECT_EQ(FShell.Toasts.last(), "Gespeichert");
    EXPECT_FALSE(page.EditingName());
    EXPECT_EQ(TheSyncHost().Status().DeviceName, QString::fromUtf8("Büro-PC"));

    // No other storage this build may use.
    page.SwitchStorageClick();
    EXPECT_EQ(FShell.Toasts.last(), "error: Google Drive, Dropbox und OneDrive folgen demnächst.");
    EXPECT_EQ(FShell.Pickers, 0);

    // A cloud drive this build is registered with and signed in to (its store is a folder of the test).
    TKXOAuthProviderInfo drive = OAuthProviderInfo("gdrive");
    drive.ClientId = "karvex-test";
    drive.ClientSecret = "secret";
    OverrideOAuthProvider("gdrive", drive);
    auto tokens = std::make_shared<TKXOAuthMemoryTokenStore>();
    tokens->SaveToken("gdrive", TKXOAuthToken{"access", "refresh", "", 0}.ToJson());
    SetOAuthTokenStore(tokens);
    ASSERT_TRUE(WaitFor([] { return !TheSyncHost().Status().Running; }, 10000));
    page.SwitchStorageClick();
    ASSERT_EQ(FShell.PickerItems.size(), 1u);
    EXPECT_EQ(FShell.PickerTitle, "Neuer Speicherort");
    EXPECT_EQ(FShell.PickerSelected, "");
    FShell.PickerResult("gdrive");
    EXPECT_EQ(FShell.Questions.last(), "Speicherort auf Google Drive wechseln?");
    EXPECT_EQ(FShell.Toasts.last(), QString::fromUtf8("Speicherort wird gewechselt …"));
    ASSERT_TRUE(WaitFor(
        [&] { return FShell.Toasts.last() != QString::fromUtf8("Speicherort wird gewechselt …"); }, 10000));
    EXPECT_EQ(FShell.Toasts.last(), "Speicherort gewechselt: Google Drive");
    EXPECT_EQ(TheSyncHost().Status().Provider, "gdrive");
    ProcessQueued();
    page.Rebuild();
    ProcessQueued();
    EXPECT_TRUE(VisibleTexts().contains("Dein eigener Speicher (App-Ordner)"));
    ASSERT_TRUE(WaitFor([] { return TheSyncHost().DevicesLoad() == dlLoaded; }, 10000));
    ProcessQueued();
    EXPECT_EQ(RowTitles("devices"), QStringList{QString::fromUtf8("\u2068Büro-PC\u2069 · dieses Gerät")});
    EXPECT_FALSE(ButtonCaptions().contains("Abmelden")); // only the maker's service removes devices
    Screenshot("sync-storage-desktop");
    OverrideOAuthProvider("gdrive", std::nullopt);
    SetOAuthTokenStore(nullptr);

    // A new code, then the end of sync: the computer offers the set-up again.
    const QString code = TheSyncHost().Status().Code;
    ASSERT_TRUE(WaitFor([] { return !TheSyncHost().Status().Running; }, 10000));
    page.ChangeCodeClick();
    EXPECT_EQ(FShell.Questions.last(), QString::fromUtf8("Sync-Code ändern?"));
    EXPECT_EQ(FShell.Toasts.last(), "Neuer Sync-Code erstellt");
    EXPECT_NE(TheSyncHost().Status().Code, code);
    ASSERT_TRUE(WaitFor([] { return !TheSyncHost().Status().Running; }, 10000));
    page.StopSyncClick();
    EXPECT_EQ(FShell.Questions.last(), "Synchronisation beenden?");
    EXPECT_EQ(FShell.Toasts.last(), "Synchronisation beendet");
    EXPECT_FALSE(TheSyncHost().Status().Enabled);
    ProcessQueued();
    EXPECT_TRUE(VisibleTexts().contains("Wo sollen die verschlüsselten Daten liegen?"));
}

// A storage that answers until the test takes the connection away; then every call fails as the cloud
// HTTP layer reports a host that cannot be found.
class TOfflineSwitchStore : public IKXSyncStore {
public:
    TOfflineSwitchStore(IKXSyncStorePtr inner, std::shared_ptr<const std::atomic<bool>> offline)
        : FInner(std::move(inner)), FOffline(std::move(offline)) {}
    QString Kind() const override { return FInner->Kind(); }
    std::vector<TKXSyncObject> List(const QString& prefix) override {
        Reach();
        return FInner->List(prefix);
    }
    QByteArray Get(const QString& name) override {
        Reach();
        return FInner->Get(name);
    }
    void Put(const QString& name, const QByteArray& data) override {
        Reach();
        FInner->Put(name, data);
    }
    void Delete(const QString& name) override {
        Reach();
        FInner->Delete(name);
    }
    bool Quota(qint64& used, qint64& total) override { return FInner->Quota(used, total); }

private:
    void Reach() {
        if (!*FOffline)
            return;
        const TKXCloudHttp noName = [](const TKXCloudRequest& request) -> TKXCloudResponse {
            throw CurlFailure(CURLE_COULDNT_RESOLVE_HOST, request.Url,
                              QStringLiteral("Could not resolve host: www.googleapis.com"));
        };
        CloudSend(noName, TKXCloudRequest::Create("GET", "https://www.googleapis.com/drive/v3/files"),
                  nullptr, 1);
    }
    IKXSyncStorePtr FInner;
    std::shared_ptr<const std::atomic<bool>> FOffline;
};

// Without a connection the status card says so in the program's words, naming the host, in the
// language of the run; libcurl's English never reaches the page.
TEST_F(SyncPageTest, AnOfflineRunSpeaksTheProgramsWordsNamingTheHost) {
    const auto offline = std::make_shared<std::atomic<bool>>(false);
    TheSyncHost().SetEngineSetup([this, offline](TKXSyncEngine& engine) {
        engine.SetStoreFactory([this, offline](const QString& kind, const QString& space) -> IKXSyncStorePtr {
            return std::make_shared<TOfflineSwitchStore>(
                std::make_shared<TKXFolderSyncStore>(FSpaces.Path() + "/" + kind + "/" + space), offline);
        });
    });
    TheSyncHost().Start();
    ASSERT_TRUE(TheSyncHost().Active());
    TKXSyncPage& page = ShowSync(ffDesktop);
    page.SetupClick();
    ProcessQueued();
    WaitIdle(page);
    *offline = true;
    const struct {
        const char* Language;
        const char* Message;
    } rows[] = {
        {"de", "Meldung: Keine Verbindung zum Speicher (Server „www.googleapis.com“ nicht gefunden)."},
        {"en", "Message: No connection to the storage (Server “www.googleapis.com” not found)."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Language);
        SetLanguage(row.Language);
        TKXSyncPage& shown = ShowSync(ffDesktop);
        SyncNow(shown);
        shown.Rebuild();
        ProcessQueued();
        const QStringList texts = VisibleTexts();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(row.Message))) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.filter("Could not resolve").isEmpty());
        Screenshot(QStringLiteral("sync-offline-desktop-") + row.Language);
        ShowSync(ffMobile);
        Screenshot(QStringLiteral("sync-offline-phone-") + row.Language);
    }
    TheSyncHost().Shutdown();
}

} // namespace
} // namespace kx::test
