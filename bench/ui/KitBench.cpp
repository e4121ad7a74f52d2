// The cost of a long list: 2,000 rows built through TKXKit::ListRow into a list card and laid out at
// 1,180 and 360 wide (a window resized between desktop and phone widths), against a bare Qt layout of
// the same rows (a QVBoxLayout of labels) in the same run. A frame at 60 Hz lasts 16.7 ms.
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Theme.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>

using namespace kx;

namespace {

constexpr int KRows = 2000;

QString Title(int i) {
    return QStringLiteral("Tanken an der Station Nummer %1").arg(i + 1);
}

QString Sub(int i) {
    return QStringLiteral("%1.03.2025 · 48,2 l Super E10").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
}

QString Value(int i) {
    return QStringLiteral("%1,40 €").arg(40 + i % 60);
}

// A page body with one list card of rows, built as a page builds it (in one update bracket).
std::unique_ptr<TKXStack> KitList(int rows, double width) {
    auto body = std::make_unique<TKXStack>();
    body->SetWidth(width);
    TKXCard* list = TKXKit::ListCard(body.get());
    list->BeginUpdate();
    for (int i = 0; i < rows; ++i) {
        TKXKit::ListRow(
            list, "fuel", TKXTheme::AccentPale, TKXTheme::Accent, Title(i), Sub(i), Value(i), "1,627 €/l",
            [](QObject*) {}, true);
    }
    list->EndUpdate();
    QCoreApplication::sendPostedEvents(); // what the event loop runs after a page build
    return body;
}

// The same rows as plain labels in a vertical box layout: title, subtitle and value of a row in one
// label each.
std::unique_ptr<QWidget> BareList(int rows, double width) {
    auto body = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(body.get());
    layout->setSpacing(0);
    for (int i = 0; i < rows; ++i) {
        auto* row = new QWidget(body.get());
        auto* inner = new QHBoxLayout(row);
        auto* texts = new QVBoxLayout();
        texts->addWidget(new QLabel(Title(i), row));
        texts->addWidget(new QLabel(Sub(i), row));
        inner->addLayout(texts, 1);
        inner->addWidget(new QLabel(Value(i), row));
        layout->addWidget(row);
    }
    body->resize(static_cast<int>(width), 100);
    body->show(); // a hidden widget defers its layout until it is shown
    layout->activate();
    QCoreApplication::sendPostedEvents();
    return body;
}

void BM_KitListBuild(benchmark::State& state) {
    TKXTheme::LoadFonts();
    for (auto _ : state) {
        std::unique_ptr<TKXStack> body = KitList(KRows, 1180);
        benchmark::DoNotOptimize(body->Height());
    }
}
BENCHMARK(BM_KitListBuild)->Unit(benchmark::kMillisecond);

void BM_BareListBuild(benchmark::State& state) {
    TKXTheme::LoadFonts();
    for (auto _ : state) {
        std::unique_ptr<QWidget> body = BareList(KRows, 1180);
        benchmark::DoNotOptimize(body->height());
    }
}
BENCHMARK(BM_BareListBuild)->Unit(benchmark::kMillisecond);

// One resize between 1,180 and 360 per iteration (the badge-free rows keep their height).
void BM_KitListRelayout(benchmark::State& state) {
    TKXTheme::LoadFonts();
    std::unique_ptr<TKXStack> body = KitList(KRows, 1180);
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        body->SetWidth(narrow ? 360 : 1180);
        benchmark::DoNotOptimize(body->Height());
    }
}
BENCHMARK(BM_KitListRelayout)->Unit(benchmark::kMillisecond);

void BM_BareListRelayout(benchmark::State& state) {
    TKXTheme::LoadFonts();
    std::unique_ptr<QWidget> body = BareList(KRows, 1180);
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        body->resize(narrow ? 360 : 1180, body->height());
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(body->height());
    }
}
BENCHMARK(BM_BareListRelayout)->Unit(benchmark::kMillisecond);

// A list of rows with badges whose titles need their own line at 360: every resize moves every badge.
void BM_KitBadgeRowsRelayout(benchmark::State& state) {
    TKXTheme::LoadFonts();
    auto body = std::make_unique<TKXStack>();
    body->SetWidth(1180);
    TKXCard* list = TKXKit::ListCard(body.get());
    list->BeginUpdate();
    for (int i = 0; i < KRows; ++i) {
        TKXListRow* row = TKXKit::ListRow(
            list, "wrench", TKXTheme::SoonBack, TKXTheme::SoonStrong,
            QStringLiteral("Hauptuntersuchung und Abgasuntersuchung %1").arg(i), Sub(i), "", "",
            [](QObject*) {}, true);
        row->SetBadge(QStringLiteral("in 12 Tagen"), dsSoon, false);
    }
    list->EndUpdate();
    QCoreApplication::sendPostedEvents();
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        body->SetWidth(narrow ? 360 : 1180);
        benchmark::DoNotOptimize(body->Height());
    }
}
BENCHMARK(BM_KitBadgeRowsRelayout)->Unit(benchmark::kMillisecond);

} // namespace
