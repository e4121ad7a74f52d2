/*
 * Answers when a vehicle's next main inspection is due by sending the input to the Austrian, Swiss
 * or German rules, after ruling out vehicles without a plate. It also provides the month
 * arithmetic, note building and type matching that the country rules share. Dates become running
 * month numbers, are shifted there and turned back into month ends.
 */
#include "logic/Deadlines.h"

#include "core/Lang.h"
#include "logic/DeadlinesRules.h"

#include <algorithm>

namespace kx {

namespace deadlines {

// Consecutive months differ by 1, also across years, so intervals can simply be added. March 2024
// gives 2024 * 12 + 2 = 24290; the day is lost.
int MonthIndex(TDate date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return y * 12 + m - 1;
}

TDate FirstDayOfMonthIndex(int monthIndex) {
    return EncodeDate(monthIndex / 12, monthIndex % 12 + 1, 1);
}

TDate LastDayOfMonthIndex(int monthIndex) {
    return EndOfMonth(FirstDayOfMonthIndex(monthIndex));
}

void AppendNote(QString& note, const QString& sentence) {
    if (!note.isEmpty())
        note += QLatin1Char(' ');
    note += sentence;
}

void AppendNote(QString& note, const char* sentence) {
    AppendNote(note, QString::fromUtf8(sentence));
}

bool TypeIn(const QString& typeKey, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (SameAscii(typeKey, QString::fromLatin1(key)))
            return true;
    return false;
}

QString FormatTonnes(int kg) {
    // "0.##": at most two decimals, trailing zeros and a bare separator dropped, no grouping.
    const TKXFormatSettings& format = CurrentFormatSettings();
    QString text = FormatNumber(kg / 1000.0, 2, grNone, format);
    // Zeros may be cut only behind a separator: "3,50" becomes "3,5" and "12,00" becomes "12", but
    // a plain "10" must stay.
    if (text.contains(format.DecimalSeparator)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(format.DecimalSeparator))
            text.chop(1);
    }
    return text;
}

QString MassAssumedNote(int kg) {
    return QString::fromUtf8("Gesamtmasse unbekannt – %1 t angenommen.").arg(FormatTonnes(kg));
}

} // namespace deadlines

using namespace deadlines;

TKXHuResult NextMainInspection(const TKXHuInput& input, TDate today) {
    TKXHuResult result;
    // Checked before the country rules so that they never see a vehicle without a plate.
    if (input.PlateKind == pkNone) {
        switch (input.Country) {
        case cAT:
            result.Rule = QString::fromUtf8("KFG § 57a (nicht prüfpflichtig)");
            break;
        case cCH:
            result.Rule = QString::fromUtf8("VTS Art. 33 (nicht prüfpflichtig)");
            break;
        default:
            result.Rule = QString::fromUtf8("StVZO § 29 i. V. m. Anl. VIII Nr. 2.1");
            break;
        }
        result.Note = QString::fromUtf8("Fahrzeug ohne Kennzeichen: keine periodische Prüfung.");
        return result;
    }
    switch (input.Country) {
    case cAT:
        NextMainInspectionAT(input, result);
        break;
    case cCH:
        NextMainInspectionCH(input, result);
        break;
    // Any country other than Austria and Switzerland gets the German rules.
    default:
        NextMainInspectionDE(input, result, today);
        break;
    }
    return result;
}

} // namespace kx
