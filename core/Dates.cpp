#include "core/Dates.h"

#include <cmath>
#include <optional>

namespace kx {

namespace {
// Julian day number of 1899-12-30, day 0 of TDate.
constexpr qint64 KEpochJulianDay = 2415019;

QDate AsQDate(TDate date) {
    return QDate::fromJulianDay(date + KEpochJulianDay);
}
TDate FromValidQDate(const QDate& date) {
    return static_cast<TDate>(date.toJulianDay() - KEpochJulianDay);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The date of a text that starts with ten ASCII characters with digits where IsoToDate reads its
// three numbers; nullopt for any other text. Then the text's first ten characters are these bytes,
// and IsoToDate would read the same numbers.
std::optional<TDate> PlainIsoDate(QByteArrayView text) {
    if (text.size() < 10)
        return std::nullopt;
    for (int i = 0; i < 10; ++i) {
        const bool numberPosition = i != 4 && i != 7;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || (numberPosition && !IsDigit(text[i])))
            return std::nullopt;
    }
    const auto number = [text](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    return EncodeDate(number(0, 4), number(5, 2), number(8, 2));
}

QString Padded(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Writes value (0 .. 10^width - 1) as width digits with leading zeros and moves out past them.
void PutDigits(QChar*& out, int value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = QLatin1Char(char('0' + value % 10));
    out += width;
}
} // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int KDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : KDays[month - 1];
}

TDate EncodeDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month))
        return KNoDate;
    return FromValidQDate(QDate(year, month, day));
}

void DecodeDate(TDate date, int& year, int& month, int& day) {
    AsQDate(date).getDate(&year, &month, &day);
}

int YearOf(TDate date) {
    return AsQDate(date).year();
}
int MonthOf(TDate date) {
    return AsQDate(date).month();
}
int DayOf(TDate date) {
    return AsQDate(date).day();
}

namespace {
// Counted in 64 bits: intervals come from outside, and a huge count must give no date rather than
// overflow on the way.
TDate AddMonths(TDate date, int64_t months) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    const int64_t total = int64_t{y} * 12 + (m - 1) + months;
    if (total < 12 || total >= int64_t{10000} * 12)
        return KNoDate;
    y = static_cast<int>(total / 12);
    m = static_cast<int>(total % 12) + 1;
    return EncodeDate(y, m, std::min(d, DaysInMonth(y, m)));
}
} // namespace

TDate IncMonth(TDate date, int months) {
    return AddMonths(date, months);
}

TDate IncYear(TDate date, int years) {
    return AddMonths(date, int64_t{years} * 12);
}

TDate StartOfMonth(TDate date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return EncodeDate(y, m, 1);
}

TDate EndOfMonth(TDate date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return EncodeDate(y, m, DaysInMonth(y, m));
}

int DayOfWeekIso(TDate date) {
    return AsQDate(date).dayOfWeek();
}

int IsoWeek(TDate date, int* isoYear) {
    return AsQDate(date).weekNumber(isoYear);
}

QDate ToQDate(TDate date) {
    return date == KNoDate ? QDate() : AsQDate(date);
}

TDate FromQDate(const QDate& date) {
    return date.isValid() ? FromValidQDate(date) : KNoDate;
}

TDate DateOf(TDateTime moment) {
    return static_cast<TDate>(std::floor(moment));
}

QString DateToIso(TDate date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return Padded(y, 4) + QLatin1Char('-') + Padded(m, 2) + QLatin1Char('-') + Padded(d, 2);
}

TDate IsoToDate(const QString& text) {
    if (text.size() < 10)
        return KNoDate;
    const auto number = [&](int from, int len) {
        bool ok = false;
        const int v = text.mid(from, len).toInt(&ok);
        return ok ? v : 0;
    };
    return EncodeDate(number(0, 4), number(5, 2), number(8, 2));
}

TDate IsoBytesToDate(QByteArrayView utf8) {
    if (const std::optional<TDate> date = PlainIsoDate(utf8))
        return *date;
    return IsoToDate(QString::fromUtf8(utf8));
}

QString DottedDate(TDate date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    if (y < 0 || y > 9999 || m < 0 || m > 99 || d < 0 || d > 99)
        return Padded(d, 2) + QLatin1Char('.') + Padded(m, 2) + QLatin1Char('.') + Padded(y, 4);
    // Written in place: lists and reports format thousands of dates.
    QString text(10, Qt::Uninitialized);
    QChar* out = text.data();
    PutDigits(out, d, 2);
    *out++ = QLatin1Char('.');
    PutDigits(out, m, 2);
    *out++ = QLatin1Char('.');
    PutDigits(out, y, 4);
    return text;
}

} // namespace kx
