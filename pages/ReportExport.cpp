#include "pages/ReportExport.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Errors.h"
#include "core/Lang.h"
#include "reports/Texts.h"
#include "ui/Opener.h"
#include "ui/Page.h"
#include "ui/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>

namespace kx {

namespace {

const char* const KReportRunning = "Ein Bericht wird gerade erstellt";

// Leaves a job that the window no longer waits for at its next progress step.
struct TJobCancelled {};

// The card at the bottom of the window while a report is written: its caption and a bar of how far
// the report has come. Paint only; follows the window's size.
class TReportProgressCard : public QWidget {
public:
    explicit TReportProgressCard(QWidget* window) : QWidget(window) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        window->installEventFilter(this);
        Place();
        show();
        raise();
    }
    void SetFraction(double fraction) {
        const int percent = int(std::lround(fraction * 100));
        if (percent == FPercent)
            return;
        FPercent = percent;
        update();
    }
    int Percent() const { return FPercent; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize)
            Place();
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(QColor::fromRgba(TKXTheme::Border), TKXTheme::CardStroke));
        painter.setBrush(QColor::fromRgba(TKXTheme::Surface));
        painter.drawRoundedRect(box, TKXTheme::CardRadius, TKXTheme::CardRadius);
        const double pad = TKXTheme::CardPadding;
        painter.setFont(TKXTheme::Font(TKXTheme::BodyStrong));
        painter.setPen(QColor::fromRgba(TKXTheme::BodyStrong.Color));
        const QRectF textBox(pad, pad - 4, width() - 2 * pad, 24);
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, Tr("PDF wird erstellt …"));
        painter.setFont(TKXTheme::Font(TKXTheme::Caption));
        painter.setPen(QColor::fromRgba(TKXTheme::Caption.Color));
        painter.drawText(textBox, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 %").arg(FPercent));
        const QRectF track(pad, height() - pad - 6, width() - 2 * pad, 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(TKXTheme::AccentPale));
        painter.drawRoundedRect(track, 3, 3);
        painter.setBrush(QColor::fromRgba(TKXTheme::Action));
        painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * FPercent / 100.0, 6)), 3, 3);
    }

private:
    void Place() {
        const QWidget* window = parentWidget();
        const int w = std::min(360, window->width() - 32);
        const int h = 64;
        setGeometry((window->width() - w) / 2, window->height() - h - int(TKXTheme::Toast.AboveBottom) - 56,
                    w, h);
    }

    int FPercent = 0;
};

// One report job: the worker thread, the card and the result. Lives as a child of the window until
// the job ends (or the window goes, which stops the job and waits for it).
class TReportExportRun : public QObject {
public:
    TReportExportRun(IKXShell& shell, TKXReportJob job) : QObject(shell.Form()), FShell(shell) {
        if (QWidget* window = shell.Form())
            FCard = new TReportProgressCard(window);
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
    TReportProgressCard* Card() const { return FCard; }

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
    QPointer<TReportProgressCard> FCard;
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
