// The backup section of the settings page: the last backup, a failed automatic one, the weekly switch,
// backing up now, export and import of an archive, and the list of archives with restore, export and
// delete. Creating, checking, copying and restoring archives run off the main thread.
#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Lang.h"
#include "pages/settings/Settings.h"
#include "pages/settings/SettingsLook.h"
#include "ui/FilePick.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <filesystem>
#include <memory>

namespace kx {

namespace {

using L = TSettingsLook;

// Filled with QString::arg through %1, unlike the texts with %s and %d in this file, which go
// through Fill. A translation has to keep the same kind of placeholder.
const char* const KAutoFailed = "Letzte automatische Sicherung fehlgeschlagen: %1";
const char* const KDeleteFailed = "Löschen fehlgeschlagen: %1";
// Handed to SetBackupAppVersion on the main thread before each backup this page makes, so it is in
// place when the work starts.
const QString KAppVersion = QStringLiteral("1.0.0");
// Goes into the hint of the weekly switch and nowhere else in this file; changing it alters what
// the user is told, not how many archives are kept.
constexpr int KAutoKeep = 10;
// Caps the rows, not the count in the heading: with 14 archives the heading says 14 and the list
// shows the first 10.
constexpr int KListed = 10;

// Replaces one placeholder per call, the first %d or %s in the text, so a text with two needs two
// nested calls, the inner one for the first value. "Vorhandene Sicherungen (%d)" with "12" becomes
// "Vorhandene Sicherungen (12)"; a text without a placeholder comes back unchanged.
QString Fill(QString text, const QString& value) {
    const qsizetype d = text.indexOf(QLatin1String("%d"));
    const qsizetype s = text.indexOf(QLatin1String("%s"));
    // indexOf gives -1 for a missing placeholder, so a plain minimum would pick the missing one.
    // If one is absent the other's position is taken, and if both are absent the result stays -1
    // and nothing is replaced.
    const qsizetype at = d < 0 ? s : (s < 0 ? d : std::min(d, s));
    if (at >= 0)
        text.replace(at, 2, value);
    return text;
}

QString BackupFilter() {
    return Tr("Karvex-Sicherung") + QStringLiteral(" (*.kxbak)");
}

// Copies the archive to target, replacing a file there only once the copy is complete; readable by
// its owner only, as every file of the user's data. Raises EKXBackup.
void CopyArchive(const QString& source, const QString& target) {
    namespace fs = std::filesystem;
    const fs::path from(QFile::encodeName(source).toStdString());
    const fs::path to(QFile::encodeName(target).toStdString());
    // The suffix is appended to the whole name ("car.kxbak" becomes "car.kxbak.part"), so the
    // partial copy lies in the target's own folder and the final rename does not have to cross
    // file systems.
    fs::path partial = to;
    partial += ".part";
    std::error_code ec;
    // Overwriting is allowed because an interrupted earlier copy may have left its partial file
    // behind. The overload with an error code is used here and below, so a failure reaches the
    // clean-up instead of leaving the function at once.
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, ec);
    // The rights are narrowed while the file still has its partial name; after the rename there
    // would be a moment in which the archive is readable under its final name with wider rights.
    if (!ec)
        fs::permissions(partial, fs::perms::owner_read | fs::perms::owner_write, ec);
    if (!ec)
        fs::rename(partial, to, ec);
    // Each step above runs only while ec is clear, so ec holds the first failure. The removal gets
    // its own error code, otherwise it would overwrite the cause that is about to be raised.
    if (ec) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw EKXBackup(QString::fromLocal8Bit(ec.message()));
    }
}

} // namespace

// Reads the archive list once and uses it for both the "last backup" row and the list below. The
// front element is taken as the latest archive, so the order ListBackups delivers matters here.
void TKXSettingsPage::BuildBackupSection() {
    TKXApp& app = TKXApp::Current();
    const std::vector<TKXBackupInfo> archives = ListBackups(BackupFolderOf(app.Repo()));
    TKXKit::Section(FBody, Tr("Sicherung"), QString(), nullptr);
    TKXCard* card = TKXKit::Card(FBody, L::CardPadding, L::CardGap);
    TKXKit::Text(
        card,
        Tr("Eine Sicherung enthält alle Fahrzeuge, Einträge, Fristen und Einstellungen in einer Datei "
           "(.kxbak) – verschlüsselt wie die Datenbank. Belege und Fotos sind enthalten."),
        L::Body15);
    QString last = Tr("noch keine");
    if (!archives.empty()) {
        last = BackupWhenText(archives.front());
        if (!IsMobile())
            last += QStringLiteral(" · ") + BackupKindLabel(archives.front().Kind);
    }
    SettingsInfoRow(card, Tr("Letzte Sicherung"), last, false);
    // An automatic backup has no page to report to, so its failure is read from a setting and
    // shown here for as long as that setting holds a text.
    const QString autoError = app.Setting(QStringLiteral("backup_auto_error"));
    if (!autoError.isEmpty())
        TKXKit::Text(card, Tr(KAutoFailed).arg(autoError), L::Error13);

    // A setting that was never stored reads as empty and counts as switched on; automatic backups
    // are therefore the default until the user turns them off, which stores "0".
    const QString autoSetting = app.Setting(QStringLiteral("backup_auto"));
    TKXSwitchField* automatic = TKXKit::SwitchField(
        card, Tr("Automatisch sichern"),
        Fill(Tr("Einmal pro Woche beim Start; die letzten %d automatischen Sicherungen bleiben erhalten."),
             QString::number(KAutoKeep)),
        autoSetting.isEmpty() || autoSetting == QLatin1String("1"));
    OnChange(automatic, this, [automatic](QObject*) {
        TKXApp::Current().SetSetting(QStringLiteral("backup_auto"),
                                     automatic->Checked() ? QStringLiteral("1") : QStringLiteral("0"));
    });

    TKXStack* stack = TKXKit::Stack(card, L::ButtonGap);
    // The first button asks for a new row because the current row may still be one from a section
    // built earlier; the two after it join this row where the width allows it.
    AddSettingsButton(
        stack, Tr("Jetzt sichern"), TKXTheme::PrimaryButton, [this](QObject*) { BackupNowClick(); },
        QStringLiteral("archive"), true);
    AddSettingsButton(
        stack, Tr("Exportieren …"), TKXTheme::OutlineButton, [this](QObject*) { ExportClick(); },
        QStringLiteral("download"), false);
    AddSettingsButton(
        stack, Tr("Importieren …"), TKXTheme::OutlineButton, [this](QObject*) { ImportBackupClick(); },
        QStringLiteral("upload"), false);
    if (!archives.empty())
        BuildBackupList(archives);
}

// Adds a heading and one row per archive, at most KListed. It is called with a non-empty list, as
// the section leaves it out when there is nothing to show.
void TKXSettingsPage::BuildBackupList(const std::vector<TKXBackupInfo>& archives) {
    TKXKit::Section(FBody, Fill(Tr("Vorhandene Sicherungen (%d)"), QString::number(archives.size())),
                    QString(), nullptr);
    TKXCard* list = TKXKit::ListCard(FBody);
    const bool phone = IsMobile();
    const size_t shown = std::min<size_t>(archives.size(), KListed);
    for (size_t i = 0; i < shown; ++i) {
        const TKXBackupInfo& info = archives[i];
        // Copied for the click handler, which outlives the vector: the archives are a local of
        // BuildBackupSection and are gone once the page is built.
        const QString path = info.FileName;
        QString sub = BackupKindLabel(info.Kind);
        if (!phone)
            sub += QStringLiteral(" · ") + BackupSummaryText(info);
        TKXKit::ListRow(
            list, info.Kind == QLatin1String("auto") ? QStringLiteral("clock") : QStringLiteral("archive"),
            L::IconBack, L::IconFore, BackupWhenText(info), sub, FormatFileSize(info.FileSize), QString(),
            [this, path](QObject*) { BackupRowClick(path); }, true);
    }
}

// Runs in three steps: Later leaves the click's event, the work creates the archive off the main
// thread, and the last handler reports back on the page. The work touches no widget; it gets the
// repo, the time and a shared result that the last handler reads. The guarded pointer is tested at
// each step because the page may be closed meanwhile.
void TKXSettingsPage::BackupNowClick() {
    QPointer<TKXSettingsPage> self(this);
    Later([self] {
        if (!self)
            return;
        SetBackupAppVersion(KAppVersion);
        TKXRepo* repo = &TKXApp::Current().Repo();
        const TDateTime now = TKXClock::Now();
        auto made = std::make_shared<TKXBackupInfo>();
        self->StartWork(
            Tr("Sicherung wird erstellt …"),
            [repo, now, made](const TKXWorkProgress& progress) {
                const QString path = CreateBackup(*repo, QString(), "manual", now);
                // Most of the work is done once the archive is written; the rest is reading its
                // facts back for the message, which needs the file name and size.
                progress(0.9);
                *made = ReadBackupInfo(path, false);
                progress(1);
            },
            [self, made](std::exception_ptr error) {
                if (!self)
                    return;
                // A null error means success. The shared result is filled by the last part of the
                // work, so it must not be read before this test.
                if (error) {
                    self->Toast(UserMessageOf(error), true);
                    return;
                }
                // The whole path, as the CSV export says it: the backup folder is not where a user
                // looks for a file first. Where the long path wraps, the size keeps its unit.
                QString size = FormatFileSize(made->FileSize);
                size.replace(QLatin1Char(' '), QChar::Nbsp);
                self->Toast(
                    Fill(Fill(Tr("Gesichert: %s (%s)"), QDir::toNativeSeparators(made->FileName)), size),
                    false);
                // Builds the section anew so that the new archive appears in the list and as the
                // last backup. After a failure the page stays as it was.
                self->Rebuild();
            });
    });
}

// Exports the present state rather than an older archive: it first makes a manual backup in the
// usual place and then offers a copy of it for saving.
void TKXSettingsPage::ExportClick() {
    QPointer<TKXSettingsPage> self(this);
    Later([self] {
        if (!self)
            return;
        SetBackupAppVersion(KAppVersion);
        TKXRepo* repo = &TKXApp::Current().Repo();
        const TDateTime now = TKXClock::Now();
        auto path = std::make_shared<QString>();
        self->StartWork(
            Tr("Sicherung wird erstellt …"),
            [repo, now, path](const TKXWorkProgress& progress) {
                *path = CreateBackup(*repo, QString(), "manual", now);
                progress(1);
            },
            [self, path](std::exception_ptr error) {
                if (!self)
                    return;
                if (error) {
                    self->Toast(UserMessageOf(error), true);
                    return;
                }
                // Comes before the save dialog, so the new archive is already listed even if the
                // user cancels the dialog; it stays in the backup folder either way.
                self->Rebuild();
                self->ExportBackupFile(*path);
            });
    });
}

void TKXSettingsPage::ExportBackupFile(const QString& path) {
    const QString target = ChooseSaveFile(window(), Tr("Sicherung exportieren"), BackupFilter(),
                                          QFileInfo(path).fileName(), QStringLiteral("kxbak"));
    // An empty name means the dialog was cancelled, which ends the export without a message.
    if (target.isEmpty())
        return;
    QPointer<TKXSettingsPage> self(this);
    StartWork(
        Tr("Sicherung wird exportiert …"),
        [path, target](const TKXWorkProgress& progress) {
            CopyArchive(path, target);
            progress(1);
        },
        [self, target](std::exception_ptr error) {
            if (!self)
                return;
            // The message names the file without its folder, since the user has just chosen that
            // folder in the dialog.
            if (error)
                self->Toast(UserMessageOf(error), true);
            else
                self->Toast(Fill(Tr("Exportiert: %s"), QFileInfo(target).fileName()), false);
        });
}

// A picked file takes the same path as a listed archive, so it is checked and confirmed before
// anything is replaced.
void TKXSettingsPage::ImportBackupClick() {
    const QString path = ChooseOpenFile(window(), Tr("Sicherung importieren"), BackupFilter());
    if (!path.isEmpty())
        RestoreWithConfirm(path);
}

// Chains three stages, each started by the end of the one before: check the archive, ask the user,
// restore. An archive that does not pass the check ends the chain with its error text, and no
// question is asked.
void TKXSettingsPage::RestoreWithConfirm(const QString& path) {
    auto info = std::make_shared<TKXBackupInfo>();
    QPointer<TKXSettingsPage> self(this);
    // Kept apart from the page because the result of the restore is reported through the shell,
    // without using the page pointer: the page may no longer exist by then.
    IKXShell* shell = FShell;
    StartWork(
        Tr("Sicherung wird geprüft …"),
        [path, info](const TKXWorkProgress& progress) {
            *info = ReadBackupInfo(path, true);
            progress(1);
        },
        [self, shell, path, info](std::exception_ptr) {
            if (!self || !shell)
                return;
            if (!info->Valid) {
                shell->Toast(info->Error, true);
                return;
            }
            shell->Confirm(Fill(Tr("Sicherung vom %s wiederherstellen?"), BackupWhenText(*info)) +
                               QLatin1Char('\n') + BackupSummaryText(*info) + QLatin1Char('\n') +
                               Tr("Der aktuelle Stand wird vorher automatisch gesichert."),
                           [self, shell, path] {
                               // Restored after the question's own event, off the main thread.
                               QueueToMain(self, [self, shell, path] {
                                   // Tested again because time has passed since the question was
                                   // opened. The test for running work must come before
                                   // BeforeRestore: if StartWork then refused, AfterRestore would
                                   // not follow.
                                   if (!self || self->Working())
                                       return;
                                   // Forms a pair with AfterRestore in the last handler, which is
                                   // called after success and after failure alike.
                                   BeforeRestore();
                                   TKXRepo* repo = &TKXApp::Current().Repo();
                                   self->StartWork(
                                       Tr("Sicherung wird wiederhergestellt …"),
                                       [repo, path](const TKXWorkProgress& progress) {
                                           RestoreBackup(path, *repo);
                                           progress(1);
                                       },
                                       [shell](std::exception_ptr error) {
                                           // AfterRestore learns by its argument whether the
                                           // restore succeeded. If it raises an error itself, that
                                           // error is reported only when the restore had none, so
                                           // the user reads the first cause.
                                           try {
                                               AfterRestore(!error);
                                           } catch (...) {
                                               if (!error)
                                                   error = std::current_exception();
                                           }
                                           if (error)
                                               shell->Toast(UserMessageOf(error), true);
                                           else
                                               shell->Toast(Tr("Sicherung wiederhergestellt"), false);
                                       });
                               });
                           });
        });
}

void TKXSettingsPage::BackupRowClick(const QString& path) {
    if (!FShell)
        return;
    const QString title = Fill(Tr("Sicherung vom %s"), BackupWhenText(ReadBackupInfo(path, false)));
    // The keys are matched by the branches in the handler below; a new item needs a branch there,
    // as an unknown key does nothing.
    const std::vector<TKXChoiceItem> items = {
        {QStringLiteral("restore"), Tr("Wiederherstellen"), 0, QStringLiteral("download")},
        {QStringLiteral("export"), Tr("Exportieren …"), 0, QStringLiteral("download")},
        {QStringLiteral("delete"), Tr("Sicherung löschen"), 0, QStringLiteral("trash")},
    };
    QPointer<TKXSettingsPage> self(this);
    FShell->ShowPicker(title, items, QString(), [self, path](const QString& key) {
        if (!self)
            return;
        // Each action opens a dialog or a question of its own, so it waits until the picker's
        // event has ended.
        self->Later([self, path, key] {
            if (!self)
                return;
            if (key == QLatin1String("restore"))
                self->RestoreWithConfirm(path);
            else if (key == QLatin1String("export"))
                self->ExportBackupFile(path);
            else if (key == QLatin1String("delete"))
                self->DeleteBackup(path);
        });
    });
}

void TKXSettingsPage::DeleteBackup(const QString& path) {
    if (!FShell)
        return;
    QPointer<TKXSettingsPage> self(this);
    FShell->Confirm(Fill(Tr("Sicherung %s löschen?"), QFileInfo(path).fileName()), [self, path] {
        if (!self)
            return;
        QFile file(path);
        // A failed removal shows the system's reason and skips the rebuild, as the list still
        // matches the folder.
        if (!file.remove()) {
            self->Toast(Tr(KDeleteFailed).arg(file.errorString()), true);
            return;
        }
        self->Toast(Tr("Gelöscht"), false);
        // The rebuild destroys and recreates the page's content, so it is put off until the
        // confirmation's event is over.
        self->Later([self] {
            if (self)
                self->Rebuild();
        });
    });
}

} // namespace kx
