/*
 * Turns a vehicle's entries into semicolon-separated text and writes such text to disk. EntriesCsv
 * walks the repository's list backwards, reads each entry again with its details and has
 * EntryRecord format one line. Text from users or services first passes TextCell and then, like
 * every other cell, CsvField, so the apostrophe lands inside any quotes. Building and writing are
 * separate steps that meet only in the leading U+FEFF, which the writer strips and puts back as
 * bytes.
 */
#include "core/Csv.h"

#include "core/Lang.h"
#include "core/LangData.h"
#include "core/Paths.h"

#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace kx {

void RegisterCsvTexts() {
    // The German template has to stay identical to the one WriteCsvFile raises EKXCsv with; the
    // placeholders are the file name and the system's error text.
    RegisterErrorTexts(
        {"CSV-Datei konnte nicht geschrieben werden: %1: %2", "Could not write the CSV file: %1: %2"});
}

namespace {

const QString KCrLf = QStringLiteral("\r\n");
const QString KHeader =
    QStringLiteral("Datum;Art;Zähler;Kategorie;Titel;Menge;Einheitspreis;Betrag;Voll;Tankstelle;Notiz");

QString KindText(TKXEntryKind kind) {
    // Indexed by the number of the entry kind, so the order must follow TKXEntryKind; a number
    // outside 0 to 6 gives an empty cell.
    static const char* const KNames[] = {"Tanken", "Kosten",        "Service", "Fahrt",
                                         "Reifen", "Betriebsstoff", "Ereignis"};
    const int index = static_cast<int>(kind);
    return index >= 0 && index < 7 ? QString::fromUtf8(KNames[index]) : QString();
}

QString DateText(TDate date) {
    return date == KNoDate ? QString() : DottedDate(date);
}

// Up to three decimals, decimal comma, no grouping, no trailing zeros; empty for exactly 0.
QString NumberText(double value) {
    if (value == 0)
        return {};
    QString text = FormatNumber(value, 3, grNone, GermanFormatSettings());
    // Zeros are cut only behind a comma, or 100 would shrink to 1. With three decimals 12,500
    // becomes 12,5 and 7,000 becomes 7.
    if (text.contains(QLatin1Char(','))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char(',')))
            text.chop(1);
    }
    return text;
}

// Four decimals with a decimal comma, trailing zeros dropped down to two decimals: 1,799; 100,00; -5,50.
QString MoneyText(Currency amount) {
    const int64_t raw = amount.Raw();
    // Negating in unsigned arithmetic keeps the lowest 64-bit value from overflowing.
    const uint64_t magnitude = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    // The raw amount counts ten-thousandths: 17990 splits into 1 and 7990, giving 1,799, while
    // -55000 splits into 5 and 5000, giving -5,50. Padding to four digits keeps 10500 at 1,05
    // instead of 1,50.
    QString fraction = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
    while (fraction.size() > 2 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return (raw < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 10000) +
           QLatin1Char(',') + fraction;
}

// A spreadsheet runs a cell that starts like a formula; free text from the user or from outside
// services (station names) must arrive as text.
QString TextCell(const QString& text) {
    static const QString KFormulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && KFormulaStarts.contains(text.front()))
        return QLatin1Char('\'') + text;
    return text;
}

// Remembers each category name for the length of one export, so the store is asked once per id; an
// id without a name is remembered as empty too.
class TCategoryNames {
public:
    explicit TCategoryNames(TKXStore& store) : FStore(store) {}
    QString NameOf(const QString& id) {
        if (id.isEmpty())
            return {};
        auto it = FNames.constFind(id);
        if (it == FNames.constEnd())
            it = FNames.insert(
                id, FStore.ScalarStr(QStringLiteral("SELECT name_de FROM catalog_item WHERE id = :p0"), {id},
                                     QString()));
        return *it;
    }

private:
    TKXStore& FStore;
    QHash<QString, QString> FNames;
};

QString EntryRecord(const TKXEntry& e, TCategoryNames& categories) {
    const bool fuel = e.HasFuel;
    // The order must match the columns of KHeader. Number and money cells skip TextCell, since a
    // negative amount starts with a minus and would otherwise get an apostrophe. Fuel columns stay
    // empty for entries without a fuel part, and a zero unit price is left blank while a zero
    // amount is written as 0,00.
    const QStringList fields = {
        DateText(e.Date),
        KindText(e.Kind),
        NumberText(e.CounterValue),
        TextCell(categories.NameOf(e.CategoryId)),
        TextCell(e.Title),
        fuel ? NumberText(e.Fuel.Quantity) : QString(),
        fuel && !e.Fuel.UnitPrice.IsZero() ? MoneyText(e.Fuel.UnitPrice) : QString(),
        MoneyText(e.Amount),
        fuel ? (e.Fuel.FullTank ? QStringLiteral("ja") : QStringLiteral("nein")) : QString(),
        fuel ? TextCell(e.Fuel.StationName) : QString(),
        TextCell(e.Note),
    };
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& field : fields)
        quoted << CsvField(field);
    return quoted.join(QLatin1Char(';')) + KCrLf;
}

} // namespace

QString EntriesCsv(TKXRepo& repo, const QString& vehicleId, TKXEntryKinds kinds) {
    QString text = QChar(0xFEFF) + KHeader + KCrLf;
    const std::vector<TKXEntry> newestFirst = repo.Entries(vehicleId, KNoDate, KNoDate, kinds);
    TCategoryNames categories(repo.Store());
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
        const std::optional<TKXEntry> entry = repo.EntryWithDetails(it->Id);
        if (entry && !entry->Deleted) // removed since the list was read
            text += EntryRecord(*entry, categories);
    }
    return text;
}

void WriteCsvFile(const QString& fileName, const QString& text) {
    // The view points into text, which outlives it, so dropping the mark copies nothing.
    const QStringView body = text.startsWith(QChar(0xFEFF)) ? QStringView(text).mid(1) : QStringView(text);
    QSaveFile file(fileName);
    const QByteArray utf8 = body.toUtf8();
    // The chain stops at the first failure, so commit runs only after every byte was taken;
    // without it QSaveFile discards its temporary file and the old file stays.
    const bool written = OpenPrivate(file, QIODevice::WriteOnly) && file.write("\xEF\xBB\xBF", 3) == 3 &&
                         file.write(utf8) == utf8.size() && file.commit();
    if (!written)
        throw EKXCsv(QStringLiteral("CSV-Datei konnte nicht geschrieben werden: %1: %2"),
                     {fileName, file.errorString()});
}

QString CsvField(const QString& text) {
    static const QString KSpecial = QStringLiteral(";\"\r\n");
    const bool needsQuotes =
        std::any_of(text.begin(), text.end(), [](QChar c) { return KSpecial.contains(c); });
    if (!needsQuotes)
        return text;
    QString inner = text;
    // Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b".
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace kx
