// The logbook of a vehicle with 10,000 entries: the first build (120 rows), the build of a page that
// shows 720 rows (what a data change costs after five "load more" steps), one "load more" step that
// appends 120 rows, and one scroll step through the shown rows with the frame it paints; beside
// reading the same rows alone (entries, the fuel and trip join queries, receipt counts, consumption)
// in the same run. A frame of 60 Hz lasts 16.7 ms.
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "pages/Logbook.h"

#include <QCoreApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

void RunQueued() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct TShownPage {
    explicit TShownPage(TKXFormFactor factor) {
        Shell.Place(Page, factor, 1280);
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

void BM_LogbookFirstBuild(benchmark::State& state) {
    bench::SelectBusyVehicle();
    TShownPage shown(bench::PhoneArg(state.range(0)));
    for (auto _ : state) {
        shown.Page.Rebuild();
        RunQueued(); // free the last build's controls
    }
    state.counters["rows"] = shown.Page.Shown();
    state.counters["entries"] = shown.Page.Count();
}

void BM_LogbookRebuildAfterFiveSteps(benchmark::State& state) {
    bench::SelectBusyVehicle();
    TShownPage shown(bench::PhoneArg(state.range(0)));
    shown.ShowRows(720);
    for (auto _ : state) {
        shown.Page.Rebuild();
        RunQueued();
    }
    state.counters["rows"] = shown.Page.Shown();
}

void BM_LogbookLoadMoreStep(benchmark::State& state) {
    bench::SelectBusyVehicle();
    const int before = int(state.range(1));
    std::unique_ptr<TShownPage> shown;
    int after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shown.reset();
        RunQueued();
        shown = std::make_unique<TShownPage>(bench::PhoneArg(state.range(0)));
        shown->ShowRows(before);
        state.ResumeTiming();
        shown->Page.MoreClick();
        RunQueued();
        after = shown->Page.Shown();
    }
    state.counters["rows_after"] = after;
}

void BM_LogbookScrollStep(benchmark::State& state) {
    bench::SelectBusyVehicle();
    TShownPage shown(bench::PhoneArg(state.range(0)));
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
    const QString vehicle = bench::SelectBusyVehicle();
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
