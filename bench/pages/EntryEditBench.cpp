// The entry editor on a vehicle with about 10,000 entries: opening a new refuel (loading the vehicle,
// the reference reading and the fill points, building the cards) beside LoadFillPoints alone, and one
// keystroke in the quantity field with every hint it refreshes (triple, counter, consumption preview
// over all fill points, market text) against the 16.7 ms frame of 60 Hz.
#include "bench/support/BenchShell.h"
#include "bench/support/FleetGenerator.h"
#include "catalog/App.h"
#include "core/Clock.h"
#include "pages/EntryEdit.h"
#include "pages/LogbookInfo.h"
#include "pages/Pages.h"
#include "ui/Fields.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

// Two vehicles sharing 20,000 entries; vehicle 1 is a car. The clock stands on the fleet's last day.
class TEditorData {
public:
    TEditorData() : FApp(Size(), QDateTime(QDate(2025, 12, 31), QTime(12, 0), QTimeZone::utc())) {
        Vehicle = FApp.Fleet().VehicleIds.at(1);
        TKXApp::Current().SetCurrentVehicleId(Vehicle);
    }
    QString Vehicle;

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

std::unique_ptr<TEditorData>& DataSlot() {
    static std::unique_ptr<TEditorData> data;
    return data;
}

TEditorData& Data() {
    std::unique_ptr<TEditorData>& data = DataSlot();
    if (!data)
        data = std::make_unique<TEditorData>();
    return *data;
}

void FreeDeferred() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_OpenNewRefuel(benchmark::State& state) {
    Data();
    TBenchShell shell;
    for (auto _ : state) {
        TKXEntryEditPage page(nullptr);
        page.SetShell(&shell);
        page.SetParam(QStringLiteral("new:fuel"));
        page.SetSize(1100, 900);
        page.Rebuild();
        FreeDeferred();
    }
    state.counters["fills"] = double(LoadFillPoints(TKXApp::Current().Repo(), Data().Vehicle, 1).size());
}

void BM_LoadFillPointsAlone(benchmark::State& state) {
    const QString vehicle = Data().Vehicle;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadFillPoints(TKXApp::Current().Repo(), vehicle, 1));
}

void BM_QuantityKeystroke(benchmark::State& state) {
    Data();
    TBenchShell shell;
    TKXEntryEditPage page(nullptr);
    page.SetShell(&shell);
    page.SetParam(QStringLiteral("new:fuel"));
    page.SetSize(1100, 900);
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
