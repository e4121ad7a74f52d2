#pragma once
// Rows of the synchronised tables as JSON objects and back, generically from the columns the local
// database declares, so devices with older and newer schemas exchange rows.

#include "sync/FlatJsonObject.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace kx {

class TKXKeyArray;
class TKXStore;
class TKXStoreQuery;
class TKXValue;

enum class TKXColKind { ckInt, ckReal, ckText };

struct TKXCol {
    QString Name;
    TKXColKind Kind = TKXColKind::ckText;
};

// What RowJson saw of a row besides its JSON.
struct TKXRowFacts {
    bool Found = false;
    int64_t UpdatedAtMs = 0; // of a non-NULL updated_at, else 0
    bool Deleted = false;    // a non-NULL deleted column that is not 0
    bool BuiltIn = false;    // a non-NULL is_system column that is not 0
};

// One row to read for a package: in, its table position and key; out, what RowJson gives for it.
struct TKXRowRead {
    int TablePos = 0;
    QString Key;
    QString Json; // empty when there is no such row
    TKXRowFacts Facts;
};

// Reads and writes rows of one store. Owned by the sync engine; references the store, which outlives
// it. Keeps a cache of column lists that the engine clears at the start of every run. One thread at a
// time. Table positions are those of SyncTables (0..18); another position raises EKXSync.
class TKXSyncRowCodec {
public:
    explicit TKXSyncRowCodec(TKXStore& store);
    ~TKXSyncRowCodec();

    // The columns of a table in declared order (PRAGMA table_info), cached: a declared type with "INT"
    // is ckInt, else one with "REAL", "FLOA" or "DOUB" ckReal, else ckText.
    const std::vector<TKXCol>& TableColumns(const QString& table);
    // Forgets the column lists and the prepared reads (the schema may have changed).
    void ClearColumns();

    // The row with this key as one JSON object (every column, the key included, in column order);
    // empty when there is no such row. Runs under the store lock.
    QString RowJson(int tablePos, const QString& key, TKXRowFacts& facts);
    // RowJson for every row of a package, in one read transaction (joined when the thread holds one):
    // all rows come from one state of the database, and the engine takes its lock once for all of
    // them instead of once a row. The rows of each table are read in one statement. Fills Json and
    // Facts of each row.
    void ReadRows(std::span<TKXRowRead> rows);
    // Writes a received object: members that are no local column (ASCII case ignored) and the key
    // member are dropped, the rest inserts a new row or updates only the columns it names. Column
    // names in the statement are only the local ones, quoted; every value is bound. Raises EKXSync
    // "Ungültige Zeile %1/%2" when json is no object; database errors (constraints) propagate. Runs in
    // the caller's transaction.
    void WriteRow(int tablePos, const QString& key, const QString& json);
    // WriteRow for a caller that knows whether the table has a row with this key (ExistingKeys): a
    // package's rows are looked up in one statement instead of one each.
    void WriteRow(int tablePos, const QString& key, const QString& json, bool exists);
    // The keys among these that have a row in the table, found in one statement, as UTF-8 (the bytes
    // the engine compares, as a point read binds them).
    QSet<QByteArray> ExistingKeys(int tablePos, const TKXKeyArray& keys);

    // A JSON string literal: quote, backslash and \b \t \n \f \r escaped, other characters below 32 as
    // \u00XX (upper-case hex), everything else as it is.
    static QString RowJsonQuote(const QString& text);

private:
    // The prepared row query of a table and, per cached column, its place in the result (-1: absent).
    // What a column means for the row's facts besides its value.
    enum class TFactColumn { None, UpdatedAt, Deleted, BuiltIn };
    // Per cached column, what reading it needs: its place in the result (-1: absent), its kind, its
    // name as the quoted JSON member start and its fact.
    struct TReadColumn {
        int Place = -1;
        TKXColKind Kind = TKXColKind::ckText;
        QByteArray Member; // "\"name\":" in UTF-8
        TFactColumn Fact = TFactColumn::None;
    };
    struct TRead {
        std::unique_ptr<TKXStoreQuery> Query;
        std::unique_ptr<TKXStoreQuery> Many; // the rows of a list of keys, made when first needed
        int KeyPlace = -1;                   // of the key column in either result
        std::vector<TReadColumn> Columns;
    };
    TRead& ReadOf(int tablePos);
    QString ReadRow(TRead& read, const QString& key, TKXRowFacts& facts);
    // The row the query stands on as JSON, with its facts.
    static QString RowText(const TRead& read, const TKXStoreQuery& query, TKXRowFacts& facts);
    // ReadRows for the rows at these places, all of one table.
    void ReadTableRows(int tablePos, std::span<TKXRowRead> rows, const std::vector<size_t>& places);
    // The statements that write a table's rows, prepared once per set of columns a received object
    // names (the objects of one table nearly always name the same ones), and where each column stands.
    struct TWrite {
        bool Ready = false;
        int KeyPlace = -1;
        std::map<QString, int> Places; // ASCII-lower-cased column name -> place in TableColumns
        // Received member name as it came -> place in TableColumns, -1 for no local column or the key:
        // the rows of a table name the same members, so each name is looked up once.
        QHash<QString, int> Members;
        // The member names of the table's last row in their order, with their places: the next row
        // nearly always names the same ones, so they are compared where they stand in its text.
        std::vector<std::pair<QString, int>> Recent;
        std::unique_ptr<TKXStoreQuery> Exists, ExistingMany;
        std::map<std::vector<int>, std::unique_ptr<TKXStoreQuery>> Inserts, Updates;
    };
    TWrite& WriteOf(int tablePos);
    int MemberPlace(TWrite& write, const QString& member);
    int RecentMemberPlace(TWrite& write, size_t index, QStringView member);
    // The columns a received object names and their values: read by ReadFlatJsonObject where it takes
    // the text, else by QJsonDocument (which raises for a text that is no object).
    bool FlatMembers(TWrite& write, const std::vector<TKXCol>& columns, const QString& json);
    void JsonMembers(TWrite& write, const std::vector<TKXCol>& columns, int tablePos, const QString& key,
                     const QString& json);

    TKXStore& FStore;
    std::map<QString, std::vector<TKXCol>> FColumns;
    std::array<TRead, 19> FReads;
    std::array<TWrite, 19> FWrites;
    // Of the row being written, kept between rows for their memory.
    std::vector<TKXFlatMember> FMembers;
    std::vector<int> FPlaces;
    std::vector<TKXValue> FValues;
};

// Registers the unit's text pairs.
void RegisterSyncRowCodecTexts();

} // namespace kx
