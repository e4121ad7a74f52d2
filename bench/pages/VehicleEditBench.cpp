// The vehicle editor's form rebuilt after a change of type (car and tractor in turn; the tractor shows
// every section), with the built-in make list and 200 contacts in the seller and insurer fields, on the
// desktop and the phone, beside loading the effective make list alone in the same run. A frame of
// 60 Hz lasts 16.7 ms.
#include "bench/support/BenchShell.h"
#include "bench/support/FleetGenerator.h"
#include "catalog/App.h"
#include "catalog/Catalog.h"
#include "core/Clock.h"
#include "pages/Pages.h"
#include "pages/VehicleEdit.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

// A small fleet (with the reference fleet's 200 contacts) behind the application context.
class TEditorData {
public:
    TEditorData() : FApp(Size(), QDateTime(QDate(2025, 9, 30), QTime(12, 0), QTimeZone::utc())) {}

private:
    static bench::TFleetSize Size() {
        bench::TFleetSize size;
        size.Vehicles = 10;
        size.Entries = 2000;
        size.FarmMoves = 100;
        return size;
    }
    bench::TBenchApp FApp;
};

std::unique_ptr<TEditorData>& DataSlot() {
    static std::unique_ptr<TEditorData> data;
    return data;
}

void EnsureData() {
    if (!DataSlot())
        DataSlot() = std::make_unique<TEditorData>();
}

void BM_RebuildAfterTypeChange(benchmark::State& state) {
    EnsureData();
    TBenchShell shell;
    shell.Factor = state.range(0) != 0 ? ffMobile : ffDesktop;
    TKXVehicleEditPage page(nullptr);
    page.SetShell(&shell);
    page.SetParam(QStringLiteral("new"));
    page.SetSize(shell.Factor == ffMobile ? 400 : 1100, 900);
    page.Rebuild();
    bool tractor = false;
    for (auto _ : state) {
        // Every turn is a real change of type; the tractor shows every section.
        tractor = !tractor;
        page.ApplyVehicleType(tractor ? QStringLiteral("vt.tractor") : QStringLiteral("vt.car"));
        page.Rebuild();
        // Then what the event loop does on that turn: the posted work of the new controls and freeing
        // the last build's controls. The third row leaves both out of the timing: the build alone.
        const bool buildAlone = state.range(1) != 0;
        if (buildAlone)
            state.PauseTiming();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (buildAlone)
            state.ResumeTiming();
    }
}

void BM_MakeListAlone(benchmark::State& state) {
    EnsureData();
    for (auto _ : state)
        benchmark::DoNotOptimize(TKXApp::Current().Catalog().Items(
            QStringLiteral("make"), QStringLiteral("vt.tractor"), {}, false, false));
}

BENCHMARK(BM_RebuildAfterTypeChange)
    ->ArgNames({"phone", "build_alone"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeListAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TKXTheme::LoadFonts();
    RegisterPageTexts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TKXApp::FreeCurrent();
    DataSlot().reset();
    return 0;
}
