#pragma once
// The catalog writes a user causes in the catalog editor: an item saved with its override in a scope,
// an override reset, an own item deleted, one row action applied; each in one transaction that
// announces chCatalog.

#include "catalog/AdminView.h"

#include <QString>
#include <functional>

namespace kx {

class TKXApp;

// What the item editor saves. Names, parent and applies-to are written for an own item only (a new
// item is always own); the override of the scope only when WriteOverride.
struct TKXCatalogItemSave {
    QString Catalog; // the list of a new item
    QString ItemId;  // empty: a new own item
    bool Own = false;
    QString ParentId, NameDe, NameEn, AppliesTo, Defaults, Icon; // names trimmed by the caller
    int Scope = 0;
    QString ScopeId;
    // An empty AppliesTo means the scope (ScopeAppliesTo): an item made for a vehicle type or a vehicle
    // applies there only. Without it an empty AppliesTo means every vehicle.
    bool ScopeBound = false;
    bool WriteOverride = false;
    bool Hidden = false, Favorite = false, IsDefault = false;
    QString Alias;
};

// The applies_to an own item is stored with: AppliesTo, or the scope's (ScopeAppliesTo) when that is
// empty and the item is ScopeBound.
QString SavedAppliesTo(const TKXCatalogItemSave& item);
// Adds the new own item (without defaults and icon) or updates an own one with SavedAppliesTo, then
// writes the override (keeping its sort), in one transaction, then announces chCatalog. Returns the
// item's id. Raises what the catalog service raises, and then nothing of it stays and nothing is
// announced.
QString SaveCatalogItem(TKXApp& app, const TKXCatalogItemSave& item);
// Resets the item's override in the scope (TKXCatalog::ResetOverride), then announces chCatalog.
void ResetCatalogItem(TKXApp& app, const QString& itemId, int scope, const QString& scopeId);
// Deletes the own item with its own descendants and their overrides, then announces chCatalog.
void DeleteCatalogItem(TKXApp& app, const QString& itemId);
// Applies one row action to the item's override in the scope (ApplyCatalogAction of the catalog), then
// announces chCatalog.
void ApplyCatalogAction(TKXApp& app, const TKXCatalogItem& item, int scope, const QString& scopeId,
                        TKXCatalogAction action, const QString& aliasText);

// The catalog file's import, for a worker thread: reads the file (ReadCatalogFile) and writes its own
// items and overrides in one transaction (TKXCatalog::ImportOwnJson), reporting progress 0..1. It may
// not announce off the main thread: CatalogImported does once it has returned. Raises what those
// raise, and then nothing of it stays.
void ImportCatalogFile(TKXCatalog& catalog, const QString& path, const std::function<void(double)>& progress);
// Announces chCatalog after ImportCatalogFile succeeded. Main thread.
void CatalogImported(TKXApp& app);

} // namespace kx
