// The catalogs page with every built-in item and 2,000 own items (one own group of the cost categories
// holding them): its first build, expanding that group, one search keystroke and filling the tree again
// after five "Weitere anzeigen" steps, beside computing the effective list alone. A frame of 60 Hz lasts
// 16.7 ms.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "pages/catalogs/Catalogs.h"

#include <QLineEdit>
#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

const QDateTime KNow = QDateTime(QDate(2025, 12, 31), QTime(12, 0), QTimeZone::utc());
const QString KCatalog = QStringLiteral("cost_category");

// The own group's id; its 2,000 own items are made once per fleet.
QString Data() {
    static QString group;
    bench::BenchApp({.Vehicles = 1, .Entries = 100, .Contacts = 0, .FarmMoves = 0}, KNow);
    TKXCatalog& catalog = TKXApp::Current().Catalog();
    if (group.isEmpty()) {
        group = catalog.AddOwnItem(KCatalog, {}, QStringLiteral("Eigene Posten"), {}, {}, {}, {});
        for (int i = 0; i < 2000; ++i)
            catalog.AddOwnItem(KCatalog, group, QStringLiteral("Posten %1").arg(i, 4, 10, QLatin1Char('0')),
                               {}, {}, {}, {});
    }
    return group;
}

// The cost categories' page built in a placed window of the benchmark's form factor.
struct TShownCatalogs {
    explicit TShownCatalogs(const benchmark::State& state) {
        Page.SetParam(KCatalog);
        Shell.Place(Page, bench::PhoneArg(state.range(0)), 1500);
        Page.Rebuild();
    }
    TBenchShell Shell;
    TKXCatalogsPage Page{nullptr};
};

void BM_CatalogsFirstBuild(benchmark::State& state) {
    Data();
    TBenchShell shell;
    for (auto _ : state) {
        TKXCatalogsPage page(nullptr);
        page.SetParam(KCatalog);
        shell.Place(page, bench::PhoneArg(state.range(0)), 1500);
        page.Rebuild();
        bench::RunEventLoopTurn();
    }
    state.counters["items"] =
        static_cast<double>(TKXApp::Current().Catalog().Items(KCatalog, {}, {}, true, false).size());
}

// Expanding the group and collapsing it again, alternately: each refills the tree card.
void BM_CatalogsExpandLargest(benchmark::State& state) {
    const QString group = Data();
    TShownCatalogs shown(state);
    TKXCatalogsPage& page = shown.Page;
    for (auto _ : state) {
        page.ToggleExpand(group);
        bench::RunEventLoopTurn();
    }
}

void BM_CatalogsSearchKeystroke(benchmark::State& state) {
    Data();
    TShownCatalogs shown(state);
    TKXCatalogsPage& page = shown.Page;
    auto* search = qobject_cast<QLineEdit*>(page.SearchEdit());
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        search->setText(longer ? QStringLiteral("poste") : QStringLiteral("post"));
        bench::RunEventLoopTurn();
    }
}

// Filling the tree again (as an expansion, a star or a data change does) with the large group expanded
// after five "Weitere anzeigen" steps, when the tree holds 1,100 rows.
void BM_CatalogsFillAfterFiveMoreSteps(benchmark::State& state) {
    const QString group = Data();
    TShownCatalogs shown(state);
    TKXCatalogsPage& page = shown.Page;
    page.ToggleExpand(group);
    bench::RunEventLoopTurn();
    for (int i = 0; i < 5; ++i) {
        page.MoreClick();
        bench::RunEventLoopTurn();
    }
    for (auto _ : state) {
        page.FillList();
        bench::RunEventLoopTurn();
    }
    state.counters["limit"] = page.Limit();
}

void BM_CatalogsEffectiveListAlone(benchmark::State& state) {
    Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(TKXApp::Current().Catalog().Items(KCatalog, {}, {}, true, false));
}

} // namespace

BENCHMARK(BM_CatalogsFirstBuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogsExpandLargest)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogsSearchKeystroke)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogsFillAfterFiveMoreSteps)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogsEffectiveListAlone)->Unit(benchmark::kMillisecond);
