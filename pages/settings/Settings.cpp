// The settings page's frame and its sections but the backups (pages/SettingsBackup.cpp).
#include "pages/settings/Settings.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Csv.h"
#include "core/FileNames.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "core/SelfTest.h"
#include "core/StoreFacts.h"
#include "logic/Demo.h"
#include "pages/fuel/FuelSettings.h"
#include "pages/settings/SettingsLook.h"
#include "sync/SyncView.h"
#include "ui/FormCheck.h"
#include "ui/GpsHost.h"
#include "ui/Manual.h"
#include "ui/Notify.h"
#include "ui/SyncHost.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <memory>

namespace kx {

namespace {

using L = TSettingsLook;

// Kept as the untranslated key and passed through Tr where it is shown, so the message follows the
// language set at that moment. Used when preparing the export fails and when writing it fails.
const char* const KCsvFailed = "CSV-Export fehlgeschlagen: %1";

// Fills the "%d" and "%s" places of a translated text in order.
QString FillIn(QString text, const QStringList& values) {
    for (const QString& value : values) {
        const qsizetype d = text.indexOf(QLatin1String("%d"));
        const qsizetype s = text.indexOf(QLatin1String("%s"));
        // Takes whichever place comes first; -1 means not found. In "%s: %d" the positions are d =
        // 4 and s = 0, so the first value goes to 0. With neither left the result is -1 and the
        // loop ends.
        const qsizetype at = d < 0 ? s : (s < 0 ? d : std::min(d, s));
        // Values left over are ignored, and places without a value stay in the text as they are.
        if (at < 0)
            break;
        // Both markers are two characters long. The next search starts at the front again, so a
        // value followed by others must not contain a marker itself.
        text.replace(at, 2, value);
    }
    return text;
}

// The label takes no mouse hits, so a click on the text reaches the row or card beneath it. The
// parent owns the label.
TKXLabel* AddLabel(QWidget* parent, const QString& text, const TKXTextStyle& style) {
    auto* label = new TKXLabel(parent);
    label->SetHitTest(false);
    label->SetStyle(style);
    label->SetText(text);
    return label;
}

// The heading goes into the page body and the card follows it as a sibling; callers put their
// content into the returned card.
TKXCard* SectionCard(QWidget* body, const QString& title) {
    TKXKit::Section(body, title, QString(), nullptr);
    return TKXKit::Card(body, L::CardPadding, L::CardGap);
}

} // namespace

// ---- pure rules ---------------------------------------------------------------------------------------

QString SizeText(int64_t bytes) {
    // Units count in steps of 1024. 512000 bytes are below the limit and give 500 KB; 1572864
    // bytes give 1.5, shown with one decimal as MB.
    constexpr int64_t KMiB = 1048576;
    if (bytes < KMiB)
        return FormatDecimal(0, double(bytes) / 1024) + QStringLiteral(" KB");
    return FormatDecimal(1, double(bytes) / KMiB) + QStringLiteral(" MB");
}

QString StoreFileSizeText(const QString& path) {
    // Until a checkpoint, new rows sit in the write-ahead log beside the file: both hold the data.
    int64_t bytes = 0;
    // A file that does not exist adds nothing, so a store without a log shows the size of the main
    // file alone.
    for (const QString& name : {path, path + QStringLiteral("-wal")}) {
        const QFileInfo file(name);
        if (file.exists())
            bytes += file.size();
    }
    return SizeText(bytes);
}

// The time stamp runs from year to minute, so the exports of one vehicle sort by age in a folder.
// The time is written without a colon (14:07 becomes 1407), because Windows does not allow one in
// file names.
QString CsvExportFileName(const QString& vehicleName, TDateTime when) {
    return UserFileName({.Text = vehicleName,
                         .Tail = u'_' + QFromDateTime(when).toString(QStringLiteral("yyyy-MM-dd_HHmm")) +
                                 QStringLiteral(".csv"),
                         .Form = nfWord,
                         .Fallback = QStringLiteral("_")});
}

// A creation time of zero or less means unknown and shows as the dash alone, without a clock time.
QString BackupWhenText(const TKXBackupInfo& info) {
    if (info.Created <= 0)
        return FormatDateOrDash(KNoDate);
    return FormatDateOrDash(DateOf(info.Created)) + QLatin1Char(' ') +
           QFromDateTime(info.Created).toString(QStringLiteral("HH:mm"));
}

// ---- frame --------------------------------------------------------------------------------------------

TKXSettingsPage::TKXSettingsPage(QWidget* parent) : TKXPage(parent) {}

double TKXSettingsPage::ContentMaxWidth() const {
    return L::MaxWidth;
}

QString TKXSettingsPage::Title() const {
    return Tr("Einstellungen");
}

QString TKXSettingsPage::Subtitle() const {
    return Tr("Sprache, Land und Daten");
}

// Runs again on each rebuild, for instance after the self test or when the reminder switch
// changes, so the sections read their values afresh from the app and from the page's own fields.
void TKXSettingsPage::BuildContent() {
    ClearHeaderActions();
    // The row belongs to the previous build. AddSettingsButton would otherwise ask it for its
    // parent and might add a button to it.
    FButtonRow = nullptr;
    BuildLanguageSection();
    BuildDemoSection();
    BuildDataSection();
    BuildBackupSection();
    BuildNotifySection();
    BuildFuelSettingsSection(*this);
    BuildLinksSection();
    // Opened at one setting (a link such as the fuel page's "Standort festlegen"): the field of that
    // name is shown, marked and focused once, after the first layout placed it.
    if (!Built() && !Param().isEmpty()) {
        // Found by object name; an unknown name gives null and the queued step does nothing. The
        // pointer is guarded because a rebuild may replace the field before that step runs. Later
        // rebuilds skip the whole block, so they do not pull the focus back to this field.
        QPointer<QWidget> target(FBody->findChild<QWidget*>(Param()));
        Later([this, target] {
            if (!target)
                return;
            ShowAndMarkField(*this, target);
            if (auto* edit = target->findChild<QLineEdit*>())
                edit->setFocus();
        });
    }
}

// Puts the action off until the running event handler has returned. Handlers use it for steps that
// may replace or leave the page, since the control that raised the event could otherwise be
// destroyed inside its own handler.
void TKXSettingsPage::Later(std::function<void()> action) {
    QueueToMain(this, std::move(action));
}

// Runs one piece of work at a time. While one is running a further call returns false, starts
// nothing and never calls done, so a second click on a button has no effect.
bool TKXSettingsPage::StartWork(const QString& caption, TKXWork work, TKXWorkDone done, TKXWorkStop stop) {
    if (Working())
        return false;
    FWork = TKXPageWork::Start(*this, caption, std::move(work), std::move(done), stop);
    return true;
}

// Without a shell the message is dropped, so the callbacks of finished work need not check for
// one.
void TKXSettingsPage::Toast(const QString& text, bool isError) {
    if (FShell)
        FShell->Toast(text, isError);
}

// A row with the label on the left and the value on the right. Callers pass separator = false for
// the last row of a block, so no line is drawn beneath it.
void TKXSettingsPage::SettingsInfoRow(QWidget* parent, const QString& label, const QString& value,
                                      bool separator) {
    TKXControl* row = TKXKit::Row(parent, L::InfoRow);
    TKXLabel* caption = AddLabel(row, label, L::RowLabel);
    // The width follows the label's text plus some room, but never falls below InfoLabelMin or
    // rises above InfoLabelMax. The upper limit keeps a long translation from squeezing out the
    // value.
    caption->SetWidth(std::min(L::InfoLabelMax,
                               std::max(L::InfoLabelMin, TextWidth(label, L::RowLabel) + L::InfoLabelExtra)));
    caption->SetAlign(alLeft);
    TKXLabel* shown = AddLabel(row, value, L::RowValue);
    shown->SetHAlign(taTrailing);
    shown->SetWordWrap(true);
    // The value takes the width the label leaves and wraps within it, aligned to the trailing
    // edge.
    shown->SetAlign(alClient);
    if (separator) {
        auto* line = new TKXRectangle(row);
        line->SetFill(L::RowLine);
        line->SetStroke(0);
        line->SetHitTest(false);
        line->SetHeight(1);
        line->SetAlign(alBottom);
    }
}

// Places buttons side by side on the desktop and one below the other on a phone. In the data
// section the self test opens a row with newRow = true, and export and import join it with false;
// on a phone each of the three gets a row of its own.
void TKXSettingsPage::AddSettingsButton(TKXStack* stack, const QString& text, const TKXButtonStyle& style,
                                        TKXNotifyEvent onClick, const QString& icon, bool newRow) {
    const bool phone = IsMobile();
    // FButtonRow remembers the row of the last button. A row that sits in another stack is not
    // continued, so the first button of a section cannot land in the section before it.
    if (newRow || phone || !FButtonRow || FButtonRow->parentWidget() != stack)
        FButtonRow = TKXKit::Row(stack, L::ButtonRow);
    // Must be read before the new button is created, or the row would never count as empty. Only
    // direct children are searched, so widgets nested deeper do not count.
    const bool first = FButtonRow->findChildren<TKXButton*>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
    TKXButton* button = TKXKit::Button(FButtonRow, text, style, std::move(onClick), icon);
    if (phone) {
        // On a phone the button fills its whole row and needs no gap.
        button->SetAlign(alClient);
        return;
    }
    button->SetAlign(alLeft);
    // Only the second and later buttons of a row get the gap, so the first one lines up with the
    // card's edge.
    if (!first)
        button->SetMargins(TKXMargins(L::ButtonGap, 0, 0, 0));
}

// ---- language and country -----------------------------------------------------------------------------

void TKXSettingsPage::BuildLanguageSection() {
    TKXApp& app = TKXApp::Current();
    TKXCard* card = SectionCard(FBody, Tr("Sprache & Land"));
    AddLabel(card, Tr("Sprache"), L::Caption)->SetHeight(TKXTheme::CaptionLineHeight);
    auto* language = new TKXSegmented(card);
    language->Add(QStringLiteral("sys"), Tr("Wie System"), IsMobile() ? QString() : QStringLiteral("globe"));
    // The language names are not translated, so users find their own language whichever one the
    // page is shown in.
    language->Add(QStringLiteral("de"), QStringLiteral("Deutsch"));
    language->Add(QStringLiteral("en"), QStringLiteral("English"));
    const QString stored = app.Setting(QStringLiteral("language"));
    // Anything but "de" or "en", including a setting never made, selects "Wie System"; a stored
    // "fr" would do so too.
    language->SetSelected(
        stored == QLatin1String("de") || stored == QLatin1String("en") ? stored : QStringLiteral("sys"));
    // Connected after SetSelected, so showing the stored choice does not set the language again.
    // The country choice below follows the same order.
    Listen(language, &TKXSegmented::Changed, this,
           [this, language](QObject*) { LangChange(language->Selected()); });

    TKXKit::Spacer(card, L::LanguageGap);
    AddLabel(card, Tr("Land der Zulassung"), L::Caption)->SetHeight(TKXTheme::CaptionLineHeight);
    auto* country = new TKXSegmented(card);
    country->Add(QStringLiteral("DE"), CountryName(cDE));
    country->Add(QStringLiteral("AT"), CountryName(cAT));
    country->Add(QStringLiteral("CH"), CountryName(cCH));
    country->SetSelected(CountryCode(app.Country()));
    Listen(country, &TKXSegmented::Changed, this,
           [this, country](QObject*) { CountryChange(country->Selected()); });
    TKXKit::Text(card,
                 Tr("Danach richten sich Prüffristen (HU, §57a-Pickerl, MFK), Agrardiesel und Kennzeichen."),
                 L::Hint13);
}

// The key "sys" becomes an empty code, which stands for no fixed language. The queued step
// captures only the code and the global app, so it does not use the page, which a change of
// language may rebuild.
void TKXSettingsPage::LangChange(const QString& key) {
    const QString code = key == QLatin1String("sys") ? QString() : key;
    Later([code] { TKXApp::Current().SetLanguage(code); });
}

void TKXSettingsPage::CountryChange(const QString& key) {
    // The key is captured by value, because the control it came from may be gone when the queued
    // step runs.
    Later([key] { TKXApp::Current().SetCountry(CountryFromCode(key)); });
}

// ---- sample data --------------------------------------------------------------------------------------

void TKXSettingsPage::BuildDemoSection() {
    TKXCard* card = SectionCard(FBody, Tr("Beispieldaten"));
    TKXStack* stack = TKXKit::Stack(card, L::ButtonGap);
    // Offers either removal or creation, never both, depending on what the store holds when the
    // page is built.
    if (HasDemoData(TKXApp::Current().Repo())) {
        TKXKit::Text(
            stack,
            Tr("Beispieldaten sind angelegt (Golf, Fendt-Traktor mit Hoftank, Yamaha, Kipper). Entfernen "
               "löscht nur diese Fahrzeuge samt Einträgen – deine eigenen Daten bleiben."),
            L::Body15);
        AddSettingsButton(
            stack, Tr("Beispieldaten entfernen"), TKXTheme::OutlineButton,
            [this](QObject*) { DemoRemoveClick(); }, QStringLiteral("trash"), true);
    } else {
        TKXKit::Text(
            stack,
            Tr("Zum Ausprobieren: vier Fahrzeuge mit gut zwei Jahren Historie (Golf, Fendt-Traktor mit "
               "Hoftank, Yamaha, Kipper). Lassen sich jederzeit wieder entfernen."),
            L::Body15);
        AddSettingsButton(
            stack, Tr("Beispieldaten anlegen"), TKXTheme::PrimaryButton,
            [this](QObject*) { DemoCreateClick(); }, QStringLiteral("plus"), true);
    }
}

void TKXSettingsPage::DemoCreateClick() {
    if (!FShell)
        return;
    // The question stays open while the user decides, and the page can disappear meanwhile; the
    // guard then cancels the step, and no sample data is added.
    QPointer<TKXSettingsPage> self(this);
    FShell->Confirm(Tr("Beispieldaten anlegen? Es kommen vier Fahrzeuge mit Einträgen, Reifensätzen und ein "
                       "Hoftank dazu."),
                    [self] {
                        if (!self)
                            return;
                        const int count = AddSampleData(TKXApp::Current(), TKXClock::Now());
                        // Only the number of entries comes from AddSampleData; the four vehicles
                        // are part of the text. Whoever changes the sample set has to change this
                        // message and the question above with it.
                        self->Toast(FillIn(Tr("Beispieldaten angelegt: 4 Fahrzeuge, %d Einträge"),
                                           {QString::number(count)}),
                                    false);
                    });
}

// Follows the pattern of DemoCreateClick: without a shell there is no question and so no removal,
// and a page that has gone cancels it as well.
void TKXSettingsPage::DemoRemoveClick() {
    if (!FShell)
        return;
    QPointer<TKXSettingsPage> self(this);
    FShell->Confirm(
        Tr("Beispieldaten entfernen? Die Beispielfahrzeuge, ihre Einträge und Reifensätze und der "
           "Beispiel-Hoftank werden gelöscht."),
        [self] {
            if (!self)
                return;
            RemoveSampleData(TKXApp::Current());
            self->Toast(Tr("Beispieldaten entfernt"), false);
        });
}

// ---- data, self test, CSV -----------------------------------------------------------------------------

void TKXSettingsPage::BuildDataSection() {
    TKXApp& app = TKXApp::Current();
    TKXCard* card = SectionCard(FBody, Tr("Daten"));
    AddLabel(card, Tr("Datenordner"), L::Caption)->SetHeight(TKXTheme::CaptionLineHeight);
    TKXKit::Text(card, TKXPaths::DataDir(), L::Folder)->SetMargins(TKXMargins(0, 0, 0, L::FolderGap));

    // All figures below come from this one call; they show the state at build time and do not
    // follow later changes until the page is rebuilt.
    const TKXStoreFacts facts = LoadStoreFacts(app.Repo());
    // The conversion to double loses nothing here, since whole numbers are exact up to 2^53.
    const auto count = [](int64_t n) { return FormatDecimal(0, double(n)); };
    SettingsInfoRow(card, Tr("Datenbank"),
                    StoreFileSizeText(facts.FileName) + QStringLiteral(" · ") + Tr("AES-256 verschlüsselt"),
                    true);
    SettingsInfoRow(card, Tr("Schema-Version"), QString::number(facts.SchemaVersion), true);
    SettingsInfoRow(card, Tr("Fahrzeuge"), count(facts.Vehicles), true);
    SettingsInfoRow(card, Tr("Einträge"), count(facts.Entries), true);
    SettingsInfoRow(card, Tr("Hoftanks"), count(facts.FarmTanks), true);
    SettingsInfoRow(card, Tr("Eigene Katalogeinträge"), count(facts.OwnCatalogItems), false);

    TKXKit::Spacer(card, L::DataButtonsGap);
    TKXStack* stack = TKXKit::Stack(card, L::ButtonGap);
    AddSettingsButton(
        stack, Tr("Selbsttest ausführen"), TKXTheme::OutlineButton, [this](QObject*) { SelfTestClick(); },
        QStringLiteral("check"), true);
    AddSettingsButton(
        stack, Tr("Einträge als CSV exportieren"), TKXTheme::OutlineButton,
        [this](QObject*) { CsvExportClick(); }, QStringLiteral("download"), false);
    AddSettingsButton(
        stack, Tr("Daten importieren"), TKXTheme::OutlineButton, [this](QObject*) { DataImportClick(); },
        QStringLiteral("upload"), false);
    // The result lives in the page's fields alone: it survives a rebuild, but a newly opened page
    // starts without the card.
    if (FSelfTestRan)
        BuildSelfTestCard(card);
}

// Shows what SelfTestClick left in FSelfTestOk and FSelfTestLog. Call it only when FSelfTestRan is
// set.
void TKXSettingsPage::BuildSelfTestCard(QWidget* parent) {
    TKXCard* card = TKXKit::Card(parent, L::CardPadding, L::CardGap);
    TKXControl* head = TKXKit::Row(card, L::SelfTestHead);
    TKXRectangle* badge = TKXKit::Badge(head, FSelfTestOk ? Tr("bestanden") : Tr("fehlgeschlagen"),
                                        FSelfTestOk ? dsGood : dsDue);
    // The badge is placed at the right edge with its own width; the title then fills what remains
    // of the row.
    badge->SetAlign(alRight);
    badge->SetMargins(L::SelfTestBadge);
    AddLabel(head, Tr("Selbsttest"), L::SelfTestTitle)->SetAlign(alClient);
    TKXKit::Text(card, FSelfTestLog.trimmed(), L::SelfTestLog);
}

// Runs the test as background work against a database file of its own in the temp folder, not
// against the user's store, and shows the result by rebuilding the page.
void TKXSettingsPage::SelfTestClick() {
    struct TOutcome {
        QStringList Lines;
        bool Ok = false;
    };
    // Shared by the work, which fills it, and the completion, which reads it. The shared pointer
    // keeps it alive until both are done, even if the page is destroyed first.
    auto outcome = std::make_shared<TOutcome>();
    // A new id in the name gives each run its own file, so one left behind by an earlier run is
    // not reused.
    const QString path =
        QDir(QDir::tempPath()).filePath(QStringLiteral("kx_selftest_") + NewId() + QStringLiteral(".db"));
    QPointer<TKXSettingsPage> self(this);
    StartWork(
        Tr("Selbsttest läuft …"),
        [outcome, path](const TKXWorkProgress& progress) {
            // An exception counts as a failed test, not as failed work: its message becomes the
            // last line of the log, after the lines already collected. That is why the completion
            // can ignore its exception argument.
            try {
                outcome->Ok = RunSelfTest(path, &outcome->Lines);
            } catch (...) {
                outcome->Ok = false;
                outcome->Lines << UserMessageOf(std::current_exception());
            }
            if (QFileInfo::exists(path))
                QFile::remove(path); // a file left behind does not change the outcome
            progress(1);
        },
        [self, outcome](std::exception_ptr) {
            if (!self)
                return;
            // The fields are set before Rebuild, because the data section reads them while it is
            // built to show the result card.
            self->FSelfTestOk = outcome->Ok;
            self->FSelfTestLog = outcome->Lines.join(QLatin1Char('\n'));
            self->FSelfTestRan = true;
            self->Rebuild();
            if (outcome->Ok)
                self->Toast(Tr("Selbsttest bestanden"), false);
            else
                self->Toast(Tr("Selbsttest fehlgeschlagen"), true);
        },
        wsWithPage);
}

// The vehicle and the file name are settled before the work starts, so switching to another
// vehicle during the export does not affect it.
void TKXSettingsPage::CsvExportClick() {
    TKXApp& app = TKXApp::Current();
    const QString vehicleId = app.CurrentVehicleId();
    if (vehicleId.isEmpty()) {
        Toast(Tr("Kein Fahrzeug gewählt"), true);
        return;
    }
    QString fileName;
    // Reading the vehicle may throw before any work has started, so the error is caught here; the
    // completion below would never hear of it.
    try {
        const std::optional<TKXVehicle> vehicle = app.Repo().LoadVehicle(vehicleId);
        // A vehicle that cannot be found gives an empty name, for which CsvExportFileName passes a
        // fallback; the export still goes ahead.
        fileName = QDir(TKXPaths::DataDir())
                       .filePath(CsvExportFileName(vehicle ? vehicle->Name : QString(), TKXClock::Now()));
    } catch (...) {
        Toast(Tr(KCsvFailed).arg(UserMessageOf(std::current_exception())), true);
        return;
    }
    // The work captures the repository and plain values but not the page. The repository belongs
    // to the app, so closing the page does not take it away from a running export.
    TKXRepo* repo = &app.Repo();
    QPointer<TKXSettingsPage> self(this);
    StartWork(
        Tr("CSV wird geschrieben …"),
        [repo, vehicleId, fileName](const TKXWorkProgress& progress) {
            // The whole text is built before the file is written, so an error while reading the
            // entries leaves no half-written export. Building counts as the first 80 percent of
            // the progress, writing as the rest.
            const QString text = EntriesCsv(*repo, vehicleId, {});
            progress(0.8);
            WriteCsvFile(fileName, text);
            progress(1);
        },
        [self, fileName](std::exception_ptr error) {
            if (!self)
                return;
            // A null exception pointer means success. Errors from reading the entries and from
            // writing the file both arrive here.
            if (error)
                self->Toast(Tr(KCsvFailed).arg(UserMessageOf(error)), true);
            else // the whole path: the data folder is not where a user looks for a file first
                self->Toast(FillIn(Tr("CSV gespeichert: %s"), {QDir::toNativeSeparators(fileName)}), false);
        });
}

void TKXSettingsPage::DataImportClick() {
    QPointer<TKXSettingsPage> self(this);
    // Leaving the page is put off until the click has been handled. Page and shell are looked at
    // again, because either may be gone by then.
    Later([self] {
        if (self && self->FShell)
            self->FShell->Push(QStringLiteral("import"), QString());
    });
}

// ---- notifications ------------------------------------------------------------------------------------

void TKXSettingsPage::BuildNotifySection() {
    TKXCard* card = SectionCard(FBody, Tr("Mitteilungen"));
    TKXNotifier& notifier = TKXNotifier::Current();
    // Without a notification centre the section ends here, with neither the switch nor the test
    // button.
    if (!notifier.HasNotificationCenter()) {
        TKXKit::Text(card, Tr("Mitteilungen sind auf diesem Gerät nicht verfügbar."), L::Grey15);
        return;
    }
    const bool enabled = notifier.RemindersEnabled();
    TKXSwitchField* reminders = TKXKit::SwitchField(card, Tr("Erinnerungen als Mitteilung"),
                                                    Tr("Am Vorwarntag und am Fälligkeitstag jeweils um 9:00 "
                                                       "Uhr, z. B. „Hauptuntersuchung für Fendt 724 Vario "
                                                       "in 30 Tagen fällig“."),
                                                    enabled);
    QPointer<TKXSettingsPage> self(this);
    OnChange(reminders, this, [self, reminders](QObject*) {
        // Read now, while the switch is sure to exist; the queued step uses the copy, since
        // Rebuild replaces the switch.
        const bool on = reminders->Checked();
        self->Later([self, on] {
            // The setting belongs to the notifier, so it is written without looking at the page;
            // only the rebuild needs the guard. The rebuild brings the status line below in step
            // with the switch.
            TKXNotifier::Current().SetRemindersEnabled(on);
            if (self)
                self->Rebuild();
        });
    });
    // The status line appears only while reminders are on: the number planned, or the hint that
    // the system does not permit notifications.
    if (enabled) {
        if (notifier.NotificationsSupported())
            TKXKit::Text(card,
                         FillIn(Tr("%d Mitteilungen geplant"), {QString::number(notifier.ScheduledCount())}),
                         L::Hint13);
        else
            TKXKit::Text(card,
                         Tr("Mitteilungen sind für Karvex nicht erlaubt – bitte in den Systemeinstellungen "
                            "freigeben."),
                         L::Error13);
    }
    TKXControl* row = TKXKit::Row(card, L::ButtonRow);
    // Offered whether reminders are on or off, so notifications can be tried out first. A refusal
    // shows up as an error toast.
    TKXButton* test = TKXKit::Button(
        row, Tr("Testmitteilung senden"), TKXTheme::OutlineButton,
        [this](QObject*) {
            if (TKXNotifier::Current().SendTestNotification())
                Toast(Tr("Testmitteilung gesendet"), false);
            else
                Toast(Tr("Mitteilung konnte nicht angezeigt werden"), true);
        },
        QStringLiteral("bell"));
    test->SetAlign(IsMobile() ? alClient : alLeft);
}

// ---- connections --------------------------------------------------------------------------------------

void TKXSettingsPage::BuildLinksSection() {
    // The status texts of the rows are read while the section is built and change only with a
    // rebuild.
    TKXKit::Section(FBody, Tr("Verbindungen"), QString(), nullptr);
    QPointer<TKXSettingsPage> self(this);
    TKXKit::ListRow(
        TKXKit::ListCard(FBody), QStringLiteral("pin"), L::IconBack, L::IconFore, QStringLiteral("Trakkor"),
        TheGpsHost().TrakkorStatusText(), QString(), QString(),
        [self](QObject*) {
            // The click is queued, so the page may have gone before it runs; the guard and the
            // shell are checked then, not at the time of the click.
            self->Later([self] {
                if (self && self->FShell)
                    self->FShell->Push(QStringLiteral("trakkor"), QString());
            });
        },
        true);
    TKXCard* card = TKXKit::ListCard(FBody);
    TKXKit::ListRow(
        card, QStringLiteral("sync"), L::IconBack, L::IconFore, Tr("Synchronisation"),
        SyncSummaryText(TheSyncHost().Status()), QString(), QString(),
        [self](QObject*) {
            self->Later([self] {
                if (!self || !self->FShell)
                    return;
                // The sync page opens with Push on a phone, like the other pages linked here, but
                // with Navigate on the desktop.
                if (self->IsMobile())
                    self->FShell->Push(QStringLiteral("sync"), QString());
                else
                    self->FShell->Navigate(QStringLiteral("sync"), QString());
            });
        },
        true);
    TKXKit::ListRow(
        card, QStringLiteral("file"), L::IconBack, L::IconFore, Tr("Handbuch (PDF)"),
        Tr("Anleitung auf %1 öffnen").arg(ProductSiteHost()), QString(), QString(),
        [this](QObject*) { OpenManual(FShell); }, true);
    TKXKit::ListRow(
        card, QStringLiteral("info"), L::IconBack, L::IconFore, Tr("Über Karvex"),
        Tr("Version, Hersteller, Lizenzen"), QString(), QString(),
        [self](QObject*) {
            self->Later([self] {
                if (self && self->FShell)
                    self->FShell->Push(QStringLiteral("about"), QString());
            });
        },
        true);
}

// ---- registration -------------------------------------------------------------------------------------

void RegisterSettingsPage() {
    // The texts are registered before the route, so the translations are in place before a page
    // can be created through it. The factory makes a new page for each call and hands it to the
    // parent, which owns it.
    RegisterSettingsTexts();
    RegisterPage(QStringLiteral("settings"), [](QWidget* parent) { return new TKXSettingsPage(parent); });
}

} // namespace kx
