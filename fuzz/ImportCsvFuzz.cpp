// Fuzz target for the CSV import's reader: any bytes are decoded, tokenized and split into sections,
// every source template is applied, and every cell goes through the value parsers. Checks what the
// document promises: no row has more cells than its header names, every row has its line, and the
// tokenizer fed in two pieces gives the records of the whole text.
#include "reports/Import.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// A pass over the rows reads them again: as many as each section counts, the first as kept.
void CheckPass(const kx::TKXImportDoc& doc) {
    std::vector<int> seen(doc.Sections().size());
    doc.ForEachRow([&](const kx::TKXImportRecord& record) {
        Check(record.Section >= 0 && size_t(record.Section) < seen.size());
        const kx::TKXImportSection& section = doc.Sections()[size_t(record.Section)];
        Check(record.Index == seen[size_t(record.Section)]++);
        if (size_t(record.Index) < section.Rows.size())
            Check(record.Cells == section.Rows[size_t(record.Index)] &&
                  record.Line == section.Lines[size_t(record.Index)]);
    });
    for (size_t s = 0; s < seen.size(); ++s)
        Check(seen[s] == doc.Sections()[s].RowCount);
}

void ParseCells(const kx::TKXImportDoc& doc) {
    for (const kx::TKXImportSection& section : doc.Sections()) {
        Check(section.Rows.size() == section.Lines.size());
        Check(section.Rows.size() <= kx::KKeptImportRows && int(section.Rows.size()) <= section.RowCount);
        Check(section.Seen.size() == size_t(section.ColumnCount()));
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
    CheckPass(*doc);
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
