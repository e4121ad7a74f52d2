/*
 * Checks how local changes are recorded for synchronisation: which tables take part, the triggers
 * that note changed keys in sync_outbox, the stamps that order changes, and the settings carried
 * across a restore. The database tests, except the last, share a fixture with a fresh migrated
 * store, one vehicle and one entry. A change passes the trigger guard, which reads settings and
 * sync_flag at that moment, and appears in the outbox as a table and key. Sync must therefore be
 * switched on before the change a test wants to see recorded.
 */
#include "core/SyncLocal.h"
#include "core/Migrate.h"
#include "core/Store.h"
#include "core/SyncLedger.h"
#include "tests/support/TestSupport.h"

#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

using namespace kx;

namespace {

// The guard shared by the expected trigger texts. It is evaluated when a row changes, so switching
// sync or setting the applying flag takes effect without creating the triggers again.
const QString KCondition = "NOT EXISTS (SELECT 1 FROM sync_flag WHERE key = 'applying') AND EXISTS (SELECT 1 "
                           "FROM settings WHERE key = 'sync.enabled' AND value = '1')";

// The vehicle and its entry are inserted while sync.enabled is not '1', so they leave no outbox
// rows and each test starts from an empty outbox. Migration also installs the triggers that the
// tests rely on.
struct SyncTriggerFixture : ::testing::Test {
    void SetUp() override {
        MigrateSchema(Store);
        Store.Exec("INSERT INTO vehicle (id, vehicle_type_id, name, created_at, updated_at) "
                   "VALUES ('v1', 'vt.car', 'Golf', 'x', 'x')");
        Store.Exec("INSERT INTO entry (id, vehicle_id, kind, date, created_at, updated_at) "
                   "VALUES ('e1', 'v1', 0, '2025-01-01', 'x', 'x')");
    }
    // Stores the value exactly as given, so tests can also try texts that must not count as
    // enabled. OR REPLACE lets one test call it repeatedly for the same key.
    void EnableSync(const char* value) {
        Store.Exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('sync.enabled', :v)", {value});
    }
    // Returns the outbox as "table:id" texts in seq order, repeats included, so one list
    // comparison checks what was recorded, how often and in which order.
    QStringList Outbox() {
        QStringList rows;
        auto query = Store.NewQuery("SELECT tbl || ':' || id FROM sync_outbox ORDER BY seq");
        for (query->Open(); !query->Eof(); query->Next())
            rows << query->Str(0);
        return rows;
    }

    // Must stay declared before Store: members are initialised in declaration order, and the
    // reference is taken from Db.
    test::TTempStore Db;
    TKXStore& Store = Db.Store();
};

} // namespace

TEST(SyncLocal, TableListAndLookup) {
    const auto& tables = SyncTables();
    // Fatal on purpose, because the checks below index into the list up to position 17.
    ASSERT_EQ(tables.size(), size_t(KSyncTableCount));
    // The lookup ignores letter case but does not trim: "VEHICLE" is found at 4, while "vehicle "
    // with a trailing blank gives -1. The local bookkeeping table sync_outbox is not synchronised
    // either.
    struct TCase {
        const char* Name;
        int Index;
    } const cases[] = {{"catalog_item", 0}, {"VEHICLE", 4},     {"Entry_Fuel", 9}, {"favorite_station", 18},
                       {"meta", -1},        {"settings", -1},   {"catalog", -1},   {"", -1},
                       {"vehicle ", -1},    {"sync_outbox", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(SyncTableIndex(c.Name), c.Index);
    }
    // Every data table except the three configuration tables is synchronised.
    QSet<QString> expected;
    for (const QString& t : DataTables())
        expected.insert(t);
    expected -= QSet<QString>{"meta", "settings", "catalog"};
    QSet<QString> synced;
    for (const auto& t : tables)
        synced.insert(t.Name);
    // Comparing sets leaves the order open. The order matters elsewhere, though, and is pinned by
    // the index cases above.
    EXPECT_EQ(synced, expected);
    // These tables have no id column of their own as key; their rows are known by the entry they
    // belong to, and the triggers must write that column into the outbox.
    EXPECT_EQ(tables[9].KeyCol, "entry_id");
    EXPECT_EQ(tables[11].KeyCol, "entry_id");
    // An owner can be a sample record itself or an entry of a sample vehicle, so the condition
    // tests owner_id directly and then through entry.vehicle_id.
    EXPECT_EQ(tables[17].DemoWhere,
              "(owner_id IN (SELECT id FROM temp.sync_demo) OR owner_id IN (SELECT id FROM "
              "entry WHERE vehicle_id IN (SELECT id FROM temp.sync_demo)))");
}

TEST(SyncLocal, TriggerStatementTexts) {
    const std::vector<QString> statements = SyncTriggerStatements();
    // Three statements for each of the 19 synchronised tables, in the order insert, update,
    // delete: table t has its statements at t * 3, t * 3 + 1 and t * 3 + 2.
    ASSERT_EQ(statements.size(), 57u);
    // Built-in catalog items are filtered by an extra condition in front of the shared guard.
    // Insert and update read the NEW row.
    EXPECT_EQ(statements[0],
              "CREATE TRIGGER IF NOT EXISTS trg_sync_catalog_item_ins AFTER INSERT ON catalog_item "
              "WHEN NEW.is_system = 0 AND " +
                  KCondition +
                  " BEGIN INSERT INTO sync_outbox (tbl, id) VALUES ('catalog_item', NEW.id); END");
    // A delete trigger has only the OLD row in SQLite, so both the condition and the recorded key
    // must come from OLD.
    EXPECT_EQ(statements[2],
              "CREATE TRIGGER IF NOT EXISTS trg_sync_catalog_item_del AFTER DELETE ON catalog_item "
              "WHEN OLD.is_system = 0 AND " +
                  KCondition +
                  " BEGIN INSERT INTO sync_outbox (tbl, id) VALUES ('catalog_item', OLD.id); END");
    // Index 13: vehicle is table 4 and its update trigger is the second of three. With no
    // condition of its own the WHEN clause starts with the shared guard.
    EXPECT_EQ(statements[4 * 3 + 1],
              "CREATE TRIGGER IF NOT EXISTS trg_sync_vehicle_upd AFTER UPDATE ON vehicle WHEN " + KCondition +
                  " BEGIN INSERT INTO sync_outbox (tbl, id) VALUES ('vehicle', NEW.id); END");
    // Index 29, the delete trigger of table 9. It records entry_id, the key column of entry_fuel,
    // under the outbox column id.
    EXPECT_EQ(statements[9 * 3 + 2],
              "CREATE TRIGGER IF NOT EXISTS trg_sync_entry_fuel_del AFTER DELETE ON entry_fuel WHEN " +
                  KCondition +
                  " BEGIN INSERT INTO sync_outbox (tbl, id) VALUES ('entry_fuel', OLD.entry_id); END");
    // Index 56, from 18 * 3 + 2: the last table's delete trigger closes the list.
    EXPECT_TRUE(statements.back().startsWith("CREATE TRIGGER IF NOT EXISTS trg_sync_favorite_station_del "));
}

TEST_F(SyncTriggerFixture, NothingIsRecordedUnlessSyncIsEnabled) {
    // The guard compares the text with exactly '1', so neither "true" nor "1 " with its trailing
    // blank switches recording on. The update does hit a row, which means only the guard can keep
    // the outbox empty.
    for (const char* value : {"", "0", "true", "1 "}) {
        SCOPED_TRACE(value);
        EnableSync(value);
        Store.Exec("UPDATE vehicle SET name = name || '!' WHERE id = 'v1'");
    }
    EXPECT_TRUE(Outbox().isEmpty());
}

TEST_F(SyncTriggerFixture, InsertUpdateDeleteEachRecordOneRow) {
    EnableSync("1");
    // Three changes of the same row give three outbox rows; the triggers do not merge them. The
    // entry_fuel rows carry 'e1' because that table is keyed by its entry.
    Store.Exec("INSERT INTO entry_fuel (entry_id, quantity) VALUES ('e1', 40)");
    Store.Exec("UPDATE entry_fuel SET quantity = 41 WHERE entry_id = 'e1'");
    Store.Exec("DELETE FROM entry_fuel WHERE entry_id = 'e1'");
    Store.Exec("INSERT INTO contact (id, name, created_at, updated_at) VALUES ('c1', 'Werkstatt', 'x', 'x')");
    Store.Exec("UPDATE vehicle SET name = 'Polo' WHERE id = 'v1'");
    EXPECT_EQ(Outbox(),
              (QStringList{"entry_fuel:e1", "entry_fuel:e1", "entry_fuel:e1", "contact:c1", "vehicle:v1"}));
}

TEST_F(SyncTriggerFixture, ApplyingReceivedDataIsNotRecorded) {
    // Sync is on, so the applying flag is the sole reason that nothing is recorded.
    EnableSync("1");
    RunInTransaction(Store, [&] {
        // The flag is set and removed inside the transaction that applies the data. A rollback
        // takes it away too, so a failed run does not leave recording switched off.
        Store.Exec("INSERT INTO sync_flag (key, value) VALUES ('applying', '1')");
        Store.Exec("UPDATE vehicle SET name = 'Polo' WHERE id = 'v1'");
        Store.Exec("DELETE FROM sync_flag WHERE key = 'applying'");
    });
    EXPECT_TRUE(Outbox().isEmpty());
}

TEST_F(SyncTriggerFixture, OnlyOwnCatalogItemsAreRecorded) {
    EnableSync("1");
    const char* insert = "INSERT INTO catalog_item (id, catalog, name_de, is_system, created_at, updated_at) "
                         "VALUES (:id, 'energy', 'X', :sys, 'x', 'x')";
    Store.Exec(insert, {"energy.diesel", 1});
    Store.Exec(insert, {"own-1", 0});
    // Without a WHERE clause this and the delete below touch both items. Six changes happen in
    // total, and just the three of own-1 pass the is_system condition.
    Store.Exec("UPDATE catalog_item SET name_de = 'Y'");
    Store.Exec("DELETE FROM catalog_item");
    EXPECT_EQ(Outbox(), (QStringList{"catalog_item:own-1", "catalog_item:own-1", "catalog_item:own-1"}));
}

TEST_F(SyncTriggerFixture, RolledBackChangeLeavesNoOutboxRow) {
    EnableSync("1");
    Store.StartTransaction();
    Store.Exec("UPDATE vehicle SET name = 'Polo' WHERE id = 'v1'");
    // The trigger writes its outbox row in the transaction of the change itself, so the rollback
    // undoes both together.
    Store.Rollback();
    EXPECT_TRUE(Outbox().isEmpty());
}

TEST(SyncLocal, NextHlc) {
    // A stamp is 13 digits of milliseconds, a four-digit counter and the author. A later clock
    // gives its own time with counter 0; otherwise the previous time stays and the counter grows,
    // as with clock 900 after 1000-0005, which gives 1000-0006. A counter of 9999 moves on to the
    // next millisecond with 0000.
    struct TCase {
        const char* Name;
        int64_t Now;
        const char* Previous;
        const char* Expected;
    } const cases[] = {
        {"no previous", 1000, "", "0000000001000-0000-ab"},
        {"clock behind", 900, "0000000001000-0005-cd", "0000000001000-0006-ab"},
        {"same millisecond", 1000, "0000000001000-0005-cd", "0000000001000-0006-ab"},
        {"counter rolls over", 1000, "0000000001000-9999-cd", "0000000001001-0000-ab"},
        {"clock ahead", 2000, "0000000001000-0003-cd", "0000000002000-0000-ab"},
        {"unreadable previous", 1000, "0000-bad", "0000000001000-0000-ab"},
        // Same time and counter but a later author: still later than the previous stamp.
        {"previous from a later device", 1000, "0000000001000-0000-zz", "0000000001000-0001-ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The new stamp carries the caller's device "ab", whoever wrote the previous one.
        const QString next = NextHlc(c.Now, c.Previous, "ab");
        EXPECT_EQ(next, c.Expected);
        // 19 characters are 13 + 1 + 4 + 1, the shortest readable stamp. The empty and the
        // unreadable previous value have no order to keep and are left out. Fixed widths with
        // leading zeros make plain text comparison follow time and counter.
        if (QString(c.Previous).size() >= 19) {
            EXPECT_GT(next, QString(c.Previous));
        }
    }
}

TEST(SyncLocal, ParseHlc) {
    int64_t ms = -1;
    int counter = -1;
    QString device;
    // Fatal, since the fields below are meaningful only after a successful parse. Formatting them
    // again must give the same text, leading zeros of the counter included.
    ASSERT_TRUE(ParseHlc("1741356309000-0042-0123456789abcdef", ms, counter, device));
    EXPECT_EQ(ms, 1741356309000);
    EXPECT_EQ(counter, 42);
    EXPECT_EQ(device, "0123456789abcdef");
    EXPECT_EQ(FormatHlc(ms, counter, device), "1741356309000-0042-0123456789abcdef");
    // The device part may be empty, but the dash before it may not be missing: the same form
    // without it is refused below.
    ASSERT_TRUE(ParseHlc("0000000000001-0000-", ms, counter, device));
    EXPECT_EQ(device, "");
    // The fields sit at fixed positions, so twelve digits followed by a five-digit counter fail
    // although the total length fits. The last case has a minus sign among its 13 characters; each
    // position must be a digit, and text that merely converts to a number is not enough.
    for (const char* bad :
         {"", "0000000001000-0000", "0000000001000_0000-ab", "0000000001000-0000_ab", "000000000100-00000-ab",
          "00000000010x0-0000-ab", "0000000001000-00 1-ab", "-000000001000-0000-ab"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseHlc(bad, ms, counter, device));
    }
}

TEST(SyncLocal, TimeTexts) {
    EXPECT_EQ(IsoToUnixMs("2025-03-07T14:05:09Z"), 1741356309000);
    EXPECT_EQ(IsoToUnixMs("2025-03-07T14:05:09.250Z"), 1741356309250);
    EXPECT_EQ(IsoToUnixMs("2025-03-07T14:05:09"), 1741356309000); // read as UTC
    // Unreadable text gives 0, the same value as the start of 1970, so callers cannot tell the two
    // apart.
    EXPECT_EQ(IsoToUnixMs(""), 0);
    EXPECT_EQ(IsoToUnixMs("gestern"), 0);
    // The clock stays fixed while this object lives. NowUnixMs keeps the 123 milliseconds instead
    // of cutting to whole seconds.
    const test::TFixedClock clock(QDateTime::fromMSecsSinceEpoch(1741356309123, Qt::UTC));
    EXPECT_EQ(NowUnixMs(), 1741356309123);
}

TEST_F(SyncTriggerFixture, SettingsStraightOnTheTable) {
    const test::TFixedClock clock(QDateTime::fromMSecsSinceEpoch(1741356309000, Qt::UTC));
    EXPECT_EQ(GetSyncSetting(Store, "sync.kind", "folder"), "folder");
    // An empty value is stored as a row, yet reading it gives the caller's default, just as if the
    // key were missing.
    SetSyncSetting(Store, "sync.kind", "");
    EXPECT_EQ(GetSyncSetting(Store, "sync.kind", "folder"), "folder");
    SetSyncSetting(Store, "sync.kind", "gdrive");
    EXPECT_EQ(GetSyncSetting(Store, "sync.kind", "folder"), "gdrive");
    // Writing a setting stamps the row from the fixed clock as UTC text in whole seconds.
    EXPECT_EQ(Store.ScalarStr("SELECT updated_at FROM settings WHERE key = 'sync.kind'", {}, ""),
              "2025-03-07T14:05:09Z");
    EXPECT_TRUE(SyncTablesExist(Store));
}

TEST_F(SyncTriggerFixture, DemoFilter) {
    // The list is written untidily: quotes, blanks, an empty piece and a repeated id. The prefixes
    // contact: and farm: are cut off, but "Contact:" with a capital letter is not recognised and
    // stays part of its id.
    Store.Exec("INSERT INTO settings (key, value) VALUES ('demo_ids', :v)",
               {"\"v1\", contact:c1 ,farm:f1,, Contact:c2,v1"});
    // The result counts the five non-empty pieces. The table holds four ids, because v1 occurs
    // twice.
    EXPECT_EQ(FillSyncDemo(Store), 5);
    QStringList ids;
    auto query = Store.NewQuery("SELECT id FROM temp.sync_demo ORDER BY id");
    for (query->Open(); !query->Eof(); query->Next())
        ids << query->Str(0);
    // Binary text order puts the capital "C" before the small letters.
    EXPECT_EQ(ids, (QStringList{"Contact:c2", "c1", "f1", "v1"}));
    Store.Exec("UPDATE settings SET value = 'v2' WHERE key = 'demo_ids'");
    // Filling again replaces the earlier ids; they do not pile up from call to call.
    EXPECT_EQ(FillSyncDemo(Store), 1);
    EXPECT_EQ(Store.ScalarStr("SELECT group_concat(id) FROM temp.sync_demo", {}, ""), "v2");
    // The table's demo condition selects the sample rows through it.
    EXPECT_EQ(Store.ScalarInt("SELECT count(*) FROM entry WHERE " + SyncTables()[8].DemoWhere, {}, -1), 0);
    Store.Exec("UPDATE settings SET value = 'v1' WHERE key = 'demo_ids'");
    FillSyncDemo(Store);
    EXPECT_EQ(Store.ScalarInt("SELECT count(*) FROM entry WHERE " + SyncTables()[8].DemoWhere, {}, -1), 1);
}

TEST_F(SyncTriggerFixture, EnqueueAllRowsRecordsEveryRowButBuiltInItems) {
    // Sync is off in this test, so the triggers record none of these inserts and what the outbox
    // holds at the end comes from EnqueueAllRows.
    Store.Exec("INSERT INTO entry_fuel (entry_id, quantity) VALUES ('e1', 40)");
    const char* item = "INSERT INTO catalog_item (id, catalog, name_de, is_system, created_at, updated_at) "
                       "VALUES (:id, 'energy', 'X', :sys, 'x', 'x')";
    Store.Exec(item, {"energy.diesel", 1});
    Store.Exec(item, {"own-1", 0});
    RunInTransaction(Store, [&] { EnqueueAllRows(Store); });
    // The rows follow the order of SyncTables, which puts vehicle at 4 before entry, and entry
    // before entry_fuel at 9.
    EXPECT_EQ(Outbox(), (QStringList{"catalog_item:own-1", "vehicle:v1", "entry:e1", "entry_fuel:e1"}));
}

// A database of a version that kept no highest stamp exports it from its rows: the stamps this device
// gave, never another's, and never below what the settings say.
TEST_F(SyncTriggerFixture, TheHighestOwnStampGoesWithTheExport) {
    SetSyncSetting(Store, "sync.device_id", "me");
    // The highest stamp in the table belongs to another device and must be passed over. Of the two
    // given by "me", the one starting with 17 beats the one starting with 16.
    Store.Exec(
        "INSERT INTO sync_row (tbl, id, hlc, device) VALUES ('contact', 'a', '1700000000000-0003-me', 'me'), "
        "('contact', 'b', '1800000000000-0000-other', 'other'), ('contact', 'c', '1600000000000-0000-me', "
        "'me')");
    const auto highest = [this] {
        for (const auto& [key, value] : ExportSyncSettings(Store))
            if (key == "sync.hlc_last")
                return value;
        return QString("<none>");
    };
    EXPECT_EQ(highest(), "1700000000000-0003-me");
    // Now the setting is later than the best stamp found in the rows, and the later of the two is
    // exported.
    SetSyncSetting(Store, "sync.hlc_last", "1750000000000-0000-me");
    EXPECT_EQ(highest(), "1750000000000-0000-me");
}

TEST_F(SyncTriggerFixture, SettingsSurviveARestore) {
    for (const auto& [key, value] : std::vector<std::pair<QString, QString>>{{"sync.enabled", "1"},
                                                                             {"sync.code", "KXS-X"},
                                                                             {"sync.read.abc", "17"},
                                                                             {"sync.missing.abc", "5"},
                                                                             {"sync.first.abc", "4"},
                                                                             {"sync.kind", "folder"},
                                                                             {"sync.initialized", "1"},
                                                                             {"sync.hlc_last", "H"},
                                                                             {"language", "de"}})
        SetSyncSetting(Store, key, value);
    const TKXSyncSettings exported = ExportSyncSettings(Store);
    // Nine settings go in and five come out. The read, missing and first marks, which are tied to
    // single devices, and the language stay behind.
    EXPECT_EQ(exported.size(), 5u);
    EXPECT_EQ(
        std::count(exported.begin(), exported.end(), std::pair<QString, QString>("sync.kind", "folder")), 1);

    // The restored database carries another device's state.
    Store.Exec("DELETE FROM settings WHERE key LIKE 'sync.%'");
    SetSyncSetting(Store, "sync.read.xyz", "3");
    SetSyncSetting(Store, "sync.missing.xyz", "2");
    SetSyncSetting(Store, "sync.first.xyz", "1");
    SetSyncSetting(Store, "sync.kind", "dropbox");
    SetSyncSetting(Store, "sync.initialized", "1");
    // Stands for a change that had not been sent when the backup was made.
    Store.Exec("INSERT INTO sync_outbox (tbl, id) VALUES ('vehicle', 'v1')");
    Store.Exec("INSERT INTO sync_flag (key, value) VALUES ('applying', '1')");
    // No trigger records this contact, as the applying flag is set and sync.enabled was deleted.
    // Its outbox row checked below can only come from the reset.
    Store.Exec("INSERT INTO contact (id, name, created_at, updated_at) VALUES ('k1', 'Huber', 'x', 'x')");
    ResetSyncAfterRestore(Store, exported);
    EXPECT_EQ(GetSyncSetting(Store, "sync.kind"), "folder");
    EXPECT_EQ(GetSyncSetting(Store, "sync.code"), "KXS-X");
    EXPECT_EQ(GetSyncSetting(Store, "sync.initialized"), "1");
    // The backup's unsent change stays a change, stamped above every stamp given before; every row is
    // put out again as the version it is.
    EXPECT_EQ(GetSyncSetting(Store, "sync.hlc_floor"), "H");
    // The unsent change keeps its place, and the rows announced again are queued behind it. The
    // setting holds that range: with kept at 1 and the last seq at 4 it would read "2-4".
    const int64_t kept = Store.ScalarInt("SELECT seq FROM sync_outbox WHERE id = 'v1'", {}, -1);
    const int64_t last = Store.ScalarInt("SELECT MAX(seq) FROM sync_outbox", {}, -1);
    EXPECT_EQ(GetSyncSetting(Store, "sync.reannounce"), QString("%1-%2").arg(kept + 1).arg(last));
    EXPECT_EQ(Store.ScalarInt("SELECT count(*) FROM sync_outbox WHERE id = 'k1' AND seq > :p0", {kept}, -1),
              1);
    // Read straight from the table, because GetSyncSetting treats an empty value like a missing
    // one and here the row must exist and be empty.
    EXPECT_EQ(Store.ScalarStr("SELECT value FROM settings WHERE key = 'sync.seq_checked'", {}, "absent"), "");
    EXPECT_EQ(GetSyncSetting(Store, "sync.reread_own"), "1");
    EXPECT_EQ(Store.ScalarInt("SELECT count(*) FROM settings WHERE key LIKE 'sync.read.%' OR key LIKE "
                              "'sync.missing.%' OR key LIKE 'sync.first.%'",
                              {}, -1),
              0);
    // The applying flag came along with the backup. If it stayed, the trigger guard would block
    // recording from then on.
    EXPECT_EQ(Store.ScalarInt("SELECT count(*) FROM sync_flag", {}, -1), 0);
    EXPECT_EQ(GetSyncSetting(Store, "language"), "de");

    // Without a code nothing is read again.
    ResetSyncAfterRestore(Store, {{"sync.enabled", "1"}});
    EXPECT_EQ(GetSyncSetting(Store, "sync.reread_own", "absent"), "absent");
}

// A backup taken before its device began sending in the space (a new code set, no run since) holds
// changes that went into no outbox: after the restore it starts the space again, every row a new
// version, and announces nothing under the stamps it kept; and it reads back only what it sent after
// the backup was taken (its own mark then, less what it awaited of its own).
TEST_F(SyncTriggerFixture, ARestoreStartsTheSpaceAgainFromABackupThatHadNotBegunThere) {
    SetSyncSetting(Store, "sync.device_id", "me");
    SetSyncSetting(Store, "sync.code", "KXS-X");
    SetSyncSetting(Store, "sync.initialized", "1");
    // Taken while initialized is "1"; the backup below says "0". That difference is what the test
    // turns on.
    const TKXSyncSettings exported = ExportSyncSettings(Store);

    Store.Exec("DELETE FROM settings WHERE key LIKE 'sync.%'");
    SetSyncSetting(Store, "sync.device_id", "me");
    SetSyncSetting(Store, "sync.initialized", "0");
    SetSyncSetting(Store, "sync.read.me", "7");
    SetSyncSetting(Store, "sync.missing.me", "3");
    ResetSyncAfterRestore(Store, exported);
    // The backup's own "0" wins over the exported "1", whereas the test before had "1" on both
    // sides.
    EXPECT_EQ(GetSyncSetting(Store, "sync.initialized"), "0");
    EXPECT_EQ(GetSyncSetting(Store, "sync.reannounce"), "");
    // The backup's read and missing marks for this device, 7 and 3, move to the two restored_own
    // settings.
    EXPECT_EQ(GetSyncSetting(Store, "sync.restored_own"), "7");
    EXPECT_EQ(GetSyncSetting(Store, "sync.restored_own_lacks"), "3");
}

// The restored receipts are the versions the restored marks name, without what is known of the files
// (they are written anew); a mark of the earlier form names the first version while its row kept the
// updated_at it names, else only its bytes; a row sync knows and no mark names gets the row's version.
TEST_F(SyncTriggerFixture, RestoredReceiptsAreTheVersionsTheirMarksOrRowsName) {
    // In the longer mark the hash is the sixth word and the version the last. In the earlier form
    // the hash is third and an updated_at follows: "U" equals the value written to every row here
    // and gives the first version "", while "T" differs and gives "?".
    const struct {
        const char* Id;
        const char* Version; // the row's file_version
        bool Known;          // in sync_row
        bool Deleted;
        const char* Mark; // the restored sync_flag value; null: none
        std::optional<TKXReceiptMark> After;
    } rows[] = {
        {"kept", "v-b", true, false, "v2 10 20 30 40 hb v-a", TKXReceiptMark{"v-a", -1, 0, 0, 0, "hb", {}}},
        {"earlier form, row unchanged", nullptr, true, false, "10 20 hc U",
         TKXReceiptMark{"", -1, 0, 0, 0, "hc", {}}},
        {"earlier form, row changed", nullptr, true, false, "10 20 hd T",
         TKXReceiptMark{"?", -1, 0, 0, 0, "hd", {}}},
        {"no mark, first version", nullptr, true, false, nullptr, TKXReceiptMark{"", -1, 0, 0, 0, "", {}}},
        {"no mark, a later version", "v-e", true, false, nullptr, TKXReceiptMark{"v-e", -1, 0, 0, 0, "", {}}},
        {"never synced", nullptr, false, false, nullptr, std::nullopt},
        {"deleted", nullptr, true, true, "v2 10 20 30 40 hf v-f", std::nullopt},
    };
    for (const auto& row : rows) {
        // A null version is bound as SQL NULL and not as empty text; that is how a row with its
        // first version looks.
        Store.Exec(
            "INSERT INTO attachment (id, owner_type, owner_id, file_name, created_at, updated_at, deleted, "
            "file_version) VALUES (:p0, 0, 'v1', 'r.pdf', 'U', 'U', :p1, :p2)",
            {row.Id, row.Deleted, row.Version ? TKXValue(row.Version) : TKXValue(nullptr)});
        if (row.Known)
            Store.Exec("INSERT INTO sync_row (tbl, id, hlc, device) VALUES ('attachment', :p0, 'h', 'd')",
                       {row.Id});
        if (row.Mark)
            Store.Exec("INSERT INTO sync_flag (key, value) VALUES (:p0, :p1)",
                       {QString("receipt.") + row.Id, row.Mark});
    }
    // A flag that is no receipt mark, to show that the reset removes it while the marks stay.
    Store.Exec("INSERT INTO sync_flag (key, value) VALUES ('applying', '1')");
    ResetSyncAfterRestore(Store, {});

    const std::map<QString, TKXReceiptMark> marks = TKXSyncLedger(Store).ReceiptMarks();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Id);
        const auto mark = marks.find(row.Id);
        // Presence is compared first and fatally, since the lines after it read through the
        // iterator. Never-synced and deleted rows must have no mark at all.
        ASSERT_EQ(mark != marks.end(), row.After.has_value());
        if (!row.After)
            continue;
        EXPECT_EQ(mark->second.Version, row.After->Version);
        // -1 means that no file size is known; the figures 10 to 40 of the old marks are dropped.
        EXPECT_EQ(mark->second.Size, -1);
        EXPECT_EQ(mark->second.Hash, row.After->Hash);
    }
    EXPECT_EQ(Store.ScalarInt("SELECT count(*) FROM sync_flag WHERE key NOT LIKE 'receipt.%'", {}, -1), 0);
}

TEST(SyncLocal, NothingToExportOrResetWithoutTables) {
    // This store is never opened, and the next one is opened without a schema. Export must give an
    // empty result for both, and the reset must not create a settings table on its way.
    TKXStore closed("/nonexistent/never-opened.db");
    EXPECT_TRUE(ExportSyncSettings(closed).empty());
    test::TTempStore bare;
    EXPECT_TRUE(ExportSyncSettings(bare.Store()).empty());
    ResetSyncAfterRestore(bare.Store(), {{"sync.enabled", "1"}});
    EXPECT_FALSE(bare.Store().TableExists("settings"));
}
