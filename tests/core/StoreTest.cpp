#include "core/Store.h"
#include "core/Clock.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kx;
using namespace std::chrono_literals;

namespace {

// Runs a statement of the store on another thread; answers whether it got through within the wait.
// A thread that does not get through in time is still waited for by the future's destructor, so the
// caller must free the lock before the result goes out of scope.
std::future<int64_t> ReadOnOtherThread(TKXStore& store) {
    return std::async(std::launch::async,
                      [&store] { return store.ScalarInt("SELECT count(*) FROM t", {}, -1); });
}

bool Finishes(std::future<int64_t>& reader, std::chrono::milliseconds wait = 5s) {
    return reader.wait_for(wait) == std::future_status::ready;
}

bool Blocked(std::future<int64_t>& reader) {
    return reader.wait_for(150ms) == std::future_status::timeout;
}

// Writes a file with the bare engine and no key: a plain SQLite database.
void WritePlainDatabase(const QString& fileName) {
    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(fileName).constData(), &conn), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(conn, "CREATE TABLE t (a INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(conn);
}

const QString KDefaultPassphrase =
    QString::fromUtf8("Quenlorpexfadt \u00B7 Tovrimal \u00B7 1987 \u00B7 BLF-448 \u00B7 d3f0c8e2a6");

} // namespace

TEST(Store, UsesSqlCipher) {
    test::TTempStore db;
    EXPECT_TRUE(db.Store().ScalarStr("PRAGMA cipher_version", {}, "").startsWith("4.14"));
}

TEST(Store, EncryptedFileShowsNoSchemaAndReopens) {
    test::TTempStore db;
    db.Store().Exec("CREATE TABLE t (a BIGINT)");
    db.Store().Exec("INSERT INTO t VALUES (:a)", {42});
    db.Store().Close();
    EXPECT_FALSE(IsPlainDatabaseFile(db.Store().FileName()));
    ASSERT_TRUE(db.Store().Open());
    EXPECT_EQ(db.Store().ScalarInt("SELECT a FROM t", {}, 0), 42);
}

TEST(Store, KeyIsTheRawSha256OfTheDefaultPassphrase) {
    ASSERT_EQ(KDefaultPassphrase.size(), 55);
    test::TTempStore db;
    db.Store().Exec("CREATE TABLE t (a BIGINT)");
    db.Store().Close();

    const QByteArray hex =
        QCryptographicHash::hash(KDefaultPassphrase.toUtf8(), QCryptographicHash::Sha256).toHex();
    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db.Store().FileName()).constData(), &conn), SQLITE_OK);
    const QByteArray pragma = "PRAGMA key = \"x'" + hex + "'\"";
    EXPECT_EQ(sqlite3_exec(conn, pragma.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(conn, "SELECT count(*) FROM t", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(conn);
    sqlite3_close(conn);
}

TEST(Store, PlainFileOrWrongKeyFailsToOpenWithMessage) {
    test::TTempDir dir;
    const QString plain = dir.File("plain.db");
    WritePlainDatabase(plain);
    ASSERT_TRUE(IsPlainDatabaseFile(plain));
    {
        TKXStore store(plain);
        EXPECT_FALSE(store.Open());
        EXPECT_FALSE(store.LastError().isEmpty());
        EXPECT_FALSE(store.IsOpen());
    }

    const QString encrypted = dir.File("enc.db");
    {
        TKXStore store(encrypted);
        ASSERT_TRUE(store.Open());
        store.Exec("CREATE TABLE t (a BIGINT)");
    }
    {
        test::TEnvGuard other("KARVEX_DB_PASSPHRASE", "another passphrase");
        TKXStore store(encrypted);
        EXPECT_FALSE(store.Open());
        EXPECT_FALSE(store.LastError().isEmpty());
        try {
            store.Exec("SELECT 1");
            FAIL() << "a store that failed to open ran a statement";
        } catch (const EKXStore& e) {
            EXPECT_EQ(e.Message(), "Datenbank nicht geöffnet: " + store.LastError());
        }
    }
    TKXStore store(encrypted);
    EXPECT_TRUE(store.Open()) << store.LastError().toStdString();
}

TEST(Store, PassphraseSettingComesFromTheConfigFile) {
    test::TTempDir dir;
    const QString file = dir.File("enc.db");
    {
        TKXStore store(file);
        ASSERT_TRUE(store.Open());
        store.Exec("CREATE TABLE t (a BIGINT)");
    }
    test::TEnvGuard config("XDG_CONFIG_HOME", QFile::encodeName(dir.Path()));
    QDir().mkpath(dir.File("Velteric"));
    QFile conf(dir.File("Velteric/Karvex.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("[database]\npassphrase=some other secret\n");
    conf.close();

    TKXStore store(file);
    EXPECT_FALSE(store.Open());
    EXPECT_FALSE(store.LastError().contains("some other secret"));
    ASSERT_TRUE(conf.remove());
    EXPECT_TRUE(store.Open());
}

namespace {

// Writes the configuration file under dir (taken as XDG_CONFIG_HOME) with the given bytes.
void WriteConfig(const test::TTempDir& dir, const QByteArray& bytes) {
    QDir().mkpath(dir.File("Velteric"));
    QFile conf(dir.File("Velteric/Karvex.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write(bytes);
}

// Opens the file with the bare engine and the given key; answers whether it reads.
bool OpensWithKey(const QString& fileName, const QByteArray& key) {
    sqlite3* conn = nullptr;
    sqlite3_open(QFile::encodeName(fileName).constData(), &conn);
    const QByteArray pragma = "PRAGMA key = '" + QByteArray(key).replace("'", "''") + "'";
    sqlite3_exec(conn, pragma.constData(), nullptr, nullptr, nullptr);
    const bool reads =
        sqlite3_exec(conn, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(conn);
    return reads;
}

QByteArray RawKeyOf(const QByteArray& passphrase) {
    return "x'" + QCryptographicHash::hash(passphrase, QCryptographicHash::Sha256).toHex() + "'";
}

QByteArray FileBytes(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void FlipByte(const QString& fileName, qint64 offset) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    char c = 0;
    ASSERT_TRUE(file.getChar(&c));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_TRUE(file.putChar(static_cast<char>(c ^ 0x5A)));
}

// A store file of about 40 pages.
void WriteSomePages(const QString& fileName) {
    TKXStore store(fileName);
    ASSERT_TRUE(store.Open()) << store.LastError().toStdString();
    store.Exec("CREATE TABLE t (a TEXT)");
    store.Exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
               "INSERT INTO t SELECT hex(randomblob(40)) FROM n");
}

const QString KWrongKeyText =
    QString::fromUtf8("Der eingestellte Schlüssel öffnet die Datenbank nicht (eine andere Passphrase?).");
const QString KDamagedText = QString::fromUtf8("Die Datenbankdatei ist beschädigt.");

} // namespace

// A passphrase is taken as written: a comma in the configuration file is part of it.
TEST(Store, PassphraseWithACommaIsReadAsWritten) {
    test::TTempDir dir;
    test::TEnvGuard config("XDG_CONFIG_HOME", QFile::encodeName(dir.Path()));
    const QString file = dir.File("enc.db");
    for (const char* written : {"passphrase=a, b,c\n", "passphrase = \"a, b,c\"\r\n"}) {
        SCOPED_TRACE(written);
        QFile::remove(file);
        WriteConfig(dir, QByteArray("[general]\nx=1\n[database]\n") + written);
        {
            TKXStore store(file);
            ASSERT_TRUE(store.Open()) << store.LastError().toStdString();
            store.Exec("CREATE TABLE t (a BIGINT)");
        }
        EXPECT_TRUE(OpensWithKey(file, "a, b,c"));
        EXPECT_FALSE(OpensWithKey(file, RawKeyOf(KDefaultPassphrase.toUtf8())))
            << "the built-in passphrase must not be used behind the user's back";
    }
}

// A setting that is there but empty or unreadable stops the open with a message and never falls back
// to the built-in passphrase (and so never creates a file under it).
TEST(Store, EmptyOrUnreadablePassphraseSettingStopsTheOpen) {
    struct TCase {
        const char* Name;
        bool EmptyEnv;
        QByteArray Config; // empty: no file
        const char* Message;
    } const cases[] = {
        {"empty environment variable",
         true,
         {},
         "Die Umgebungsvariable KARVEX_DB_PASSPHRASE ist gesetzt, aber leer. Ohne Passphrase wird die "
         "Datenbank nicht geöffnet."},
        {"empty value", false, "[database]\npassphrase=\n",
         "Die Passphrase in der Konfigurationsdatei ist leer. Ohne Passphrase wird die Datenbank nicht "
         "geöffnet."},
        {"empty quotes", false, "[database]\npassphrase=\"\"\n",
         "Die Passphrase in der Konfigurationsdatei ist leer. Ohne Passphrase wird die Datenbank nicht "
         "geöffnet."},
        {"not UTF-8", false, "[database]\npassphrase=geheim\xff\xfe\n",
         "Die Konfigurationsdatei mit der Passphrase ist nicht lesbar."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TTempDir dir;
        test::TEnvGuard config("XDG_CONFIG_HOME", QFile::encodeName(dir.Path()));
        std::optional<test::TEnvGuard> env;
        if (c.EmptyEnv)
            env.emplace("KARVEX_DB_PASSPHRASE", QByteArray());
        if (!c.Config.isEmpty())
            WriteConfig(dir, c.Config);
        TKXStore store(dir.File("data/karvex.db"));
        EXPECT_FALSE(store.Open());
        EXPECT_EQ(store.LastError(), QString::fromUtf8(c.Message));
        EXPECT_FALSE(QFile::exists(dir.File("data/karvex.db")));
    }
    test::TTempDir dir;
    test::TEnvGuard config("XDG_CONFIG_HOME", QFile::encodeName(dir.Path()));
    QDir().mkpath(dir.File("Velteric/Karvex.conf")); // a folder where the file belongs: unreadable
    TKXStore store(dir.File("karvex.db"));
    EXPECT_FALSE(store.Open());
    EXPECT_EQ(store.LastError(), "Die Konfigurationsdatei mit der Passphrase ist nicht lesbar.");
}

// A passphrase the user sets goes through SQLCipher's salted key derivation; a file written earlier
// under the raw form of the same passphrase still opens.
TEST(Store, UserPassphraseIsDerivedAndTheEarlierRawFormStillOpens) {
    test::TTempDir dir;
    test::TEnvGuard passphrase("KARVEX_DB_PASSPHRASE", "mein geheimes Wort");
    const QString derived = dir.File("derived.db");
    {
        TKXStore store(derived);
        ASSERT_TRUE(store.Open());
        store.Exec("CREATE TABLE t (a BIGINT)");
    }
    EXPECT_TRUE(OpensWithKey(derived, "mein geheimes Wort"));
    EXPECT_FALSE(OpensWithKey(derived, RawKeyOf("mein geheimes Wort")));

    const QString raw = dir.File("raw.db");
    {
        sqlite3* conn = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(raw).constData(), &conn), SQLITE_OK);
        const QByteArray pragma = "PRAGMA key = \"" + RawKeyOf("mein geheimes Wort") + "\"";
        ASSERT_EQ(sqlite3_exec(conn, pragma.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(conn, "CREATE TABLE t (a BIGINT); INSERT INTO t VALUES (7)", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(conn);
    }
    TKXStore store(raw);
    ASSERT_TRUE(store.Open()) << store.LastError().toStdString();
    EXPECT_EQ(store.ScalarInt("SELECT a FROM t", {}, 0), 7);
}

TEST(Store, NewFileAndFolderAreTheOwnersOnly) {
    test::TTempDir dir;
    TKXStore store(dir.File("neu/tief/karvex.db"));
    ASSERT_TRUE(store.Open());
    store.Exec("CREATE TABLE t (a BIGINT)");
    const auto mode = [&dir](const char* name) {
        struct stat info {};
        return ::stat(QFile::encodeName(dir.File(name)).constData(), &info) == 0 ? info.st_mode & 0777 : 0u;
    };
    EXPECT_EQ(mode("neu/tief/karvex.db"), 0600u);
    EXPECT_EQ(mode("neu/tief"), 0700u);
    EXPECT_EQ(mode("neu"), 0700u);
}

// A wrong key and a damaged file are told apart; a damaged file is refused before anything is written.
TEST(Store, WrongKeyAndDamagedFileAreToldApart) {
    struct TCase {
        const char* Name;
        qint64 FlipAt; // -1: none
        const char* OtherPassphrase;
        QString Message;
    } const cases[] = {
        {"another passphrase", -1, "eine andere Passphrase", KWrongKeyText},
        {"first page damaged", 2000, nullptr, KDamagedText},
        {"later page damaged", 4096 * 4 + 1000, nullptr, KDamagedText},
        {"file cut short", -2, nullptr, KDamagedText},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TTempDir dir;
        const QString file = dir.File("karvex.db");
        WriteSomePages(file);
        if (c.FlipAt >= 0)
            FlipByte(file, c.FlipAt);
        if (c.FlipAt == -2)
            QFile::resize(file, QFileInfo(file).size() - 100);
        const QByteArray before = FileBytes(file);
        std::optional<test::TEnvGuard> env;
        if (c.OtherPassphrase)
            env.emplace("KARVEX_DB_PASSPHRASE", c.OtherPassphrase);
        TKXStore store(file);
        EXPECT_FALSE(store.Open());
        EXPECT_EQ(store.LastError(), c.Message);
        EXPECT_EQ(FileBytes(file), before) << "nothing is written to the file";
    }
}

TEST(Store, OpenCreatesMissingFolderAndSecondOpenKeepsLastError) {
    test::TTempDir dir;
    TKXStore store(dir.File("a/b/karvex.db"));
    ASSERT_TRUE(store.Open());
    EXPECT_TRUE(QFile::exists(dir.File("a/b/karvex.db")));
    EXPECT_TRUE(store.Open());
    EXPECT_TRUE(store.LastError().isEmpty());
}

TEST(Store, ClosedStoreRaisesExactMessage) {
    test::TTempDir dir;
    TKXStore store(dir.File("karvex.db"));
    const auto expectClosed = [](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const EKXStore& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8("Datenbank nicht geöffnet: "));
        }
    };
    expectClosed([&] { store.Exec("SELECT 1"); });
    expectClosed([&] { store.NewQuery("SELECT 1"); });
    expectClosed([&] { store.ScalarInt("SELECT 1", {}, 0); });
    expectClosed([&] { store.StartTransaction(); });
    expectClosed([&] { store.GetMeta("schema", "0"); });
    // A failed StartTransaction gives its lock entry back.
    auto locker = std::async(std::launch::async, [&] {
        store.Lock();
        store.Unlock();
    });
    ASSERT_EQ(locker.wait_for(5s), std::future_status::ready);
}

TEST(Store, ScalarsAndMetaFallBackToTheDefault) {
    test::TTempStore db;
    TKXStore& store = db.Store();
    const TKXStore& reader = store;                // reading needs no writable store
    EXPECT_EQ(reader.GetMeta("schema", "0"), "0"); // no meta table yet
    EXPECT_FALSE(reader.TableExists("meta"));
    store.Exec("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)");
    EXPECT_EQ(store.ScalarInt("SELECT value FROM meta WHERE key = :k", {"x"}, 7), 7);
    store.Exec("INSERT INTO meta VALUES ('x', NULL)");
    EXPECT_EQ(store.ScalarInt("SELECT value FROM meta WHERE key = :k", {"x"}, 7), 7);
    EXPECT_EQ(store.GetMeta("x", "d"), "d");
    store.SetMeta("x", "5");
    EXPECT_EQ(store.GetMeta("x", "d"), "5");
    EXPECT_EQ(reader.ScalarStr("SELECT value FROM meta WHERE key = :k", {"x"}, ""), "5");
    EXPECT_TRUE(reader.TableExists("meta"));
    EXPECT_FALSE(reader.InTransaction());
}

TEST(Store, ParametersAreBoundByPositionNeverPasted) {
    test::TTempStore db;
    TKXStore& store = db.Store();
    store.Exec("CREATE TABLE t (s TEXT, n BIGINT, d REAL, m BIGINT, z TEXT)");
    const QString hostile = "x'); DROP TABLE t; --";
    store.Exec("INSERT INTO t VALUES (:s, :n, :d, :m, :z)",
               {hostile, int64_t{1} << 40, 2.5, Currency::FromRaw(3000000000LL), nullptr});
    auto query = store.NewQuery("SELECT s, n, d, m, z FROM t");
    query->Open();
    ASSERT_FALSE(query->Eof());
    EXPECT_EQ(query->Str("s"), hostile);
    EXPECT_EQ(query->Int("n"), int64_t{1} << 40);
    EXPECT_DOUBLE_EQ(query->Dbl("d"), 2.5);
    EXPECT_EQ(query->Money("m").Raw(), 3000000000LL);
    EXPECT_TRUE(query->IsNull("z"));
    EXPECT_THROW(query->Str("nope"), EKXStore);
}

TEST(Store, FailingStatementAndRollbackLeaveDataAndFreeTheLock) {
    test::TTempStore db;
    TKXStore& store = db.Store();
    store.Exec("CREATE TABLE t (a BIGINT PRIMARY KEY)");
    store.Exec("INSERT INTO t VALUES (1)");

    store.StartTransaction();
    store.Exec("INSERT INTO t VALUES (2)");
    auto reader = ReadOnOtherThread(store);
    EXPECT_TRUE(Blocked(reader)) << "another thread got in during a transaction";
    EXPECT_THROW(store.Exec("INSERT INTO t VALUES (1)"), EKXDatabase);
    store.Rollback();

    EXPECT_EQ(store.TxHeld(), 0);
    ASSERT_TRUE(Finishes(reader));
    EXPECT_EQ(reader.get(), 1);
    EXPECT_FALSE(store.InTransaction());
}

TEST(Store, RunInTransactionRollsBackOnException) {
    test::TTempStore db;
    TKXStore& store = db.Store();
    store.Exec("CREATE TABLE t (a BIGINT)");
    EXPECT_THROW(RunInTransaction(store,
                                  [&] {
                                      store.Exec("INSERT INTO t VALUES (1)");
                                      throw EKXStore("abort");
                                  }),
                 EKXStore);
    EXPECT_EQ(store.ScalarInt("SELECT count(*) FROM t", {}, -1), 0);
    auto reader = ReadOnOtherThread(store);
    ASSERT_TRUE(Finishes(reader));
}

TEST(Store, JoinOrRunInTransactionJoinsTheCallersOrRunsItsOwn) {
    test::TTempStore db;
    TKXStore& store = db.Store();
    store.Exec("CREATE TABLE t (a BIGINT)");
    const auto count = [&] { return store.ScalarInt("SELECT count(*) FROM t", {}, -1); };

    // Its own: committed after the body, rolled back when the body throws.
    JoinOrRunInTransaction(store, [&] { store.Exec("INSERT INTO t VALUES (1)"); });
    EXPECT_FALSE(store.InTransaction());
    EXPECT_EQ(count(), 1);
    EXPECT_THROW(JoinOrRunInTransaction(store,
                                        [&] {
                                            store.Exec("INSERT INTO t VALUES (2)");
                                            throw EKXStore(QStringLiteral("abort"));
                                        }),
                 EKXStore);
    EXPECT_EQ(count(), 1);

    // The caller's: the body neither commits nor ends it; the caller's rollback takes the rows back.
    store.StartTransaction();
    JoinOrRunInTransaction(store, [&] { store.Exec("INSERT INTO t VALUES (3)"); });
    EXPECT_TRUE(store.InTransaction());
    EXPECT_EQ(store.TxHeld(), 1);
    store.Rollback();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(store.TxHeld(), 0);
    auto reader = ReadOnOtherThread(store);
    ASSERT_TRUE(Finishes(reader));
}

TEST(Store, FailingCommitRollsBackAndFreesTheLock) {
    test::TTempStore db;
    TKXStore& store = db.Store();
    store.Exec("CREATE TABLE p (id TEXT PRIMARY KEY)");
    // A deferred foreign key is checked only at COMMIT, so the commit itself fails.
    store.Exec("CREATE TABLE t (a BIGINT, p TEXT REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED)");

    store.StartTransaction();
    store.Exec("INSERT INTO t VALUES (1, 'missing')");
    try {
        store.Commit();
        FAIL() << "commit of a dangling reference succeeded";
    } catch (const EKXDatabase& e) {
        EXPECT_EQ(e.Code(), SQLITE_CONSTRAINT_FOREIGNKEY);
    }
    EXPECT_EQ(store.TxHeld(), 0);
    EXPECT_FALSE(store.InTransaction());
    auto reader = ReadOnOtherThread(store);
    ASSERT_TRUE(Finishes(reader));
    EXPECT_EQ(reader.get(), 0);
}

TEST(Store, OpenQueryHoldsExactlyOneLockEntry) {
    test::TTempStore db;
    TKXStore& store = db.Store();
    store.Exec("CREATE TABLE t (a BIGINT)");
    store.Exec("INSERT INTO t VALUES (1), (2)");

    auto query = store.NewQuery("SELECT a FROM t ORDER BY a");
    auto idle = ReadOnOtherThread(store);
    ASSERT_TRUE(Finishes(idle)) << "a closed query holds the lock";

    for (int i = 0; i < 3; ++i) // reopening does not stack lock entries
        query->Open();
    EXPECT_TRUE(query->Active());
    auto reader = ReadOnOtherThread(store);
    EXPECT_TRUE(Blocked(reader));
    query->Next();
    EXPECT_EQ(query->Int(0), 2);
    query->Close();
    ASSERT_TRUE(Finishes(reader));
    EXPECT_EQ(reader.get(), 2);

    query->Open(); // destroying an open query gives its entry back too
    auto later = ReadOnOtherThread(store);
    EXPECT_TRUE(Blocked(later));
    query.reset();
    ASSERT_TRUE(Finishes(later));
}

TEST(Store, FailingQueryGivesBackItsLock) {
    test::TTempStore db;
    TKXStore& store = db.Store();
    store.Exec("CREATE TABLE t (a BIGINT)");
    auto query = store.NewQuery("SELECT a FROM missing_table");
    EXPECT_THROW(query->Open(), EKXDatabase);
    EXPECT_FALSE(query->Active());
    auto reader = ReadOnOtherThread(store);
    ASSERT_TRUE(Finishes(reader));
}

TEST(Store, QueryKeptAcrossCloseAndOpenRunsOnTheNewConnection) {
    test::TTempStore db;
    TKXStore& store = db.Store();
    store.Exec("CREATE TABLE t (a BIGINT)");
    store.Exec("INSERT INTO t VALUES (5)");
    auto query = store.NewQuery("SELECT a FROM t");
    query->Open();
    query->Close();
    store.Close();
    EXPECT_THROW(query->Open(), EKXStore);
    ASSERT_TRUE(store.Open());
    query->Open();
    ASSERT_FALSE(query->Eof());
    EXPECT_EQ(query->Int(0), 5);
}

TEST(Store, CloseLeavesTheFileFreeForTheReopenedStore) {
    test::TTempStore db;
    TKXStore& store = db.Store();
    store.Exec("CREATE TABLE t (a BIGINT)");
    store.Exec("INSERT INTO t VALUES (1), (2)");
    const auto write = [&](int64_t value) { store.Exec("INSERT INTO t VALUES (:a)", {value}); };

    auto reading = store.NewQuery("SELECT a FROM t");
    reading->Open(); // its result set is still open when the store closes
    store.Close();
    ASSERT_TRUE(store.Open());
    EXPECT_NO_THROW(write(3));
    reading->Open(); // prepared again on the new connection, so that one stays alive after closing too
    reading->Close();

    store.StartTransaction();
    write(4);
    store.Close(); // a closed connection's transaction is gone, not kept pending
    ASSERT_TRUE(store.Open());
    store.Rollback();
    EXPECT_EQ(store.TxHeld(), 0);
    EXPECT_NO_THROW(write(5));
    EXPECT_EQ(store.ScalarStr("SELECT group_concat(a) FROM t", {}, ""), "1,2,3,5");
}

TEST(Store, StampMovesWithEveryChangeOfTheData) {
    test::TTempStore db;
    TKXStore& store = db.Store();
    store.Exec("CREATE TABLE t (a BIGINT)");
    TKXStoreStamp stamp = store.Stamp();
    const auto moved = [&] {
        const TKXStoreStamp now = store.Stamp();
        const bool changed = !(now == stamp);
        stamp = now;
        return changed;
    };
    store.ScalarInt("SELECT count(*) FROM t", {}, 0);
    EXPECT_FALSE(moved()) << "reading";
    store.Exec("INSERT INTO t VALUES (1)");
    EXPECT_TRUE(moved()) << "insert";
    store.Exec("UPDATE t SET a = 1");
    EXPECT_TRUE(moved()) << "update to the same value";
    store.Exec("DELETE FROM t WHERE a = 7");
    EXPECT_FALSE(moved()) << "delete of no row";

    TKXStore other(store.FileName()); // another connection to the same file
    ASSERT_TRUE(other.Open());
    other.Exec("INSERT INTO t VALUES (2)");
    EXPECT_TRUE(moved()) << "commit of another connection";

    store.StartTransaction();
    store.Exec("INSERT INTO t VALUES (3)");
    EXPECT_TRUE(moved()) << "pending insert";
    store.Rollback();
    EXPECT_FALSE(moved()) << "a rollback does not move it back";

    store.Close();
    ASSERT_TRUE(store.Open());
    EXPECT_TRUE(moved()) << "reopened";
    store.Close();
    EXPECT_THROW(store.Stamp(), EKXStore);
}

TEST(Store, NoDateRoundTripsThroughANotNullColumn) {
    test::TTempStore db;
    db.Store().Exec("CREATE TABLE t (d TEXT NOT NULL)");
    db.Store().Exec("INSERT INTO t VALUES (:d)", {DateToIso(KNoDate)});
    auto query = db.Store().NewQuery("SELECT d FROM t");
    query->Open();
    EXPECT_EQ(query->Date(0), KNoDate);
}

TEST(Store, NewIdIsLowerCaseGuidWithoutBraces) {
    const QRegularExpression form("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    const QString a = NewId();
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, NewId());
}

TEST(Store, NowUtcIsoReadsTheProgramClockInUtc) {
    // Tests run in Europe/Berlin: 10:30:15 local time in winter is 09:30:15 UTC.
    const QDateTime local(QDate(2025, 1, 7), QTime(10, 30, 15), QTimeZone("Europe/Berlin"));
    test::TFixedClock clock(local.toUTC());
    EXPECT_EQ(NowUtcIso(), "2025-01-07T09:30:15Z");
    // The repeated autumn hour: 02:30 local exists twice; each instant keeps its own UTC text.
    test::TFixedClock first(QDateTime(QDate(2024, 10, 27), QTime(0, 30, 0), Qt::UTC));
    EXPECT_EQ(NowUtcIso(), "2024-10-27T00:30:00Z");
    test::TFixedClock second(QDateTime(QDate(2024, 10, 27), QTime(1, 30, 0), Qt::UTC));
    EXPECT_EQ(NowUtcIso(), "2024-10-27T01:30:00Z");
    // The text follows the clock to the second: on within a second, to the next, back to an earlier
    // one (tests set the clock back), and before 1970.
    const struct {
        QTime At;
        QDate Day;
        const char* Text;
    } steps[] = {
        {QTime(9, 30, 15, 1), QDate(2025, 1, 7), "2025-01-07T09:30:15Z"},
        {QTime(9, 30, 15, 999), QDate(2025, 1, 7), "2025-01-07T09:30:15Z"},
        {QTime(9, 30, 16, 0), QDate(2025, 1, 7), "2025-01-07T09:30:16Z"},
        {QTime(9, 30, 15, 500), QDate(2025, 1, 7), "2025-01-07T09:30:15Z"},
        {QTime(23, 59, 59, 500), QDate(1969, 12, 31), "1969-12-31T23:59:59Z"},
        {QTime(0, 0, 0, 0), QDate(1970, 1, 1), "1970-01-01T00:00:00Z"},
    };
    for (const auto& step : steps) {
        TKXClock::Fix(QDateTime(step.Day, step.At, Qt::UTC));
        EXPECT_EQ(NowUtcIso(), step.Text) << step.Text;
    }
}

TEST(Store, PlainFileIsToldByItsHeader) {
    test::TTempDir dir;
    EXPECT_FALSE(IsPlainDatabaseFile(dir.File("missing.db")));
    WritePlainDatabase(dir.File("plain.db"));
    EXPECT_TRUE(IsPlainDatabaseFile(dir.File("plain.db")));
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.File(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir.File(name);
    };
    // The header alone tells, not schema text somewhere in the file.
    EXPECT_TRUE(
        IsPlainDatabaseFile(write("header.db", QByteArray("SQLite format 3\0", 16) + QByteArray(100, 'x'))));
    EXPECT_FALSE(IsPlainDatabaseFile(write("text.db", QByteArray(64, 'x') + "CREATE TABLE t (a)")));
    EXPECT_FALSE(IsPlainDatabaseFile(write("short.db", QByteArray("SQLite format 3"))));
    EXPECT_FALSE(IsPlainDatabaseFile(write("empty.db", QByteArray())));
    test::TTempStore encrypted;
    encrypted.Store().Exec("CREATE TABLE t (a BIGINT)");
    EXPECT_FALSE(IsPlainDatabaseFile(encrypted.Store().FileName()));
}

TEST(Store, OwnRawKeyAndBlobs) {
    test::TTempDir dir;
    const QString file = dir.File("own.db");
    const QByteArray key(64, 'a');
    {
        auto store = TKXStore::OpenWithRawKey(file, key);
        store->Exec("CREATE TABLE b (data BLOB)");
        store->Exec("INSERT INTO b (data) VALUES (:b)", {TKXBlob{QByteArray("\x00\x01x", 3)}});
        auto query = store->NewQuery("SELECT data, typeof(data) FROM b");
        query->Open();
        EXPECT_EQ(query->Blob(0), QByteArray("\x00\x01x", 3));
        EXPECT_EQ(query->Str(1), "blob");
    }
    EXPECT_FALSE(IsPlainDatabaseFile(file));
    EXPECT_NO_THROW(TKXStore::OpenWithRawKey(file, key.toUpper()));
    EXPECT_THROW(TKXStore::OpenWithRawKey(file, QByteArray(64, 'b')), EKXStore);
    // The key goes into a statement's text: anything but 64 hex digits is refused before.
    for (const QByteArray& bad : {QByteArray(63, 'a'), QByteArray(64, 'g'), QByteArray(62, 'a') + "'\""}) {
        SCOPED_TRACE(bad.constData());
        EXPECT_THROW(TKXStore::OpenWithRawKey(dir.File("x.db"), bad), EKXStore);
    }
    TKXStore normal(file);
    EXPECT_FALSE(normal.Open());
}

// A received sync container is opened where its bytes are: it reads as its file does, is never written
// and leaves the caller's bytes as they were (the engine decrypts copies of the pages, not the bytes);
// a wrong key and a damaged page are refused as for a file.
TEST(Store, ImageInMemoryReadsAsItsFileAndLeavesTheBytesAlone) {
    test::TTempDir dir;
    const QString file = dir.File("image.db");
    const QByteArray key(64, 'a');
    {
        auto store = TKXStore::OpenWithRawKey(file, key);
        store->Exec("CREATE TABLE t (a TEXT)");
        for (int i = 0; i < 300; ++i)
            store->Exec("INSERT INTO t (a) VALUES (:a)", {QString(100, QChar('a' + i % 26))});
    }
    QFile source(file);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const QByteArray before(bytes.constData(), bytes.size()); // a copy of its own
    ASSERT_GT(bytes.size(), 4 * 4096);
    {
        auto image = TKXStore::OpenImageWithRawKey(bytes, key);
        EXPECT_EQ(image->ScalarInt("SELECT COUNT(*) FROM t", {}, -1), 300);
        EXPECT_EQ(image->ScalarInt("SELECT SUM(length(a)) FROM t", {}, -1), 300 * 100);
        EXPECT_THROW(image->Exec("INSERT INTO t (a) VALUES ('x')"), EKXDatabase);
    }
    EXPECT_EQ(bytes, before);
    EXPECT_THROW(TKXStore::OpenImageWithRawKey(bytes, QByteArray(64, 'b')), EKXStore);
    QByteArray damaged = before;
    damaged[3 * 4096 + 100] = static_cast<char>(damaged[3 * 4096 + 100] ^ 1);
    EXPECT_THROW(TKXStore::OpenImageWithRawKey(damaged, key), EKXStore);
    EXPECT_THROW(TKXStore::OpenImageWithRawKey(bytes, QByteArray(63, 'a')), EKXStore);
}

// ---- write-ahead log ---------------------------------------------------------------------------------

TEST(StoreJournal, TheProgramsDatabaseKeepsAWriteAheadLogAtNormalSync) {
    test::TTempStore db;
    EXPECT_EQ(db.Store().ScalarStr("PRAGMA journal_mode", {}, ""), "wal");
    EXPECT_EQ(db.Store().ScalarInt("PRAGMA synchronous", {}, -1), 1); // NORMAL
}

TEST(StoreJournal, ASyncContainerKeepsTheDefaultJournal) {
    test::TTempDir dir;
    const auto store = TKXStore::OpenWithRawKey(dir.File("c.db"), QByteArray(64, 'a'));
    EXPECT_EQ(store->ScalarStr("PRAGMA journal_mode", {}, ""), "delete");
}

// Statements are kept for the next query of the same text: the next one must start from its own
// bindings, see the present schema and the reopened connection, and never keep a read of the file open.
TEST(Store, KeptStatementsStartFreshAfterRebindSchemaChangeAndReopen) {
    test::TTempStore db;
    TKXStore& store = db.Store();
    store.Exec("CREATE TABLE t (a BIGINT, b TEXT)");
    const QString insert = "INSERT INTO t VALUES (:a, :b)";
    store.Exec(insert, {1, QString("one")});
    auto partly = store.NewQuery(insert); // binds only the first: the second must not be "one" again
    partly->Bind(0, 2);
    partly->ExecSql();
    partly.reset();
    EXPECT_EQ(store.ScalarInt("SELECT count(*) FROM t WHERE b IS NULL", {}, -1), 1);

    const QString count = "SELECT count(*) FROM t";
    EXPECT_EQ(store.ScalarInt(count, {}, -1), 2);
    store.Exec("ALTER TABLE t ADD COLUMN c BIGINT");
    store.Exec("DROP TABLE t");
    store.Exec("CREATE TABLE t (a BIGINT)");
    EXPECT_EQ(store.ScalarInt(count, {}, -1), 0);

    store.Close();
    ASSERT_TRUE(store.Open());
    store.Exec("INSERT INTO t VALUES (7)");
    EXPECT_EQ(store.ScalarInt(count, {}, -1), 1);
    store.Checkpoint(); // fails as busy while a kept statement still reads
    EXPECT_EQ(QFileInfo(store.FileName() + "-wal").size(), 0);
}

// What a byte copy of the file alone holds (as a backup copies it), opened on its own.
int64_t RowsInCopyOf(const QString& fileName, const QString& copyName) {
    QFile::remove(copyName);
    EXPECT_TRUE(QFile::copy(fileName, copyName));
    TKXStore copy(copyName);
    EXPECT_TRUE(copy.Open()) << copy.LastError().toStdString();
    return copy.ScalarInt("SELECT count(*) FROM t", {}, -1);
}

TEST(StoreJournal, ACheckpointPutsEveryCommitIntoTheFileItself) {
    test::TTempStore db;
    TKXStore& store = db.Store();
    store.Exec("CREATE TABLE t (a BIGINT)");
    RunInTransaction(store, [&] {
        for (int i = 0; i < 100; ++i)
            store.Exec("INSERT INTO t VALUES (:a)", {i});
    });
    EXPECT_GT(QFileInfo(store.FileName() + "-wal").size(), 0); // the commit is in the log so far
    store.Checkpoint();
    EXPECT_EQ(QFileInfo(store.FileName() + "-wal").size(), 0);
    EXPECT_EQ(RowsInCopyOf(store.FileName(), db.Dir().File("copy.db")), 100);
    EXPECT_TRUE(store.IsOpen());
}

TEST(StoreJournal, CloseLeavesTheFileWholeAndAKeptQueryLeavesANewFilesLogAlone) {
    test::TTempDir dir;
    const QString name = dir.File("karvex.db");
    auto old = std::make_unique<TKXStore>(name);
    ASSERT_TRUE(old->Open());
    old->Exec("CREATE TABLE t (a BIGINT)");
    old->Exec("INSERT INTO t VALUES (1)");
    auto kept = old->NewQuery("SELECT a FROM t"); // its owner keeps it past the close
    kept->Open();
    kept->Close();
    old->Close();
    EXPECT_EQ(RowsInCopyOf(name, dir.File("copy.db")), 1);

    // As a restore does: the old files go aside, a new database takes the name and commits to its log.
    ASSERT_TRUE(QDir(dir.Path()).mkdir("aside"));
    for (const QString suffix : {"", "-wal", "-shm"}) {
        if (QFileInfo::exists(name + suffix)) {
            ASSERT_TRUE(QFile::rename(name + suffix, dir.File("aside/karvex.db") + suffix));
        }
    }
    TKXStore fresh(name);
    ASSERT_TRUE(fresh.Open());
    fresh.Exec("CREATE TABLE t (a BIGINT)");
    fresh.Exec("INSERT INTO t VALUES (2), (3)");
    kept.reset(); // the old connection ends only now
    old.reset();
    TKXStore second(name); // sees the new file's commits, which are still only in its log
    ASSERT_TRUE(second.Open()) << second.LastError().toStdString();
    EXPECT_EQ(second.ScalarInt("SELECT count(*) FROM t", {}, -1), 2);
}

// ---- the first stores of a process, opened at once --------------------------------------------------

namespace {

const char* const KFirstOpensFolder = "KX_STORE_FIRST_OPENS";
constexpr int KFirstOpenThreads = 16;

} // namespace

// Runs only as a child of the test below, as a new process: its first stores are opened by several
// threads at the same moment. Exits 0 when every one opened.
TEST(StoreFirstOpensChild, AllOpen) {
    if (qEnvironmentVariableIsEmpty(KFirstOpensFolder))
        GTEST_SKIP() << "runs only as a child process";
    const QString folder = qEnvironmentVariable(KFirstOpensFolder);
    std::atomic<int> ready{0};
    std::atomic<int> opened{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < KFirstOpenThreads; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < KFirstOpenThreads) {
            }
            TKXStore store(folder + QStringLiteral("/s%1.db").arg(i));
            if (store.Open())
                ++opened;
            else
                std::fprintf(stderr, "%s\n", qUtf8Printable(store.LastError()));
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(opened.load(), KFirstOpenThreads);
}

// The cipher finishes its own initialisation after the engine counts as initialised; a thread whose
// first store opened in between had its key refused. Each round is a new process, whose first stores
// several threads open at once.
TEST(Store, FirstStoresOfAProcessOpenedAtOnceAllOpen) {
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        test::TTempDir folder;
        const test::TEnvGuard child(KFirstOpensFolder, folder.Path().toUtf8());
        const std::string command = "/proc/" + std::to_string(::getpid()) +
                                    "/exe --gtest_filter=StoreFirstOpensChild.* >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}
