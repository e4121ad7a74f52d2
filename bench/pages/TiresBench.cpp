// The tyres page of a car with 20 tyre sets and 400 tyre events, beside reading its sets and their
// events alone in the same run: the difference is what the page adds (the summaries' further reads,
// the cards and the tread view). A frame of 60 Hz lasts 16.7 ms.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Dates.h"
#include "logic/Tires.h"
#include "pages/Pages.h"
#include "pages/tyres/TiresPage.h"
#include "ui/kit/Theme.h"

#include <benchmark/benchmark.h>
#include <memory>

using namespace kx;

namespace {

constexpr int KSets = 20;
constexpr int KEventsPerSet = 20;

// A data folder whose car has the sets: the first fitted, every fourth stored, every fifth disposed,
// each with a history of fittings, removals and tread checks over five years.
std::unique_ptr<bench::TBenchDataFolder> data;

bench::TBenchDataFolder& Data() {
    if (data)
        return *data;
    data = std::make_unique<bench::TBenchDataFolder>();
    TKXRepo& repo = TKXApp::Current().Repo();
    TKXCounter counter;
    counter.VehicleId = data->Vehicle();
    counter.Kind = ckKm;
    counter.IsMain = true;
    repo.Save(counter);
    const char* kinds[] = {"tt.summer", "tt.winter", "tt.all_season"};
    const TDate start = EncodeDate(2020, 1, 6);
    for (int s = 0; s < KSets; ++s) {
        TKXTireSet set;
        set.VehicleId = data->Vehicle();
        set.KindId = QString::fromLatin1(kinds[s % 3]);
        set.Maker = QStringLiteral("Hersteller %1").arg(s);
        set.Model = QStringLiteral("Modell");
        set.Size = QStringLiteral("205/55 R16 91V");
        set.Dot = QStringLiteral("%1%2").arg(10 + s % 40).arg(19 + s % 5);
        set.BoughtAt = start + s * 30;
        set.Storage = s % 4 == 1 ? QStringLiteral("Reifenhotel") : QString();
        set.Active = s == 0;
        repo.Save(set);
        for (int e = 0; e < KEventsPerSet; ++e) {
            TKXTireEvent event;
            event.TireSetId = set.Id;
            event.Date = start + e * 90 + s;
            event.Kind = e == KEventsPerSet - 1 && s % 5 == 4 ? tekDisposal : e % 3 == 2 ? tekTread : e % 3;
            event.CounterValue = 1000.0 * (e + 1);
            SetEventTread(event, TKXTread::Make(8 - e * 0.3, 8 - e * 0.3, 7.9 - e * 0.3, 7.9 - e * 0.3));
            repo.Save(event);
        }
    }
    TKXClock::Fix(QDateTime(QDate(2025, 12, 31), QTime(12, 0), Qt::UTC));
    return *data;
}

void BM_TiresPageRebuild(benchmark::State& state) {
    const QString car = Data().Vehicle();
    bench::TBenchShell shell;
    TKXTiresPage page(nullptr);
    page.SetParam(car);
    shell.Place(page, bench::PhoneArg(state.range(0)));
    bench::MeasureRebuilds(state, page);
    state.counters["sets"] = KSets;
}

// What the page reads at least: the vehicle's sets and the events of each.
void BM_ReadSetsAndEventsAlone(benchmark::State& state) {
    const QString car = Data().Vehicle();
    TKXRepo& repo = TKXApp::Current().Repo();
    for (auto _ : state) {
        const std::vector<TKXTireSet> sets = repo.TireSets(car);
        size_t events = 0;
        for (const TKXTireSet& set : sets)
            events += repo.TireEvents(set.Id).size();
        benchmark::DoNotOptimize(events);
    }
}

BENCHMARK(BM_TiresPageRebuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSetsAndEventsAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv,
                                {.Prepare =
                                     [] {
                                         TKXTheme::LoadFonts();
                                         RegisterPageTexts();
                                     },
                                 .Release = [] { data.reset(); }});
}
