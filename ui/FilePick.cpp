/*
 * Keeps the replaceable file choosers, link handler, waiting link and hand-over targets in one
 * shared state and falls back to built-in behaviour where a chooser or target is empty. A sync
 * link goes from DeliverSyncLink through the main-thread queue to the handler, then through
 * OpenSyncLink to the target or the shell's route. InstallOpenHandlers connects that path to a
 * shell; links delivered earlier wait in the state. There is no lock, so the state belongs to the
 * main thread.
 */
#include "ui/FilePick.h"

#include "core/Lang.h"
#include "ui/Page.h"
#include "ui/Texts.h"
#include "ui/kit/Routines.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace kx {

namespace {

struct THandOver {
    TKXLinkProc LinkHandler;
    QString PendingLink;
    TKXOpenFileChooser Chooser;
    TKXSaveFileChooser SaveChooser;
    TKXHandOverTargets Targets;
};

// Built on first use, so registrations made during static initialisation elsewhere already find it
// constructed.
THandOver& State() {
    static THandOver state;
    return state;
}

QString PlatformChooser(QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

QString PlatformSaveChooser(QWidget* parent, const QString& title, const QString& filter,
                            const QString& proposedName, const QString& defaultSuffix) {
    // A dialog object is used because Qt's static save function takes no default suffix. With the
    // suffix "kxbak", a typed "copy" comes back as "copy.kxbak".
    QFileDialog dialog(parent, title, proposedName, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void DefaultImportFile(IKXShell* shell, const QString& fileName) {
    shell->Push(QStringLiteral("import"), QStringLiteral("file:") + fileName);
}

// A link only fills the code in on the sync page: joining waits there for the user, who sees the
// storage the link names before confirming.
void DefaultSyncLink(IKXShell* shell, const QString& link) {
    shell->Push(QStringLiteral("sync"), QStringLiteral("link:") + link);
}

} // namespace

void RegisterFilePickTexts() {
    RegisterTranslations({
        "CSV-Datei wählen",
        "Choose CSV file",
        "CSV-Dateien",
        "CSV files",
        "Alle Dateien",
        "All files",
    });
}

void SetOpenFileChooser(TKXOpenFileChooser chooser) {
    State().Chooser = std::move(chooser);
}

QString CsvFileFilter() {
    return Tr("CSV-Dateien") + QStringLiteral(" (*.csv *.txt);;") + Tr("Alle Dateien") +
           QStringLiteral(" (*)");
}

QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& filter) {
    const TKXOpenFileChooser& chooser = State().Chooser;
    return chooser ? chooser(parent, title, filter) : PlatformChooser(parent, title, filter);
}

void SetSaveFileChooser(TKXSaveFileChooser chooser) {
    State().SaveChooser = std::move(chooser);
}

QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& filter,
                       const QString& proposedName, const QString& defaultSuffix) {
    const TKXSaveFileChooser& chooser = State().SaveChooser;
    return chooser ? chooser(parent, title, filter, proposedName, defaultSuffix)
                   : PlatformSaveChooser(parent, title, filter, proposedName, defaultSuffix);
}

void PickCsvFile(const QStringList& mimeTypes, const TKXFileProc& onPicked) {
    Q_UNUSED(mimeTypes);
    const QString fileName =
        ChooseOpenFile(QApplication::activeWindow(), Tr("CSV-Datei wählen"), CsvFileFilter());
    if (!fileName.isEmpty())
        CallPicked(onPicked, fileName);
}

void CallPicked(const TKXFileProc& proc, const QString& fileName) {
    if (!proc)
        return;
    // Both values are captured by copy, since the caller's references may be gone when the queue
    // runs.
    QueueToMain(nullptr, [proc, fileName] { proc(fileName); });
}

void SetLinkHandler(TKXLinkProc handler) {
    THandOver& state = State();
    state.LinkHandler = std::move(handler);
    // Taken out before delivery, so a link is handed over once. If links A and B arrive before any
    // handler, B has replaced A and only B is queued here.
    const QString pending = std::exchange(state.PendingLink, QString());
    if (!pending.isEmpty() && state.LinkHandler)
        DeliverSyncLink(pending);
}

void DeliverSyncLink(const QString& link) {
    THandOver& state = State();
    if (!state.LinkHandler) {
        state.PendingLink = link;
        return;
    }
    // The handler is copied at queuing time, so replacing or clearing it afterwards does not stop
    // this delivery. Handlers must check for themselves whether their receiver still exists.
    QueueToMain(nullptr, [handler = state.LinkHandler, link] { handler(link); });
}

QString PendingSyncLink() {
    return State().PendingLink;
}

void SetFileOpenHandler(TKXFileProc handler) {
    Q_UNUSED(handler);
}

// Does not recall deliveries already queued; the check in InstallOpenHandlers covers those.
void ClearOpenHandlers() {
    State().LinkHandler = nullptr;
    State().PendingLink.clear();
}

void SetHandOverTargets(TKXHandOverTargets targets) {
    State().Targets = std::move(targets);
}

void OpenImportFile(IKXShell* shell, const QString& fileName) {
    if (!shell)
        return;
    const auto& target = State().Targets.ImportFile;
    target ? target(shell, fileName) : DefaultImportFile(shell, fileName);
}

void OpenSyncLink(IKXShell* shell, const QString& link) {
    if (!shell)
        return;
    const auto& target = State().Targets.SyncLink;
    target ? target(shell, link) : DefaultSyncLink(shell, link);
}

void InstallOpenHandlers(IKXShell* shell) {
    // A delivery queued just before the window went must not reach it.
    QWidget* form = shell ? shell->Form() : nullptr;
    // Turns null when the window is destroyed, unlike the raw shell pointer, which the handlers
    // use only after this check.
    const QPointer<QWidget> window(form);
    // guarded records whether there was a window at the start. A shell without a form has a null
    // window from the outset, and without this flag its links would all be dropped as if the
    // window had closed.
    const auto alive = [shell, window, guarded = form != nullptr] { return shell && (!guarded || window); };
    SetFileOpenHandler([shell, alive](const QString& fileName) {
        if (alive())
            OpenImportFile(shell, fileName);
    });
    SetLinkHandler([shell, alive](const QString& link) {
        if (alive())
            OpenSyncLink(shell, link);
    });
}

} // namespace kx
