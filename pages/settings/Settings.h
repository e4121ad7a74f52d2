#pragma once
// The page of route "settings": UI language and country, sample data, facts about the data store with
// the self test, the CSV export of the current vehicle's entries and the way into the CSV import, the
// backups, reminder notifications, the fuel price settings and the links to sync, the manual and the
// about page. Backups, restore, the self test and the CSV export run off the main thread as page work
// (pages/PageWork.h).

#include "core/Dates.h"
#include "pages/PageWork.h"
#include "reports/Backup.h"
#include "ui/Page.h"

#include <QPointer>
#include <QString>
#include <cstdint>

namespace kx {

class TKXStack;

// "0 KB" below 1,048,576 bytes (whole KB, rounded, thousands grouped), else MB with one decimal, in
// the number format of the UI language: the size of the database file at path together with its
// write-ahead log (path + "-wal"); a missing file counts 0.
QString StoreFileSizeText(const QString& path);
QString SizeText(int64_t bytes);
// The CSV export's file name for the vehicle name at the local time when: the name in the file-name
// form nfWord ("_" when nothing is left), "_", "yyyy-mm-dd_hhnn" and ".csv" ("A/B 1" ->
// "A_B_1_2026-10-14_0900.csv"), cut as UserFileName cuts (core/FileNames.h).
QString CsvExportFileName(const QString& vehicleName, TDateTime when);
// When an archive was made, as its list shows it: the date in the UI language's form (a dash when
// unknown) and the time "hh:mm".
QString BackupWhenText(const TKXBackupInfo& info);

// Reads everything again on every build; keeps only the last self test's outcome. Its parameter may
// name a setting's field (the field's object name, e.g. KFuelPlaceParam): the page then opens at that
// field, marked for a moment. Main thread only.
class TKXSettingsPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXSettingsPage(QWidget* parent);

    void BuildContent() override;
    double ContentMaxWidth() const override;
    QString Title() const override;
    QString Subtitle() const override;

    // The actions behind the controls (tests call them as the controls do).
    void LangChange(const QString& key);
    void CountryChange(const QString& key);
    void DemoCreateClick();
    void DemoRemoveClick();
    void SelfTestClick();
    void CsvExportClick();
    void DataImportClick();
    void BackupNowClick();
    void ExportClick();
    void ImportBackupClick();
    // The picker of a listed archive: restore, export or delete.
    void BackupRowClick(const QString& path);
    // Checks the archive (off the main thread), asks, then restores it (off the main thread).
    void RestoreWithConfirm(const QString& path);
    // Lets the user save a copy of the archive.
    void ExportBackupFile(const QString& path);

    // Work of this page runs off the main thread (one at a time).
    bool Working() const { return FWork && FWork->Running(); }
    bool SelfTestRan() const { return FSelfTestRan; }
    bool SelfTestOk() const { return FSelfTestOk; }
    const QString& SelfTestLog() const { return FSelfTestLog; }

private:
    void BuildLanguageSection();
    void BuildDemoSection();
    void BuildDataSection();
    void BuildSelfTestCard(QWidget* parent);
    void BuildBackupSection();
    void BuildBackupList(const std::vector<TKXBackupInfo>& archives);
    void BuildNotifySection();
    void BuildLinksSection();
    // A label/value row of height 40; a line under it when separator.
    void SettingsInfoRow(QWidget* parent, const QString& label, const QString& value, bool separator);
    // A kit button in the stack's current row (a new row when asked, on the phone or when none yet).
    void AddSettingsButton(TKXStack* stack, const QString& text, const TKXButtonStyle& style,
                           TKXNotifyEvent onClick, const QString& icon, bool newRow);
    // Runs action after the current event, while the page lives.
    void Later(std::function<void()> action);
    void Toast(const QString& text, bool isError);
    void DeleteBackup(const QString& path);
    // Starts work off the main thread unless work of this page runs; answers whether it started.
    bool StartWork(const QString& caption, TKXWork work, TKXWorkDone done, TKXWorkStop stop = wsWithWindow);

    QString FSelfTestLog;
    bool FSelfTestOk = false;
    bool FSelfTestRan = false;
    QWidget* FButtonRow = nullptr; // the current row of AddSettingsButton
    QPointer<TKXPageWork> FWork;
};

void RegisterSettingsTexts();
void RegisterSettingsPage();

} // namespace kx
