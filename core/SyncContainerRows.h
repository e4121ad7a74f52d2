#pragma once
// The content of a sync container and its rows in the container's own small database (tables meta,
// rows and blob). The container's encryption and framing are the sync level's; this is only the
// database inside it. Each routine raises what the store raises.

#include "core/Store.h"

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace kx {

// One synchronised row as it travels. Json empty: the row no longer exists.
struct TKXSyncRow {
    QString Tbl;    // one of the synchronised tables
    QString Id;     // the value of its key column
    QString Hlc;    // clock stamp of this version
    QString Device; // author's device id
    QString Json;   // the row as a JSON object text
    bool operator==(const TKXSyncRow&) const = default;
};

// The content of a container. Order of Meta and Rows is kept. A value; any thread.
struct TKXSyncContainer {
    std::vector<std::pair<QString, QString>> Meta;
    std::vector<TKXSyncRow> Rows;
    QByteArray Blob;

    // The value of the first pair with exactly this key (case-sensitive), else def.
    QString MetaValue(const QString& key, const QString& def = {}) const;
    // Replaces the value of the first pair with this key or appends a pair.
    void SetMeta(const QString& key, const QString& value);
};

// Sets a container database that is a throw-away copy to keep no journal on disk and not to wait
// for the disk.
void UseThrowAwayJournal(TKXStore& db);
// Creates the container's tables in the empty database db and writes content into them in one
// transaction.
void WriteContainerRows(TKXStore& db, const TKXSyncContainer& content);
// The content of a container database, in the order written.
TKXSyncContainer ReadContainerRows(TKXStore& db);

} // namespace kx
