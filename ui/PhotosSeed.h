#pragma once
// Start options that fill the data set with pictures from a folder and then open one page:
// "photoseed=<folder>" and "phototest=<page word>" (for demonstrations and screenshots).

#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;

namespace kx {

class IKXShell;

// The value of the first argument of the form name=value: leading "-" and "/" are ignored and the
// name is matched without regard to ASCII letter case; empty when none matches.
QString StartParamValue(const QStringList& arguments, const QString& name);
// The same on the program's own command line.
QString StartParamValue(const QString& name);

// Imports the files of folder, in name order, by their lower-case names split at "_" (fewer than two
// parts: skipped): "beleg_…" becomes a receipt of the current vehicle's latest refuel when that had
// none, "dok_<type>_…" a document of type "doc.<type>" of the current vehicle when it had none, any
// other "<p>_…" a photo of every vehicle (archived ones too) without photos whose name contains p. What
// is wanted is decided once before the first import; a file that fails is skipped. Announces chAll
// after an import. Then, with a shell, opens the page of target (see the table in the source).
// Nothing without the folder or before the application context has started. Answers the number of
// files imported. Main thread only.
int SeedPhotosFromFolder(const QString& folder, IKXShell* shell, const QString& target);

// The one seeder of the process: it waits for the main window and the started context (a tick every
// 600 ms, at most 60 ticks), then seeds once. Created by StartSeederIfRequested as a child of the
// application object, which frees it; main thread only.
class TKXPhotoSeeder : public QObject {
    Q_OBJECT
public:
    TKXPhotoSeeder(QObject* parent, const QString& folder, const QString& target);
    void TimerTick();

private:
    QString FFolder;
    QString FTarget;
    QTimer* FTimer;
    int FTicks = 0;
};

// Queues the creation of the seeder when the command line names a "photoseed" folder.
void StartSeederIfRequested();

} // namespace kx
