#pragma once
// The entry point of the page and widget benchmarks, and what the event loop does between their rounds.

#include <functional>

namespace kx::bench {

// What a benchmark program does around its run. Prepare runs once the application exists (fonts, text
// pairs); Release runs after the last benchmark, while the application and the engine still live, and
// frees what the benchmarks kept (windows before the contexts they show, contexts before their
// databases).
struct TBenchRun {
    std::function<void()> Prepare = nullptr;
    std::function<void()> Release = nullptr;
};

// Runs the benchmarks the command line selects inside a QApplication on the offscreen platform, then
// Release and the shared context (ReleaseBenchApp). Returns the program's exit code.
int RunBenchmarks(int argc, char** argv, const TBenchRun& run = {});

// What the event loop does after a build or a keystroke until it is idle again: the posted events
// (queued placements, realigns, repaint requests) and the freeing of the controls deleted later.
void RunEventLoopTurn();

// Frees the controls deleted later (the last build's), and runs nothing else that was posted. Only for
// loops that deliver the rest themselves: undelivered events pile up from round to round.
void FreeDeferred();

} // namespace kx::bench
