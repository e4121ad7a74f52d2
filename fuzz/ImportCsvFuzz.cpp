// Fuzz target for the CSV import's reader: any bytes are decoded, tokenized and split into sections,
// every source template is applied, and every cell goes through the value parsers. Checks what the
// document promises: no row has more cells than its header names, every row has its line, and the
// tokenizer fed in two pieces gives the records of the whole text.
#include "reports/Import.h"

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

void ParseCells(const kx::TKXImportDoc& doc) {
    for (const kx::TKXImportSection& section : doc.Sections()) {
        Check(section.Rows.size() == section.Lines.size());
        Check(section.Mapping.size() == size_t(section.ColumnCount()));
        for (const QStringList& row : section.Rows) {
            Check(row.size() <= section.Header.size());
            for (const QString& cell : row) {
                double number;
                kx::Currency money;
                kx::TDate date;
                QString time;
                kx::ParseImportFloat(cell, doc.DecimalSep, number);
                kx::ParseImportMoney(cell, doc.DecimalSep, money);
                if (kx::ParseImportDate(cell, section.DateOrder, date, time))
                    Check(date != kx::KNoDate);
                kx::KindFromText(cell);
                kx::MatchHeader(cell);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString encoding;
    const QString text = kx::DecodeImportBytes(bytes, encoding);
    const auto doc = kx::ParseImportText(text, QStringLiteral("fuzz.csv"));
    ParseCells(*doc);
    // The file reader feeds the tokenizer in pieces: cut anywhere, the records are the same.
    const qsizetype cut = size > 0 ? qsizetype(data[0]) * text.size() / 256 : 0;
    kx::TImportTokenizer pieces(doc->Delimiter);
    pieces.Feed(QStringView(text).first(cut));
    pieces.Feed(QStringView(text).sliced(cut));
    const std::vector<kx::TRawRecord> fed = pieces.Finish();
    const std::vector<kx::TRawRecord> whole = kx::TokenizeImportText(text, doc->Delimiter);
    Check(fed.size() == whole.size());
    for (size_t i = 0; i < fed.size() && i < whole.size(); ++i)
        Check(fed[i].Line == whole[i].Line && fed[i].Cells == whole[i].Cells);
    for (kx::TKXImportSource source : {kx::isGeneric, kx::isSpritmonitor, kx::isDrivenote, kx::isFuelio}) {
        doc->ApplyTemplate(source);
        for (kx::TKXImportSection& section : doc->Sections()) {
            section.SetMapping(0, kx::ifDate);
            section.Sample(0);
        }
    }
    return 0;
}
