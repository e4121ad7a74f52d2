#include "bench/support/ImportCsv.h"

#include "core/Dates.h"

namespace kx::bench {

QString GenerateImportCsv(int rows) {
    static const char* const KCategories[] = {"Parken", "Wartung", "Versicherung",
                                              "Maut",   "Wäsche",  "Sonderausgabe"};
    static const char* const KFuels[] = {"Diesel", "Super E10", "Super", "AdBlue"};
    QString text =
        QStringLiteral("Datum;Art;Kilometerstand;Menge;Literpreis;Betrag;Kraftstoff;Kategorie;Titel;"
                       "Tankstelle;Notiz\n");
    text.reserve(qsizetype(rows) * 80);
    const TDate first = EncodeDate(1990, 1, 1);
    double counter = 1000;
    for (int i = 0; i < rows; ++i) {
        int y, m, d;
        DecodeDate(first + i / 3, y, m, d);
        const QString date =
            QStringLiteral("%1.%2.%3").arg(d, 2, 10, QChar(u'0')).arg(m, 2, 10, QChar(u'0')).arg(y);
        counter += 17.3;
        const QString km = QString::number(counter, 'f', 1).replace(u'.', u',');
        if (i % 3 != 2) {
            const double litres = 30 + i % 25;
            text += date + QStringLiteral(";Tanken;") + km + u';' +
                    QString::number(litres).replace(u'.', u',') +
                    QStringLiteral(";1,%1;;").arg(600 + i % 300) + QLatin1String(KFuels[i % 4]) +
                    QStringLiteral(";;;Station %1;\n").arg(i % 40);
        } else {
            text += date + QStringLiteral(";Kosten;") + km + QStringLiteral(";;;%1,50;;").arg(10 + i % 200) +
                    QString::fromUtf8(KCategories[i % 6]) + QStringLiteral(";Posten %1;Notiz\n").arg(i % 97);
        }
    }
    return text;
}

} // namespace kx::bench
