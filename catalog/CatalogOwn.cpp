// The user's own catalog items and the per-scope overrides of any item.

#include "catalog/Catalog.h"
#include "catalog/CatalogInternal.h"
#include "catalog/Texts.h"
#include "core/Store.h"

#include <QSet>

namespace kx {

using catalogimpl::TextOrNull;
using catalogimpl::TrimBlanks;

namespace {

// Creates, changes and deletes the user's own rows in catalog_item, and stores settings such as
// alias, position and default for own and built-in items in catalog_override. The public add,
// update, delete and set methods run their checks before the first write and report a failed one
// by throwing EKXCatalog with one of the texts below. Deleting only sets a flag on the row, so a
// later write can bring the same row back. UpsertOverride is the shared write path for overrides,
// used by SetOverride and by the file import, both of which call it inside a transaction.
const char* const KEmptyName = "Der Name darf nicht leer sein.";
const char* const KUnknownCatalog = "Unbekannter Katalog: %1";
const char* const KParentNotFound = "Übergeordneter Eintrag nicht gefunden: %1";
const char* const KSystemUnchangeable = "Systemeinträge können nicht geändert werden (Alias über Overrides).";
const char* const KItemNotFound = "Eintrag nicht gefunden: %1";
const char* const KOwnParent = "Ein Eintrag kann nicht sein eigener Elterneintrag sein.";
const char* const KParentLoop = "Ein Eintrag kann nicht unter einem seiner eigenen Untereinträge stehen.";
const char* const KSystemUndeletable =
    "Systemeinträge können nicht gelöscht werden (stattdessen ausblenden).";
const char* const KBadScope = "Ungültiger Bereich: %1";
const char* const KScopeIdMissing = "Für Fahrzeugart / Fahrzeug fehlt die Kennung (scope_id).";

// The args fill the %1 placeholder of the text. Being noreturn, a call ends the method, so the
// code after a check can rely on it.
[[noreturn]] void Fail(const char* text, QStringList args = {}) {
    throw EKXCatalog(QString::fromUtf8(text), std::move(args));
}

// Trims before testing, so a name of blanks alone is refused and "  Audi " is stored as "Audi".
QString NameOrFail(const QString& nameDe) {
    const QString name = TrimBlanks(nameDe);
    if (name.isEmpty())
        Fail(KEmptyName);
    return name;
}

} // namespace

// The list alternates between a German constant and its English text. A new message needs both, in
// this order and with the same placeholders.
void RegisterCatalogOwnTexts() {
    // clang-format off
    RegisterErrorTexts({
        KEmptyName, "The name must not be empty.",
        KUnknownCatalog, "Unknown catalog: %1",
        KParentNotFound, "Parent entry not found: %1",
        KSystemUnchangeable, "Built-in entries cannot be changed (use an alias through overrides).",
        KItemNotFound, "Entry not found: %1",
        KOwnParent, "An entry cannot be its own parent.",
        KParentLoop, "An entry cannot be placed under one of its own sub-entries.",
        KSystemUndeletable, "Built-in entries cannot be deleted (hide them instead).",
        KBadScope, "Invalid scope: %1",
        KScopeIdMissing, "The id (scope_id) is missing for the vehicle type / vehicle.",
    });
    // clang-format on
}

// A deleted own item does not count, so UpdateOwnItem reports it as not found and DeleteOwnItem
// does nothing.
bool TKXCatalog::IsOwnItem(const QString& id) {
    return FStore.ScalarInt(
               QStringLiteral(
                   "SELECT COUNT(*) FROM catalog_item WHERE id = :p0 AND is_system = 0 AND deleted = 0"),
               {id}, 0) > 0;
}

// Deleted rows count here, unlike in IsOwnItem: a built-in row stays protected even when it is
// flagged as deleted.
bool TKXCatalog::IsSystemItem(const QString& id) {
    return FStore.ScalarInt(
               QStringLiteral("SELECT COUNT(*) FROM catalog_item WHERE id = :p0 AND is_system = 1"), {id},
               0) > 0;
}

// Items in a loop of parents have no root and would vanish from every list with no way to reach them
// again, so no change may close one. Deleted rows are followed too: an import can revive them.
bool TKXCatalog::WouldCloseLoop(const QString& id, const QString& parentId) {
    // Ends the climb if the store already holds a loop that does not contain id.
    QSet<QString> visited;
    auto parentOf =
        FStore.NewQuery(QStringLiteral("SELECT COALESCE(parent_id, '') FROM catalog_item WHERE id = :p0"));
    // Climbs from the new parent towards the root and looks for id on the way. With C under B and
    // B under A, moving A below C visits C, then B, then meets A and returns true. An empty
    // parentId returns false at once.
    for (QString current = parentId; !current.isEmpty() && !visited.contains(current);) {
        if (current == id)
            return true;
        visited.insert(current);
        parentOf->Bind(0, current);
        parentOf->Open();
        // An id without a row ends the climb like a root.
        current = parentOf->Eof() ? QString() : parentOf->Str(0);
        parentOf->Close();
    }
    return false;
}

QString TKXCatalog::AddOwnItem(const QString& catalog, const QString& parentId, const QString& nameDe,
                               const QString& nameEn, const QString& appliesTo, const QString& defaults,
                               const QString& icon) {
    // Held until the method returns, so the parent check and the highest sort still apply when the
    // row is inserted.
    TKXStoreLock lock(FStore);
    const QString de = NameOrFail(nameDe);
    if (FStore.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM catalog WHERE key = :p0"), {catalog}, 0) == 0)
        Fail(KUnknownCatalog, {catalog});
    // The parent must be live and in the same catalog, but may be built-in. An empty parentId
    // makes a top-level item.
    if (!parentId.isEmpty() &&
        FStore.ScalarInt(
            QStringLiteral(
                "SELECT COUNT(*) FROM catalog_item WHERE id = :p0 AND catalog = :p1 AND deleted = 0"),
            {parentId, catalog}, 0) == 0)
        Fail(KParentNotFound, {parentId});
    // Behind siblings numbered 10, 20, 30 ...; among siblings that all have 0 (the makes) the new item
    // keeps 0 and is ordered by name.
    const int64_t maxSort = FStore.ScalarInt(
        QStringLiteral("SELECT COALESCE(MAX(sort), 0) FROM catalog_item WHERE catalog = :p0 AND "
                       "COALESCE(parent_id, '') = :p1 AND deleted = 0"),
        {catalog, parentId}, 0);
    // A highest sort of 30 gives 40, and 35 gives 45. Without siblings MAX is NULL, read as 0, so
    // the first child gets 0.
    const int64_t sort = maxSort > 0 ? maxSort + 10 : maxSort;
    const QString id = NewId();
    const QString now = NowUtcIso();
    // A blank English name takes the German one, so name_en is not left empty.
    const QString en = TrimBlanks(nameEn).isEmpty() ? de : TrimBlanks(nameEn);
    FStore.Exec(
        QStringLiteral("INSERT INTO catalog_item (id, catalog, parent_id, system_key, name_de, name_en, "
                       "icon, color, applies_to, defaults, sort, is_system, created_at, updated_at, "
                       "deleted) VALUES (:p0, :p1, :p2, NULL, :p3, :p4, :p5, NULL, :p6, :p7, :p8, 0, :p9, "
                       ":p10, 0)"),
        {id, catalog, TextOrNull(parentId), de, en, TextOrNull(icon), TextOrNull(appliesTo),
         TextOrNull(defaults), static_cast<long long>(sort), now, now});
    return id;
}

void TKXCatalog::UpdateOwnItem(const QString& id, const QString& parentId, const QString& nameDe,
                               const QString& nameEn, const QString& appliesTo, const QString& defaults,
                               const QString& icon) {
    TKXStoreLock lock(FStore);
    // Asked first because IsOwnItem is false for built-in items too, and they would otherwise be
    // reported as not found.
    if (IsSystemItem(id))
        Fail(KSystemUnchangeable);
    if (!IsOwnItem(id))
        Fail(KItemNotFound, {id});
    const QString de = NameOrFail(nameDe);
    // WouldCloseLoop would also catch this case; testing it here gives the more exact message.
    if (parentId == id)
        Fail(KOwnParent);
    if (WouldCloseLoop(id, parentId))
        Fail(KParentLoop);
    const QString en = TrimBlanks(nameEn).isEmpty() ? de : TrimBlanks(nameEn);
    // Catalog, sort and color are not in the SET list, so an item moved to another parent keeps
    // its old sort number.
    FStore.Exec(
        QStringLiteral("UPDATE catalog_item SET parent_id = :p0, name_de = :p1, name_en = :p2, icon = :p3, "
                       "applies_to = :p4, defaults = :p5, updated_at = :p6 WHERE id = :p7"),
        {TextOrNull(parentId), de, en, TextOrNull(icon), TextOrNull(appliesTo), TextOrNull(defaults),
         NowUtcIso(), id});
}

void TKXCatalog::DeleteOwnItem(const QString& id) {
    TKXStoreLock lock(FStore);
    if (IsSystemItem(id))
        Fail(KSystemUndeletable);
    // An unknown or already deleted id is no error, so deleting twice has no further effect.
    if (!IsOwnItem(id))
        return;
    // Breadth first; each id is taken once, so even a loop of parents written elsewhere ends.
    QStringList ids{id};
    QSet<QString> collected{id};
    // The descent stops at built-in and already deleted children; whatever lies below them is not
    // collected through them.
    auto children = FStore.NewQuery(QStringLiteral(
        "SELECT id FROM catalog_item WHERE parent_id = :p0 AND deleted = 0 AND is_system = 0"));
    // The list is both result and work queue and grows during the loop, hence the index and the
    // size read anew each time. For A with children B and C, and D under B, it ends as A, B, C, D.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        children->Bind(0, ids.at(i));
        for (children->Open(); !children->Eof(); children->Next())
            if (const QString child = children->Str(0); !collected.contains(child)) {
                collected.insert(child);
                ids.append(child);
            }
        children->Close();
    }
    const QString now = NowUtcIso();
    // One transaction, so the whole subtree and its overrides are flagged together or not at all.
    InTransaction([&] {
        for (const QString& itemId : ids) {
            FStore.Exec(
                QStringLiteral("UPDATE catalog_item SET deleted = 1, updated_at = :p0 WHERE id = :p1"),
                {now, itemId});
            FStore.Exec(
                QStringLiteral("UPDATE catalog_override SET deleted = 1, updated_at = :p0 WHERE item_id = "
                               ":p1 AND deleted = 0"),
                {now, itemId});
        }
    });
}

void TKXCatalog::SetOverride(const QString& itemId, int scope, const QString& scopeId, bool hidden,
                             const QString& alias, int sort, bool favorite, bool isDefault) {
    // Scope 0 applies without an id, while 1 and 2 need one. Both tests use only the arguments and
    // so run before the lock is taken.
    if (scope < 0 || scope > 2)
        Fail(KBadScope, {QString::number(scope)});
    if (scope != 0 && scopeId.isEmpty())
        Fail(KScopeIdMissing);
    TKXStoreLock lock(FStore);
    if (FStore.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM catalog_item WHERE id = :p0 AND deleted = 0"),
                         {itemId}, 0) == 0)
        Fail(KItemNotFound, {itemId});
    // A sort of -1 means "leave the position as it is", so -1 itself cannot be set as a position
    // here; 0 can.
    const TOverrideValues values{hidden, TrimBlanks(alias), sort == -1 ? TSortMode::Keep : TSortMode::Set,
                                 sort,   favorite,          isDefault};
    // UpsertOverride may also clear other defaults, and the transaction joins both writes. Scope 0
    // is stored with an empty scope_id whatever was passed, so its row is found again.
    InTransaction(
        [&] { UpsertOverride(itemId, scope, scope == 0 ? QString() : scopeId, values, NowUtcIso()); });
}

void TKXCatalog::UpsertOverride(const QString& itemId, int scope, const QString& scopeId,
                                const TOverrideValues& values, const QString& now) {
    // Deleted rows are searched too, so a reset override is revived instead of getting a second
    // row. If several match, the one with the lowest rowid is used.
    auto existing =
        FStore.NewQuery(QStringLiteral("SELECT id, deleted, sort FROM catalog_override WHERE item_id = "
                                       ":p0 AND scope = :p1 AND scope_id = :p2 ORDER BY rowid"));
    existing->SetParams({itemId, scope, scopeId});
    existing->Open();
    const bool found = !existing->Eof();
    const QString rowId = found ? existing->Str(0) : QString();
    const bool keepsSort = found && !existing->Bool(1) && !existing->IsNull(2); // live row with a sort
    const long long storedSort = keepsSort ? existing->Int(2) : 0;
    existing->Close();

    // For a live row with sort 20, Keep leaves 20, Set with 5 stores 5 and Clear stores NULL. If
    // that row was deleted, Keep gives NULL, so a position from before a reset does not return.
    TKXValue sort; // NULL: no own position
    if (values.SortMode == TSortMode::Set)
        sort = static_cast<long long>(values.Sort);
    else if (values.SortMode == TSortMode::Keep && keepsSort)
        sort = storedSort;
    if (!found)
        FStore.Exec(
            QStringLiteral("INSERT INTO catalog_override (id, item_id, scope, scope_id, hidden, alias, "
                           "sort, is_default, favorite, created_at, updated_at, deleted) VALUES (:p0, :p1, "
                           ":p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, :p10, 0)"),
            {NewId(), itemId, scope, scopeId, values.Hidden, TextOrNull(values.Alias), sort, values.IsDefault,
             values.Favorite, now, now});
    else
        FStore.Exec(
            QStringLiteral("UPDATE catalog_override SET hidden = :p0, alias = :p1, sort = :p2, is_default = "
                           ":p3, favorite = :p4, deleted = 0, updated_at = :p5 WHERE id = :p6"),
            {values.Hidden, TextOrNull(values.Alias), sort, values.IsDefault, values.Favorite, now, rowId});
    // Only setting a default affects other rows; taking it away leaves the scope without one for
    // this catalog.
    if (values.IsDefault)
        ClearOtherDefaults(itemId, scope, scopeId, now);
}

// Keeps to one default per catalog within a scope and scope_id. The subquery finds the item's
// catalog, so defaults of other catalogs stay. Rows that are not a default are skipped and keep
// their updated_at.
void TKXCatalog::ClearOtherDefaults(const QString& itemId, int scope, const QString& scopeId,
                                    const QString& now) {
    FStore.Exec(
        QStringLiteral("UPDATE catalog_override SET is_default = 0, updated_at = :p0 WHERE scope = :p1 AND "
                       "scope_id = :p2 AND is_default = 1 AND deleted = 0 AND item_id <> :p3 AND item_id IN "
                       "(SELECT id FROM catalog_item WHERE catalog = (SELECT catalog FROM catalog_item "
                       "WHERE id = :p4))"),
        {now, scope, scopeId, itemId, itemId});
}

// Maps scope 0 to an empty scope_id just as SetOverride does, otherwise the stored row would not
// match. Without a live row nothing changes.
void TKXCatalog::ResetOverride(const QString& itemId, int scope, const QString& scopeId) {
    FStore.Exec(
        QStringLiteral("UPDATE catalog_override SET deleted = 1, updated_at = :p0 WHERE item_id = :p1 AND "
                       "scope = :p2 AND scope_id = :p3 AND deleted = 0"),
        {NowUtcIso(), itemId, scope, scope == 0 ? QString() : scopeId});
}

} // namespace kx
