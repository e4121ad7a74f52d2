#include "core/Dates.h"

#include <cmath>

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

TDate IncMonth(TDate date, int months) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    const int total = y * 12 + (m - 1) + months;
    y = total / 12;
    m = total % 12 + 1;
    return EncodeDate(y, m, std::min(d, DaysInMonth(y, m)));
}

TDate IncYear(TDate date, int years) {
    return IncMonth(date, years * 12);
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

} // namespace kx
