// The PDF export of a vehicle file from a page, on the reference fleet (vehicle 1, about 2,000 entries):
// - what the start costs the main thread (the progress card over the window and the worker's start);
// - the whole export from the start until the saved file's toast, with the longest time the main thread
//   did not turn its event loop meanwhile (stall_ms) and its own CPU time in that gap (main_work_ms);
// - the same file written alone on one thread, for comparison.
// The file goes into a data folder of the run's own; the viewer is never started. A frame of 60 Hz
// lasts 16.7 ms.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Paths.h"
#include "pages/Pages.h"
#include "pages/reports/ReportExport.h"
#include "reports/Reports.h"
#include "ui/Opener.h"
#include "ui/kit/Theme.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

using namespace kx;

namespace {

const QDateTime KNow = QDateTime(QDate(2025, 12, 31), QTime(12, 0), QTimeZone::utc());

// A shell with a shown window for the progress card; counts the toasts of saved files.
class TWindowShell : public bench::TBenchShell {
public:
    TWindowShell() {
        FWindow.resize(1100, 900);
        FWindow.show();
    }
    QWidget* Form() override { return &FWindow; }
    void Toast(const QString& text, bool isError) override {
        bench::TBenchShell::Toast(text, isError);
        ++Saved;
    }
    int Saved = 0;

private:
    QWidget FWindow;
};

QString Vehicle() {
    return bench::SelectVehicle(bench::TFleetSize{}, KNow, 1);
}

// CPU time of the calling thread in ms.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct TStalls {
    double Gap = 0;      // longest time between two turns of the event loop
    double MainWork = 0; // the main thread's longest own CPU time between two turns
};

// Turns the event loop until the export is over and its toast was shown.
TStalls RunUntilSaved(TWindowShell& shell, int saved) {
    QEventLoop loop;
    QElapsedTimer since;
    TStalls stalls;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    double cpu = ThreadCpuMs();
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const double cpuNow = ThreadCpuMs();
        stalls.Gap = std::max(stalls.Gap, since.nsecsElapsed() / 1e6);
        stalls.MainWork = std::max(stalls.MainWork, cpuNow - std::exchange(cpu, cpuNow));
        since.restart();
        if (!ReportExportRunning() && shell.Saved > saved)
            loop.quit();
    });
    since.start();
    tick.start();
    loop.exec();
    bench::RunEventLoopTurn();
    return stalls;
}

// One export before the measured ones: the window and its first progress card painted once, as in the
// running program (the first paint of a window costs the main thread tens of milliseconds).
void WarmUp(TWindowShell& shell, const QString& vehicle) {
    const int saved = shell.Saved;
    ExportVehiclePdf(shell, vehicle, nullptr);
    RunUntilSaved(shell, saved);
}

void BM_ReportExportStart(benchmark::State& state) {
    const QString vehicle = Vehicle();
    TWindowShell shell;
    WarmUp(shell, vehicle);
    for (auto _ : state) {
        const int saved = shell.Saved;
        ExportVehiclePdf(shell, vehicle, nullptr);
        bench::RunEventLoopTurn();
        state.PauseTiming();
        RunUntilSaved(shell, saved);
        state.ResumeTiming();
    }
}

void BM_ReportExportRun(benchmark::State& state) {
    const QString vehicle = Vehicle();
    TWindowShell shell;
    WarmUp(shell, vehicle);
    TStalls worst;
    for (auto _ : state) {
        const int saved = shell.Saved;
        ExportVehiclePdf(shell, vehicle, nullptr);
        const TStalls stalls = RunUntilSaved(shell, saved);
        worst.Gap = std::max(worst.Gap, stalls.Gap);
        worst.MainWork = std::max(worst.MainWork, stalls.MainWork);
    }
    state.counters["stall_ms"] = worst.Gap;
    state.counters["main_work_ms"] = worst.MainWork;
    state.counters["entries"] = static_cast<double>(TKXApp::Current().Repo().EntryCount(vehicle));
}

void BM_VehicleReportAlone(benchmark::State& state) {
    const QString vehicle = Vehicle();
    TKXApp& app = TKXApp::Current();
    for (auto _ : state)
        benchmark::DoNotOptimize(CreateVehicleReportFile(
            app.Repo(), app.Catalog(), vehicle, TKXVehicleReportOptions::Defaults(TKXClock::Today())));
}

} // namespace

// Each round waits for a whole export outside its measured time: a fixed count of rounds.
BENCHMARK(BM_ReportExportStart)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReportExportRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VehicleReportAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    QTemporaryDir data;
    // The viewer is never started.
    const TKXLauncherOverride launcher([](const QString&, const QStringList&) { return true; });
    return bench::RunBenchmarks(argc, argv, {.Prepare = [&data] {
                                    TKXPaths::SetRootForTests(data.path());
                                    TKXTheme::LoadFonts();
                                    RegisterPageTexts();
                                }});
}
