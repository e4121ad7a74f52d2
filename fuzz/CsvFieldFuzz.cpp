// Fuzz target: CSV fields of the entry export, which carry free text from the user and from outside
// services (station names). Beyond "no crash": a field reads back as the text it was made from, and a
// field left unquoted holds no separator, quote or line break.

#include "core/Csv.h"
#include "fuzz/FuzzSupport.h"

using namespace kx;
using kx::fuzz::Check;

namespace {

// Reads one field as a spreadsheet does: a quoted field loses its quotes and inner quotes are undoubled.
QString ReadField(const QString& field) {
    if (!field.startsWith(u'"'))
        return field;
    Check(field.size() >= 2 && field.endsWith(u'"'), "a quoted field ends with a quote");
    QString text;
    for (qsizetype i = 1; i < field.size() - 1; ++i) {
        if (field[i] == u'"') {
            Check(i + 1 < field.size() - 1 && field[i + 1] == u'"', "inner quotes are doubled");
            ++i;
        }
        text += field[i];
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = kx::fuzz::Text(data, size);
    const QString field = CsvField(text);
    if (!field.startsWith(u'"')) {
        for (const char16_t c : {u';', u'"', u'\r', u'\n'})
            Check(!field.contains(QChar(c)), "an unquoted field holds no separator, quote or line break");
    }
    Check(ReadField(field) == text, "a field reads back as its text");
    return 0;
}
