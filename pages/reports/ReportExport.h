#pragma once
// The hand-off of PDF reports to the user: a page asks for a report, the report is written into the
// reports folder off the main thread while a progress card shows how far it has come, and this unit
// opens the file in the system's viewer and says where it went.

#include "core/Dates.h"
#include "reports/Reports.h"

#include <QString>
#include <functional>

class QObject;

namespace kx {

class IKXShell;
class TKXRepo;
class TKXCatalog;

// Writes one report file and returns its full path, or raises with the message the user reads. Runs on
// a worker thread: it may only read through the repository and catalog it is given (the application
// context's; the store serialises it with the main thread), and calls progress on that thread.
using TKXReportJob = std::function<QString(TKXRepo& repo, TKXCatalog& catalog, TDate today,
                                           const TKXReportProgress& progress)>;

// Runs job on a worker thread with a progress card over the shell's window; the window stays usable.
// When the job is done the file goes on with SavePdfAndOpen; a failure shows the error toast "PDF
// konnte nicht erstellt werden: <message>". One report at a time: a second start while one runs is
// refused with the toast "Ein Bericht wird gerade erstellt". Closing the window stops a running job at
// its next progress step and waits for it. Main thread; never raises.
void RunReportExport(IKXShell& shell, TKXReportJob job);
// Whether a report job runs (for tests: they wait until it is over).
bool ReportExportRunning();

// Hands the written file to the shared opener as one argument (no shell runs, so quotes, "$(...)" or
// backticks in the name stay text) and toasts "PDF gespeichert: <path>". What the opener answers is
// not read: a missing viewer goes unnoticed and the file is where the toast says. Never raises.
// sender is the control that started the export; unused on the desktop.
void SavePdfAndOpen(IKXShell& shell, const QString& fileName, QObject* sender);

// The vehicle file of the vehicle with the default report options of today (RunReportExport).
void ExportVehiclePdf(IKXShell& shell, const QString& vehicleId, QObject* sender);
// The agricultural diesel statement of year, dated today (RunReportExport).
void ExportFarmTankPdf(IKXShell& shell, int year, QObject* sender);

// Registers the unit's text pairs, the captions of the pages' export buttons too. Main thread, at start.
void RegisterReportExportTexts();

} // namespace kx
