/*
 * Checks where the program keeps its data and how it writes a private file. Without an override
 * the folder follows XDG_DATA_HOME, or HOME if that is not usable; SetRootForTests replaces both.
 * Asking for a folder also creates it. The override is shared by the whole process, so tests of
 * the default clear it first and the override test clears it at its end.
 */
#include "core/Paths.h"

#include "core/Errors.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kx;

namespace {
// Points a variable that decides the default data folder into a temporary folder and drops any
// override.
class TPathsEnv : public test::TEnvGuard {
public:
    TPathsEnv(const char* name, const QByteArray& value) : TEnvGuard(name, value) {
        TKXPaths::SetRootForTests({});
    }
};
} // namespace

TEST(Paths, DefaultFollowsXdgDataHome) {
    test::TTempDir dir;
    // The variable holds bytes, so the path is passed in the encoding Qt uses for file names.
    TPathsEnv xdg("XDG_DATA_HOME", QFile::encodeName(dir.Path()));
    EXPECT_EQ(TKXPaths::DatabaseFile(), dir.Path() + "/Velteric/Karvex/karvex.db");
    EXPECT_TRUE(QFileInfo(dir.File("Velteric/Karvex")).isDir());
    EXPECT_FALSE(QFileInfo::exists(TKXPaths::DatabaseFile())); // the store creates the file
}

TEST(Paths, WithoutXdgDataHomeTheHomeFolderIsUsed) {
    test::TTempDir home;
    TPathsEnv homeEnv("HOME", QFile::encodeName(home.Path()));
    // The XDG rules allow absolute paths only, so this relative value counts as unset and HOME
    // decides.
    TPathsEnv xdg("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(TKXPaths::DataDir(), QDir::cleanPath(home.Path()) + "/.local/share/Velteric/Karvex");
}

TEST(Paths, OverrideHoldsEveryPlaceAndRecreatesFolders) {
    test::TTempDir dir;
    const QString root = dir.File("x");
    // The trailing slash must be dropped, or DataDir would differ from root and the paths below
    // would carry a double slash.
    TKXPaths::SetRootForTests(root + "/");
    EXPECT_EQ(TKXPaths::DataDir(), root);
    EXPECT_EQ(TKXPaths::AttachmentDir(), root + "/Belege");
    EXPECT_EQ(TKXPaths::BackupDir(), root + "/Backup");
    EXPECT_TRUE(QFileInfo(root + "/Belege").isDir());
    EXPECT_TRUE(QFileInfo(root + "/Backup").isDir());
    // With the folder gone, the next DataDir call has to create it again; having created it once
    // is not enough.
    ASSERT_TRUE(QDir(root).removeRecursively());
    EXPECT_EQ(TKXPaths::DataDir(), root);
    EXPECT_TRUE(QFileInfo(root).isDir());
    TKXPaths::SetRootForTests({});
}

TEST(Paths, WritePrivateFileWritesWholeOrRaisesWithThePath) {
    test::TTempDir dir;
    const QString file = dir.File("liste.json");
    WritePrivateFile(file, "{\"a\":1}");
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "{\"a\":1}");
    EXPECT_EQ(written.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // A file where the folder belongs: nothing can be written below it.
    const QString below = dir.File("liste.json/neu.json");
    try {
        WritePrivateFile(below, "x");
        FAIL() << "no error";
    } catch (const EKXError& e) {
        // Text gives the template with %1 and %2 still in it, and the values travel apart in Args,
        // the path first. The template must also be in the list of registered error texts.
        EXPECT_EQ(e.Text(), "Datei konnte nicht geschrieben werden: %1: %2");
        EXPECT_EQ(e.Args().value(0), below);
        EXPECT_TRUE(RegisteredErrorTexts().contains(e.Text()));
    }
}
