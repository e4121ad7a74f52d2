/*
 * Passes catalog edits to the catalog service and then tells the application about them. Functions
 * that take the app write first and call Changed last, so an exception from the write skips the
 * announcement. The file import gets only the catalog, which leaves its announcement to a separate
 * call.
 */
#include "logic/CatalogSave.h"

#include "catalog/App.h"
#include "core/Store.h"

namespace kx {

QString SavedAppliesTo(const TKXCatalogItemSave& item) {
    // A non-empty AppliesTo wins even when ScopeBound is set.
    if (item.AppliesTo.isEmpty() && item.ScopeBound)
        return ScopeAppliesTo(item.Scope, item.ScopeId);
    return item.AppliesTo;
}

QString SaveCatalogItem(TKXApp& app, const TKXCatalogItemSave& item) {
    TKXCatalog& catalog = app.Catalog();
    QString id = item.ItemId;
    const QString appliesTo = SavedAppliesTo(item);
    RunInTransaction(app.Store(), [&] {
        // An existing item that is not own matches neither branch, so at most its override is
        // written.
        if (id.isEmpty())
            id = catalog.AddOwnItem(item.Catalog, item.ParentId, item.NameDe, item.NameEn, appliesTo, {}, {});
        else if (item.Own)
            catalog.UpdateOwnItem(id, item.ParentId, item.NameDe, item.NameEn, appliesTo, item.Defaults,
                                  item.Icon);
        // Must follow the add: for a new item, id is empty until AddOwnItem has filled it through
        // the reference capture.
        if (item.WriteOverride)
            catalog.SetOverride(id, item.Scope, item.ScopeId, item.Hidden, item.Alias, /*sort=*/-1,
                                item.Favorite, item.IsDefault);
    });
    app.Changed(chCatalog);
    return id;
}

void ResetCatalogItem(TKXApp& app, const QString& itemId, int scope, const QString& scopeId) {
    app.Catalog().ResetOverride(itemId, scope, scopeId);
    app.Changed(chCatalog);
}

void DeleteCatalogItem(TKXApp& app, const QString& itemId) {
    app.Catalog().DeleteOwnItem(itemId);
    app.Changed(chCatalog);
}

void ApplyCatalogAction(TKXApp& app, const TKXCatalogItem& item, int scope, const QString& scopeId,
                        TKXCatalogAction action, const QString& aliasText) {
    // The catalog and store arguments select the other overload, so this does not call itself.
    ApplyCatalogAction(app.Catalog(), app.Store(), item, scope, scopeId, action, aliasText);
    app.Changed(chCatalog);
}

void ImportCatalogFile(TKXCatalog& catalog, const QString& path,
                       const std::function<void(double)>& progress) {
    // The file is read before the import starts, so a read that raises leaves the catalog
    // untouched.
    catalog.ImportOwnJson(ReadCatalogFile(path), progress);
}

void CatalogImported(TKXApp& app) {
    app.Changed(chCatalog);
}

} // namespace kx
