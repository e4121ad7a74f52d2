// The GPS portal page on the reference fleet, connected by an account key (stored as a connection
// stores it; the portal is never asked): 50 devices, each mapped to one of the fleet's vehicles, and a
// portal account of 500 devices of which those 50 are mapped and the rest carry neither plate nor VIN
// (the page then shows the important ones). Beside it what a build reads alone in the same run: the
// cached key information and devices, the vehicles, each device's mapping, and each mapped device's
// options and imported entries. A frame of 60 Hz lasts 16.7 ms.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "core/Clock.h"
#include "core/TrakkorRows.h"
#include "online/TrakkorRun.h"
#include "online/TrakkorVehicles.h"
#include "pages/Pages.h"
#include "pages/gps/Trakkor.h"
#include "ui/GpsHost.h"
#include "ui/kit/Theme.h"

#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

const QDateTime KNow = QDateTime(QDate(2025, 12, 31), QTime(12, 0), QTimeZone::utc());
constexpr int KMapped = 50;

// count devices; the first 50 carry the plate of a fleet vehicle and are mapped to it.
void Connect(int count) {
    const bench::TFleet& fleet = bench::BenchApp(bench::TFleetSize{}, KNow).Fleet();
    TKXStore& store = TKXApp::Current().Store();
    static int connected = 0;
    if (connected == count)
        return;
    std::vector<TTrakkorDevice> devices;
    for (int i = 0; i < count; ++i) {
        TTrakkorDevice device;
        device.Id = QString::number(1000 + i);
        device.Name = QStringLiteral("Tracker %1").arg(i);
        device.Model = QStringLiteral("Golf VIII");
        device.VehicleType = QStringLiteral("car");
        device.OdometerM = 12345600 + i;
        device.LastSeen = KNow.toSecsSinceEpoch() - i * 60;
        if (i < KMapped) {
            const QString vehicleId = fleet.VehicleIds.at(static_cast<size_t>(i));
            device.Plate = TKXApp::Current().Repo().LoadVehicle(vehicleId)->Plate;
            SetMappedVehicle(store, device.Id, vehicleId);
        }
        devices.push_back(device);
    }
    TTrakkorMe me;
    me.CustomerName = QStringLiteral("Spedition Mertens");
    me.Scopes = {QStringLiteral("trips"), QStringLiteral("track"), QStringLiteral("fuel")};
    me.KeyName = QStringLiteral("Karvex");
    me.KeyPrefix = QStringLiteral("trk_live_01");
    me.LimitPerDay = 1000;
    me.LimitPerMinute = 60;
    SetSetting(store, QStringLiteral("trakkor.key"), QStringLiteral("trk_live_0123456789abcdefghij"));
    SetSetting(store, QStringLiteral("trakkor.me"), MeToJson(me));
    SetSetting(store, QStringLiteral("trakkor.devices"), DevicesToJson(devices));
    connected = count;
}

void BM_TrakkorPageBuild(benchmark::State& state) {
    Connect(static_cast<int>(state.range(1)));
    TBenchShell shell;
    TKXTrakkorPage page(nullptr);
    shell.Place(page, bench::PhoneArg(state.range(0)));
    page.show();
    page.Rebuild();
    bench::RunEventLoopTurn();
    bench::MeasureRebuilds(state, page);
}

void BM_TrakkorReadAlone(benchmark::State& state) {
    Connect(static_cast<int>(state.range(0)));
    TKXStore& store = TKXApp::Current().Store();
    const TDate today = TKXClock::Today();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CachedTrakkorMe(store));
        benchmark::DoNotOptimize(LoadVehicleRefs(store));
        for (const TTrakkorDevice& device : CachedTrakkorDevices(store)) {
            const QString mapped = MappedVehicle(store, device.Id);
            if (mapped.isEmpty() || mapped == QLatin1String("-"))
                continue;
            benchmark::DoNotOptimize(LoadTrakkorOptions(store, device.Id, today));
            benchmark::DoNotOptimize(CountTrakkorEntries(store, device.Id));
        }
        benchmark::DoNotOptimize(CountTrakkorEntries(store, QString()));
    }
}

} // namespace

BENCHMARK(BM_TrakkorPageBuild)
    ->ArgNames({"phone", "devices"})
    ->ArgsProduct({{0, 1}, {KMapped, 500}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrakkorReadAlone)->ArgName("devices")->Arg(KMapped)->Arg(500)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv,
                                {.Prepare =
                                     [] {
                                         TKXTheme::LoadFonts();
                                         RegisterPageTexts();
                                     },
                                 .Release = [] { TheGpsHost().Shutdown(); }});
}
