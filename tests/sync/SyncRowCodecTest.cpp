/*
 * Checks how the row codec turns database rows into JSON and back, on a migrated schema in a
 * temporary store. Rows go in through WriteRow or plain SQL and are examined through RowJson or
 * plain SQL, so an error in either direction shows. The sample rows follow the codec's own column
 * list and mix integers, doubles, escaped text and NULL. The last test holds the batch read to the
 * results of the single read.
 */
#include "sync/SyncRowCodec.h"

#include "core/Migrate.h"
#include "core/Store.h"
#include "core/SyncLocal.h"
#include "core/SyncRowStatements.h"
#include "sync/SyncStore.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// A migrated database without foreign-key checks, so any table's row can stand alone.
struct TCodecDb {
    TCodecDb() {
        MigrateSchema(Store);
        Store.Exec("PRAGMA foreign_keys = OFF");
    }
    // Members are built in this order, so the store exists before the reference and the codec that
    // use it, and the constructor body runs once all three are ready. Db has to stay first.
    test::TTempStore Db;
    TKXStore& Store = Db.Store();
    TKXSyncRowCodec Codec{Store};
};

struct TColumnInfo {
    QString Name;
    bool NotNull;
};

std::vector<TColumnInfo> ColumnInfo(TKXStore& store, const QString& table) {
    std::vector<TColumnInfo> columns;
    auto query = store.NewQuery("PRAGMA table_info(" + table + ")");
    for (query->Open(); !query->Eof(); query->Next())
        columns.push_back({query->Str("name"), query->Bool("notnull")});
    return columns;
}

// A row with a value of each column's kind: NULL in every third nullable column, an awkward double,
// a text that needs every escape.
QString SampleRowJson(TKXSyncRowCodec& codec, TKXStore& store, const TKXSyncTableDef& table,
                      const QString& key) {
    const auto info = ColumnInfo(store, table.Name);
    const auto& columns = codec.TableColumns(table.Name);
    QJsonObject row;
    for (size_t i = 0; i < columns.size(); ++i) {
        const TKXCol& col = columns[i];
        // The key test comes first so the key column never gets NULL or a sample value. Of the
        // others, a nullable column at index 2, 5 or 8 gets NULL, while a NOT NULL one there still
        // gets a value of its kind.
        if (col.Name == table.KeyCol)
            row[col.Name] = key;
        else if (!info[i].NotNull && i % 3 == 2)
            row[col.Name] = QJsonValue::Null;
        else if (col.Kind == TKXColKind::ckInt)
            row[col.Name] = qint64(1) << 53 | qint64(i); // beyond what a double holds exactly
        else if (col.Kind == TKXColKind::ckReal)
            row[col.Name] = 0.1 + double(i) / 3.0;
        else
            row[col.Name] = QString("q\"b\\t\tn\nc\x01 ä€ %1").arg(i);
    }
    return QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact));
}

} // namespace

TEST(SyncRowCodec, ColumnKindsFromDeclaredTypes) {
    TCodecDb db;
    db.Store.Exec(
        "CREATE TABLE kinds (a BIGINT, b DOUBLE, c TEXT, d FLOAT, e REAL, f TINYINT, g, h VARCHAR(9), "
        "i DOUBLE PRECISION, j POINT)");
    const auto& columns = db.Codec.TableColumns("kinds");
    using K = TKXColKind;
    // POINT counts as an integer because its name contains INT, as under SQLite's affinity rules.
    // Column g has no declared type and counts as text.
    const std::vector<K> expected{K::ckInt, K::ckReal, K::ckText, K::ckReal, K::ckReal,
                                  K::ckInt, K::ckText, K::ckText, K::ckReal, K::ckInt};
    ASSERT_EQ(columns.size(), expected.size());
    for (size_t i = 0; i < columns.size(); ++i)
        EXPECT_EQ(columns[i].Kind, expected[i]) << columns[i].Name.toStdString();
}

TEST(SyncRowCodec, EveryTableRoundTripsThroughJson) {
    TCodecDb from, to;
    for (int pos = 0; pos < KSyncTableCount; ++pos) {
        const TKXSyncTableDef& table = SyncTables()[pos];
        SCOPED_TRACE(table.Name.toStdString());
        const QString key = "k-" + table.Name;
        // The sample is only input. It is read back first, so the text carried over and compared
        // is the codec's own, not QJsonObject's with its members sorted by name.
        from.Codec.WriteRow(pos, key, SampleRowJson(from.Codec, from.Store, table, key));
        TKXRowFacts facts;
        const QString json = from.Codec.RowJson(pos, key, facts);
        ASSERT_TRUE(facts.Found);
        to.Codec.WriteRow(pos, key, json);
        TKXRowFacts again;
        EXPECT_EQ(to.Codec.RowJson(pos, key, again), json);
        // Same values, same storage classes, the same doubles bit for bit.
        for (const TKXCol& col : from.Codec.TableColumns(table.Name)) {
            // quote() keeps 5 and 5.0 apart and turns NULL into text, so a NULL gives NULLnull
            // instead of making the whole expression NULL. The two fallbacks differ, so a row
            // missing in both databases fails the comparison.
            const QString sql = "SELECT quote(\"" + col.Name + "\") || typeof(\"" + col.Name + "\") FROM " +
                                table.Name + " WHERE " + table.KeyCol + " = :k";
            EXPECT_EQ(to.Store.ScalarStr(sql, {key}, "-"), from.Store.ScalarStr(sql, {key}, "+"))
                << col.Name.toStdString();
        }
    }
}

TEST(SyncRowCodec, JsonTextOfValues) {
    TCodecDb db;
    db.Store.Exec("INSERT INTO vehicle (id, vehicle_type_id, name, created_at, updated_at, deleted) "
                  "VALUES ('v1', 'vt.car', 'A \"q\"\t\x01', 'x', '2025-03-07T14:05:09Z', 1)");
    TKXRowFacts facts;
    const QString json = db.Codec.RowJson(SyncTableIndex("vehicle"), "v1", facts);
    EXPECT_TRUE(json.startsWith(R"({"id":"v1",)"));
    EXPECT_TRUE(json.contains(R"("name":"A \"q\"\t\u0001")")) << json.toStdString();
    EXPECT_TRUE(facts.Found);
    EXPECT_TRUE(facts.Deleted);
    EXPECT_FALSE(facts.BuiltIn);
    // Midnight UTC of that day is 1741305600 s and 14:05:09 adds 50709 s; the sum is given in
    // milliseconds.
    EXPECT_EQ(facts.UpdatedAtMs, 1741356309000);
    // facts still holds the values of v1 here, so a missing row must reset Found as well as give
    // an empty text.
    EXPECT_EQ(db.Codec.RowJson(SyncTableIndex("vehicle"), "none", facts), "");
    EXPECT_FALSE(facts.Found);

    EXPECT_EQ(TKXSyncRowCodec::RowJsonQuote("\"\\\b\f\n\r\t\x1f ä"), R"("\"\\\b\f\n\r\t\u001F ä")");
    db.Store.Exec("INSERT INTO farm_tank (id, name, capacity, created_at, updated_at) VALUES ('f1', 'T', "
                  "0.1, 'x', 'x')");
    // The comma in the expected text pins the end of the number: 5.0 would not match. A NULL is
    // written out as null, not left out.
    db.Store.Exec("UPDATE farm_tank SET capacity = 5 WHERE id = 'f1'");
    EXPECT_TRUE(db.Codec.RowJson(SyncTableIndex("farm_tank"), "f1", facts).contains(R"("capacity":5,)"));
    db.Store.Exec("UPDATE farm_tank SET capacity = NULL WHERE id = 'f1'");
    EXPECT_TRUE(db.Codec.RowJson(SyncTableIndex("farm_tank"), "f1", facts).contains(R"("capacity":null)"));
}

TEST(SyncRowCodec, ReceivedMembersAreMatchedToLocalColumnsOnly) {
    TCodecDb db;
    const int vehicle = SyncTableIndex("vehicle");
    // Member names match whatever their case, the key argument wins over the ID member, true is
    // stored as 1, and names that fit no column are dropped.
    db.Codec.WriteRow(vehicle, "v1",
                      R"({"ID":"ignored","Vehicle_Type_Id":"vt.car","NAME":"Golf","created_at":"x",)"
                      R"("updated_at":"y","future_column":42,"name\" = 'x'; DROP TABLE entry; --":1,)"
                      R"("deleted":true})");
    EXPECT_EQ(db.Store.ScalarStr("SELECT name || '/' || vehicle_type_id || '/' || deleted FROM vehicle "
                                 "WHERE id = 'v1'",
                                 {}, ""),
              "Golf/vt.car/1");
    EXPECT_TRUE(db.Store.TableExists("entry"));
    // Only the key: no change for an existing row, a row with only its key for a missing one.
    db.Codec.WriteRow(vehicle, "v1", R"({"id":"v1"})");
    EXPECT_EQ(db.Store.ScalarStr("SELECT name FROM vehicle WHERE id = 'v1'", {}, ""), "Golf");
    db.Codec.WriteRow(SyncTableIndex("entry_fuel"), "e9", R"({"entry_id":"e9"})");
    EXPECT_EQ(db.Store.ScalarInt("SELECT count(*) FROM entry_fuel WHERE entry_id = 'e9'", {}, -1), 1);
    EXPECT_THROW(db.Codec.WriteRow(SyncTableIndex("favorite_station"), "fs2", R"({"id":"fs2"})"), EKXStore)
        << "station_id is NOT NULL";
    EXPECT_EQ(db.Store.ScalarInt("SELECT count(*) FROM favorite_station", {}, -1), 0);
    // An update names only the columns it carries.
    db.Codec.WriteRow(vehicle, "v1", R"({"name":"Polo","note":null})");
    EXPECT_EQ(
        db.Store.ScalarStr("SELECT name || '/' || vehicle_type_id FROM vehicle WHERE id = 'v1'", {}, ""),
        "Polo/vt.car");
    // Two members for one column: the first in QJsonDocument's order of names counts, wherever it stands.
    db.Codec.WriteRow(vehicle, "v1", R"({"name":"Up","NAME":"Fox"})");
    // NAME sorts before name because upper-case letters have the lower code values, so Fox wins
    // though it stands second.
    EXPECT_EQ(db.Store.ScalarStr("SELECT name FROM vehicle WHERE id = 'v1'", {}, ""), "Fox");
    EXPECT_EQ(db.Codec.ExistingKeys(vehicle, TKXKeyArray({"none", "v1", "v1"})), QSet<QByteArray>{"v1"});
}

TEST(SyncRowCodec, MalformedObjectsRaise) {
    TCodecDb db;
    for (const char* text : {"", "[]", "\"x\"", "{\"id\":", "null"}) {
        SCOPED_TRACE(text);
        try {
            db.Codec.WriteRow(SyncTableIndex("contact"), "c1", text);
            ADD_FAILURE() << "no exception";
        } catch (const EKXSync& e) {
            EXPECT_EQ(e.Message(), "Ungültige Zeile contact/c1");
        }
    }
    // The text is a proper object here, so the position is what must be refused. The literal 19
    // holds only while the table list has at most 19 entries.
    EXPECT_THROW(db.Codec.WriteRow(19, "x", "{}"), EKXSync);
    TKXRowFacts facts;
    EXPECT_THROW(db.Codec.RowJson(-1, "x", facts), EKXSync);
}

// Reading a package's rows in one statement per table gives each row what the point read gives it:
// rows of several tables mixed, keys that need quoting, a key listed twice, keys with no row.
TEST(SyncRowCodec, ReadRowsGivesWhatRowJsonGives) {
    TCodecDb db;
    const QStringList keys{"k1", "k\"2\\", "k ä€ \t3"};
    for (const int pos : {SyncTableIndex("vehicle"), SyncTableIndex("entry_fuel"), SyncTableIndex("contact")})
        for (const QString& key : keys)
            db.Codec.WriteRow(pos, key, SampleRowJson(db.Codec, db.Store, SyncTables()[pos], key));
    // Gives k1 a time that can be parsed, which the sample text is not, so UpdatedAtMs is compared
    // on a real value too.
    db.Store.Exec("UPDATE vehicle SET deleted = 1, updated_at = '2025-03-07T14:05:09Z' WHERE id = 'k1'");
    std::vector<TKXRowRead> reads;
    // This test writes no tank rows, so that table covers reads that find nothing. The stale text
    // must be replaced even there, by an empty one.
    for (const char* table : {"vehicle", "contact", "entry_fuel", "tank"})
        for (const QString& key : keys + QStringList{"missing", "k1"})
            reads.push_back({SyncTableIndex(table), key, "stale", {}});
    db.Codec.ReadRows(reads);
    for (const TKXRowRead& read : reads) {
        SCOPED_TRACE(SyncTables()[read.TablePos].Name.toStdString() + "/" + read.Key.toStdString());
        TKXRowFacts facts;
        EXPECT_EQ(read.Json, db.Codec.RowJson(read.TablePos, read.Key, facts));
        EXPECT_EQ(read.Facts.Found, facts.Found);
        EXPECT_EQ(read.Facts.Deleted, facts.Deleted);
        EXPECT_EQ(read.Facts.UpdatedAtMs, facts.UpdatedAtMs);
        EXPECT_EQ(read.Facts.BuiltIn, facts.BuiltIn);
    }
    // Guards against both reads merely agreeing on default facts: the first entry is vehicle k1,
    // marked deleted above.
    EXPECT_TRUE(reads.front().Facts.Deleted);
}
