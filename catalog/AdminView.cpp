/*
 * Turns a flat list of catalog rows, in which Level alone expresses the tree, into the indexes of
 * the rows to show, and applies a single change to an item's override in one scope. VisibleRows
 * picks between two walks: a tree walk that follows the expanded map, and a filter walk that shows
 * matches with their ancestors. Both rely on a parent standing before its children and return
 * indexes into the caller's list, valid only while that list is unchanged. A change reads the
 * stored override first and then writes the whole row back through the catalog. Small helpers
 * cover names, applies-to lists and fill levels.
 */
#include "catalog/AdminView.h"

#include "catalog/App.h"
#include "catalog/CatalogInternal.h"
#include "core/Store.h"
#include "core/Text.h"

#include <algorithm>

namespace kx {

using catalogimpl::TrimBlanks;

namespace {

int RowCount(const std::vector<TKXCatalogItem>& rows) {
    return static_cast<int>(rows.size());
}

// The parent row of every row, as ParentRowIndex gives it, in one walk: searching upwards from each row
// of a group of thousands took a search per row through all rows before it.
std::vector<int> ParentRows(const std::vector<TKXCatalogItem>& rows) {
    // -1 means no parent: it stays for level 0 and for a row with nothing shallower before it.
    std::vector<int> parents(rows.size(), -1);
    std::vector<int> open; // the walk's row and its ancestors, by rising level
    for (int i = 0; i < RowCount(rows); ++i) {
        // Equal levels are popped too, since a sibling is no parent. With levels 0, 1, 2, 1 the
        // last row pops rows 2 and 1 and finds row 0. A row is pushed and popped at most once, so
        // the walk stays linear.
        while (!open.empty() && rows[open.back()].Level >= rows[i].Level)
            open.pop_back();
        if (rows[i].Level > 0 && !open.empty())
            parents[i] = open.back();
        open.push_back(i);
    }
    return parents;
}

// A row is hidden in effect when it or one of its ancestors is hidden.
std::vector<bool> HiddenInEffect(const std::vector<TKXCatalogItem>& rows, const std::vector<int>& parents) {
    std::vector<bool> hidden(rows.size(), false);
    for (int i = 0; i < RowCount(rows); ++i) {
        const int parent = parents[i];
        // The parent's index is smaller, so its entry is already final and carries the state of
        // the whole chain above it.
        hidden[i] = rows[i].Hidden || (parent >= 0 && hidden[parent]);
    }
    return hidden;
}

std::vector<int> FilteredRows(const std::vector<TKXCatalogItem>& rows, const QString& filter,
                              bool showHidden) {
    const std::vector<int> parents = ParentRows(rows);
    const std::vector<bool> hidden = HiddenInEffect(rows, parents);
    std::vector<bool> marked(rows.size(), false);
    for (int i = 0; i < RowCount(rows); ++i) {
        // A row under a hidden ancestor counts as hidden here, so without showHidden the upward
        // marking below cannot bring a hidden ancestor back.
        if ((hidden[i] && !showHidden) || !RowMatchesFilter(rows[i], filter))
            continue;
        // Marking runs up to the root, so a row already marked has all its ancestors marked and
        // the climb can stop there.
        for (int row = i; row >= 0 && !marked[row]; row = parents[row])
            marked[row] = true;
    }
    // Collecting in a second pass keeps list order and yields an ancestor shared by several
    // matches once.
    std::vector<int> result;
    for (int i = 0; i < RowCount(rows); ++i)
        if (marked[i])
            result.push_back(i);
    return result;
}

// Without a map, or for an id not in it, a row counts as collapsed.
bool IsExpanded(const TKXExpandedMap* expanded, const QString& id) {
    return expanded && expanded->value(id, false);
}

std::vector<int> TreeRows(const std::vector<TKXCatalogItem>& rows, const TKXExpandedMap* expanded,
                          bool showHidden) {
    std::vector<int> result;
    int skipLevel = -1; // rows deeper than this lie inside a left-out subtree
    for (int i = 0; i < RowCount(rows); ++i) {
        const TKXCatalogItem& row = rows[i];
        if (skipLevel >= 0 && row.Level > skipLevel)
            continue;
        // The first row at the same or a shallower level ends the skipped subtree. With levels 0,
        // 1, 2, 0 and row 0 collapsed, rows 1 and 2 are skipped and row 3 is judged afresh.
        skipLevel = -1;
        if (row.Hidden && !showHidden) {
            // The children go with the hidden row, whatever their own flags say.
            skipLevel = row.Level;
            continue;
        }
        result.push_back(i);
        // A collapsed row is itself already in the result; only what lies below it is left out.
        if (RowHasChildren(rows, i) && !IsExpanded(expanded, row.Id))
            skipLevel = row.Level;
    }
    return result;
}

} // namespace

int ParentRowIndex(const std::vector<TKXCatalogItem>& rows, int index) {
    if (index <= 0 || index >= RowCount(rows))
        return -1;
    const int level = rows[index].Level;
    if (level <= 0)
        return -1;
    for (int i = index - 1; i >= 0; --i)
        if (rows[i].Level < level)
            return i;
    return -1;
}

bool RowMatchesFilter(const TKXCatalogItem& row, const QString& filter) {
    const QString needle = TrimBlanks(filter).toLower();
    if (needle.isEmpty())
        return true;
    return row.Name.toLower().contains(needle) || row.NameDe.toLower().contains(needle) ||
           row.NameEn.toLower().contains(needle);
}

std::vector<int> VisibleRows(const std::vector<TKXCatalogItem>& rows, const QString& filter,
                             const TKXExpandedMap* expanded, bool showHidden) {
    // Trimmed as in RowMatchesFilter, so a filter of blanks shows the tree. With a real filter the
    // expanded map is ignored, and matches inside collapsed groups appear.
    if (!TrimBlanks(filter).isEmpty())
        return FilteredRows(rows, filter, showHidden);
    return TreeRows(rows, expanded, showHidden);
}

TKXCatalogStats CatalogStats(const std::vector<TKXCatalogItem>& rows) {
    TKXCatalogStats stats;
    stats.Positions = EntryCount(rows);
    stats.Groups = RowCount(rows) - stats.Positions;
    for (const TKXCatalogItem& row : rows) {
        stats.Own += row.IsSystem ? 0 : 1;
        // Counts the row's own flag only; a row hidden just through its parent is not included.
        stats.Hidden += row.Hidden ? 1 : 0;
    }
    return stats;
}

QString ItemBaseName(const TKXCatalogItem& item, bool english) {
    return english && !item.NameEn.isEmpty() ? item.NameEn : item.NameDe;
}

bool ItemHasAlias(const TKXCatalogItem& item, bool english) {
    return !item.Name.isEmpty() && item.Name != ItemBaseName(item, english);
}

TKXCatalogScopeRow LoadScopeRow(TKXStore& store, const QString& itemId, int scope, const QString& scopeId) {
    TKXCatalogScopeRow row;
    auto query = store.NewQuery(
        QStringLiteral("SELECT hidden, COALESCE(alias, ''), is_default, favorite FROM catalog_override "
                       "WHERE item_id = :p0 AND scope = :p1 AND scope_id = :p2 AND deleted = 0"));
    // Scope 0 is looked up with an empty scope id, whatever id the caller passes.
    query->SetParams({itemId, scope, scope == 0 ? QString() : scopeId});
    query->Open();
    if (!query->Eof()) {
        row.Exists = true;
        row.Hidden = query->Bool(0);
        row.Alias = query->Str(1);
        row.IsDefault = query->Bool(2);
        row.Favorite = query->Bool(3);
    }
    return row;
}

TKXCatalogScopeRow LoadScopeRow(TKXApp& app, const QString& itemId, int scope, const QString& scopeId) {
    return LoadScopeRow(app.Store(), itemId, scope, scopeId);
}

void ApplyCatalogAction(TKXCatalog& catalog, TKXStore& store, const TKXCatalogItem& item, int scope,
                        const QString& scopeId, TKXCatalogAction action, const QString& aliasText) {
    TKXCatalogScopeRow row = LoadScopeRow(store, item.Id, scope, scopeId);
    // The write below replaces hidden and favorite together, so a first override starts from the
    // item's current values. Otherwise hiding a favorite would also drop its favorite mark.
    if (!row.Exists) {
        row.Hidden = item.Hidden;
        row.Favorite = item.Favorite;
    }
    switch (action) {
    case caHide:
        row.Hidden = true;
        break;
    case caShow:
        row.Hidden = false;
        break;
    case caFavorite:
        row.Favorite = true;
        break;
    case caUnfavorite:
        row.Favorite = false;
        break;
    case caSetDefault:
        row.IsDefault = true;
        row.Hidden = false; // a default the list cannot show would never be preselected
        break;
    case caClearDefault:
        row.IsDefault = false;
        break;
    case caAlias:
        // A blank text becomes an empty alias, which LoadScopeRow also returns for a null one.
        row.Alias = TrimBlanks(aliasText);
        break;
    }
    catalog.SetOverride(item.Id, scope, scopeId, row.Hidden, row.Alias, /*sort=*/-1, row.Favorite,
                        row.IsDefault);
}

// Empty parts and "*" are dropped, and group names lose their prefix and are lowercased: "g.Car,
// x1, *" gives the group "car" and the other entry "x1".
void SplitAppliesTo(const QString& appliesTo, QStringList& groups, QStringList& others) {
    groups.clear();
    others.clear();
    for (const QString& raw : appliesTo.split(QLatin1Char(','))) {
        const QString part = TrimBlanks(raw);
        if (part.isEmpty() || part == QLatin1String("*"))
            continue;
        if (StartsWithAscii(part, u"g."))
            groups << AsciiLower(part.mid(2));
        else
            others << part;
    }
}

// Groups come first, so a list that mixed both kinds can come back in another order after a split.
QString JoinAppliesTo(const QStringList& groups, const QStringList& others) {
    QStringList entries;
    for (const QString& group : groups)
        if (!group.isEmpty())
            entries << QStringLiteral("g.") + group;
    for (const QString& other : others)
        if (!other.isEmpty())
            entries << other;
    return entries.join(QLatin1Char(','));
}

QString ScopeAppliesTo(int scope, const QString& scopeId) {
    if (scopeId.isEmpty())
        return {};
    if (scope == 1)
        return scopeId;
    if (scope == 2)
        return VehicleAppliesTo(scopeId);
    return {};
}

// -1 marks a ratio that cannot be computed; otherwise a negative stock gives 0 and an overfull one
// 1.
double FillRatio(double stock, double capacity) {
    if (capacity <= 0)
        return -1;
    return std::clamp(stock / capacity, 0.0, 1.0);
}

// The lower bound keeps FillRatio's -1 from counting as low. 150 of 1,000 is low, 200 of 1,000 is
// not.
bool IsLowFill(double ratio) {
    return ratio >= 0 && ratio < 0.2;
}

} // namespace kx
