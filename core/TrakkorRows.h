#pragma once
// The rows the GPS portal import reads and writes: its "trakkor." settings, the imported entries with
// their import id, fingerprint and portal data, the user's own refuels it must not duplicate, and the
// vehicles, counters and tanks it matches and writes against. The import level maps them to its records.

#include "core/Dates.h"
#include "core/Model.h"
#include "core/Money.h"
#include "core/Store.h"
#include "core/Types.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace kx {

// ---- settings (straight on the settings table, not through the application's settings cache) -----
// The value, or def when the key is missing or its value empty.
QString GetSetting(TKXStore& store, const QString& key, const QString& def = {});
// Inserts or replaces the value with updated_at = now (UTC).
void SetSetting(TKXStore& store, const QString& key, const QString& value);
// Deletes the rows of these keys.
void DeleteSettings(TKXStore& store, const QStringList& keys);
// Deletes every row whose key starts with prefix (compared exactly, no pattern characters).
void DeleteSettingsWithPrefix(TKXStore& store, const QString& prefix);
// The non-empty (key, value) rows whose key starts with prefix, by key.
std::vector<std::pair<QString, QString>> SettingsWithPrefix(TKXStore& store, const QString& prefix);

// The number of "trakkor.map." rows that map a device to a vehicle (not "-", not empty).
int MappedTrakkorDeviceCount(TKXStore& store);

// ---- imported entries ------------------------------------------------------------------------------
// Everything the import writes for one entry. The trip and fuel parts are written only with HasTrip /
// HasFuel; of them the import fills the columns its fingerprint covers.
struct TGpsEntryContent {
    QString Id;
    QString VehicleId;
    TKXEntryKind Kind = ekTrip;
    TDate Date = KNoDate;
    QString TimeText;
    QString CounterId;
    double CounterValue = 0; // 0: none
    Currency Amount;
    QString CategoryId;
    QString Title;
    QString Note;
    bool HasTrip = false;
    TKXTripPart Trip;
    bool HasFuel = false;
    TKXFuelPart Fuel;
    QString ImportId;
    QString ExtData;
};

// An entry row as stored, soft-deleted or not: its content in the columns the fingerprint covers (the
// stored date text unread in DateText), the deleted flag and the import's columns (NULL as empty).
struct TKXImportedEntryRow {
    TGpsEntryContent Content;
    QString DateText;
    bool Deleted = false;
    QString ExtHash;
};

// The row of that id with its trip and fuel part, read in one statement; none when no row has the id.
std::optional<TKXImportedEntryRow> LoadImportedEntryRow(TKXStore& store, const QString& id);
// Writes a new entry row (with its parts) or overwrites an existing one (live again; a missing part is
// deleted), with ext_hash = hash and the content's import id and ext_data. Empty texts, a counter value
// of 0 and a unit price of 0 are written as NULL. The caller holds the transaction.
void InsertImportedEntry(TKXStore& store, const TGpsEntryContent& content, const QString& hash);
void UpdateImportedEntry(TKXStore& store, const TGpsEntryContent& content, const QString& hash);
// Sets only ext_data (NULL when empty) and updated_at.
void SetEntryExtData(TKXStore& store, const QString& id, const QString& extData);
// The import's own removal: deleted, ext_hash "removed", updated_at now.
void MarkEntryRemoved(TKXStore& store, const QString& id);
// Ids of the live entries of the import id (empty: of every entry whose import id starts with prefix),
// all kinds or trips only.
QStringList ImportedEntryIds(TKXStore& store, const QString& importId, const QString& prefix, bool tripsOnly);
// Entry id → title of the vehicle's live trip entries whose import id starts with prefix.
QHash<QString, QString> ImportedTripTitles(TKXStore& store, const QString& vehicleId, const QString& prefix);
// Quantities of the live fuel entries of the vehicle from..to (inclusive) whose import id is none or
// does not start with prefix: the refuels the user recorded.
std::vector<double> OwnRefuelQuantities(TKXStore& store, const QString& vehicleId, TDate from, TDate to,
                                        const QString& prefix);

// ---- vehicles --------------------------------------------------------------------------------------
// One live vehicle as device matching sees it.
struct TKXVehicleRefRow {
    QString Id, Name, Plate, Ident;
};
// The live vehicles by sort number, then name.
std::vector<TKXVehicleRefRow> VehicleRefRows(TKXStore& store);

// The counter and first energy an import writes against.
struct TKXVehicleCounterRow {
    QString CounterId;            // the main counter (VehicleMainCounter); empty: none
    TKXCounterKind Kind = ckNone; // of that counter
    QString EnergyId;             // of the vehicle's first live tank
};
TKXVehicleCounterRow VehicleCounterRow(TKXStore& store, const QString& vehicleId);

} // namespace kx
