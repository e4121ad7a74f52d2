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
#include <QThread>
#include <atomic>
#include <exception>
#include <memory>

namespace kx {

namespace {

const char* const KReportRunning = "Ein Bericht wird gerade erstellt";

// Leaves a job that the window no longer waits for at its next progress step.
struct TJobCancelled {};

// The progress card stands this far above the window's bottom: clear of the toasts.
constexpr double KCardBottomRoom = TKXTheme::Toast.AboveBottom + 56;

// One report job: the worker thread, the card and the result. Lives as a child of the window until
// the job ends (or the window goes, which stops the job and waits for it).
class TReportExportRun : public QObject {
public:
    TReportExportRun(IKXShell& shell, TKXReportJob job) : QObject(shell.Form()), FShell(shell) {
        if (QWidget* window = shell.Form())
            FCard = new TKXProgressCard(window, Tr("PDF wird erstellt …"), KCardBottomRoom);
        const TDate today = TKXClock::Today();
        TKXApp* app = &TKXApp::Current();
        FThread.reset(QThread::create([this, job = std::move(job), app, today] { Work(job, *app, today); }));
        connect(FThread.get(), &QThread::finished, this, [this] { Done(); });
        FThread->start();
    }
    ~TReportExportRun() override {
        FCancel = true;
        if (FThread)
            FThread->wait();
    }

    // The card while the job runs; null without a window.
    TKXProgressCard* Card() const { return FCard; }

    static QPointer<TReportExportRun>& Current() {
        static QPointer<TReportExportRun> current;
        return current;
    }

private:
    void Work(const TKXReportJob& job, TKXApp& app, TDate today) {
        try {
            FFile = job(app, today, [this](double fraction) {
                if (FCancel)
                    throw TJobCancelled();
                // The run outlives its worker (its destructor waits), so the step can be queued to it.
                QMetaObject::invokeMethod(
                    this,
                    [this, fraction] {
                        if (FCard)
                            FCard->SetFraction(fraction);
                    },
                    Qt::QueuedConnection);
            });
        } catch (const TJobCancelled&) {
            FError = nullptr;
        } catch (...) {
            FError = std::current_exception();
        }
    }
    void Done() {
        Current() = nullptr;
        delete FCard;
        if (!FCancel) {
            if (FError)
                FShell.Toast(Tr("PDF konnte nicht erstellt werden: %1").arg(UserMessageOf(FError)), true);
            else if (!FFile.isEmpty())
                SavePdfAndOpen(FShell, FFile, nullptr);
        }
        deleteLater();
    }

    IKXShell& FShell;
    QPointer<TKXProgressCard> FCard;
    std::unique_ptr<QThread> FThread;
    std::atomic<bool> FCancel{false};
    QString FFile;             // written by the worker before it finishes
    std::exception_ptr FError; // likewise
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
    RunReportExport(shell, [vehicleId](TKXApp& app, TDate today, const TKXReportProgress& progress) {
        return CreateVehicleReportFile(app.Repo(), app.Catalog(), vehicleId,
                                       TKXVehicleReportOptions::Defaults(today), progress);
    });
}

void ExportFarmTankPdf(IKXShell& shell, int year, QObject* /*sender*/) {
    RunReportExport(shell, [year](TKXApp& app, TDate today, const TKXReportProgress& progress) {
        return CreateAgriDieselReportFile(app.Repo(), app.Catalog(), year, today, progress);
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
