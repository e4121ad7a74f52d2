/*
 * Carries out the tyre writes a user starts and tells the application about them. Each write
 * function finishes its work on the repository before it calls Changed, so an exception on the way
 * skips the announcement. TireReadingBefore and TireReadingCheck only read; the first also
 * supplies the counter value for a set fitted today.
 */
#include "logic/TireSave.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/CounterScope.h"
#include "core/Repo.h"
#include "core/Store.h"
#include "logic/Demo.h"

namespace kx {

double TireReadingBefore(TKXRepo& repo, const QString& vehicleId, TDate date) {
    return repo.CounterReadingBefore(vehicleId, QString(), date, QString(), false);
}

std::optional<TKXLowerReading> TireReadingCheck(TKXRepo& repo, const QString& vehicleId, TDate date,
                                                double reading) {
    // A reading of 0 means none was entered, so there is nothing to compare.
    if (reading <= 0)
        return std::nullopt;
    const TKXCounterKind kind = VehicleMainCounter(repo.Store(), vehicleId).Kind;
    if (kind == ckNone)
        return std::nullopt;
    return LowerReadingOf(reading, TireReadingBefore(repo, vehicleId, date), kind);
}

bool SaveTireChange(TKXApp& app, const TKXTireChange& change, std::optional<TKXEntry> costEntry) {
    TKXRepo& repo = app.Repo();
    RunInTransaction(app.Store(), [&] {
        QString entryId;
        if (costEntry) {
            // The entry is saved first because the tyre events need its id for their link.
            repo.SaveEntryInTransaction(*costEntry);
            entryId = costEntry->Id;
        }
        ChangeTires(repo, change.VehicleId, change.SetId, change.Tread, change.Date, change.Counter, entryId,
                    change.Storage.trimmed());
    });
    app.Changed(costEntry ? chEntries : chTires);
    return costEntry.has_value();
}

void SaveTireSet(TKXApp& app, TKXTireSet& set, TKXTireSetFitting fitting) {
    TKXRepo& repo = app.Repo();
    RunInTransaction(app.Store(), [&] {
        repo.Save(set);
        if (fitting == tfFitToday) {
            // The day is taken once, so the mount event and the reading looked up for it cannot
            // fall on different days around midnight.
            const TDate today = TKXClock::Today();
            ChangeTires(repo, set.VehicleId, set.Id, TKXTread(), today,
                        TireReadingBefore(repo, set.VehicleId, today), QString(), QString());
        }
    });
    app.Changed(chTires);
}

void DeleteTireSet(TKXApp& app, const QString& setId) {
    RunInTransaction(app.Store(), [&] { DeleteTireSetWithEvents(app.Repo(), setId); });
    app.Changed(chTires);
}

void SaveTireEvent(TKXApp& app, TKXTireEvent& event) {
    // This is the overload taking the repository; it brings its own transaction when the event's
    // set exists.
    SaveTireEvent(app.Repo(), event);
    app.Changed(chTires);
}

void DeleteTireEvent(TKXApp& app, const QString& eventId) {
    app.Repo().DeleteTireEvent(eventId);
    app.Changed(chTires);
}

int AddSampleTireSets(TKXApp& app, TDateTime now) {
    const int added = AddDemoTireSets(app.Repo(), now);
    if (added > 0)
        app.Changed(chTires);
    return added;
}

} // namespace kx
