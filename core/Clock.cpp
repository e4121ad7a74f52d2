#include "core/Clock.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace kx {

namespace {
// Milliseconds since 1970 of the fixed moment; INT64_MIN while the clock runs freely.
std::atomic<qint64> GFixedMs{std::numeric_limits<qint64>::min()};
} // namespace

QDateTime TKXClock::NowUtc() {
    const qint64 fixed = GFixedMs.load();
    if (fixed == std::numeric_limits<qint64>::min())
        return QDateTime::currentDateTimeUtc();
    return QDateTime::fromMSecsSinceEpoch(fixed, Qt::UTC);
}

QDateTime TKXClock::NowLocal() {
    return NowUtc().toLocalTime();
}

TDate TKXClock::Today() {
    return FromQDate(NowLocal().date());
}

TDateTime TKXClock::Now() {
    return DateTimeFromQ(NowLocal());
}

qint64 TKXClock::NowUnixMs() {
    return NowUtc().toMSecsSinceEpoch();
}

void TKXClock::Fix(const QDateTime& moment) {
    GFixedMs.store(moment.toMSecsSinceEpoch());
}

void TKXClock::Reset() {
    GFixedMs.store(std::numeric_limits<qint64>::min());
}

TDateTime DateTimeFromQ(const QDateTime& local) {
    const double msOfDay = local.time().msecsSinceStartOfDay();
    return FromQDate(local.date()) + msOfDay / 86400000.0;
}

QDateTime QFromDateTime(TDateTime moment) {
    TDate day = DateOf(moment);
    int ms = static_cast<int>(std::llround((moment - day) * 86400000.0));
    if (ms >= 86400000) { // the fraction rounded up to the next midnight
        ++day;
        ms = 0;
    }
    // The moment is a wall-clock reading: build it from date and time of day, not by adding elapsed
    // milliseconds to midnight, which is off by an hour on the days the clocks change.
    return QDateTime(ToQDate(day), QTime::fromMSecsSinceStartOfDay(ms));
}

} // namespace kx
