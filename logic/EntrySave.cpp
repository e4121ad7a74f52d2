#include "logic/EntrySave.h"

#include "core/Repo.h"
#include "core/Store.h"
#include "logic/FarmTank.h"

namespace kx {

TKXEntryWriteResult SaveEntryWithLinks(TKXStore& store, TKXRepo& repo, TKXEntry& entry,
                                       const QString& previousFarmTankId,
                                       const TKXTireLinkWriter& writeTireLink) {
    TKXEntryWriteResult result;
    result.FarmTankTouched =
        entry.Kind == ekFuel && (!entry.Fuel.FarmTankId.isEmpty() || !previousFarmTankId.isEmpty());
    // A stock that disagreed with its refuel, or a tyre link without its entry, would stay wrong.
    RunInTransaction(store, [&] {
        repo.SaveEntryInTransaction(entry);
        if (entry.Kind == ekFuel)
            SyncFarmWithdrawal(repo, entry);
        if (entry.Kind == ekTire && writeTireLink)
            writeTireLink(entry);
    });
    return result;
}

TKXEntryWriteResult DeleteEntryWithLinks(TKXStore& store, TKXRepo& repo, const QString& entryId) {
    TKXEntryWriteResult result;
    RunInTransaction(store, [&] {
        if (std::optional<TKXEntry> stored = repo.EntryWithDetails(entryId); stored && stored->HasFuel) {
            result.FarmTankTouched = !stored->Fuel.FarmTankId.isEmpty();
            stored->Deleted = true;
            SyncFarmWithdrawal(repo, *stored);
        }
        repo.DeleteEntry(entryId);
    });
    return result;
}

} // namespace kx
