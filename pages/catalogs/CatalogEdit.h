#pragma once
// The edit state of one pick-list item as seen in one scope: what the item editor shows and changes,
// what the catalogs page keeps open beside its tree, and the fingerprint that tells unsaved changes.

#include <QString>
#include <QStringList>

namespace kx {

// The two filter arguments of TKXCatalog::Items for a scope: scope 1 gives the vehicle type key, scope 2
// the vehicle id (both are cleared first; any other scope leaves both empty).
void ScopeKeys(int scope, const QString& scopeId, QString& vehicleTypeKey, QString& vehicleId);

// A plain value owned by the page that made it; reaches the catalog through the current application
// context. Main thread.
struct TKXCatalogEdit {
    bool Valid = false; // holds an item (false after a failed load or after the item was deleted)
    QString Catalog;
    QString ItemId; // empty while a new own item is not stored
    int Scope = 0;  // 0 all vehicles, 1 a vehicle type, 2 one vehicle
    QString ScopeId;
    bool IsNew = false;
    bool IsOwn = false;
    bool Hierarchical = false;
    QString Icon;     // as loaded; written back unchanged for own items
    QString Defaults; // as loaded; written back unchanged for own items
    QString DisplayName;
    QString Original;
    QString ParentName;
    QString NameDe;
    QString NameEn;
    QString ParentId;
    QStringList Groups;       // vehicle groups, lower case, without "g."
    QStringList OtherApplies; // the other applies-to entries, carried through
    // No group chosen means the scope (ScopeAppliesTo) rather than every vehicle: so for a new item, and
    // for a stored one that applies to exactly the scope it is shown in.
    bool ScopeBound = false;
    bool HasRow = false; // an override exists for exactly this item, scope and scope id
    bool Hidden = false;
    bool Favorite = false;
    bool IsDefault = false;
    QString Alias;
    bool EffHidden = false;
    bool EffFavorite = false;

    // Loads an existing item (built-in or own) for the scope; Valid stays false when it is not found.
    // An applies-to of exactly the scope's entry loads as no group chosen and ScopeBound. Store errors
    // pass on.
    void Load(const QString& catalog, const QString& itemId, int scope, const QString& scopeId);
    // Prepares a new own item, bound to its scope.
    void LoadNew(const QString& catalog, int scope, const QString& scopeId);
    // Writes the item (own items) and the scope's override when there is a reason for one through
    // SaveCatalogItem, which announces the change; false with "Bitte einen Namen eingeben." in error
    // (nothing written) for an own item without a German name. Errors of the catalog service pass on
    // as exceptions.
    bool Save(QString& error);
    // Whether the vehicle group is in Groups, letter case ignored.
    bool HasGroup(const QString& group) const;
    // Removes the group (letter case ignored) and, when on, appends it.
    void SetGroup(const QString& group, bool on);
    // A fingerprint of everything the editor can change; equal exactly for equal editable states.
    QString Snapshot() const;
};

} // namespace kx
