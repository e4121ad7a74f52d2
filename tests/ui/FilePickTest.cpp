/*
 * Checks how sync links and picked files reach the program: not inside the call that brings them,
 * but on a later turn of the event loop. Handler, file chooser and hand-over targets are global
 * settings that the tests replace with lambdas writing into local lists. FlushEvents() stands for
 * that later turn, so the checks before it prove the delay and those after it the delivery.
 */
#include "ui/FilePick.h"
#include "tests/support/EditorShell.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/Page.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

class FilePick : public ::testing::Test {
protected:
    ~FilePick() override {
        // The lambdas set by the tests capture local variables by reference. Resetting all three
        // settings keeps a later test from calling into variables that are gone.
        ClearOpenHandlers();
        SetOpenFileChooser(nullptr);
        SetHandOverTargets({});
    }
};

} // namespace

TEST_F(FilePick, OfTwoEarlyLinksOnlyTheSecondArrivesOnALaterTurn) {
    DeliverSyncLink("karvex://sync?c=ONE");
    DeliverSyncLink("karvex://sync?c=TWO");
    // Just one link is kept while no handler is set, and a newer one replaces it.
    EXPECT_EQ(PendingSyncLink(), "karvex://sync?c=TWO");
    QStringList received;
    SetLinkHandler([&](const QString& link) { received << link; });
    EXPECT_TRUE(received.isEmpty()); // not inside the registration
    // Registering takes the link out of the pending slot at once, although the handler has not run
    // yet.
    EXPECT_EQ(PendingSyncLink(), "");
    FlushEvents();
    EXPECT_EQ(received, QStringList{"karvex://sync?c=TWO"});

    DeliverSyncLink("karvex://sync?c=THREE");
    EXPECT_EQ(received.size(), 1); // not inside the delivery either
    FlushEvents();
    EXPECT_EQ(received.last(), "karvex://sync?c=THREE");
}

TEST_F(FilePick, AnEmptyHandlerDropsThePendingLink) {
    DeliverSyncLink("karvex://sync?c=ONE");
    // A null handler still uses up the waiting link, so the real handler set afterwards has
    // nothing to receive.
    SetLinkHandler(nullptr);
    EXPECT_EQ(PendingSyncLink(), "");
    QStringList received;
    SetLinkHandler([&](const QString& link) { received << link; });
    FlushEvents();
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(FilePick, APickedFileArrivesLaterAndACancelledPickCallsNothing) {
    QString title;
    QString filter;
    QString answer;
    // Takes the place of the file dialog. The answer is read at the time of the call: empty at
    // first, which counts as cancelled, then a path.
    SetOpenFileChooser([&](QWidget*, const QString& t, const QString& f) {
        title = t;
        filter = f;
        return answer;
    });
    QStringList picked;
    const TKXFileProc onPicked = [&](const QString& file) { picked << file; };
    const QStringList mimes{"text/csv", "text/comma-separated-values", "text/plain", "application/csv"};

    PickCsvFile(mimes, onPicked);
    FlushEvents();
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_EQ(title, "CSV-Datei wählen");
    EXPECT_EQ(filter, "CSV-Dateien (*.csv *.txt);;Alle Dateien (*)");

    answer = "/tmp/export.txt";
    PickCsvFile(mimes, onPicked);
    EXPECT_TRUE(picked.isEmpty());
    FlushEvents();
    EXPECT_EQ(picked, QStringList{"/tmp/export.txt"});
}

TEST_F(FilePick, HandOversOpenTheirPagesAndJoinNothing) {
    TEditorShell shell;
    InstallOpenHandlers(&shell);
    DeliverSyncLink("karvex://sync?c=KXS1&p=folder");
    // The link reaches its page through the delayed delivery, while OpenImportFile() below pushes
    // at once. Without the flush the two calls would not be recorded in this order.
    FlushEvents();
    OpenImportFile(&shell, "/tmp/a b.csv");
    EXPECT_EQ(shell.Calls,
              (QStringList{"push sync link:karvex://sync?c=KXS1&p=folder", "push import file:/tmp/a b.csv"}));

    QStringList installed;
    // The first target is left null, the second takes over the opening of sync links. A call
    // without a shell does not reach it, so "y" is missing below.
    SetHandOverTargets({nullptr, [&](IKXShell*, const QString& link) { installed << link; }});
    OpenSyncLink(&shell, "x");
    OpenSyncLink(nullptr, "y");
    EXPECT_EQ(installed, QStringList{"x"});
}
