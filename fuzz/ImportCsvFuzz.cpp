// Fuzz target for the CSV import's reader: any bytes are decoded, tokenized and split into sections,
// every source template is applied, and every cell goes through the value parsers. Checks what the
// document promises: no row has more cells than its header names, and every row has its line.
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
    for (kx::TKXImportSource source : {kx::isGeneric, kx::isSpritmonitor, kx::isDrivenote, kx::isFuelio}) {
        doc->ApplyTemplate(source);
        for (kx::TKXImportSection& section : doc->Sections()) {
            section.SetMapping(0, kx::ifDate);
            section.Sample(0);
        }
    }
    return 0;
}
