// The folder walks of the attachments against a bare walk of the same folder: TotalSize and
// OrphanFiles over 10,000 receipt files (with 10,000 rows naming all but 100 of them), beside a
// trash of 1,000 files and 2,000 thumbnails that both leave out. The bare walk visits all 13,000 files,
// with their sizes (the least TotalSize can do) and without (the least OrphanFiles can do).
#include "core/Migrate.h"
#include "core/Paths.h"
#include "core/Repo.h"
#include "logic/Attachments.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace kx;

namespace {

constexpr int KFiles = 10000;
constexpr int KOrphans = 100;
constexpr int KTrashFiles = 1000;
constexpr int KThumbs = 2000;

void WriteFile(const QString& path, qsizetype size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, 'x')) != size)
        throw std::runtime_error("cannot write a benchmark file");
}

// A data folder with its database: receipt files over five years, their rows, a trash and thumbnails.
struct TReceiptFolder {
    QTemporaryDir Dir;
    std::unique_ptr<TKXStore> Store;
    std::unique_ptr<TKXRepo> Repo;

    TReceiptFolder() : Store(std::make_unique<TKXStore>(Dir.filePath(QStringLiteral("karvex.db")))) {
        if (!Dir.isValid() || !Store->Open())
            throw std::runtime_error("cannot create the benchmark database");
        MigrateSchema(*Store);
        Repo = std::make_unique<TKXRepo>(*Store);
        TKXPaths::SetRootForTests(Dir.path());
        const QString root = TKXPaths::AttachmentDir();
        for (int year = 2021; year <= 2025; ++year)
            QDir().mkpath(root + QLatin1Char('/') + QString::number(year));
        QDir().mkpath(root + QStringLiteral("/_geloescht/2020"));
        QDir().mkpath(root + QStringLiteral("/_thumbs"));

        std::vector<TKXAttachment> rows;
        for (int i = 0; i < KFiles; ++i) {
            const QString name =
                QString::number(2021 + i % 5) + QLatin1Char('/') + NewId() + QStringLiteral(".pdf");
            WriteFile(root + QLatin1Char('/') + name, 1000 + i % 4000);
            if (i % (KFiles / KOrphans) == 0)
                continue; // an orphan
            TKXAttachment row;
            row.OwnerType = otEntry;
            row.OwnerId = NewId();
            row.FileName = name;
            row.DocTypeId = QStringLiteral("doc.receipt");
            rows.push_back(std::move(row));
        }
        RunInTransaction(*Store, [&] {
            for (TKXAttachment& row : rows)
                Repo->Save(row);
        });
        for (int i = 0; i < KTrashFiles; ++i)
            WriteFile(root + QStringLiteral("/_geloescht/2020/") + NewId() + QStringLiteral(".pdf"), 500);
        for (int i = 0; i < KThumbs; ++i)
            WriteFile(root + QStringLiteral("/_thumbs/") + NewId() + QStringLiteral("_96.jpg"), 300);
    }
    ~TReceiptFolder() { TKXPaths::SetRootForTests({}); }
};

TReceiptFolder& Folder() {
    static TReceiptFolder folder;
    return folder;
}

// The whole folder with std::filesystem: every file, its size asked when range(0) is 1.
void BM_BareWalk(benchmark::State& state) {
    namespace fs = std::filesystem;
    Folder();
    const fs::path root = QFile::encodeName(TKXPaths::AttachmentDir()).toStdString();
    const bool sizes = state.range(0) != 0;
    for (auto _ : state) {
        uintmax_t total = 0;
        int files = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file()) {
                total += sizes ? entry.file_size() : 0;
                ++files;
            }
        benchmark::DoNotOptimize(total);
        state.counters["files"] = files;
    }
}

void BM_TotalSize(benchmark::State& state) {
    TKXAttachments attachments(*Folder().Repo);
    for (auto _ : state)
        benchmark::DoNotOptimize(attachments.TotalSize());
}

void BM_OrphanFiles(benchmark::State& state) {
    TKXAttachments attachments(*Folder().Repo);
    for (auto _ : state) {
        const QStringList orphans = attachments.OrphanFiles();
        if (orphans.size() != KOrphans)
            state.SkipWithError("unexpected number of orphans");
    }
}

// Not asked for, but the third check of the folder: every row's name resolved and its file looked up.
void BM_MissingFiles(benchmark::State& state) {
    TKXAttachments attachments(*Folder().Repo);
    for (auto _ : state)
        if (!attachments.MissingFiles().isEmpty())
            state.SkipWithError("unexpected missing files");
}

} // namespace

BENCHMARK(BM_BareWalk)->ArgName("sizes")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TotalSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrphanFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissingFiles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
