/*
 * Runs TKXSyncLedger against a temporary database and checks the bookkeeping behind a push. Each
 * test opens a store and migrates its schema before the ledger touches it, then puts rows in with
 * raw SQL or the ledger's setters and compares what the ledger reads back. Three tables carry the
 * state: sync_outbox holds numbered pending changes, sync_row the stamp of a row, and sync_flag
 * the records of unnamed objects. A push is bounded by a sequence number M, so a change with a
 * higher number must stay out of it.
 */
#include "core/SyncLedger.h"

#include "core/Migrate.h"
#include "core/Store.h"
#include "core/SyncLocal.h"
#include "core/SyncRowStatements.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace kx;

// Which never-sent, deleted parents go out with a push: those a row that reaches other devices names.
TEST(SyncLedger, UnsentNamedParentsAreTheOnesARowThatGoesOutNames) {
    // The parent starts out deleted and has no sync_row entry, which is the state the query looks
    // for. A case makes it count as sent by adding such an entry.
    const char* const vehicle =
        "INSERT INTO vehicle (id, vehicle_type_id, name, deleted, created_at, updated_at) "
        "VALUES ('v1', 'vt.car', 'Golf', 1, 'x', 'x')";
    const char* const entry = "INSERT INTO entry (id, vehicle_id, kind, date, created_at, updated_at) "
                              "VALUES ('e1', 'v1', 0, '2025-01-01', 'x', 'x')";
    const char* const entryGone = "UPDATE entry SET deleted = 1";
    // The sequence is fixed at 1 so that M alone decides: with M = 1 the change belongs to the
    // push, with M = 0 it came too late.
    const char* const entryPending = "INSERT INTO sync_outbox (seq, tbl, id) VALUES (1, 'entry', 'e1')";
    // A row goes out if it is pending up to M or already has a stamp, which is why "entry sent
    // before" finds its vehicle even with M = 0. Naming carries on upwards: the pending fuel line
    // names deleted entry e1, and e1 names v1, so both are expected. An attachment's owner_type
    // picks the parent table: with 4 the id c1 means the contact, with 0 it does not, though the
    // id is the same. Of the two deleted categories only the one with is_system 0 is expected.
    const struct {
        const char* Name;
        std::vector<const char*> Statements;
        int64_t M;
        QStringList Expected;
    } cases[] = {
        {"pending live entry", {vehicle, entry, entryPending}, 1, {"vehicle:v1"}},
        {"pending entry deleted too", {vehicle, entry, entryGone, entryPending}, 1, {}},
        {"change recorded after the push began", {vehicle, entry, entryPending}, 0, {}},
        {"entry sent before",
         {vehicle, entry, "INSERT INTO sync_row VALUES ('entry', 'e1', 'h', 'd')"},
         0,
         {"vehicle:v1"}},
        {"vehicle sent before",
         {vehicle, entry, entryPending, "INSERT INTO sync_row VALUES ('vehicle', 'v1', 'h', 'd')"},
         1,
         {}},
        {"fuel line of a deleted entry",
         {vehicle, entry, entryGone, "INSERT INTO entry_fuel (entry_id) VALUES ('e1')",
          "INSERT INTO sync_outbox (seq, tbl, id) VALUES (1, 'entry_fuel', 'e1')"},
         1,
         {"entry:e1", "vehicle:v1"}},
        {"receipt of a deleted contact",
         {"INSERT INTO contact (id, name, deleted, created_at, updated_at) VALUES ('c1', 'H', 1, 'x', 'x')",
          "INSERT INTO attachment (id, owner_type, owner_id, file_name, created_at, updated_at) "
          "VALUES ('a1', 4, 'c1', 'a.pdf', 'x', 'x')",
          "INSERT INTO sync_outbox (seq, tbl, id) VALUES (1, 'attachment', 'a1')"},
         1,
         {"contact:c1"}},
        {"receipt of a vehicle with a contact's id",
         {"INSERT INTO contact (id, name, deleted, created_at, updated_at) VALUES ('c1', 'H', 1, 'x', 'x')",
          "INSERT INTO attachment (id, owner_type, owner_id, file_name, created_at, updated_at) "
          "VALUES ('a1', 0, 'c1', 'a.pdf', 'x', 'x')",
          "INSERT INTO sync_outbox (seq, tbl, id) VALUES (1, 'attachment', 'a1')"},
         1,
         {}},
        {"own and built-in categories",
         {"INSERT INTO catalog_item (id, catalog, name_de, is_system, deleted, created_at, updated_at) "
          "VALUES ('own', 'cost', 'Eigen', 0, 1, 'x', 'x'), ('sys', 'cost', 'System', 1, 1, 'x', 'x')",
          "INSERT INTO vehicle (id, vehicle_type_id, name, created_at, updated_at) VALUES ('v1', 'vt.car', "
          "'G', "
          "'x', 'x')",
          "INSERT INTO entry (id, vehicle_id, kind, date, category_id, created_at, updated_at) "
          "VALUES ('e1', 'v1', 0, '2025-01-01', 'own', 'x', 'x'), ('e2', 'v1', 0, '2025-01-01', 'sys', 'x', "
          "'x')",
          "INSERT INTO sync_outbox (tbl, id) VALUES ('entry', 'e1'), ('entry', 'e2')"},
         2,
         {"catalog_item:own"}},
    };
    // The cases reuse the same ids and sequence 1, so each needs a store of its own; rows left by
    // an earlier case would collide or change the result.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        test::TTempStore db;
        MigrateSchema(db.Store());
        for (const char* statement : row.Statements)
            db.Store().Exec(statement);
        QStringList parents;
        for (const TKXOutboxKey& key : TKXSyncLedger(db.Store()).UnsentNamedParents(row.M))
            parents << SyncTables().at(static_cast<size_t>(key.Table)).Name + ":" + key.Id;
        // Sorting takes the order of the returned keys out of the comparison, so Expected has to
        // be listed alphabetically, as in entry:e1 before vehicle:v1.
        parents.sort();
        EXPECT_EQ(parents, row.Expected);
    }
}

// The keys of a push: each once, in the order of its first change up to the push's last sequence;
// the same id in another table, or in a table that is not synchronised, is a key of its own.
TEST(SyncLedger, OutboxKeysComeOnceInTheOrderOfTheirFirstChange) {
    test::TTempStore db;
    MigrateSchema(db.Store());
    // Sequences 3 and 7 repeat keys seen at 1 and 5 and must add nothing. Sequence 4 reuses the id
    // v1 under another table and must stay, and 9 lies beyond the mark of 8.
    db.Store().Exec("INSERT INTO sync_outbox (seq, tbl, id) VALUES (1, 'vehicle', 'v1'), (2, 'entry', 'e1'), "
                    "(3, 'vehicle', 'v1'), (4, 'entry', 'v1'), (5, 'gone', 'x'), (6, 'entry', 'e0'), "
                    "(7, 'gone', 'x'), (8, 'gone2', 'x'), (9, 'entry', 'e9')");
    QStringList keys;
    for (const TKXOutboxKey& key : TKXSyncLedger(db.Store()).OutboxKeys(8))
        keys << QString::number(key.Table) + ":" + key.Id;
    // The indexes are looked up by name, so the expected keys hold whatever order the tables are
    // listed in. Both unknown tables, gone and gone2, come out as -1, yet remain two keys, hence
    // "-1:x" twice.
    const QString vehicle = QString::number(SyncTableIndex("vehicle"));
    const QString entry = QString::number(SyncTableIndex("entry"));
    EXPECT_EQ(keys,
              (QStringList{vehicle + ":v1", entry + ":e1", entry + ":v1", "-1:x", entry + ":e0", "-1:x"}));
}

// The look-ups of many rows in one statement agree with the look-up of each row, and writing many
// stamps replaces known ones as writing each does.
TEST(SyncLedger, ManyRowsAtOnceAgreeWithOneRowAtATime) {
    test::TTempStore db;
    MigrateSchema(db.Store());
    TKXSyncLedger ledger(db.Store());
    const int vehicle = SyncTableIndex("vehicle");
    const int entry = SyncTableIndex("entry");
    // This stamp is there to be overwritten: the batch that follows must turn "old" into "h1"
    // without adding a second row for v1.
    ledger.SetRowStamp({vehicle, "v1", "old", "d0"});
    ledger.SetRowStamps(
        {{vehicle, "v1", "h1", "d1"}, {vehicle, "v\"2\\ ä", "h2", ""}, {entry, "v3", "h3", "d3"}});
    // One id is stamped as a vehicle but pending as an entry, so a look-up that ignored the table
    // would be caught. Its quote, backslash, space and umlaut check that ids survive the key array
    // unchanged. v1 is pending twice, and v4 is pending without any stamp.
    db.Store().Exec("INSERT INTO sync_outbox (tbl, id) VALUES ('vehicle', 'v1'), ('vehicle', 'v1'), "
                    "('entry', 'v\"2\\ ä'), ('vehicle', 'v4')");
    // The list also holds an id that exists nowhere and v1 a second time; neither may upset the
    // batch look-up. For an id without a stamp, value() gives an empty string, which must equal
    // what RowStamp returns.
    const QStringList ids{"v1", "v\"2\\ ä", "v3", "v4", "none", "v1"};
    for (const int table : {vehicle, entry}) {
        const QHash<QString, QString> stamps = ledger.RowStamps(table, TKXKeyArray(ids));
        const QSet<QString> pending = ledger.PendingChanges(table, TKXKeyArray(ids));
        for (const QString& id : ids) {
            SCOPED_TRACE(SyncTables()[table].Name.toStdString() + "/" + id.toStdString());
            EXPECT_EQ(stamps.value(id), ledger.RowStamp(table, id));
            EXPECT_EQ(pending.contains(id), ledger.HasPendingChange(table, id));
        }
    }
    EXPECT_EQ(ledger.RowStamp(vehicle, "v1"), "h1");
    EXPECT_EQ(db.Store().ScalarStr("SELECT device FROM sync_row WHERE id = 'v3'", {}, "-"), "d3");
    // An empty key array must select nothing rather than every row.
    EXPECT_TRUE(ledger.RowStamps(vehicle, TKXKeyArray({})).isEmpty());
    // Four stamps were written for three distinct keys, so three rows remain.
    EXPECT_EQ(db.Store().ScalarInt("SELECT COUNT(*) FROM sync_row", {}, -1), 3);
}

// After a push: only the outbox up to the push's last sequence is gone, whether or not a change came in
// behind it; the sequence goes on where it stood, and the stamps kept as the packages went out stay.
TEST(SyncLedger, FinishPushEmptiesTheOutboxUpToItsMark) {
    const struct {
        const char* Name;
        int64_t M;
        const char* OutboxLeft;
    } cases[] = {
        {"a change came in during the push", 3, "4:e2,5:new"},
        {"nothing came in", 4, "5:new"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        test::TTempStore db;
        MigrateSchema(db.Store());
        TKXSyncLedger ledger(db.Store());
        const int vehicle = SyncTableIndex("vehicle");
        const int entry = SyncTableIndex("entry");
        // e9 never enters the outbox, so its stamp shows that finishing a push leaves unrelated
        // rows alone.
        ledger.SetRowStamps({{vehicle, "v1", "old", "d0"}, {entry, "e9", "kept", "d0"}});
        db.Store().Exec("INSERT INTO sync_outbox (seq, tbl, id) VALUES (1, 'vehicle', 'v1'), "
                        "(2, 'entry', 'e1'), (3, 'vehicle', 'v1'), (4, 'entry', 'e2')");
        // The stamps are written before FinishPush, which must neither undo them nor add its own:
        // e2 has none afterwards, even when M = 4 covers its change.
        ledger.SetRowStamps({{vehicle, "v1", "new", "d1"}, {entry, "e1", "h1", "d1"}});
        ledger.FinishPush(row.M);
        // No sequence is given, so the database assigns it. With M = 4 the outbox is empty at this
        // point, and the new row must still get 5; numbering that began again at 1 would place
        // later changes under an old mark.
        db.Store().Exec("INSERT INTO sync_outbox (tbl, id) VALUES ('entry', 'new')");
        QStringList stamps;
        auto query = db.Store().NewQuery("SELECT tbl, id, hlc, device FROM sync_row ORDER BY tbl, id");
        for (query->Open(); !query->Eof(); query->Next())
            stamps << QStringList{query->Str(0), query->Str(1), query->Str(2), query->Str(3)}.join('/');
        EXPECT_EQ(stamps, (QStringList{"entry/e1/h1/d1", "entry/e9/kept/d0", "vehicle/v1/new/d1"}));
        // The inner query sorts by sequence before the rows are joined, which gives text such as
        // "4:e2,5:new".
        EXPECT_EQ(
            db.Store().ScalarStr("SELECT group_concat(seq || ':' || id) FROM (SELECT * FROM sync_outbox "
                                 "ORDER BY seq)",
                                 {}, {}),
            row.OutboxLeft);
    }
}

// The records of unnamed receipt objects come back as they were set, whatever was there before; a new
// space forgets them, while the receipt marks stay.
TEST(SyncLedger, UnnamedObjectRecordsAreReplacedAsAWholeAndGoWithTheSpace) {
    test::TTempStore db;
    MigrateSchema(db.Store());
    TKXSyncLedger ledger(db.Store());
    ledger.SetReceiptMark("att-r", {"", 10, 1, 2, 3, "ab", {}});
    // This record is missing from the next set, so it must vanish when that set is written;
    // merging the two would leave it behind.
    ledger.SetUnnamedObjects({{"att/gone.kxb", {5, false, {}, -1}}});
    // The three records differ in what is known of the object: not read yet, read with a maker,
    // and read without one. The first and last differ in the flag as well as the time, so the flag
    // has to be stored and not derived from an empty maker.
    const std::map<QString, TKXUnnamedObject> records = {
        {"att/a.kxb", {1700000000000, false, {}, -1}},
        {"att/b.t1.kxb", {1700000000001, true, "d1", 42}},
        {"att/c.kxb", {1700000000002, true, {}, -1}}, // read, says nothing of its maker
    };
    ledger.SetUnnamedObjects(records);
    EXPECT_EQ(ledger.UnnamedObjects(), records);
    // A value that cannot be parsed as a record is skipped on reading, and the good records beside
    // it still come back.
    db.Store().Exec("INSERT INTO sync_flag (key, value) VALUES ('unnamed.att/bad.kxb', 'kein Datum')");
    EXPECT_EQ(ledger.UnnamedObjects(), records);

    ledger.ForgetSpace();
    EXPECT_TRUE(ledger.UnnamedObjects().empty());
    EXPECT_EQ(ledger.ReceiptMarks().size(), 1u);
}
