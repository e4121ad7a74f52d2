/*
 * Turns stored rows into JSON text for sync and writes received JSON back into the tables. Reading
 * prepares a query for a table, maps its columns once, then builds the text and the row's facts in
 * a single pass over the result. Writing matches received members to local columns, converts the
 * values by the column's kind, and runs an insert or update cached by the list of columns it sets.
 * Column lists, places and prepared statements stay cached between calls, so ClearColumns has to
 * run before the next read or write once a table's columns have changed.
 */
#include "sync/SyncRowCodec.h"

#include "core/Store.h"
#include "core/SyncLocal.h"
#include "core/SyncRowStatements.h"
#include "core/Text.h"
#include "sync/SyncStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <cmath>
#include <limits>

namespace kx {

namespace {

// The same constant is thrown and registered with its English wording, so both wordings need the
// same placeholders: here the table name, then the row's key.
const char* const KBadRow = "Ungültige Zeile %1/%2";
const char* const KBadTable = "Keine synchronisierte Tabelle: %1";

// The range check also protects the arrays indexed by table position (FReads, FWrites and the
// groups in ReadRows), so it has to come before any such indexing.
const TKXSyncTableDef& TableAt(int tablePos) {
    if (tablePos < 0 || tablePos >= KSyncTableCount)
        throw EKXSync(QString::fromUtf8(KBadTable), {QString::number(tablePos)});
    return SyncTables()[static_cast<size_t>(tablePos)];
}

// Matches parts of the declared type, integers first: "BIGINT" gives ckInt, "DOUBLE PRECISION"
// gives ckReal. A type that fits neither test, an empty one included, is handled as text.
TKXColKind KindOf(const QString& declared) {
    const QString type = declared.toUpper();
    if (type.contains(QLatin1String("INT")))
        return TKXColKind::ckInt;
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
        type.contains(QLatin1String("DOUB")))
        return TKXColKind::ckReal;
    return TKXColKind::ckText;
}

// The names of the columns at these places, in their order.
QStringList NamesAt(const std::vector<TKXCol>& columns, const std::vector<int>& places) {
    QStringList names;
    for (const int place : places)
        names << columns[static_cast<size_t>(place)].Name;
    return names;
}

// The shortest text that reads back to the same double, without the user's locale. JSON has no
// infinities; the engine stores no NaN.
QString DoubleText(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("null");
    // The longest result has 24 characters, as in -1.7976931348623157e+308, so the buffer is large
    // enough and the error code needs no check. to_chars writes no terminator; the length comes
    // from result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Casting a double outside the 64-bit range is undefined in C++, so such values are clamped first.
// The bound is 2^63, one more than the largest int64_t, which is why equality already counts as
// too large. 1e300 becomes the maximum, 2.9 becomes 2 and -2.9 becomes -2.
int64_t SaturatedInt(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Tells whether Qt holds the number as a 64-bit integer. Reading it as a double would round large
// values: 9007199254740993 would come back as 9007199254740992.
bool IsIntegerNumber(const QJsonValue& value) {
    return value.toVariant().typeId() == QMetaType::LongLong;
}

// The column's kind matters for numbers alone; booleans become 1 or 0 and strings stay text
// whatever the column. 2.5 is stored as 2 in an integer column, as 2.5 in a real one and as the
// text "2.5" in a text one. Arrays and objects are kept as compact JSON text.
TKXValue ValueFor(const QJsonValue& value, TKXColKind kind) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return nullptr;
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double:
        if (kind == TKXColKind::ckInt)
            return IsIntegerNumber(value) ? TKXValue(static_cast<long long>(value.toInteger()))
                                          : TKXValue(static_cast<long long>(SaturatedInt(value.toDouble())));
        if (kind == TKXColKind::ckReal)
            return value.toDouble();
        return IsIntegerNumber(value) ? QString::number(value.toInteger()) : DoubleText(value.toDouble());
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return nullptr;
}

// ValueFor for a member read by ReadFlatJsonObject.
TKXValue FlatValueFor(const TKXFlatMember& member, TKXColKind kind) {
    using TKind = TKXFlatMember::TKind;
    // Has to convert as ValueFor does, because the shape of the received text decides which of the
    // two runs. A rule changed in one of them needs the same change in the other, or equal rows
    // would be stored differently.
    switch (member.Kind) {
    case TKind::Null:
        return nullptr;
    case TKind::Bool:
        return member.Int != 0 ? 1 : 0;
    case TKind::Int:
        if (kind == TKXColKind::ckInt)
            return static_cast<long long>(member.Int);
        if (kind == TKXColKind::ckReal)
            return static_cast<double>(member.Int);
        return QString::number(member.Int);
    case TKind::Double:
        if (kind == TKXColKind::ckInt)
            return static_cast<long long>(SaturatedInt(member.Dbl));
        if (kind == TKXColKind::ckReal)
            return member.Dbl;
        return DoubleText(member.Dbl);
    case TKind::Text:
        return member.Text;
    }
    return nullptr;
}

// A 64-bit number takes at most 20 characters, sign included, so 24 bytes are enough.
void AppendNumber(QByteArray& out, int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

} // namespace

void RegisterSyncRowCodecTexts() {
    // clang-format off
    RegisterErrorTexts({
        KBadRow, "Invalid row %1/%2",
        KBadTable, "Not a synchronised table: %1",
    });
    // clang-format on
}

TKXSyncRowCodec::TKXSyncRowCodec(TKXStore& store) : FStore(store) {}

TKXSyncRowCodec::~TKXSyncRowCodec() = default;

// Destroys the prepared statements along with the places found for them, since both were derived
// from the old column lists. References obtained from ReadOf, WriteOf or TableColumns must not be
// used across this call.
void TKXSyncRowCodec::ClearColumns() {
    FColumns.clear();
    for (TRead& read : FReads)
        read = {};
    for (TWrite& write : FWrites)
        write = {};
}

// A run reads thousands of rows of the same few tables: the statement is prepared and the columns
// are found in its result once per table, not once per row.
TKXSyncRowCodec::TRead& TKXSyncRowCodec::ReadOf(int tablePos) {
    const TKXSyncTableDef& table = TableAt(tablePos);
    TRead& read = FReads[static_cast<size_t>(tablePos)];
    if (read.Query)
        return read;
    const std::vector<TKXCol>& columns = TableColumns(table.Name);
    read.Query = NewRowByKeyQuery(FStore, table.Name, table.KeyCol);
    // The query is opened here just to learn where its columns stand; no row is taken from it. It
    // is closed again below, before ReadRow binds a real key.
    read.Query->Bind(0, QString());
    read.Query->Open();
    read.KeyPlace = read.Query->FieldIndex(table.KeyCol);
    for (const TKXCol& col : columns) {
        TReadColumn column;
        column.Place = read.Query->FieldIndex(col.Name);
        column.Kind = col.Kind;
        // The quoted name with its colon, such as "deleted":, is made once as UTF-8, so RowText
        // can append it unchanged for every row.
        column.Member = (RowJsonQuote(col.Name) + QLatin1Char(':')).toUtf8();
        if (SameAscii(col.Name, u"updated_at"))
            column.Fact = TFactColumn::UpdatedAt;
        else if (SameAscii(col.Name, u"deleted"))
            column.Fact = TFactColumn::Deleted;
        else if (SameAscii(col.Name, u"is_system"))
            column.Fact = TFactColumn::BuiltIn;
        read.Columns.push_back(std::move(column));
    }
    read.Query->Close();
    return read;
}

const std::vector<TKXCol>& TKXSyncRowCodec::TableColumns(const QString& table) {
    const auto found = FColumns.find(table);
    if (found != FColumns.end())
        return found->second;
    std::vector<TKXCol> columns;
    // The name is one of the fixed table list's, never a received one.
    for (const auto& [name, type] : TableColumnTypes(FStore, table))
        columns.push_back({name, KindOf(type)});
    return FColumns.emplace(table, std::move(columns)).first->second;
}

// The lock spans the whole read because the table's one prepared query is bound, opened and closed
// in it. A missing row gives an empty text and reset facts.
QString TKXSyncRowCodec::RowJson(int tablePos, const QString& key, TKXRowFacts& facts) {
    const TKXStoreLock lock(FStore);
    return ReadRow(ReadOf(tablePos), key, facts);
}

// Groups the requests by table, so a table costs one statement however its rows are spread. Tables
// 2, 0, 2 give the groups 0: {1} and 2: {0, 2}; the numbers are places in the span, and results
// are written back there, leaving the caller's order as it was.
void TKXSyncRowCodec::ReadRows(std::span<TKXRowRead> rows) {
    std::array<std::vector<size_t>, KSyncTableCount> byTable;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Called for its exception alone: a bad position must fail before it indexes byTable.
        TableAt(rows[i].TablePos);
        byTable[static_cast<size_t>(rows[i].TablePos)].push_back(i);
    }
    JoinOrRunInTransaction(FStore, [&] {
        for (int table = 0; table < KSyncTableCount; ++table)
            if (!byTable[static_cast<size_t>(table)].empty())
                ReadTableRows(table, rows, byTable[static_cast<size_t>(table)]);
    });
}

// One statement walks the table's keys of the package instead of one statement run per row: a push
// reads thousands of rows, and running a statement cost more than finding its row. Keys are matched
// as the engine's UTF-8 bytes, as a point read binds them.
void TKXSyncRowCodec::ReadTableRows(int tablePos, std::span<TKXRowRead> rows,
                                    const std::vector<size_t>& places) {
    TRead& read = ReadOf(tablePos);
    if (!read.Many) {
        const TKXSyncTableDef& table = TableAt(tablePos);
        read.Many = NewRowsByKeysQuery(FStore, table.Name, table.KeyCol);
    }
    QHash<QByteArray, size_t> placeOfKey;
    placeOfKey.reserve(static_cast<qsizetype>(places.size()));
    QByteArray keys = "[";
    for (const size_t place : places) {
        TKXRowRead& row = rows[place];
        // Results are cleared up front, so a key the statement finds no row for ends up empty, as
        // with RowJson, and not with what the caller left there.
        row.Json.clear();
        row.Facts = {};
        const QByteArray key = row.Key.toUtf8();
        if (placeOfKey.contains(key))
            continue;
        placeOfKey.insert(key, place);
        if (keys.size() > 1)
            keys += ',';
        AppendJsonString(keys, key);
    }
    keys += ']';
    TKXStoreQuery& query = *read.Many;
    // The whole key list travels as one parameter, a JSON array such as ["a","b"], so the same
    // prepared statement serves any number of keys.
    query.Bind(0, QString::fromUtf8(keys));
    for (query.Open(); !query.Eof(); query.Next()) {
        // Rows are matched by their key's bytes, so the order in which the statement returns them
        // does not matter.
        const auto found = placeOfKey.constFind(query.Utf8(read.KeyPlace).toByteArray());
        if (found == placeOfKey.constEnd())
            continue;
        TKXRowRead& row = rows[found.value()];
        row.Json = RowText(read, query, row.Facts);
    }
    query.Close();
    // A key listed twice reads as its first listing.
    for (const size_t place : places) {
        // For keys a, b, a at places 0, 1, 2 the array held a and b, and the walk filled places 0
        // and 1; place 2 finds 0 here and copies from it.
        const size_t first = placeOfKey.value(rows[place].Key.toUtf8());
        if (first != place) {
            rows[place].Json = rows[first].Json;
            rows[place].Facts = rows[first].Facts;
        }
    }
}

// The row as JSON, written as UTF-8 straight from the engine's bytes and made a text once: a package
// reads thousands of rows, and each value made a text of its own and quoted character by character
// cost more than reading it.
QString TKXSyncRowCodec::ReadRow(TRead& read, const QString& key, TKXRowFacts& facts) {
    // Reset before the lookup, so a missing row cannot leave the facts of an earlier one behind.
    facts = {};
    TKXStoreQuery& query = *read.Query;
    query.Bind(0, key);
    query.Open();
    if (query.Eof()) {
        query.Close();
        return {};
    }
    QString json = RowText(read, query, facts);
    query.Close();
    return json;
}

// The query must stand on a row. The places in read.Columns were found in the single-row query but
// are also used on the many-keys query, so both statements have to return their columns in the
// same order.
QString TKXSyncRowCodec::RowText(const TRead& read, const TKXStoreQuery& query, TKXRowFacts& facts) {
    facts = {};
    facts.Found = true;
    QByteArray json;
    json.reserve(1024);
    json += '{';
    bool first = true;
    for (const TReadColumn& column : read.Columns) {
        const int index = column.Place;
        // A column absent from the result is left out of the JSON. That is why a flag, not the
        // loop position, decides about the comma.
        if (index < 0)
            continue;
        if (!first)
            json += ',';
        first = false;
        json += column.Member;
        // NULL also skips the facts below: a row with a NULL updated_at keeps the default time.
        if (query.IsNull(index)) {
            json += "null";
            continue;
        }
        if (column.Kind == TKXColKind::ckInt)
            AppendNumber(json, query.Int(index));
        else if (column.Kind == TKXColKind::ckReal)
            json += DoubleText(query.Dbl(index)).toLatin1();
        else
            AppendJsonString(json, query.Utf8(index));
        switch (column.Fact) {
        case TFactColumn::UpdatedAt:
            facts.UpdatedAtMs = IsoToUnixMs(query.Str(index));
            break;
        case TFactColumn::Deleted:
            facts.Deleted = query.Int(index) != 0;
            break;
        case TFactColumn::BuiltIn:
            facts.BuiltIn = query.Int(index) != 0;
            break;
        case TFactColumn::None:
            break;
        }
    }
    json += '}';
    return QString::fromUtf8(json);
}

// Ready is set last, so if preparing throws, the next call prepares again; emplace and the
// KeyPlace test keep what an earlier attempt already entered.
TKXSyncRowCodec::TWrite& TKXSyncRowCodec::WriteOf(int tablePos) {
    const TKXSyncTableDef& table = TableAt(tablePos);
    TWrite& write = FWrites[static_cast<size_t>(tablePos)];
    if (write.Ready)
        return write;
    const std::vector<TKXCol>& columns = TableColumns(table.Name);
    for (size_t i = 0; i < columns.size(); ++i) {
        const QString name = AsciiLower(columns[i].Name);
        write.Places.emplace(name, static_cast<int>(i)); // the first of equal names counts
        if (SameAscii(columns[i].Name, table.KeyCol) && write.KeyPlace < 0)
            write.KeyPlace = static_cast<int>(i);
    }
    write.Exists = NewRowExistsQuery(FStore, table.Name, table.KeyCol);
    write.Ready = true;
    return write;
}

// Gives -1 for a name the table lacks and for the key column: the row's key comes from the caller,
// and a received member must not replace it. Both outcomes are remembered under the exact spelling
// received.
int TKXSyncRowCodec::MemberPlace(TWrite& write, const QString& member) {
    const auto known = write.Members.constFind(member);
    if (known != write.Members.constEnd())
        return known.value();
    const auto found = write.Places.find(AsciiLower(member));
    const int place = found == write.Places.end() || found->second == write.KeyPlace ? -1 : found->second;
    write.Members.insert(member, place);
    return place;
}

// Pays off when successive rows list their members in the same order: the name at the same index
// of the previous row is compared first, which avoids building a QString and a hash lookup. A
// different name there is looked up and takes over the entry.
int TKXSyncRowCodec::RecentMemberPlace(TWrite& write, size_t index, QStringView member) {
    if (index < write.Recent.size() && write.Recent[index].first == member)
        return write.Recent[index].second;
    const QString name = member.toString();
    const int place = MemberPlace(write, name);
    if (index >= write.Recent.size())
        write.Recent.resize(index + 1);
    write.Recent[index] = {name, place};
    return place;
}

// On false, FPlaces and FValues may already hold some members, so the caller has to clear them
// before trying JsonMembers.
bool TKXSyncRowCodec::FlatMembers(TWrite& write, const std::vector<TKXCol>& columns, const QString& json) {
    if (!ReadFlatJsonObject(json, FMembers))
        return false;
    std::vector<bool> taken(columns.size(), false);
    for (size_t i = 0; i < FMembers.size(); ++i) {
        const TKXFlatMember& member = FMembers[i];
        const int place = RecentMemberPlace(write, i, member.Name);
        if (place < 0)
            continue;
        // Two members for one column: QJsonDocument's order of members decides which one counts.
        if (taken[static_cast<size_t>(place)])
            return false;
        taken[static_cast<size_t>(place)] = true;
        FPlaces.push_back(place);
        FValues.push_back(FlatValueFor(member, columns[static_cast<size_t>(place)].Kind));
    }
    return true;
}

// The slower path, for text FlatMembers declined. Malformed JSON, or JSON that is no object, ends
// here with an error naming table and key, before anything is written. When two spellings select
// one column, the member the object lists first counts.
void TKXSyncRowCodec::JsonMembers(TWrite& write, const std::vector<TKXCol>& columns, int tablePos,
                                  const QString& key, const QString& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw EKXSync(QString::fromUtf8(KBadRow), {TableAt(tablePos).Name, key});
    std::vector<bool> taken(columns.size(), false);
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const int place = MemberPlace(write, it.key());
        if (place < 0 || taken[static_cast<size_t>(place)])
            continue;
        taken[static_cast<size_t>(place)] = true;
        FPlaces.push_back(place);
        FValues.push_back(ValueFor(it.value(), columns[static_cast<size_t>(place)].Kind));
    }
}

// Returns the keys found as UTF-8 bytes, so callers must look them up in that form. The set
// reflects the moment of the query: a row inserted later is not in it, which matters when it
// supplies the exists argument of WriteRow.
QSet<QByteArray> TKXSyncRowCodec::ExistingKeys(int tablePos, const TKXKeyArray& keys) {
    const TKXSyncTableDef& table = TableAt(tablePos);
    TWrite& write = WriteOf(tablePos);
    QSet<QByteArray> existing;
    if (keys.IsEmpty())
        return existing;
    if (!write.ExistingMany)
        write.ExistingMany = NewKeysExistQuery(FStore, table.Name, table.KeyCol);
    write.ExistingMany->Bind(0, keys.Json());
    for (write.ExistingMany->Open(); !write.ExistingMany->Eof(); write.ExistingMany->Next())
        existing.insert(write.ExistingMany->Utf8(0).toByteArray());
    write.ExistingMany->Close();
    return existing;
}

void TKXSyncRowCodec::WriteRow(int tablePos, const QString& key, const QString& json) {
    TWrite& write = WriteOf(tablePos);
    // Held across the check and the write, so the answer still applies when the row is written.
    // The other WriteRow locks again inside, so the lock has to allow nesting on one thread.
    const TKXStoreLock lock(FStore);
    write.Exists->Bind(0, key);
    write.Exists->Open();
    const bool exists = !write.Exists->Eof();
    write.Exists->Close();
    WriteRow(tablePos, key, json, exists);
}

// The caller vouches for exists, which picks insert or update. With columns id, title, deleted at
// 0, 1, 2 and the JSON {"deleted":0,"title":"A","id":"k"}, FPlaces is {2, 1} and FValues {0, "A"};
// an insert binds k, 0, "A" and an update binds 0, "A", k. Columns the JSON does not mention are
// not set by the update.
void TKXSyncRowCodec::WriteRow(int tablePos, const QString& key, const QString& json, bool exists) {
    const TKXSyncTableDef& table = TableAt(tablePos);
    const std::vector<TKXCol>& columns = TableColumns(table.Name);
    TWrite& write = WriteOf(tablePos);

    // Names and kinds come from the local columns only; a received member just selects one of them.
    FPlaces.clear();
    FValues.clear();
    if (!FlatMembers(write, columns, json)) {
        FPlaces.clear();
        FValues.clear();
        JsonMembers(write, columns, tablePos, key, json);
    }

    const TKXStoreLock lock(FStore);
    if (!exists) {
        // The ordered list of places is the cache key, because the values are bound in that order:
        // {1, 2} and {2, 1} need separate statements.
        std::unique_ptr<TKXStoreQuery>& insert = write.Inserts[FPlaces];
        if (!insert)
            insert = NewRowInsert(FStore, table.Name, table.KeyCol, NamesAt(columns, FPlaces));
        FValues.insert(FValues.begin(), key);
        insert->SetParams(FValues);
        insert->ExecSql();
        return;
    }
    // Without a known member an update has nothing to set. An insert above still runs, as it
    // carries the key.
    if (FPlaces.empty())
        return;
    std::unique_ptr<TKXStoreQuery>& update = write.Updates[FPlaces];
    if (!update)
        update = NewRowUpdate(FStore, table.Name, table.KeyCol, NamesAt(columns, FPlaces));
    FValues.push_back(key);
    update->SetParams(FValues);
    update->ExecSql();
}

QString TKXSyncRowCodec::RowJsonQuote(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            if (c.unicode() < 32)
                out += QStringLiteral("\\u") +
                       QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace kx
