#include "logic/EntrySave.h"

#include "catalog/App.h"
#include "core/CounterScope.h"
#include "core/Repo.h"
#include "core/Store.h"
#include "logic/FarmTank.h"
#include "logic/TireSave.h"
#include "logic/Tires.h"

namespace kx {

namespace {

void Announce(TKXApp& app, const TKXEntryWriteResult& result) {
    app.Changed(chEntries);
    if (result.FarmTankTouched)
        app.Changed(chFarmTank);
}

// A tyre event's reading is one of the main counter, as every tyre distance is; an entry read on another
// counter gives the event the main counter's reading up to the entry's date instead.
double TireEventReading(TKXRepo& repo, const TKXEntry& entry) {
    if (CounterScopeOf(repo.Store(), entry.VehicleId, entry.CounterId).IsMain)
        return entry.CounterValue;
    return TireReadingBefore(repo, entry.VehicleId, entry.Date);
}

} // namespace

void WriteEntryTireLink(TKXRepo& repo, TKXEntryTireLink& link, const TKXEntry& entry) {
    if (entry.Id.isEmpty() || !link.Loaded)
        return;
    std::optional<TKXTireEvent> event;
    if (!link.EventId.isEmpty())
        event = repo.LoadTireEvent(link.EventId);
    // A linking event deleted meanwhile (the repository loads deleted rows too) is written anew, never
    // into the invisible row.
    if (event && event->Deleted)
        event.reset();
    if (entry.Kind == ekTire && !link.SetId.isEmpty()) {
        TKXTireEvent written = event ? *event : TKXTireEvent();
        written.TireSetId = link.SetId;
        written.EntryId = entry.Id;
        written.Kind = link.Kind;
        written.Date = entry.Date;
        written.CounterValue = TireEventReading(repo, entry);
        SaveTireEvent(repo, written);
        link.EventId = written.Id;
        return;
    }
    if (!event)
        return;
    if (link.Kind == tekOther) {
        repo.DeleteTireEvent(event->Id);
    } else {
        event->EntryId.clear();
        repo.Save(*event);
    }
}

TKXEntryTireLink LoadEntryTireLink(TKXRepo& repo, const QString& entryId) {
    TKXEntryTireLink link;
    link.Loaded = true;
    if (const std::optional<TKXTireEvent> event = TireEventOfEntry(repo, entryId)) {
        link.SetId = event->TireSetId;
        link.Kind = event->Kind;
        link.EventId = event->Id;
    }
    return link;
}

TKXEntryWriteResult SaveEntryWithLinks(TKXApp& app, TKXEntry& entry, const QString& previousFarmTankId,
                                       TKXEntryTireLink& tireLink) {
    TKXRepo& repo = app.Repo();
    TKXEntryWriteResult result;
    result.FarmTankTouched =
        entry.Kind == ekFuel && (!entry.Fuel.FarmTankId.isEmpty() || !previousFarmTankId.isEmpty());
    // A stock that disagreed with its refuel, or a tyre link without its entry, would stay wrong.
    TKXEntryTireLink link = tireLink;
    RunInTransaction(app.Store(), [&] {
        repo.SaveEntryInTransaction(entry);
        if (entry.Kind == ekFuel)
            SyncFarmWithdrawal(repo, entry);
        if (entry.Kind == ekTire)
            WriteEntryTireLink(repo, link, entry);
    });
    tireLink = link;
    Announce(app, result);
    return result;
}

TKXEntryWriteResult DeleteEntryWithLinks(TKXApp& app, const QString& entryId) {
    TKXRepo& repo = app.Repo();
    TKXEntryWriteResult result;
    RunInTransaction(app.Store(), [&] {
        if (std::optional<TKXEntry> stored = repo.EntryWithDetails(entryId); stored && stored->HasFuel) {
            result.FarmTankTouched = !stored->Fuel.FarmTankId.isEmpty();
            stored->Deleted = true;
            SyncFarmWithdrawal(repo, *stored);
        }
        repo.DeleteEntry(entryId);
    });
    Announce(app, result);
    return result;
}

} // namespace kx
