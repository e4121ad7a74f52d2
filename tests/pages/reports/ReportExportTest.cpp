/*
 * Runs the PDF exports against a recording shell and launcher, then checks the files on disk, the
 * toasts and the launched commands. An export started by one of the export calls finishes on
 * another thread, so a test starts it, waits until ReportExportRunning turns false, and reads the
 * results after that. Only one export runs at a time, which is why consecutive exports each need
 * their own wait. SavePdfAndOpen is the direct step and is checked without waiting.
 */
#include "pages/reports/ReportExport.h"

#include "core/Lang.h"
#include "core/Paths.h"
#include "reports/Pdf.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/Opener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>

namespace kx::test {

namespace {

// A data folder of its own and a fake viewer that records what it is handed; the reports are the
// real ones, written off the main thread.
class ReportExportTest : public PageTest {
protected:
    // The lambda only keeps this; Launched is declared after FLauncher and so is not built yet
    // here, which is fine as long as nothing is launched during construction.
    ReportExportTest()
        : FLauncher([this](const QString& program, const QStringList& arguments) {
              Launched.push_back(QStringList{program} + arguments);
              return true;
          }) {}
    // A failed ASSERT leaves the test body early. Waiting here keeps the members alive until a
    // running export has ended.
    ~ReportExportTest() override { EXPECT_TRUE(WaitUntilDone()); }

    static bool WaitUntilDone() {
        return WaitFor([] { return !ReportExportRunning(); }, 20000);
    }
    QString ReportsFolder() const { return TKXPaths::DataDir() + QStringLiteral("/Berichte"); }
    // Hidden files count too, so a leftover temporary dot file would break the expected list. QDir
    // sorts by name by default, and a missing folder gives an empty list.
    QStringList FilesWritten() const { return QDir(ReportsFolder()).entryList(QDir::Files | QDir::Hidden); }

    TKXLauncherOverride FLauncher;
    std::vector<QStringList> Launched;
};

// A shell with a window, so that the progress card has a place.
class TWindowShell : public TEditorShell {
public:
    QWidget* Form() override { return &Window; }
    QWidget Window;
};

TEST_F(ReportExportTest, VehicleFileIsWrittenPrivateAndHandedToTheViewer) {
    TTestVehicle spec;
    // The name carries shell syntax, quotes and spaces. In the file name each run of such
    // characters becomes one dash and the closing quote leaves none at the end: Golf, touch,
    // pwned, GTI.
    spec.Name = QStringLiteral("Golf $(touch pwned) \"GTI\"");
    const QString id = SaveVehicle(spec);
    ExportVehiclePdf(FShell, id, nullptr);
    ASSERT_TRUE(WaitUntilDone());
    const QString path =
        ReportsFolder() + QStringLiteral("/Fahrzeugakte_Golf-touch-pwned-GTI_2026-10-14.pdf");
    EXPECT_EQ(FShell.Toasts, QStringList{QStringLiteral("PDF gespeichert: ") + path});
    ASSERT_EQ(Launched.size(), 1u);
    // The path travels as one separate argument, in canonical form with symbolic links resolved.
    EXPECT_EQ(Launched[0], (QStringList{QStringLiteral("xdg-open"), QFileInfo(path).canonicalFilePath()}));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF-1.4"));
    // This file would appear in the working directory if the vehicle name were ever run as a
    // command.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

TEST_F(ReportExportTest, EachExportWritesItsReportOfToday) {
    const QString id = SaveVehicle({});
    SetLanguage(QStringLiteral("en"));
    ExportFarmTankPdf(FShell, 2025, nullptr);
    ASSERT_TRUE(WaitUntilDone());
    ExportVehiclePdf(FShell, id, nullptr);
    ASSERT_TRUE(WaitUntilDone());
    // The file name prefix follows the language set above, and the statement carries its report
    // year 2025 ahead of the export day.
    EXPECT_EQ(FilesWritten(), (QStringList{QStringLiteral("Agri-diesel-statement_2025_2026-10-14.pdf"),
                                           QStringLiteral("Vehicle-file_Testwagen_2026-10-14.pdf")}));
    EXPECT_EQ(Launched.size(), 2u);
}

TEST_F(ReportExportTest, FailedReportShowsTheErrorToastAndOpensNothing) {
    for (const QString& language : {QStringLiteral("de"), QStringLiteral("en")}) {
        SetLanguage(language);
        // The check below compares the whole list, so the toast of the previous language has to go
        // first.
        FShell.Toasts.clear();
        ExportVehiclePdf(FShell, QStringLiteral("gone"), nullptr);
        ASSERT_TRUE(WaitUntilDone());
        EXPECT_EQ(FShell.Toasts,
                  QStringList{language == QStringLiteral("de")
                                  ? QStringLiteral("error: PDF konnte nicht erstellt werden: "
                                                   "Fahrzeug nicht gefunden")
                                  : QStringLiteral("error: PDF could not be created: Vehicle not found")});
    }
    EXPECT_TRUE(Launched.empty());
    EXPECT_TRUE(FilesWritten().isEmpty());
}

TEST_F(ReportExportTest, ReportRunsOffTheMainThreadWithItsProgressCardAndOneAtATime) {
    TWindowShell shell;
    shell.Window.resize(800, 600);
    // The worker and the test thread share these flags: halfway tells the test that progress was
    // reported, release lets the worker finish. Between the two the export is reliably still
    // running.
    std::atomic<bool> release{false};
    std::atomic<bool> halfway{false};
    const Qt::HANDLE mainThread = QThread::currentThreadId();
    std::atomic<bool> offMain{false};
    RunReportExport(shell, [&](TKXRepo&, TKXCatalog&, TDate, const TKXReportProgress& progress) {
        offMain = QThread::currentThreadId() != mainThread;
        progress(0.5);
        halfway = true;
        while (!release)
            QThread::msleep(1);
        return QString();
    });
    ASSERT_TRUE(ReportExportRunning());
    ASSERT_TRUE(WaitFor([&] { return halfway.load(); }));
    // Counts every widget below the window, nested ones included. The window starts with none, so
    // 1 is the progress card and 0 later means it was removed, not just hidden.
    const auto cards = [&] {
        QStringList found;
        for (QWidget* child : shell.Window.findChildren<QWidget*>())
            found << child->metaObject()->className();
        return found.size();
    };
    EXPECT_EQ(cards(), 1);
    // The first export is still held, so this one is turned away with an error toast. Had it run,
    // its path would have led to a second toast.
    RunReportExport(
        shell, [](TKXRepo&, TKXCatalog&, TDate, const TKXReportProgress&) { return QStringLiteral("/nie"); });
    EXPECT_EQ(shell.Toasts, QStringList{QStringLiteral("error: Ein Bericht wird gerade erstellt")});
    release = true;
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_TRUE(offMain);
    EXPECT_EQ(cards(), 0);
    EXPECT_EQ(shell.Toasts.size(), 1); // an empty result opens nothing
    EXPECT_TRUE(Launched.empty());
}

TEST_F(ReportExportTest, SavedToastAppearsEvenWhenTheViewerRefuses) {
    // A file outside the data folder is refused by the opener; the file still exists where the toast says.
    const QString outside = FStore.Dir().File(QStringLiteral("Flottenbericht.pdf"));
    SavePdfAndOpen(FShell, outside, nullptr);
    EXPECT_TRUE(Launched.empty());
    EXPECT_EQ(FShell.Toasts, QStringList{QStringLiteral("PDF gespeichert: ") + outside});
}

} // namespace

} // namespace kx::test
