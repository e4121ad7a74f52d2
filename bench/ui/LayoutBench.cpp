// The cost of laying out a long page body: 300 cards, each with a title and a wrapped paragraph, in a
// stack, realigned at a new width (the window being resized), and of measuring wrapped text.
#include "ui/kit/Layout.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <benchmark/benchmark.h>

using namespace kx;

namespace {

const QString KParagraph = QStringLiteral(
    "Die Hauptuntersuchung ist in drei Wochen fällig. Der Reifenwechsel auf Sommerreifen steht ab Ostern an, "
    "der Ölwechsel nach weiteren 2.000 Kilometern.");

void BuildBody(TKXStack& body, int cards) {
    body.BeginUpdate();
    for (int i = 0; i < cards; ++i) {
        auto* card = new TKXCard(&body);
        auto* title = new TKXText(card);
        title->SetStyle(TKXTheme::SectionTitle);
        title->SetText(QStringLiteral("Karte %1").arg(i + 1));
        auto* text = new TKXText(card);
        text->SetText(KParagraph);
    }
    body.EndUpdate();
}

void BM_RealignLongBody(benchmark::State& state) {
    TKXTheme::LoadFonts();
    TKXStack body;
    body.SetGap(16);
    body.SetWidth(1180);
    BuildBody(body, static_cast<int>(state.range(0)));
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        body.SetWidth(narrow ? 360 : 1180);
        benchmark::DoNotOptimize(body.Height());
    }
}
BENCHMARK(BM_RealignLongBody)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_TextHeight(benchmark::State& state) {
    TKXTheme::LoadFonts();
    double width = 200;
    for (auto _ : state) {
        width = width > 600 ? 200 : width + 7;
        benchmark::DoNotOptimize(TextHeight(KParagraph, TKXTheme::Body, width));
    }
}
BENCHMARK(BM_TextHeight)->Unit(benchmark::kMicrosecond);

} // namespace
