#include "bench/support/BenchRun.h"

#include "bench/support/BenchShell.h"
#include "ui/Page.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace kx::bench {

int RunBenchmarks(int argc, char** argv, const TBenchRun& run) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void FreeDeferred() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kx::bench
