/*
 * Checks how a run begins and ends. The pure rules for command line, start page and window size
 * are tested as tables without a window. The later tests start the real window with arguments and
 * look at the resulting stack, toast, language and the sync and GPS hosts. What start-up reads,
 * such as a vehicle or a broken database file, must be prepared before Start is called. Several
 * tests start twice and close the first window in between.
 */
#include "catalog/App.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "logic/Demo.h"
#include "tests/ui/ShellFixture.h"
#include "ui/FilePick.h"
#include "ui/MainRules.h"
#include "ui/Splash.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

TEST(MainRules, CommandLineReadsEveryOption) {
    struct TRow {
        const char* Name;
        QStringList Arguments;
        TKXCommandLine Expected;
    };
    // Fills the fields in their declared order, so a change of that order in TKXCommandLine must
    // be repeated here.
    const auto line = [](bool mobile, QString data, bool demo, QString page, QString lang, QPoint size) {
        return TKXCommandLine{mobile, data, demo, page, lang, size};
    };
    const TRow rows[] = {
        {"nothing", {}, line(false, "", false, "", "", QPoint())},
        {"capital mobile after one dash", {"-Mobile"}, line(true, "", false, "", "", QPoint())},
        {"mobile read first, wherever it stands",
         {"page=stats", "//MOBILE"},
         line(true, "", false, "stats", "", {})},
        {"every kind with dashes and slashes",
         {"--DATA=/tmp/kx data", "/demo", "-page=entry_edit:new:fuel", "LANG=en", "size=1024x768"},
         line(false, "/tmp/kx data", true, "entry_edit:new:fuel", "en", QPoint(1024, 768))},
        {"a later option overrides",
         {"lang=en", "lang=de", "page=a", "page=b"},
         line(false, "", false, "b", "de", {})},
        {"size needs a lower-case x", {"size=1024X768"}, line(false, "", false, "", "", QPoint())},
        {"an unreadable number is 0", {"size=abcx700"}, line(false, "", false, "", "", QPoint(0, 700))},
        {"unknown words are ignored", {"mobil", "pages=x", "--"}, line(false, "", false, "", "", QPoint())},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Leading dashes or slashes are dropped and option names match in any case, while values
        // keep theirs: "--DATA=/tmp/kx data" gives "/tmp/kx data" including the space. The x in a
        // size is stricter: "1024X768" is no size at all and leaves a null point, but "abcx700"
        // splits and gives (0, 700).
        const TKXCommandLine parsed = ParseCommandLine(row.Arguments);
        EXPECT_EQ(parsed.Mobile, row.Expected.Mobile);
        EXPECT_EQ(parsed.DataDir, row.Expected.DataDir);
        EXPECT_EQ(parsed.Demo, row.Expected.Demo);
        EXPECT_EQ(parsed.StartPage, row.Expected.StartPage);
        EXPECT_EQ(parsed.Language, row.Expected.Language);
        EXPECT_EQ(parsed.Size, row.Expected.Size);
    }
}

// The rules apply in order: no database, then no vehicle, then the requested page. A route is cut
// at its first colon, so "entry_edit:new:fuel" becomes the route "entry_edit" with the parameter
// "new:fuel".
TEST(MainRules, StartPageRules) {
    using S = TKXStartStep;
    // The step that puts the overview underneath. Editors, a vehicle with an id and the desktop's
    // about page open on top of it, so there is a page to return to.
    const S overview{S::skNavigate, "overview", ""};
    struct TRow {
        const char* Name;
        bool Started;
        bool Vehicle;
        QString Page;
        bool Mobile;
        std::vector<S> Expected;
    };
    const TRow rows[] = {
        {"no database", false, true, "stats", false, {S{S::skNavigate, "welcome", "error"}}},
        {"no vehicle, whatever page", true, false, "logbook", false, {S{S::skNavigate, "welcome", ""}}},
        {"a vehicle, no page", true, true, "", false, {overview}},
        {"an editor with a parameter",
         true,
         true,
         "entry_edit:new:fuel",
         false,
         {overview, S{S::skPush, "entry_edit", "new:fuel"}}},
        {"an editor without a parameter",
         true,
         true,
         "vehicle_edit",
         true,
         {overview, S{S::skPush, "vehicle_edit", ""}}},
        {"the vehicle without a parameter is a root",
         true,
         true,
         "vehicle",
         false,
         {S{S::skNavigate, "vehicle", ""}}},
        {"the vehicle with an id is pushed",
         true,
         true,
         "vehicle:v-1",
         false,
         {overview, S{S::skPush, "vehicle", "v-1"}}},
        {"about on the desktop opens over the overview",
         true,
         true,
         "about",
         false,
         {overview, S{S::skNavigate, "about", ""}}},
        {"about on the phone is a root", true, true, "about", true, {S{S::skNavigate, "about", ""}}},
        {"any other route is a root with its parameter",
         true,
         true,
         "logbook:fuel",
         false,
         {S{S::skNavigate, "logbook", "fuel"}}},
        {"editor suffix is matched exactly",
         true,
         true,
         "entry_EDIT",
         false,
         {S{S::skNavigate, "entry_EDIT", ""}}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Order matters in the comparison: pushing before navigating would lose the pushed page,
        // because Navigate replaces the stack.
        EXPECT_EQ(StartPageSteps(row.Started, row.Vehicle, row.Page, row.Mobile), row.Expected);
    }
}

// A size that is too small on one side is dropped as a whole, not corrected on that side: 639 x
// 900 becomes 1360 x 880, not 640 x 900. The limits themselves are allowed, as 320 x 480 on the
// phone shows. A null point means that no size was given and also yields the default.
TEST(MainRules, WindowSizeHonoursTheMinimum) {
    EXPECT_EQ(WindowSize(true, QPoint(300, 700)), QSize(400, 860));
    EXPECT_EQ(WindowSize(true, QPoint(320, 480)), QSize(320, 480));
    EXPECT_EQ(WindowSize(false, QPoint(1024, 768)), QSize(1024, 768));
    EXPECT_EQ(WindowSize(false, QPoint(639, 900)), QSize(1360, 880));
    EXPECT_EQ(WindowSize(false, QPoint(800, 479)), QSize(1360, 880));
    EXPECT_EQ(WindowSize(false, QPoint()), QSize(1360, 880));
}

class ShellStart : public ShellTest {};

// A database that does not open: the welcome page's error card, no host, and the toast's heading
// followed by the store's own reason, in the run's language.
TEST_F(ShellStart, WithoutDatabaseShowsTheHeadingAndTheStoresReason) {
    struct TRow {
        const char* Name;
        bool Damaged; // else bytes that no key opens
        // Holds the complete argument, which is passed to Start as it stands.
        const char* Lang;
        QString Toast;
    };
    const TRow rows[] = {
        {"wrong key, English", false, "lang=en",
         "Database could not be opened: The configured key does not open the database (a different "
         "passphrase?)."},
        {"wrong key, German", false, "lang=de",
         "Datenbank konnte nicht geöffnet werden: Der eingestellte Schlüssel öffnet die Datenbank nicht "
         "(eine andere Passphrase?)."},
        {"damaged file, English", true, "lang=en",
         "Database could not be opened: The database file is damaged."},
        {"damaged file, German", true, "lang=de",
         "Datenbank konnte nicht geöffnet werden: Die Datenbankdatei ist beschädigt."},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // The file has to be spoiled before Start, since start-up is what opens the database.
        if (row.Damaged)
            DamageDatabase();
        else
            BreakDatabase();
        // The demo option is given as well, to show that a failed open wins over filling in demo
        // data.
        TfrmMain& window = Start({"demo", row.Lang});
        EXPECT_FALSE(window.Started());
        EXPECT_EQ(Stack(), QStringList{"welcome"});
        EXPECT_EQ(window.TopPage()->Param(), "error");
        ASSERT_NE(window.ToastControl(), nullptr);
        EXPECT_EQ(window.ToastControl()->Fill(), 0xFFC4362Cu);
        EXPECT_EQ(VisibleTexts(window.ToastControl()), QStringList{row.Toast});
        // Neither host may run when there is no database behind the window.
        EXPECT_EQ(FSync.Starts, 0);
        EXPECT_EQ(FGps.Starts, 0);
        // Cutting five characters removes "lang=", so the second row writes the image
        // start-error-key-de.
        Screenshot(QStringLiteral("start-error-%1-%2")
                       .arg(row.Damaged ? "damaged" : "key", QString(row.Lang).mid(5)));
        CloseWindow();
    }
}

TEST_F(ShellStart, WithoutVehicleEveryStartPageIsTheWelcomePage) {
    TfrmMain& window = Start({"page=logbook"});
    // On failure the message carries the start error, which tells a database problem from a wrong
    // start page.
    EXPECT_TRUE(window.Started()) << window.StartError().toStdString();
    EXPECT_EQ(Stack(), QStringList{"welcome"});
    EXPECT_EQ(window.RootKey(), "welcome");
    EXPECT_EQ(window.windowTitle(), "Karvex – In Vorbereitung");
    EXPECT_EQ(window.ToastControl(), nullptr);
    // The hosts depend on the database, not on a vehicle, so both start once even on the welcome
    // page.
    EXPECT_EQ(FSync.Starts, 1);
    EXPECT_EQ(FGps.Starts, 1);
}

TEST_F(ShellStart, EditorRouteIsPushedOverTheOverviewWithTheRestAsParameter) {
    AddVehicle("Golf");
    TfrmMain& window = Start({"--page=entry_edit:new:fuel"});
    EXPECT_EQ(Stack(), (QStringList{"overview", "entry_edit"}));
    EXPECT_EQ(window.RootKey(), "overview");
    // Only the first colon separates route and parameter; the second one belongs to the value.
    EXPECT_EQ(window.TopPage()->Param(), "new:fuel");
    EXPECT_TRUE(window.TopPage()->IsDetail());
    EXPECT_FALSE(window.Pages().front()->isVisible());
}

TEST_F(ShellStart, VehicleIsARootWithoutParameterAndPushedWithOne) {
    AddVehicle("Golf");
    Start({"page=vehicle"});
    EXPECT_EQ(Stack(), QStringList{"vehicle"});
    EXPECT_FALSE(Window().TopPage()->IsDetail());
    // The first window must be gone before the same test starts another one with different
    // arguments.
    CloseWindow();
    Start({"page=vehicle:v-7"});
    EXPECT_EQ(Stack(), (QStringList{"overview", "vehicle"}));
    EXPECT_EQ(Window().TopPage()->Param(), "v-7");
}

TEST_F(ShellStart, AboutIsADialogOnTheDesktopAndTheRootOnThePhone) {
    AddVehicle("Golf");
    TfrmMain& desktop = Start({"page=about"});
    EXPECT_EQ(Stack(), QStringList{"overview"});
    ASSERT_NE(desktop.DialogPage(), nullptr);
    EXPECT_EQ(RouteOf(desktop.DialogPage()), "about");
    EXPECT_TRUE(desktop.DialogPage()->IsDetail());
    // The dialog is as high as the page's content column, at most the window less 60.
    const TKXRectangle* panel = desktop.OverlayPanel();
    // The smaller value wins: in a window 880 high the panel grows with its content up to 820 and
    // no further.
    EXPECT_EQ(panel->Height(), std::min(desktop.DialogPage()->Body()->Height(), desktop.Height() - 60));
    EXPECT_EQ(panel->Width(), 600);

    CloseWindow();
    // The same argument gives a root page here, because the phone layout does not open about as a
    // dialog.
    TfrmMain& phone = Start({"page=about", "mobile"});
    EXPECT_EQ(Stack(), QStringList{"about"});
    EXPECT_EQ(phone.DialogPage(), nullptr);
    EXPECT_EQ(phone.FormFactor(), ffMobile);
}

TEST_F(ShellStart, SizeAndLanguageApplyToThisRunOnly) {
    AddVehicle("Golf");
    TfrmMain& window = Start({"lang=en", "size=1024x768"});
    EXPECT_TRUE(IsEnglish());
    // The language from the command line is applied but not stored, so the saved setting stays
    // empty and a later run is not affected.
    EXPECT_EQ(TKXApp::Current().Setting("language"), "");
    EXPECT_EQ(Stack(), QStringList{"overview"});
    EXPECT_EQ(window.windowTitle(), "Karvex – Coming soon");
    EXPECT_EQ(QSize(window.width(), window.height()), QSize(1024, 768));
    CloseWindow();
    // A width of 300 is below the phone's minimum, so the requested height of 700 is dropped along
    // with it.
    Start({"mobile", "size=300x700"});
    EXPECT_EQ(QSize(Window().width(), Window().height()), QSize(400, 860));
}

TEST_F(ShellStart, DemoFillsADatabaseWithoutVehiclesAndStartsOnTheOverview) {
    QString error;
    ASSERT_TRUE(TKXApp::Current().Start(error)) << error.toStdString();
    FStore->Exec(QStringLiteral("PRAGMA synchronous = OFF")); // the set is a few hundred transactions
    TfrmMain& window = Start({"--demo"});
    EXPECT_TRUE(window.Started());
    // This reference is used again after the window was closed and reopened, so the repository
    // must belong to the app and outlive the window.
    TKXRepo& repo = TKXApp::Current().Repo();
    EXPECT_TRUE(HasDemoData(repo));
    EXPECT_EQ(repo.Vehicles(true).size(), 4u);
    EXPECT_EQ(repo.FarmTanks().size(), 1u);
    EXPECT_EQ(repo.Contacts().size(), 4u);
    EXPECT_EQ(Stack(), QStringList{"overview"});
    CloseWindow();
    Start({"demo"}); // now there are vehicles
    // Still 4: a second run with the option must not add the set again.
    EXPECT_EQ(repo.Vehicles(true).size(), 4u);
}

TEST_F(ShellStart, DemoOnADatabaseWithAVehicleCreatesNothing) {
    AddVehicle("Golf");
    Start({"demo"});
    // One existing vehicle is enough to block the demo data, so a user's own records do not get
    // mixed with it.
    EXPECT_FALSE(HasDemoData(TKXApp::Current().Repo()));
    EXPECT_EQ(TKXApp::Current().Repo().Vehicles(true).size(), 1u);
    EXPECT_EQ(Stack(), QStringList{"overview"});
}

TEST_F(ShellStart, DataFolderIsCreatedAndBecomesTheDataRoot) {
    // The path has two levels, so creating the folder has to include its parent.
    const QString folder = FDir.File("eigene/daten");
    Start({"data=" + folder});
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(TKXPaths::DataDir(), folder);
}

TEST_F(ShellStart, ClosingStopsTheHostsAndStopsListening) {
    Start();
    FGps.FailShutdown = true; // stopped first; its failure must not keep sync running or escape
    CloseWindow();
    // Exactly one shutdown each, although the GPS host failed in its own: the failure is contained
    // and sync still gets its turn.
    EXPECT_EQ(FSync.Shutdowns, 1);
    EXPECT_EQ(FGps.Shutdowns, 1);
    TKXApp::Current().Changed(chEntries); // would reach a freed window if it still listened
}

TEST_F(ShellStart, StartUpFillsTheSplashAndReceivesSyncLinksUntilTheWindowGoes) {
    AddVehicle(QStringLiteral("Golf"));
    // The splash must exist before Start, because start-up writes its progress into the label. The
    // text read afterwards is the last one written.
    ShowSplash();
    Start();
    ASSERT_NE(SplashStatusLabel(), nullptr);
    EXPECT_EQ(SplashStatusLabel()->Text(), QStringLiteral("Bereit"));
    CloseSplash();

    // With a window open the link brings up the sync page. Delivery goes through the event loop,
    // so Flush has to run before the stack is checked.
    DeliverSyncLink(QStringLiteral("karvex://sync?c=ABC"));
    Flush();
    EXPECT_EQ(Stack().last(), QStringLiteral("sync"));

    CloseWindow();
    DeliverSyncLink(QStringLiteral("karvex://sync?c=DEF"));
    Flush();
    EXPECT_EQ(PendingSyncLink(), QStringLiteral("karvex://sync?c=DEF")); // kept, no window to take it
    // The handler is global rather than part of the window, so it is cleared here to keep later
    // tests independent of this one.
    SetLinkHandler(nullptr);
}
