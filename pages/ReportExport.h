#pragma once
// The hand-off of PDF reports to the user: a page asks for a report, the report routines write the file
// into the reports folder, and this unit opens it in the system's viewer and says where it went.

#include "core/Dates.h"

#include <QString>
#include <functional>

class QObject;

namespace kx {

class IKXShell;
class TKXCatalog;
class TKXRepo;

// The report routines the export calls. The report library installs its own at start; until it does,
// the stand-ins raise EKXReport "PDF-Berichte sind in dieser Version nicht verfügbar". Each routine
// writes its file into the reports folder and returns the file's full path, or raises with the message
// the user reads (EKXReport "Fahrzeug nicht gefunden" for a missing or deleted vehicle).
struct TKXReportRoutines {
    // The vehicle file of a vehicle with the default report options of today.
    std::function<QString(TKXRepo& repo, TKXCatalog& catalog, const QString& vehicleId, TDate today)>
        CreateVehicleReportFile;
    // The agricultural diesel statement of a year, dated today.
    std::function<QString(TKXRepo& repo, TKXCatalog& catalog, int year, TDate today)>
        CreateAgriDieselReportFile;
};

// Installs the routines; an empty member puts the stand-in back. Main thread, at start (tests: any time).
void SetReportRoutines(TKXReportRoutines routines);

// Hands the written file to the shared opener as one argument (no shell runs, so quotes, "$(...)" or
// backticks in the name stay text) and toasts "PDF gespeichert: <path>". What the opener answers is
// not read: a missing viewer goes unnoticed and the file is where the toast says. Never raises.
// sender is the control that started the export; unused on the desktop.
void SavePdfAndOpen(IKXShell& shell, const QString& fileName, QObject* sender);

// Writes the vehicle file of the vehicle through the application context's repository and catalog and
// hands it on with SavePdfAndOpen. A failure of the report shows the error toast "PDF konnte nicht
// erstellt werden: <message>" and opens nothing. Never raises.
void ExportVehiclePdf(IKXShell& shell, const QString& vehicleId, QObject* sender);
// The same for the agricultural diesel statement of year.
void ExportFarmTankPdf(IKXShell& shell, int year, QObject* sender);

// Registers the unit's text pairs, the captions of the pages' export buttons too. Main thread, at start.
void RegisterReportExportTexts();

} // namespace kx
