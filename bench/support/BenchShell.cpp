/*
 * Puts a store behind TKXApp::Current() and starts the application on it: a generated fleet's
 * store, or an empty one in a temporary folder. SelectBusyVehicle goes through SelectVehicle to
 * BenchApp, which keeps its fleet in the static slot. TBenchDataFolder replaces the same current
 * application without touching that slot, so call ReleaseBenchApp before making one.
 */
#include "bench/support/BenchShell.h"

#include "bench/support/BenchRun.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Paths.h"

#include <QTimeZone>
#include <benchmark/benchmark.h>

namespace kx::bench {

namespace {

void StartCurrent() {
    QString error;
    if (!TKXApp::Current().Start(error))
        qFatal("start failed: %s", qPrintable(error));
}

// The fleet behind the shared context and what it was made for.
struct TBenchAppSlot {
    std::unique_ptr<TBenchApp> App;
    TFleetSize Size;
    QDateTime Now;
};

TBenchAppSlot& Slot() {
    static TBenchAppSlot slot;
    return slot;
}

} // namespace

void TBenchShell::Toast(const QString& text, bool isError) {
    if (isError)
        qFatal("page failed: %s", qPrintable(text));
}

void TBenchShell::Place(TKXPage& page, TKXFormFactor factor, int desktopWidth) {
    Factor = factor;
    page.SetShell(this);
    page.SetSize(factor == ffMobile ? 400 : desktopWidth, 900);
}

TBenchApp::TBenchApp(const TFleetSize& size, const QDateTime& now) : FDatabase(size) {
    // Fixed before the start, so that Start already runs at the given time.
    TKXClock::Fix(now);
    TKXApp::SetCurrent(std::make_unique<TKXApp>(FDatabase.Store()));
    StartCurrent();
}

TBenchApp& BenchApp(const TFleetSize& size, const QDateTime& now) {
    TBenchAppSlot& slot = Slot();
    // A new time alone also generates the fleet again, even at equal size.
    if (!slot.App || slot.Size != size || slot.Now != now) {
        ReleaseBenchApp();
        slot.App = std::make_unique<TBenchApp>(size, now);
        slot.Size = size;
        slot.Now = now;
    }
    return *slot.App;
}

void ReleaseBenchApp() {
    TBenchAppSlot& slot = Slot();
    // RunBenchmarks calls this even when no fleet was made; a current application set by other
    // code is then left alone.
    if (!slot.App)
        return;
    TKXApp::FreeCurrent();
    slot.App.reset();
}

QString SelectVehicle(const TFleetSize& size, const QDateTime& now, int index) {
    const QString vehicle = BenchApp(size, now).Fleet().VehicleIds.at(index);
    TKXApp::Current().SetCurrentVehicleId(vehicle);
    return vehicle;
}

QString SelectBusyVehicle() {
    const TFleetSize size = TwoBusyVehicles();
    // Noon UTC of a fixed day gives an equal time on each call, so BenchApp keeps the fleet.
    return SelectVehicle(size, QDateTime(ToQDate(size.LastDay), QTime(12, 0), QTimeZone::utc()), 1);
}

TBenchDataFolder::TBenchDataFolder() {
    TKXPaths::SetRootForTests(FDir.path());
    FStore = std::make_unique<TKXStore>(FDir.filePath("karvex.db"));
    TKXApp::SetCurrent(std::make_unique<TKXApp>(*FStore));
    StartCurrent();
    TKXVehicle vehicle;
    vehicle.VehicleTypeId = "vt.car";
    vehicle.Name = "Golf";
    TKXApp::Current().Repo().Save(vehicle);
    FVehicle = vehicle.Id;
}

TBenchDataFolder::~TBenchDataFolder() {
    // The context works on *FStore and goes first; the store follows before FDir, destroyed after
    // this body, removes the folder.
    TKXApp::FreeCurrent();
    FStore.reset();
    TKXPaths::SetRootForTests(QString());
}

void MeasureRebuilds(benchmark::State& state, TKXPage& page) {
    for (auto _ : state) {
        page.Rebuild();
        RunEventLoopTurn();
    }
}

} // namespace kx::bench
