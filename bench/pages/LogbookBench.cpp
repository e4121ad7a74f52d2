// The logbook of a vehicle with 10,000 entries: the first build (120 rows), the build of a page that
// shows 720 rows (what a data change costs after five "load more" steps), one "load more" step that
// appends 120 rows, and one scroll step through the shown rows with the frame it paints; beside
// reading the same rows alone (entries, the fuel and trip join queries, receipt counts, consumption)
// in the same run. A frame of 60 Hz lasts 16.7 ms.
#include "bench/support/BenchShell.h"
#include "bench/support/FleetGenerator.h"
#include "catalog/App.h"
#include "core/Clock.h"
#include "pages/Logbook.h"
#include "pages/Pages.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QPixmap>
#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

// Two vehicles of 10,000 entries each behind the application context.
class TLogbookData {
public:
    TLogbookData() : FApp(Size(), QDateTime(QDate(2025, 12, 31), QTime(12, 0), QTimeZone::utc())) {
        TKXApp::Current().SetCurrentVehicleId(Vehicle());
    }
    QString Vehicle() const { return FApp.Fleet().VehicleIds.at(1); }

private:
    static bench::TFleetSize Size() {
        bench::TFleetSize size;
        size.Vehicles = 2;
        size.Entries = 20000;
        size.FarmMoves = 200;
        return size;
    }
    bench::TBenchApp FApp;
};

// Released by main before the program ends, while the engine can still close its files.
std::unique_ptr<TLogbookData>& DataSlot() {
    static std::unique_ptr<TLogbookData> data;
    return data;
}

TLogbookData& Data() {
    if (!DataSlot())
        DataSlot() = std::make_unique<TLogbookData>();
    return *DataSlot();
}

void RunQueued() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct TShownPage {
    explicit TShownPage(TKXFormFactor factor) {
        Shell.Factor = factor;
        Page.SetShell(&Shell);
        Page.SetSize(factor == ffMobile ? 400 : 1280, 900);
        Page.show();
    }
    // Builds the page and loads more until it shows at least rows rows.
    void ShowRows(int rows) {
        Page.Rebuild();
        while (Page.Shown() < rows) {
            Page.MoreClick();
            RunQueued();
        }
    }
    TBenchShell Shell;
    TKXLogbookPage Page{nullptr};
};

TKXFormFactor Factor(const benchmark::State& state) {
    return state.range(0) != 0 ? ffMobile : ffDesktop;
}

void BM_LogbookFirstBuild(benchmark::State& state) {
    Data();
    TShownPage shown(Factor(state));
    for (auto _ : state) {
        shown.Page.Rebuild();
        RunQueued(); // free the last build's controls
    }
    state.counters["rows"] = shown.Page.Shown();
    state.counters["entries"] = shown.Page.Count();
}

void BM_LogbookRebuildAfterFiveSteps(benchmark::State& state) {
    Data();
    TShownPage shown(Factor(state));
    shown.ShowRows(720);
    for (auto _ : state) {
        shown.Page.Rebuild();
        RunQueued();
    }
    state.counters["rows"] = shown.Page.Shown();
}

void BM_LogbookLoadMoreStep(benchmark::State& state) {
    Data();
    const int before = int(state.range(1));
    std::unique_ptr<TShownPage> shown;
    int after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shown.reset();
        RunQueued();
        shown = std::make_unique<TShownPage>(Factor(state));
        shown->ShowRows(before);
        state.ResumeTiming();
        shown->Page.MoreClick();
        RunQueued();
        after = shown->Page.Shown();
    }
    state.counters["rows_after"] = after;
}

void BM_LogbookScrollStep(benchmark::State& state) {
    Data();
    TShownPage shown(Factor(state));
    shown.ShowRows(720);
    TKXScrollBox* box = shown.Page.Scroll();
    const double end = box->ContentBounds().height() - box->Height();
    double top = 0;
    for (auto _ : state) {
        top = top + 120 > end ? 0 : top + 120;
        box->SetViewportPosition(QPointF(0, top));
        benchmark::DoNotOptimize(shown.Page.grab()); // the frame the step shows
    }
    state.counters["content_px"] = box->ContentBounds().height();
}

void BM_LogbookReadingAlone(benchmark::State& state) {
    const QString vehicle = Data().Vehicle();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadLogbook(TKXApp::Current().Repo(), vehicle, QStringLiteral("all")));
}

BENCHMARK(BM_LogbookReadingAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogbookFirstBuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogbookRebuildAfterFiveSteps)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogbookLoadMoreStep)
    ->ArgNames({"phone", "shown"})
    ->Args({0, 120})
    ->Args({0, 600})
    ->Args({1, 600})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogbookScrollStep)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
