#include "pages/ReportExport.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Errors.h"
#include "core/Lang.h"
#include "reports/Pdf.h"
#include "ui/Opener.h"
#include "ui/Page.h"

namespace kx {

namespace {

const char* const KReportsMissing = "PDF-Berichte sind in dieser Version nicht verfügbar";

TKXReportRoutines StandInRoutines() {
    return {[](TKXRepo&, TKXCatalog&, const QString&, TDate) -> QString {
                throw EKXReport(QString::fromUtf8(KReportsMissing));
            },
            [](TKXRepo&, TKXCatalog&, int, TDate) -> QString {
                throw EKXReport(QString::fromUtf8(KReportsMissing));
            }};
}

TKXReportRoutines& Routines() {
    static TKXReportRoutines routines = StandInRoutines();
    return routines;
}

// Runs the report routine; on success the file goes on to the viewer, on failure the user reads why.
// The report is written synchronously inside the click, so this is the edge that keeps its exceptions
// out of the event loop.
void ExportWith(IKXShell& shell, QObject* sender, const std::function<QString(TKXApp&, TDate)>& write) {
    QString file;
    try {
        file = write(TKXApp::Current(), TKXClock::Today());
    } catch (...) {
        shell.Toast(Tr("PDF konnte nicht erstellt werden: %1").arg(UserMessageOf(std::current_exception())),
                    true);
        return;
    }
    SavePdfAndOpen(shell, file, sender);
}

} // namespace

void SetReportRoutines(TKXReportRoutines routines) {
    const TKXReportRoutines standIn = StandInRoutines();
    Routines().CreateVehicleReportFile = routines.CreateVehicleReportFile
                                             ? std::move(routines.CreateVehicleReportFile)
                                             : standIn.CreateVehicleReportFile;
    Routines().CreateAgriDieselReportFile = routines.CreateAgriDieselReportFile
                                                ? std::move(routines.CreateAgriDieselReportFile)
                                                : standIn.CreateAgriDieselReportFile;
}

void SavePdfAndOpen(IKXShell& shell, const QString& fileName, QObject* /*sender*/) {
    // The viewer's answer is not read: the file is written, and the toast says where it is.
    try {
        OpenExternal(fileName);
    } catch (...) {
    }
    shell.Toast(Tr("PDF gespeichert: %1").arg(fileName), false);
}

void ExportVehiclePdf(IKXShell& shell, const QString& vehicleId, QObject* sender) {
    ExportWith(shell, sender, [&](TKXApp& app, TDate today) {
        return Routines().CreateVehicleReportFile(app.Repo(), app.Catalog(), vehicleId, today);
    });
}

void ExportFarmTankPdf(IKXShell& shell, int year, QObject* sender) {
    ExportWith(shell, sender, [&](TKXApp& app, TDate today) {
        return Routines().CreateAgriDieselReportFile(app.Repo(), app.Catalog(), year, today);
    });
}

void RegisterReportExportTexts() {
    static const char* const pairs[] = {
        "PDF gespeichert: %1",
        "PDF saved: %1",
        "PDF konnte nicht erstellt werden: %1",
        "PDF could not be created: %1",
        "Fahrzeugakte (PDF)",
        "Vehicle file (PDF)",
        "Nachweis als PDF",
        "Statement as PDF",
    };
    RegisterTranslations(pairs);
    static const char* const errors[] = {
        KReportsMissing,
        "PDF reports are not available in this version",
    };
    RegisterErrorTexts(errors);
}

} // namespace kx
