#pragma once
// The tyre writes a user causes: the tyre change with its cost entry, a tyre set with its fitting, a
// tyre event, and deleting sets and events. Each runs in one transaction and announces its change.

#include "core/Dates.h"
#include "core/Model.h"
#include "logic/ReadingCheck.h"
#include "logic/Tires.h"

#include <QString>
#include <optional>

namespace kx {

class TKXApp;
class TKXRepo;

// A tyre change as it is written: which set goes on, when, at which reading and tread, and where the
// sets that come off are stored (empty: not stored). A value.
struct TKXTireChange {
    QString VehicleId;
    QString SetId;
    TDate Date = KNoDate;
    double Counter = 0; // 0: no reading
    TKXTread Tread;
    QString Storage;
};

// The reading a tyre change, fitting or tyre event dated date is pre-filled with and checked against:
// the newest reading of the vehicle's main counter up to that date (one of the same day counts, as
// taken before the change; one dated after it never does), else the main counter's start value; 0
// without a counter. Store errors pass on.
double TireReadingBefore(TKXRepo& repo, const QString& vehicleId, TDate date);
// What a tyre change or tyre event dated date at reading (of the main counter) needs before it is
// saved, as the entry editor asks it (LowerReadingOf): the reading lies below TireReadingBefore, read
// from the store when called, so a reading saved meanwhile by another editor counts. None for a
// reading of 0, without a counter or when it is not below. Store errors pass on.
std::optional<TKXLowerReading> TireReadingCheck(TKXRepo& repo, const QString& vehicleId, TDate date,
                                                double reading);

// Saves costEntry (when given; it gets its id) and the change of sets (ChangeTires, the entry linked
// to the events) in one transaction: both or neither. Announces chEntries when an entry was written,
// else chTires. Answers whether an entry was written. Store errors pass on, and then nothing is
// written or announced.
bool SaveTireChange(TKXApp& app, const TKXTireChange& change, std::optional<TKXEntry> costEntry);

// How a set is saved.
enum TKXTireSetFitting {
    tfKeep,     // the set's fitting stays as it is stored (a new set is not fitted)
    tfFitToday, // a new set goes on the vehicle today, at the reading before it (TireReadingBefore)
};

// Saves the set (a new one gets its id) and, with tfFitToday, its fitting in one transaction: a set
// recorded as fitted is never saved without its fitting. Announces chTires. Store errors pass on, and
// then nothing is written or announced.
void SaveTireSet(TKXApp& app, TKXTireSet& set, TKXTireSetFitting fitting);
// Deletes the set with all its events in one transaction and announces chTires; linked entries stay.
void DeleteTireSet(TKXApp& app, const QString& setId);

// Saves the event as SaveTireEvent on the repository does (a status event may move the tyres), then
// announces chTires.
void SaveTireEvent(TKXApp& app, TKXTireEvent& event);
// Deletes the event and announces chTires.
void DeleteTireEvent(TKXApp& app, const QString& eventId);

// Adds the sample tyre sets (AddDemoTireSets) and announces chTires when any was added; answers how
// many were added.
int AddSampleTireSets(TKXApp& app, TDateTime now);

} // namespace kx
