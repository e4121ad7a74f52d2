/*
 * Runs a page's work on a background run and keeps the page locked under a progress card
 * meanwhile. Start builds a TKXPageWork, whose constructor shows the card, disables the page,
 * counts the work and then starts the run. Each progress call of the work goes through Report,
 * which raises on a stop request or posts a new percentage to the card on the main thread.
 * Finished lifts the lock and delivers the outcome; the destructor does the same clean-up without
 * an outcome when the owner goes first.
 */
#include "pages/PageWork.h"

#include "pages/PageWorkLook.h"
#include "ui/Page.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <cmath>

namespace kx {

namespace {

using Look = TKXPageWorkLook;

// A plain int suffices because the constructor, Finished and the destructor change it on the main
// thread only.
int& RunningWorks() {
    static int running = 0;
    return running;
}

} // namespace

// ---- the progress card ----

TKXProgressCard::TKXProgressCard(QWidget* host, const QString& caption, double bottomRoom)
    : QWidget(host), FCaption(caption), FBottomRoom(bottomRoom) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    host->installEventFilter(this);
    Place();
    show();
    raise();
}

void TKXProgressCard::SetFraction(double fraction) {
    const int percent = int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100));
    if (percent == FPercent)
        return;
    FPercent = percent;
    update();
}

bool TKXProgressCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        Place();
    return QWidget::eventFilter(watched, event);
}

void TKXProgressCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(TKXTheme::Border), TKXTheme::CardStroke));
    painter.setBrush(QColor::fromRgba(TKXTheme::Surface));
    painter.drawRoundedRect(box, TKXTheme::CardRadius, TKXTheme::CardRadius);
    const double pad = TKXTheme::CardPadding;
    const QRectF textBox(pad, pad - 4, width() - 2 * pad, Look::CaptionHeight);
    painter.setFont(TKXTheme::Font(TKXTheme::Caption));
    painter.setPen(QColor::fromRgba(TKXTheme::Caption.Color));
    const QString percent = QStringLiteral("%1 %").arg(FPercent);
    painter.drawText(textBox, Qt::AlignRight | Qt::AlignVCenter, percent);
    // Measured while the caption font is still set; after the switch to the body font the metrics
    // would be those of another font.
    const double percentWidth = painter.fontMetrics().horizontalAdvance(percent) + Look::PercentGap;
    painter.setFont(TKXTheme::Font(TKXTheme::BodyStrong));
    painter.setPen(QColor::fromRgba(TKXTheme::BodyStrong.Color));
    const QRectF captionBox = textBox.adjusted(0, 0, -percentWidth, 0);
    painter.drawText(captionBox, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(FCaption, Qt::ElideRight, int(captionBox.width())));
    const QRectF track(pad, height() - pad - Look::BarHeight, width() - 2 * pad, Look::BarHeight);
    const double radius = Look::BarHeight / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(TKXTheme::AccentPale));
    painter.drawRoundedRect(track, radius, radius);
    painter.setBrush(QColor::fromRgba(TKXTheme::Action));
    painter.drawRoundedRect(
        QRectF(track.topLeft(), QSizeF(track.width() * FPercent / 100.0, Look::BarHeight)), radius, radius);
}

// A host 500 wide and 600 high with bottomRoom 32 gives a card of 360 by 64 at (70, 504); a host
// 320 wide narrows it to 288 at x 16. On a host narrower than 32 the width stays 0 instead of
// going negative.
void TKXProgressCard::Place() {
    const QWidget* host = parentWidget();
    const int w = std::max(0, std::min(int(Look::CardWidth), host->width() - 2 * int(Look::SideRoom)));
    const int h = int(Look::CardHeight);
    setGeometry((host->width() - w) / 2, host->height() - h - int(FBottomRoom), w, h);
}

// ---- the work ----

TKXPageWork* TKXPageWork::Start(TKXPage& page, const QString& caption, TKXWork work, TKXWorkDone done,
                                TKXWorkStop stop) {
    return new TKXPageWork(page, caption, std::move(work), std::move(done), stop);
}

TKXPageWork::TKXPageWork(TKXPage& page, const QString& caption, TKXWork work, TKXWorkDone done,
                         TKXWorkStop stop)
    : QObject(page.Shell() && page.Shell()->Form() ? static_cast<QObject*>(page.Shell()->Form())
                                                   : QCoreApplication::instance()),
      FPage(&page), FDone(std::move(done)) {
    FCard = new TKXProgressCard(&page, caption, page.IsMobile() ? Look::BottomRoomPhone : Look::BottomRoom);
    SetPageEnabled(false);
    ++RunningWorks();
    FRun = TKXBackgroundRun::Start(
        this,
        [this, work = std::move(work)](TKXBackgroundRun& run) {
            work([this, &run](double fraction) { Report(run, fraction); });
        },
        [this](std::exception_ptr error) { Finished(error); });
    // FRun is the connection's context, so the connection ends with the run and the captured
    // pointer is not used after it.
    if (stop == wsWithPage)
        connect(&page, &QObject::destroyed, FRun, [run = FRun.data()] { run->Stop(); });
}

int TKXPageWork::RunningCount() {
    return RunningWorks();
}

TKXPageWork::~TKXPageWork() {
    delete FRun.data(); // stops the work and waits for it before anything it reports to goes
    // Finished clears the flag and lowers the count itself, so the count drops once per work
    // whichever comes first.
    if (std::exchange(FRunning, false))
        --RunningWorks();
    delete FCard;
    SetPageEnabled(true);
}

void TKXPageWork::Report(TKXBackgroundRun& run, double fraction) {
    if (run.StopRequested())
        throw TKXWorkStopped();
    // Only a new whole percent travels to the main thread: a flood of queued calls would slow the work.
    const int percent = int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100));
    // The stored value starts at -1, so a first report of 0 is posted; 0.421 and 0.424 both round
    // to 42, and the second is dropped.
    if (FShownPercent.exchange(percent) == percent)
        return;
    run.Post([this, fraction] {
        // The card may have gone with its page before the queued call runs.
        if (FCard)
            FCard->SetFraction(fraction);
    });
}

void TKXPageWork::Finished(const std::exception_ptr& error) {
    // The state is settled before the outcome runs, so done sees a count without this work and a
    // page that takes input again.
    FRunning = false;
    --RunningWorks();
    delete FCard;
    SetPageEnabled(true);
    TKXWorkDone done = std::move(FDone);
    deleteLater();
    // Work that ended normally after a stop request gets no outcome either, not only work that
    // raised.
    if (TKXBackgroundRun::IsStopped(error) || (FRun && FRun->StopRequested()) || !done)
        return;
    QObject* context = FPage ? static_cast<QObject*>(FPage.data()) : parent();
    RunGuarded(context, "page work", [&] { done(error); });
}

void TKXPageWork::SetPageEnabled(bool enabled) {
    if (!FPage)
        return;
    if (QWidget* body = FPage->Body())
        body->setEnabled(enabled);
    for (const QPointer<TKXButton>& action : FPage->Actions())
        if (action)
            action->setEnabled(enabled);
}

} // namespace kx
