// One keystroke in the searchable picker over 1,000 items: the filter and the rebuilt rows (with the
// freeing of the old ones, and once more with painting the panel), against the filter alone. The
// frame of a 60 Hz display is 16.7 ms.
#include "bench/support/BenchRun.h"
#include "bench/support/BenchShell.h"
#include "ui/MainMenuRules.h"
#include "ui/MainPicker.h"
#include "ui/kit/Control.h"
#include "ui/kit/Theme.h"

#include <QPixmap>
#include <benchmark/benchmark.h>
#include <limits>

using namespace kx;

using bench::TBenchShell;

namespace {

// A make catalog's shape: makes at level 0, models under them, with an icon on every item.
std::vector<TKXChoiceItem> Catalog(int count) {
    static const char* const KMakes[] = {"Audi",  "BMW",     "Claas",      "Deutz-Fahr",
                                         "Fendt", "Ford",    "John Deere", "Mercedes-Benz",
                                         "Opel",  "Renault", "Škoda",      "Volkswagen"};
    std::vector<TKXChoiceItem> items;
    for (int i = 0; i < count; ++i) {
        const QString make = QString::fromUtf8(KMakes[(i / 20) % std::size(KMakes)]);
        if (i % 20 == 0)
            items.push_back({QString::number(i), make, 0, QStringLiteral("car")});
        else
            items.push_back({QString::number(i), make + QStringLiteral(" Modell ") + QString::number(i), 1,
                             QStringLiteral("car")});
    }
    return items;
}

// What a user types and deletes again: from one letter (many rows) to a whole name (few).
const QStringList KKeystrokes = {"m", "mo", "mod", "mode", "model", "modell 5", "modell 51", "modell 5",
                                 "f", "fe", "fen", "fend", "fendt", "fen",      "fe",        "f"};

struct TPickerRig {
    TBenchShell Shell;
    TKXRectangle Panel;
    TKXPicker* Picker;
    qsizetype Next = 0;
    explicit TPickerRig(int items) {
        Panel.SetSize(TKXTheme::Picker.Width, TKXTheme::Picker.MaxHeight);
        Picker = new TKXPicker(&Panel, Shell, QStringLiteral("Marke"), Catalog(items), QString(), {});
        Picker->Fill(QString());
        bench::RunEventLoopTurn();
    }
    // The next of the keystrokes, in turn.
    void Type() { Picker->Fill(KKeystrokes[Next++ % KKeystrokes.size()]); }
};

void BM_PickerKeystroke(benchmark::State& state) {
    TKXTheme::LoadFonts();
    TPickerRig rig(int(state.range(0)));
    for (auto _ : state) {
        rig.Type();
        bench::RunEventLoopTurn();
    }
}
BENCHMARK(BM_PickerKeystroke)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PickerKeystrokePainted(benchmark::State& state) {
    TKXTheme::LoadFonts();
    TPickerRig rig(int(state.range(0)));
    for (auto _ : state) {
        rig.Type();
        bench::RunEventLoopTurn();
        benchmark::DoNotOptimize(rig.Panel.grab());
    }
}
BENCHMARK(BM_PickerKeystrokePainted)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same keystrokes with every row made at once, as a list without rows made on demand would.
void BM_PickerKeystrokeAllRows(benchmark::State& state) {
    TKXTheme::LoadFonts();
    TPickerRig rig(int(state.range(0)));
    for (auto _ : state) {
        rig.Type();
        rig.Picker->MakeRowsAbove(std::numeric_limits<double>::max());
        bench::RunEventLoopTurn();
    }
}
BENCHMARK(BM_PickerKeystrokeAllRows)->Arg(1000)->Unit(benchmark::kMillisecond);

// The worst keystroke: the search emptied again, so the first 400 rows come back.
void BM_PickerClearSearch(benchmark::State& state) {
    TKXTheme::LoadFonts();
    TPickerRig rig(int(state.range(0)));
    bool empty = false;
    for (auto _ : state) {
        empty = !empty;
        rig.Picker->Fill(empty ? QString() : QStringLiteral("fendt modell 1"));
        bench::RunEventLoopTurn();
    }
}
BENCHMARK(BM_PickerClearSearch)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PickerFilterOnly(benchmark::State& state) {
    std::vector<QString> texts;
    std::vector<int> levels;
    for (const TKXChoiceItem& item : Catalog(int(state.range(0)))) {
        texts.push_back(item.Text);
        levels.push_back(item.Level);
    }
    const TKXPickerFilter filter(texts, levels);
    qsizetype next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(filter.Rows(KKeystrokes[next++ % KKeystrokes.size()]));
}
BENCHMARK(BM_PickerFilterOnly)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
