// The contacts page with 2,000 contacts: its first build and one keystroke of its search, beside
// reading the contacts and their usage alone (what every build reads). A frame of 60 Hz lasts 16.7 ms.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "catalog/App.h"
#include "logic/Contacts.h"
#include "pages/contacts/Contacts.h"

#include <QLineEdit>
#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace kx;

using bench::TBenchShell;

namespace {

const QDateTime KNow = QDateTime(QDate(2025, 12, 31), QTime(12, 0), QTimeZone::utc());

void Data() {
    bench::BenchApp({.Vehicles = 10, .Entries = 20000, .Contacts = 2000, .FarmMoves = 0}, KNow);
}

void BM_ContactsFirstBuild(benchmark::State& state) {
    Data();
    TBenchShell shell;
    for (auto _ : state) {
        TKXContactsPage page(nullptr);
        shell.Place(page, bench::PhoneArg(state.range(0)));
        page.Rebuild();
        bench::RunEventLoopTurn();
    }
    state.counters["contacts"] = static_cast<double>(TKXApp::Current().Repo().Contacts().size());
}

// One keystroke: the search text grows by one letter and shrinks again, alternately.
void BM_ContactsSearchKeystroke(benchmark::State& state) {
    Data();
    TBenchShell shell;
    TKXContactsPage page(nullptr);
    shell.Place(page, bench::PhoneArg(state.range(0)));
    page.Rebuild();
    auto* search = qobject_cast<QLineEdit*>(page.SearchEdit());
    if (!search) {
        state.SkipWithError("no search box");
        return;
    }
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        search->setText(longer ? QStringLiteral("werkst") : QStringLiteral("werks"));
        bench::RunEventLoopTurn();
    }
}

void BM_ContactsReadAlone(benchmark::State& state) {
    Data();
    TKXRepo& repo = TKXApp::Current().Repo();
    for (auto _ : state) {
        benchmark::DoNotOptimize(repo.Contacts());
        benchmark::DoNotOptimize(ContactUsage(repo, {}, KNoDate, KNoDate));
    }
}

} // namespace

BENCHMARK(BM_ContactsFirstBuild)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContactsSearchKeystroke)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContactsReadAlone)->Unit(benchmark::kMillisecond);
