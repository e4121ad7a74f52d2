// The import wizard with a generated export of 100,000 rows (refuels and costs) into an existing car:
// - the wizard's run (the check for a row to take, then the engine's run, off the main thread) from the
//   click on "Importieren" until the result step is built, with the longest time the main thread did
//   not turn its event loop while the work ran (stall_ms; goal under 50 ms), and that longest time
//   including the build of the result step (with_result_ms);
// - the preview step's evaluation of every row off the main thread, with its stall likewise, and the
//   build of the step with its 50 rows alone;
// - the same entries written through TKXRepo::SaveEntries in one transaction, for comparison.
// Between rounds the written entries are deleted again, outside the measured time.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "bench/support/ImportCsv.h"
#include "catalog/App.h"
#include "core/Store.h"
#include "pages/import/Import.h"
#include "pages/PageWork.h"
#include "pages/Pages.h"
#include "ui/kit/Theme.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

using namespace kx;

namespace {

constexpr int KRows = 100000;

// The data folder with its car, the export written into it, and the entries the rows make.
class TImportBenchData {
public:
    TImportBenchData() {
        FPath = FFolder.FilePath(QStringLiteral("export.csv"));
        QFile file(FPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bench::GenerateImportCsv(KRows).toUtf8()) < 0)
            qFatal("cannot write the export");
        file.close();
        TKXApp& app = TKXApp::Current();
        TKXCounter counter;
        counter.VehicleId = FFolder.Vehicle();
        counter.IsMain = true;
        app.Repo().Save(counter);
        auto vehicle = app.Repo().LoadVehicle(FFolder.Vehicle());
        vehicle->MainCounterId = counter.Id;
        app.Repo().Save(*vehicle);
        app.SetCurrentVehicleId(FFolder.Vehicle());
        const auto doc = LoadImportFile(FPath);
        const TImportCtx ctx = BuildImportCtx(app.Repo(), FFolder.Vehicle());
        EvaluateImportRows(app.Repo(), *doc, FFolder.Vehicle(), [&](TKXImportRow&& row) {
            if (row.Status == rsOk)
                FEntries.push_back(ImportRowToEntry(FFolder.Vehicle(), row, ctx));
        });
    }

    const QString& Path() const { return FPath; }
    const std::vector<TKXEntry>& Entries() const { return FEntries; }

    void Clear() {
        TKXStore& store = TKXApp::Current().Store();
        RunInTransaction(store, [&] {
            store.Exec(QStringLiteral("DELETE FROM entry_fuel"));
            store.Exec(QStringLiteral("DELETE FROM entry"));
        });
    }

private:
    bench::TBenchDataFolder FFolder;
    QString FPath;
    std::vector<TKXEntry> FEntries;
};

// Made by the first benchmark that needs it; freed by the run's release, while the engine still lives.
std::unique_ptr<TImportBenchData>& DataSlot() {
    static std::unique_ptr<TImportBenchData> data;
    return data;
}

TImportBenchData& Data() {
    if (!DataSlot())
        DataSlot() = std::make_unique<TImportBenchData>();
    return *DataSlot();
}

// The longest times the main thread did not turn its event loop: while the work ran, and including the
// outcome's rebuild of the page.
// A gap can be the main thread's own work or the machine not giving it a core (a loaded machine);
// MainWork is the longest time the main thread spent on its own CPU between two turns during the work.
struct TStalls {
    double DuringWork = 0;
    double WithOutcome = 0;
    double MainWork = 0;
};

// CPU time of the calling thread in ms.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Turns the event loop until the page's work is over and its outcome is built.
TStalls RunUntilIdle(const TKXImportPage& page) {
    QEventLoop loop;
    QElapsedTimer since;
    TStalls stalls;
    int idleTicks = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    double cpu = ThreadCpuMs();
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const double gap = since.nsecsElapsed() / 1e6;
        since.restart();
        const double cpuNow = ThreadCpuMs();
        const double worked = cpuNow - std::exchange(cpu, cpuNow);
        stalls.WithOutcome = std::max(stalls.WithOutcome, gap);
        if (page.Busy()) {
            stalls.DuringWork = std::max(stalls.DuringWork, gap);
            stalls.MainWork = std::max(stalls.MainWork, worked);
            idleTicks = 0;
        } else if (++idleTicks > 3) { // the queued rebuild has had its turns
            loop.quit();
        }
    });
    since.start();
    tick.start();
    loop.exec();
    bench::RunEventLoopTurn();
    return stalls;
}

// The wizard on the preview step of the export, for the existing car.
std::unique_ptr<TKXImportPage> WizardAtPreview(bench::TBenchShell& shell) {
    auto page = std::make_unique<TKXImportPage>(nullptr);
    shell.Place(*page, ffDesktop);
    page->show();
    page->Rebuild();
    page->LoadFile(Data().Path());
    RunUntilIdle(*page);
    if (page->Step() != isVehicle)
        qFatal("the wizard did not read the export: %s", qPrintable(page->Error()));
    page->Next();
    bench::RunEventLoopTurn();
    page->Next();
    bench::RunEventLoopTurn();
    RunUntilIdle(*page);
    if (page->Step() != isPreview || !page->Preview())
        qFatal("the wizard did not reach the preview: %s", qPrintable(page->Error()));
    return page;
}

void BM_WizardImport(benchmark::State& state) {
    bench::TBenchShell shell;
    TStalls worst;
    for (auto _ : state) {
        state.PauseTiming();
        Data().Clear();
        std::unique_ptr<TKXImportPage> page = WizardAtPreview(shell);
        state.ResumeTiming();
        page->ImportClick();
        const TStalls stalls = RunUntilIdle(*page);
        if (page->Step() != isResult || page->Result().Imported != int(Data().Entries().size()))
            qFatal("the import did not finish: %s", qPrintable(page->Error()));
        worst.DuringWork = std::max(worst.DuringWork, stalls.DuringWork);
        worst.WithOutcome = std::max(worst.WithOutcome, stalls.WithOutcome);
        worst.MainWork = std::max(worst.MainWork, stalls.MainWork);
        state.PauseTiming();
        page.reset();
        bench::FreeDeferred();
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = worst.DuringWork;
    state.counters["with_result_ms"] = worst.WithOutcome;
    state.counters["main_work_ms"] = worst.MainWork;
    state.counters["rows"] = KRows;
}
BENCHMARK(BM_WizardImport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WizardPreview(benchmark::State& state) {
    bench::TBenchShell shell;
    Data().Clear();
    const std::unique_ptr<TKXImportPage> page = WizardAtPreview(shell);
    TStalls worst;
    for (auto _ : state) {
        page->GoStep(isPreview);
        const TStalls stalls = RunUntilIdle(*page);
        if (!page->Preview() || page->Preview()->Total != KRows)
            qFatal("the preview did not finish");
        worst.DuringWork = std::max(worst.DuringWork, stalls.DuringWork);
        worst.WithOutcome = std::max(worst.WithOutcome, stalls.WithOutcome);
        worst.MainWork = std::max(worst.MainWork, stalls.MainWork);
    }
    state.counters["stall_ms"] = worst.DuringWork;
    state.counters["with_list_ms"] = worst.WithOutcome;
    state.counters["main_work_ms"] = worst.MainWork;
}
BENCHMARK(BM_WizardPreview)->Unit(benchmark::kMillisecond)->Iterations(3);

// Building the preview step with its tiles and 50 rows (the outcome's rebuild above), alone.
void BM_PreviewStepBuild(benchmark::State& state) {
    bench::TBenchShell shell;
    Data().Clear();
    const std::unique_ptr<TKXImportPage> page = WizardAtPreview(shell);
    for (auto _ : state) {
        page->Rebuild();
        bench::RunEventLoopTurn();
    }
}
BENCHMARK(BM_PreviewStepBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareInsertSameRows(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Data().Clear();
        std::vector<TKXEntry> entries = Data().Entries();
        state.ResumeTiming();
        TKXApp::Current().Repo().SaveEntries(entries);
        state.counters["saved"] = double(entries.size());
    }
}
BENCHMARK(BM_BareInsertSameRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv,
                                {.Prepare =
                                     [] {
                                         TKXTheme::LoadFonts();
                                         RegisterPageTexts();
                                     },
                                 .Release = [] { DataSlot().reset(); }});
}
