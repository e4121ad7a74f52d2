// The sync page on the reference fleet: not set up yet (the set-up on a computer, joining on a phone),
// and set up with its history of 50 runs shown; the space lies in a folder of its own and no run
// starts (the sync host is paused). Beside it what the active page reads alone in the same run: the
// status and the history. A frame of 60 Hz lasts 16.7 ms.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "core/Store.h"
#include "core/SyncLedger.h"
#include "pages/Pages.h"
#include "pages/sync/SyncPage.h"
#include "sync/SyncStore.h"
#include "ui/SyncHost.h"
#include "ui/kit/Theme.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

const QDateTime KNow = QDateTime(QDate(2025, 12, 31), QTime(12, 0), QTimeZone::utc());

QTemporaryDir& Spaces() {
    static QTemporaryDir dir;
    return dir;
}

// The host on the reference fleet, every storage kind a folder of its own, paused for good.
void StartHost() {
    bench::SelectVehicle(bench::TFleetSize{}, KNow, 1);
    TKXSyncHost& host = TheSyncHost();
    if (host.Active())
        return;
    host.SetEngineSetup([](TKXSyncEngine& engine) {
        engine.SetStoreFactory([](const QString& kind, const QString& space) -> IKXSyncStorePtr {
            return std::make_shared<TKXFolderSyncStore>(Spaces().path() + "/" + kind + "/" + space);
        });
    });
    host.Start();
    if (!host.Active())
        qFatal("the sync host did not start");
    host.Pause();
}

void Disabled() {
    StartHost();
    if (TheSyncHost().Status().Enabled)
        TheSyncHost().Disable();
}

// Set up, with a full history of runs.
void Active() {
    StartHost();
    if (TheSyncHost().Status().Enabled)
        return;
    TheSyncHost().SetupNew(QStringLiteral("velteric"));
    TKXSyncLedger ledger(TKXApp::Current().Store());
    for (int i = 0; i < TKXSyncLedger::KHistoryLength; ++i) {
        TKXSyncLogRow run;
        run.Started = run.Finished = NowUtcIso();
        run.Ok = i % 7 != 3;
        run.Sent = i;
        run.Received = 2 * i;
        run.Status = run.Ok ? QStringLiteral("ok") : QStringLiteral("offline");
        run.Message = run.Ok ? QString() : QStringLiteral("Keine Verbindung");
        ledger.WriteLog(run);
    }
}

void Build(benchmark::State& state, bool history) {
    TBenchShell shell;
    TKXSyncPage page(nullptr);
    shell.Place(page, bench::PhoneArg(state.range(0)));
    page.show();
    page.Rebuild();
    bench::RunEventLoopTurn();
    if (history) {
        page.ToggleHistoryClick();
        bench::RunEventLoopTurn();
    }
    bench::MeasureRebuilds(state, page);
}

void BM_SyncPageNotSetUpBuild(benchmark::State& state) {
    Disabled();
    Build(state, false);
}

void BM_SyncPageActiveBuild(benchmark::State& state) {
    Active();
    Build(state, true);
    state.counters["runs"] = static_cast<double>(TheSyncHost().History().size());
}

void BM_SyncPageReadAlone(benchmark::State& state) {
    Active();
    for (auto _ : state) {
        benchmark::DoNotOptimize(TheSyncHost().Status());
        benchmark::DoNotOptimize(TheSyncHost().History());
    }
}

} // namespace

BENCHMARK(BM_SyncPageNotSetUpBuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncPageActiveBuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncPageReadAlone)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv,
                                {.Prepare =
                                     [] {
                                         TKXTheme::LoadFonts();
                                         RegisterPageTexts();
                                     },
                                 .Release =
                                     [] {
                                         TheSyncHost().Shutdown();
                                         TheSyncHost().SetEngineSetup(nullptr);
                                     }});
}
