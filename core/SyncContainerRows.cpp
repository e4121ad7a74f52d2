/*
 * Turns a container's content into the SQL tables meta, rows and blob, and back.
 * WriteContainerRows creates the tables and then fills them in one transaction; ReadContainerRows
 * takes the same columns in the same order, so a change to one must be matched in the other.
 */
#include "core/SyncContainerRows.h"

namespace kx {

QString TKXSyncContainer::MetaValue(const QString& key, const QString& def) const {
    for (const auto& [k, v] : Meta)
        if (k == key)
            return v;
    return def;
}

void TKXSyncContainer::SetMeta(const QString& key, const QString& value) {
    for (auto& [k, v] : Meta)
        if (k == key) {
            v = value;
            return;
        }
    // Appending only after the search fails keeps keys unique here; the writer needs that, as key
    // is the primary key of meta and a duplicate pair would fail the insert.
    Meta.emplace_back(key, value);
}

// With these settings a crash while writing can leave the file corrupt, so it suits only a
// database that can be made again. Call it before a transaction starts: SQLite does not change
// synchronous inside one.
void UseThrowAwayJournal(TKXStore& db) {
    db.Exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    db.Exec(QStringLiteral("PRAGMA synchronous = OFF"));
    db.Exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
}

void WriteContainerRows(TKXStore& db, const TKXSyncContainer& content) {
    db.Exec(QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)"));
    db.Exec(QStringLiteral("CREATE TABLE rows (tbl TEXT NOT NULL, id TEXT NOT NULL, hlc TEXT NOT NULL, "
                           "device TEXT, json TEXT)"));
    db.Exec(QStringLiteral("CREATE TABLE blob (data BLOB)"));
    RunInTransaction(db, [&] {
        auto meta = db.NewQuery(QStringLiteral("INSERT INTO meta (key, value) VALUES (:p0, :p1)"));
        for (const auto& [key, value] : content.Meta) {
            meta->SetParams({key, value});
            meta->ExecSql();
        }
        // Bound one by one into the statement's kept values: no list of values made per row.
        auto rows = db.NewQuery(
            QStringLiteral("INSERT INTO rows (tbl, id, hlc, device, json) VALUES (:p0, :p1, :p2, :p3, :p4)"));
        for (const TKXSyncRow& row : content.Rows) {
            rows->Bind(0, row.Tbl);
            rows->Bind(1, row.Id);
            rows->Bind(2, row.Hlc);
            rows->Bind(3, row.Device);
            // An empty Json, the sign of a row that no longer exists, is stored as NULL.
            rows->Bind(4, row.Json.isEmpty() ? TKXValue(nullptr) : TKXValue(row.Json));
            rows->ExecSql();
        }
        // Empty content leaves the table without a row, which the reader meets as Eof.
        if (!content.Blob.isEmpty())
            db.Exec(QStringLiteral("INSERT INTO blob (data) VALUES (:p0)"), {TKXBlob{content.Blob}});
    });
}

TKXSyncContainer ReadContainerRows(TKXStore& db) {
    TKXSyncContainer content;
    auto meta = db.NewQuery(QStringLiteral("SELECT key, value FROM meta"));
    for (meta->Open(); !meta->Eof(); meta->Next())
        content.Meta.emplace_back(meta->Str(0), meta->Str(1));
    // Rowids grow with each insert, the first row getting 1, so this order is that of Rows.
    auto rows = db.NewQuery(QStringLiteral("SELECT tbl, id, hlc, device, json FROM rows ORDER BY rowid"));
    for (rows->Open(); !rows->Eof(); rows->Next())
        content.Rows.push_back({rows->Str(0), rows->Str(1), rows->Str(2), rows->Str(3), rows->Str(4)});
    auto blob = db.NewQuery(QStringLiteral("SELECT data FROM blob LIMIT 1"));
    blob->Open();
    if (!blob->Eof())
        content.Blob = blob->Blob(0);
    return content;
}

} // namespace kx
