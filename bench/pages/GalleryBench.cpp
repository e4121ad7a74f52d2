// One step of the photo gallery to the next photo of 4000 x 3000 JPEGs: with the neighbour already
// decoded (painted while the user dragged it in) against decoding it on the step, in the same run.
// A frame at 60 Hz lasts 16.7 ms.
#include "bench/support/BenchShell.h"
#include "logic/Attachments.h"
#include "pages/photos/PhotosGallery.h"
#include "ui/Photos.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>

using namespace kx;

namespace {

constexpr int KPhotos = 4;

// A data folder with one vehicle and its photos, each a 4000 x 3000 JPEG with some detail to decode.
struct TGalleryData {
    bench::TBenchDataFolder Folder;
    std::vector<TKXAttachment> Photos;

    TGalleryData() {
        for (int i = 0; i < KPhotos; ++i) {
            QImage image(4000, 3000, QImage::Format_RGB32);
            QPainter painter(&image);
            for (int y = 0; y < 3000; y += 50)
                painter.fillRect(0, y, 4000, 50, QColor::fromHsv((y / 50 * 13 + i * 40) % 360, 160, 220));
            painter.setFont(QFont("DejaVu Sans", 600));
            painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i + 1));
            painter.end();
            const QString file = Folder.FilePath(QString("photo%1.jpg").arg(i));
            image.save(file, "JPG", 85);
            SharedAttachments().ImportFile(file, otVehicle, Folder.Vehicle(), "doc.photo", {}, imSave);
        }
        Photos = SharedAttachments().Photos(Folder.Vehicle());
    }
};

TGalleryData& Data() {
    static TGalleryData data;
    return data;
}

// From the first photo to the second and what the next paint needs: the shown photo's picture.
void Step(benchmark::State& state, bool neighbourDecoded) {
    TGalleryData& data = Data();
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<TKXGalleryView>(nullptr);
        view->SetSize(1180, 800);
        view->SetPhotos(&data.Photos, 0, QString(), false);
        view->BitmapAt(0);
        if (neighbourDecoded)
            view->BitmapAt(1);
        state.ResumeTiming();
        view->Go(1);
        benchmark::DoNotOptimize(view->BitmapAt(view->Index()));
        state.PauseTiming();
        view.reset(); // freeing the pictures is not part of the step
        state.ResumeTiming();
    }
}

void BM_GalleryStepNeighbourDecoded(benchmark::State& state) {
    Step(state, true);
}
void BM_GalleryStepNeighbourNotDecoded(benchmark::State& state) {
    Step(state, false);
}

// Fixed rounds: the untimed decoding before each step would otherwise run thousands of times.
BENCHMARK(BM_GalleryStepNeighbourDecoded)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_GalleryStepNeighbourNotDecoded)->Unit(benchmark::kMillisecond)->Iterations(12);

} // namespace
