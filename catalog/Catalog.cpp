#include "catalog/Catalog.h"
#include "core/Text.h"

#include "catalog/CatalogInternal.h"
#include "core/Lang.h"
#include "core/Store.h"

#include <QCollator>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <limits>

namespace kx {

namespace {

constexpr std::array<TCatalogDef, 16> KCatalogDefs{{
    {"vehicle_type", "Fahrzeugarten", "Vehicle types", true, 10},
    {"make", "Marken / Hersteller", "Makes / manufacturers", false, 20},
    {"energy", "Energie / Kraftstoffarten", "Energy / fuel types", false, 30},
    {"cost_category", "Kostenarten", "Cost categories", true, 40},
    {"service_item", "Wartungspositionen", "Service items", true, 50},
    {"fluid", "Betriebsstoffe", "Fluids & lubricants", false, 60},
    {"deadline_template", "Fristenvorlagen", "Deadline templates", false, 70},
    {"usage", "Einsatzarten", "Usage types", false, 80},
    {"tire_type", "Reifenarten", "Tire types", false, 90},
    {"payment", "Zahlungsarten", "Payment methods", false, 100},
    {"doc_type", "Dokumentarten", "Document types", false, 110},
    {"plate_kind", "Kennzeichenarten", "Plate kinds", false, 120},
    {"body_type", "Aufbauarten", "Body types", false, 130},
    {"contact_kind", "Kontaktarten", "Contact kinds", false, 140},
    {"eg_class", "EG-Fahrzeugklassen", "EU vehicle categories", false, 150},
    {"emission_class", "Schadstoffklassen", "Emission standards", false, 160},
}};

// The overrides of one item folded over the scopes that apply to the asked list.
struct TEff {
    bool Hidden = false;
    bool Favorite = false;
    bool HasSort = false;
    QString Alias;
    int Sort = 0;
};

// The vehicle type a list is asked for: its key (system key, or the id of an own type), its item id
// and its group word. An empty key switches the applies_to filter off.
struct TResolvedType {
    QString Key;
    QString Id;
    QString Group;
};

int ClampToInt(int64_t value) {
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

TResolvedType ResolveVehicleType(TKXStore& store, const QString& vehicleTypeKey, const QString& vehicleId) {
    TResolvedType type{vehicleTypeKey, {}, {}};
    if (type.Key.isEmpty() && !vehicleId.isEmpty() && store.TableExists(QStringLiteral("vehicle")))
        type.Key = store.ScalarStr(QStringLiteral("SELECT vehicle_type_id FROM vehicle WHERE id = :p0"),
                                   {vehicleId}, {});
    if (type.Key.isEmpty())
        return type;
    type.Id = type.Key;
    auto query = store.NewQuery(
        QStringLiteral("SELECT id, COALESCE(system_key, ''), COALESCE(defaults, '') FROM catalog_item "
                       "WHERE catalog = 'vehicle_type' AND deleted = 0 AND (system_key = :p0 OR id = :p1)"));
    query->SetParams({type.Key, type.Key});
    query->Open();
    if (!query->Eof()) {
        type.Id = query->Str(0);
        if (!query->Str(1).isEmpty())
            type.Key = query->Str(1);
        type.Group = DefaultsValue(query->Str(2), QStringLiteral("group"));
    }
    return type;
}

std::vector<TKXCatalogItem> LoadItems(TKXStore& store, const QString& catalog, bool english) {
    std::vector<TKXCatalogItem> items;
    auto query = store.NewQuery(
        QStringLiteral("SELECT id, catalog, COALESCE(parent_id, ''), COALESCE(system_key, ''), name_de, "
                       "COALESCE(name_en, ''), COALESCE(icon, ''), CAST(COALESCE(color, 0) AS TEXT), "
                       "COALESCE(applies_to, ''), COALESCE(defaults, ''), sort, is_system "
                       "FROM catalog_item WHERE catalog = :p0 AND deleted = 0"));
    query->Bind(0, catalog);
    for (query->Open(); !query->Eof(); query->Next()) {
        TKXCatalogItem item;
        item.Id = query->Str(0);
        item.Catalog = query->Str(1);
        item.ParentId = query->Str(2);
        item.SystemKey = query->Str(3);
        item.NameDe = query->Str(4);
        item.NameEn = query->Str(5).isEmpty() ? item.NameDe : query->Str(5);
        item.Icon = query->Str(6);
        item.Color = static_cast<uint32_t>(query->Str(7).toLongLong()); // low 32 bits; 0 when no number
        item.AppliesTo = query->Str(8);
        item.Defaults = query->Str(9);
        item.Sort = ClampToInt(query->Int(10));
        item.IsSystem = query->Bool(11);
        item.Name = english ? item.NameEn : item.NameDe;
        items.push_back(std::move(item));
    }
    return items;
}

// The fold over the scopes: rows come global first, then vehicle type, then vehicle, so a more
// specific row replaces hidden and favourite (also with false), while alias and sort only replace
// when the row sets them. Rows of one scope come oldest change first, so the latest change decides.
struct TFoldedOverrides {
    QHash<QString, TEff> ByItem;
    std::array<QString, 3> DefaultCandidate; // per scope 0, 1, 2
};

TFoldedOverrides LoadOverrides(TKXStore& store, const QString& catalog, const QString& typeId,
                               const QString& vehicleId) {
    TFoldedOverrides folded;
    auto query = store.NewQuery(QStringLiteral(
        "SELECT o.item_id, o.scope, o.hidden, COALESCE(o.alias, ''), o.sort, o.is_default, o.favorite "
        "FROM catalog_override o JOIN catalog_item i ON i.id = o.item_id "
        "WHERE i.catalog = :p0 AND o.deleted = 0 AND (o.scope = 0 OR (o.scope = 1 AND o.scope_id = :p1) "
        "OR (o.scope = 2 AND o.scope_id = :p2)) ORDER BY o.scope, o.updated_at, o.rowid"));
    query->SetParams({catalog, typeId, vehicleId});
    for (query->Open(); !query->Eof(); query->Next()) {
        const QString itemId = query->Str(0);
        const int64_t scope = query->Int(1);
        TEff& eff = folded.ByItem[itemId];
        eff.Hidden = query->Bool(2);
        eff.Favorite = query->Bool(6);
        if (!query->Str(3).isEmpty())
            eff.Alias = query->Str(3);
        if (!query->IsNull(4)) {
            eff.Sort = ClampToInt(query->Int(4));
            eff.HasSort = true;
        }
        if (query->Bool(5) && scope >= 0 && scope <= 2)
            folded.DefaultCandidate[scope] = itemId;
    }
    return folded;
}

// Walks the item tree depth first and emits each sibling group in its effective order.
class TListBuilder {
public:
    TListBuilder(std::vector<TKXCatalogItem>& items, const TFoldedOverrides& overrides,
                 const TResolvedType& type, const QString& vehicleId, bool includeHidden)
        : FItems(items), FOverrides(overrides), FType(type), FVehicleId(vehicleId),
          FIncludeHidden(includeHidden), FEmitted(items.size(), false), FChildren(items.size()) {
        FCollator.setCaseSensitivity(Qt::CaseInsensitive);
        BuildTree();
    }

    std::vector<TKXCatalogItem> Build() {
        FResult.reserve(FItems.size());
        Emit(FRoots);
        return std::move(FResult);
    }

private:
    // An item whose parent is missing, deleted or the item itself stands at the top level.
    void BuildTree() {
        QHash<QString, int> positionById;
        positionById.reserve(static_cast<qsizetype>(FItems.size()));
        for (int i = 0; i < static_cast<int>(FItems.size()); ++i)
            positionById.insert(FItems[i].Id, i);
        for (int i = 0; i < static_cast<int>(FItems.size()); ++i) {
            const QString& parentId = FItems[i].ParentId;
            const auto parent =
                parentId.isEmpty() ? positionById.constEnd() : positionById.constFind(parentId);
            if (parent != positionById.constEnd() && parentId != FItems[i].Id)
                FChildren[*parent].push_back(i);
            else
                FRoots.push_back(i);
        }
    }

    // Without a type the list is not filtered, but an item of named vehicles belongs to their lists only.
    bool Offered(const TKXCatalogItem& item) const {
        if (FType.Key.isEmpty())
            return !AppliesToVehiclesOnly(item.AppliesTo) ||
                   AppliesToMatches(item.AppliesTo, {}, {}, {}, FVehicleId);
        return AppliesToMatches(item.AppliesTo, FType.Key, FType.Id, FType.Group, FVehicleId);
    }

    std::vector<int> Candidates(const std::vector<int>& list, int level) {
        std::vector<int> candidates;
        for (const int position : list) {
            TKXCatalogItem& item = FItems[position];
            if (FEmitted[position] || !Offered(item))
                continue;
            if (const auto eff = FOverrides.ByItem.constFind(item.Id); eff != FOverrides.ByItem.constEnd()) {
                item.Hidden = eff->Hidden;
                item.Favorite = eff->Favorite;
                if (!eff->Alias.isEmpty())
                    item.Name = eff->Alias;
                if (eff->HasSort)
                    item.Sort = eff->Sort;
            }
            if (item.Hidden && !FIncludeHidden)
                continue;
            item.Level = level;
            candidates.push_back(position);
        }
        return candidates;
    }

    bool Before(int a, int b) const {
        const TKXCatalogItem& x = FItems[a];
        const TKXCatalogItem& y = FItems[b];
        if (x.Favorite != y.Favorite)
            return x.Favorite;
        if (x.Sort != y.Sort)
            return x.Sort < y.Sort;
        if (const int byName = FCollator.compare(x.Name, y.Name); byName != 0)
            return byName < 0;
        return x.Id < y.Id;
    }

    // One sibling group on the walk: its candidates in effective order and the next one to emit.
    struct TGroup {
        std::vector<int> Ordered;
        size_t Next = 0;
    };

    TGroup Group(const std::vector<int>& list, int level) {
        TGroup group{Candidates(list, level)};
        std::stable_sort(group.Ordered.begin(), group.Ordered.end(),
                         [this](int a, int b) { return Before(a, b); });
        return group;
    }

    // Depth first with a stack of its own: a file can nest items as deeply as it likes, and a
    // recursion per level would overflow the call stack long before the heap runs short.
    void Emit(const std::vector<int>& roots) {
        std::vector<TGroup> open;
        open.push_back(Group(roots, 0));
        while (!open.empty()) {
            TGroup& group = open.back();
            if (group.Next == group.Ordered.size()) {
                open.pop_back();
                continue;
            }
            const int position = group.Ordered[group.Next++];
            if (FEmitted[position])
                continue;
            FEmitted[position] = true;
            FResult.push_back(std::move(FItems[position])); // each item is emitted once, then never read
            // The children's level is the depth of their group; group is not used after the push.
            if (!FChildren[position].empty())
                open.push_back(Group(FChildren[position], static_cast<int>(open.size())));
        }
    }

    std::vector<TKXCatalogItem>& FItems;
    const TFoldedOverrides& FOverrides;
    const TResolvedType& FType;
    const QString& FVehicleId;
    bool FIncludeHidden;
    QCollator FCollator;
    std::vector<bool> FEmitted;
    std::vector<std::vector<int>> FChildren;
    std::vector<int> FRoots;
    std::vector<TKXCatalogItem> FResult;
};

// The most specific scope's default wins, as long as that item is listed and not hidden; otherwise the
// next less specific scope's default applies.
void MarkDefault(std::vector<TKXCatalogItem>& list, const std::array<QString, 3>& candidates) {
    for (int scope = 2; scope >= 0; --scope) {
        if (candidates[scope].isEmpty())
            continue;
        for (TKXCatalogItem& item : list)
            if (item.Id == candidates[scope] && !item.Hidden) {
                item.IsDefault = true;
                return;
            }
    }
}

} // namespace

bool RowHasChildren(const std::vector<TKXCatalogItem>& rows, int index) {
    return index >= 0 && static_cast<size_t>(index) + 1 < rows.size() &&
           rows[index + 1].Level > rows[index].Level;
}

int EntryCount(const std::vector<TKXCatalogItem>& rows) {
    int entries = 0;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        entries += RowHasChildren(rows, i) ? 0 : 1;
    return entries;
}

std::span<const TCatalogDef> CatalogDefinitions() {
    return KCatalogDefs;
}

QString DefaultsValue(const QString& defaults, const QString& key) {
    const QJsonDocument doc = QJsonDocument::fromJson(defaults.toUtf8());
    if (!doc.isObject())
        return {};
    const QJsonValue value = doc.object().value(key);
    return value.isString() ? value.toString() : QString();
}

namespace {

// A vehicle's entry: the prefix and a vehicle id (no vehicle type key or group word starts so).
bool IsVehicleToken(const QString& token) {
    return token.size() > 2 && StartsWithAscii(token, u"v.");
}

} // namespace

QString VehicleAppliesTo(const QString& vehicleId) {
    return QStringLiteral("v.") + vehicleId;
}

bool AppliesToVehiclesOnly(const QString& appliesTo) {
    if (appliesTo.isEmpty())
        return false;
    bool any = false;
    for (const QString& part : appliesTo.split(QLatin1Char(','))) {
        const QString token = catalogimpl::TrimBlanks(part);
        if (token.isEmpty())
            continue;
        if (!IsVehicleToken(token))
            return false;
        any = true;
    }
    return any;
}

bool AppliesToMatches(const QString& appliesTo, const QString& typeKey, const QString& typeId,
                      const QString& group, const QString& vehicleId) {
    if (appliesTo.isEmpty() || appliesTo == QLatin1String("*"))
        return true;
    const bool motorized = !SameAscii(group, QStringLiteral("trailer")) &&
                           !SameAscii(typeKey, QStringLiteral("vt.agri_implement")) &&
                           !SameAscii(typeKey, QStringLiteral("vt.agri_trailer"));
    for (const QString& part : appliesTo.split(QLatin1Char(','))) {
        const QString token = catalogimpl::TrimBlanks(part);
        if (token.isEmpty())
            continue;
        if (token == QLatin1String("*"))
            return true;
        if (SameAscii(token, QStringLiteral("motorized"))) {
            if (motorized)
                return true;
            continue;
        }
        if (!group.isEmpty() && SameAscii(token, QStringLiteral("g.") + group))
            return true;
        if ((!typeKey.isEmpty() && SameAscii(token, typeKey)) ||
            (!typeId.isEmpty() && SameAscii(token, typeId)))
            return true;
        if (!vehicleId.isEmpty() && IsVehicleToken(token) && SameAscii(QStringView(token).mid(2), vehicleId))
            return true;
    }
    return false;
}

std::vector<TKXCatalogItem> TKXCatalog::Items(const QString& catalog, const QString& vehicleTypeKey,
                                              const QString& vehicleId, bool includeHidden, bool english) {
    TKXStoreLock lock(FStore);
    const TResolvedType type = ResolveVehicleType(FStore, vehicleTypeKey, vehicleId);
    std::vector<TKXCatalogItem> items = LoadItems(FStore, catalog, english);
    const TFoldedOverrides overrides = LoadOverrides(FStore, catalog, type.Id, vehicleId);
    std::vector<TKXCatalogItem> list = TListBuilder(items, overrides, type, vehicleId, includeHidden).Build();
    MarkDefault(list, overrides.DefaultCandidate);
    return list;
}

QString TKXCatalog::DefaultItemId(const QString& catalog, const QString& vehicleTypeKey,
                                  const QString& vehicleId) {
    for (const TKXCatalogItem& item :
         Items(catalog, vehicleTypeKey, vehicleId, /*includeHidden=*/false, /*english=*/false))
        if (item.IsDefault)
            return item.Id;
    return {};
}

QString TKXCatalog::ItemName(const QString& id, bool english) {
    const QString sql =
        english ? QStringLiteral("SELECT COALESCE(NULLIF(name_en, ''), name_de) FROM catalog_item "
                                 "WHERE id = :p0")
                : QStringLiteral("SELECT name_de FROM catalog_item WHERE id = :p0");
    return FStore.ScalarStr(sql, {id}, {});
}

std::vector<TKXCatalogInfo> TKXCatalog::CatalogDefs(const QString& vehicleTypeKey, const QString& vehicleId) {
    TKXStoreLock lock(FStore);
    std::vector<TKXCatalogInfo> infos;
    auto query = FStore.NewQuery(
        QStringLiteral("SELECT key, name_de, name_en, hierarchical FROM catalog ORDER BY sort, key"));
    for (query->Open(); !query->Eof(); query->Next())
        infos.push_back({query->Str(0), query->Str(1), query->Str(2), query->Bool(3), 0});
    // Counted on the list the catalogs page shows in that scope, so that its list of catalogs and a
    // catalog's own header name the same number.
    for (TKXCatalogInfo& info : infos)
        info.Count =
            EntryCount(Items(info.Key, vehicleTypeKey, vehicleId, /*includeHidden=*/true, /*english=*/false));
    return infos;
}

void TKXCatalog::InTransaction(const std::function<void()>& body) {
    JoinOrRunInTransaction(FStore, body);
}

} // namespace kx
