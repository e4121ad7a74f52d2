#pragma once
// Long work of a page off the main thread: the work runs on a worker thread while a progress card
// over the page says what runs and how far it has come, and the page's content and header actions
// take no input; the page hears the outcome on the main thread.

#include "ui/kit/Background.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>

namespace kx {

class TKXPage;

// Reports how far the work has come, 0 to 1; called on the worker thread. Raises when the work is to
// stop (its page went, or the window closes), so the work passes that on like any failure.
using TKXWorkProgress = std::function<void(double fraction)>;
// The work itself, on the worker thread: it may touch no widget and no page state, only what it
// captured and the store through the repository (the store's lock serialises it with the main thread).
using TKXWork = std::function<void(const TKXWorkProgress& progress)>;
// The outcome on the main thread: error is null after success. Runs after the work ended by itself,
// also when the page is gone by then (it must check that itself); never after the work was stopped.
using TKXWorkDone = std::function<void(std::exception_ptr error)>;

// The card at the bottom of its host while work runs: a caption, the percentage and a bar. Paint only;
// follows the host's size; bottomRoom is the free room kept below it. A child of its host.
class TKXProgressCard : public QWidget {
    Q_OBJECT
public:
    TKXProgressCard(QWidget* host, const QString& caption, double bottomRoom);
    void SetFraction(double fraction);
    int Percent() const { return FPercent; }
    const QString& Caption() const { return FCaption; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Place();

    QString FCaption;
    double FBottomRoom;
    int FPercent = 0;
};

// What ends the work early besides the window: with StopWithPage the work stops when its page goes
// (a preview nobody will read); without it the work runs to its end (an import that writes data).
enum TKXWorkStop { wsWithWindow, wsWithPage };

// One run of work for a page. Owned by the page's window (by the application without one), which
// stops and waits for it when it goes; frees itself after the outcome. Main thread, but for the work.
class TKXPageWork : public QObject {
public:
    // Starts work at once. The page's body and header actions are disabled until the outcome (a body
    // rebuilt meanwhile stays disabled; header actions added meanwhile are the page's to disable).
    static TKXPageWork* Start(TKXPage& page, const QString& caption, TKXWork work, TKXWorkDone done,
                              TKXWorkStop stop);
    // Stops the work at its next progress report and waits for the thread; no outcome is delivered.
    ~TKXPageWork() override;

    TKXProgressCard* Card() const { return FCard; }
    // The work has not ended yet (false already while its outcome is delivered).
    bool Running() const { return FRunning; }
    // How many works of all pages have not ended yet.
    static int RunningCount();

private:
    TKXPageWork(TKXPage& page, const QString& caption, TKXWork work, TKXWorkDone done, TKXWorkStop stop);
    void Finished(const std::exception_ptr& error);
    void Report(TKXBackgroundRun& run, double fraction);
    void SetPageEnabled(bool enabled);

    QPointer<TKXPage> FPage;
    QPointer<TKXProgressCard> FCard;
    QPointer<TKXBackgroundRun> FRun; // a child: the thread of the work
    TKXWorkDone FDone;
    std::atomic<int> FShownPercent{-1};
    bool FRunning = true;
};

} // namespace kx
