#include "core/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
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
    TPathsEnv xdg("XDG_DATA_HOME", QFile::encodeName(dir.Path()));
    EXPECT_EQ(TKXPaths::DatabaseFile(), dir.Path() + "/Velteric/Karvex/karvex.db");
    EXPECT_TRUE(QFileInfo(dir.File("Velteric/Karvex")).isDir());
    EXPECT_FALSE(QFileInfo::exists(TKXPaths::DatabaseFile())); // the store creates the file
}

TEST(Paths, WithoutXdgDataHomeTheHomeFolderIsUsed) {
    test::TTempDir home;
    TPathsEnv homeEnv("HOME", QFile::encodeName(home.Path()));
    TPathsEnv xdg("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(TKXPaths::DataDir(), QDir::cleanPath(home.Path()) + "/.local/share/Velteric/Karvex");
}

TEST(Paths, OverrideHoldsEveryPlaceAndRecreatesFolders) {
    test::TTempDir dir;
    const QString root = dir.File("x");
    TKXPaths::SetRootForTests(root + "/");
    EXPECT_EQ(TKXPaths::DataDir(), root);
    EXPECT_EQ(TKXPaths::AttachmentDir(), root + "/Belege");
    EXPECT_EQ(TKXPaths::BackupDir(), root + "/Backup");
    EXPECT_TRUE(QFileInfo(root + "/Belege").isDir());
    EXPECT_TRUE(QFileInfo(root + "/Backup").isDir());
    ASSERT_TRUE(QDir(root).removeRecursively());
    EXPECT_EQ(TKXPaths::DataDir(), root);
    EXPECT_TRUE(QFileInfo(root).isDir());
    TKXPaths::SetRootForTests({});
}
