#include "pages/reports/ReportExport.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Errors.h"
#include "core/Lang.h"
#include "pages/PageWork.h"
#include "reports/Texts.h"
#include "ui/Opener.h"
#include "ui/Page.h"
#include "ui/kit/Theme.h"

#include <QPointer>
#include <exception>
#include <memory>

namespace kx {

namespace {

const char* const KReportRunning = "Ein Bericht wird gerade erstellt";

// The progress card stands this far above the window's bottom: clear of the toasts.
constexpr double KCardBottomRoom = TKXTheme::Toast.AboveBottom + 56;

// One report job: the card and the result of its background run. Lives as a child of the window until
// the job ends (or the window goes, which stops the job and waits for it).
class TReportExportRun : public QObject {
public:
    TReportExportRun(IKXShell& shell, TKXReportJob job) : QObject(shell.Form()), FShell(shell) {
        if (QWidget* window = shell.Form())
            FCard = new TKXProgressCard(window, Tr("PDF wird erstellt …"), KCardBottomRoom);
        const TDate today = TKXClock::Today();
        // The worker gets what the report reads, not the application object (main thread only).
        TKXApp& app = TKXApp::Current();
        TKXRepo* repo = &app.Repo();
        TKXCatalog* catalog = &app.Catalog();
        FRun = TKXBackgroundRun::Compute<QString>(
            this,
            [this, job = std::move(job), repo, catalog, today](TKXBackgroundRun& run) {
                return job(*repo, *catalog, today, [this, &run](double fraction) {
                    if (run.StopRequested())
                        throw TKXWorkStopped();
                    run.Post([this, fraction] {
                        if (FCard)
                            FCard->SetFraction(fraction);
                    });
                });
            },
            [this](const QString& file, const std::exception_ptr& error) { Done(file, error); });
    }
    ~TReportExportRun() override {
        delete FRun.data(); // stops the job and waits for it before its card goes
    }

    // The card while the job runs; null without a window.
    TKXProgressCard* Card() const { return FCard; }

    static QPointer<TReportExportRun>& Current() {
        static QPointer<TReportExportRun> current;
        return current;
    }

private:
    void Done(const QString& file, const std::exception_ptr& error) {
        Current() = nullptr;
        delete FCard;
        deleteLater();
        if (TKXBackgroundRun::IsStopped(error))
            return;
        if (error)
            FShell.Toast(Tr("PDF konnte nicht erstellt werden: %1").arg(UserMessageOf(error)), true);
        else if (!file.isEmpty())
            SavePdfAndOpen(FShell, file, nullptr);
    }

    IKXShell& FShell;
    QPointer<TKXProgressCard> FCard;
    QPointer<TKXBackgroundRun> FRun; // a child: the thread of the job
};

} // namespace

void RunReportExport(IKXShell& shell, TKXReportJob job) {
    if (ReportExportRunning()) {
        shell.Toast(Tr(KReportRunning), true);
        return;
    }
    try {
        TReportExportRun::Current() = new TReportExportRun(shell, std::move(job));
    } catch (...) {
        shell.Toast(Tr("PDF konnte nicht erstellt werden: %1").arg(UserMessageOf(std::current_exception())),
                    true);
    }
}

bool ReportExportRunning() {
    return !TReportExportRun::Current().isNull();
}

void SavePdfAndOpen(IKXShell& shell, const QString& fileName, QObject* /*sender*/) {
    // The viewer's answer is not read: the file is written, and the toast says where it is.
    try {
        OpenExternal(fileName);
    } catch (...) {
    }
    shell.Toast(Tr("PDF gespeichert: %1").arg(fileName), false);
}

void ExportVehiclePdf(IKXShell& shell, const QString& vehicleId, QObject* /*sender*/) {
    RunReportExport(shell, [vehicleId](TKXRepo& repo, TKXCatalog& catalog, TDate today,
                                       const TKXReportProgress& progress) {
        return CreateVehicleReportFile(repo, catalog, vehicleId, TKXVehicleReportOptions::Defaults(today),
                                       progress);
    });
}

void ExportFarmTankPdf(IKXShell& shell, int year, QObject* /*sender*/) {
    RunReportExport(
        shell, [year](TKXRepo& repo, TKXCatalog& catalog, TDate today, const TKXReportProgress& progress) {
            return CreateAgriDieselReportFile(repo, catalog, year, today, progress);
        });
}

void RegisterReportExportTexts() {
    RegisterReportsTexts(); // the reports this unit writes speak in the UI language too
    static const char* const pairs[] = {
        "PDF gespeichert: %1",
        "PDF saved: %1",
        "PDF konnte nicht erstellt werden: %1",
        "PDF could not be created: %1",
        "PDF wird erstellt …",
        "Creating PDF …",
        KReportRunning,
        "A report is being created",
        "Fahrzeugakte (PDF)",
        "Vehicle file (PDF)",
        "Nachweis als PDF",
        "Statement as PDF",
    };
    RegisterTranslations(pairs);
}

} // namespace kx
