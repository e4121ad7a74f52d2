/*
 * Looks up German texts in one process-wide table of English pairs, keeps the active language as a
 * flag, and writes numbers and dates in either language. Pairs have to be registered before other
 * threads translate, since the table has no lock; the flag is atomic. A number goes from
 * FormatNumber through PlainFixed, which rounds it to plain text with a point, to
 * ApplyNumberSeparators, which puts in the separators of the chosen settings.
 */
#include "core/Lang.h"

#include "core/Text.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <string>

namespace kx {

namespace {

QHash<QString, QString>& Table() {
    static QHash<QString, QString> table;
    return table;
}

std::atomic<bool> GEnglish{false};

QString& RecordedSystemLanguage() {
    static QString language;
    return language;
}

TKXFormatSettings MakeSettings(QChar decimal, QChar thousand, QChar date, const char* shortDate,
                               QLocale::Language language, QLocale::Territory territory) {
    return {decimal,
            thousand,
            date,
            QLatin1Char(':'),
            QString::fromLatin1(shortDate),
            QLocale(language, territory)};
}

// A variable whose first entry is empty is passed over: LANGUAGE=":en" with LC_ALL unset and
// LANG="de_AT.UTF-8" gives "de_AT.UTF-8".
QString FirstEnvironmentLanguage() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LANG"}) {
        const QString value = qEnvironmentVariable(name).trimmed();
        // LANGUAGE is a colon-separated priority list; only its first entry counts.
        const QString first = value.section(QLatin1Char(':'), 0, 0);
        if (!first.isEmpty())
            return first;
    }
    return {};
}

// value = 0.d1d2...d15 x 10^(exponent + 1): the digits as the number reads in 15 significant places.
struct TDecimalDigits {
    std::string Digits;
    int PointPos = 0; // digits before the decimal point; may be <= 0 or beyond Digits
};

// Needs a finite magnitude without a sign, because the cuts below count on one digit, a point and
// an exponent. 0.05 prints as 5.00000000000000e-02, which gives a 5 with fourteen zeros and
// PointPos -1.
TDecimalDigits SignificantDigits(double magnitude) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
    const std::string text(buf, res.ptr);
    const auto e = text.find('e');
    TDecimalDigits d;
    d.Digits = text.substr(0, 1) + text.substr(2, e - 2);
    d.PointPos = std::stoi(text.substr(e + 1)) + 1;
    return d;
}

// Increments a string of decimal digits by one in its last place; may grow by one leading digit.
void IncrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    // Reached when the digits were all nines: "999" has become "000" and now turns into "1000", so
    // the caller must move its point by one.
    digits.insert(digits.begin(), '1');
}

// Rounds on the decimal digits, not on the double. For 2.675 with 2 decimals keep is 3 and the
// digit at index 3 is 5, so "267" becomes "268" and the text 2.68.
QString PlainFixed(double value, int decimals) {
    TDecimalDigits d = SignificantDigits(std::fabs(value));
    // Puts zeros in front so that one digit stands before the point: 0.05 has PointPos -1, gets
    // two zeros and continues as 005... with PointPos 1.
    if (d.PointPos < 1) {
        d.Digits.insert(0, static_cast<size_t>(1 - d.PointPos), '0');
        d.PointPos = 1;
    }
    const size_t keep = static_cast<size_t>(d.PointPos + decimals);
    // The digit after the kept ones must exist, as it decides the rounding: 1e20 with 2 decimals
    // needs 24 digits and has 15.
    if (d.Digits.size() < keep + 1)
        d.Digits.append(keep + 1 - d.Digits.size(), '0');
    const bool roundUp = d.Digits[keep] >= '5';
    d.Digits.resize(keep);
    if (roundUp) {
        const size_t before = d.Digits.size();
        IncrementDigits(d.Digits);
        // A carry past the first digit lengthens the whole part: 9.99 with 1 decimal goes from
        // "99" to "100" and reads 10.0.
        d.PointPos += static_cast<int>(d.Digits.size() - before);
    }
    std::string whole = d.Digits.substr(0, static_cast<size_t>(d.PointPos));
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    const std::string fraction = d.Digits.substr(static_cast<size_t>(d.PointPos));
    // Tested after rounding: -0.004 with 2 decimals leaves "000" and loses its minus, while -0.005
    // becomes "001" and reads -0.01.
    const bool allZero = d.Digits.find_first_not_of('0') == std::string::npos;
    std::string plain = (value < 0 && !allZero ? "-" : "") + whole;
    if (!fraction.empty())
        plain += "." + fraction;
    return QString::fromLatin1(plain.c_str());
}

} // namespace

QString Tr(const QString& german) {
    if (!GEnglish.load())
        return german;
    // constFind neither inserts nor detaches, so threads can look up side by side; operator[]
    // would add an empty entry for an unknown text.
    const auto it = Table().constFind(german);
    return it == Table().constEnd() ? german : *it;
}

QString Tr(const char* german) {
    return Tr(QString::fromUtf8(german));
}

void RegisterTranslations(std::span<const char* const> pairs) {
    if (pairs.size() % 2 != 0)
        qFatal("RegisterTranslations: odd count (%zu) of German/English texts, the last is \"%s\"",
               pairs.size(), pairs.back());
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        Table().insert(QString::fromUtf8(pairs[i]), QString::fromUtf8(pairs[i + 1]));
}

QString EnglishPairOf(const QString& german) {
    const auto it = Table().constFind(german);
    return it == Table().constEnd() ? QString() : *it;
}

bool IsEnglish() {
    return GEnglish.load();
}

void SetLanguage(const QString& code) {
    // A full locale such as "en_US" is not equal to "en" and therefore selects German.
    GEnglish.store(SameAscii(code, u"en"));
}

QString NormalizeLanguage(const QString& code) {
    const QString lower = AsciiLower(code);
    if (lower == QLatin1String("de") || lower == QLatin1String("en"))
        return lower;
    return SystemPrefersGerman() ? QStringLiteral("de") : QStringLiteral("en");
}

void SetSystemLanguage(const QString& localeOrCode) {
    RecordedSystemLanguage() = AsciiLower(localeOrCode.left(2));
}

QString SystemPreferredLanguage() {
    return AsciiLower(FirstEnvironmentLanguage().left(63));
}

bool SystemPrefersGerman() {
    const QString& recorded = RecordedSystemLanguage();
    if (!recorded.isEmpty())
        return recorded == QLatin1String("de");
    return SystemPreferredLanguage().startsWith(QLatin1String("de"));
}

const TKXFormatSettings& GermanFormatSettings() {
    static const TKXFormatSettings settings =
        MakeSettings(QLatin1Char(','), QLatin1Char('.'), QLatin1Char('.'), "dd.mm.yyyy", QLocale::German,
                     QLocale::Germany);
    return settings;
}

const TKXFormatSettings& EnglishFormatSettings() {
    static const TKXFormatSettings settings =
        MakeSettings(QLatin1Char('.'), QLatin1Char(','), QLatin1Char('/'), "mm/dd/yyyy", QLocale::English,
                     QLocale::UnitedStates);
    return settings;
}

const TKXFormatSettings& CurrentFormatSettings() {
    return IsEnglish() ? EnglishFormatSettings() : GermanFormatSettings();
}

QString FormatDateLocalized(TDate date) {
    if (!IsEnglish())
        return DottedDate(date);
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    const QString monthName = EnglishFormatSettings().Locale.monthName(month, QLocale::ShortFormat);
    return QStringLiteral("%1 %2, %3").arg(monthName).arg(day).arg(year, 4, 10, QLatin1Char('0'));
}

QString FormatNumberLocalized(int decimals, double value) {
    // The two functions take value and decimals in opposite order, and int and double convert
    // silently, so swapped arguments would still compile.
    return FormatNumber(value, decimals, grThousands, CurrentFormatSettings());
}

QString FormatNumber(double value, int decimals, TKXGrouping grouping, const TKXFormatSettings& fs) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return ApplyNumberSeparators(PlainFixed(value, std::clamp(decimals, 0, 18)), grouping, fs);
}

QString ApplyNumberSeparators(QStringView plain, TKXGrouping grouping, const TKXFormatSettings& fs) {
    const bool negative = plain.startsWith(QLatin1Char('-'));
    if (negative)
        plain = plain.mid(1);
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    const QStringView whole = point < 0 ? plain : plain.left(point);
    QString out;
    out.reserve(plain.size() + plain.size() / 3 + 2);
    if (negative)
        out += QLatin1Char('-');
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const qsizetype fromEnd = whole.size() - i;
        // Counts from the right end: in "1234567" separators go in before index 1 and index 4,
        // giving 1.234.567 in German. The test i > 0 keeps "123" from starting with one.
        if (grouping == grThousands && i > 0 && fromEnd % 3 == 0)
            out += fs.ThousandSeparator;
        out += whole[i];
    }
    if (point >= 0) {
        out += fs.DecimalSeparator;
        out += plain.mid(point + 1);
    }
    return out;
}

} // namespace kx
