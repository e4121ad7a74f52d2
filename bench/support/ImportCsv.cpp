/*
 * Builds a semicolon-separated table of refuels and costs whose rows are computed from their index
 * alone, without random numbers, so the same row count gives the same text. Both public functions
 * share Header and Row: one collects the whole text in memory, the other writes it to a file in
 * pieces.
 */
#include "bench/support/ImportCsv.h"

#include "core/Dates.h"

#include <QFile>

namespace kx::bench {

namespace {

QString Header() {
    return QStringLiteral("Datum;Art;Kilometerstand;Menge;Literpreis;Betrag;Kraftstoff;Kategorie;Titel;"
                          "Tankstelle;Notiz\n");
}

// Row i of the file (from 0), with its line break.
QString Row(qint64 i) {
    static const char* const KCategories[] = {"Parken", "Wartung", "Versicherung",
                                              "Maut",   "Wäsche",  "Sonderausgabe"};
    static const char* const KFuels[] = {"Diesel", "Super E10", "Super", "AdBlue"};
    // Three rows share a day: row 7 has 7 / 3 = 2 and falls on 3 January 1990.
    int y, m, d;
    // Dates run over 150 years and begin again: the import takes years up to 2200 only, and the rising
    // odometer keeps rows of a repeated day apart.
    DecodeDate(EncodeDate(1990, 1, 1) + TDate(i / 3 % 54750), y, m, d);
    const QString date =
        QStringLiteral("%1.%2.%3").arg(d, 2, 10, QChar(u'0')).arg(m, 2, 10, QChar(u'0')).arg(y);
    const QString km = QString::number(1000 + 17.3 * double(i + 1), 'f', 1).replace(u'.', u',');
    if (i % 3 != 2) {
        // A refuel row leaves the amount column empty and gives quantity and unit price instead.
        const double litres = double(30 + i % 25);
        return date + QStringLiteral(";Tanken;") + km + u';' + QString::number(litres).replace(u'.', u',') +
               QStringLiteral(";1,%1;;").arg(600 + i % 300) + QLatin1String(KFuels[i % 4]) +
               QStringLiteral(";;;Station %1;\n").arg(i % 40);
    }
    return date + QStringLiteral(";Kosten;") + km + QStringLiteral(";;;%1,50;;").arg(10 + i % 200) +
           QString::fromUtf8(KCategories[i % 6]) + QStringLiteral(";Posten %1;Notiz\n").arg(i % 97);
}

} // namespace

QString GenerateImportCsv(int rows) {
    QString text = Header();
    text.reserve(qsizetype(rows) * 80);
    for (int i = 0; i < rows; ++i)
        text += Row(i);
    return text;
}

bool WriteImportCsv(const QString& path, qint64 rows) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString piece = Header();
    for (qint64 i = 0; i < rows; ++i) {
        piece += Row(i);
        // Counts characters, about a million, before the conversion to UTF-8.
        if (piece.size() > 1 << 20) {
            if (file.write(piece.toUtf8()) < 0)
                return false;
            piece.clear();
        }
    }
    // Writes the rest, which for no rows is the header alone; flush makes buffered write errors
    // count too.
    return file.write(piece.toUtf8()) >= 0 && file.flush();
}

} // namespace kx::bench
