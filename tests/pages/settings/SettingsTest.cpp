// The settings page and its backup section on the test's database: sizes and names it shows, the
// language chips, the CSV export, the self test, backups (create, list, restore, import, export,
// delete), the automatic backup's status and the notification section.
#include "pages/settings/Settings.h"

#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/Paths.h"
#include "core/StoreFacts.h"
#include "pages/PageWork.h"
#include "reports/Backup.h"
#include "reports/Texts.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/FilePick.h"
#include "ui/Notify.h"
#include "ui/kit/Button.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Pressable.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimeZone>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace kx::test {
namespace {

// A notification centre of the test: present or not, answering or not.
class TTestCenter : public IKXNotificationCenter {
public:
    TTestCenter(bool available, bool supported) : FAvailable(available), FSupported(supported) {}
    bool Available() const override { return FAvailable; }
    bool Supported() override { return FSupported; }
    bool CanSchedule() const override { return false; }
    // Permission shares the flag of Supported. UseCenter(true, false) therefore plays a device
    // that has a centre but does not let the program use it.
    bool Authorized() override { return FSupported; }
    void RequestPermission() override {}
    void Schedule(const TKXNotifyItem&) override {}
    // Counts messages shown at once. Schedule and Cancel do nothing, so a count above zero can't
    // come from planned messages.
    void Present(const TKXNotifyItem&) override { ++Presented; }
    void Cancel(const QString&) override {}
    int Presented = 0;

private:
    bool FAvailable, FSupported;
};

// Pure text rules, no page needed. Sizes are counted in units of 1024 and change from KB to MB at
// 1048576 bytes: 500 / 1024 = 0.49 gives 0 KB, 1536 / 1024 = 1.5 gives 2 KB, and 1000 * 1024 =
// 1024000 is still below the limit and stays in KB.
TEST(SettingsRules, SizesAndNamesInBothLanguages) {
    RegisterSettingsTexts();
    const struct {
        const char* Name;
        int64_t Bytes;
        const char* German;
        const char* English;
    } sizes[] = {
        {"500 bytes: no minimum of 1", 500, "0 KB", "0 KB"},
        {"rounded to whole KB", 1536, "2 KB", "2 KB"},
        {"thousands grouped", 1000 * 1024, "1.000 KB", "1,000 KB"},
        {"one MiB", 1048576, "1,0 MB", "1.0 MB"},
        {"2 MiB", 2 * 1048576, "2,0 MB", "2.0 MB"},
        {"one decimal", 2621440, "2,5 MB", "2.5 MB"},
    };
    for (const auto& row : sizes) {
        SCOPED_TRACE(row.Name);
        // The separators come from the language in force at the call, so each row is formatted
        // twice. German writes 2,5 MB and English 2.5 MB for the same 2621440 bytes.
        SetLanguage("de");
        EXPECT_EQ(SizeText(row.Bytes), QString::fromUtf8(row.German));
        SetLanguage("en");
        EXPECT_EQ(SizeText(row.Bytes), QString::fromUtf8(row.English));
    }
    // German stays in force for the rest of the test. The date text further down depends on it.
    SetLanguage("de");
    // A file that does not exist counts as zero bytes and raises no error.
    EXPECT_EQ(StoreFileSizeText(QDir::tempPath() + "/kx_no_such_file.db"), "0 KB");
    // Data not yet checkpointed sits in the write-ahead log and counts as well.
    const TTempDir dir;
    // Creates a file of exactly the given size. The file object closes at the end of the lambda,
    // so the bytes are on disk before the size is asked for. A failed ASSERT leaves the lambda
    // alone, not the test.
    const auto write = [](const QString& path, int bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    };
    write(dir.File("karvex.db"), 4096);
    EXPECT_EQ(StoreFileSizeText(dir.File("karvex.db")), "4 KB");
    write(dir.File("karvex.db-wal"), 200 * 1024);
    write(dir.File("karvex.db-shm"), 32 * 1024);
    // 4 KB of data plus 200 KB of log make 204 KB. The 32 KB of the shm file are left out; with
    // them the sum would be 236.
    EXPECT_EQ(StoreFileSizeText(dir.File("karvex.db")), "204 KB");

    const TDateTime when = DateTimeFromQ(QDateTime(QDate(2026, 10, 14), QTime(9, 5)));
    // The slash and the space each turn into an underscore, which keeps a vehicle's name from
    // being read as a folder. Date and time follow, down to the minute.
    EXPECT_EQ(CsvExportFileName("A/B 1", when), "A_B_1_2026-10-14_0905.csv");
    // An empty name becomes a single underscore. The second one is the separator before the date.
    EXPECT_EQ(CsvExportFileName("", when), "__2026-10-14_0905.csv");

    TKXBackupInfo info;
    info.Created = when;
    EXPECT_EQ(BackupWhenText(info), "14.10.2026 09:05");
    // A creation time of zero means that none is known. It must give the same dash as a missing
    // date, not a formatted day zero.
    info.Created = 0;
    EXPECT_EQ(BackupWhenText(info), FormatDateOrDash(KNoDate));
}

// Replaces what would reach outside the test: the notification centre and both file dialogs. A
// test sets the answers in the members, drives the page through its click methods and reads the
// results from the recording shell, the visible texts and the backup folder.
class SettingsTest : public PageTest {
protected:
    SettingsTest() {
        RegisterSettingsTexts();
        RegisterReportsTexts();
        UseCenter(true, true);
        // Both choosers read their answer when the dialog would open, not here. A test can
        // therefore set or change it after the page is shown. An empty answer stands for a
        // cancelled dialog.
        SetOpenFileChooser([this](QWidget*, const QString&, const QString&) { return FOpenAnswer; });
        SetSaveFileChooser(
            [this](QWidget*, const QString&, const QString&, const QString& proposed, const QString&) {
                FProposed = proposed;
                return FSaveAnswer;
            });
    }
    ~SettingsTest() override {
        // The order matters. A running job still works with the page, so it must end before the
        // page closes. The choosers capture this fixture and have to be gone before it is.
        WaitIdle();
        ClosePage();
        SetOpenFileChooser(nullptr);
        SetSaveFileChooser(nullptr);
        TKXNotifier::SetCurrent(nullptr);
    }
    void UseCenter(bool available, bool supported) {
        auto center = std::make_unique<TTestCenter>(available, supported);
        // The raw pointer is taken before the move, because the notifier owns the centre from then
        // on. FCenter is good as long as that notifier stays the current one.
        FCenter = center.get();
        TKXNotifier::SetCurrent(std::make_unique<TKXNotifier>(std::move(center)));
    }
    // The shell and the page must agree on the form factor, so both get it. The phone is 390 wide,
    // the desktop 1000. The queue is run afterwards so that tests see the page with its posted
    // steps done.
    TKXSettingsPage& ShowSettings(TKXFormFactor factor = ffDesktop) {
        FShell.Factor = factor;
        TKXSettingsPage& page = Show<TKXSettingsPage>(factor, factor == ffMobile ? 390 : 1000);
        ProcessQueued();
        return page;
    }
    // Needs a page from ShowSettings: the cast is unchecked and FPage is dereferenced.
    TKXSettingsPage& Page() { return static_cast<TKXSettingsPage&>(*FPage); }
    // Waits for the page's background job and runs what it queued.
    static void WaitIdle() {
        // The count covers the work of the whole process, not that of one page. Running out of the
        // 60 seconds marks the test as failed but does not stop it.
        EXPECT_TRUE(WaitFor([] { return TKXPageWork::RunningCount() == 0; }, 60000));
        ProcessQueued();
    }
    // Runs the click's queued steps and the background work they start, to the end.
    static void Settle() {
        // The click's steps must run before the first wait. The job has not started until then,
        // the count would still be zero and the wait would end at once.
        ProcessQueued();
        WaitIdle();
        WaitIdle(); // a job's result may start the next one (check, then restore)
    }
    QString BackupFolder() { return BackupFolderOf(TKXApp::Current().Store()); }
    std::vector<TKXBackupInfo> Archives() { return ListBackups(BackupFolder()); }
    // Finds the first visible button with this caption, or null. The caption is the translated
    // one, so it has to be given in the language on display.
    TKXButton* ButtonOf(const QString& caption) {
        for (TKXButton* button : Visible<TKXButton>())
            if (button->Caption() == caption)
                return button;
        return nullptr;
    }
    std::vector<TKXListRow*> ArchiveRows() {
        std::vector<TKXListRow*> rows;
        // An archive's row is known by its size at the right. This holds for archives whose size
        // is shown in KB; one of a megabyte or more would not be found.
        for (TKXListRow* row : Visible<TKXListRow>())
            if (row->ValueLabel() && row->ValueLabel()->Text().endsWith(" KB"))
                rows.push_back(row);
        return rows;
    }
    // Writes an archive past the page and returns its path. The caller picks the time, which lets
    // a test build older archives without touching the clock.
    QString MakeArchive(TDateTime when, const QString& kind = "manual") {
        return CreateBackup(TKXApp::Current().Store(), QString(), kind, when);
    }

    TTestCenter* FCenter = nullptr;
    // FOpenAnswer and FSaveAnswer go into the dialogs. FProposed comes out and holds the file name
    // the page last suggested for saving.
    QString FOpenAnswer, FSaveAnswer, FProposed;
};

TEST_F(SettingsTest, LanguageChipsFollowTheSettingAndStoreTheChoice) {
    const struct {
        const char* Stored;
        // A stored language that the page has no chip for, here "fr", is treated like an empty
        // setting and selects "sys".
        const char* Selected;
    } rows[] = {{"", "sys"}, {"fr", "sys"}, {"en", "en"}, {"de", "de"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Stored);
        TKXApp::Current().SetSetting("language", row.Stored);
        SetLanguage("de");
        ShowSettings();
        std::vector<TKXSegmented*> chips = Visible<TKXSegmented>();
        // The two groups are told apart by their order, language first and country second. An
        // ASSERT is needed because the indexes below rely on it.
        ASSERT_GE(chips.size(), 2u);
        EXPECT_EQ(chips[0]->Selected(), row.Selected);
        EXPECT_EQ(chips[1]->Selected(), "DE");
    }
    Page().LangChange("en");
    ProcessQueued();
    EXPECT_EQ(TKXApp::Current().Setting("language"), "en");
    EXPECT_TRUE(IsEnglish());
    Page().Rebuild(); // the window rebuilds its page on the change
    EXPECT_TRUE(VisibleTexts().contains("Language & country"));
    // The chip's key "sys" is not stored as such. It clears the setting, which matches the first
    // row of the table above.
    Page().LangChange("sys");
    ProcessQueued();
    EXPECT_EQ(TKXApp::Current().Setting("language"), "");
    Page().CountryChange("AT");
    ProcessQueued();
    EXPECT_EQ(TKXApp::Current().Country(), cAT);
}

TEST_F(SettingsTest, DataFactsAndTheCsvExport) {
    ShowSettings();
    // With no vehicle selected the export stops at the message and starts no work. Toasts are
    // collected in order through the test, hence the rising index in the checks below.
    Page().CsvExportClick();
    EXPECT_EQ(FShell.Toasts.value(0), "error: Kein Fahrzeug gewählt");
    EXPECT_FALSE(Page().Working());

    TTestVehicle spec;
    // A name with a slash and a space shows that the export uses the cleaned form in its path.
    spec.Name = "A/B 1";
    const QString id = SaveVehicle(spec);
    TKXApp::Current().SetCurrentVehicleId(id);
    TKXEntry entry;
    entry.Kind = ekCost;
    entry.Date = TKXClock::Today();
    entry.Title = "Wäsche";
    AddEntry(entry);
    Page().Rebuild();
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains(TKXPaths::DataDir()));
    EXPECT_TRUE(texts.contains(QString::number(KSchemaVersion)));
    // Counts labels that consist of nothing but "1". A further vehicle, entry or other field
    // showing 1 would change the count.
    EXPECT_EQ(texts.count("1"), 2) << texts.join('|').toStdString(); // one vehicle, one entry

    Page().CsvExportClick();
    // The job is running as soon as the click returns. The body is locked for that time, so no
    // second action can be started from it.
    EXPECT_TRUE(Page().Working());
    EXPECT_FALSE(Page().Body()->isEnabled());
    WaitIdle();
    EXPECT_TRUE(Page().Body()->isEnabled());
    // The expected name is built from the clock after the export. It matches as long as the clock
    // shows the same minute as during the export.
    const QString name = CsvExportFileName("A/B 1", TKXClock::Now());
    EXPECT_TRUE(name.startsWith("A_B_1_2026-10-14_"));
    // The message names the folder with the file: the whole path.
    const QString path = QDir(TKXPaths::DataDir()).filePath(name);
    EXPECT_EQ(FShell.Toasts.value(1), "CSV gespeichert: " + path);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(written.readAll()).contains("Wäsche"));

    SetLanguage("en");
    Page().CsvExportClick();
    WaitIdle();
    // The second export lands on the path of the first. A file of that name from the same minute
    // leads neither to an error nor to another name.
    EXPECT_EQ(FShell.Toasts.value(2), "CSV saved: " + path);
    SetLanguage("de");
}

TEST_F(SettingsTest, SelfTestShowsItsReport) {
    // A temporary folder of its own: the self test of another test may have its file in the shared one.
    const TEnvGuard tmpdir("TMPDIR", QFile::encodeName(FData.Path()));
    ShowSettings();
    Page().SelfTestClick();
    // Checked before the wait: the button is locked from the click on, not from the first result.
    EXPECT_FALSE(ButtonOf("Selbsttest ausführen")->isEnabled());
    WaitIdle();
    EXPECT_TRUE(Page().SelfTestRan());
    EXPECT_TRUE(Page().SelfTestOk()) << Page().SelfTestLog().toStdString();
    EXPECT_EQ(FShell.Toasts.value(0), "Selbsttest bestanden");
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("bestanden"));
    EXPECT_TRUE(texts.contains("Selbsttest"));
    // The self test works on a database file of its own in the temporary folder and must remove it
    // again. The private folder set above makes an empty list a valid proof.
    EXPECT_TRUE(QDir(FData.Path()).entryList({"kx_selftest_*.db"}).isEmpty());
}

TEST_F(SettingsTest, BackupNowListsTheArchiveAndTheRowOffersItsActions) {
    ShowSettings();
    EXPECT_TRUE(VisibleTexts().contains("noch keine"));
    EXPECT_TRUE(ArchiveRows().empty());

    Page().BackupNowClick();
    Settle();
    const std::vector<TKXBackupInfo> archives = Archives();
    // Must be an ASSERT, since archives[0] is read from here on.
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(archives[0].Kind, "manual");
    EXPECT_EQ(archives[0].AppVersion, "1.0.0");
    // The whole path of the archive in the backup folder, not its name alone.
    const QString archivePath = QDir(BackupFolder()).filePath(QFileInfo(archives[0].FileName).fileName());
    const QString size = FormatFileSize(archives[0].FileSize).replace(' ', QChar::Nbsp); // one line
    EXPECT_EQ(FShell.Toasts.value(0), "Gesichert: " + archivePath + " (" + size + ")");
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Vorhandene Sicherungen (1)"));
    EXPECT_TRUE(texts.contains(BackupWhenText(archives[0]) + " · Manuell"));
    ASSERT_EQ(ArchiveRows().size(), 1u);

    // The shell records the picker instead of showing it. Calling PickerResult with one of the
    // keys then plays the user's choice.
    ArchiveRows()[0]->Click();
    EXPECT_EQ(FShell.PickerTitle, "Sicherung vom " + BackupWhenText(archives[0]));
    ASSERT_EQ(FShell.PickerItems.size(), 3u);
    EXPECT_EQ(FShell.PickerItems[0].Key, "restore");
    EXPECT_EQ(FShell.PickerItems[1].Key, "export");
    EXPECT_EQ(FShell.PickerItems[2].Key, "delete");

    FShell.ConfirmAnswer = false; // delete, then cancel: the archive stays
    FShell.PickerResult("delete");
    ProcessQueued();
    // The question is recorded even when the answer is no, so both the wording and the untouched
    // archive can be checked.
    EXPECT_EQ(FShell.Questions.value(0),
              "Sicherung " + QFileInfo(archives[0].FileName).fileName() + " löschen?");
    EXPECT_EQ(Archives().size(), 1u);
    FShell.ConfirmAnswer = true;
    FShell.PickerResult("delete");
    // Deleting takes no background job. Running the queue is enough, whereas creating an archive
    // needs Settle.
    ProcessQueued();
    EXPECT_TRUE(Archives().empty());
    EXPECT_EQ(FShell.Toasts.value(1), "Gelöscht");
    EXPECT_TRUE(ArchiveRows().empty());
    EXPECT_TRUE(VisibleTexts().contains("noch keine"));
}

TEST_F(SettingsTest, FourteenArchivesAreCountedAndTenListed) {
    // Times rise with i and the kinds alternate, starting with "manual". The newest archive, i =
    // 13, is therefore "auto" and the oldest "manual", which lets the first row below prove that
    // the newest comes first.
    for (int i = 0; i < 14; ++i)
        MakeArchive(TKXClock::Now() - 14 + i, i % 2 ? "auto" : "manual");
    ShowSettings(ffMobile);
    EXPECT_TRUE(VisibleTexts().contains("Vorhandene Sicherungen (14)"));
    // The heading counts all the archives, while the list stops at ten rows.
    ASSERT_EQ(ArchiveRows().size(), 10u);
    EXPECT_EQ(ArchiveRows()[0]->SubLabel()->Text(), "Automatisch"); // the phone: only the kind
}

TEST_F(SettingsTest, RestoreFromAListedArchiveBringsItsDataBack) {
    TKXApp::Current().SetSetting("language", "de"); // the restart takes the language from the data
    AddVehicle("vt.car", ckKm, {});
    const QString archive = MakeArchive(TKXClock::Now() - 1);
    // The second vehicle is saved after the archive was made. The store holds two and the archive
    // one, so a count of one at the end proves that the data was really replaced.
    TTestVehicle later;
    later.Name = "Später";
    SaveVehicle(later);
    ShowSettings();

    FShell.ConfirmAnswer = true;
    Page().BackupRowClick(archive);
    FShell.PickerResult("restore");
    // Two jobs run here: the archive is checked, then the question is answered with yes, then the
    // restore starts.
    Settle();
    ASSERT_EQ(FShell.Questions.size(), 1);
    // The numbers in the question describe the archive, not the present data: one vehicle, though
    // the store holds two at this moment.
    EXPECT_TRUE(FShell.Questions[0].startsWith("Sicherung vom " +
                                               BackupWhenText(ReadBackupInfo(archive, false)) +
                                               " wiederherstellen?\n1 Fahrzeug · 0 Einträge"))
        << FShell.Questions[0].toStdString();
    EXPECT_TRUE(FShell.Questions[0].endsWith("Der aktuelle Stand wird vorher automatisch gesichert."));
    EXPECT_EQ(FShell.Toasts.value(0), "Sicherung wiederhergestellt");
    // The store is asked for again through the app, not kept from before the restore, because the
    // restore brings in other data.
    EXPECT_EQ(LoadStoreFacts(TKXApp::Current().Store()).Vehicles, 1);
    // Looks for the archive of the state before the restore by its kind. The listed archive is
    // still in the folder too, so a count alone would say less.
    bool safety = false;
    for (const TKXBackupInfo& info : Archives())
        safety = safety || info.Kind == "safety";
    EXPECT_TRUE(safety);
    EXPECT_TRUE(Page().Body()->isEnabled());
}

TEST_F(SettingsTest, ImportRestoresAValidFileAndRefusesABrokenOne) {
    TKXApp::Current().SetSetting("language", "de");
    AddVehicle("vt.car", ckKm, {});
    const QString made = MakeArchive(TKXClock::Now() - 1);
    const QString outside = FData.Path() + "/Mitgebracht.kxbak";
    // Moving the archive away leaves the backup folder empty. The check for no archives after the
    // refused import depends on that.
    ASSERT_TRUE(QFile::rename(made, outside));
    const QString broken = FData.Path() + "/Kaputt.kxbak";
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Starts like a zip file and goes on with plain text, so looking at the first bytes is not
        // enough to refuse it. The block closes the file before the page reads it.
        file.write("PK\x03\x04 not really a zip");
    }
    TTestVehicle later;
    later.Name = "Später";
    SaveVehicle(later);
    ShowSettings();

    FOpenAnswer = broken;
    Page().ImportBackupClick();
    Settle();
    // A broken file is refused before the user is asked anything, and the two vehicles stay as
    // they are.
    EXPECT_TRUE(FShell.Questions.isEmpty());
    ASSERT_EQ(FShell.Toasts.size(), 1);
    EXPECT_TRUE(FShell.Toasts[0].startsWith("error: ")) << FShell.Toasts[0].toStdString();
    EXPECT_EQ(FShell.Toasts[0], "error: " + ReadBackupInfo(broken, true).Error);
    EXPECT_EQ(LoadStoreFacts(TKXApp::Current().Store()).Vehicles, 2);
    EXPECT_TRUE(Archives().empty()); // not even a safety archive

    FOpenAnswer = outside;
    // The same page takes the next import, so the refusal left it usable. ConfirmAnswer is not set
    // in this test; the restore relies on the shell saying yes by default.
    Page().ImportBackupClick();
    Settle();
    EXPECT_EQ(FShell.Questions.size(), 1);
    EXPECT_EQ(FShell.Toasts.value(1), "Sicherung wiederhergestellt");
    EXPECT_EQ(LoadStoreFacts(TKXApp::Current().Store()).Vehicles, 1);
}

TEST_F(SettingsTest, ExportProposesTheArchiveNameAndReplacesTheChosenFile) {
    const QString archive = MakeArchive(TKXClock::Now() - 1);
    ShowSettings();
    FSaveAnswer = FData.Path() + "/Kopie.kxbak";
    {
        // The target exists already, as it does when a user picks an old copy in the dialog. The
        // export has to replace it with a valid archive.
        QFile old(FSaveAnswer);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older file");
    }
    Page().ExportBackupFile(archive);
    Settle();
    EXPECT_EQ(FProposed, QFileInfo(archive).fileName());
    EXPECT_EQ(FShell.Toasts.value(0), "Exportiert: Kopie.kxbak");
    EXPECT_TRUE(ReadBackupInfo(FSaveAnswer, true).Valid);
    // A copy outside the backup folder holds the same private data. Neither the group nor others
    // may read it, even where it replaces an existing file.
    EXPECT_EQ(QFileInfo(FSaveAnswer).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    FSaveAnswer.clear(); // "Exportieren …": a fresh archive, then the dialog, cancelled
    Page().ExportClick();
    Settle();
    // The archive is made before the dialog opens. Cancelling leaves it in the folder beside the
    // first one, and no second message appears.
    EXPECT_EQ(Archives().size(), 2u);
    EXPECT_EQ(FShell.Toasts.size(), 1);
}

TEST_F(SettingsTest, AutomaticBackupStatusAndSwitch) {
    TKXApp::Current().SetSetting("backup_auto_error", "Datenträger voll");
    ShowSettings();
    EXPECT_TRUE(VisibleTexts().contains("Letzte automatische Sicherung fehlgeschlagen: Datenträger voll"));
    TKXSwitchField* automatic = nullptr;
    for (TKXSwitchField* field : Visible<TKXSwitchField>())
        if (field->Label()->Text() == "Automatisch sichern")
            automatic = field;
    ASSERT_NE(automatic, nullptr);
    EXPECT_TRUE(automatic->Checked()); // on by default
    // A real click on the switch, so the way from the control to the setting is tested too. The
    // choice is stored at once, without a save step.
    ClickCentre(automatic->Switch());
    EXPECT_EQ(TKXApp::Current().Setting("backup_auto"), "0");
    TKXApp::Current().SetSetting("backup_auto_error", "");
    Page().Rebuild();
    // The texts are joined because the search is for a part of a label. On the list itself
    // contains would compare whole labels.
    EXPECT_FALSE(VisibleTexts().join('|').contains("fehlgeschlagen:"));
}

TEST_F(SettingsTest, NotificationSectionByWhatTheDeviceOffers) {
    // The centre is exchanged before the page is built or rebuilt, since the section is set up
    // from what the centre answers then.
    UseCenter(false, false);
    ShowSettings();
    QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Mitteilungen sind auf diesem Gerät nicht verfügbar."));
    EXPECT_EQ(ButtonOf("Testmitteilung senden"), nullptr);

    UseCenter(true, false);
    Page().Rebuild();
    EXPECT_TRUE(VisibleTexts().contains(
        "Mitteilungen sind für Karvex nicht erlaubt – bitte in den Systemeinstellungen freigeben."));

    UseCenter(true, true);
    Page().Rebuild();
    EXPECT_TRUE(VisibleTexts().contains("0 Mitteilungen geplant"));
    ButtonOf("Testmitteilung senden")->Click();
    // Each UseCenter installs a new centre with its own count, so FCenter is the last one and the
    // single click gives exactly 1.
    EXPECT_EQ(FCenter->Presented, 1);
    EXPECT_EQ(FShell.Toasts.value(0), "Testmitteilung gesendet");
}

TEST_F(SettingsTest, TheGpsPortalRowSaysItsStateAndOpensThePortalPage) {
    ShowSettings(ffDesktop);
    EXPECT_TRUE(VisibleTexts().contains("Nicht verbunden – Fahrten aus Trakkor übernehmen"));
    // The row is searched by a label that reads exactly like the portal's name and is clicked with
    // the mouse, as a user would.
    for (TKXListRow* row : Visible<TKXListRow>())
        if (row->findChildren<TKXLabel*>().size() > 0 && VisibleTexts(row).contains("Trakkor"))
            ClickCentre(row);
    ProcessQueued();
    EXPECT_TRUE(FShell.Calls.contains("push trakkor "));
}

// Without sample data the offer says how far back it reaches: the cars' history goes back a little over
// two years (logic's sample data test holds the oldest refuel at 26 months).
TEST_F(SettingsTest, TheSampleDataOfferSaysItsSpan) {
    const struct {
        const char* Name;
        TKXFormFactor Factor;
        const char* Language;
        const char* Offer;
    } shots[] = {
        {"settings-sample-offer-desktop-de", ffDesktop, "de",
         "Zum Ausprobieren: vier Fahrzeuge mit gut zwei Jahren Historie (Golf, Fendt-Traktor mit Hoftank, "
         "Yamaha, Kipper). Lassen sich jederzeit wieder entfernen."},
        {"settings-sample-offer-desktop-en", ffDesktop, "en",
         "To try things out: four vehicles with a little over two years of history (Golf, Fendt tractor with "
         "farm tank, Yamaha, tipper). Can be removed at any time."},
        {"settings-sample-offer-phone-de", ffMobile, "de",
         "Zum Ausprobieren: vier Fahrzeuge mit gut zwei Jahren Historie (Golf, Fendt-Traktor mit Hoftank, "
         "Yamaha, Kipper). Lassen sich jederzeit wieder entfernen."},
        {"settings-sample-offer-phone-en", ffMobile, "en",
         "To try things out: four vehicles with a little over two years of history (Golf, Fendt tractor with "
         "farm tank, Yamaha, tipper). Can be removed at any time."},
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.Name);
        // The language must be set before the page is shown, because its texts are made while it
        // is built.
        SetLanguage(shot.Language);
        ShowSettings(shot.Factor);
        EXPECT_TRUE(VisibleTexts().contains(QString::fromUtf8(shot.Offer)));
        EXPECT_FALSE(Screenshot(shot.Name).isNull());
    }
}

TEST_F(SettingsTest, Screenshots) {
    AddDemo();
    // Stored so that the pictures also show the line about the failed automatic backup, next to
    // one archive of each kind.
    TKXApp::Current().SetSetting("backup_auto_error", "Datenträger voll");
    MakeArchive(TKXClock::Now() - 8, "auto");
    MakeArchive(TKXClock::Now() - 1);
    const struct {
        const char* Name;
        TKXFormFactor Factor;
        const char* Language;
    } shots[] = {{"settings-desktop-de", ffDesktop, "de"},
                 {"settings-desktop-en", ffDesktop, "en"},
                 {"settings-phone-de", ffMobile, "de"},
                 {"settings-phone-en", ffMobile, "en"}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.Name);
        SetLanguage(shot.Language);
        ShowSettings(shot.Factor);
        if (shot.Factor == ffDesktop && QString(shot.Language) == "de") {
            Page().SelfTestClick(); // one picture with the self-test card
            WaitIdle();
        }
        // The layout checks run for each of the four pages: texts must fit without touching each
        // other, and none may be cut off.
        ExpectTextsFitApart(FPage.get());
        EXPECT_FALSE(Screenshot(shot.Name).isNull());
        EXPECT_EQ(CutPageTexts(), ""); // the GPS portal's row among them
    }

    // The card of work that runs, over the disabled page.
    // The flag outlives the test body: the worker may look at it once more after the release.
    auto release = std::make_shared<std::atomic<bool>>(false);
    TKXPageWork* work = TKXPageWork::Start(
        Page(), "Sicherung wird erstellt …",
        [release](const TKXWorkProgress& progress) {
            progress(0.4);
            while (!*release)
                QThread::yieldCurrentThread();
        },
        [](std::exception_ptr) {}, wsWithWindow);
    // Kept in a variable and checked with EXPECT. An ASSERT would leave the test before the
    // release below, and the worker would spin on while the fixture waits for it. The 0.4 reported
    // by the worker arrives at the card as 40 percent.
    const bool shown = WaitFor([work] { return work->Card() && work->Card()->Percent() == 40; });
    EXPECT_TRUE(shown);
    if (shown) {
        // The page under the card is the one from the last round of the loop, the English phone.
        EXPECT_FALSE(Screenshot("settings-phone-en-busy").isNull());
    }
    *release = true;
    EXPECT_TRUE(WaitFor([] { return TKXPageWork::RunningCount() == 0; }, 60000));
}

} // namespace
} // namespace kx::test
