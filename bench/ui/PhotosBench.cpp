// The cost of photo thumbnails: a thumbnail of a 12-megapixel JPEG made as the cache makes it
// (orientation read, scaled decode, square, JPEG file written) against a full-size decode of that
// file in the same run; the thumbnail cache's Get at 480 for a hit, a miss served by a fresh
// thumbnail file and a miss that decodes a 4000 x 3000 JPEG; and a strip of 60 photos painted from a
// warm and from a cold cache, and painted again with its cropped thumbnails kept. Runs on a temporary data
// folder of its own.
#include "bench/support/BenchShell.h"
#include "ui/Photos.h"
#include "ui/PhotosStrip.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace kx;

namespace {

// A data folder with a started context, a vehicle and its photos (12-megapixel JPEGs).
struct TPhotoData {
    bench::TBenchDataFolder Folder;
    QString Source = Folder.FilePath("photo.jpg");

    TPhotoData() {
        QImage picture(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, QColor(30, 90, 160));
        gradient.setColorAt(1, QColor(220, 140, 60));
        painter.fillRect(picture.rect(), gradient);
        painter.end();
        picture.save(Source, "JPG", 90);
    }
    TKXAttachment AddPhoto() {
        return SharedAttachments().ImportFile(Source, otVehicle, Folder.Vehicle(), "doc.photo", QString(),
                                              imSave);
    }
};

TPhotoData& Data() {
    static TPhotoData data;
    return data;
}

// The thumbnail of a new photo made again each round: not in the cache and no thumbnail file, so the
// photo itself is decoded.
void MakeThumbnail(benchmark::State& state) {
    const TKXAttachment photo = Data().AddPhoto();
    for (auto _ : state) {
        ThumbCache().Invalidate(photo.Id);
        TKXAttachments::DeleteThumbs(photo.Id);
        benchmark::DoNotOptimize(CachedThumb(&photo, KThumbLarge));
    }
}

void BM_ThumbnailAsTheCacheMakesIt(benchmark::State& state) {
    MakeThumbnail(state);
}
BENCHMARK(BM_ThumbnailAsTheCacheMakesIt)->Unit(benchmark::kMillisecond);

void BM_FullSizeDecode(benchmark::State& state) {
    for (auto _ : state) {
        QImageReader reader(Data().Source);
        benchmark::DoNotOptimize(reader.read());
    }
}
BENCHMARK(BM_FullSizeDecode)->Unit(benchmark::kMillisecond);

void BM_CacheGetHit(benchmark::State& state) {
    const TKXAttachment photo = Data().AddPhoto();
    CachedThumb(&photo, KThumbLarge);
    for (auto _ : state)
        benchmark::DoNotOptimize(CachedThumb(&photo, KThumbLarge));
}
BENCHMARK(BM_CacheGetHit)->Unit(benchmark::kMicrosecond);

void BM_CacheGetMissFreshFile(benchmark::State& state) {
    const TKXAttachment photo = Data().AddPhoto();
    CachedThumb(&photo, KThumbLarge); // writes the thumbnail file
    for (auto _ : state) {
        ThumbCache().Invalidate(photo.Id);
        benchmark::DoNotOptimize(CachedThumb(&photo, KThumbLarge));
    }
}
BENCHMARK(BM_CacheGetMissFreshFile)->Unit(benchmark::kMillisecond);

void BM_CacheGetMissDecode(benchmark::State& state) {
    MakeThumbnail(state);
}
BENCHMARK(BM_CacheGetMissDecode)->Unit(benchmark::kMillisecond);

// A strip of the vehicle's photos (60, and the few the benchmarks above added), their thumbnail
// files on disk, painted at 720 wide.
struct TStrip {
    std::unique_ptr<TKXStack> Host = std::make_unique<TKXStack>();
    std::vector<TKXAttachment> Photos;
    TKXAttachmentStrip* Strip = nullptr;

    TStrip() {
        static std::vector<TKXAttachment> photos = [] {
            std::vector<TKXAttachment> list;
            TPhotoData& data = Data();
            for (int i = 0; i < 60; ++i)
                list.push_back(data.AddPhoto());
            for (const TKXAttachment& photo : list)
                CachedThumb(&photo, KThumbLarge); // thumbnail files written once
            return list;
        }();
        Photos = photos;
        Host->SetWidth(720);
        Strip = CreateAttachmentStrip(Host.get(), nullptr, otVehicle, Data().Folder.Vehicle(), smPhotos,
                                      "Fotos", "camera", QString(), true, nullptr, QString());
        Host->Relayout();
    }
    // Into one image made once, as a window paints into its backing store.
    void Paint() {
        if (Canvas.size() != Host->size())
            Canvas = QImage(Host->size(), QImage::Format_ARGB32_Premultiplied);
        Canvas.fill(Qt::white);
        Host->render(&Canvas);
        benchmark::DoNotOptimize(Canvas);
    }
    QImage Canvas;
};

void BM_StripPaintWarm(benchmark::State& state) {
    TStrip strip;
    strip.Paint();
    for (auto _ : state) {
        for (TKXAttachTile* tile : strip.Strip->findChildren<TKXAttachTile*>())
            tile->Setup(tile->Attachment(), true, tile->IsTitle()); // brushes dropped, cache warm
        strip.Paint();
    }
    state.counters["tiles"] = double(strip.Strip->findChildren<TKXAttachTile*>().size());
}
BENCHMARK(BM_StripPaintWarm)->Unit(benchmark::kMillisecond);

// Painting again with every tile's cropped thumbnail kept (scrolling, hover).
void BM_StripRepaint(benchmark::State& state) {
    TStrip strip;
    strip.Paint();
    for (auto _ : state)
        strip.Paint();
}
BENCHMARK(BM_StripRepaint)->Unit(benchmark::kMillisecond);

void BM_StripPaintCold(benchmark::State& state) {
    TStrip strip;
    for (auto _ : state) {
        ThumbCache().Clear(); // thumbnails come from their files again
        for (TKXAttachTile* tile : strip.Strip->findChildren<TKXAttachTile*>())
            tile->Setup(tile->Attachment(), true, tile->IsTitle());
        strip.Paint();
    }
}
BENCHMARK(BM_StripPaintCold)->Unit(benchmark::kMillisecond);

} // namespace
