#pragma once
// The catalog service: effective pick lists, built-in sync, own items, overrides and the catalog file.

#include "core/Errors.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QJsonArray;

namespace kx {

class TKXStore;

// Every user-facing failure of the catalogs (German message).
class EKXCatalog : public EKXError {
public:
    using EKXError::EKXError;
};

// One of the 16 catalogs the program defines (key, titles, whether it is a tree, position).
struct TCatalogDef {
    const char* Key;
    const char* NameDe;
    const char* NameEn;
    bool Hierarchical; // information for the pages; the service accepts a parent in any catalog
    int Sort;
};

// The catalog definitions in their order (vehicle_type first, emission_class last).
std::span<const TCatalogDef> CatalogDefinitions();

// One item of an effective list: the stored item with the overrides of the asked scope folded in.
struct TKXCatalogItem {
    QString Id;
    QString Catalog;
    QString ParentId;  // empty at top level
    QString SystemKey; // key of a built-in item; empty for own items
    QString Name;      // effective alias, else NameEn (English) or NameDe (German)
    QString NameDe;
    QString NameEn; // the German name when none is stored
    QString Icon;
    QString AppliesTo;
    QString Defaults;   // JSON object text or empty
    uint32_t Color = 0; // ARGB (0xFFRRGGBB); 0 = none
    int Level = 0;      // depth in the effective tree, 0 = top level
    int Sort = 0;       // the override's sort when one applies, else the item's
    bool IsSystem = false;
    bool Hidden = false;
    bool Favorite = false;
    bool IsDefault = false; // the effective default of the list (at most one item)
};

// Whether the row at index of a list in tree order (each row directly followed by its descendants) has
// children; false for an index outside the list.
bool RowHasChildren(const std::vector<TKXCatalogItem>& rows, int index);
// The entries of a list in tree order: its rows without children. The groups that head a tree are
// not entries: "7 Gruppen · 37 Einträge" of the vehicle types are 37 types to choose from. Everything
// that shows a catalog's number of entries counts them here.
int EntryCount(const std::vector<TKXCatalogItem>& rows);

// A catalog with the number of entries (EntryCount) of its list in one scope (CatalogDefs), built-in and
// own, hidden ones included.
struct TKXCatalogInfo {
    QString Key;
    QString NameDe;
    QString NameEn;
    bool Hierarchical = false;
    int Count = 0;
};

// The one way to the pick lists. Scopes are 0 (global, empty scope id), 1 (vehicle type: the type item's
// id) and 2 (vehicle: the vehicle's id). Keeps no cache and announces no change itself; references the
// store it is given (not owned), which must be open and migrated. Every method holds the store lock for
// its run, so any thread may call it; writers of several rows open a transaction or join the caller's.
// Store errors pass through; a transaction opened here is rolled back on any exception.
class TKXCatalog {
public:
    explicit TKXCatalog(TKXStore& store) : FStore(store) {}

    // Brings the catalog definitions and the built-in items in line with the program's set; runs only
    // when force is set or the meta value "catalog_version" is not the current one. Never touches own
    // items or overrides.
    void SyncSystemCatalog(bool force);
    bool LastSyncRan() const { return FLastSyncRan; } // the last call did the work (was not skipped)
    int LastInserted() const { return FLastInserted; }
    int LastUpdated() const { return FLastUpdated; }
    int LastRemoved() const { return FLastRemoved; }
    int LastSyncMs() const { return FLastSyncMs; }

    // The effective list of a catalog in tree order (each item directly followed by its descendants).
    // vehicleTypeKey (key or item id of a type) and vehicleId may be empty; with a type known the list
    // holds only the items whose applies_to matches it (AppliesToMatches). An item meant for named
    // vehicles only (AppliesToVehiclesOnly) is listed only in the list of one of them, also when no
    // type is known. An unknown catalog gives an empty list.
    std::vector<TKXCatalogItem> Items(const QString& catalog, const QString& vehicleTypeKey,
                                      const QString& vehicleId, bool includeHidden, bool english);
    // Id of the effective default item of that list; empty when there is none.
    QString DefaultItemId(const QString& catalog, const QString& vehicleTypeKey, const QString& vehicleId);
    // The stored name (no alias), also of a deleted item; empty for an unknown id.
    QString ItemName(const QString& id, bool english);
    // The catalogs with their counts in the scope Items takes from vehicleTypeKey and vehicleId (both
    // empty: the global list).
    std::vector<TKXCatalogInfo> CatalogDefs(const QString& vehicleTypeKey = {},
                                            const QString& vehicleId = {});

    // Own items. Raise EKXCatalog: empty name, unknown catalog, parent not a live item of the catalog
    // (add); built-in item, unknown item, the item itself or one of its descendants as parent (update);
    // built-in item (delete). Deleting an unknown or deleted item does nothing. Returns the new id.
    QString AddOwnItem(const QString& catalog, const QString& parentId, const QString& nameDe,
                       const QString& nameEn, const QString& appliesTo, const QString& defaults,
                       const QString& icon);
    void UpdateOwnItem(const QString& id, const QString& parentId, const QString& nameDe,
                       const QString& nameEn, const QString& appliesTo, const QString& defaults,
                       const QString& icon);
    // Soft-deletes the item, its own descendants and all their overrides.
    void DeleteOwnItem(const QString& id);

    // Writes all five values of the override of an item (built-in or own) in a scope; sort -1 keeps a
    // live override's own position (none for a new or reset one). A default clears the other defaults of
    // the catalog in that scope and scope id. Raises EKXCatalog: scope not 0..2, scope 1/2 without scope
    // id, no live item with that id.
    void SetOverride(const QString& itemId, int scope, const QString& scopeId, bool hidden,
                     const QString& alias, int sort, bool favorite, bool isDefault);
    // Marks that override deleted; nothing matching is no error.
    void ResetOverride(const QString& itemId, int scope, const QString& scopeId);

    // The catalog file ("kx-catalog", pure-ASCII compact JSON): own items and every live override.
    QString ExportOwnJson();
    // Merges a catalog file completely or not at all. Raises EKXCatalog for a text that is not a JSON
    // object or not a catalog file, before anything is written; skips unusable elements silently. Parent
    // links that would close a loop are dropped, checked once for the whole file. progress, when set,
    // hears the fraction done (0 to 1) now and then; a throw from it rolls everything back.
    void ImportOwnJson(const QString& json, const std::function<void(double)>& progress = {});

private:
    enum class TSortMode { Set, Keep, Clear };
    struct TOverrideValues {
        bool Hidden = false;
        QString Alias;
        TSortMode SortMode = TSortMode::Keep;
        int64_t Sort = 0;
        bool Favorite = false;
        bool IsDefault = false;
    };

    void SyncItems();
    bool IsOwnItem(const QString& id);
    bool IsSystemItem(const QString& id);
    // Whether parentId is id itself or lies below it (following stored parent links).
    bool WouldCloseLoop(const QString& id, const QString& parentId);
    void UpsertOverride(const QString& itemId, int scope, const QString& scopeId,
                        const TOverrideValues& values, const QString& now);
    void ClearOtherDefaults(const QString& itemId, int scope, const QString& scopeId, const QString& now);
    void ImportItems(const QJsonArray& items, const QString& now,
                     const std::function<void(qsizetype)>& report);
    void ImportOverrides(const QJsonArray& overrides, const QString& now,
                         const std::function<void(qsizetype)>& report);
    // Runs body inside the caller's open transaction, or in one of its own (committed or rolled back).
    void InTransaction(const std::function<void()>& body);

    TKXStore& FStore;
    bool FLastSyncRan = false;
    int FLastInserted = 0;
    int FLastUpdated = 0;
    int FLastRemoved = 0;
    int FLastSyncMs = 0;
};

// The largest catalog file that is read: own items and overrides are a few kilobytes, and a file of
// 20,000 items is about 5 MB.
constexpr int64_t KMaxCatalogFileBytes = 16 * 1024 * 1024;
// The text of a catalog file (UTF-8; a byte-order mark dropped). Raises EKXCatalog when it cannot be
// read or is larger than KMaxCatalogFileBytes (before it is read).
QString ReadCatalogFile(const QString& path);

// The value of a string key of a JSON object text; empty when the text is no object or the key is missing
// or not a string.
QString DefaultsValue(const QString& defaults, const QString& key);
// The applies_to entry of one vehicle: "v." and the vehicle's id. An own item made for one vehicle
// carries it, so that it is offered for that vehicle only.
QString VehicleAppliesTo(const QString& vehicleId);
// Whether an applies_to list offers the item for a vehicle type (its key, item id and group word) or a
// vehicle (its id, matched by VehicleAppliesTo entries; may be empty). Tokens are trimmed and compared
// without regard to ASCII case; the empty text and "*" match everything, while a list of only blank or
// empty tokens matches nothing.
bool AppliesToMatches(const QString& appliesTo, const QString& typeKey, const QString& typeId,
                      const QString& group, const QString& vehicleId = {});
// Whether an applies_to list names vehicles (VehicleAppliesTo entries) and nothing else.
bool AppliesToVehiclesOnly(const QString& appliesTo);
// "#RRGGBB" as an opaque ARGB number (0xFFRRGGBB); 0 for any other text.
int64_t ParseCatalogColor(const QString& text);

} // namespace kx
