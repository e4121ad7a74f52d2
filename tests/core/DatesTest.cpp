/*
 * Pins down the day-number calendar arithmetic, the ISO text readers and the conversions to Qt's
 * date types, along with a clock that can be fixed. Dates are plain numbers counted in days, so
 * the tests subtract them directly, and a moment is a date plus a fraction of a day. KNoDate runs
 * through the tests as the answer to impossible dates, month steps beyond the calendar and
 * unreadable text. Most expected values come from the encoder itself, so the first test anchors it
 * to absolute numbers.
 */
#include "core/Dates.h"
#include "core/Clock.h"
#include "tests/support/TestSupport.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

using namespace kx;

namespace {
// An impossible triple turns into KNoDate here, so a mistyped expected date could match a no-date
// result unnoticed.
TDate D(int y, int m, int d) {
    return EncodeDate(y, m, d);
}
} // namespace

TEST(Dates, EncodeRefusesInvalidDates) {
    // Day zero is 30 December 1899; the 31st is day 1, which makes 1 January 1900 day 2.
    EXPECT_EQ(D(1899, 12, 30), 0);
    EXPECT_EQ(D(1900, 1, 1), 2);
    EXPECT_EQ(D(2024, 2, 29) - D(2024, 2, 28), 1);
    // The last two rows sit just outside the accepted years 1 to 9999; the others break the month
    // or the day.
    for (auto [y, m, d] :
         {std::tuple{2023, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {2024, 4, 31}, {0, 1, 1}, {10000, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << y << "-" << m << "-" << d);
        EXPECT_EQ(EncodeDate(y, m, d), KNoDate);
    }
    int y, m, d;
    DecodeDate(D(2025, 3, 7), y, m, d);
    EXPECT_EQ((std::tuple{y, m, d}), (std::tuple{2025, 3, 7}));
}

// Intervals come from outside (synced rows, typed counts): a huge one gives no date, never an overflow
// (found by the date fuzz target: 335,544,320 years times 12).
TEST(Dates, MonthArithmeticBeyondTheCalendarGivesNoDate) {
    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    EXPECT_EQ(IncYear(D(2000, 1, 31), 335544320), KNoDate);
    EXPECT_EQ(IncYear(D(2000, 1, 31), min), KNoDate);
    EXPECT_EQ(IncMonth(D(2000, 1, 31), max), KNoDate);
    EXPECT_EQ(IncMonth(D(2000, 1, 31), min), KNoDate);
    // The last year still inside: 2000 + 7999 = 9999, and one more year leaves the calendar.
    EXPECT_EQ(IncYear(D(2000, 1, 31), 7999), D(9999, 1, 31));
    EXPECT_EQ(IncYear(D(2000, 1, 31), 8000), KNoDate);
    // 23988 months are 1999 years, which leads from January 2000 to January of year 1; one month
    // further back would be December of year 0.
    EXPECT_EQ(IncMonth(D(2000, 1, 31), -23988), D(1, 1, 31));
    EXPECT_EQ(IncMonth(D(2000, 1, 31), -23989), KNoDate);
}

TEST(Dates, MonthArithmeticClampsTheDay) {
    struct TCase {
        TDate From;
        int Months;
        TDate Expected;
    } const cases[] = {
        {D(2024, 1, 31), 1, D(2024, 2, 29)},   {D(2023, 1, 31), 1, D(2023, 2, 28)},
        {D(2024, 3, 31), -1, D(2024, 2, 29)},  {D(2024, 12, 15), 1, D(2025, 1, 15)},
        {D(2025, 1, 15), -1, D(2024, 12, 15)}, {D(2024, 2, 29), 12, D(2025, 2, 28)},
        {D(2024, 5, 31), -25, D(2022, 4, 30)}, {D(2024, 8, 10), 0, D(2024, 8, 10)},
    };
    // The day is clamped once, in the target month: 31 May 2024 less 25 months is April 2022, so
    // the 30th.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " + " << c.Months);
        EXPECT_EQ(IncMonth(c.From, c.Months), c.Expected);
    }
    EXPECT_EQ(IncYear(D(2024, 2, 29), 1), D(2025, 2, 28));
    EXPECT_EQ(EndOfMonth(D(2024, 2, 3)), D(2024, 2, 29));
    // 2100 is divisible by 100 but not by 400, so its February has 28 days.
    EXPECT_EQ(EndOfMonth(D(2100, 2, 3)), D(2100, 2, 28));
    EXPECT_EQ(StartOfMonth(D(2024, 2, 17)), D(2024, 2, 1));
    EXPECT_EQ(DaysBetween(D(2024, 1, 1), D(2025, 1, 1)), 366);
}

// An ISO week belongs to the year of its Thursday, so days around New Year may count to the
// neighbouring year: 3 January 2021 is a Sunday and closes week 53 of 2020.
TEST(Dates, IsoWeekAndWeekday) {
    struct TCase {
        TDate Date;
        int Week, Year;
    } const cases[] = {
        {D(2021, 1, 3), 53, 2020},
        {D(2021, 1, 4), 1, 2021},
        {D(2024, 12, 30), 1, 2025},
        {D(2026, 12, 31), 53, 2026},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Date);
        // Starts at a value no row expects, so an IsoWeek that left it unwritten would fail.
        int year = 0;
        EXPECT_EQ(IsoWeek(c.Date, &year), c.Week);
        EXPECT_EQ(year, c.Year);
    }
    EXPECT_EQ(DayOfWeekIso(D(2025, 3, 7)), 5); // a Friday
}

TEST(Dates, QDateConversionKeepsNoDate) {
    EXPECT_FALSE(ToQDate(KNoDate).isValid());
    EXPECT_EQ(FromQDate(QDate()), KNoDate);
    EXPECT_EQ(ToQDate(D(2025, 3, 7)), QDate(2025, 3, 7));
    EXPECT_EQ(FromQDate(QDate(2025, 3, 7)), D(2025, 3, 7));
}

TEST(Clock, FixedClockDrivesNowAndToday) {
    const QDateTime utc(QDate(2024, 12, 31), QTime(23, 30), Qt::UTC);
    test::TFixedClock clock(utc);
    EXPECT_EQ(TKXClock::NowUtc(), utc);
    EXPECT_EQ(TKXClock::NowUnixMs(), utc.toMSecsSinceEpoch());
    // Today and Now are local: in Europe/Berlin (the test environment) this is already 1 January.
    const QDateTime local = utc.toLocalTime();
    EXPECT_EQ(TKXClock::Today(), FromQDate(local.date()));
    // The time of day is the fraction of a day: milliseconds since midnight over the 86,400,000 of
    // a day.
    EXPECT_DOUBLE_EQ(TKXClock::Now(),
                     FromQDate(local.date()) + local.time().msecsSinceStartOfDay() / 86400000.0);
    // The literal date holds only where local time is one hour ahead: 23:30 UTC is then 00:30 on
    // the next day. Other zones skip it.
    if (local.offsetFromUtc() == 3600) {
        EXPECT_EQ(TKXClock::Today(), D(2025, 1, 1));
    }
}

TEST(Clock, WallClockConversionOnDaylightSavingDays) {
    // The days the clocks change in Europe/Berlin, and an ordinary one.
    for (QDate day : {QDate(2025, 3, 30), QDate(2025, 10, 26), QDate(2025, 6, 1)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const QDateTime local(day, QTime(10, 15));
        const TDateTime moment = DateTimeFromQ(local);
        // The fraction comes from the wall clock, 615 of 1440 minutes, not from elapsed time. On
        // 30 March only 9 hours 15 minutes have passed by 10:15, which would give a different
        // value.
        EXPECT_DOUBLE_EQ(moment, FromQDate(day) + (10 * 60 + 15) / 1440.0);
        EXPECT_EQ(QFromDateTime(moment), local);
    }
    // A fraction that rounds to the next midnight is that midnight.
    EXPECT_EQ(QFromDateTime(D(2025, 1, 1) + 0.9999999999).date(), QDate(2025, 1, 2));
}

TEST(Dates, IsoTextsFromTextAndFromEngineBytes) {
    struct TCase {
        const char* Text;
        int Y, M, D; // 0 = no date
    } const cases[] = {
        {"2024-02-29", 2024, 2, 29},
        {"2023-02-29", 0, 0, 0},
        {"2024-3-5", 0, 0, 0},
        {"2024-03-15T10:00:00Z", 2024, 3, 15},
        {"", 0, 0, 0},
        {"abcd-ef-gh", 0, 0, 0},
        {"2024/03/15", 2024, 3, 15},
        {"0000-01-01", 0, 0, 0},
        {"2024-13-01", 0, 0, 0},
        {"2024-0\xC3\xA4-01", 0, 0, 0},
        {" 2024-03-15", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TDate expected = c.Y ? EncodeDate(c.Y, c.M, c.D) : KNoDate;
        // Both readers must agree on each row. Text after the tenth character is ignored and the
        // separators may be slashes, but unpadded numbers and a leading blank are refused. The row
        // with the umlaut is ten characters as text and eleven as bytes.
        EXPECT_EQ(IsoToDate(QString::fromUtf8(c.Text)), expected);
        EXPECT_EQ(IsoBytesToDate(QByteArrayView(c.Text)), expected);
    }
    EXPECT_EQ(DateToIso(KNoDate), "1899-12-30");
    // The year is padded to four digits, without which the reader's fixed positions would not fit.
    EXPECT_EQ(DateToIso(EncodeDate(987, 6, 5)), "0987-06-05");
    // A NOT NULL date column written as the no-date text reads back as no date.
    EXPECT_EQ(IsoToDate(DateToIso(KNoDate)), KNoDate);
    EXPECT_EQ(DottedDate(EncodeDate(2025, 3, 7)), "07.03.2025");
    EXPECT_EQ(DottedDate(EncodeDate(987, 12, 31)), "31.12.0987");
}
