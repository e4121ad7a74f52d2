// Sync stores: the folder store against plain file writes and a directory walk, and listing the maker's
// service (its fake on 127.0.0.1) against fetching the same pages with bare libcurl.
#include "sync/SyncVelteric.h"
#include "tests/support/FakeSyncService.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace kx;

// Pits two sync stores against the same work done by hand. The folder pair writes 5,000 payloads
// of 64 KiB, about 312 MiB, into a fresh directory in every iteration and then lists them. The
// listing pair reads one shared service of 20,000 one-byte objects, filled on first use before the
// timed loop starts.
constexpr int KObjects = 5000;
const QByteArray KPayload(64 * 1024, '\x5a');

// Padding to ten digits makes name order match number order within a folder: 5 becomes
// pk/dev1/0000000005.kxp.
QString PackageName(int i) {
    return QStringLiteral("pk/dev%1/%2.kxp").arg(i % 4).arg(i, 10, 10, QLatin1Char('0'));
}

void BM_FolderStore_PutThenList(benchmark::State& state) {
    for (auto _ : state) {
        // Creating and removing the directory falls inside the timing, here and in the plain-file
        // run alike.
        QTemporaryDir dir;
        TKXFolderSyncStore store(dir.path());
        for (int i = 0; i < KObjects; ++i)
            store.Put(PackageName(i), KPayload);
        benchmark::DoNotOptimize(store.List(QStringLiteral("pk/")).size());
    }
}

void BM_PlainFiles_WriteThenWalk(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        // QFile does not create missing folders, so the four that PackageName uses must exist
        // first.
        for (int i = 0; i < 4; ++i)
            QDir().mkpath(dir.path() + QStringLiteral("/pk/dev%1").arg(i));
        for (int i = 0; i < KObjects; ++i) {
            QFile file(dir.path() + QLatin1Char('/') + PackageName(i));
            file.open(QIODevice::WriteOnly);
            file.write(KPayload);
        }
        int count = 0;
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            // Asking for the size makes the walk read file metadata, not just names.
            benchmark::DoNotOptimize(it.fileInfo().size());
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
}

struct TFilledService {
    test::TFakeSyncService Service{QStringLiteral("space"), QStringLiteral("token")};
    TFilledService() {
        Service.CreateSpace();
        for (int i = 0; i < 20000; ++i)
            Service.SetObject(PackageName(i), "x");
        // 20,000 objects at 1,000 a page make the 20 pages that the bare run requests.
        Service.SetPageSize(1000);
    }
};

TFilledService& Filled() {
    static TFilledService filled;
    return filled;
}

void BM_Velteric_List20000(benchmark::State& state) {
    TKXVeltericSyncStore store(Filled().Service.BaseUrl(), QStringLiteral("space"), QStringLiteral("token"),
                               QStringLiteral("dev"), SyncPlatformName());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.List(QString()).size());
}

// libcurl aborts a transfer whose callback returns another count than it was handed, so the full
// size is returned although the data is dropped.
size_t Discard(char*, size_t size, size_t count, void* total) {
    *static_cast<size_t*>(total) += size * count;
    return size * count;
}

void BM_BareCurl_20Pages(benchmark::State& state) {
    const QString base = Filled().Service.BaseUrl();
    for (auto _ : state) {
        size_t total = 0;
        for (int page = 0; page < 20; ++page) {
            // A new handle per page means that no connection is reused between pages.
            CURL* curl = curl_easy_init();
            // The cursor is computed, not taken from the previous answer: the last page asks from
            // 19000.
            const QByteArray url =
                (base + QStringLiteral("obj/list?prefix=&cursor=%1").arg(page * 1000)).toUtf8();
            curl_slist* headers = curl_slist_append(nullptr, "Authorization: Bearer token");
            headers = curl_slist_append(headers, "X-KX-Space: space");
            curl_easy_setopt(curl, CURLOPT_URL, url.constData());
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &total);
            curl_easy_perform(curl);
            // libcurl does not copy the header list, so it must outlive the transfer.
            curl_slist_free_all(headers);
            curl_easy_cleanup(curl);
        }
        benchmark::DoNotOptimize(total);
    }
}

BENCHMARK(BM_FolderStore_PutThenList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFiles_WriteThenWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Velteric_List20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCurl_20Pages)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
