// KX.Insights: reminders from deadline templates: which templates a vehicle can still use, a new
// reminder with its first due date, and the follow-up of a repeating reminder that is done.

#include "catalog/VehicleRules.h"
#include "core/Format.h"
#include "core/Repo.h"
#include "core/Text.h"
#include "logic/Deadlines.h"
#include "logic/Insights.h"

#include <QSet>
#include <algorithm>

namespace kx {

namespace {

constexpr int KInspectionWarnDays = 30;
constexpr int KTemplateWarnDays = 14;
constexpr int KSafetyCheckRepeatMonths = 12;

bool IsKey(const QString& key, QStringView builtIn) {
    return SameAscii(key, builtIn);
}

bool InMonthRange(int month) {
    return month >= 1 && month <= 12;
}

bool HasSeasonMonths(const TKXVehicle& vehicle) {
    return InMonthRange(vehicle.SeasonFrom) && InMonthRange(vehicle.SeasonTo);
}

bool IsAllElectric(TKXRepo& repo, const TKXVehicle& vehicle) {
    const std::vector<TKXTank> tanks = repo.TanksOf(vehicle.Id);
    return !tanks.empty() && std::all_of(tanks.begin(), tanks.end(),
                                         [](const TKXTank& t) { return IsElectricEnergy(t.EnergyId); });
}

QSet<QString> OpenTemplateIds(TKXRepo& repo, const QString& vehicleId) {
    QSet<QString> ids;
    for (const TKXReminder& r : repo.Reminders(vehicleId))
        if (r.DoneAt <= 0 && !r.TemplateId.isEmpty())
            ids.insert(AsciiLower(r.TemplateId));
    return ids;
}

// The periodic main inspection (dl.hu) and the safety check (dl.sp) take their dates from the
// country rules.
void ApplyInspectionRule(TKXRepo& repo, const TKXVehicle* vehicle, bool mainInspection, TKXReminder& reminder,
                         QString& note, TDate today) {
    TKXHuInput input = HuInputOf(repo, vehicle);
    const TKXHuResult r = NextMainInspection(input, today);
    note = (r.Rule + QLatin1Char(' ') + r.Note).trimmed();
    if (r.Applicable && mainInspection) {
        reminder.DueDate = r.NextDue;
        // A new car gets its first date after 36 months but repeats every 24: the interval is that of
        // the inspection after this one.
        input.LastInspection = r.NextDue;
        const TKXHuResult after = NextMainInspection(input, r.NextDue);
        reminder.RepeatMonths =
            after.Applicable && after.IntervalMonths >= 1 ? after.IntervalMonths : r.IntervalMonths;
    } else if (r.Applicable && r.NextSafetyCheck > 0) {
        reminder.DueDate = r.NextSafetyCheck;
        reminder.RepeatMonths = KSafetyCheckRepeatMonths;
    }
    reminder.WarnDays = KInspectionWarnDays;
}

TDate FirstDueDate(const TKXVehicle* vehicle, const TKXDeadlineTemplate& tmpl, TDate today) {
    const QString& key = tmpl.Key;
    if (IsKey(key, u"dl.insurance_plate"))
        return InsurancePlateYearEnd(today);
    if (key == QLatin1String("dl.season_start") && vehicle && InMonthRange(vehicle->SeasonFrom))
        return NextFixedDate(vehicle->SeasonFrom, 1, today);
    if (key == QLatin1String("dl.season_end") && vehicle && InMonthRange(vehicle->SeasonTo)) {
        const TDate end = MonthEnd(YearOf(today), vehicle->SeasonTo);
        return end < today ? MonthEnd(YearOf(today) + 1, vehicle->SeasonTo) : end;
    }
    if (key.startsWith(QLatin1String("dl.season")))
        return KNoDate;
    if (tmpl.FixedMonth > 0) {
        const int month = tmpl.FixedMonth;
        const int day = std::min(tmpl.FixedDay < 1 ? 31 : tmpl.FixedDay, DaysInMonth(YearOf(today), month));
        return NextFixedDate(month, day, today);
    }
    if (tmpl.Months > 0)
        return IncMonth(today, tmpl.Months);
    return KNoDate;
}

// The template's counter interval as the reminder's: a reminder counts on the vehicle's main counter,
// so the interval holds only when that counter counts what the template means (hours or distance).
// A 500 h service on an odometer would else fall due after 500 km. 0 without a fitting main counter.
double TemplateCounterInterval(TKXRepo& repo, const TKXVehicle* vehicle, const TKXDeadlineTemplate& tmpl) {
    if (tmpl.Counter <= 0 || !vehicle)
        return 0;
    QString counterId;
    const TKXCounterKind kind = MainCounterOf(repo, vehicle, counterId);
    if (kind == ckNone || (kind == ckHours) != tmpl.CounterIsHours)
        return 0;
    return tmpl.Counter;
}

// The main counter's latest reading plus the interval; 0 without interval.
double FirstDueCounter(TKXRepo& repo, const TKXVehicle* vehicle, double interval) {
    if (interval <= 0)
        return 0;
    return repo.LastCounterValue(vehicle->Id, QString()) + interval;
}

TKXReminder FollowUpOf(const TKXReminder& done) {
    TKXReminder next = done;
    next.Id.clear();
    next.CreatedAt.clear();
    next.UpdatedAt.clear();
    next.Deleted = false;
    next.DoneEntryId.clear();
    next.NotifyId.clear();
    next.DoneAt = KNoDate;
    next.DueDate = KNoDate;
    next.DueCounter = 0;
    return next;
}

TDate FollowUpDueDate(TKXRepo& repo, const TKXReminder& done, const TKXVehicle* vehicle, TDate doneDate) {
    if (vehicle && IsKey(done.TemplateId, u"dl.hu")) {
        TKXHuInput input = HuInputOf(repo, vehicle);
        input.LastInspection = doneDate;
        const TKXHuResult r = NextMainInspection(input, doneDate);
        if (r.Applicable && r.NextDue > doneDate)
            return r.NextDue;
    }
    // Fixed calendar deadlines keep their anchor; the others count from the day they were done.
    TKXDeadlineTemplate tmpl;
    const bool fixed =
        LookupDeadlineTemplate(done.TemplateId, tmpl) && tmpl.FixedMonth >= 1 && done.DueDate > 0;
    return IncMonth(fixed ? done.DueDate : doneDate, done.RepeatMonths);
}

double FollowUpDueCounter(TKXRepo& repo, const TKXReminder& done, const TKXVehicle* vehicle) {
    double current = 0;
    QString counterId;
    if (vehicle && MainCounterOf(repo, vehicle, counterId) != ckNone)
        current = repo.LastCounterValue(vehicle->Id, QString());
    if (current > 0)
        return current + done.RepeatCounter;
    return done.DueCounter > 0 ? done.DueCounter + done.RepeatCounter : 0;
}

// The follow-up of a done reminder; none when it repeats by neither months nor counter or gets no
// due value.
std::optional<TKXReminder> NextOccurrence(TKXRepo& repo, const TKXReminder& done, TDate doneDate) {
    if (done.RepeatMonths <= 0 && done.RepeatCounter <= 0)
        return std::nullopt;
    const std::optional<TKXVehicle> vehicle = repo.LoadVehicle(done.VehicleId);
    const TKXVehicle* v = vehicle ? &*vehicle : nullptr;
    TKXReminder next = FollowUpOf(done);
    if (done.RepeatMonths > 0)
        next.DueDate = FollowUpDueDate(repo, done, v, doneDate);
    if (done.RepeatCounter > 0)
        next.DueCounter = FollowUpDueCounter(repo, done, v);
    if (next.DueDate <= 0 && next.DueCounter <= 0)
        return std::nullopt;
    return next;
}

} // namespace

std::vector<TKXDeadlineTemplate> SuggestedTemplates(TKXRepo& repo, const TKXVehicle* vehicle,
                                                    TKXCountry country) {
    std::vector<TKXDeadlineTemplate> result;
    if (!vehicle)
        return result;
    const bool allElectric = IsAllElectric(repo, *vehicle);
    const QSet<QString> used = OpenTemplateIds(repo, vehicle->Id);
    for (TKXDeadlineTemplate& t : DeadlineTemplatesFor(vehicle->VehicleTypeId, country)) {
        if (used.contains(AsciiLower(t.Key)))
            continue;
        if (t.Key.startsWith(QLatin1String("dl.season")) && !HasSeasonMonths(*vehicle))
            continue;
        if (IsKey(t.Key, u"dl.thg") && !allElectric)
            continue;
        result.push_back(std::move(t));
    }
    return result;
}

TKXReminder ReminderFromTemplate(TKXRepo& repo, const TKXVehicle* vehicle, const TKXDeadlineTemplate& tmpl,
                                 bool english, QString& note, TDate today) {
    note = tmpl.Note;
    TKXReminder reminder;
    if (vehicle)
        reminder.VehicleId = vehicle->Id;
    reminder.TemplateId = tmpl.Key;
    reminder.Title = english && !tmpl.NameEn.isEmpty() ? tmpl.NameEn : tmpl.NameDe;
    reminder.RepeatMonths = tmpl.Months;
    reminder.RepeatCounter = TemplateCounterInterval(repo, vehicle, tmpl);

    const bool mainInspection = IsKey(tmpl.Key, u"dl.hu");
    if (mainInspection || IsKey(tmpl.Key, u"dl.sp")) {
        ApplyInspectionRule(repo, vehicle, mainInspection, reminder, note, today);
        return reminder;
    }
    reminder.DueDate = FirstDueDate(vehicle, tmpl, today);
    reminder.DueCounter = FirstDueCounter(repo, vehicle, reminder.RepeatCounter);
    if (reminder.DueDate > 0)
        reminder.WarnDays = KTemplateWarnDays;
    return reminder;
}

QString CompleteReminder(TKXRepo& repo, const QString& reminderId, TDate doneDate) {
    TKXStore& store = repo.Store();
    TKXStoreLock lock(store);
    std::optional<TKXReminder> done = repo.LoadReminder(reminderId);
    if (!done || done->Deleted || done->DoneAt > 0)
        return {};
    QString nextId;
    // One transaction: a failing follow-up must not leave the reminder done without its next date,
    // where completing it again would do nothing.
    JoinOrRunInTransaction(store, [&] {
        done->DoneAt = doneDate;
        repo.Save(*done);
        std::optional<TKXReminder> next = NextOccurrence(repo, *done, doneDate);
        if (next) {
            repo.Save(*next);
            nextId = next->Id;
        }
    });
    return nextId;
}

} // namespace kx
