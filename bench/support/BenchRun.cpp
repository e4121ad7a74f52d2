#include "bench/support/BenchRun.h"

#include "bench/support/BenchShell.h"
#include "ui/Page.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace kx::bench {

int RunBenchmarks(int argc, char** argv, const TBenchRun& run) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Map views fetch their tiles from a closed port of this machine, never from the real server.
    if (qEnvironmentVariableIsEmpty("KARVEX_TILE_URL"))
        qputenv("KARVEX_TILE_URL", "http://127.0.0.1:1");
    QApplication app(argc, argv);
    InstallShellKitHost();
    if (run.Prepare)
        run.Prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (run.Release)
        run.Release();
    ReleaseBenchApp();
    return 0;
}

void RunEventLoopTurn() {
    // What one pass delivers may post more (a queued realign makes lazy rows, whose controls post
    // their polish), and the window's loop runs that too before the user acts again. Events left
    // over would still be pending on the controls the next build frees, and every such control
    // makes Qt search the whole posted list as it dies.
    constexpr int KPasses = 4;
    for (int pass = 0; pass < KPasses; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void FreeDeferred() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kx::bench
