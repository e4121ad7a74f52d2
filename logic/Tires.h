#pragma once
// KX.Tires: tyre sets and their events (mounting, mileage, cost, the tyre change) and the pure tyre
// rules (seasons, DOT production date and tyre age, legal and recommended tread depth by country).

#include "core/Dates.h"
#include "core/Model.h"
#include "core/Money.h"
#include "core/Types.h"

#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace kx {

class TKXRepo;

// ---- Pure rules ---------------------------------------------------------------------------------

enum TKXTireSeason { tsSummer, tsWinter, tsAllSeason, tsOther };
enum TKXTireAgeLevel { taUnknown, taOk, taHint, taWarn, taCritical };

// The values of TKXTireEvent::Kind. Stored as their numbers; any other number behaves like tekOther.
// Mount, unmount, storage and disposal are the status events: they decide whether a set is mounted
// or disposed.
enum TKXTireEventKind : int {
    tekMount = 0,
    tekUnmount = 1,
    tekTread = 2, // tread measurement
    tekStorage = 3,
    tekDisposal = 4,
    tekOther = 5,
};

// The production date read from a DOT code. A value.
struct TKXDotInfo {
    bool Valid = false;
    int Week = 0;               // ISO 8601 week, 1..53
    int Year = 0;               // 1990 or later
    bool Legacy = false;        // a three-digit code of the 1990s (week and last digit of the year)
    TDate ProducedAt = KNoDate; // the Monday of that week

    // "07/2023": the week with two digits; empty when not valid.
    QString Text() const;
};

// One tread measurement in mm; 0 (or less) means the wheel was not measured. A value.
struct TKXTread {
    double Fl = 0, Fr = 0, Rl = 0, Rr = 0; // front left, front right, rear left, rear right

    static TKXTread Make(double fl, double fr, double rl, double rr) { return {fl, fr, rl, rr}; }
    bool IsEmpty() const;    // no depth > 0
    double MinValue() const; // the smallest depth > 0; 0 when there is none
};

// The tread limits for one vehicle, tyre type and date. A value.
struct TKXTreadLimits {
    bool Applies = false;      // tread limits apply to this vehicle and tyre at all
    double Legal = 0;          // legal minimum depth in mm on the date
    double Recommended = 0;    // recommended minimum depth in mm, at least Legal + 1
    double WinterMin = 0;      // Austrian winter minimum in mm; 0 when it does not apply
    bool WinterPeriod = false; // the date lies in the Austrian winter period: Legal is WinterMin
    QString Source;            // the legal reference of Legal
};

// The season of a tyre type key ("tt.summer" ...), compared exactly; own keys are tsOther.
TKXTireSeason TireSeasonOf(const QString& tireTypeKey);
// The vehicle type has tyre management (every type but boat, generator and crawler tractor).
bool TiresApply(const QString& vehicleTypeKey);
// 2 for the two-wheel group except trikes and quads, else 4.
int WheelCount(const QString& vehicleTypeKey);
// Over 3500 kg technical total mass; without a mass (0 or less) by the type: the medium and heavy
// trucks, tractor units, buses and heavy trailers and semitrailers.
bool IsHeavyVehicle(int massTotalTechKg, const QString& vehicleTypeKey);
// October to March.
bool InWinterHalf(TDate date);

// Reads the production date out of a DOT code as typed ("DOT XY 4523", "45/23", "45/2023", "452023",
// "453" of the 1990s). A date whose Monday lies more than 7 days after reference is refused (a
// reference of 0 skips that test). False, and result cleared, when no date is recognised. Never fails.
bool ParseDot(const QString& text, TKXDotInfo& result, TDate reference);
// Years of 365.25 days from the production date to reference; -1 when not valid, 0 when negative.
double TireAgeYears(const TKXDotInfo& dot, TDate reference);
// Below 0 unknown; from 6 years a hint, from 8 a warning, from 10 critical.
TKXTireAgeLevel TireAgeLevelOf(double ageYears);
TKXDueStatus AgeLevelStatus(TKXTireAgeLevel level);

// The legal and recommended minimum tread depth for a vehicle type, tyre type, country and date.
// Only cars, two-wheelers (not e-scooters), commercial vehicles and trailers on road tyres have limits.
TKXTreadLimits TreadLimitsFor(const QString& vehicleTypeKey, const QString& tireTypeKey, TKXCountry country,
                              bool heavy, TDate date);
// Due at or below the legal minimum, soon below the recommended one, else good; dsNone when the limits
// do not apply or nothing was measured (depth <= 0).
TKXDueStatus TreadStatusOf(const TKXTreadLimits& limits, double depth);

// ---- Sets and events ----------------------------------------------------------------------------

// Everything a page shows of one tyre set. A value.
struct TKXTireSetSummary {
    QString SetId;
    TKXTireSeason Season = tsOther;
    bool Active = false;   // the set is mounted
    bool Disposed = false; // the newest status event is a disposal
    TKXDotInfo Dot;
    double AgeYears = -1; // -1 when the DOT code is not valid
    TKXTireAgeLevel AgeLevel = taUnknown;
    bool HasTread = false; // a tread measurement exists
    TKXTread Tread;        // of the newest event with a measurement
    TDate TreadDate = KNoDate;
    double TreadMin = 0;
    TKXDueStatus TreadStatus = dsNone; // TreadMin against Limits
    TKXTreadLimits Limits;
    double Mileage = 0;             // in units of the vehicle's counter
    bool MileageIncomplete = false; // some mounting period could not be measured
    TDate MountedAt = KNoDate;      // date of the newest mount event
    int LastEventKind = -1;         // -1 when the set has no event
    TDate LastEventDate = KNoDate;
    Currency Cost;      // price plus the amounts of the linked entries
    int EventCount = 0; // live events of the set
};

TKXTread EventTread(const TKXTireEvent& event);
// Writes the four depths into the event, negative ones as 0.
void SetEventTread(TKXTireEvent& event, const TKXTread& tread);

// The lists below are the repository's (TKXRepo::TireSets, TKXRepo::TireEvents); no function changes
// the order of a list it is given. Key comparisons are exact.

// Pointers to the events, oldest first: by whole day, then creation time (ordinal), then kind. They
// point into events, which must outlive them.
std::vector<const TKXTireEvent*> SortedEvents(std::span<const TKXTireEvent> events);
// The newest event that carries a measurement; nullptr when there is none. Points into events.
const TKXTireEvent* LastTreadEvent(std::span<const TKXTireEvent> events);
// Distance driven on the set over all its mounting periods. A second mount closes the running period;
// a period with an unknown (0) or falling reading sets incomplete and adds nothing. When the set is
// mounted now, the running period counts up to currentCounter.
double TireSetMileage(std::span<const TKXTireEvent> events, bool mountedNow, bool& incomplete,
                      double currentCounter);
// The newest status event is a disposal.
bool IsSetDisposed(std::span<const TKXTireEvent> events);
// Index of the first mounted live set; -1 when none.
int ActiveSetIndex(std::span<const TKXTireSet> sets);

// The set's price plus the amounts of the live entries its live events link to, each entry once.
Currency TireSetCost(TKXRepo& repo, const TKXTireSet& set);
// The summary of a set on the reference date. Without a vehicle: a car in Germany, no mileage up to
// now. Missing data never fails it; repository errors propagate.
TKXTireSetSummary SummarizeTireSet(TKXRepo& repo, const TKXVehicle* vehicle, const TKXTireSet& set,
                                   TDate reference);
// The set to mount next: the first unmounted live set not in skip whose season fits the date (winter
// from October to March), else the first all-season set, else the first of any season; empty when none.
QString SuggestSetToMount(std::span<const TKXTireSet> sets, std::span<const QString> skip, TDate date);

// Mounts a set: every other mounted set of the vehicle is unmounted (and, with a storage place, stored
// there), all on the date and counter reading given. The entry, when given, is linked to the mount and
// storage events. Returns the id of the new mount event. Runs under the store lock in one transaction
// (the caller's, when one is open): on any failure nothing is written and the error (EKXStore,
// EKXDatabase) is raised again. Afterwards the set is the vehicle's only mounted one.
QString ChangeTires(TKXRepo& repo, const QString& vehicleId, const QString& setIdToMount,
                    const TKXTread& tread, TDate date, double counter, const QString& entryId,
                    const QString& storagePlace);
// Saves an event (giving it an id when new). When it is the newest live status event of its set (no
// other lies on a later day), its kind decides what is mounted: a mount mounts the set and unmounts
// (with an unmount event) every other mounted set of the vehicle; an unmount, storage or disposal
// unmounts the set. Older events change nothing. One transaction under the store lock (the caller's,
// when one is open); on failure nothing is written and the error is raised again.
void SaveTireEvent(TKXRepo& repo, TKXTireEvent& event);
// Soft-deletes every event of the set, then the set; each delete stands by itself (no transaction).
void DeleteTireSetWithEvents(TKXRepo& repo, const QString& setId);
// The newest live event linked to the entry; none for an empty id or when no event links to it.
std::optional<TKXTireEvent> TireEventOfEntry(TKXRepo& repo, const QString& entryId);
// "Maker Model", trimmed; the size when both are empty.
QString TireSetName(const TKXTireSet& set);

} // namespace kx
