// The desktop side bar of a fleet of 200 vehicles with reminders and farm tanks: its rebuild (the
// counts, due dates, vehicles and tank stocks read from the database, the old rows freed and the new
// ones laid out), a refresh that finds nothing changed (read only), and the whole chrome refresh after a
// vehicle change (page head, tabs and side bar). The frame of a 60 Hz display is 16.7 ms.
#include "bench/support/BenchRun.h"
#include "bench/support/FleetGenerator.h"
#include "catalog/App.h"
#include "core/Paths.h"
#include "ui/Main.h"
#include "ui/Texts.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace kx;
using namespace kx::bench;

namespace {

// The fleet database with the application context on it and a desktop window; built once. The window
// and the context go before the database they use, while the engine can still close it.
struct TSidebarWorld {
    TSidebarWorld() : Data({.Vehicles = 200, .Entries = 4000, .FarmMoves = 400}) {
        TKXPaths::SetRootForTests(Folder.path());
        TKXApp::SetCurrent(std::make_unique<TKXApp>(Data.Store()));
        Window = std::make_unique<TfrmMain>(TKXMainOptions{{"lang=de"}, QStringLiteral("de")});
        Window->show();
        RunEventLoopTurn();
    }
    ~TSidebarWorld() {
        Window.reset();
        TKXApp::FreeCurrent();
    }
    QTemporaryDir Folder;
    TFleetDatabase Data;
    std::unique_ptr<TfrmMain> Window;
};

std::unique_ptr<TSidebarWorld> GWorld;

TSidebarWorld& World() {
    if (!GWorld)
        GWorld = std::make_unique<TSidebarWorld>();
    return *GWorld;
}

// Every row made again (after a vehicles change, or when what the rows show changed).
void BM_SidebarRebuild(benchmark::State& state) {
    TSidebarWorld& world = World();
    for (auto _ : state) {
        world.Window->RebuildSidebar(/*force=*/true);
        RunEventLoopTurn(); // the old rows are freed on the next turn of the event loop
    }
    state.counters["rows"] = double(world.Window->SideStack()->children().size());
}
BENCHMARK(BM_SidebarRebuild)->Unit(benchmark::kMillisecond);

// A refresh after which the rows would show the same: the database is read, the rows stay.
void BM_SidebarRefreshUnchanged(benchmark::State& state) {
    TSidebarWorld& world = World();
    world.Window->RebuildSidebar(/*force=*/true);
    for (auto _ : state) {
        world.Window->RebuildSidebar();
        RunEventLoopTurn();
    }
}
BENCHMARK(BM_SidebarRefreshUnchanged)->Unit(benchmark::kMillisecond);

void BM_VehicleChangeChrome(benchmark::State& state) {
    World();
    for (auto _ : state) {
        TKXApp::Current().Changed(chVehicles);
        RunEventLoopTurn();
    }
}
BENCHMARK(BM_VehicleChangeChrome)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, {.Prepare = RegisterUiTexts, .Release = [] { GWorld.reset(); }});
}
