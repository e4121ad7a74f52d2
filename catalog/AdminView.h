#pragma once
// The logic behind the catalog editor's tree, counts and row actions, plus small helpers of other pages.

#include "catalog/Catalog.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace kx {

class TKXApp;
class TKXStore;

// Counts of an effective list: rows with children, entries (EntryCount), own rows and hidden rows.
struct TKXCatalogStats {
    int Groups = 0;
    int Positions = 0;
    int Own = 0;
    int Hidden = 0;
};

// The override of one item in one scope as stored (all false and empty when there is none).
struct TKXCatalogScopeRow {
    bool Exists = false;
    bool Hidden = false;
    bool Favorite = false;
    bool IsDefault = false;
    QString Alias;
};

enum TKXCatalogAction { caHide, caShow, caFavorite, caUnfavorite, caSetDefault, caClearDefault, caAlias };

// The page's expanded groups: item id -> expanded. A group without an entry is collapsed.
using TKXExpandedMap = QHash<QString, bool>;

// All functions work on an effective list in tree order (each row directly followed by its descendants,
// Level 0 at the top) and keep no state. Indices are 0-based; an index outside the list gives -1 or false.
int ParentRowIndex(const std::vector<TKXCatalogItem>& rows, int index);
// Whether the trimmed, lower-cased filter occurs in the displayed name or one of the two stored names.
bool RowMatchesFilter(const TKXCatalogItem& row, const QString& filter);
// Indices of the rows to draw, ascending. A filter shows its matches with all their ancestors whatever
// is collapsed; without one, collapsed groups hide their descendants. Hidden rows (and everything below
// them) are left out unless showHidden. expanded may be null (everything collapsed).
std::vector<int> VisibleRows(const std::vector<TKXCatalogItem>& rows, const QString& filter,
                             const TKXExpandedMap* expanded, bool showHidden);
TKXCatalogStats CatalogStats(const std::vector<TKXCatalogItem>& rows);
// The stored name in the language asked (the English one only when it is not empty).
QString ItemBaseName(const TKXCatalogItem& item, bool english);
bool ItemHasAlias(const TKXCatalogItem& item, bool english);

// Reads the live override of the item in the scope (scope 0 always with the empty scope id). Store
// errors pass through.
TKXCatalogScopeRow LoadScopeRow(TKXStore& store, const QString& itemId, int scope, const QString& scopeId);
// The same on the application's store.
TKXCatalogScopeRow LoadScopeRow(TKXApp& app, const QString& itemId, int scope, const QString& scopeId);
// Applies one action to the item's override in the scope and writes all its values back through
// TKXCatalog::SetOverride (keeping its sort). Without a stored override it starts from the item's shown
// state. Raises what SetOverride raises.
void ApplyCatalogAction(TKXCatalog& catalog, TKXStore& store, const TKXCatalogItem& item, int scope,
                        const QString& scopeId, TKXCatalogAction action, const QString& aliasText);

// applies_to as the item editor shows it: group words (from "g." entries, lower case) and the other
// entries as written; "*" and empty entries are dropped.
void SplitAppliesTo(const QString& appliesTo, QStringList& groups, QStringList& others);
QString JoinAppliesTo(const QStringList& groups, const QStringList& others);
// The applies_to of one scope: empty (every vehicle) for scope 0 and any other number, the vehicle type's
// id for scope 1, the vehicle's entry (VehicleAppliesTo) for scope 2; empty without a scope id.
QString ScopeAppliesTo(int scope, const QString& scopeId);

// Stock / capacity limited to 0..1; -1 (unknown) when the capacity is not above 0.
double FillRatio(double stock, double capacity);
bool IsLowFill(double ratio); // 0 <= ratio < 0.2

} // namespace kx
