/*
 * Carries one catalog item between the store and the editor: Load or LoadNew fills the fields, the
 * editor changes them in place, and Save copies them into a TKXCatalogItemSave. Load draws on two
 * sources, the item's row in the scope's list for the effective values and the override stored for
 * exactly that scope, which wins where it exists. Save compares against the effective values
 * again, so a load has to come before it.
 */
#include "pages/catalogs/CatalogEdit.h"

#include "catalog/AdminView.h"
#include "catalog/App.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "logic/CatalogSave.h"

#include <algorithm>

namespace kx {

namespace {

const QChar KSeparator(0x0001); // cannot occur in a typed name

QString Word(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool IsHierarchical(const QString& catalog) {
    for (const TCatalogDef& def : CatalogDefinitions())
        if (catalog == QLatin1String(def.Key))
            return def.Hierarchical;
    return false;
}

// The index of the row with exactly that id, or -1.
int RowOf(const std::vector<TKXCatalogItem>& rows, const QString& id) {
    const auto it =
        std::find_if(rows.begin(), rows.end(), [&](const TKXCatalogItem& r) { return r.Id == id; });
    return it == rows.end() ? -1 : int(it - rows.begin());
}

} // namespace

void ScopeKeys(int scope, const QString& scopeId, QString& vehicleTypeKey, QString& vehicleId) {
    vehicleTypeKey.clear();
    vehicleId.clear();
    if (scope == 1)
        vehicleTypeKey = scopeId;
    else if (scope == 2)
        vehicleId = scopeId;
}

// Callers may pass this object's own fields to reload it, because the arguments are copied over
// before anything is cleared. After a failed load the item fields keep their earlier content, so
// check Valid before reading them.
void TKXCatalogEdit::Load(const QString& catalog, const QString& itemId, int scope, const QString& scopeId) {
    Catalog = catalog;
    ItemId = itemId;
    Scope = scope;
    ScopeId = scopeId;
    IsNew = false;
    Valid = false;
    Hierarchical = IsHierarchical(catalog);

    TKXApp& app = TKXApp::Current();
    const bool english = IsEnglish();
    QString typeKey, vehicleId;
    ScopeKeys(scope, scopeId, typeKey, vehicleId);
    std::vector<TKXCatalogItem> rows = app.Catalog().Items(catalog, typeKey, vehicleId, true, english);
    int index = RowOf(rows, itemId);
    if (index < 0) {
        // An item whose applies-to list leaves out the scope's vehicle type is found without the filter.
        rows = app.Catalog().Items(catalog, {}, {}, true, english);
        index = RowOf(rows, itemId);
    }
    if (index < 0)
        return;
    const TKXCatalogItem& r = rows[index];
    Valid = true;
    const int parent = ParentRowIndex(rows, index);
    ParentName = parent >= 0 ? rows[parent].Name : QString();
    IsOwn = !r.IsSystem;
    Icon = r.Icon;
    Defaults = r.Defaults;
    DisplayName = r.Name;
    Original = ItemBaseName(r, english);
    NameDe = r.NameDe;
    NameEn = r.NameEn;
    ParentId = r.ParentId;
    Groups.clear();
    OtherApplies.clear();
    SplitAppliesTo(r.AppliesTo, Groups, OtherApplies);
    const QString scopeApplies = ScopeAppliesTo(scope, scopeId);
    // Example: an item whose single entry is the vehicle type it is shown in loads with no groups,
    // an empty OtherApplies and ScopeBound set. With a group or a second entry beside it, the
    // entry stays in OtherApplies and is carried through.
    ScopeBound = Groups.isEmpty() && !scopeApplies.isEmpty() && OtherApplies.size() == 1 &&
                 SameAscii(OtherApplies.front(), scopeApplies);
    if (ScopeBound)
        OtherApplies.clear();
    EffHidden = r.Hidden;
    EffFavorite = r.Favorite;

    const TKXCatalogScopeRow row = LoadScopeRow(app, itemId, scope, scopeId);
    HasRow = row.Exists;
    // Without an override the switches start from the effective values. An untouched switch then
    // equals EffHidden or EffFavorite, and Save sees no reason to write a row.
    Hidden = row.Exists ? row.Hidden : r.Hidden;
    Favorite = row.Exists ? row.Favorite : r.Favorite;
    IsDefault = row.Exists && row.IsDefault;
    Alias = row.Exists ? row.Alias : QString();
}

// The reset drops everything of an earlier item, so the arguments must not refer to fields of this
// object: they would be empty before they are copied.
void TKXCatalogEdit::LoadNew(const QString& catalog, int scope, const QString& scopeId) {
    *this = TKXCatalogEdit();
    Valid = IsNew = IsOwn = ScopeBound = true;
    Catalog = catalog;
    Scope = scope;
    ScopeId = scopeId;
    Hierarchical = IsHierarchical(catalog);
}

bool TKXCatalogEdit::Save(QString& error) {
    error.clear();
    if (IsOwn && NameDe.trimmed().isEmpty()) {
        error = Tr("Bitte einen Namen eingeben.");
        return false;
    }
    TKXCatalogItemSave item;
    item.Catalog = Catalog;
    item.ItemId = IsNew ? QString() : ItemId;
    item.Own = IsOwn;
    item.ParentId = ParentId;
    item.NameDe = NameDe.trimmed();
    item.NameEn = NameEn.trimmed();
    item.AppliesTo = JoinAppliesTo(Groups, OtherApplies);
    item.Defaults = Defaults;
    item.Icon = Icon;
    item.Scope = Scope;
    item.ScopeId = ScopeId;
    item.ScopeBound = ScopeBound;
    // An existing row is always written again, so setting a switch back to the effective value
    // reaches the store too. Without a row, a difference is needed: EffHidden false and Hidden
    // true writes one, both false does not.
    item.WriteOverride =
        HasRow || Hidden != EffHidden || Favorite != EffFavorite || !Alias.trimmed().isEmpty() || IsDefault;
    // A default is never stored hidden.
    item.Hidden = Hidden && !IsDefault;
    item.Favorite = Favorite;
    item.IsDefault = IsDefault;
    item.Alias = Alias;
    // The returned id makes the next Save update this item instead of adding another. If the call
    // throws, ItemId and IsNew stay as they were, and a retry still creates the item.
    ItemId = SaveCatalogItem(TKXApp::Current(), item);
    IsNew = false;
    return true;
}

bool TKXCatalogEdit::HasGroup(const QString& group) const {
    return Groups.contains(group, Qt::CaseInsensitive);
}

void TKXCatalogEdit::SetGroup(const QString& group, bool on) {
    // Removing first keeps the group from appearing twice: with "car" present, switching "Car" on
    // leaves just "Car", at the end.
    QStringList kept;
    for (const QString& g : Groups)
        if (g.compare(group, Qt::CaseInsensitive) != 0)
            kept << g;
    if (on)
        kept << group;
    Groups = kept;
}

QString TKXCatalogEdit::Snapshot() const {
    // Lower case and sorting make the order of clicks irrelevant: switching a group off and on
    // again moves it to the end of Groups but gives the same snapshot.
    QStringList groups;
    for (const QString& g : Groups)
        groups << g.toLower();
    groups.sort();
    return QStringList({Catalog, ItemId, QString::number(Scope), ScopeId, Word(IsNew), NameDe, NameEn,
                        ParentId, groups.join(QLatin1Char(',')), Word(Hidden), Word(Favorite),
                        Word(IsDefault), Alias})
        .join(KSeparator);
}

} // namespace kx
