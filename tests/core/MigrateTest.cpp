/*
 * Runs the schema migration against temporary databases and inspects the outcome through SQLite's
 * own catalogue. The helpers read names, columns and table definitions from there, so the tests
 * see what is really in the file and not what the migration reports. Besides an empty database,
 * the tests start from a half migrated, a newer, an already current and a deliberately broken one.
 * Whatever the outcome, version, foreign key setting, transaction and lock must be left in order.
 * A fixed clock makes the recorded update time predictable.
 */
#include "core/Migrate.h"
#include "core/Store.h"
#include "core/SyncLocal.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

using namespace kx;
using namespace std::chrono_literals;

namespace {

// Leaves out names starting with sqlite_, since SQLite creates such objects itself, for example
// the sequence table behind AUTOINCREMENT. The result is sorted by name, so expected lists must be
// sorted as well.
QStringList Names(TKXStore& store, const QString& type) {
    QStringList names;
    auto query = store.NewQuery(
        "SELECT name FROM sqlite_master WHERE type = :t AND name NOT LIKE 'sqlite_%' ORDER BY name");
    query->Bind(0, type);
    for (query->Open(); !query->Eof(); query->Next())
        names << query->Str(0);
    return names;
}

QString CreateText(TKXStore& store, const QString& table) {
    return store.ScalarStr("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = :n", {table}, "");
}

QStringList Columns(TKXStore& store, const QString& table) {
    QStringList columns;
    auto query = store.NewQuery("SELECT name FROM pragma_table_info(:t)");
    query->Bind(0, table);
    for (query->Open(); !query->Eof(); query->Next())
        columns << query->Str(0);
    return columns;
}

// Folds the whole schema into one text for before and after comparisons. Automatic indexes have a
// null sql; without coalesce their entire entry would become null and group_concat would skip it.
// Sorting in the inner query keeps the text stable. Row contents are not part of it.
QString SchemaDump(TKXStore& store) {
    return store.ScalarStr("SELECT group_concat(type || name || coalesce(sql, ''), '|') FROM "
                           "(SELECT * FROM sqlite_master ORDER BY type, name)",
                           {}, "");
}

// The vehicle has to come first because the entry refers to it. The amount of 3000000000 exceeds
// the signed 32-bit maximum of 2147483647, so a column or read that narrows it would show.
void InsertVehicleWithEntry(TKXStore& store) {
    store.Exec("INSERT INTO vehicle (id, vehicle_type_id, name, created_at, updated_at) "
               "VALUES ('v1', 'vt.car', 'Golf', '2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z')");
    store.Exec(
        "INSERT INTO entry (id, vehicle_id, kind, date, amount, created_at, updated_at) "
        "VALUES ('e1', 'v1', 1, '2025-01-02', 3000000000, '2025-01-02T00:00:00Z', '2025-01-02T00:00:00Z')");
}

// Returns an empty text if the call does not throw, which makes a comparison with the expected
// message fail. Exceptions of other types pass through to the test framework.
template <class F>
QString MessageOf(F&& call) {
    try {
        call();
    } catch (const EKXError& e) {
        return e.Message();
    }
    return {};
}

bool LockIsFree(TKXStore& store) {
    // The async policy forces a real second thread; a deferred task would not start and wait_for
    // would not report it as ready.
    auto other = std::async(std::launch::async, [&store] {
        store.Lock();
        store.Unlock();
    });
    return other.wait_for(5s) == std::future_status::ready;
}

struct MigrateFixture : ::testing::Test {
    // Members are built in this order: the clock is fixed before the database is opened, and Store
    // can refer to Db only once that exists.
    test::TFixedClock Clock{QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9), Qt::UTC)};
    test::TTempStore Db;
    TKXStore& Store = Db.Store();
};

} // namespace

TEST_F(MigrateFixture, EmptyDatabaseReachesTheProgramsVersionWithTheWholeSchema) {
    MigrateSchema(Store);
    EXPECT_EQ(SchemaVersion(Store), KSchemaVersion);
    EXPECT_EQ(Store.GetMeta("schema", ""), "9");
    // Exactly the fixture's clock in UTC, which shows that the stamp is taken from the replaceable
    // clock.
    EXPECT_EQ(Store.GetMeta("schema_updated", ""), "2025-03-07T14:05:09Z");

    QStringList expectedTables;
    for (const QString& t : DataTables())
        expectedTables << t;
    // The four sync tables are not part of DataTables and are therefore added by hand.
    expectedTables << "sync_flag"
                   << "sync_log"
                   << "sync_outbox"
                   << "sync_row";
    expectedTables.sort();
    EXPECT_EQ(Names(Store, "table"), expectedTables);

    const QStringList expectedIndexes{
        "ix_attachment_owner",    "ix_catalog_item_cat", "ix_counter_vehicle",    "ix_entry_contact",
        "ix_entry_import",        "ix_entry_series",     "ix_entry_vehicle_date", "ix_entry_vehicle_day_kind",
        "ix_farm_move_tank_date", "ix_reminder_vehicle", "ix_service_item_entry", "ix_sync_outbox_row",
        "ix_sync_row_hlc",        "ix_tank_vehicle"};
    EXPECT_EQ(Names(Store, "index"), expectedIndexes);

    QStringList triggers = Names(Store, "trigger");
    // The loop below finds missing triggers, the count finds surplus ones. With three kinds per
    // table, 57 triggers correspond to 19 tables; a further synced table raises the number by
    // three.
    EXPECT_EQ(triggers.size(), 57);
    for (const auto& table : SyncTables())
        for (const char* kind : {"_ins", "_upd", "_del"})
            EXPECT_TRUE(triggers.contains("trg_sync_" + table.Name + kind))
                << table.Name.toStdString() << kind;

    // Totals over all steps, so a step that adds a column to one of these tables has to change the
    // number here.
    EXPECT_EQ(Columns(Store, "vehicle").size(), 84);
    EXPECT_EQ(Columns(Store, "entry").size(), 24);
}

TEST_F(MigrateFixture, LookupIndexComesBackOnACurrentFileWithoutANewVersion) {
    MigrateSchema(Store);
    Store.Exec("DROP INDEX ix_entry_series"); // a file of a program without the indexes
    Store.Exec("DROP INDEX ix_entry_contact");
    Store.Exec("DROP INDEX ix_entry_vehicle_day_kind");
    // A marker that any new stamp would overwrite; it must survive, because restoring an index
    // does not count as a migration.
    Store.SetMeta("schema_updated", "before");
    MigrateSchema(Store);
    for (const char* index : {"ix_entry_series", "ix_entry_contact", "ix_entry_vehicle_day_kind"})
        EXPECT_TRUE(Names(Store, "index").contains(index)) << index;
    EXPECT_EQ(Store.GetMeta("schema", ""), "9");
    EXPECT_EQ(Store.GetMeta("schema_updated", ""), "before");

    // Collects the steps SQLite plans for a query; EXPLAIN QUERY PLAN does not run the query
    // itself. The parameters are set as in normal use.
    const auto plan = [this](const QString& sql, const TKXParams& params) {
        QString steps;
        auto query = Store.NewQuery("EXPLAIN QUERY PLAN " + sql);
        query->SetParams(params);
        for (query->Open(); !query->Eof(); query->Next())
            steps += query->Str("detail") + "\n";
        return steps;
    };
    // The booked-date check of recurring costs searches the index instead of every entry.
    const QString booked =
        plan("SELECT EXISTS (SELECT 1 FROM entry WHERE series_id = :s AND date = :d)", {"s", "2025-01-01"});
    // Covering means that the index holds both columns the condition needs, so the table is not
    // read at all.
    EXPECT_TRUE(booked.contains("USING COVERING INDEX ix_entry_series")) << booked.toStdString();
    // A vehicle's sums by day and kind read the index alone, already in the order of their groups.
    const QString sums = plan("SELECT date, kind, COUNT(*), SUM(CAST(amount AS INTEGER)) FROM entry WHERE "
                              "vehicle_id = :v AND deleted = 0 AND kind IN (1, 2) GROUP BY date, kind",
                              {"v"});
    EXPECT_TRUE(sums.contains("USING COVERING INDEX ix_entry_vehicle_day_kind")) << sums.toStdString();
    // A temporary B-tree would mean that SQLite has to sort the rows for the grouping; its absence
    // shows that the index order is used.
    EXPECT_FALSE(sums.contains("TEMP B-TREE")) << sums.toStdString();
}

TEST_F(MigrateFixture, IntegerColumnsBecomeBigintAndKeep64BitAmounts) {
    MigrateSchema(Store);
    for (const QString& table : DataTables()) {
        SCOPED_TRACE(table.toStdString());
        // The leading space matches the type as it stands after a column name. It must be gone
        // from every data table, including those created by the early steps.
        EXPECT_FALSE(CreateText(Store, table).contains(" INTEGER"));
    }
    EXPECT_TRUE(CreateText(Store, "entry").contains("amount BIGINT NOT NULL DEFAULT 0"));
    // The outbox is exempt: SQLite permits AUTOINCREMENT only on a column declared INTEGER PRIMARY
    // KEY, so BIGINT would be refused here.
    EXPECT_TRUE(CreateText(Store, "sync_outbox").contains("seq INTEGER PRIMARY KEY AUTOINCREMENT"));

    InsertVehicleWithEntry(Store);
    EXPECT_EQ(Store.ScalarInt("SELECT amount FROM entry WHERE id = 'e1'", {}, 0), 3000000000LL);
    // The rebuilt tables keep their references: a missing vehicle is refused.
    EXPECT_THROW(Store.Exec("INSERT INTO entry (id, vehicle_id, kind, date, created_at, updated_at) "
                            "VALUES ('e2', 'nope', 1, '2025-01-02', 'x', 'x')"),
                 EKXDatabase);
    // Foreign keys must be on again after the migration. The default of -1 keeps a missing answer
    // apart from a real 0.
    EXPECT_EQ(Store.ScalarInt("PRAGMA foreign_keys", {}, -1), 1);
}

TEST_F(MigrateFixture, OlderDatabaseRunsOnlyTheMissingSteps) {
    // Stops at version 5, before the outbox exists, so that the rows inserted next are old data
    // which steps 6 to 9 have to carry over.
    MigrateSchemaTo(Store, 5);
    EXPECT_EQ(SchemaVersion(Store), 5);
    EXPECT_FALSE(Store.TableExists("sync_outbox"));
    InsertVehicleWithEntry(Store);
    const QString dump = "SELECT group_concat(id || '/' || name || '/' || created_at, ',') FROM vehicle";
    const QString vehicleBefore = Store.ScalarStr(dump, {}, "");

    // Step 1 creates its tables without IF NOT EXISTS: running it again would fail.
    MigrateSchema(Store);
    EXPECT_EQ(SchemaVersion(Store), 9);
    EXPECT_TRUE(Store.TableExists("sync_outbox"));
    // Finds the old entry by its amount and expects the added columns to be null, so a count of 1
    // proves that the row survived and was not given invented values.
    EXPECT_EQ(Store.ScalarInt("SELECT count(*) FROM entry WHERE ext_hash IS NULL AND ext_data IS NULL "
                              "AND amount = 3000000000",
                              {}, 0),
              1);
    EXPECT_EQ(Store.ScalarStr(dump, {}, ""), vehicleBefore);
    EXPECT_TRUE(Columns(Store, "favorite_station").contains("lat"));
    EXPECT_TRUE(Columns(Store, "attachment").contains("file_version"));
}

TEST_F(MigrateFixture, NewerDatabaseIsRefusedUnchanged) {
    Store.Exec("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)");
    // One above the program's version 9, the smallest value that must be refused.
    Store.SetMeta("schema", "10");
    const QString before = SchemaDump(Store);
    EXPECT_EQ(MessageOf([&] { MigrateSchema(Store); }),
              "Datenbank ist neuer (Schema 10) als das Programm (Schema 9). Bitte die App aktualisieren.");
    // The version check comes before the target is looked at: asking for step 3 gives the same
    // message and does not try to go back.
    EXPECT_EQ(MessageOf([&] { MigrateSchemaTo(Store, 3); }),
              "Datenbank ist neuer (Schema 10) als das Programm (Schema 9). Bitte die App aktualisieren.");
    EXPECT_EQ(Store.GetMeta("schema", ""), "10");
    EXPECT_FALSE(Store.TableExists("meta__new"));
    EXPECT_EQ(SchemaDump(Store), before);
    // The refusal leaves by an exception, and the lock must be released on that way too.
    EXPECT_TRUE(LockIsFree(Store));
}

TEST_F(MigrateFixture, FailingStepKeepsTheLastCompletedVersion) {
    MigrateSchemaTo(Store, 2);
    // The fifth statement of step 3 then meets a column that already exists.
    Store.Exec("ALTER TABLE vehicle ADD COLUMN last_inspection TEXT");
    EXPECT_THROW(MigrateSchema(Store), EKXDatabase);

    // The step fails as a whole: its earlier statements are rolled back as well, so the version
    // stays at 2 and the columns checked below are missing.
    EXPECT_EQ(SchemaVersion(Store), 2);
    const QStringList columns = Columns(Store, "vehicle");
    EXPECT_FALSE(columns.contains("rental_self"));
    EXPECT_FALSE(Columns(Store, "cost_series").contains("note"));
    EXPECT_EQ(Store.ScalarInt("PRAGMA foreign_keys", {}, -1), 1);
    EXPECT_FALSE(Store.InTransaction());
    // No transaction may remain counted as held, otherwise later work on this store would start
    // from a wrong nesting level.
    EXPECT_EQ(Store.TxHeld(), 0);
    EXPECT_TRUE(LockIsFree(Store));
}

TEST_F(MigrateFixture, SecondRunChangesNothing) {
    MigrateSchema(Store);
    const QString schema = SchemaDump(Store);
    const QString stamp = Store.GetMeta("schema_updated", "");
    // Moves the clock to 2026, so a second run that wrote a new stamp would be noticed; with the
    // fixture's clock both stamps would look the same.
    test::TFixedClock later(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    MigrateSchema(Store);
    EXPECT_EQ(SchemaDump(Store), schema);
    EXPECT_EQ(Store.GetMeta("schema_updated", ""), stamp);
}

// Version 0 stands for a database without a usable version: no table, no key, or a text that is
// not a number. It reads as older than step 1 and not as an error.
TEST_F(MigrateFixture, VersionReading) {
    EXPECT_EQ(SchemaVersion(Store), 0); // no meta table
    Store.Exec("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)");
    EXPECT_EQ(SchemaVersion(Store), 0); // no key
    Store.SetMeta("schema", "abc");
    EXPECT_EQ(SchemaVersion(Store), 0);
    Store.SetMeta("schema", "6");
    EXPECT_EQ(SchemaVersion(Store), 6);
}

TEST_F(MigrateFixture, UnknownStepIsRefused) {
    // Valid steps run from 1 to 9, so 0 and 10 lie directly outside each end.
    for (int step : {0, 10, -1}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(MessageOf([&] { RunMigrationStep(Store, step); }),
                  QString("Unbekannte Migration %1").arg(step));
    }
}

TEST(Migrate, DataTablesInCreationOrder) {
    const std::vector<QString> tables = DataTables();
    // Has to be an assertion that stops the test, since the accesses below would be out of range
    // on a shorter list.
    ASSERT_EQ(tables.size(), 22u);
    EXPECT_EQ(tables.front(), "meta");
    EXPECT_EQ(tables[5], "vehicle");
    EXPECT_EQ(tables.back(), "favorite_station");
}
