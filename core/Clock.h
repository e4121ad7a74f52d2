#pragma once
// The program's one clock: every "now" and "today" reads it; tests fix it.

#include "core/Dates.h"

#include <QDateTime>

namespace kx {

// Process-wide clock. Reads the system time unless a test has fixed it. Any thread.
class TKXClock {
public:
    static QDateTime NowUtc();
    static QDateTime NowLocal(); // NowUtc in the machine's time zone
    static TDate Today();        // the local calendar date
    static TDateTime Now();      // local date and time as a day number with fraction
    static qint64 NowUnixMs();   // milliseconds since 1970-01-01 UTC

    // Fixes the clock at the given instant (converted to UTC) until Reset.
    static void Fix(const QDateTime& moment);
    static void Reset();
};

// Local date and time <-> day number with fraction.
TDateTime DateTimeFromQ(const QDateTime& local);
QDateTime QFromDateTime(TDateTime moment);

} // namespace kx
