#pragma once
// The seam between the pages and the operating system for input that arrives from outside a page:
// the CSV file the user picks for the import, and sync links or files handed to the program.
// Every hand-over reaches its receiver on a later turn of the main thread, never inside the call.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kx {

class IKXShell;

using TKXFileProc = std::function<void(const QString& fileName)>;
using TKXLinkProc = std::function<void(const QString& link)>;

// Asks the user for a file to open: the parent window, the dialog's title and its filter in Qt's form
// ("Name (*.a *.b);;Other (*)"); answers the chosen path, empty when the user cancelled.
using TKXOpenFileChooser =
    std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
// Replaces the chooser (tests); an empty one puts the platform's modal file dialog back.
void SetOpenFileChooser(TKXOpenFileChooser chooser);

// Lets the user choose an existing file through the chooser (the platform's dialog unless a test set
// one); empty when cancelled. Main thread only.
QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& filter);
// Asks the user where to save a file: the parent window, the dialog's title, its filter in Qt's form, the
// proposed file name and the extension added to a name typed without one ("kxbak"); answers the chosen
// path, empty when the user cancelled. The platform's dialog asks before it replaces an existing file.
using TKXSaveFileChooser = std::function<QString(QWidget* parent, const QString& title, const QString& filter,
                                                 const QString& proposedName, const QString& defaultSuffix)>;
// Replaces the save chooser (tests); an empty one puts the platform's modal dialog back.
void SetSaveFileChooser(TKXSaveFileChooser chooser);
// Lets the user choose where to save through the save chooser; empty when cancelled. Main thread only.
QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& filter,
                       const QString& proposedName, const QString& defaultSuffix);
// The filter of the CSV dialog: the CSV entry (.csv and .txt, the default) and the all-files entry.
QString CsvFileFilter();
// Lets the user choose a CSV file and hands a non-empty choice to onPicked through CallPicked; a
// cancelled dialog calls nothing. mimeTypes stand in for the extension filter on platforms whose
// picker filters by type; the desktop dialog does not use them. Main thread only.
void PickCsvFile(const QStringList& mimeTypes, const TKXFileProc& onPicked);
// Queues proc(fileName) on the main thread; nothing when proc is empty.
void CallPicked(const TKXFileProc& proc, const QString& fileName);

// Stores handler as the receiver of sync links (replacing an earlier one) and moves a link that
// arrived before on to it; an empty handler drops that link. Main thread only.
void SetLinkHandler(TKXLinkProc handler);
// Queues the handler with link; without a handler the link is kept (only the latest one) until a
// handler is set. Main thread only.
void DeliverSyncLink(const QString& link);
// The link kept for a handler still to come; empty when none.
QString PendingSyncLink();
// The registration point for files opened with the program: nothing on this desktop platform delivers
// such files, so the handler is not kept.
void SetFileOpenHandler(TKXFileProc handler);
// Called when the main window goes: forgets the link handler and a pending link.
void ClearOpenHandlers();

// Where outside input is handed: a file to the import page, a link to the sync page. The service
// pages install theirs; until then a file opens route "import" with "file:" and the path, and a link
// opens route "sync" with "link:" and the link, which fills the code in there and joins nothing.
struct TKXHandOverTargets {
    std::function<void(IKXShell* shell, const QString& fileName)> ImportFile;
    std::function<void(IKXShell* shell, const QString& link)> SyncLink;
};
// Replaces the targets; an empty member keeps the default for that kind.
void SetHandOverTargets(TKXHandOverTargets targets);
// Hand a file or a link to its target; nothing without a shell.
void OpenImportFile(IKXShell* shell, const QString& fileName);
void OpenSyncLink(IKXShell* shell, const QString& link);
// What the main window's start-up registers: the file and the link handler, both aimed at shell.
void InstallOpenHandlers(IKXShell* shell);

} // namespace kx
