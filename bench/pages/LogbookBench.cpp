// The logbook of a vehicle with 10,000 entries: the first build (120 rows), the build of a page that
// shows 720 rows at the scroll position of its end (what a data change costs after five "load more"
// steps), one "load more" step that appends 120 rows, and one scroll step into rows not seen yet with
// the frame it paints. Beside them in the same run: the page's own reading (LoadLogbook), and the
// yardstick, a bare reading of what the first step shows: its rows with their fuel and trip lines, the
// sums of the selection and every refuel, which the fuelled quantity and the consumption figures need.
// A build leaves the fuel figures to a worker: the builds wait for it and take its figures, so their
// CPU time is the main thread's two turns (the first picture, then the figures); the first picture and
// the figures' arrival are also measured alone. A frame of 60 Hz lasts 16.7 ms.
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "core/EntryReads.h"
#include "pages/logbook/Logbook.h"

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

// Waits for the worker of the fuel figures and runs the turn that shows them.
void TakeFigures(const TKXLogbookPage& page) {
    while (page.ComputingFigures())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    RunQueued();
}

struct TShownPage {
    explicit TShownPage(TKXFormFactor factor) {
        Shell.Place(Page, factor, 1280);
        Page.show();
        TakeFigures(Page);
    }
    // Builds the page and loads more until it shows at least rows rows.
    void ShowRows(int rows) {
        Page.Rebuild();
        TakeFigures(Page);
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
        TakeFigures(shown.Page);
    }
    state.counters["rows"] = shown.Page.Shown();
    state.counters["entries"] = shown.Page.Count();
}

// The first turn alone: the build and the picture it shows before the fuel figures arrive.
void BM_LogbookFirstPicture(benchmark::State& state) {
    bench::SelectBusyVehicle();
    TShownPage shown(bench::PhoneArg(state.range(0)));
    for (auto _ : state) {
        shown.Page.Rebuild();
        RunQueued();
        state.PauseTiming();
        TakeFigures(shown.Page);
        state.ResumeTiming();
    }
}

// The second turn alone: the rows made and the summary take the fuel figures.
void BM_LogbookFiguresArrive(benchmark::State& state) {
    bench::SelectBusyVehicle();
    TShownPage shown(bench::PhoneArg(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        shown.Page.Rebuild();
        RunQueued();
        while (shown.Page.ComputingFigures())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.ResumeTiming();
        RunQueued();
    }
}

// Moves the view to the end of the page.
void ScrollToEnd(TKXPage& page) {
    TKXScrollBox* box = page.Scroll();
    box->SetViewportPosition(QPointF(0, box->ContentBounds().height() - box->Height()));
}

void BM_LogbookRebuildAfterFiveSteps(benchmark::State& state) {
    bench::SelectBusyVehicle();
    TShownPage shown(bench::PhoneArg(state.range(0)));
    shown.ShowRows(720);
    ScrollToEnd(shown.Page);
    RunQueued();
    for (auto _ : state) {
        shown.Page.Rebuild();
        RunQueued();
        TakeFigures(shown.Page);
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
        ScrollToEnd(shown->Page); // where the button is
        RunQueued();
        state.ResumeTiming();
        shown->Page.MoreClick();
        RunQueued();
        after = shown->Page.Shown();
    }
    state.counters["rows_after"] = after;
}

// Each step scrolls 120 px further down into rows not made yet; at the end the page is built again
// (untimed) and the steps start at the top.
void BM_LogbookScrollStep(benchmark::State& state) {
    bench::SelectBusyVehicle();
    TShownPage shown(bench::PhoneArg(state.range(0)));
    shown.ShowRows(720);
    TKXScrollBox* box = shown.Page.Scroll();
    const double end = box->ContentBounds().height() - box->Height();
    double top = 0;
    for (auto _ : state) {
        if (top + 120 > end) {
            state.PauseTiming();
            box->SetViewportPosition(QPointF(0, 0));
            shown.Page.Rebuild();
            TakeFigures(shown.Page);
            top = 0;
            state.ResumeTiming();
        }
        top += 120;
        box->SetViewportPosition(QPointF(0, top));
        benchmark::DoNotOptimize(shown.Page.grab()); // the frame the step shows
    }
    state.counters["content_px"] = box->ContentBounds().height();
}

// Reading what a build of that many rows shows, alone.
void BM_LogbookReadingAlone(benchmark::State& state) {
    const QString vehicle = bench::SelectBusyVehicle();
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadLogbook(TKXApp::Current().Repo(), vehicle, QStringLiteral("all"), rows));
}

// The yardstick: the first step's rows and their lines by limited queries, the selection's sums by
// one aggregate query, and the vehicle's refuels as the repository lists them.
void BM_LogbookReadingWhatItShows(benchmark::State& state) {
    const QString vehicle = bench::SelectBusyVehicle();
    TKXRepo& repo = TKXApp::Current().Repo();
    for (auto _ : state) {
        const std::vector<TKXEntry> rows = EntryPage(repo, vehicle, {}, 0, 120);
        benchmark::DoNotOptimize(FuelPartsBetween(repo, vehicle, rows.back().Date, KNoDate));
        benchmark::DoNotOptimize(TripPartsBetween(repo, vehicle, rows.back().Date, KNoDate));
        benchmark::DoNotOptimize(EntryDaySums(repo, vehicle, {}));
        benchmark::DoNotOptimize(repo.FuelPoints(vehicle, 0));
    }
}

BENCHMARK(BM_LogbookReadingWhatItShows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogbookReadingAlone)->ArgName("rows")->Arg(120)->Arg(720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogbookFirstBuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogbookFirstPicture)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogbookFiguresArrive)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogbookRebuildAfterFiveSteps)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogbookLoadMoreStep)
    ->ArgNames({"phone", "shown"})
    ->Args({0, 120})
    ->Args({0, 600})
    ->Args({1, 600})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogbookScrollStep)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
