// Everything the program writes that holds the user's data is its owner's only, whatever the umask:
// files 0600, folders 0700.
#include "reports/Backup.h"

#include "core/Csv.h"
#include "core/Store.h"
#include "reports/Pdf.h"
#include "tests/reports/BackupFixture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tuple>

using namespace kx;

namespace {

// Only the nine permission bits are returned, without the file type. A path that can't be read
// gives 0, which matches no expected mode, so a missing file fails its check.
unsigned ModeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? unsigned(info.st_mode & 0777) : 0u;
}

// The usual umask of a desktop session, which gives new files 0644 and folders 0755.
class TUmask {
public:
    // The umask belongs to the whole process, and the call returns the mask it replaces. The
    // destructor puts that one back, so later tests in the same run keep their own.
    explicit TUmask(mode_t mask) : FOld(::umask(mask)) {}
    ~TUmask() { ::umask(FOld); }

private:
    mode_t FOld;
};

TEST(FileModes, EveryWritingPathIsPrivateUnderUmask022) {
    // Declared before the fixture, so the mask already holds while the fixture is built and stays
    // until it has been torn down.
    const TUmask umask(022);
    test::TBackupData data;
    data.WriteFile(data.Receipts() + "/2026/x.pdf", "archived receipt");
    const QString archive = CreateBackup(data.Store(), {}, "manual", test::LocalTime(2026, 3, 14, 9, 5));

    std::vector<std::tuple<QString, unsigned, bool>> staged; // path, mode, folder; seen during the swap
    // The probe runs inside RestoreBackup and only collects; the checks come at the end, against
    // what was on disk at that step.
    SetRestoreSwapProbe([&](TKXSwapStep step, const QString& path) {
        if (step != TKXSwapStep::MakeOldDir)
            return;
        // The staging folder's name varies after its prefix, so it is looked up by pattern at the
        // moment of the call.
        const QString newDir = QDir(data.DataDir()).entryList({"_restore_new_*"}, QDir::Dirs).value(0);
        const QString root = data.DataDir() + "/" + newDir;
        for (const QString& p : {root, root + "/karvex.db", root + "/Belege", root + "/Belege/2026",
                                 root + "/Belege/2026/x.pdf"})
            staged.emplace_back(p, ModeOf(p), QFileInfo(p).isDir());
        (void)path;
    });
    const QString safety = RestoreBackup(archive, data.Store());
    // The probe holds references to locals of this test, so it is replaced by an empty one before
    // they go out of scope.
    SetRestoreSwapProbe({});

    WriteCsvFile(data.Temp("export.csv"), "a;b\n");
    TKXPdf pdf;
    pdf.Text(42, 100, "Bericht", 10, false, 0);
    pdf.SaveToFile(data.Temp("bericht.pdf"));
    // The database goes two folders deep, so the table below can check the mode of its innermost
    // folder as well as that of the file.
    TKXStore fresh(data.Temp("neu/tief/karvex.db"));
    ASSERT_TRUE(fresh.Open());

    const struct {
        const char* Name;
        QString Path;
        unsigned Mode;
    } rows[] = {
        {"new database", data.Temp("neu/tief/karvex.db"), 0600},
        {"its new folder", data.Temp("neu/tief"), 0700},
        {"backup folder", data.Backups(), 0700},
        {"archive", archive, 0600},
        {"safety archive", safety, 0600},
        {"restored database", data.DbFile(), 0600},
        {"restored receipts folder", data.Receipts(), 0700},
        {"restored receipt folder", data.Receipts() + "/2026", 0700},
        {"restored receipt", data.Receipts() + "/2026/x.pdf", 0600},
        {"CSV export", data.Temp("export.csv"), 0600},
        {"PDF report", data.Temp("bericht.pdf"), 0600},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ModeOf(row.Path), row.Mode) << row.Path.toStdString();
    }
    // Five entries mean the probe saw its step exactly once. Without this check an empty list
    // would pass the loop below unnoticed.
    ASSERT_EQ(staged.size(), 5u);
    for (const auto& [path, mode, folder] : staged)
        EXPECT_EQ(mode, folder ? 0700u : 0600u) << "staged " << path.toStdString();
}

} // namespace
