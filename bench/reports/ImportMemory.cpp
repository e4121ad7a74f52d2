// Peak memory of the CSV import of a generated file of any length: reading, the preview's evaluation,
// the run that takes the preview's verdicts, and a run that decides every row again (each into a
// vehicle of its own). Prints the process's peak resident set after each step; run under
// /usr/bin/time -v for the whole. Usage: bench_import_memory ROWS [FOLDER] [tiny]
// "tiny" writes rows of a date and an amount only (17 bytes), the most rows a file of the largest
// size the import takes can hold, and stops after the preview (the runs would write gigabytes).
#include "bench/support/ImportCsv.h"
#include "catalog/Catalog.h"
#include "core/Dates.h"
#include "core/Migrate.h"
#include "core/Repo.h"
#include "reports/Import.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <memory>

using namespace kx;

namespace {

// The process's peak resident set in MiB, and its reset (Linux).
double PeakMib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void ResetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

QString AddVehicle(TKXRepo& repo) {
    TKXVehicle v;
    v.Name = QStringLiteral("Bench");
    v.VehicleTypeId = QStringLiteral("vt.car");
    repo.Save(v);
    TKXCounter c;
    c.VehicleId = v.Id;
    c.IsMain = true;
    repo.Save(c);
    return v.Id;
}

// Costs of a date and a whole amount, each row its own (the amount rises).
bool WriteTinyCsv(const QString& path, qint64 rows) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray piece = "Datum;Betrag\n";
    for (qint64 i = 0; i < rows; ++i) {
        int y, m, d;
        DecodeDate(EncodeDate(2000, 1, 1) + TDate(i % 36500), y, m, d);
        piece += QStringLiteral("%1.%2.%3;%4\n")
                     .arg(d, 2, 10, QChar(u'0'))
                     .arg(m, 2, 10, QChar(u'0'))
                     .arg(y)
                     .arg(1 + i / 36500)
                     .toLatin1();
        if (piece.size() > 1 << 20) {
            if (file.write(piece) < 0)
                return false;
            piece.clear();
        }
    }
    return file.write(piece) >= 0 && file.flush();
}

int Run(qint64 rows, const QString& folder, bool tiny) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each step's line as it comes
    const QString path = QDir(folder).filePath(QStringLiteral("import.csv"));
    if (!(tiny ? WriteTinyCsv(path, rows) : bench::WriteImportCsv(path, rows))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    TKXStore store(QDir(folder).filePath(QStringLiteral("karvex.db")));
    store.Open();
    MigrateSchema(store);
    TKXCatalog(store).SyncSystemCatalog(true);
    TKXRepo repo(store);
    const QString judged = AddVehicle(repo), decided = AddVehicle(repo);
    ResetPeak();
    std::printf("rows %lld, file %.1f MiB\n", static_cast<long long>(rows),
                double(QFile(path).size()) / 1048576);
    std::printf("before reading      peak %8.1f MiB\n", PeakMib());
    try {
        const std::unique_ptr<TKXImportDoc> doc = LoadImportFile(path);
        std::printf("read                peak %8.1f MiB\n", PeakMib());
        const TKXImportPreview preview = BuildImportPreview(repo, *doc, judged, 50);
        std::printf("preview             peak %8.1f MiB  (%d valid)\n", PeakMib(), preview.Valid);
        if (tiny)
            return 0;
        const TKXImportResult taken = RunImport(repo, *doc, judged, false, {}, preview.Verdicts.get());
        std::printf("run, verdicts taken peak %8.1f MiB  (%d imported)\n", PeakMib(), taken.Imported);
        const TKXImportResult again = RunImport(repo, *doc, decided, false);
        std::printf("run, decided again  peak %8.1f MiB  (%d imported)\n", PeakMib(), again.Imported);
    } catch (const EKXError& e) {
        std::printf("refused: %s (peak %.1f MiB)\n", qPrintable(e.Message()), PeakMib());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 2000000;
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    try {
        return Run(rows, folder, argc > 3 && QByteArray(argv[3]) == "tiny");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
