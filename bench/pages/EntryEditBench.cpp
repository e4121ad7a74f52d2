// The entry editor on a vehicle with about 10,000 entries: opening a new refuel (loading the vehicle,
// the reference reading and the fill points, building the cards) beside LoadFillPoints alone, and one
// keystroke in the quantity field with every hint it refreshes (triple, counter, consumption preview
// over all fill points, market text) against the 16.7 ms frame of 60 Hz.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "logic/VehicleInfo.h"
#include "pages/entries/EntryEdit.h"
#include "ui/kit/Fields.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

void BM_OpenNewRefuel(benchmark::State& state) {
    const QString vehicle = bench::SelectBusyVehicle();
    TBenchShell shell;
    for (auto _ : state) {
        TKXEntryEditPage page(nullptr);
        page.SetParam(QStringLiteral("new:fuel"));
        shell.Place(page, ffDesktop);
        page.Rebuild();
        bench::RunEventLoopTurn();
    }
    state.counters["fills"] = double(LoadFillPoints(TKXApp::Current().Repo(), vehicle, 1).size());
}

void BM_LoadFillPointsAlone(benchmark::State& state) {
    const QString vehicle = bench::SelectBusyVehicle();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadFillPoints(TKXApp::Current().Repo(), vehicle, 1));
}

void BM_QuantityKeystroke(benchmark::State& state) {
    bench::SelectBusyVehicle();
    TBenchShell shell;
    TKXEntryEditPage page(nullptr);
    page.SetParam(QStringLiteral("new:fuel"));
    shell.Place(page, ffDesktop);
    page.show();
    page.Rebuild();
    QLineEdit* counter = page.Controls().Counter->Edit();
    counter->setText(QStringLiteral("999999"));
    emit counter->textEdited(counter->text());
    QLineEdit* price = page.Controls().Price->Edit();
    price->setText(QStringLiteral("1,799"));
    emit price->textEdited(price->text());
    QLineEdit* quantity = page.Controls().Qty->Edit();
    int step = 0;
    for (auto _ : state) {
        const QString text = QString::number(30 + (step++ % 20));
        quantity->setText(text);
        emit quantity->textEdited(text);
        QCoreApplication::processEvents(); // the repaint of the changed texts and boxes, as a frame would
    }
    if (page.Controls().Preview->Text().isEmpty())
        qFatal("no consumption preview");
}

BENCHMARK(BM_OpenNewRefuel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFillPointsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantityKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
