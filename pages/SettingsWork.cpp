#include "pages/SettingsWork.h"

#include "pages/SettingsLook.h"
#include "ui/Page.h"
#include "ui/kit/Routines.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <memory>

namespace kx {

namespace {

using L = TSettingsLook;

// The card at the bottom of the page while a job runs: its caption and a segment running along a
// track (the engines report no steps, so the bar shows that work goes on, not how much is left).
// Paint only; follows the page's size.
class TJobCard : public QWidget {
public:
    TJobCard(QWidget* page, const QString& caption) : QWidget(page), FCaption(caption) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        page->installEventFilter(this);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            FPhase = (FPhase + 1) % KSteps;
            update();
        });
        timer->start(40);
        Place();
        show();
        raise();
    }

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
        painter.setFont(TKXTheme::Font(L::Progress));
        painter.setPen(QColor::fromRgba(L::Progress.Color));
        painter.drawText(QRectF(pad, pad - 4, width() - 2 * pad, 24), Qt::AlignLeft | Qt::AlignVCenter,
                         FCaption);
        const QRectF track(pad, height() - pad - L::ProgressBar, width() - 2 * pad, L::ProgressBar);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(TKXTheme::AccentPale));
        const double radius = L::ProgressBar / 2;
        painter.drawRoundedRect(track, radius, radius);
        // The segment enters at the left and leaves at the right.
        const double segment = track.width() * L::ProgressSegment;
        const double travel = track.width() + segment;
        const double left = track.left() - segment + travel * FPhase / KSteps;
        const QRectF bar = QRectF(left, track.top(), segment, track.height()).intersected(track);
        painter.setBrush(QColor::fromRgba(TKXTheme::Action));
        if (bar.width() > 0)
            painter.drawRoundedRect(bar, radius, radius);
    }

private:
    static constexpr int KSteps = 50;

    void Place() {
        const QWidget* page = parentWidget();
        const int w = int(std::min<double>(L::ProgressWidth, page->width() - 32));
        const int h = int(L::ProgressHeight);
        setGeometry((page->width() - w) / 2, page->height() - h - 24, w, h);
    }

    QString FCaption;
    int FPhase = 0;
};

// One job: its worker thread, the card and the outcome. A child of the window, so that it outlives
// its page; the window's end waits for the worker.
class TPageJobRun : public QObject {
public:
    TPageJobRun(TKXPage& page, const QString& caption, TKXPageJob job, TKXPageJobDone done)
        : QObject(page.window()), FPage(&page), FDone(std::move(done)) {
        FCard = new TJobCard(&page, caption);
        if (page.Body()) {
            page.Body()->setEnabled(false);
            page.Body()->SetOpacity(L::Dimmed);
        }
        FThread.reset(QThread::create([this, job = std::move(job)] {
            try {
                job();
            } catch (...) {
                FError = std::current_exception();
            }
        }));
        connect(FThread.get(), &QThread::finished, this, [this] { Finish(); });
        FThread->start();
    }
    ~TPageJobRun() override {
        if (FThread)
            FThread->wait();
    }

    static QPointer<TPageJobRun>& Current() {
        static QPointer<TPageJobRun> current;
        return current;
    }

private:
    void Finish() {
        Current() = nullptr;
        delete FCard;
        if (FPage && FPage->Body()) {
            FPage->Body()->setEnabled(true);
            FPage->Body()->SetOpacity(1);
        }
        QObject* context = FPage ? static_cast<QObject*>(FPage.data()) : parent();
        RunGuarded(context, "settings job", [this] { FDone(FError); });
        deleteLater();
    }

    QPointer<TKXPage> FPage;
    QPointer<TJobCard> FCard;
    TKXPageJobDone FDone;
    std::unique_ptr<QThread> FThread;
    std::exception_ptr FError; // written by the worker before it finishes
};

} // namespace

bool RunPageJob(TKXPage& page, const QString& caption, TKXPageJob job, TKXPageJobDone done) {
    if (PageJobRunning())
        return false;
    TPageJobRun::Current() = new TPageJobRun(page, caption, std::move(job), std::move(done));
    return true;
}

bool PageJobRunning() {
    return !TPageJobRun::Current().isNull();
}

} // namespace kx
