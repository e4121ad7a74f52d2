/*
 * Checks which targets VetExternalTarget lets through and that OpenExternal launches nothing for a
 * refused one. The fixture sets up two temporary folders, one as the data root and one outside it,
 * so that a path can be judged by where it lies. Launches go through TKXLauncherOverride: two
 * tests replace the launcher with a lambda, the last starts a script through StartDetached and
 * polls for the file it writes.
 */
#include "ui/Opener.h"

#include "core/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>
#include <vector>

namespace kx {
namespace {

// A data folder of its own with a receipt and a report inside, and a file outside it.
class OpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TKXPaths::SetRootForTests(FData.Path());
        // Expected paths are compared as text, so they are built on the resolved folder; a
        // symbolic link in the temporary path could otherwise make them differ from the vetted
        // result.
        Data = QFileInfo(TKXPaths::DataDir()).canonicalFilePath();
        // QFile::open creates no folders, so these must exist before Write runs.
        QDir().mkpath(Data + "/Belege/2026");
        QDir().mkpath(Data + "/Berichte");
        Receipt = Write(Data + "/Belege/2026/a\"b $(touch x) `id`.pdf");
        Report = Write(Data + "/Berichte/Fahrzeugakte_Golf_2026-12-14.pdf");
        Outside = Write(QFileInfo(FOutside.Path()).canonicalFilePath() + "/elsewhere.pdf");
    }
    // Runs before FData is destroyed, so the root is reset while its folder still exists.
    void TearDown() override { TKXPaths::SetRootForTests(QString()); }

    static QString Write(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        return path;
    }

    test::TTempDir FData;
    test::TTempDir FOutside;
    QString Data, Receipt, Report, Outside;
};

TEST_F(OpenerTest, AcceptsLinksOfListedSchemesAndOwnFilesOnly) {
    // Must succeed before the table runs: without the link its row would be refused as a missing
    // file and prove nothing about links.
    ASSERT_TRUE(QFile::link(Outside, Data + "/Belege/link.pdf"));
    struct Row {
        const char* name;
        QString target;
        QString expected; // empty: refused
    };
    const Row rows[] = {
        {"https", "https://example.org/handbuch", "https://example.org/handbuch"},
        {"http upper-case scheme", "HTTP://example.org/a", "http://example.org/a"},
        {"quote in link encoded", "https://example.org/a\"b", "https://example.org/a%22b"},
        {"mailto", "mailto:werkstatt@example.org", "mailto:werkstatt@example.org"},
        {"tel", "tel:+4989123456", "tel:+4989123456"},
        {"geo", "geo:48.1,11.5", "geo:48.1,11.5"},
        {"receipt by path", Receipt, Receipt},
        {"report as file url", QUrl::fromLocalFile(Report).toString(), Report},
        {"path with dot-dot inside", Data + "/Berichte/../Berichte/Fahrzeugakte_Golf_2026-12-14.pdf", Report},
        {"empty", "", ""},
        {"blanks", "   ", ""},
        {"https without host", "https:///handbuch", ""},
        {"mailto without address", "mailto:", ""},
        {"javascript", "javascript:alert(1)", ""},
        {"ftp", "ftp://example.org/x", ""},
        {"smb", "smb://server/share", ""},
        {"custom scheme", "karvex://sync?code=1", ""},
        {"relative path", "Belege/2026/x.pdf", ""},
        {"file outside", Outside, ""},
        {"file url outside", QUrl::fromLocalFile(Outside).toString(), ""},
        {"dot-dot out of the folder", Data + "/../" + QFileInfo(Outside).fileName(), ""},
        {"link leading outside", Data + "/Belege/link.pdf", ""},
        {"missing file inside", Data + "/Berichte/missing.pdf", ""},
        {"remote file url", "file://server/share/x.pdf", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(VetExternalTarget(row.target).toStdString(), row.expected.toStdString());
    }
}

TEST_F(OpenerTest, HandsTheVettedTargetAsOneArgumentAndRefusesWithoutLaunching) {
    std::vector<QStringList> calls;
    TKXLauncherOverride fake([&](const QString& program, const QStringList& arguments) {
        EXPECT_EQ(program, "xdg-open");
        calls.push_back(arguments);
        return true;
    });
    EXPECT_TRUE(OpenExternal(Receipt));
    EXPECT_FALSE(OpenExternal(Outside));
    EXPECT_FALSE(OpenExternal("javascript:alert(1)"));
    // Three calls but one launch: the two refusals stopped before the launcher. Asserted because
    // calls[0] is read next.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], QStringList{Receipt});
}

TEST_F(OpenerTest, LauncherFailureIsReported) {
    TKXLauncherOverride fake([](const QString&, const QStringList&) { return false; });
    // The target itself is acceptable, so the false can only come from the launcher.
    EXPECT_FALSE(OpenExternal("https://example.org"));
}

// The real launcher with a stand-in program that writes what it received: quotes, $(…) and
// backticks in a stored file name reach the program as one untouched argument, nothing runs.
TEST_F(OpenerTest, ShellCharactersReachTheProgramAsOneArgument) {
    const QString script = FOutside.File("fake-open.sh");
    const QString record = FOutside.File("received.txt");
    {
        // The block closes the file before it is run; Linux refuses to execute a file still open
        // for writing.
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Records the argument count, a newline and the first argument. Writing to a .tmp file and
        // renaming it means the wait below cannot see a half-written record. The one arg() call
        // fills all three %1 and leaves printf's %s alone.
        file.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                .arg(record)
                .toUtf8());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    TKXLauncherOverride real(
        [&](const QString&, const QStringList& arguments) { return StartDetached(script, arguments); });
    const QString before = QDir::currentPath();
    QDir::setCurrent(FOutside.Path()); // where a $(touch x) would leave its file
    const bool started = OpenExternal(Receipt);
    // Restored before the assertion, which would leave the test early and keep the whole process
    // in the temporary folder.
    QDir::setCurrent(before);
    ASSERT_TRUE(started);

    QDeadlineTimer deadline(10000);
    // The script runs detached, so its record is the only sign that it finished; after ten seconds
    // the open below fails the test.
    while (!QFile::exists(record) && !deadline.hasExpired())
        QThread::msleep(10);
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), "1\n" + Receipt);
    EXPECT_FALSE(QFile::exists(FOutside.File("x"))); // $(touch x) did not run
}

} // namespace
} // namespace kx
