#include "core/SyncLedger.h"

#include "core/Store.h"
#include "core/SyncLocal.h"
#include "core/SyncRowStatements.h"
#include "core/SyncSettingKeys.h"

#include <algorithm>

namespace kx {

namespace {

const QString KApplying = QStringLiteral("applying");
// The sync_flag key of a receipt mark: the prefix and the attachment id.
const QString KReceiptMarkPrefix = QStringLiteral("receipt.");
// The sync_flag key of the record of an unnamed receipt object: the prefix and the object's name.
const QString KUnnamedPrefix = QStringLiteral("unnamed.");

const TKXSyncTableDef& TableAt(int table) {
    return SyncTables().at(static_cast<size_t>(table));
}

// Adds to temp.sync_parent the never-sent, soft-deleted parents that a child of the link names, where the
// child went out before, goes out now (pending up to the given sequence and live) or is itself such a
// parent.
QString NamedParentStatement(const TKXSyncLink& link) {
    const TKXSyncTableDef& child = SyncTables().at(static_cast<size_t>(SyncTableIndex(link.Child)));
    const TKXSyncTableDef& parent = SyncTables().at(static_cast<size_t>(SyncTableIndex(link.Parent)));
    const QString childKey = QStringLiteral("c.") + child.KeyCol;
    QString sql = QStringLiteral("INSERT OR IGNORE INTO temp.sync_parent (tbl, id) SELECT '") + parent.Name +
                  QStringLiteral("', p.id FROM ") + parent.Name + QStringLiteral(" p WHERE p.deleted <> 0");
    if (!parent.TriggerCond.isEmpty())
        sql += QStringLiteral(" AND ") + parent.TriggerCond.arg(QStringLiteral("p"));
    sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM sync_row s WHERE s.tbl = '") + parent.Name +
           QStringLiteral("' AND s.id = p.id) AND EXISTS (SELECT 1 FROM ") + child.Name +
           QStringLiteral(" c WHERE c.") + link.Column + QStringLiteral(" = p.id");
    if (link.OwnerType >= 0)
        sql += QStringLiteral(" AND c.owner_type = ") + QString::number(link.OwnerType);
    sql += QStringLiteral(" AND (EXISTS (SELECT 1 FROM sync_row s WHERE s.tbl = '") + child.Name +
           QStringLiteral("' AND s.id = ") + childKey +
           QStringLiteral(") OR EXISTS (SELECT 1 FROM temp.sync_parent t WHERE t.tbl = '") + child.Name +
           QStringLiteral("' AND t.id = ") + childKey + QStringLiteral(") OR (");
    if (link.ChildSoftDeletes)
        sql += QStringLiteral("c.deleted = 0 AND ");
    sql += QStringLiteral("EXISTS (SELECT 1 FROM sync_outbox o WHERE o.tbl = '") + child.Name +
           QStringLiteral("' AND o.id = ") + childKey + QStringLiteral(" AND o.seq <= :p0))))");
    return sql;
}

} // namespace

TKXSyncLedger::TKXSyncLedger(TKXStore& store) : FStore(store), FDemo(KSyncTableCount) {}

TKXSyncLedger::~TKXSyncLedger() = default;

TKXStoreQuery& TKXSyncLedger::Prepared(std::unique_ptr<TKXStoreQuery>& slot, const QString& sql) {
    if (!slot)
        slot = FStore.NewQuery(sql);
    return *slot;
}

int64_t TKXSyncLedger::OutboxMax() {
    return FStore.ScalarInt(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM sync_outbox"), {}, 0);
}

std::vector<TKXOutboxKey> TKXSyncLedger::OutboxKeys(int64_t m) {
    std::vector<TKXOutboxKey> keys;
    // The changes in their order, each key kept at its first: the engine walks the outbox along its
    // sequence instead of grouping the keys and sorting the groups (a third of the time). Keys are
    // compared as the engine's bytes, as its grouping did.
    std::map<QByteArray, QSet<QByteArray>> seen; // table name -> ids
    auto query =
        FStore.NewQuery(QStringLiteral("SELECT tbl, id FROM sync_outbox WHERE seq <= :p0 ORDER BY seq"));
    query->Bind(0, static_cast<long long>(m));
    QSet<QByteArray>* ids = nullptr; // of the previous row's table
    QByteArray table;
    int tablePos = -1;
    for (query->Open(); !query->Eof(); query->Next()) {
        if (!ids || query->Utf8(0) != table) {
            table = query->Utf8(0).toByteArray();
            ids = &seen[table];
            tablePos = SyncTableIndex(QString::fromUtf8(table));
        }
        const qsizetype known = ids->size();
        ids->insert(query->Utf8(1).toByteArray());
        if (ids->size() != known)
            keys.push_back({tablePos, query->Str(1)});
    }
    return keys;
}

std::set<std::pair<int, QString>> TKXSyncLedger::KeysOnlyBetween(int64_t first, int64_t last) {
    std::set<std::pair<int, QString>> keys;
    auto query = FStore.NewQuery(QStringLiteral("SELECT tbl, id FROM sync_outbox GROUP BY tbl, id "
                                                "HAVING MIN(seq) >= :p0 AND MAX(seq) <= :p1"));
    query->Bind(0, static_cast<long long>(first));
    query->Bind(1, static_cast<long long>(last));
    for (query->Open(); !query->Eof(); query->Next())
        keys.emplace(SyncTableIndex(query->Str(0)), query->Str(1));
    return keys;
}

std::vector<TKXOutboxKey> TKXSyncLedger::UnsentNamedParents(int64_t m) {
    const TKXStoreLock lock(FStore);
    FStore.Exec(
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sync_parent (tbl TEXT NOT NULL, id TEXT NOT NULL, "
                       "PRIMARY KEY (tbl, id))"));
    FStore.Exec(QStringLiteral("DELETE FROM temp.sync_parent"));
    std::vector<std::unique_ptr<TKXStoreQuery>> steps;
    for (const TKXSyncLink& link : SyncLinks())
        steps.push_back(FStore.NewQuery(NamedParentStatement(link)));
    // A parent found in one pass can name its own parent in the next (a fuel line, its entry, the
    // vehicle); the chains are short, so this ends after a few passes.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& step : steps) {
            step->Bind(0, static_cast<long long>(m));
            step->ExecSql();
            grew = FStore.Changes() > 0 || grew;
        }
    }
    std::vector<TKXOutboxKey> parents;
    auto query = FStore.NewQuery(QStringLiteral("SELECT tbl, id FROM temp.sync_parent"));
    for (query->Open(); !query->Eof(); query->Next())
        parents.push_back({SyncTableIndex(query->Str(0)), query->Str(1)});
    return parents;
}

bool TKXSyncLedger::IsDemoRow(int table, const QString& id) {
    const TKXSyncTableDef& def = TableAt(table);
    if (def.DemoWhere.isEmpty())
        return false;
    TKXStoreQuery& query =
        Prepared(FDemo[static_cast<size_t>(table)], QStringLiteral("SELECT COUNT(*) FROM ") + def.Name +
                                                        QStringLiteral(" WHERE ") + def.KeyCol +
                                                        QStringLiteral(" = :p0 AND ") + def.DemoWhere);
    query.Bind(0, id);
    query.Open();
    const bool demo = !query.Eof() && query.Int(0) > 0;
    query.Close();
    return demo;
}

QString TKXSyncLedger::RowStamp(int table, const QString& id) {
    TKXStoreQuery& query =
        Prepared(FStampRead, QStringLiteral("SELECT hlc FROM sync_row WHERE tbl = :p0 AND id = :p1"));
    query.SetParams({TableAt(table).Name, id});
    query.Open();
    const QString stamp = query.Eof() ? QString() : query.Str(0);
    query.Close();
    return stamp;
}

void TKXSyncLedger::SetRowStamp(const TKXRowStamp& stamp) {
    SetRowStamps({stamp});
}

QHash<QString, QString> TKXSyncLedger::RowStamps(int table, const TKXKeyArray& ids) {
    QHash<QString, QString> stamps;
    if (ids.IsEmpty())
        return stamps;
    // CROSS JOIN keeps the id list the outer loop, so each id is one look-up in the key index.
    TKXStoreQuery& query =
        Prepared(FStampsRead, QStringLiteral("SELECT s.id, s.hlc FROM json_each(:p0) j CROSS JOIN sync_row s "
                                             "ON s.tbl = :p1 AND s.id = j.value"));
    query.SetParams({ids.Json(), TableAt(table).Name});
    for (query.Open(); !query.Eof(); query.Next())
        stamps.insert(query.Str(0), query.Str(1));
    query.Close();
    return stamps;
}

// One prepared statement stepped per stamp, its values bound one by one: measured faster than one
// statement reading the stamps from a JSON array, whose texts cost more to write and to take apart,
// and as fast as one statement copying them from a temporary table filled row by row. A known row's
// stamp is updated where it stands: replacing it would delete the row and its key and insert both
// anew (recording a push of 10,000 rows that were all sent before took a fifth longer).
void TKXSyncLedger::SetRowStamps(const std::vector<TKXRowStamp>& stamps) {
    TKXStoreQuery& query =
        Prepared(FStampWrite, QStringLiteral("INSERT INTO sync_row (tbl, id, hlc, device) VALUES (:p0, :p1, "
                                             ":p2, :p3) ON CONFLICT (tbl, id) DO UPDATE SET "
                                             "hlc = excluded.hlc, device = excluded.device"));
    for (const TKXRowStamp& stamp : stamps) {
        query.Bind(0, TableAt(stamp.Table).Name);
        query.Bind(1, stamp.Id);
        query.Bind(2, stamp.Hlc);
        query.Bind(3, stamp.Device);
        query.ExecSql();
    }
}

std::vector<TKXRowStamp> TKXSyncLedger::KnownRows(int table) {
    std::vector<TKXRowStamp> rows;
    auto query = FStore.NewQuery(QStringLiteral("SELECT id, hlc, device FROM sync_row WHERE tbl = :p0"));
    query->Bind(0, TableAt(table).Name);
    for (query->Open(); !query->Eof(); query->Next())
        rows.push_back({table, query->Str(0), query->Str(1), query->Str(2)});
    return rows;
}

void TKXSyncLedger::FinishPush(int64_t m) {
    const TKXStoreLock lock(FStore);
    RunInTransaction(FStore, [&] {
        // Nothing changed while the push ran: the outbox is emptied as a whole, which the engine does by
        // freeing its pages; deleting every row and its key one by one took a tenth of recording a push
        // of 10,000 rows. The sequence goes on from where it stood either way.
        if (OutboxMax() == m)
            FStore.Exec(QStringLiteral("DELETE FROM sync_outbox"));
        else
            FStore.Exec(QStringLiteral("DELETE FROM sync_outbox WHERE seq <= :p0"),
                        {static_cast<long long>(m)});
    });
}

namespace {

// The attachment rows the condition on "a" selects.
std::vector<TKXSyncAttachmentRow> AttachmentRowsWhere(TKXStore& store, const char* where) {
    std::vector<TKXSyncAttachmentRow> rows;
    auto query = store.NewQuery(
        QStringLiteral(
            "SELECT a.id, a.file_name, (SELECT COUNT(*) FROM sync_row s WHERE s.tbl = 'attachment' AND "
            "s.id = a.id), a.size, a.title, a.updated_at, a.file_version FROM attachment a WHERE ") +
        QLatin1String(where));
    for (query->Open(); !query->Eof(); query->Next())
        rows.push_back({query->Str(0), query->Str(1), query->Int(2) > 0, std::max<int64_t>(query->Int(3), 0),
                        query->Str(4).trimmed(), query->Str(5), query->Str(6)});
    return rows;
}

} // namespace

std::vector<TKXSyncAttachmentRow> TKXSyncLedger::LiveAttachments() {
    return AttachmentRowsWhere(FStore, "a.deleted = 0");
}

std::vector<TKXSyncAttachmentRow> TKXSyncLedger::MarkedDeletedAttachments() {
    return AttachmentRowsWhere(
        FStore, "a.deleted <> 0 AND EXISTS (SELECT 1 FROM sync_flag f WHERE f.key = 'receipt.' || a.id)");
}

bool TKXSyncLedger::AnyAttachments() {
    return FStore.ScalarInt(QStringLiteral("SELECT EXISTS (SELECT 1 FROM attachment)"), {}, 0) != 0;
}

void TKXSyncLedger::SetAttachmentFile(const QString& id, int64_t size, const QString& updatedAt,
                                      const QString& version) {
    FStore.Exec(QStringLiteral(
                    "UPDATE attachment SET size = :p0, updated_at = :p1, file_version = :p2 WHERE id = :p3"),
                {static_cast<long long>(size), updatedAt, version, id});
}

QHash<QString, TKXAttachmentFile> TKXSyncLedger::AttachmentFiles(const TKXKeyArray& ids) {
    QHash<QString, TKXAttachmentFile> files;
    if (ids.IsEmpty())
        return files;
    auto query =
        FStore.NewQuery(QStringLiteral("SELECT a.id, a.file_version, a.size, a.deleted FROM "
                                       "json_each(:p0) j CROSS JOIN attachment a ON a.id = j.value"));
    query->SetParams({ids.Json()});
    for (query->Open(); !query->Eof(); query->Next())
        files.insert(query->Str(0),
                     {query->Str(1), query->IsNull(2) ? -1 : query->Int(2), query->Int(3) != 0});
    return files;
}

void TKXSyncLedger::SetAttachmentVersion(const QString& id, const TKXAttachmentFile& file) {
    FStore.Exec(
        QStringLiteral("UPDATE attachment SET size = :p0, file_version = :p1 WHERE id = :p2"),
        {file.Size >= 0 ? TKXValue(static_cast<long long>(file.Size)) : TKXValue(nullptr), file.Version, id});
}

namespace {

// A mark is stored as "v2 <size> <mtime ns> <ctime ns> <inode> <hash or -> <version>"; the version comes
// last, as it holds blanks. The earlier form was "<size> <mtime ns> <hash> <row's updated_at>".
const QString KMarkForm = QStringLiteral("v2");

bool ParseMark(const QString& value, TKXReceiptMark& mark) {
    const QStringList fields = value.split(QLatin1Char(' '));
    bool ok[4] = {false, false, false, false};
    if (fields.size() >= 7 && fields[0] == KMarkForm) {
        mark.Size = fields[1].toLongLong(&ok[0]);
        mark.MtimeNs = fields[2].toLongLong(&ok[1]);
        mark.CtimeNs = fields[3].toLongLong(&ok[2]);
        mark.Inode = fields[4].toLongLong(&ok[3]);
        mark.Hash = fields[5] == QLatin1String("-") ? QString() : fields[5];
        mark.Version = value.section(QLatin1Char(' '), 6);
        return ok[0] && ok[1] && ok[2] && ok[3];
    }
    if (fields.size() < 4)
        return false;
    mark.Size = fields[0].toLongLong(&ok[0]);
    mark.MtimeNs = fields[1].toLongLong(&ok[1]);
    mark.Hash = fields[2];
    mark.Version = QStringLiteral("?");
    mark.LegacyStamp = value.section(QLatin1Char(' '), 3);
    return ok[0] && ok[1];
}

QString MarkText(const TKXReceiptMark& mark) {
    return KMarkForm + QLatin1Char(' ') + QString::number(mark.Size) + QLatin1Char(' ') +
           QString::number(mark.MtimeNs) + QLatin1Char(' ') + QString::number(mark.CtimeNs) +
           QLatin1Char(' ') + QString::number(mark.Inode) + QLatin1Char(' ') +
           (mark.Hash.isEmpty() ? QStringLiteral("-") : mark.Hash) + QLatin1Char(' ') + mark.Version;
}

} // namespace

std::map<QString, TKXReceiptMark> TKXSyncLedger::ReceiptMarks() {
    std::map<QString, TKXReceiptMark> marks;
    auto query =
        FStore.NewQuery(QStringLiteral("SELECT key, value FROM sync_flag WHERE key LIKE 'receipt.%'"));
    for (query->Open(); !query->Eof(); query->Next()) {
        TKXReceiptMark mark;
        if (ParseMark(query->Str(1), mark))
            marks[query->Str(0).mid(KReceiptMarkPrefix.size())] = std::move(mark);
    }
    return marks;
}

void TKXSyncLedger::SetReceiptMark(const QString& attachmentId, const TKXReceiptMark& mark) {
    FStore.Exec(QStringLiteral("INSERT OR REPLACE INTO sync_flag (key, value) VALUES (:p0, :p1)"),
                {KReceiptMarkPrefix + attachmentId, MarkText(mark)});
}

void TKXSyncLedger::DropStaleReceiptMarks() {
    FStore.Exec(QStringLiteral("DELETE FROM sync_flag WHERE key LIKE 'receipt.%' AND substr(key, 9) NOT IN "
                               "(SELECT id FROM attachment WHERE deleted = 0)"));
}

namespace {

// A record is stored as "<first seen ms>" until the object was read, then as "<first seen ms> <named
// from> <maker>", with -1 and an empty maker when the object does not say.
bool ParseUnnamed(const QString& value, TKXUnnamedObject& object) {
    const QStringList fields = value.split(QLatin1Char(' '));
    bool ok = false;
    object.FirstSeenMs = fields[0].toLongLong(&ok);
    if (!ok || fields.size() == 1)
        return ok;
    object.Read = true;
    object.NamedFrom = fields[1].toLongLong(&ok);
    object.Maker = value.section(QLatin1Char(' '), 2);
    return ok;
}

QString UnnamedText(const TKXUnnamedObject& object) {
    QString text = QString::number(object.FirstSeenMs);
    if (object.Read)
        text += QLatin1Char(' ') + QString::number(object.NamedFrom) + QLatin1Char(' ') + object.Maker;
    return text;
}

} // namespace

std::map<QString, TKXUnnamedObject> TKXSyncLedger::UnnamedObjects() {
    std::map<QString, TKXUnnamedObject> objects;
    auto query =
        FStore.NewQuery(QStringLiteral("SELECT key, value FROM sync_flag WHERE key LIKE 'unnamed.%'"));
    for (query->Open(); !query->Eof(); query->Next()) {
        TKXUnnamedObject object;
        if (ParseUnnamed(query->Str(1), object))
            objects[query->Str(0).mid(KUnnamedPrefix.size())] = std::move(object);
    }
    return objects;
}

void TKXSyncLedger::SetUnnamedObjects(const std::map<QString, TKXUnnamedObject>& objects) {
    const TKXStoreLock lock(FStore);
    RunInTransaction(FStore, [&] {
        FStore.Exec(QStringLiteral("DELETE FROM sync_flag WHERE key LIKE 'unnamed.%'"));
        auto insert = FStore.NewQuery(QStringLiteral("INSERT INTO sync_flag (key, value) VALUES (:p0, :p1)"));
        for (const auto& [name, object] : objects) {
            insert->Bind(0, KUnnamedPrefix + name);
            insert->Bind(1, UnnamedText(object));
            insert->ExecSql();
        }
    });
}

bool MarkNamesFirstOfRow(const TKXReceiptMark& mark, const TKXSyncAttachmentRow& row) {
    return !mark.LegacyStamp.isEmpty() && mark.LegacyStamp == row.UpdatedAt && row.Version.isEmpty();
}

void TKXSyncLedger::MarkRestoredReceipts() {
    DropStaleReceiptMarks();
    const std::map<QString, TKXReceiptMark> restored = ReceiptMarks();
    for (const TKXSyncAttachmentRow& row : LiveAttachments()) {
        TKXReceiptMark mark;
        const auto found = restored.find(row.Id);
        if (found != restored.end()) {
            mark.Hash = found->second.Hash;
            mark.Version = found->second.Version;
            if (MarkNamesFirstOfRow(found->second, row))
                mark.Version.clear();
        } else if (row.Known) {
            mark.Version = row.Version;
        } else {
            continue;
        }
        SetReceiptMark(row.Id, mark);
    }
}

bool TKXSyncLedger::HasPendingChange(int table, const QString& id) {
    TKXStoreQuery& query =
        Prepared(FPending, QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE tbl = :p0 AND id = :p1"));
    query.SetParams({TableAt(table).Name, id});
    query.Open();
    const bool pending = !query.Eof() && query.Int(0) > 0;
    query.Close();
    return pending;
}

QSet<QString> TKXSyncLedger::PendingChanges(int table, const TKXKeyArray& ids) {
    QSet<QString> pending;
    if (ids.IsEmpty())
        return pending;
    TKXStoreQuery& query = Prepared(
        FPendings, QStringLiteral("SELECT DISTINCT o.id FROM json_each(:p0) j CROSS JOIN sync_outbox o "
                                  "ON o.tbl = :p1 AND o.id = j.value"));
    query.SetParams({ids.Json(), TableAt(table).Name});
    for (query.Open(); !query.Eof(); query.Next())
        pending.insert(query.Str(0));
    query.Close();
    return pending;
}

void TKXSyncLedger::DropPendingChange(int table, const QString& id) {
    TKXStoreQuery& query =
        Prepared(FDropPending, QStringLiteral("DELETE FROM sync_outbox WHERE tbl = :p0 AND id = :p1"));
    query.SetParams({TableAt(table).Name, id});
    query.ExecSql();
}

void TKXSyncLedger::DeleteRow(int table, const QString& id) {
    const TKXSyncTableDef& def = TableAt(table);
    FStore.Exec(QStringLiteral("DELETE FROM ") + def.Name + QStringLiteral(" WHERE ") + def.KeyCol +
                    QStringLiteral(" = :p0"),
                {id});
}

void TKXSyncLedger::BeginApply() {
    FForeignKeysWere = FStore.ScalarInt(QStringLiteral("PRAGMA foreign_keys"), {}, 1) != 0;
    // Only outside a transaction does the engine take this switch.
    FStore.Exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    try {
        FStore.StartTransaction();
    } catch (...) {
        if (FForeignKeysWere)
            FStore.Exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        throw;
    }
    try {
        FStore.Exec(QStringLiteral("INSERT OR REPLACE INTO sync_flag (key, value) VALUES (:p0, '1')"),
                    {KApplying});
    } catch (...) {
        AbortApply();
        throw;
    }
}

void TKXSyncLedger::EndApply() {
    FStore.Exec(QStringLiteral("DELETE FROM sync_flag WHERE key = :p0"), {KApplying});
    FStore.Commit();
    if (FForeignKeysWere)
        FStore.Exec(QStringLiteral("PRAGMA foreign_keys = ON"));
}

void TKXSyncLedger::AbortApply() noexcept {
    try {
        if (FStore.InTransaction())
            FStore.Rollback();
    } catch (...) {
        // The connection is gone; nothing left to undo.
    }
    try {
        if (FForeignKeysWere)
            FStore.Exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (...) {
    }
}

std::map<QString, int64_t> TKXSyncLedger::ReadMarks() {
    std::map<QString, int64_t> marks;
    auto query =
        FStore.NewQuery(QStringLiteral("SELECT key, value FROM settings WHERE key LIKE 'sync.read.%'"));
    for (query->Open(); !query->Eof(); query->Next()) {
        bool ok = false;
        const int64_t seq = query->Str(1).toLongLong(&ok);
        marks[query->Str(0).mid(synckey::KReadPrefix.size())] = ok ? seq : 0;
    }
    return marks;
}

void TKXSyncLedger::DeleteReadMark(const QString& deviceId) {
    FStore.Exec(QStringLiteral("DELETE FROM settings WHERE key = :p0"), {synckey::KReadPrefix + deviceId});
}

void TKXSyncLedger::ForgetSpace() {
    FStore.Exec(
        QStringLiteral("DELETE FROM settings WHERE key LIKE 'sync.read.%' OR key LIKE 'sync.missing.%' OR "
                       "key LIKE 'sync.first.%' OR key LIKE 'sync.forgotten.%'"));
    FStore.Exec(QStringLiteral("DELETE FROM sync_flag WHERE key LIKE 'unnamed.%'"));
    FStore.Exec(QStringLiteral("DELETE FROM sync_outbox"));
}

void TKXSyncLedger::WriteLog(const TKXSyncLogRow& row) {
    const TKXStoreLock lock(FStore);
    FStore.Exec(
        QStringLiteral("INSERT INTO sync_log (started, finished, ok, sent, received, status, message) "
                       "VALUES (:p0, :p1, :p2, :p3, :p4, :p5, :p6)"),
        {row.Started, row.Finished, row.Ok, static_cast<long long>(row.Sent),
         static_cast<long long>(row.Received), row.Status, row.Message});
    FStore.Exec(
        QStringLiteral("DELETE FROM sync_log WHERE id NOT IN (SELECT id FROM sync_log ORDER BY id DESC "
                       "LIMIT %1)")
            .arg(KHistoryLength));
}

std::vector<TKXSyncLogRow> TKXSyncLedger::History() {
    std::vector<TKXSyncLogRow> rows;
    auto query =
        FStore.NewQuery(QStringLiteral("SELECT started, finished, ok, sent, received, status, message "
                                       "FROM sync_log ORDER BY id DESC LIMIT %1")
                            .arg(KHistoryLength));
    for (query->Open(); !query->Eof(); query->Next())
        rows.push_back({query->Str(0), query->Str(1), query->Bool(2), query->Int(3), query->Int(4),
                        query->Str(5), query->Str(6)});
    return rows;
}

void ResetSyncAfterRestore(TKXStore& store, const TKXSyncSettings& exported) {
    if (!SyncTablesExist(store))
        return;
    const TKXStoreLock lock(store);
    // A backup taken after an earlier restore may still hold that restore's announcements of every row
    // as the version it is: they are no changes, and the announcements made below stand for them (a
    // row changed since has entries outside, and goes out as a new version).
    const QString pending = GetSyncSetting(store, synckey::KReannounce);
    const qsizetype dash = pending.indexOf(QLatin1Char('-'));
    if (dash > 0)
        store.Exec(QStringLiteral("DELETE FROM sync_outbox WHERE seq BETWEEN :p0 AND :p1"),
                   {pending.left(dash).toLongLong(), pending.mid(dash + 1).toLongLong()});
    // The backup holds the rows of every package this device had written when it was taken (its own
    // mark is its counter then): only those written since are read back from the store.
    QString device;
    for (const auto& [key, value] : exported)
        if (key == synckey::KDeviceId)
            device = value;
    // Less those it still awaited of its own then (after an earlier restore).
    QString heldOwn;
    QString heldOwnLacks;
    if (!device.isEmpty() && GetSyncSetting(store, synckey::KDeviceId) == device) {
        heldOwn = GetSyncSetting(store, synckey::KReadPrefix + device);
        heldOwnLacks = GetSyncSetting(store, synckey::KAwaitedPrefix + device);
        // And those it awaited then in the other spaces it had stayed in, kept for its return there.
        for (const auto& [key, lacks] : SyncSettingsWithPrefix(store, synckey::KOwnAwaitedPrefix))
            heldOwnLacks += QLatin1Char(',') + lacks;
    }
    // A backup taken before this device began sending in its space holds changes that went into no
    // outbox (the start sends every row): its rows start the space again, as new versions.
    const bool backupBegun = GetSyncSetting(store, synckey::KInitialized) == QLatin1String("1");
    store.Exec(QStringLiteral("DELETE FROM settings WHERE key LIKE 'sync.%'"));
    for (const auto& [key, value] : exported)
        SetSyncSetting(store, key, value);
    if (!backupBegun && GetSyncSetting(store, synckey::KInitialized) == QLatin1String("1"))
        SetSyncSetting(store, synckey::KInitialized, QStringLiteral("0"));
    SetSyncSetting(store, synckey::KRestoredOwn, heldOwn);
    SetSyncSetting(store, synckey::KRestoredOwnLacks, heldOwnLacks);
    store.Exec(QStringLiteral("DELETE FROM sync_flag WHERE key NOT LIKE 'receipt.%'"));
    TKXSyncLedger ledger(store);
    ledger.MarkRestoredReceipts();
    SetSyncSetting(store, synckey::KHlcFloor, GetSyncSetting(store, synckey::KHlcLast));
    if (GetSyncSetting(store, synckey::KInitialized) == QLatin1String("1")) {
        const int64_t first = ledger.OutboxMax() + 1;
        EnqueueAllRows(store);
        const int64_t last = ledger.OutboxMax();
        SetSyncSetting(store, synckey::KReannounce,
                       last >= first ? QString::number(first) + QLatin1Char('-') + QString::number(last)
                                     : QString());
    } else {
        SetSyncSetting(store, synckey::KReannounce, QString());
    }
    SetSyncSetting(store, synckey::KSeqChecked, QString());
    if (!GetSyncSetting(store, synckey::KCode).isEmpty())
        SetSyncSetting(store, synckey::KRereadOwn, QStringLiteral("1"));
}

} // namespace kx
