/*
 * Tests how a background run hands its result back to the main thread. The first test holds the
 * work at a gate, optionally stops it, then checks the single outcome delivered for success,
 * failure and stop. The second destroys the owner and checks that the work has ended and that
 * nothing queued arrives afterwards. Both pass the callback made by Record, which writes into a
 * shared TOutcome that the test reads later.
 */
#include "ui/kit/Background.h"

#include "core/Errors.h"
#include "tests/support/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using namespace kx;
using namespace kx::test;

namespace {

// The outcome a run delivered, seen on the main thread.
struct TOutcome {
    int Calls = 0;
    bool OnMain = false;
    std::exception_ptr Error;
};

TKXBackgroundDone Record(const std::shared_ptr<TOutcome>& outcome) {
    return [outcome](std::exception_ptr error) {
        ++outcome->Calls;
        outcome->OnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        outcome->Error = error;
    };
}

TEST(Background, OutcomeReachesTheMainThreadWithTheWorksError) {
    struct TCase {
        const char* Name;
        bool Fails;
        bool StopFirst;
    };
    const TCase cases[] = {{"success", false, false}, {"failure", true, false}, {"stopped", false, true}};
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        QObject owner;
        auto outcome = std::make_shared<TOutcome>();
        // Holds the work until Stop() has been called, so the "stopped" row cannot finish before
        // the request is made.
        std::atomic<bool> release{false};
        TKXBackgroundRun* run = TKXBackgroundRun::Start(
            &owner,
            [&release, fails = row.Fails](TKXBackgroundRun& run) {
                while (!release)
                    QThread::yieldCurrentThread();
                if (run.StopRequested())
                    throw TKXWorkStopped();
                if (fails)
                    throw EKXError("Datei nicht lesbar");
            },
            Record(outcome));
        if (row.StopFirst)
            run->Stop();
        release = true;
        ASSERT_TRUE(WaitFor([&] { return outcome->Calls > 0; }));
        EXPECT_EQ(outcome->Calls, 1);
        EXPECT_TRUE(outcome->OnMain);
        EXPECT_EQ(outcome->Error != nullptr, row.Fails || row.StopFirst);
        EXPECT_EQ(TKXBackgroundRun::IsStopped(outcome->Error), row.StopFirst);
        // A stop also carries a message: for "stopped" the right side is !false && !true, so the
        // text must not be empty. Only "success", with a null error, expects empty text.
        EXPECT_EQ(UserMessageOf(outcome->Error).isEmpty(), !row.Fails && !row.StopFirst);
    }
}

// The owner goes while its work still runs, or after the work ended but before its outcome was handed
// over: the work is told to stop and waited for, and neither the outcome nor a queued step arrives.
TEST(Background, NothingReachesAnOwnerThatWentFirst) {
    for (const bool endedFirst : {false, true}) {
        SCOPED_TRACE(endedFirst ? "work ended, outcome queued" : "work running");
        auto owner = std::make_unique<QObject>();
        auto outcome = std::make_shared<TOutcome>();
        auto steps = std::make_shared<int>(0);
        std::atomic<bool> ended{false}, sawStop{false};
        TKXBackgroundRun::Start(
            owner.get(),
            [&, endedFirst, steps](TKXBackgroundRun& run) {
                run.Post([steps] { ++*steps; });
                // With endedFirst the loop is skipped and the work ends at once; otherwise it
                // spins until destroying the owner requests the stop.
                while (!endedFirst && !run.StopRequested())
                    QThread::yieldCurrentThread();
                sawStop = run.StopRequested();
                ended = true;
            },
            Record(outcome));
        if (endedFirst)
            while (!ended)
                QThread::yieldCurrentThread(); // no event loop turn: the outcome stays queued
        // Has to block until the work returns, because the work writes sawStop and ended by
        // reference.
        owner.reset();
        EXPECT_TRUE(ended);
        EXPECT_EQ(sawStop, !endedFirst);
        // Gives anything still queued its chance to run; without this the zero counts would prove
        // nothing.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(outcome->Calls, 0);
        EXPECT_EQ(*steps, 0);
    }
}

} // namespace
