#pragma once
// KX.Reports: the vehicle file and the agricultural diesel statement as PDF files in the reports
// folder, the options of the vehicle file, the file-name rules and the one way a report reaches its file.

#include "core/Dates.h"
#include "reports/Pdf.h"

#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;

namespace kx {

class TKXCatalog;
class TKXRepo;

// What goes into a vehicle file. A value, copied into the report.
struct TKXVehicleReportOptions {
    int Year = 0;              // year of the key figures and costs; 0 or less: the year of Today
    TDate Today = KNoDate;     // report date (creation date, reference date, date in the file name)
    TDate LogFrom = KNoDate;   // first day of the logbook; no date: no lower bound
    TDate LogTo = KNoDate;     // last day of the logbook; no date: no upper bound
    bool IncludePhoto = false; // the vehicle's photo in the identity block
    QString LogoFile;          // a JPEG drawn as logo in the title band; empty or unusable: none

    // Year and date of today, no logbook bounds, photo on, no logo.
    static TKXVehicleReportOptions Defaults(TDate today);
};

// Told how far a report has come, from 0 to 1, on the thread that builds it. May throw to stop the
// report: the exception leaves the report like any other failure, and no file is written.
using TKXReportProgress = std::function<void(double fraction)>;

// ---- report files ----------------------------------------------------------------------------------

// "Berichte" in the data folder, created (owner only) when missing; the path also when that failed.
QString ReportsDir();
// A file-name token of the reports: the text in the file-name form nfAscii (core/FileNames.h), "Bericht"
// when nothing is left.
QString SafeReportName(const QString& text);
// "Fahrzeugakte_<name>_<yyyy-mm-dd>.pdf" with the title in the UI language; a long name is cut as
// UserFileName cuts (core/FileNames.h), the title and the date stay.
QString VehicleReportFileName(const QString& vehicleName, TDate date);
// "Agrardiesel-Nachweis_<year>_<yyyy-mm-dd>.pdf" with the title in the UI language.
QString AgriReportFileName(int year, TDate date);
// Runs writer into memory and only then writes the bytes to fileName, readable by its owner only,
// through a temporary file in the same folder that replaces an existing file when complete. Whatever
// writer raises passes on and nothing is written; a file that cannot be written raises EKXReport
// "Die PDF-Datei konnte nicht geschrieben werden: %1", and an earlier file stays as it was.
void WriteReportFile(const QString& fileName, const std::function<void(QIODevice&)>& writer);

// ---- the reports -----------------------------------------------------------------------------------

// Writes the vehicle file into the reports folder and returns its full path. Raises EKXReport
// "Fahrzeug nicht gefunden" for a missing or deleted vehicle; store and file errors pass on. Any
// thread (the store serialises the reads); progress is called on that thread.
QString CreateVehicleReportFile(TKXRepo& repo, TKXCatalog& catalog, const QString& vehicleId,
                                const TKXVehicleReportOptions& options,
                                const TKXReportProgress& progress = {});
// The vehicle file as PDF bytes into out (what CreateVehicleReportFile saves).
void RunVehicleReport(TKXRepo& repo, TKXCatalog* catalog, const QString& vehicleId,
                      const TKXVehicleReportOptions& options, QIODevice& out,
                      const TKXReportProgress& progress = {});

// Writes the agricultural diesel statement of year into the reports folder and returns its full path.
QString CreateAgriDieselReportFile(TKXRepo& repo, TKXCatalog& catalog, int year, TDate today,
                                   const TKXReportProgress& progress = {});
// The statement as PDF bytes into out; logoFile "" for none.
void RunAgriDieselReport(TKXRepo& repo, TKXCatalog* catalog, int year, TDate today, const QString& logoFile,
                         QIODevice& out, const TKXReportProgress& progress = {});

// ---- small texts the reports share -----------------------------------------------------------------

// The parts whose trimmed text is not empty, untrimmed, joined by " · ".
QString JoinNonBlank(const QStringList& parts);
// A rate in EUR per litre with the fewest decimals from 2 to 5 that show it exactly (else rounded to 5).
QString RateText(double value);
// "110,5 kW · 150 PS"; empty for 0 or less.
QString PowerText(double kw);
// The part of text before the first " – ", else text.
QString TextBeforeDash(const QString& text);

} // namespace kx
