#pragma once
// The repository: typed load, save (upsert by id), soft delete and ordered lists of every record class.

#include "core/Dates.h"
#include "core/FuelPoint.h"
#include "core/Model.h"
#include "core/Store.h"
#include "core/Types.h"

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace kx {

// A set of entry kinds, the kind filter of TKXRepo::Entries. The empty set filters nothing.
class TKXEntryKinds {
public:
    constexpr TKXEntryKinds() = default;
    constexpr TKXEntryKinds(std::initializer_list<TKXEntryKind> kinds) {
        for (TKXEntryKind kind : kinds)
            Include(kind);
    }
    constexpr void Include(TKXEntryKind kind) { FBits |= Bit(kind); }
    constexpr bool Contains(TKXEntryKind kind) const { return (FBits & Bit(kind)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }

private:
    // A kind outside the named ones (read from a damaged row) belongs to no set.
    static constexpr uint32_t Bit(TKXEntryKind kind) {
        const int index = static_cast<int>(kind);
        return index >= ekFuel && index <= ekEvent ? uint32_t{1} << index : 0;
    }
    uint32_t FBits = 0;
};

// One farm-tank movement as stock sums need it (see TKXRepo::FarmMoveFacts).
struct TKXFarmMoveFact {
    TKXFarmMoveKind Kind = fmPurchase;
    TDate Date = KNoDate;
    double Quantity = 0; // litres
    QString VehicleId;   // the vehicle that was fuelled (withdrawals); empty when none
};

// The fuel part of one entry as the logbook of a vehicle file lists it (see TKXRepo::FuelLinesOf).
struct TKXFuelLine {
    QString EntryId;
    QString EnergyId;
    double Quantity = 0; // in the tank's unit
    QString StationName;
    int TankNr = 1;
    // What the consumption rule needs of a fill: full tank, the level after it (percent; 0 or less:
    // not given) and a fill missed before it.
    bool FullTank = false;
    double LevelAfter = 0;
    bool MissedBefore = false;
};

// Typed access between the record classes and their tables. Works on a store it only references
// (the store must outlive the repository and be open for every call); keeps no other state, so any
// number of repositories may exist side by side and any thread may call them: every operation takes
// the store's reentrant lock for as long as it needs one state of the database.
//
// Callers ask by name: no operation takes SQL text (core's own reader units read records by their
// statements through core/RowQuery.h). Per record class X there are three operations:
//   LoadX(id)            the record of that id, soft-deleted or not (its Deleted field tells), or none;
//   Save(x)              upsert by id: a record without id gets a new one; a new row gets created_at =
//                        CreatedAt, or now when that is empty; an existing row keeps its created_at;
//                        updated_at becomes now and deleted the record's own Deleted flag. Sets Id,
//                        CreatedAt (on insert) and UpdatedAt of the record;
//   DeleteX(id)          soft delete of that one row (deleted = 1, new updated_at); rows referring to it
//                        are left alone; an unknown id changes nothing.
// Lists leave soft-deleted rows out. Nothing is cached between calls.
//
// Failures: EKXStore when the store is not open, EKXDatabase for errors of the engine (a constraint
// violation such as a vehicle id that names no vehicle, for example). The lock is given back in every
// case.
class TKXRepo {
public:
    explicit TKXRepo(TKXStore& store) : FStore(store) {}
    TKXStore& Store() const { return FStore; }

    // ---- vehicles, counters and tanks --------------------------------------------------------------
    std::optional<TKXVehicle> LoadVehicle(const QString& id);
    void Save(TKXVehicle& vehicle);
    void DeleteVehicle(const QString& id);

    std::optional<TKXCounter> LoadCounter(const QString& id);
    void Save(TKXCounter& counter);
    void DeleteCounter(const QString& id);

    std::optional<TKXTank> LoadTank(const QString& id);
    void Save(TKXTank& tank);
    void DeleteTank(const QString& id);

    // By sort number, ties by name ignoring ASCII case; archived vehicles only when asked for.
    std::vector<TKXVehicle> Vehicles(bool includeArchived);
    // The main counter first, then oldest first.
    std::vector<TKXCounter> CountersOf(const QString& vehicleId);
    // By tank number, then oldest first.
    std::vector<TKXTank> TanksOf(const QString& vehicleId);

    // ---- entries and their parts -------------------------------------------------------------------
    // LoadEntry reads the entry row only: no fuel or trip part, no service items.
    std::optional<TKXEntry> LoadEntry(const QString& id);
    void Save(TKXEntry& entry) { SaveEntry(entry); }
    // The entry row alone; its parts and items stay, lists skip them by the entry's flag.
    void DeleteEntry(const QString& id);

    // A service item saved by itself is a plain upsert; SaveEntry is the way entries write items.
    std::optional<TKXServiceItem> LoadServiceItem(const QString& id);
    void Save(TKXServiceItem& item);
    void DeleteServiceItem(const QString& id);

    // Entries of a vehicle (empty id: of every vehicle) from..to inclusive (0: open) of the given kinds
    // (empty: all), without parts. Newest first; on one day entries with a time before those without,
    // then by creation time and id, both descending.
    std::vector<TKXEntry> Entries(const QString& vehicleId, TDate from, TDate to, TKXEntryKinds kinds);
    // The newest count live entries of a vehicle (fewer when it has fewer), without parts, in the order
    // of Entries; reads only those rows through the index of vehicle and date.
    std::vector<TKXEntry> NewestEntries(const QString& vehicleId, int count);
    // The entry (soft-deleted or not) with its fuel and trip part and its live service items in
    // position order; none when no row has the id.
    std::optional<TKXEntry> EntryWithDetails(const QString& id);
    // Writes the entry with its parts in one transaction, all or nothing: the entry row (upsert; a new
    // entry gets its id first), the fuel and trip rows written whole or removed by HasFuel/HasTrip,
    // every stored item of the entry marked deleted and each item of ServiceItems saved (upsert by the
    // item's own id) with EntryId = the entry, Sort = its position and Deleted = false. An item that
    // carries the id of another entry's item takes that row over: copy entries with CopyEntryAsNew.
    // On failure the database is rolled back and the error raised again; the objects keep the ids and
    // stamps given so far, so saving them again writes under those ids. Must not be called inside an
    // open transaction (transactions do not nest): use SaveEntries for many entries.
    void SaveEntry(TKXEntry& entry);
    // SaveEntry for many entries in one transaction: all are written or none.
    void SaveEntries(std::span<TKXEntry> entries);
    // SaveEntry for many entries, each in a transaction of its own, so that the entries saved before a
    // failure stay; the statements are prepared once for all. Raises as SaveEntry at the first entry
    // that fails (the later ones are not written).
    void SaveEntriesEach(std::span<TKXEntry> entries);
    // SaveEntry inside the transaction this thread already holds on the store, so that the entry and
    // the records that go with it (a farm-tank withdrawal, a tyre event) are written together; its
    // commit or rollback stays with the caller. Outside a transaction it runs in one of its own, as
    // SaveEntry does.
    void SaveEntryInTransaction(TKXEntry& entry);
    // SaveEntryInTransaction for many entries, in their order, with the statements prepared once for
    // all: for writers that save many entries before the records that go with them (the sample data
    // saves a vehicle's refuels before their farm tank withdrawals). Inside the transaction this thread
    // holds on the store its commit or rollback stays with the caller, else in one of its own, all or
    // nothing.
    void SaveEntriesInTransaction(std::span<TKXEntry> entries);
    // A copy of source to be saved as a new entry: the entry and each of its service items lose id,
    // timestamps and deleted flag (and the items their entry link), every value stays.
    static TKXEntry CopyEntryAsNew(const TKXEntry& source);

    // The latest reading of the vehicle's counter counterId (newest date and time; then the higher
    // reading, then the later created entry); an empty counterId means the vehicle's main counter, whose
    // readings include those of entries without counter (core/CounterScope.h). Readings of other counters
    // never count. Readings of 0 are stored as none. Without any reading (or with a negative one): the
    // counter's start value; 0 without counter.
    double LastCounterValue(const QString& vehicleId, const QString& counterId);
    // The live counter's start value; 0 for an unknown or deleted counter.
    double CounterStartValue(const QString& counterId);
    // The refuels (fuel entries with a fuel part) of the vehicle read on its main counter or on none
    // (core/CounterScope.h), of one tank (tankNr > 0) or of all tanks in one sequence (tankNr <= 0);
    // oldest first: by date, counter reading (none as 0), time (none first), creation time and id.
    std::vector<TKXFuelPoint> FuelPoints(const QString& vehicleId, int tankNr);

    // ---- named readers: what the pages and the shell ask, answered here (RepoReads.cpp) ----------
    // The vehicle's name (soft-deleted or not); empty for an unknown id.
    QString VehicleName(const QString& vehicleId);
    // How many live vehicles are archived (true) or not (false).
    int VehicleCount(bool archived);
    // The sort number after the highest one of the live vehicles; 1 without any.
    int NextVehicleSort();
    // The main counter (VehicleMainCounter) of every live vehicle that has a live counter, in one query.
    std::vector<TKXCounter> MainCountersOfVehicles();
    // Per vehicle, the earliest due date of its live open reminders that have one.
    std::map<QString, TDate> NextDueDates();
    // How many live entries the vehicle has.
    int EntryCount(const QString& vehicleId);
    // The reading of the counter counterId (empty: the vehicle's main counter, as LastCounterValue) that
    // an entry dated date is compared with: the newest live reading above 0 dated before date, or on or
    // before it unless strict, leaving out the entry excludedId (by date, time (none last) and the
    // higher reading); the counter's start value when there is none (0 without counter).
    double CounterReadingBefore(const QString& vehicleId, const QString& counterId, TDate date,
                                const QString& excludedId, bool strict);
    // The id of the vehicle's newest live entry of the kind (by date, then the later row); empty
    // without one.
    QString NewestEntryId(const QString& vehicleId, TKXEntryKind kind);
    // The id of the owner's first live attachment (oldest first); empty without one.
    QString FirstAttachmentId(TKXOwnerType ownerType, const QString& ownerId);
    // The store's stamp now: a page compares it with the one taken when it read its data, to tell
    // whether anything may have been written since.
    TKXStoreStamp DataStamp() const { return FStore.Stamp(); }

    // ---- cost series, reminders, tyres, farm tank, contacts and attachments -----------------------
    std::optional<TKXCostSeries> LoadCostSeries(const QString& id);
    void Save(TKXCostSeries& series);
    void DeleteCostSeries(const QString& id);

    std::optional<TKXReminder> LoadReminder(const QString& id);
    void Save(TKXReminder& reminder);
    void DeleteReminder(const QString& id);

    std::optional<TKXTireSet> LoadTireSet(const QString& id);
    void Save(TKXTireSet& set);
    void DeleteTireSet(const QString& id);

    std::optional<TKXTireEvent> LoadTireEvent(const QString& id);
    void Save(TKXTireEvent& event);
    void DeleteTireEvent(const QString& id);

    std::optional<TKXFarmTank> LoadFarmTank(const QString& id);
    void Save(TKXFarmTank& tank);
    void DeleteFarmTank(const QString& id);

    std::optional<TKXFarmMove> LoadFarmMove(const QString& id);
    void Save(TKXFarmMove& move);
    void DeleteFarmMove(const QString& id);

    std::optional<TKXContact> LoadContact(const QString& id);
    void Save(TKXContact& contact);
    void DeleteContact(const QString& id);

    std::optional<TKXAttachment> LoadAttachment(const QString& id);
    void Save(TKXAttachment& attachment);
    void DeleteAttachment(const QString& id);

    // Reminders of a vehicle (empty id: of all vehicles): open before done; by due date, those without
    // last; then by title ignoring ASCII case.
    std::vector<TKXReminder> Reminders(const QString& vehicleId);
    // By start date, then title ignoring ASCII case.
    std::vector<TKXCostSeries> SeriesForVehicle(const QString& vehicleId);
    // The active set first; then by purchase date, newest first and those without last; then oldest.
    std::vector<TKXTireSet> TireSets(const QString& vehicleId);
    // Newest date first; on one date the later created first.
    std::vector<TKXTireEvent> TireEvents(const QString& tireSetId);
    // By name ignoring ASCII case.
    std::vector<TKXContact> Contacts();
    // The attachments of one owner (kind and id), oldest first, ties in insertion order.
    std::vector<TKXAttachment> Attachments(TKXOwnerType ownerType, const QString& ownerId);
    // By name ignoring ASCII case.
    std::vector<TKXFarmTank> FarmTanks();
    // Movements of a farm tank (empty id: of all tanks) from..to inclusive (0: open): oldest date
    // first; on one day stock-takes before the others; then by creation time and insertion order.
    std::vector<TKXFarmMove> FarmMoves(const QString& farmTankId, TDate from, TDate to);
    // The same movements in the same order with only kind, date, quantity and vehicle: stocks and
    // the refund statement add up thousands of them and need no more.
    std::vector<TKXFarmMoveFact> FarmMoveFacts(const QString& farmTankId, TDate from, TDate to);
    // The last limit movements of FarmMoves(farmTankId, 0, 0), newest first (that list read backwards),
    // by one limited query; and how many movements the tank has.
    std::vector<TKXFarmMove> NewestFarmMoves(const QString& farmTankId, int limit);
    int FarmMoveCount(const QString& farmTankId);
    // The fuel parts of all live entries of the vehicle, in one read under the store lock.
    std::vector<TKXFuelLine> FuelLinesOf(const QString& vehicleId);
    // The defaults text of the catalog item with this id or built-in key; empty when there is none.
    QString CatalogItemDefaults(const QString& idOrKey);
    // True when a vehicle with this id exists and is not deleted.
    bool LiveVehicleExists(const QString& id);

private:
    TKXStore& FStore;
};

} // namespace kx
