#pragma once
// The statements of the sync row codec, made for one synchronised table and its key column: read a
// row by key, look up its columns, tell whether a row exists, insert and update the named columns.
// Table and column names come from the program's fixed table list and the table's own columns, never
// from received data; every name is quoted. Each raises what the store raises.

#include "core/Store.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace kx {

// An identifier as SQL reads it whatever it holds.
QString QuoteSqlName(const QString& name);
// Name and declared type of each column of the table, in table order.
std::vector<std::pair<QString, QString>> TableColumnTypes(TKXStore& store, const QString& table);
// Every column of the table's row whose key column is parameter 0.
std::unique_ptr<TKXStoreQuery> NewRowByKeyQuery(TKXStore& store, const QString& table, const QString& keyCol);
// Every column of the rows whose keys the JSON array of texts parameter 0 lists, one look-up per listed
// key (a key listed twice gives its row twice; an unknown key gives none), in no promised order.
std::unique_ptr<TKXStoreQuery> NewRowsByKeysQuery(TKXStore& store, const QString& table,
                                                  const QString& keyCol);
// One row (a 1) when the table has a row whose key column is parameter 0; none else.
std::unique_ptr<TKXStoreQuery> NewRowExistsQuery(TKXStore& store, const QString& table,
                                                 const QString& keyCol);
// The key column of each of the table's rows whose keys the JSON array of texts parameter 0 lists, one
// look-up per listed key.
std::unique_ptr<TKXStoreQuery> NewKeysExistQuery(TKXStore& store, const QString& table,
                                                 const QString& keyCol);
// Inserts a row: the key column is parameter 0, the columns parameters 1 … n in their order.
std::unique_ptr<TKXStoreQuery> NewRowInsert(TKXStore& store, const QString& table, const QString& keyCol,
                                            const QStringList& columns);
// Updates the row: the columns are parameters 0 … n-1 in their order, the key parameter n.
std::unique_ptr<TKXStoreQuery> NewRowUpdate(TKXStore& store, const QString& table, const QString& keyCol,
                                            const QStringList& columns);

// Appends the UTF-8 text as a JSON string: quote, backslash and \b \t \n \f \r escaped, other bytes
// below 32 as \u00XX (upper-case hex), every byte from 32 up as it is. Row texts are written this way,
// and so are the key lists that a statement walks with json_each.
void AppendJsonString(QByteArray& out, QByteArrayView utf8);
// The texts as one JSON array of strings (AppendJsonString), for a statement to walk with json_each.
QString JsonTextArray(const QStringList& texts);

// Row keys as one JSON array of texts (JsonTextArray), made once for the several statements that walk
// the same keys of one table (a package's stamps, waiting changes and existing rows).
class TKXKeyArray {
public:
    explicit TKXKeyArray(const QStringList& keys) : FJson(JsonTextArray(keys)), FEmpty(keys.isEmpty()) {}
    const QString& Json() const { return FJson; }
    bool IsEmpty() const { return FEmpty; }

private:
    QString FJson;
    bool FEmpty;
};

} // namespace kx
