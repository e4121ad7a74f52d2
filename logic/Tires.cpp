/*
 * Works out the tyre rules and keeps the mounted state of a vehicle's sets in step with their
 * event history. The pure rules turn type keys, DOT texts, tread depths and events into seasons,
 * ages, limits and mileage; SummarizeTireSet joins them with stored data for one set. ChangeTires
 * and SaveTireEvent move tyres: both hold the store lock from reading the sets until their writes
 * are done, and both take the other sets off when one is mounted. Mileage and disposal are not
 * stored but derived from the sorted events when asked for.
 */
#include "logic/Tires.h"

#include "catalog/VehicleGroups.h"
#include "core/Repo.h"
#include "core/Store.h"
#include "core/Text.h"
#include "core/TireRows.h"

#include <algorithm>
#include <array>

namespace kx {

namespace {

// Tyre and vehicle type keys compare exactly here, letter case included: a key in other case is no
// built-in key of these rules.
bool IsExactlyOneOf(const QString& key, std::initializer_list<const char*> keys) {
    return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return key == QLatin1String(k); });
}

// Depths and tolerances compare with this margin, so 1.6 typed by the user meets the 1.6 limit.
constexpr double KTreadEpsilon = 0.000001;
// The mean length of a year with leap days, so that ages do not drift over a decade.
constexpr double KDaysPerYear = 365.25;

// Decides whether the winter depths apply. A type key that TireSeasonOf does not know gives
// tsOther and so counts as not winter capable.
bool IsWinterCapable(TKXTireSeason season) {
    return season == tsWinter || season == tsAllSeason;
}

// ---- DOT codes ----

// Maximal runs of the ASCII digits; every other character separates them.
std::vector<QStringView> DigitGroups(const QString& text) {
    // The groups are views into text and hold only as long as the caller's string stays alive and
    // unchanged.
    std::vector<QStringView> groups;
    const QStringView all(text);
    qsizetype start = -1;
    // The loop goes one step past the end, where digit is false, so that a run ending with the
    // text is closed too. "DOT U2LL LMLR 5107" gives the groups "2" and "5107".
    for (qsizetype i = 0; i <= all.size(); ++i) {
        const bool digit = i < all.size() && all[i] >= u'0' && all[i] <= u'9';
        if (digit && start < 0)
            start = i;
        else if (!digit && start >= 0) {
            groups.push_back(all.mid(start, i - start));
            start = -1;
        }
    }
    return groups;
}

// A week and year as read from the text, not yet checked against the calendar. Legacy marks the
// three-digit code, whose single year digit is taken as a year of the 1990s.
struct TWeekYear {
    int Week = 0;
    int Year = 0;
    bool Legacy = false;
};

// The rules are tried in this order; an earlier one wins even where a later would also read the text.
std::optional<TWeekYear> ReadWeekYear(QStringView last, QStringView prev, bool hasSlash) {
    const qsizetype n = last.size();
    const bool shortPrev = prev.size() == 1 || prev.size() == 2;
    // "34/19" or "34 19" gives week 34 of 2019.
    if (n == 2 && shortPrev)
        return TWeekYear{prev.toInt(), 2000 + last.toInt()};
    // "34/2019" is week 34 of 2019. The slash is required because a stray digit can stand before
    // the code: in "U2LL LMLR 5107" the 2 would otherwise be read as the week and 5107 as the
    // year.
    if (n == 4 && shortPrev && hasSlash)
        return TWeekYear{prev.toInt(), last.toInt()};
    // "409" gives week 40 of 1999.
    if (n == 3)
        return TWeekYear{last.left(2).toInt(), 1990 + last.right(1).toInt(), true};
    // "342019", week and full year without a separator, gives week 34 of 2019.
    if (n == 6)
        return TWeekYear{last.left(2).toInt(), last.right(4).toInt()};
    // Four, five or more than six digits: the last four are the code, so "3419" gives week 34 of
    // 2019 and digits run together with it in front are ignored.
    if (n >= 4) {
        const QStringView code = last.right(4);
        return TWeekYear{code.left(2).toInt(), 2000 + code.right(2).toInt()};
    }
    return std::nullopt;
}

// The Monday of ISO week 1: the week that holds 4 January.
TDate FirstIsoMonday(int year) {
    // Weekdays count from Monday = 1. 4 January 2019 was a Friday (5), so week 1 began four days
    // earlier, on 31 December 2018.
    const TDate jan4 = EncodeDate(year, 1, 4);
    return jan4 - (DayOfWeekIso(jan4) - 1);
}

// 28 December always lies in the last ISO week of its year.
int IsoWeeksInYear(int year) {
    return IsoWeek(EncodeDate(year, 12, 28));
}

bool WeekExists(int week, int year) {
    // The year is tested first, so the calendar is not asked about a year outside the range. 1990
    // is the earliest year a three-digit code can give. Week 53 passes only in long years: 2020
    // has it, 2019 does not.
    return year >= 1990 && year <= 9999 && week >= 1 && week <= IsoWeeksInYear(year);
}

// ---- Tread ----

bool TreadRulesApply(const QString& vehicleTypeKey, const QString& tireTypeKey) {
    switch (VehicleGroupOf(vehicleTypeKey)) {
    case vgCar:
    case vgTwoWheel:
    case vgCommercial:
    case vgTrailer:
        break;
    default:
        return false;
    }
    // A vehicle from one of the four groups still goes without limits if it is an e-scooter or the
    // tyre is an agricultural or industrial one.
    return vehicleTypeKey != QLatin1String("vt.escooter") &&
           !IsExactlyOneOf(tireTypeKey, {"tt.agri", "tt.industrial"});
}

// 1 November to 15 April inclusive.
bool InAustrianWinterPeriod(TDate date) {
    const int month = MonthOf(date);
    return month >= 11 || month <= 3 || (month == 4 && DayOf(date) <= 15);
}

// ---- Events ----

bool IsStatusKind(int kind) {
    // These kinds say where a set is. SaveTireEvent leaves the mounted state alone for an event of
    // another kind.
    return kind == tekMount || kind == tekUnmount || kind == tekStorage || kind == tekDisposal;
}

// Fills what the events of a tyre change have in common. Tread and entry link stay at their
// defaults until the caller sets them, and the id comes with saving.
TKXTireEvent NewEvent(TKXTireEventKind kind, const QString& setId, TDate date, double counter) {
    TKXTireEvent event;
    event.Kind = kind;
    event.TireSetId = setId;
    event.Date = date;
    event.CounterValue = counter;
    return event;
}

// No other live status event of the set lies on a later day.
bool IsNewestStatusEvent(TKXRepo& repo, const TKXTireEvent& event) {
    const std::vector<TKXTireEvent> events = repo.TireEvents(event.TireSetId);
    return std::none_of(events.begin(), events.end(), [&](const TKXTireEvent& other) {
        // An event of the same day does not count as later, so of two status events for one day
        // the one saved last takes effect.
        return other.Id != event.Id && IsStatusKind(other.Kind) && other.Date > event.Date;
    });
}

// A mount takes every other set of the vehicle off, each with its own unmount event.
void ApplyMount(TKXRepo& repo, const TKXTireSet& set, const TKXTireEvent& mount) {
    for (TKXTireSet& other : repo.TireSets(set.VehicleId)) {
        if (other.Id == set.Id) {
            // A set that is mounted already needs no write; its new mount event was saved by the
            // caller.
            if (!other.Active) {
                other.Active = true;
                repo.Save(other);
            }
        } else if (other.Active) {
            other.Active = false;
            repo.Save(other);
            // The unmount takes over the day and reading of the mount, so the mileage of the other
            // set ends where that of the mounted one begins.
            TKXTireEvent unmount = NewEvent(tekUnmount, other.Id, mount.Date, mount.CounterValue);
            repo.Save(unmount);
        }
    }
}

} // namespace

// ---- Pure rules ---------------------------------------------------------------------------------

QString TKXDotInfo::Text() const {
    // The week is padded to two digits: week 5 of 2019 gives "05/2019".
    return Valid ? QString::asprintf("%02d/%d", Week, Year) : QString();
}

bool TKXTread::IsEmpty() const {
    // A depth of 0 or less means not measured; one measured wheel is enough for the tread to
    // count.
    return !(Fl > 0 || Fr > 0 || Rl > 0 || Rr > 0);
}

// The smallest measured depth, with unmeasured wheels left out: 0, 5.2, 4.8 and 6.0 give 4.8.
// Without any measured wheel it is 0, which TreadStatusOf turns into dsNone.
double TKXTread::MinValue() const {
    double min = 0;
    for (double depth : {Fl, Fr, Rl, Rr})
        if (depth > 0 && (min == 0 || depth < min))
            min = depth;
    return min;
}

TKXTireSeason TireSeasonOf(const QString& tireTypeKey) {
    if (tireTypeKey == QLatin1String("tt.summer"))
        return tsSummer;
    if (IsExactlyOneOf(tireTypeKey, {"tt.winter", "tt.studded"}))
        return tsWinter;
    if (tireTypeKey == QLatin1String("tt.all_season"))
        return tsAllSeason;
    return tsOther;
}

bool TiresApply(const QString& vehicleTypeKey) {
    // The list names the exceptions, so an unknown or empty type key counts as having tyres.
    return !IsExactlyOneOf(vehicleTypeKey, {"vt.boat", "vt.generator", "vt.crawler_tractor"});
}

int WheelCount(const QString& vehicleTypeKey) {
    // Trikes and quads count four wheels even if their group is that of the two-wheelers, and so
    // does any vehicle outside that group.
    const bool twoWheels = VehicleGroupOf(vehicleTypeKey) == vgTwoWheel &&
                           !IsExactlyOneOf(vehicleTypeKey, {"vt.trike", "vt.quad"});
    return twoWheels ? 2 : 4;
}

bool IsHeavyVehicle(int massTotalTechKg, const QString& vehicleTypeKey) {
    // A known mass decides alone: a bus of 3200 kg is not heavy, and exactly 3500 kg is not heavy
    // either. The type key is used only when no mass is given.
    if (massTotalTechKg > 0)
        return massTotalTechKg > 3500;
    return IsExactlyOneOf(vehicleTypeKey, {"vt.truck_medium", "vt.truck_heavy", "vt.tractor_unit", "vt.bus",
                                           "vt.trailer_heavy", "vt.semitrailer"});
}

// October to March, used to choose the set to suggest. The period for the legal depth is a
// different one: 20 October is winter here but not in InAustrianWinterPeriod, 10 April the other
// way round.
bool InWinterHalf(TDate date) {
    const int month = MonthOf(date);
    return month >= 10 || month <= 3;
}

bool ParseDot(const QString& text, TKXDotInfo& result, TDate reference) {
    // Cleared before anything can fail, so a false return leaves Valid unset and no values of an
    // earlier code.
    result = {};
    const std::vector<QStringView> groups = DigitGroups(text);
    if (groups.empty())
        return false;
    // The date code stands at the end of the text, so only the last group and the one before it
    // are looked at.
    const QStringView last = groups.back();
    const QStringView prev = groups.size() > 1 ? groups[groups.size() - 2] : QStringView();
    const std::optional<TWeekYear> read = ReadWeekYear(last, prev, text.contains(u'/'));
    if (!read || !WeekExists(read->Week, read->Year))
        return false;
    // The Monday of the production week. Week 34 of 2019 is 33 weeks after 31 December 2018, which
    // is 19 August 2019. A reference of 0 skips the check against the future that follows.
    const TDate producedAt = FirstIsoMonday(read->Year) + (read->Week - 1) * 7;
    // A tyre cannot be made in the future; a week of slack covers a code read on its production week.
    if (reference > 0 && producedAt - reference > 7)
        return false;
    result.Valid = true;
    result.Week = read->Week;
    result.Year = read->Year;
    result.Legacy = read->Legacy;
    result.ProducedAt = producedAt;
    return true;
}

double TireAgeYears(const TKXDotInfo& dot, TDate reference) {
    // A negative age stands for unknown, and TireAgeLevelOf reads it that way.
    if (!dot.Valid)
        return -1;
    // The code may lie up to a week after the reference. Without the lower bound such a new tyre
    // would get a negative age and be reported as unknown.
    return std::max(0.0, (reference - dot.ProducedAt) / KDaysPerYear);
}

TKXTireAgeLevel TireAgeLevelOf(double ageYears) {
    if (ageYears < 0)
        return taUnknown;
    // Tested from the oldest down, each bound belonging to the higher level: 8.0 years is taWarn,
    // 7.9 still taHint.
    if (ageYears >= 10)
        return taCritical;
    if (ageYears >= 8)
        return taWarn;
    if (ageYears >= 6)
        return taHint;
    return taOk;
}

TKXDueStatus AgeLevelStatus(TKXTireAgeLevel level) {
    switch (level) {
    case taOk:
        return dsGood;
    case taHint:
        return dsSoon;
    // Both upper age levels share one due status; the difference between them remains visible only
    // in the age level.
    case taWarn:
    case taCritical:
        return dsDue;
    case taUnknown:
        break;
    }
    return dsNone;
}

TKXTreadLimits TreadLimitsFor(const QString& vehicleTypeKey, const QString& tireTypeKey, TKXCountry country,
                              bool heavy, TDate date) {
    // Returned as it is, with Applies at its default, when no rules exist for the vehicle or tyre.
    // Callers must look at Applies before they use a depth; TreadStatusOf does so.
    TKXTreadLimits limits;
    if (!TreadRulesApply(vehicleTypeKey, tireTypeKey))
        return limits;
    limits.Applies = true;
    // The starting value for every country; the branches below change it only for Austrian winter
    // tyres and for light two-wheelers in the default branch.
    limits.Legal = 1.6;
    const bool winterCapable = IsWinterCapable(TireSeasonOf(tireTypeKey));
    const bool twoWheel = VehicleGroupOf(vehicleTypeKey) == vgTwoWheel;
    switch (country) {
    case cAT:
        limits.Source = QStringLiteral("§ 4 KDV");
        if (winterCapable && !twoWheel) {
            // WinterMin is given all year, so that it can be shown in summer too. It becomes the
            // legal limit only when date lies in the winter period. The heavy flag has no effect
            // elsewhere.
            limits.WinterMin = heavy ? 5.0 : 4.0;
            if (InAustrianWinterPeriod(date)) {
                limits.Legal = limits.WinterMin;
                limits.WinterPeriod = true;
                limits.Source = QStringLiteral("§ 4 KDV, § 102 Abs. 8a KFG");
            }
        }
        break;
    case cCH:
        limits.Source = QStringLiteral("Art. 58 Abs. 4 VTS");
        break;
    case cDE:
    // A country without a branch of its own is treated like Germany.
    default:
        limits.Source = QStringLiteral("§ 36 Abs. 3 StVZO");
        if (IsExactlyOneOf(vehicleTypeKey, {"vt.mofa", "vt.moped", "vt.pedelec_s", "vt.light_motorcycle"}))
            limits.Legal = 1.0;
        break;
    }
    // Winter capability goes before the vehicle group, so a winter tyre on a two-wheeler starts
    // from 4.0, not 2.0.
    limits.Recommended = winterCapable ? 4.0 : twoWheel ? 2.0 : 3.0;
    // The recommendation stays at least 1 above the legal limit, so there is room for a warning
    // between them. An Austrian car with winter tyres in January has a limit of 4.0 and so gets
    // 5.0; a motorcycle with 1.6 gets 2.6. A moped with 1.0 keeps its 2.0, as the margin stops a
    // rounding error from counting as a shortfall.
    if (limits.Legal + 1 - KTreadEpsilon > limits.Recommended)
        limits.Recommended = limits.Legal + 1;
    return limits;
}

TKXDueStatus TreadStatusOf(const TKXTreadLimits& limits, double depth) {
    // A depth of 0 is not a worn tyre but one without a measurement.
    if (!limits.Applies || depth <= 0)
        return dsNone;
    // Reaching the limit already counts as due, while reaching the recommendation is still good.
    // With 1.6 and 3.0, a depth of 1.6 is due, 2.9 is soon and 3.0 is good.
    if (depth <= limits.Legal + KTreadEpsilon)
        return dsDue;
    if (depth < limits.Recommended - KTreadEpsilon)
        return dsSoon;
    return dsGood;
}

// ---- Sets and events ----------------------------------------------------------------------------

TKXTread EventTread(const TKXTireEvent& event) {
    return TKXTread::Make(event.TreadFl, event.TreadFr, event.TreadRl, event.TreadRr);
}

// Negative depths become 0, the value for not measured, so the event never holds a depth below
// zero.
void SetEventTread(TKXTireEvent& event, const TKXTread& tread) {
    event.TreadFl = std::max(0.0, tread.Fl);
    event.TreadFr = std::max(0.0, tread.Fr);
    event.TreadRl = std::max(0.0, tread.Rl);
    event.TreadRr = std::max(0.0, tread.Rr);
}

// Returns pointers into the caller's events and copies none, so the events must outlive the result
// and must not be moved meanwhile.
std::vector<const TKXTireEvent*> SortedEvents(std::span<const TKXTireEvent> events) {
    std::vector<const TKXTireEvent*> sorted;
    sorted.reserve(events.size());
    for (const TKXTireEvent& event : events)
        sorted.push_back(&event);
    // Events of one day follow their creation mark, then the number of their kind; full ties keep
    // the given order. TireSetMileage depends on this when a set comes off and goes on again
    // within one day.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TKXTireEvent* a, const TKXTireEvent* b) {
        if (a->Date != b->Date)
            return a->Date < b->Date;
        if (const int byCreation = a->CreatedAt.compare(b->CreatedAt); byCreation != 0)
            return byCreation < 0;
        return a->Kind < b->Kind;
    });
    return sorted;
}

const TKXTireEvent* LastTreadEvent(std::span<const TKXTireEvent> events) {
    const std::vector<const TKXTireEvent*> sorted = SortedEvents(events);
    // Searched from the newest event back, skipping those without a measured depth, so an unmount
    // entered without depths does not hide the last measurement. The result points into the
    // caller's events and is null when nothing was measured.
    const auto found = std::find_if(sorted.rbegin(), sorted.rend(),
                                    [](const TKXTireEvent* event) { return !EventTread(*event).IsEmpty(); });
    return found == sorted.rend() ? nullptr : *found;
}

// Adds up the periods between going on and coming off. Mounted at 10000, off at 18000, on again at
// 30000 and now at 33500 gives 8000 + 3500 = 11500. A period with an unknown end adds nothing and
// sets incomplete, so the total is then a lower figure than the real one.
double TireSetMileage(std::span<const TKXTireEvent> events, bool mountedNow, bool& incomplete,
                      double currentCounter) {
    incomplete = false;
    double total = 0;
    bool onVehicle = false;
    double start = 0;
    for (const TKXTireEvent* event : SortedEvents(events)) {
        const double reading = event->CounterValue;
        switch (event->Kind) {
        case tekMount:
            // A second mount without an unmount in between closes the running period.
            if (onVehicle && start > 0 && reading >= start)
                total += reading - start;
            onVehicle = true;
            // A start of 0 means the set is on the vehicle but at an unknown reading; whatever
            // ends this period cannot add a distance.
            start = reading;
            if (reading <= 0)
                incomplete = true;
            break;
        case tekUnmount:
        case tekStorage:
        case tekDisposal:
            // A set that is off already has no period to close. Storage usually follows an
            // unmount, and without this check it would mark a complete history as incomplete.
            if (!onVehicle)
                break;
            // An end below the start is treated like a missing reading, so it never lowers the
            // total.
            if (start > 0 && reading > 0 && reading >= start)
                total += reading - start;
            else
                incomplete = true;
            onVehicle = false;
            start = 0;
            break;
        default:
            break;
        }
    }
    // A period still open runs up to the current counter, but only while the set itself is marked
    // as mounted; otherwise its end is unknown and it adds nothing.
    if (onVehicle && mountedNow) {
        if (start <= 0)
            incomplete = true;
        else if (currentCounter >= start)
            total += currentCounter - start;
    }
    return total;
}

bool IsSetDisposed(std::span<const TKXTireEvent> events) {
    const std::vector<const TKXTireEvent*> sorted = SortedEvents(events);
    // The newest status event decides, so a set mounted again after a disposal is no longer
    // disposed, and a later event of another kind changes nothing.
    const auto status = std::find_if(sorted.rbegin(), sorted.rend(),
                                     [](const TKXTireEvent* event) { return IsStatusKind(event->Kind); });
    return status != sorted.rend() && (*status)->Kind == tekDisposal;
}

int ActiveSetIndex(std::span<const TKXTireSet> sets) {
    // Gives the index of the first mounted set, or -1. A deleted set is passed over even if its
    // flag is still set.
    for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i].Active && !sets[i].Deleted)
            return static_cast<int>(i);
    return -1;
}

Currency TireSetCost(TKXRepo& repo, const TKXTireSet& set) {
    return set.Price + LinkedTireEntryTotal(repo.Store(), set.Id);
}

TKXTireSetSummary SummarizeTireSet(TKXRepo& repo, const TKXVehicle* vehicle, const TKXTireSet& set,
                                   TDate reference) {
    TKXTireSetSummary summary;
    summary.SetId = set.Id;
    summary.Season = TireSeasonOf(set.KindId);
    summary.Active = set.Active;

    // Without a vehicle the limits are those of a car in Germany that is not heavy.
    const QString vehicleType = vehicle ? vehicle->VehicleTypeId : QStringLiteral("vt.car");
    const TKXCountry country = vehicle ? vehicle->Country : cDE;
    const bool heavy = vehicle && IsHeavyVehicle(vehicle->MassTotalTech, vehicle->VehicleTypeId);

    // An empty or unreadable code leaves the age and its level at the defaults of the summary.
    if (ParseDot(set.Dot, summary.Dot, reference)) {
        summary.AgeYears = TireAgeYears(summary.Dot, reference);
        summary.AgeLevel = TireAgeLevelOf(summary.AgeYears);
    }
    summary.Limits = TreadLimitsFor(vehicleType, set.KindId, country, heavy, reference);

    const std::vector<TKXTireEvent> events = repo.TireEvents(set.Id);
    summary.EventCount = static_cast<int>(events.size());
    // Holds pointers into events, which therefore has to stay unchanged to the end of this
    // function.
    const std::vector<const TKXTireEvent*> sorted = SortedEvents(events);
    if (!sorted.empty()) {
        summary.LastEventKind = sorted.back()->Kind;
        summary.LastEventDate = sorted.back()->Date;
    }
    // The newest mount, even when the set has been taken off since.
    for (const TKXTireEvent* event : sorted)
        if (event->Kind == tekMount)
            summary.MountedAt = event->Date;

    if (const TKXTireEvent* treadEvent = LastTreadEvent(events)) {
        summary.HasTread = true;
        summary.Tread = EventTread(*treadEvent);
        summary.TreadDate = treadEvent->Date;
        summary.TreadMin = summary.Tread.MinValue();
        // The thinnest wheel decides, against the limits at the reference day and not those at the
        // measurement. On an Austrian car a winter tyre measured at 3.5 is soon in summer and due
        // from November.
        summary.TreadStatus = TreadStatusOf(summary.Limits, summary.TreadMin);
    }
    summary.Disposed = IsSetDisposed(events);

    if (vehicle)
        summary.Mileage = TireSetMileage(events, set.Active, summary.MileageIncomplete,
                                         repo.LastCounterValue(vehicle->Id, QString()));
    else
        summary.Mileage = TireSetMileage(events, false, summary.MileageIncomplete, 0);
    // The price of the set plus the total of the cost entries linked to it.
    summary.Cost = TireSetCost(repo, set);
    return summary;
}

QString SuggestSetToMount(std::span<const TKXTireSet> sets, std::span<const QString> skip, TDate date) {
    // Tried in three steps: the season of the date, then all-season, then whatever is left. Within
    // a step the first set in the given order wins, so the caller's order matters.
    const TKXTireSeason wanted = InWinterHalf(date) ? tsWinter : tsSummer;
    const auto candidate = [&](const TKXTireSet& set) {
        // Mounted sets, deleted sets and those the caller wants skipped are not suggested in any
        // step.
        return !set.Active && !set.Deleted && std::find(skip.begin(), skip.end(), set.Id) == skip.end();
    };
    const auto first = [&](auto fits) {
        const auto found = std::find_if(sets.begin(), sets.end(),
                                        [&](const TKXTireSet& set) { return candidate(set) && fits(set); });
        return found == sets.end() ? QString() : found->Id;
    };
    const auto ofSeason = [](TKXTireSeason season) {
        // The season is captured by value, because the returned function is used after this call
        // has ended.
        return [season](const TKXTireSet& set) { return TireSeasonOf(set.KindId) == season; };
    };
    QString id = first(ofSeason(wanted));
    if (id.isEmpty())
        id = first(ofSeason(tsAllSeason));
    if (id.isEmpty())
        id = first([](const TKXTireSet&) { return true; });
    return id;
}

// Works out the new flags and all events in memory first and writes them afterwards in one
// transaction. The other mounted sets get an unmount, the chosen set a mount and, when a place is
// given, the sets coming off a storage event as well. Returns the id of the mount event.
QString ChangeTires(TKXRepo& repo, const QString& vehicleId, const QString& setIdToMount,
                    const TKXTread& tread, TDate date, double counter, const QString& entryId,
                    const QString& storagePlace) {
    TKXStore& store = repo.Store();
    // The sets are read under the lock: a sync applied between reading and writing could otherwise
    // mount a set this change does not see, and two sets would end up mounted.
    const TKXStoreLock lock(store);
    std::vector<TKXTireSet> sets = repo.TireSets(vehicleId);
    std::vector<bool> wasActive;
    std::vector<bool> unmounted;
    std::vector<TKXTireEvent> unmounts;
    std::vector<TKXTireEvent> storages;
    for (TKXTireSet& set : sets) {
        // wasActive and unmounted run parallel to sets by index, so the order of sets must not
        // change before the writes below.
        wasActive.push_back(set.Active);
        // The chosen set is not taken off when it is mounted already. It gets a further mount
        // event, at which TireSetMileage closes the running period and starts the next.
        const bool takeOff = set.Active && set.Id != setIdToMount;
        unmounted.push_back(takeOff);
        if (takeOff) {
            set.Active = false;
            unmounts.push_back(NewEvent(tekUnmount, set.Id, date, counter));
        }
    }
    for (TKXTireSet& set : sets)
        if (set.Id == setIdToMount)
            set.Active = true;
    TKXTireEvent mount = NewEvent(tekMount, setIdToMount, date, counter);
    SetEventTread(mount, tread);
    // The cost entry is linked to the mount and the storage events; the unmounts carry no link.
    mount.EntryId = entryId;
    const bool toStorage = !storagePlace.isEmpty();
    for (size_t i = 0; toStorage && i < sets.size(); ++i) {
        if (!unmounted[i])
            continue;
        storages.push_back(NewEvent(tekStorage, sets[i].Id, date, counter));
        storages.back().EntryId = entryId;
    }

    // Joins the transaction of a caller such as SaveTireChange, so the cost entry and the tyre
    // change stand or fall together; without one it opens its own.
    JoinOrRunInTransaction(store, [&] {
        for (size_t i = 0; i < sets.size(); ++i) {
            const bool stored = toStorage && unmounted[i];
            if (stored)
                sets[i].Storage = storagePlace;
            // Only sets whose flag or storage place changed are written; the rest of the vehicle's
            // sets keep their rows untouched.
            if (stored || sets[i].Active != wasActive[i])
                repo.Save(sets[i]);
        }
        for (TKXTireEvent& event : unmounts)
            repo.Save(event);
        repo.Save(mount);
        for (TKXTireEvent& event : storages)
            repo.Save(event);
    });
    // The id exists only now, since saving the mount assigned it.
    return mount.Id;
}

void SaveTireEvent(TKXRepo& repo, TKXTireEvent& event) {
    TKXStore& store = repo.Store();
    // The set is read under the lock too, so the flags written below start from the stored state.
    const TKXStoreLock lock(store);
    std::optional<TKXTireSet> set = repo.LoadTireSet(event.TireSetId);
    // Without a stored set there is no flag to adjust, so the event is saved on its own.
    if (!set) {
        repo.Save(event);
        return;
    }
    JoinOrRunInTransaction(store, [&] {
        repo.Save(event);
        // An event entered after the fact is kept in the history without moving the tyres.
        if (event.Deleted || !IsStatusKind(event.Kind) || !IsNewestStatusEvent(repo, event))
            return;
        // A mount also concerns the vehicle's other sets; the remaining status kinds take off only
        // the set of this event.
        if (event.Kind == tekMount)
            ApplyMount(repo, *set, event);
        else if (set->Active) {
            // No separate unmount is written, because TireSetMileage lets a storage or disposal
            // end the period as well.
            set->Active = false;
            repo.Save(*set);
        }
    });
}

void DeleteTireSetWithEvents(TKXRepo& repo, const QString& setId) {
    // Opens no transaction of its own: DeleteTireSet wraps the call in one, so that a failure
    // midway does not leave a set with half of its events.
    for (const TKXTireEvent& event : repo.TireEvents(setId))
        repo.DeleteTireEvent(event.Id);
    repo.DeleteTireSet(setId);
}

std::optional<TKXTireEvent> TireEventOfEntry(TKXRepo& repo, const QString& entryId) {
    // Events without a cost entry have an empty EntryId, so an empty id names no entry and is
    // answered without a lookup.
    if (entryId.isEmpty())
        return std::nullopt;
    return NewestTireEventLinking(repo, entryId);
}

QString TireSetName(const TKXTireSet& set) {
    // Trimming removes the joining space when maker or model is missing. If both are, the size
    // serves as the name, which may itself be empty.
    const QString name = (set.Maker + u' ' + set.Model).trimmed();
    return name.isEmpty() ? set.Size : name;
}

} // namespace kx
