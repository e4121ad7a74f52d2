// The built-in sync: brings the catalog definitions and the built-in items in line with the program.

#include "catalog/Catalog.h"
#include "catalog/CatalogData.h"
#include "catalog/CatalogInternal.h"
#include "core/Store.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <cctype>

namespace kx {

using catalogimpl::TextOrNull;

namespace {

// Raised to "2" whenever the built-in set changes, so that every database is synced once more.
const QString KCatalogVersionKey = QStringLiteral("catalog_version");
const QString KCatalogVersion = QStringLiteral("2");

// The stored values of one built-in row, compared with what the program produces.
struct TExisting {
    // LoadBuiltInRows fills this by position, so the members must stay in the order of its query's
    // columns after system_key.
    QString Catalog;
    QString ParentId;
    QString NameDe;
    QString NameEn;
    QString Icon;
    int64_t Color = 0;
    QString AppliesTo;
    QString Defaults;
    int64_t Sort = 0;
    bool Deleted = false;
};

// One produced item in its stored form.
struct TProduced {
    // Also filled by position, in SyncItems. A new member needs a place in that initialiser, in
    // SameAs and in the insert and update statements, or a change to it would never reach the
    // database.
    QString Catalog;
    QString Key;
    QString ParentId;
    QString NameDe;
    QString NameEn; // the German name when the producer gives none
    QString Icon;
    int64_t Color = 0;
    QString AppliesTo;
    QString Defaults;
    int Sort = 0;

    // A row marked deleted never matches, even when all its values agree. An item that the program
    // produces again therefore goes through the update, which sets deleted back to 0.
    bool SameAs(const TExisting& row) const {
        return !row.Deleted && row.Catalog == Catalog && row.ParentId == ParentId && row.NameDe == NameDe &&
               row.NameEn == NameEn && row.Icon == Icon && row.Color == Color && row.AppliesTo == AppliesTo &&
               row.Defaults == Defaults && row.Sort == Sort;
    }
};

// Maps system_key to its stored row, deleted rows included: SyncItems has to revive such a row, as
// an insert would use the same id again.
QHash<QString, TExisting> LoadBuiltInRows(TKXStore& store) {
    QHash<QString, TExisting> rows;
    // NULL columns are folded to '' or 0, the form in which the producer states "none"; without
    // that, such rows would not be recognised as unchanged. The color travels as text because an
    // opaque value such as 4294934528 does not fit a signed 32-bit integer.
    auto query = store.NewQuery(
        QStringLiteral("SELECT system_key, catalog, COALESCE(parent_id, ''), name_de, COALESCE(name_en, ''), "
                       "COALESCE(icon, ''), CAST(COALESCE(color, 0) AS TEXT), COALESCE(applies_to, ''), "
                       "COALESCE(defaults, ''), sort, deleted FROM catalog_item WHERE is_system = 1 AND "
                       "system_key IS NOT NULL"));
    for (query->Open(); !query->Eof(); query->Next())
        rows.insert(query->Str(0), {query->Str(1), query->Str(2), query->Str(3), query->Str(4), query->Str(5),
                                    query->Str(6).toLongLong(), query->Str(7), query->Str(8), query->Int(9),
                                    query->Bool(10)});
    return rows;
}

void WriteDefinitions(TKXStore& store) {
    // Replaces the row of a key that is already there. A definition that is no longer in
    // CatalogDefinitions keeps its row, since nothing here deletes.
    auto insert = store.NewQuery(QStringLiteral("INSERT OR REPLACE INTO catalog (key, name_de, name_en, "
                                                "hierarchical, sort) VALUES (:p0, :p1, :p2, :p3, :p4)"));
    for (const TCatalogDef& def : CatalogDefinitions()) {
        insert->SetParams({def.Key, QString::fromUtf8(def.NameDe), QString::fromUtf8(def.NameEn),
                           def.Hierarchical, def.Sort});
        insert->ExecSql();
    }
}

// 0 can stand for "no color" because ParseCatalogColor gives at least 0xFF000000 for a valid text.
TKXValue ColorOrNull(int64_t color) {
    return color == 0 ? TKXValue() : TKXValue(static_cast<long long>(color));
}

} // namespace

int64_t ParseCatalogColor(const QString& text) {
    if (text.size() != 7 || !text.startsWith(QLatin1Char('#')))
        return 0;
    // Checked digit by digit: the number reader would also take signs, blanks or a "0x" prefix.
    for (const QChar c : QStringView(text).mid(1))
        if (c.unicode() > 127 || !std::isxdigit(static_cast<unsigned char>(c.unicode())))
            return 0;
    // The six digits get an opaque alpha byte in front: "#FF8000" reads as 0xFF8000 and becomes
    // 0xFFFF8000, which is 4294934528. The sum needs 64 bits.
    return text.mid(1).toLongLong(nullptr, 16) + 0xFF000000LL;
}

void TKXCatalog::SyncSystemCatalog(bool force) {
    // Reset before the version check, so that a skipped or failed run does not show the figures of
    // an earlier one.
    FLastSyncRan = false;
    FLastInserted = FLastUpdated = FLastRemoved = FLastSyncMs = 0;
    // Taken before the version is read and held until return, so that the check and the writes
    // form one step for everyone who takes this lock.
    TKXStoreLock lock(FStore);
    if (!force && FStore.GetMeta(KCatalogVersionKey, {}) == KCatalogVersion)
        return;
    QElapsedTimer stopwatch;
    stopwatch.start();
    InTransaction([this] {
        WriteDefinitions(FStore);
        SyncItems();
        // Written last and inside the same transaction: if writing the items throws, this line is
        // not reached and the next call tries again.
        FStore.SetMeta(KCatalogVersionKey, KCatalogVersion);
    });
    FLastSyncRan = true;
    FLastSyncMs = static_cast<int>(stopwatch.elapsed());
}

// Compares a snapshot of the stored built-in rows with what AddSystemItems produces: unknown keys
// are inserted, differing rows updated, and rows that nobody produced marked deleted.
void TKXCatalog::SyncItems() {
    const QString now = NowUtcIso();
    const QHash<QString, TExisting> stored = LoadBuiltInRows(FStore);
    QSet<QString> seen;
    int inserted = 0;
    int updated = 0;
    int removed = 0;
    auto insert = FStore.NewQuery(QStringLiteral(
        "INSERT INTO catalog_item (id, catalog, parent_id, system_key, name_de, name_en, icon, color, "
        "applies_to, defaults, sort, is_system, created_at, updated_at, deleted) VALUES (:p0, :p1, "
        ":p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, :p10, 1, :p11, :p12, 0)"));
    // Finds the row by id although the comparison runs on system_key; this works because the
    // insert writes the key into both columns.
    auto update = FStore.NewQuery(
        QStringLiteral("UPDATE catalog_item SET catalog = :p0, parent_id = :p1, name_de = :p2, "
                       "name_en = :p3, icon = :p4, color = :p5, applies_to = :p6, defaults = :p7, "
                       "sort = :p8, deleted = 0, updated_at = :p9 WHERE id = :p10"));
    auto remove = FStore.NewQuery(
        QStringLiteral("UPDATE catalog_item SET deleted = 1, updated_at = :p0 WHERE id = :p1"));

    AddSystemItems([&](const QString& catalog, const QString& key, const QString& parent,
                       const QString& nameDe, const QString& nameEn, const QString& icon,
                       const QString& color, const QString& appliesTo, const QString& defaults, int sort) {
        const TProduced item{catalog,
                             key,
                             parent,
                             nameDe,
                             nameEn.isEmpty() ? nameDe : nameEn,
                             icon,
                             ParseCatalogColor(color),
                             appliesTo,
                             defaults,
                             sort};
        // Noted for unchanged items too, or the loop at the end would remove them.
        seen.insert(key);
        // The snapshot does not grow during the run, so a new key must be produced only once; a
        // second time it would be inserted again under the same id.
        const auto existing = stored.constFind(key);
        if (existing == stored.constEnd()) {
            insert->SetParams({key, catalog, TextOrNull(parent), key, item.NameDe, item.NameEn,
                               TextOrNull(icon), ColorOrNull(item.Color), TextOrNull(appliesTo),
                               TextOrNull(defaults), sort, now, now});
            insert->ExecSql();
            ++inserted;
        } else if (!item.SameAs(*existing)) {
            update->SetParams({catalog, TextOrNull(parent), item.NameDe, item.NameEn, TextOrNull(icon),
                               ColorOrNull(item.Color), TextOrNull(appliesTo), TextOrNull(defaults), sort,
                               now, key});
            update->ExecSql();
            ++updated;
        }
    });

    // Rows are only marked, not erased. Those already marked are skipped, which keeps their
    // updated_at and leaves them out of the count.
    for (auto row = stored.constBegin(); row != stored.constEnd(); ++row) {
        if (row->Deleted || seen.contains(row.key()))
            continue;
        remove->SetParams({now, row.key()});
        remove->ExecSql();
        ++removed;
    }
    FLastInserted = inserted;
    FLastUpdated = updated;
    FLastRemoved = removed;
}

} // namespace kx
