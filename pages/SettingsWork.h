#pragma once
// Long work of the settings page (backup, export, restore, self test, CSV export) on a worker thread:
// one job at a time, a progress card over the page and the page's controls disabled until it is over.

#include <QString>
#include <exception>
#include <functional>

namespace kx {

class TKXPage;

// Runs on the worker thread. It may use the store (its lock serialises it with the main thread and
// the other engines) and files, never the application context or a widget.
using TKXPageJob = std::function<void()>;
// Runs on the main thread once the job is over, with what the job raised (null when nothing).
using TKXPageJobDone = std::function<void(std::exception_ptr error)>;

// Starts job on a worker thread. While it runs, the page's body is disabled and a card with caption
// and a running bar lies over the bottom of the page. When it is over, the body is enabled again, the
// card goes and done runs through the guarded edge: also when the page went meanwhile (done checks its
// page itself), but not when the window went (closing the window waits for the job). Answers false and
// starts nothing while another job runs. Main thread only.
bool RunPageJob(TKXPage& page, const QString& caption, TKXPageJob job, TKXPageJobDone done);
// A job of RunPageJob runs (tests wait until it is over).
bool PageJobRunning();

} // namespace kx
