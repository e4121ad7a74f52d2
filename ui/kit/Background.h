#pragma once
// Work off the main thread whose outcome reaches the main thread only while its owner lives.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QThread;

namespace kx {

class TKXBackgroundRun;

// Raised by a work that gives up because it was told to stop (TKXBackgroundRun::Stop or the owner's end).
struct TKXWorkStopped {};

// The work, on its own thread: it may touch no widget and nothing its owner holds, only what it
// captured by value (and the store through a repository, whose lock serialises it with the main
// thread), and of its run only StopRequested and Post. It asks run.StopRequested() at its steps and
// then raises TKXWorkStopped (or just returns).
using TKXBackgroundWork = std::function<void(TKXBackgroundRun& run)>;
// The outcome on the main thread: error is null after success, holds what the work raised otherwise
// (TKXWorkStopped when it gave up). Never called once the run or its owner is gone.
using TKXBackgroundDone = std::function<void(std::exception_ptr error)>;

// One run of work on a thread of its own. The run is a child of its owner: when the owner goes (or the
// run is deleted), the run tells the work to stop and waits for its thread, so no outcome and no queued
// step can reach a freed owner. After the outcome the run frees itself. Main thread only, but for the work.
class TKXBackgroundRun : public QObject {
public:
    // Starts work at once; owner null: the application object. done may be empty.
    static TKXBackgroundRun* Start(QObject* owner, TKXBackgroundWork work, TKXBackgroundDone done);
    // Start for work that computes one value: done gets it with the outcome (a default value when the
    // work raised). T must be default-constructible.
    template <class T>
    static TKXBackgroundRun* Compute(QObject* owner, std::function<T(TKXBackgroundRun& run)> work,
                                     std::function<void(T value, const std::exception_ptr& error)> done) {
        auto value = std::make_shared<T>(); // written by the worker before it ends
        return Start(
            owner, [work = std::move(work), value](TKXBackgroundRun& run) { *value = work(run); },
            [done = std::move(done), value](const std::exception_ptr& error) {
                done(std::move(*value), error);
            });
    }
    // Tells the work to stop and waits for its thread; no outcome is delivered.
    ~TKXBackgroundRun() override;

    // Tells the work to stop at its next question; the outcome still follows (usually TKXWorkStopped).
    void Stop() { FStop = true; }
    // Any thread.
    bool StopRequested() const { return FStop; }
    // Runs step on the main thread on a later turn while the run lives (a progress step); any thread.
    void Post(std::function<void()> step);
    // True when error is the work's own giving up on a stop.
    static bool IsStopped(const std::exception_ptr& error);

private:
    TKXBackgroundRun(QObject* owner, TKXBackgroundWork work, TKXBackgroundDone done);
    void Finished();

    TKXBackgroundWork FWork;
    TKXBackgroundDone FDone;
    std::unique_ptr<QThread> FThread;
    std::atomic<bool> FStop{false};
    std::exception_ptr FError; // written by the worker before it finishes
};

} // namespace kx
