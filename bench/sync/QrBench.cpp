// QR decoding of camera-sized pictures and encoding of the sync link.
#include "sync/QrCode.h"
#include "sync/QrDecode.h"

#include <benchmark/benchmark.h>
#include <random>

namespace {

using namespace kx;

// Times QR decoding on synthetic 12-megapixel pictures and QR encoding of one fixed link. Pictures
// are built before the timed loops, so these hold decode or encode calls alone. The link drawn
// into the picture is also the text the decoder must return, and the two encode runs differ only
// in their mask argument.
const QString KLink =
    QStringLiteral("com.velteric.karvex://sync?c=KXS2-7QF4-MX9D-3KLP-ZR8W-Q5TN-8HJC&p=velteric");

// A 4000 x 3000 noisy mid-grey picture, optionally with a small code printed light on dark in its centre,
// which only the last pass (inversion) reads.
TKXGrayImage Photo(bool withCode) {
    TKXGrayImage photo = NewGrayImage(4000, 3000, 0);
    // The fixed seed repeats the same noise in every run; its values, 100 to 149, lie between the
    // code's 60 and 200.
    std::mt19937 random(42);
    for (uint8_t& p : photo.Pixels)
        p = static_cast<uint8_t>(100 + random() % 50);
    if (!withCode)
        return photo;
    const TQrMatrix code = QrEncodeText(KLink, TQrStufe::qsM, -1);
    // Adds a quiet zone of 4 modules per side: a 37-module code would give 45 * 6 = 270 pixels,
    // left 1865 and top 1365.
    const int modules = static_cast<int>(code.size()) + 8, scale = 6;
    const int left = (photo.Width - modules * scale) / 2, top = (photo.Height - modules * scale) / 2;
    for (int y = 0; y < modules * scale; ++y)
        for (int x = 0; x < modules * scale; ++x) {
            const int mx = x / scale - 4, my = y / scale - 4;
            // Pixels 0 to 23 fall in the margin (modules -4 to -1), so the range checks must come
            // before the matrix lookup.
            const bool dark = mx >= 0 && my >= 0 && mx < modules - 8 && my < modules - 8 &&
                              code[static_cast<size_t>(my)][static_cast<size_t>(mx)];
            photo.Pixels[static_cast<size_t>(top + y) * photo.Width + left + x] = dark ? 200 : 60;
        }
    return photo;
}

void BM_MultiPass_CodeInLastPass(benchmark::State& state) {
    const TKXGrayImage photo = Photo(true);
    QString text;
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeQrMultiPass(photo, text, 1600));
    // Without this check a decoder that misses the code would still report a plausible time.
    if (text != KLink)
        state.SkipWithError("code not found");
}

void BM_MultiPass_NoCode(benchmark::State& state) {
    const TKXGrayImage photo = Photo(false);
    QString text;
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeQrMultiPass(photo, text, 1600));
}

void BM_OnePass_ScaledTo1600(benchmark::State& state) {
    // Scaling stays outside the timing, which leaves a single decoding pass.
    const TKXGrayImage scaled = ScaleGrayToMax(Photo(false), 1600);
    QString text;
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeQrOnce(scaled, false, text));
}

void BM_Encode_SyncLink_AutomaticMask(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(QrEncodeText(KLink, TQrStufe::qsM, -1));
}

void BM_Encode_SyncLink_FixedMask(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(QrEncodeText(KLink, TQrStufe::qsM, 3));
}

BENCHMARK(BM_MultiPass_CodeInLastPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiPass_NoCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePass_ScaledTo1600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode_SyncLink_AutomaticMask)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Encode_SyncLink_FixedMask)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
