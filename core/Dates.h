#pragma once
// Calendar dates as day numbers, and the date arithmetic every rule of the program uses.

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <cstdint>

namespace kx {

// A calendar date as a whole day number counted from 1899-12-30 (day 0). 0 means "no date".
using TDate = int32_t;
// A local date and time as days (whole part) and fraction of the day since 1899-12-30.
using TDateTime = double;

inline constexpr TDate KNoDate = 0;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month); // 0 for a month outside 1..12
// The day number of a valid date; KNoDate when year/month/day form no date of the years 1..9999.
TDate EncodeDate(int year, int month, int day);
// Splits a day number; day 0 gives 1899-12-30.
void DecodeDate(TDate date, int& year, int& month, int& day);
int YearOf(TDate date);
int MonthOf(TDate date);
int DayOf(TDate date);

// Adds months; a day that the target month lacks becomes its last day (31 Jan + 1 month = 28/29 Feb).
// A result outside the years 1..9999 is KNoDate.
TDate IncMonth(TDate date, int months);
TDate IncYear(TDate date, int years);
TDate StartOfMonth(TDate date);
TDate EndOfMonth(TDate date); // last day of the date's month
// Whole days from a to b (b - a); negative when b lies before a.
inline int DaysBetween(TDate a, TDate b) {
    return b - a;
}
// ISO 8601 weekday: 1 = Monday .. 7 = Sunday.
int DayOfWeekIso(TDate date);
// ISO 8601 week number (1..53); isoYear receives the week-based year when given.
int IsoWeek(TDate date, int* isoYear = nullptr);

QDate ToQDate(TDate date);          // invalid QDate for KNoDate
TDate FromQDate(const QDate& date); // KNoDate for an invalid QDate
TDate DateOf(TDateTime moment);

// ---- texts of dates ----
// yyyy-mm-dd, the form the database stores; day 0 gives 1899-12-30, callers test for KNoDate first.
QString DateToIso(TDate date);
// The first ten characters as yyyy-mm-dd; KNoDate when they give no valid date.
TDate IsoToDate(const QString& text);
// The same for UTF-8 bytes as the engine holds them (caller-owned, only read), without a conversion
// in the usual case: the result equals IsoToDate(QString::fromUtf8(text)).
TDate IsoBytesToDate(QByteArrayView utf8);
// dd.mm.yyyy, the German short form that files and rules use whatever the UI language.
QString DottedDate(TDate date);

} // namespace kx
