// KX.Deadlines: the computed state of reminders (due status, days and counter left, which limit
// comes first) and their order by urgency.

#include "core/Lang.h"
#include "core/Repo.h"
#include "logic/Consumption.h"
#include "logic/Deadlines.h"
#include "logic/DeadlinesRules.h"

#include <algorithm>

namespace kx {

namespace {

// Used when a reminder's WarnDays is zero or negative, so a stored 0 means a 30-day warning and
// not no warning.
constexpr int KDefaultWarnDays = 30;
// Sort keys in days: no limit at all sorts last; a counter limit ahead without a known daily rate
// sorts after every dated deadline; one already reached without a rate sorts first.
constexpr double KNoLimitDays = 10000000;
constexpr double KCounterAheadUnknownRate = 1000000;
constexpr double KCounterReachedUnknownRate = -1;

// The quotient turns negative once the limit is passed: 300 km left at 40 km a day gives 7.5 days,
// 80 km past it gives -2. The rate test also keeps a zero rate out of the division.
double DaysUntilCounterLimit(double counterLeft, double dailyRate) {
    if (dailyRate > 0)
        return counterLeft / dailyRate;
    return counterLeft <= 0 ? KCounterReachedUnknownRate : KCounterAheadUnknownRate;
}

// Open reminders come before done ones, then the higher status first, which relies on the
// TKXDueStatus values rising with urgency, as the std::max in DueStatusOf does.
bool StateBefore(const TKXReminderState& a, const TKXReminderState& b) {
    if (a.Done != b.Done)
        return !a.Done;
    // Among done reminders only the completion date counts, newest first; equal dates compare
    // false both ways and keep their input order.
    if (a.Done)
        return a.DoneAt > b.DoneAt;
    if (a.Status != b.Status)
        return a.Status > b.Status;
    if (!SameReading(a.SortKey, b.SortKey))
        return a.SortKey < b.SortKey;
    return deadlines::CompareAscii(a.Title, b.Title) < 0;
}

} // namespace

double DefaultWarnCounter(TKXCounterKind kind) {
    return kind == ckHours ? 50 : 2000;
}

TKXReminderState ReminderStateOf(const TKXReminder& reminder, TKXCounterKind kind, TDate today,
                                 double currentCounter, double dailyRate) {
    TKXReminderState state;
    state.Id = reminder.Id;
    state.TemplateId = reminder.TemplateId;
    state.Title = ReminderDisplayTitle(reminder.TemplateId, reminder.Title, IsEnglish());
    state.DueDate = reminder.DueDate;
    state.Done = reminder.DoneAt > 0;
    state.DoneAt = reminder.DoneAt;
    // Without a counter the stored limit is dropped, which makes hasCounter false and keeps it out
    // of status, ByCounter and sort key.
    state.DueCounter = kind == ckNone ? 0 : reminder.DueCounter;

    const int warnDays = reminder.WarnDays > 0 ? reminder.WarnDays : KDefaultWarnDays;
    const double warnCounter = reminder.WarnCounter > 0 ? reminder.WarnCounter : DefaultWarnCounter(kind);
    const bool hasDate = state.DueDate > 0;
    const bool hasCounter = state.DueCounter > 0;

    TKXDueStatus dateStatus = dsNone;
    if (hasDate) {
        state.DaysLeft = DayDiff(state.DueDate, today);
        // The zero counter limit switches off that half of DueStatusOf, so this is the status of
        // the date alone; the call for the counter passes KNoDate for the same reason.
        dateStatus = DueStatusOf(warnDays, state.DueDate, 0, 0, today, 0);
    }
    TKXDueStatus counterStatus = dsNone;
    if (hasCounter) {
        state.CounterLeft = state.DueCounter - currentCounter;
        counterStatus = DueStatusOf(0, KNoDate, state.DueCounter, currentCounter, today, warnCounter);
    }
    state.Status = DueStatusOf(warnDays, state.DueDate, state.DueCounter, currentCounter, today, warnCounter);

    const double counterDays =
        hasCounter ? DaysUntilCounterLimit(state.CounterLeft, dailyRate) : KNoLimitDays;
    // The limit with the worse status leads, and on a tie the one with fewer days. With 20 days
    // left, and 600 km left at 50 km a day, both are dsSoon and 20 > 12 makes the counter lead.
    // Equal days leave the lead to the date.
    if (hasDate && hasCounter)
        state.ByCounter =
            dateStatus == counterStatus ? state.DaysLeft > counterDays : counterStatus > dateStatus;
    else
        state.ByCounter = hasCounter;

    state.SortKey = hasDate ? state.DaysLeft : KNoLimitDays;
    if (hasCounter)
        state.SortKey = std::min(state.SortKey, counterDays);
    return state;
}

std::vector<TKXReminderState> ReminderStatesOf(const std::vector<TKXReminder>& reminders, TKXCounterKind kind,
                                               bool includeDone, TDate today, double currentCounter,
                                               double dailyRate) {
    std::vector<TKXReminderState> states;
    for (const auto& reminder : reminders)
        if (includeDone || reminder.DoneAt <= 0)
            states.push_back(ReminderStateOf(reminder, kind, today, currentCounter, dailyRate));
    // The stable sort keeps reminders that StateBefore can't tell apart in the order they were
    // passed in.
    std::stable_sort(states.begin(), states.end(), StateBefore);
    return states;
}

std::vector<TKXReminderState> ReminderStates(TKXRepo& repo, const QString& vehicleId, TKXCounterKind kind,
                                             bool includeDone, TDate today, double currentCounter,
                                             double dailyRate) {
    return ReminderStatesOf(repo.Reminders(vehicleId), kind, includeDone, today, currentCounter, dailyRate);
}

} // namespace kx
