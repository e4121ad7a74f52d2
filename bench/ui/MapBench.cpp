// The map's drawing costs: one dense tile (about 5,000 features and 300 place labels) rendered into its
// bitmap at scale 1 and 2, beside decoding the same tile alone, and one pan step of a view that shows
// 12 tiles (all rendered, labels drawn live), as a frame at 60 Hz (16.7 ms) must hold it.
#include "online/VectorTile.h"
#include "tests/support/TileWriter.h"
#include "ui/MapView.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace kx;
using kx::test::TTileWriter;

namespace {

// A city tile: blocks of buildings, a grid of roads of every class, landuse and water areas, and 300
// places, in the layers and classes the map draws.
QByteArray DenseTile() {
    TTileWriter w;
    const char* roads[] = {"motorway",    "trunk",   "primary", "secondary", "tertiary",
                           "residential", "service", "track",   "rail",      "path"};
    w.Layer("landuse");
    for (int i = 0; i < 200; ++i) {
        const int x = (i % 20) * 200, y = (i / 20) * 400;
        w.Polygon({{"class", QString(i % 3 ? "residential" : "commercial")}},
                  {{x, y}, {x + 190, y}, {x + 190, y + 390}, {x, y + 390}});
    }
    w.Layer("water").Polygon({{"class", QString("lake")}}, {{100, 100}, {900, 150}, {800, 700}, {150, 650}});
    w.Layer("building");
    for (int i = 0; i < 3500; ++i) {
        const int x = (i % 70) * 58 + 5, y = (i / 70) * 81 + 5;
        w.Polygon({}, {{x, y}, {x + 40, y}, {x + 40, y + 30}, {x + 20, y + 50}, {x, y + 30}});
    }
    w.Layer("transportation");
    for (int i = 0; i < 1000; ++i) {
        const int a = (i * 37) % 4096, b = (i * 91) % 4096;
        const QString cls = QString::fromLatin1(roads[i % 10]);
        if (i % 2)
            w.Line({{"class", cls}}, {{0, a}, {1024, a + 3}, {2048, a - 2}, {3072, a + 4}, {4096, a}});
        else
            w.Line({{"class", cls}}, {{b, 0}, {b + 2, 1365}, {b - 3, 2730}, {b, 4096}});
    }
    w.Layer("place");
    const char* classes[] = {"city", "town", "village", "suburb", "hamlet"};
    for (int i = 0; i < 300; ++i)
        w.Points({{"class", QString::fromLatin1(classes[i % 5])},
                  {"name", QStringLiteral("Ort %1").arg(i)},
                  {"rank", int64_t(i % 20)}},
                 {{(i * 137) % 4096, (i * 251) % 4096}});
    return w.Bytes();
}

const QByteArray& Tile() {
    static const QByteArray tile = DenseTile();
    return tile;
}

struct TMap {
    TMap()
        : Store(
              Dir.path(),
              [](const QString&, int& status, QByteArray& body) {
                  status = 200;
                  body = Tile();
                  return QString();
              },
              true) {}
    QTemporaryDir Dir;
    TKXMapTileStore Store;
};

void BM_DecodeDenseTile(benchmark::State& state) {
    int features = 0;
    for (auto _ : state) {
        TKXVectorTile tile;
        DecodeTile(Tile(), 14, 0, 0, tile);
        features = tile.FeatureCount();
        benchmark::DoNotOptimize(features);
    }
    state.counters["features"] = features;
}
BENCHMARK(BM_DecodeDenseTile)->Unit(benchmark::kMillisecond);

void BM_RenderDenseTile(benchmark::State& state) {
    TMap map;
    TKXMapView view(nullptr, &map.Store);
    view.SetTileScale(static_cast<double>(state.range(0)));
    view.SetBounds(0, 0, 256, 256);
    view.grab(); // takes the scale
    for (auto _ : state) {
        std::optional<QImage> bitmap = view.RenderTile(14, 0, 0);
        benchmark::DoNotOptimize(bitmap);
    }
}
BENCHMARK(BM_RenderDenseTile)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Paints and delivers until every visible tile of the view has its bitmap.
void Settle(TKXMapView& view) {
    for (int turn = 0; turn < 80 && (turn == 0 || !view.Wanted().empty() || view.RendersRunning() > 0);
         ++turn) {
        view.grab();
        QCoreApplication::sendPostedEvents();
        TKXMapView::WaitForRenders(-1);
        QCoreApplication::sendPostedEvents();
    }
}

// A view of 4 x 3 dense tiles at zoom 14 (the tiles in the store, no bitmap made yet).
std::unique_ptr<TKXMapView> FreshView(TMap& map) {
    auto view = std::make_unique<TKXMapView>(nullptr, &map.Store);
    view->SetTileScale(1);
    view->SetBounds(0, 0, 768, 512);
    view->SetView(PixelYToLat(1000 * 256, 14), PixelXToLng(1000 * 256, 14), 14);
    return view;
}

// The main thread's share of the first frame over 12 dense tiles without bitmaps: the paint and the
// turn that hands the tiles to the render workers; the drawing itself runs on the workers.
void BM_FirstFrameMainThread(benchmark::State& state) {
    TMap map;
    Settle(*FreshView(map)); // the tiles downloaded and decoded once
    QImage frame(768, 512, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TKXMapView> view = FreshView(map);
        state.ResumeTiming();
        view->render(&frame);
        QCoreApplication::sendPostedEvents();
        state.PauseTiming();
        TKXMapView::WaitForRenders(-1);
        QCoreApplication::sendPostedEvents();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstFrameMainThread)->Unit(benchmark::kMillisecond);

// From that first frame until all 12 bitmaps are made and shown (wall time, with the workers).
void BM_FirstRenderAllTiles(benchmark::State& state) {
    TMap map;
    Settle(*FreshView(map));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TKXMapView> view = FreshView(map);
        state.ResumeTiming();
        Settle(*view);
        state.PauseTiming();
        state.counters["bitmaps"] = view->BitmapCount();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstRenderAllTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// A view of 4 x 3 tiles at zoom 14 whose bitmaps are all made; each step pans by 8 pixels and paints
// the frame with its live labels.
void BM_PanStep(benchmark::State& state) {
    TMap map;
    TKXMapView view(nullptr, &map.Store);
    view.SetTileScale(1);
    view.SetShowButtons(true);
    view.SetBounds(0, 0, 768, 512); // with the centre on a tile corner: 12 tiles
    view.SetView(PixelYToLat(1000 * 256, 14), PixelXToLng(1000 * 256, 14), 14);
    Settle(view);
    QImage frame(768, 512, QImage::Format_ARGB32_Premultiplied);
    double dx = 8;
    for (auto _ : state) {
        view.SetView(view.Lat(), PixelXToLng(LngToPixelX(view.Lng(), 14) + dx, 14), 14);
        dx = -dx; // back and forth over the same tiles
        view.render(&frame);
    }
    state.counters["bitmaps"] = view.BitmapCount();
}
BENCHMARK(BM_PanStep)->Unit(benchmark::kMillisecond);

} // namespace
