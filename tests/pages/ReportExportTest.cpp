/*
 * Checks how PDF exports hand a finished report to the viewer and tell the user the outcome. The
 * fixture puts in report routines that write a tiny file, or throw when Failure is set, and a
 * launcher that records the command and starts nothing. An export thus runs from the shell through
 * the routine to the launcher, leaving traces in Asked, Launched and the shell's Toasts. Routines
 * and launcher capture the fixture, so neither may be used once it is gone.
 */
#include "pages/ReportExport.h"

#include "core/Lang.h"
#include "core/Paths.h"
#include "reports/Pdf.h"
#include "tests/pages/PageTestSupport.h"
#include "ui/Opener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kx::test {

namespace {

// A data folder of its own, a fake viewer that records what it is handed, and report routines that
// write the file named by the test (or raise) in place of the report library.
class ReportExportTest : public PageTest {
protected:
    ReportExportTest()
        : FLauncher([this](const QString& program, const QStringList& arguments) {
              // Program and arguments form one list, so its length shows how many arguments were
              // passed.
              Launched.push_back(QStringList{program} + arguments);
              return true;
          }) {
        SetReportRoutines({[this](TKXRepo&, TKXCatalog&, const QString& vehicleId, TDate today) {
                               // Records the year of today's date beside what was asked for, so a
                               // test can tell the two apart.
                               Asked << QStringLiteral("vehicle %1 %2").arg(vehicleId).arg(YearOf(today));
                               return Write();
                           },
                           [this](TKXRepo&, TKXCatalog&, int year, TDate today) {
                               Asked << QStringLiteral("farm %1 %2").arg(year).arg(YearOf(today));
                               return Write();
                           }});
    }
    // The routines capture this, so they are replaced before the members they use are destroyed.
    ~ReportExportTest() override { SetReportRoutines({}); }

    QString Write() {
        // Throws before the folder is created, so a failed report leaves no file behind.
        if (!Failure.isEmpty())
            throw EKXReport(Failure);
        const QString folder = TKXPaths::DataDir() + QStringLiteral("/Berichte");
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + FileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        // The file is closed when it goes out of scope here, so its content is on disk before the
        // export uses the path.
        return file.fileName();
    }
    QStringList FilesWritten() const {
        // A folder that was never created gives an empty list.
        return QDir(TKXPaths::DataDir() + QStringLiteral("/Berichte")).entryList(QDir::Files);
    }

    TKXLauncherOverride FLauncher;
    QString FileName = QStringLiteral("Fahrzeugakte_Golf_2026-10-14.pdf");
    QString Failure;
    QStringList Asked;
    std::vector<QStringList> Launched;
};

TEST_F(ReportExportTest, HostileFileNameReachesTheViewerAsOneArgument) {
    // Quotes, command substitution, a semicolon and backslashes all mean something to a shell.
    // Each name must arrive unchanged, as it does when the program is started with an argument
    // list and no command line is parsed.
    const QString names[] = {
        QStringLiteral("Fahrzeugakte_Mein \"Golf\"_2026-10-14.pdf"),
        QStringLiteral("Fahrzeugakte_$(touch pwned)_2026-10-14.pdf"),
        QStringLiteral("Fahrzeugakte_`touch pwned`; rm -rf x_2026-10-14.pdf"),
        QStringLiteral("Fahrzeugakte_a \\\" b 'c'_2026-10-14.pdf"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        FileName = name;
        Launched.clear();
        FShell.Toasts.clear();
        ExportVehiclePdf(FShell, QStringLiteral("v1"), nullptr);
        // Worked out after the export, since canonicalFilePath is empty for a file that does not
        // exist. The viewer is expected to get this resolved path, while the toast shows the path
        // as Write built it.
        const QString path =
            QFileInfo(TKXPaths::DataDir() + QStringLiteral("/Berichte/") + name).canonicalFilePath();
        ASSERT_EQ(Launched.size(), 1u);
        EXPECT_EQ(Launched[0], (QStringList{QStringLiteral("xdg-open"), path}));
        EXPECT_EQ(FShell.Toasts, QStringList{QStringLiteral("PDF gespeichert: ") + TKXPaths::DataDir() +
                                             QStringLiteral("/Berichte/") + name});
    }
    // Had a shell run one of the touch commands, pwned would now lie in the current folder.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

TEST_F(ReportExportTest, EachExportAsksItsReportForToday) {
    ExportVehiclePdf(FShell, QStringLiteral("v1"), nullptr);
    ExportFarmTankPdf(FShell, 2025, nullptr);
    // The farm report is asked for 2025 while the fixed clock stands in 2026, so swapped or merged
    // years would show.
    EXPECT_EQ(Asked, (QStringList{QStringLiteral("vehicle v1 2026"), QStringLiteral("farm 2025 2026")}));
    EXPECT_EQ(Launched.size(), 2u);
}

TEST_F(ReportExportTest, FailedReportShowsTheErrorToastAndOpensNothing) {
    struct Row {
        const char* name;
        std::function<void(IKXShell&)> run;
    };
    const Row rows[] = {
        {"vehicle", [](IKXShell& shell) { ExportVehiclePdf(shell, QStringLiteral("gone"), nullptr); }},
        {"farm tank", [](IKXShell& shell) { ExportFarmTankPdf(shell, 2026, nullptr); }},
    };
    Failure = QStringLiteral("Fahrzeug nicht gefunden");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FShell.Toasts.clear();
        row.run(FShell);
        // Comparing the whole list also proves that no "gespeichert" toast came along with the
        // error.
        EXPECT_EQ(FShell.Toasts, QStringList{QStringLiteral(
                                     "error: PDF konnte nicht erstellt werden: Fahrzeug nicht gefunden")});
    }
    // Launched is not cleared between the rows, so this covers both exports.
    EXPECT_TRUE(Launched.empty());
    EXPECT_TRUE(FilesWritten().isEmpty());
}

TEST_F(ReportExportTest, WithoutReportLibraryTheStandInSaysSoInTheUserLanguage) {
    // Takes out the fixture's routines, so the exports fall back on the default ones.
    SetReportRoutines({});
    SetLanguage(QStringLiteral("en"));
    ExportVehiclePdf(FShell, QStringLiteral("v1"), nullptr);
    ExportFarmTankPdf(FShell, 2026, nullptr);
    const QString message =
        QStringLiteral("error: PDF could not be created: PDF reports are not available in this version");
    // Both exports give the same text, with the outer message and the reason in English.
    EXPECT_EQ(FShell.Toasts, (QStringList{message, message}));
    EXPECT_TRUE(Launched.empty());
}

TEST_F(ReportExportTest, SavedToastAppearsEvenWhenTheViewerRefuses) {
    // A file outside the data folder is refused by the opener; the file still exists where the toast says.
    const QString outside = FStore.Dir().File(QStringLiteral("Flottenbericht.pdf"));
    // The path lies in the store's temporary folder, not in FData, which is the data root. The
    // toast must name it just as it was passed in.
    SavePdfAndOpen(FShell, outside, nullptr);
    EXPECT_TRUE(Launched.empty());
    EXPECT_EQ(FShell.Toasts, QStringList{QStringLiteral("PDF gespeichert: ") + outside});
}

} // namespace

} // namespace kx::test
