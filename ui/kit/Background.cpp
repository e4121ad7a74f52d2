#include "ui/kit/Background.h"

#include "ui/kit/Routines.h"

#include <QCoreApplication>
#include <QThread>

namespace kx {

TKXBackgroundRun* TKXBackgroundRun::Start(QObject* owner, TKXBackgroundWork work, TKXBackgroundDone done) {
    return new TKXBackgroundRun(owner ? owner : QCoreApplication::instance(), std::move(work),
                                std::move(done));
}

TKXBackgroundRun::TKXBackgroundRun(QObject* owner, TKXBackgroundWork work, TKXBackgroundDone done)
    : QObject(owner), FWork(std::move(work)), FDone(std::move(done)) {
    FThread.reset(QThread::create([this] {
        try {
            if (FWork)
                FWork(*this);
        } catch (...) {
            FError = std::current_exception();
        }
    }));
    // finished is queued to this run, so it is dropped with the run when the owner goes first.
    connect(FThread.get(), &QThread::finished, this, [this] { Finished(); });
    FThread->start();
}

TKXBackgroundRun::~TKXBackgroundRun() {
    FStop = true;
    if (FThread)
        FThread->wait();
}

void TKXBackgroundRun::Post(std::function<void()> step) {
    // The run outlives its worker (its destructor waits), so the step can be queued to it.
    QMetaObject::invokeMethod(
        this, [this, step = std::move(step)] { RunGuarded(parent(), "background step", step); },
        Qt::QueuedConnection);
}

bool TKXBackgroundRun::IsStopped(const std::exception_ptr& error) {
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const TKXWorkStopped&) {
        return true;
    } catch (...) {
        return false;
    }
}

void TKXBackgroundRun::Finished() {
    FThread->wait(); // finished is sent just before the thread ends
    FThread.reset();
    deleteLater();
    TKXBackgroundDone done = std::move(FDone);
    if (done)
        RunGuarded(parent(), "background outcome", [&] { done(FError); });
}

} // namespace kx
