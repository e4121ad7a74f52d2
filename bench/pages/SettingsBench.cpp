// The settings page on the reference fleet with 30 backup archives in its backup folder (one archive of
// the fleet, copied under the names of 29 earlier ones; map tiles asked of a closed port on 127.0.0.1),
// beside reading what a build shows alone in the same run: the store's facts, file size and schema
// version, whether sample data exist, and the archives' manifests. A frame of 60 Hz lasts 16.7 ms.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Migrate.h"
#include "core/StoreFacts.h"
#include "logic/Demo.h"
#include "pages/Pages.h"
#include "pages/settings/Settings.h"
#include "reports/Backup.h"
#include "ui/kit/Theme.h"

#include <QFile>
#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

const QDateTime KNow = QDateTime(QDate(2025, 12, 31), QTime(12, 0), QTimeZone::utc());
constexpr int KArchives = 30;

// The reference fleet with its archives, made once.
void Data() {
    bench::SelectVehicle(bench::TFleetSize{}, KNow, 1);
    TKXStore& store = TKXApp::Current().Store();
    const QString folder = BackupFolderOf(store);
    if (ListBackups(folder).size() >= KArchives)
        return;
    const TDateTime now = TKXClock::Now();
    const QString first = CreateBackup(store, folder, QStringLiteral("manual"), now - KArchives);
    for (int i = 1; i < KArchives; ++i)
        if (!QFile::copy(first, NewBackupFileName(folder, now - KArchives + i)))
            qFatal("cannot copy the archive");
}

void BM_SettingsBuild(benchmark::State& state) {
    Data();
    TBenchShell shell;
    TKXSettingsPage page(nullptr);
    shell.Place(page, bench::PhoneArg(state.range(0)));
    page.show();
    page.Rebuild();
    bench::RunEventLoopTurn();
    bench::MeasureRebuilds(state, page);
    state.counters["archives"] =
        static_cast<double>(ListBackups(BackupFolderOf(TKXApp::Current().Store())).size());
}

void BM_SettingsReadAlone(benchmark::State& state) {
    Data();
    TKXApp& app = TKXApp::Current();
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadStoreFacts(app.Store()));
        benchmark::DoNotOptimize(StoreFileSizeText(app.Store().FileName()));
        benchmark::DoNotOptimize(SchemaVersion(app.Store()));
        benchmark::DoNotOptimize(HasDemoData(app.Repo()));
        benchmark::DoNotOptimize(ListBackups(BackupFolderOf(app.Store())));
    }
}

} // namespace

BENCHMARK(BM_SettingsBuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsReadAlone)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Map tiles are asked of a closed port on this machine: the page never reaches out.
    qputenv("KARVEX_TILE_URL", "http://127.0.0.1:9");
    return bench::RunBenchmarks(argc, argv, {.Prepare = [] {
                                    TKXTheme::LoadFonts();
                                    RegisterPageTexts();
                                }});
}
