// Import files: numbers, amounts, dates, times, yes/no words, energies, cost categories and entry kinds.
#include "core/ImportRows.h"
#include "core/Store.h"
#include "core/Text.h"
#include "reports/Import.h"

#include <QVarLengthArray>
#include <cmath>
#include <initializer_list>

namespace kx {

namespace {

// Turns the text cells of import rows into typed values and catalogue ids. NormalizeNumber brings
// a number to one plain form, which ParseImportFloat and ParseImportMoney then convert, while
// ParseImportDate splits off a time of day and hands it to ParseImportTime. The parsers report
// failure by returning false and deliver the value through a reference parameter. Energies, cost
// categories and entry kinds are found by searching the lower-cased text for the words of fixed
// rule tables, in which the first match counts; energies and cost categories try the names in the
// store first. Nothing is kept between calls except these constant tables.
bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A plain integer part of a date or time: digits only, at most 9 of them.
bool ParseIntPart(QStringView text, int& value) {
    // Nine digits give at most 999999999, which fits an int, so the loop needs no overflow check.
    // After a false return value may hold the digits read so far, and callers must not use it.
    if (text.isEmpty() || text.size() > 9)
        return false;
    value = 0;
    for (QChar c : text) {
        if (!IsDigit(c))
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    return true;
}

// Words holds alternatives separated by "|", each searched as a substring of the lower-cased text.
// Blanks inside an alternative count.
struct TCostRule {
    const char* Words;
    const char* Id;
};

// The order is part of the rules: narrow terms stand before the broad ones they occur with.
// "Vollkasko Versicherung" has to meet "vollkasko" before "versicherung", and "Leasingrate" has to
// meet "leasing" before "rate". The blanks in " hu " and " mfk " restrict them to whole words,
// which works because ResolveCostCategory puts a blank at both ends of the text.
const TCostRule KCostRules[] = {
    {"adblue", "cost.fuel.adblue"},
    {"ölwechsel|oelwechsel|oil change|oil", "cost.maint.oil_service"},
    {"hauptuntersuchung|tüv|tuev|hu/au| hu |dekra|pickerl|§57a| mfk ", "cost.inspection.hu"},
    {"inspektion|service|wartung|maintenance|kundendienst", "cost.maint"},
    {"abschlepp|pannenhilfe|towing|breakdown", "cost.repair.breakdown"},
    {"unfall|accident", "cost.repair.accident"},
    {"reparatur|repair|werkstatt", "cost.repair"},
    {"reifen|tire|tyre|räder|raeder|felgen", "cost.tire"},
    {"vollkasko", "cost.insurance.full"},
    {"teilkasko", "cost.insurance.partial"},
    {"versicherung|insurance|haftpflicht", "cost.insurance"},
    {"kfz-steuer|kfzsteuer|steuer|tax", "cost.tax.vehicle_tax"},
    {"zulassung|registration", "cost.tax.registration"},
    {"wäsche|waesche|waschen|wash|waschanlage", "cost.care.wash"},
    {"pflege|reinigung|cleaning|care", "cost.care"},
    {"parkhaus|garage parking", "cost.parking.garage"},
    {"parken|parking|parkgebühr", "cost.parking.parking"},
    {"vignette", "cost.parking.vignette_other"},
    {"maut|toll", "cost.parking.toll"},
    {"leasing|lease", "cost.finance.lease"},
    {"kredit|finanzierung|loan|rate", "cost.finance.installment"},
    {"kaufpreis|purchase", "cost.finance.purchase"},
    {"bußgeld|bussgeld|strafzettel|knöllchen|verwarngeld|fine|ticket", "cost.fines"},
    {"zubehör|zubehoer|accessor|tuning|ausstattung", "cost.accessories"},
    {"stellplatz|miete|rent|winterlager", "cost.rent"},
    {"kraftstoff|tanken|fuel|benzin|diesel|strom|laden|charging", "cost.fuel"},
    {"gutachten|appraisal", "cost.other.appraisal"},
    {"sonstig|other|misc|diverse", "cost.other"},
};

// Built like TCostRule, but an empty Id is allowed: it ends the search without giving an energy.
struct TEnergyRule {
    const char* Words;
    const char* Id;
};

// Order matters here too. "adblue" comes first with an empty id, so that "AdBlue Diesel" does not
// become diesel. "hvo" precedes both "diesel" and "100", "e10" precedes "super" so that "Super
// E10" is not taken for E5, and "schnell" precedes "laden" so that "Schnellladen" gives DC.
const TEnergyRule KEnergyRules[] = {
    {"adblue", ""},
    {"hvo", "energy.hvo100"},
    {"diesel", "energy.diesel"},
    {"e10", "energy.e10"},
    {"super plus|superplus|super+|98|100|v-power|ultimate", "energy.super_plus"},
    {"lpg|autogas|gpl", "energy.lpg"},
    {"cng|erdgas", "energy.cng"},
    {"lng", "energy.lng"},
    {"wasserstoff|hydrogen", "energy.hydrogen"},
    {"2-takt|zweitakt|two-stroke|gemisch", "energy.two_stroke"},
    {"alkylat", "energy.alkylate"},
    {"pflanzenöl|vegetable", "energy.vegoil"},
    {"schnell|fast|dc", "energy.dc"},
    {"strom|elektr|electric|kwh|laden|ac", "energy.ac"},
    {"e5|super|benzin|petrol|gasoline|95", "energy.e5"},
};

} // namespace

// Reduces a number to an optional sign, digits and at most one dot. With a decimal comma,
// "1.234,56 €" becomes "1234.56". Blanks, currency signs and units are skipped; a text without a
// digit fails and leaves canon empty.
bool NormalizeNumber(const QString& text, QChar decimalSep, QString& canon) {
    canon.clear();
    const QChar other = decimalSep == u',' ? QChar(u'.') : QChar(u',');
    // The signs, digits and separators of the text, on the stack for the usual short number.
    QVarLengthArray<QChar, 32> kept;
    bool seenDigit = false, letterAfterDigit = false;
    for (QChar c : QStringView(text).trimmed()) {
        if (IsDigit(c)) {
            // A digit after a unit means a second number, as in "12 km 5"; joining the two would
            // give 125.
            if (letterAfterDigit)
                return false;
            kept.append(c);
            seenDigit = true;
        } else if (c == u',' || c == u'.') {
            kept.append(c);
        } else if (c == u'+' || c == u'-') {
            if (seenDigit)
                return false;
            kept.append(c);
        } else if (c.isLetter() && seenDigit) {
            letterAfterDigit = true;
        }
    }
    if (!seenDigit)
        return false;
    const QStringView keptText(kept.data(), kept.size());
    // The loop above refuses a sign after a digit; this one refuses a sign after another sign or a
    // separator, as in "+-5" or ",-5".
    for (qsizetype i = 1; i < keptText.size(); ++i)
        if (keptText[i] == u'+' || keptText[i] == u'-')
            return false;
    qsizetype seps = keptText.count(decimalSep);
    const qsizetype others = keptText.count(other);
    qsizetype lastSep = keptText.lastIndexOf(decimalSep);
    const qsizetype lastOther = keptText.lastIndexOf(other);
    QChar sep = decimalSep;
    // With a decimal comma, "12.5" has one digit after the dot and is read as 12.5, while "1.234"
    // has three and stays a thousands group, 1234.
    if (seps == 0 && others == 1 && keptText.size() - lastOther - 1 != 3) {
        sep = other; // a single separator not followed by a thousands group is the decimal point
        seps = 1;
        lastSep = lastOther;
    }
    // The decimal separator may occur once. The other one may repeat as a grouping mark, so
    // "1.234.567" with a decimal comma gives 1234567.
    if (seps > 1)
        return false;
    // A group mark behind the decimal separator, as in "1,234.56" with a decimal comma,
    // contradicts the expected format and is refused rather than reinterpreted.
    if (seps == 1 && sep == decimalSep && lastOther > lastSep)
        return false;
    canon.reserve(keptText.size());
    for (qsizetype i = 0; i < keptText.size(); ++i) {
        if (i == lastSep && seps == 1)
            canon += u'.';
        else if (keptText[i] != u',' && keptText[i] != u'.')
            canon += keptText[i];
    }
    return !canon.isEmpty();
}

bool ParseImportFloat(const QString& text, QChar decimalSep, double& value) {
    value = 0;
    QString canon;
    if (!NormalizeNumber(text, decimalSep, canon))
        return false;
    bool ok = false;
    const double v = canon.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Works on the canonical digits without passing through a double. "12,34567" gives 12 units, raw
// 120000, plus 3456 for four decimals, and the fifth digit 7 raises it to 123457. On failure value
// stays the default Currency.
bool ParseImportMoney(const QString& text, QChar decimalSep, Currency& value) {
    value = Currency();
    QString canon;
    if (!NormalizeNumber(text, decimalSep, canon))
        return false;
    // Exact decimal arithmetic: whole units and up to four decimals, a fifth decides the rounding
    // (half away from zero); amounts beyond the money range fail.
    const bool negative = canon.startsWith(u'-');
    QStringView digits(canon);
    if (canon.startsWith(u'-') || canon.startsWith(u'+'))
        digits = digits.sliced(1);
    const qsizetype point = digits.indexOf(u'.');
    const QStringView whole = point < 0 ? digits : digits.first(point);
    const QStringView frac = point < 0 ? QStringView() : digits.sliced(point + 1);
    if (whole.isEmpty() && frac.isEmpty())
        return false;
    // One whole unit is held back, so that four decimals of 9999 plus the rounding step still stay
    // within KMaxRaw. Testing after each digit also stops a long digit run before units can
    // overflow.
    constexpr int64_t KMaxWhole = Currency::KMaxRaw / 10000 - 1;
    int64_t units = 0;
    for (QChar c : whole) {
        units = units * 10 + (c.unicode() - u'0');
        if (units > KMaxWhole)
            return false;
    }
    int64_t raw = units * 10000;
    int64_t scale = 1000;
    for (qsizetype i = 0; i < frac.size() && i < 4; ++i, scale /= 10)
        raw += (frac[i].unicode() - u'0') * scale;
    if (frac.size() > 4 && frac[4] >= u'5')
        raw += 1;
    // The sign is applied after rounding the magnitude; that is what takes -0.00005 away from zero
    // to raw -1.
    value = Currency::FromRaw(negative ? -raw : raw);
    return true;
}

// Gives "HH:MM" in 24-hour form, so "3:05 PM" becomes "15:05". timeText is written only on
// success.
bool ParseImportTime(const QString& text, QString& timeText) {
    QString t = AsciiLower(text.trimmed());
    if (t.isEmpty())
        return false;
    bool pm = false, am = false;
    if (t.endsWith(u"pm") || t.endsWith(u"am")) {
        (t.endsWith(u"pm") ? pm : am) = true;
        t.chop(2);
        t = t.trimmed();
    }
    if (const qsizetype dot = t.indexOf(u'.'); dot >= 0)
        t.truncate(dot);
    // A zone offset is cut off and a "z" removed, not applied: the clock time is taken as written.
    if (const qsizetype plus = t.indexOf(u'+'); plus >= 0)
        t.truncate(plus);
    if (const qsizetype z = t.indexOf(u'z'); z >= 0)
        t.remove(z, 1);
    const QStringList parts = t.split(u':');
    int hour = 0, minute = 0;
    // Only hour and minute are read; a third part, the seconds, is ignored.
    if (parts.size() < 2 || !ParseIntPart(parts[0].trimmed(), hour) ||
        !ParseIntPart(parts[1].trimmed(), minute))
        return false;
    // 12 PM stays 12 and 12 AM becomes 0.
    if (pm && hour < 12)
        hour += 12;
    else if (am && hour == 12)
        hour = 0;
    if (hour > 23 || minute > 59)
        return false;
    timeText = QStringLiteral("%1:%2").arg(hour, 2, 10, QChar(u'0')).arg(minute, 2, 10, QChar(u'0'));
    return true;
}

// On failure date is KNoDate and timeText is empty. On success timeText may still be empty.
bool ParseImportDate(const QString& text, TKXDateOrder order, TDate& date, QString& timeText) {
    // Views into text throughout: this runs for every row of an import, several times.
    date = KNoDate;
    timeText.clear();
    const QStringView t = QStringView(text).trimmed();
    if (t.isEmpty())
        return false;
    // The time follows the first blank, or a "T" at index 10 as in "2024-03-05T14:30".
    qsizetype split = t.indexOf(u' ');
    if (split < 0 && t.size() > 10 && t[10] == u'T')
        split = 10;
    QStringView datePart = (split < 0 ? t : t.first(split)).trimmed();
    const QStringView timePart = split < 0 ? QStringView() : t.sliced(split + 1).trimmed();
    // Without this, "05.03.2024." would yield a fourth, empty part and be refused.
    if (datePart.endsWith(u'.'))
        datePart.chop(1);
    // Day, month and year between dots, slashes or dashes, empty parts included.
    QStringView parts[3];
    int count = 0;
    qsizetype start = 0;
    // Running one step past the last character closes the final part, which has no separator
    // behind it.
    for (qsizetype i = 0; i <= datePart.size(); ++i) {
        if (i < datePart.size() && datePart[i] != u'.' && datePart[i] != u'/' && datePart[i] != u'-')
            continue;
        // Tested before the store below, since parts has room for three.
        if (count == 3)
            return false;
        parts[count++] = datePart.sliced(start, i - start);
        start = i + 1;
    }
    int p[3] = {0, 0, 0};
    if (count != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!ParseIntPart(parts[i], p[i]))
            return false;
    int year, month, day;
    // Four characters in front mean year first, whatever order says.
    if (parts[0].size() == 4) {
        year = p[0], month = p[1], day = p[2];
    } else {
        // Month first for slash dates and, as real US exports write them, for dash dates.
        if (order == doMDY && (datePart.contains(u'/') || datePart.contains(u'-')))
            month = p[0], day = p[1];
        else
            day = p[0], month = p[1];
        year = p[2];
        // Years of one or two digits turn at 70: 69 becomes 2069 and 70 becomes 1970.
        if (parts[2].size() < 3)
            year += year < 70 ? 2000 : 1900;
    }
    if (year < 1900 || year > 2200)
        return false;
    const TDate d = EncodeDate(year, month, day);
    if (d == KNoDate)
        return false;
    date = d;
    // The result is ignored on purpose: an unreadable time leaves timeText empty, but the date
    // still counts.
    if (!timePart.isEmpty())
        ParseImportTime(timePart.toString(), timeText);
    return true;
}

// The minimum length admits "1.2.24" but keeps out "1.2.3", which ParseImportDate would read as a
// day in 2003.
bool IsDateLike(const QString& text) {
    const QString t = text.trimmed();
    TDate date;
    QString time;
    return t.size() >= 6 && ParseImportDate(t, doDMY, date, time);
}

// Looks at the characters only and asks for no digit, so a lone "-" passes; NormalizeNumber may
// still refuse such a text.
bool IsNumberLike(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!(IsDigit(c) || c == u' ' || c == u'+' || c == u',' || c == u'-' || c == u'.' || c.isSpace()))
            return false;
    return true;
}

bool IsAllDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

// The comparison is case-sensitive, so callers pass lower-cased text. Empty alternatives are
// skipped because every text contains the empty string.
bool ContainsAnyWord(const QString& text, const QString& words) {
    for (QStringView word : QStringView(words).split(u'|'))
        if (!word.isEmpty() && text.contains(word))
            return true;
    return false;
}

// Compares the whole cell, not parts of it. A text in neither this list nor that of IsFalseWord
// gets false from both, which lets a caller tell an unknown word from a no.
bool IsTrueWord(const QString& text) {
    return IsOneOf(AsciiLower(text.trimmed()),
                   {"1", "ja", "j", "yes", "y", "true", "wahr", "x", "voll", "full", "vollgetankt", "✓"});
}

bool IsFalseWord(const QString& text) {
    return IsOneOf(AsciiLower(text.trimmed()),
                   {"0", "nein", "n", "no", "false", "falsch", "teil", "partial", "teilbetankung", "-"});
}

bool CatalogItemExists(TKXStore& store, const QString& id) {
    return LiveCatalogItemExists(store, id);
}

// The hundreds digit selects the group, 302 / 100 = 3, and single codes refine it. An empty result
// means no energy, as for 216 within the diesel group or for codes outside groups 1 to 6.
QString FuelioEnergyId(int code) {
    switch (code / 100) {
    case 1:
        return IsOneOf(QString::number(code), {"112", "113", "114", "117", "118"})
                   ? QStringLiteral("energy.super_plus")
                   : QStringLiteral("energy.e5");
    case 2:
        return code == 216 ? QString() : QStringLiteral("energy.diesel");
    case 3:
        return code == 301   ? QStringLiteral("energy.e5")
               : code == 302 ? QStringLiteral("energy.e10")
                             : QString();
    case 4:
        return QStringLiteral("energy.lpg");
    case 5:
        return QStringLiteral("energy.cng");
    case 6:
        return code == 602 ? QStringLiteral("energy.dc") : QStringLiteral("energy.ac");
    default:
        return {};
    }
}

// Returns an empty string when nothing fits. A text of digits alone is never searched for words:
// "98" by itself gives no energy, while "Super 98" does.
QString ResolveEnergyId(TKXStore& store, const QString& text, TKXImportSource source) {
    const QString t = text.trimmed();
    const QString l = AsciiLower(t);
    if (l.isEmpty())
        return {};
    QString id;
    if (IsAllDigits(l)) {
        // Up to nine digits always fit the int that toInt returns.
        if (source == isFuelio && l.size() <= 9)
            id = FuelioEnergyId(l.toInt());
    } else {
        const QString found = EnergyIdNamed(store, t);
        if (!found.isEmpty())
            return found;
        for (const TEnergyRule& rule : KEnergyRules)
            if (ContainsAnyWord(l, QString::fromUtf8(rule.Words))) {
                // The search ends at the first matching rule even if its id is empty or absent
                // from the store; no later rule is tried.
                id = QString::fromUtf8(rule.Id);
                break;
            }
    }
    return !id.isEmpty() && CatalogItemExists(store, id) ? id : QString();
}

// Tries the store's own names before the word rules. On false, id is empty.
bool ResolveCostCategory(TKXStore& store, const QString& text, QString& id) {
    id.clear();
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    id = CostCategoryIdNamed(store, t);
    if (!id.isEmpty())
        return true;
    const QString s = u' ' + AsciiLower(t) + u' ';
    for (const TCostRule& rule : KCostRules) {
        const QString ruleId = QString::fromUtf8(rule.Id);
        // A rule whose category is absent from the store is passed over, so a broader one can
        // still match: "oil change service" falls back from the oil service to cost.maint.
        if (ContainsAnyWord(s, QString::fromUtf8(rule.Words)) && CatalogItemExists(store, ruleId)) {
            id = ruleId;
            return true;
        }
    }
    return false;
}

// -1 means empty or unrecognised, while -2 and -3 are real results, so a test for below zero would
// mix them up.
int KindFromText(const QString& text) {
    const QString l = AsciiLower(text.trimmed());
    if (l.isEmpty())
        return -1;
    struct TRule {
        QString Words;
        int Code;
    };
    // Made once: the kind column is read for every row of a file.
    static const TRule KRules[] = {
        {QStringLiteral("tank|fuel|refuel|fill|laden|charg|betank"), 0},
        {QStringLiteral("einnahme|income"), -2},
        {QStringLiteral("fahrt|trip"), -3},
        {QStringLiteral("service|wartung|inspektion|maintenance|reparatur|repair"), 2},
        {QStringLiteral("reifen|tire|tyre"), 3},
        {QStringLiteral("betriebsstoff|fluid"), 4},
        {QStringLiteral("ereignis|event"), 5},
        {QStringLiteral("kosten|cost|ausgabe|expense"), 1},
    };
    // The first match decides: "Tankkosten" gives 0 through "tank" and "Servicekosten" gives 2,
    // because the general cost words stand last.
    for (const TRule& rule : KRules)
        if (ContainsAnyWord(l, rule.Words))
            return rule.Code;
    return -1;
}

} // namespace kx
