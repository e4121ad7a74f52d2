// The PDF writer on the logbook's worst case: a table of 10,000 rows whose note column holds 300
// characters each, fitted to the column, laid out and saved to memory. Beside it, one TextWidth per
// cell of the same table, the least that any fitting can cost, and the fitting of the notes alone.
#include "reports/Pdf.h"

#include <QBuffer>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

using namespace kx;

namespace {

constexpr int KRows = 10000;
constexpr int KNoteLength = 300;
constexpr float KSize = 7.5f;

const std::vector<TKXPdfColumn>& Columns() {
    static const std::vector<TKXPdfColumn> columns = {
        TKXPdfColumn::Make(QStringLiteral("Datum"), 52, paLeft),
        TKXPdfColumn::Make(QStringLiteral("Start"), 48, paRight),
        TKXPdfColumn::Make(QStringLiteral("Ziel"), 48, paRight),
        TKXPdfColumn::Make(QStringLiteral("Strecke"), 40, paRight),
        TKXPdfColumn::Make(QStringLiteral("Zweck"), 70, paLeft),
        TKXPdfColumn::Make(QStringLiteral("Notiz"), 0, paLeft),
    };
    return columns;
}

// Rows of a logbook: German words with umlauts and an occasional euro sign, notes of 300 characters.
const std::vector<QStringList>& Rows() {
    static const std::vector<QStringList> rows = [] {
        const QStringList words = {
            QStringLiteral("Fahrt"),     QStringLiteral("zum"),       QStringLiteral("Kunden"),
            QStringLiteral("Müller"),    QStringLiteral("in"),        QStringLiteral("Göttingen,"),
            QStringLiteral("Parken"),    QStringLiteral("4,50 €"),    QStringLiteral("–"),
            QStringLiteral("Rückfahrt"), QStringLiteral("über"),      QStringLiteral("Kassel;"),
            QStringLiteral("Stau"),      QStringLiteral("auf"),       QStringLiteral("der"),
            QStringLiteral("A7"),        QStringLiteral("Baustelle"), QStringLiteral("„Nord“")};
        std::mt19937 random(34);
        std::vector<QStringList> out;
        out.reserve(KRows);
        int km = 12000;
        for (int i = 0; i < KRows; ++i) {
            QString note;
            while (note.size() < KNoteLength)
                note += words[int(random() % words.size())] + u' ';
            note.truncate(KNoteLength);
            const int distance = 5 + int(random() % 300);
            out.push_back({QStringLiteral("%1.%2.2024")
                               .arg(i % 28 + 1, 2, 10, QChar(u'0'))
                               .arg(i % 12 + 1, 2, 10, QChar(u'0')),
                           QString::number(km), QString::number(km + distance), QString::number(distance),
                           i % 3 == 0 ? QStringLiteral("Privatfahrt") : QStringLiteral("Dienstfahrt"), note});
            km += distance;
        }
        return out;
    }();
    return rows;
}

void BM_LogbookTableSaved(benchmark::State& state) {
    const auto& rows = Rows();
    qint64 bytes = 0;
    for (auto _ : state) {
        TKXPdf pdf;
        pdf.BeginTable(Columns(), KSize, 14, true);
        for (const QStringList& row : rows)
            pdf.TableRow(row);
        pdf.EndTable();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        pdf.SaveToStream(buffer);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["MiB"] = double(bytes) / (1024.0 * 1024.0);
    state.SetItemsProcessed(state.iterations() * KRows);
}
BENCHMARK(BM_LogbookTableSaved)->Unit(benchmark::kMillisecond);

// One width per cell: the floor under any fitting of the table's cells.
void BM_TextWidthPerCell(benchmark::State& state) {
    const auto& rows = Rows();
    for (auto _ : state) {
        float sum = 0;
        for (const QStringList& row : rows)
            for (const QString& cell : row)
                sum += TKXPdf::TextWidth(cell, KSize, false);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * KRows);
}
BENCHMARK(BM_TextWidthPerCell)->Unit(benchmark::kMillisecond);

// The notes alone, fitted to the note column's width.
void BM_FitNotes(benchmark::State& state) {
    const auto& rows = Rows();
    TKXPdf probe;
    probe.BeginTable(Columns(), KSize, 14, false);
    const float width = probe.ColumnWidth(5) - 10;
    for (auto _ : state) {
        qsizetype kept = 0;
        for (const QStringList& row : rows)
            kept += TKXPdf::FitText(row[5], KSize, false, width).size();
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * KRows);
}
BENCHMARK(BM_FitNotes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
