/*
 * Runs the self-test against real files in a temporary folder and judges it by its result and by
 * the report lines it fills in. A new file must pass, while a plain, a damaged and an unreachable
 * one must fail with the store's reason in the chosen language. Report lines are checked by
 * position, so a step added to or taken from the self-test shifts the indices used below. The
 * language is state shared by the whole process, which is why the fixture sets it around its
 * tests. The last test needs no database and checks only how the platform text is built.
 */
#include "core/SelfTest.h"
#include "core/Lang.h"
#include "core/Store.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kx {
namespace {

class SelfTestTest : public ::testing::Test {
protected:
    // The expected lines are German literals, so a language left over from another test would
    // break them; TearDown does the same for whatever runs next.
    void SetUp() override { SetLanguage(QStringLiteral("de")); }
    void TearDown() override { SetLanguage(QStringLiteral("de")); }

    // A file written by the plain engine, without any key.
    QString PlainDatabase() {
        const QString file = FDir.File(QStringLiteral("plain.db"));
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        // SQLite writes the file header only with the first change, so opening alone would leave
        // an empty file that does not count as a plain database.
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1);", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        return file;
    }

    // A database whose first page no longer authenticates under the right key.
    QString DamagedDatabase() {
        const QString file = FDir.File(QStringLiteral("damaged.db"));
        {
            // The block ends the store's life before the file is changed underneath it.
            TKXStore store(file);
            EXPECT_TRUE(store.Open());
            store.Exec(QStringLiteral("CREATE TABLE t (a TEXT)"));
            store.Exec(QStringLiteral("INSERT INTO t VALUES (zeroblob(20000))"));
        }
        QFile bytes(file);
        EXPECT_TRUE(bytes.open(QIODevice::ReadWrite));
        // Byte 2000 lies inside the first 4096-byte page but past the 16-byte salt at the start of
        // the file, so the key stays right and only the page's authentication fails.
        bytes.seek(2000);
        const char byte = bytes.read(1).at(0);
        // Reading moved the position to 2001; without going back, the next byte would be
        // overwritten instead.
        bytes.seek(2000);
        // XOR with a value other than zero changes the byte whatever it held, for example 0x00
        // becomes 0x5A.
        bytes.write(QByteArray(1, char(byte ^ 0x5A)));
        return file;
    }

    // A path whose folder cannot exist: its parent is a regular file.
    QString FileInsideAFile() {
        // Opening for writing creates the file or empties the existing one, so a test may call
        // this more than once.
        QFile blocker(FDir.File(QStringLiteral("blocker")));
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
        return FDir.File(QStringLiteral("blocker/x.db"));
    }

    test::TTempDir FDir;
};

// The time differs from run to run, so only the form of the line is checked, and only in German.
const QRegularExpression KDurationLine(QStringLiteral("^Dauer: \\d+ ms$"));

TEST_F(SelfTestTest, NewFilePassesEveryStepAndKeepsNoTestRow) {
    const QString file = FDir.File(QStringLiteral("kx_selftest_1.db"));
    QStringList lines;
    ASSERT_TRUE(RunSelfTest(file, &lines));

    // Two heading lines, seven steps, the duration and the verdict make 11. This has to be an
    // ASSERT, because the checks below index up to 10.
    ASSERT_EQ(lines.size(), 11) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Plattform: ") + PlatformDescription());
    EXPECT_EQ(lines[1], QStringLiteral("Datenbank: ") + file);
    // The schema version and the table count are part of the text, so a schema change has to be
    // followed here and in the English test.
    const QStringList steps = {
        QStringLiteral("OK  Datenbank geöffnet"),
        QStringLiteral("OK  Schema-Version 9, Tabellen 27"),
        QStringLiteral("OK  Testfahrzeug geschrieben"),
        QStringLiteral("OK  Datei ist verschlüsselt"),
        QStringLiteral("OK  Erneut geöffnet"),
        QStringLiteral("OK  Testfahrzeug gelesen, Betrag stimmt"),
        QStringLiteral("OK  Testdaten entfernt"),
    };
    EXPECT_EQ(lines.mid(2, 7), steps);
    EXPECT_TRUE(KDurationLine.match(lines[9]).hasMatch()) << lines[9].toStdString();
    EXPECT_EQ(lines[10], QStringLiteral("Selbsttest bestanden"));

    TKXStore store(file);
    ASSERT_TRUE(store.Open());
    // Looks into the file itself instead of trusting the reported removal; the default of -1 keeps
    // a query without a value from passing as zero rows.
    EXPECT_EQ(store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM vehicle"), {}, -1), 0);
    EXPECT_FALSE(IsPlainDatabaseFile(file));
}

// The "OK  " prefix stays the same in both languages and only the text after it is translated.
TEST_F(SelfTestTest, EnglishLinesKeepTheirPrefixes) {
    SetLanguage(QStringLiteral("en"));
    QStringList lines;
    ASSERT_TRUE(RunSelfTest(FDir.File(QStringLiteral("en.db")), &lines));
    ASSERT_EQ(lines.size(), 11);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Platform: Linux ")));
    EXPECT_EQ(lines[2], QStringLiteral("OK  Database opened"));
    EXPECT_EQ(lines[3], QStringLiteral("OK  Schema version 9, Tables 27"));
    EXPECT_EQ(lines[7], QStringLiteral("OK  Test vehicle read, Amount matches"));
    EXPECT_TRUE(lines[9].startsWith(QStringLiteral("Duration: ")));
    EXPECT_EQ(lines[10], QStringLiteral("Self-test passed"));
}

// The heading of step 5, then the store's own reason, in the UI language.
TEST_F(SelfTestTest, UnopenableFilesFailWithTheHeadingAndTheStoresReason) {
    const QString generalError = QStringLiteral("FEHLER  EKXStore: Datenbank konnte nicht geöffnet werden: ");
    // Two rows use this same file, so the second also shows that the failed run before it did not
    // turn it into a database the store can open.
    const QString plain = PlainDatabase();
    const struct {
        const char* name;
        const char* lang;
        QString file;
        QString error; // the whole line; empty: generalError and a reason after it
        QString failed;
    } rows[] = {
        {"plain database", "de", plain,
         generalError + QStringLiteral("Der eingestellte Schlüssel öffnet die Datenbank nicht (eine andere "
                                       "Passphrase?)."),
         QStringLiteral("Selbsttest fehlgeschlagen")},
        {"plain database, English", "en", plain,
         QStringLiteral(
             "FEHLER  EKXStore: Database could not be opened: The configured key does not open the "
             "database (a different passphrase?)."),
         QStringLiteral("Self-test failed")},
        {"damaged file, English", "en", DamagedDatabase(),
         QStringLiteral("FEHLER  EKXStore: Database could not be opened: The database file is damaged."),
         QStringLiteral("Self-test failed")},
        {"folder that is a file", "de", FileInsideAFile(), QString(),
         QStringLiteral("Selbsttest fehlgeschlagen")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetLanguage(QString::fromLatin1(row.lang));
        QStringList lines;
        EXPECT_FALSE(RunSelfTest(row.file, &lines));
        ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
        // The wording of this reason is not pinned down, so the line must start with the heading
        // and be longer than it; the prefix check alone would accept a missing reason.
        if (row.error.isEmpty()) {
            EXPECT_TRUE(lines[2].startsWith(generalError)) << lines[2].toStdString();
            EXPECT_GT(lines[2].size(), generalError.size()) << "the reason follows";
        } else {
            EXPECT_EQ(lines[2], row.error);
        }
        EXPECT_EQ(lines[4], row.failed);
    }
    // KDurationLine knows only the German word, so the language is set here and does not depend on
    // which row ran last.
    SetLanguage(QStringLiteral("de"));
    QStringList lines;
    RunSelfTest(FileInsideAFile(), &lines);
    EXPECT_TRUE(KDurationLine.match(lines[3]).hasMatch()) << lines[3].toStdString();
}

// Both outcomes run with a null list, since success and failure report different lines and neither
// may write through the pointer.
TEST_F(SelfTestTest, ResultWithoutALineList) {
    EXPECT_TRUE(RunSelfTest(FDir.File(QStringLiteral("quiet.db")), nullptr));
    EXPECT_FALSE(RunSelfTest(PlainDatabase(), nullptr));
}

// A third number is kept only when it is not zero, and anything after the numbers is dropped:
// "6.8.0-1015-aws" gives 6.8, while 5.15.3 stays whole. Missing parts count as zero, so "6" gives
// 6.0 and an empty text 0.0.
TEST(PlatformText, VersionAndArchitectureInTheFixedForm) {
    const struct {
        const char* kernel;
        const char* arch;
        const char* expected;
    } rows[] = {
        {"6.8.0-1015-aws", "x86_64", "Linux 6.8 · x86_64"},
        {"5.15.3", "arm64", "Linux 5.15.3 · arm64"},
        {"13.0", "x86_64", "Linux 13.0 · x86_64"},
        {"6", "x86_64", "Linux 6.0 · x86_64"},
        {"", "riscv64", "Linux 0.0 · riscv64"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kernel);
        EXPECT_EQ(PlatformText(QString::fromLatin1(row.kernel), QString::fromLatin1(row.arch)),
                  QString::fromUtf8(row.expected));
    }
    // The kernel and architecture of the machine running the test are not known here, so only the
    // prefix can be checked.
    EXPECT_TRUE(PlatformDescription().startsWith(QStringLiteral("Linux ")));
}

} // namespace
} // namespace kx
