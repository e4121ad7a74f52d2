#pragma once
// The rows an import reads and writes: catalog answers for imported texts, the duplicate check, the
// inserts of a run, the record of the last import and its undo. Each raises what the store raises.

#include "core/CounterScope.h"
#include "core/Dates.h"
#include "core/Model.h"
#include "core/Money.h"
#include "core/Store.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace kx {

// ---- catalog answers ---------------------------------------------------------------------------------
// True when a live catalog item has this id.
bool LiveCatalogItemExists(TKXStore& store, const QString& id);
// The id of a live energy whose German or English name (ignoring ASCII case) or id is text; empty
// without one.
QString EnergyIdNamed(TKXStore& store, const QString& text);
// The id of a live cost category named so (as EnergyIdNamed), built-in ones first; empty without one.
QString CostCategoryIdNamed(TKXStore& store, const QString& text);

// ---- duplicates --------------------------------------------------------------------------------------
// A prepared statement for SameEntryExists, to ask it for many rows: about the entries with readings of
// scope, or, without a scope, about the entries of any counter (for rows that store no reading).
std::unique_ptr<TKXStoreQuery> NewSameEntryQuery(TKXStore& store,
                                                 const std::optional<TKXCounterScope>& scope);
// True when the vehicle has a live entry of that date and amount whose counter reading (none as 0) is
// within 0.05 of counter, in the query's scope, not counting the entries of the import otherThanImport
// (the run that asks). query: one made by NewSameEntryQuery.
bool SameEntryExists(TKXStoreQuery& query, const QString& vehicleId, TDate date, double counter,
                     Currency amount, const QString& otherThanImport);
// The first and last date of the vehicle's live entries, not counting those of the import otherThanImport;
// false (first and last untouched) when it has none. No entry outside them can be like a row.
bool LiveEntryDates(TKXStore& store, const QString& vehicleId, const QString& otherThanImport, TDate& first,
                    TDate& last);

// The duplicate keys of an import's evaluation that its table in memory does not take: two indexed
// tables in a database file of their own, in a new folder of the system's temporary folder readable
// by its owner only, encrypted under a random key that lives only in this object, with no journal on
// disk and a small page cache, so memory does not grow with the keys. The folder goes with the object.
// Raises EKXStore when the file cannot be made and what the store raises when it cannot be written.
// One thread (the one that made it).
class TKXImportSpill {
public:
    TKXImportSpill();
    ~TKXImportSpill();
    TKXImportSpill(const TKXImportSpill&) = delete;
    TKXImportSpill& operator=(const TKXImportSpill&) = delete;

    // The line recorded with the key (date, the counter a reading is on as a small number, the reading
    // in tenths, amount in raw units); 0 after recording line as the key's first.
    int FirstLine(int32_t date, int counter, int64_t tenths, int64_t amount, int line);
    // The same for a key kept as text (a counter reading beyond 64 bits).
    int FirstLine(const QString& key, int line);

private:
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TKXStore> FDb;
    std::unique_ptr<TKXStoreQuery> FAdd, FFind, FAddText, FFindText;
};

// ---- a run -------------------------------------------------------------------------------------------
// The two insert statements of an import (entry row and fuel part), prepared once per run.
class TKXImportWriter {
public:
    explicit TKXImportWriter(TKXStore& store);
    // Inserts the entry (a new id, created and updated now) with its fuel part, marked with importId.
    void Insert(TKXEntry& entry, const QString& importId);

private:
    std::unique_ptr<TKXStoreQuery> FEntry, FFuel;
};

// How many live entries the import wrote.
int64_t LiveImportedCount(TKXStore& store, const QString& importId);
// The vehicle row's updated_at (live only when asked); empty without such a row.
QString VehicleStamp(TKXStore& store, const QString& vehicleId, bool liveOnly);
// True when the vehicle holds nothing but what the import wrote at when: no live entry of another
// import or none, no counter or tank changed after when, and no live reminder, recurring cost, tyre
// set, own field, farm-tank movement or attachment.
bool VehicleOnlyHoldsImport(TKXStore& store, const QString& vehicleId, const QString& importId,
                            const QString& when);
// Marks the import's live entries deleted, stamped now.
void DeleteImportedEntries(TKXStore& store, const QString& importId, const QString& now);
// Marks the vehicle with its live counters and tanks deleted, stamped now.
void DeleteImportedVehicle(TKXStore& store, const QString& vehicleId, const QString& now);

} // namespace kx
