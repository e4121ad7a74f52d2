// One step of the photo gallery to the next photo of 4000 x 3000 JPEGs: with the neighbour already
// decoded (painted while the user dragged it in) against decoding it on the step, in the same run.
// A frame at 60 Hz lasts 16.7 ms.
#include "catalog/App.h"
#include "core/Paths.h"
#include "core/Store.h"
#include "logic/Attachments.h"
#include "ui/Photos.h"
#include "ui/PhotosGallery.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace kx;

namespace {

constexpr int KPhotos = 4;

// A data folder with one vehicle and its photos, each a 4000 x 3000 JPEG with some detail to decode.
struct TGalleryData {
    QTemporaryDir Dir;
    std::unique_ptr<TKXStore> Store;
    std::vector<TKXAttachment> Photos;

    TGalleryData() {
        TKXPaths::SetRootForTests(Dir.path());
        Store = std::make_unique<TKXStore>(Dir.filePath("karvex.db"));
        TKXApp::SetCurrent(std::make_unique<TKXApp>(*Store));
        QString error;
        if (!TKXApp::Current().Start(error))
            qFatal("%s", qPrintable(error));
        TKXVehicle vehicle;
        vehicle.VehicleTypeId = "vt.car";
        vehicle.Name = "Golf";
        TKXApp::Current().Repo().Save(vehicle);
        for (int i = 0; i < KPhotos; ++i) {
            QImage image(4000, 3000, QImage::Format_RGB32);
            QPainter painter(&image);
            for (int y = 0; y < 3000; y += 50)
                painter.fillRect(0, y, 4000, 50, QColor::fromHsv((y / 50 * 13 + i * 40) % 360, 160, 220));
            painter.setFont(QFont("DejaVu Sans", 600));
            painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i + 1));
            painter.end();
            const QString file = Dir.filePath(QString("photo%1.jpg").arg(i));
            image.save(file, "JPG", 85);
            SharedAttachments().ImportFile(file, otVehicle, vehicle.Id, "doc.photo", {}, imSave);
        }
        Photos = SharedAttachments().Photos(vehicle.Id);
    }
    ~TGalleryData() {
        TKXApp::FreeCurrent();
        Store.reset();
        TKXPaths::SetRootForTests(QString());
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

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
