// Fuzz target: dates and clock times from outside (stored ISO dates of synced rows and imported files,
// typed times) and the date arithmetic on what they give. Beyond "no crash": a date read from text
// writes back in ten characters and reads back as itself; a valid date's parts encode to the same
// day; a time that parses normalises to "hh:mm", which parses to the same hour and minute.

#include "catalog/EntryCalc.h"
#include "core/Dates.h"
#include "core/Store.h"
#include "fuzz/FuzzSupport.h"

#include <cstring>

using namespace kx;
using kx::fuzz::Check;

namespace {

void CheckIsoDate(const QString& text) {
    const TDate date = IsoToDate(text);
    if (date == KNoDate)
        return;
    const QString iso = DateToIso(date);
    Check(iso.size() == 10, "an ISO date has ten characters");
    Check(IsoToDate(iso) == date, "an ISO date reads back as itself");
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    Check(EncodeDate(year, month, day) == date, "a date's parts encode to the same day");
    const int week = IsoWeek(date);
    Check(week >= 1 && week <= 53, "ISO weeks run from 1 to 53");
    Check(DayOfWeekIso(date) >= 1 && DayOfWeekIso(date) <= 7, "ISO weekdays run from 1 to 7");
    Check(StartOfMonth(date) <= date && date <= EndOfMonth(date), "a date lies in its month");
}

void CheckTime(const QString& text) {
    int hour = -1, minute = -1;
    if (!TryParseTimeText(text, hour, minute))
        return;
    Check(hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59, "a parsed time is a clock time");
    const QString normal = NormalizeTimeText(text);
    Check(normal.size() == 5 && normal[2] == u':', "a time normalises to hh:mm");
    int hour2 = -1, minute2 = -1;
    Check(TryParseTimeText(normal, hour2, minute2) && hour2 == hour && minute2 == minute,
          "a normalised time parses to the same time");
    Check(IsValidTimeText(text), "a parsed time is valid");
}

// Arbitrary numbers as year, month and day, and as months and years to add.
void CheckArithmetic(const uint8_t* data, size_t size) {
    if (size < 20)
        return;
    int32_t parts[5];
    std::memcpy(parts, data, sizeof parts);
    const TDate date = EncodeDate(parts[0], parts[1], parts[2]);
    if (date == KNoDate)
        return;
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    Check(year == parts[0] && month == parts[1] && day == parts[2], "a valid date decodes to its parts");
    IncMonth(date, parts[3]);
    IncYear(date, parts[4]);
    ToQDate(date);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = kx::fuzz::Text(data, size);
    CheckIsoDate(text);
    CheckTime(text);
    CheckArithmetic(data, size);
    return 0;
}
