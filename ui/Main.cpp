/*
 * Builds the main window and keeps the order of its start-up and shut-down. The constructor reads
 * the command line, starts the application context, builds the layout, adds its listeners and
 * shows the start page. A database that cannot be opened does not stop this: FStarted stays false,
 * the hosts are not started, and ShowStartPage reports FStartError as a toast. Steps that may fail
 * run in RunGuarded, so that one failure does not take the following steps with it.
 */
#include "ui/Main.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "logic/Demo.h"
#include "ui/FilePick.h"
#include "ui/MainTheme.h"
#include "ui/Notify.h"
#include "ui/Splash.h"
#include "ui/Texts.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QDir>
#include <QPainter>
#include <exception>

namespace kx {

void RegisterMainTexts() {
    // Pairs of German key and English text. "%1" must stand in both, because arg() fills it after
    // the lookup.
    RegisterTranslations({
        "Kosten, Wartung & Tanken",
        "Costs, Maintenance & Fuel",
        "Datenbank konnte nicht geöffnet werden",
        "Database could not be opened",
        "Datenbank konnte nicht geöffnet werden: %1",
        "Database could not be opened: %1",
        "Änderungen verwerfen?",
        "Discard changes?",
        "Deine Eingaben auf dieser Seite sind noch nicht gespeichert.",
        "Your input on this page has not been saved yet.",
        "Verwerfen",
        "Discard",
        "Weiter bearbeiten",
        "Keep editing",
        "OK",
        "OK",
        "Abbrechen",
        "Cancel",
        "Datenbank wird geöffnet …",
        "Opening database …",
        "Auswahllisten werden geladen …",
        "Loading lists …",
        "Bereit",
        "Ready",
    });
}

TfrmMain::TfrmMain(const TKXMainOptions& options)
    : TKXControl(nullptr), FSyncHost(options.SyncHost ? options.SyncHost : &SyncHost()),
      FGpsHost(options.GpsHost ? options.GpsHost : &GpsHost()) {
    TKXTheme::LoadFonts();
    // First, so that a failure during start-up can already be shown as a toast.
    FToastTimer = new QTimer(this);
    FToastTimer->setInterval(TKXTheme::Toast.DurationMs);
    Listen(FToastTimer, &QTimer::timeout, this, [this](QObject*) { ToastTick(); });

    // Must come before StartContext, which uses the data folder, the language and the demo switch
    // read here; the layout below depends on FMobile.
    ApplyCommandLine(options.Arguments);
    if (options.SystemLanguage)
        SetSystemLanguage(*options.SystemLanguage);
    SplashProgress(Tr("Datenbank wird geöffnet …"), 0.35);
    StartContext();
    SplashProgress(Tr("Auswahllisten werden geladen …"), 0.8);
    setWindowTitle(Tr("Karvex") + QStringLiteral(" – ") + Tr("Kosten, Wartung & Tanken"));

    const QSize size = WindowSize(FMobile, FCommandLine.Size);
    SetSize(size.width(), size.height());
    if (FMobile)
        BuildMobileLayout();
    else
        BuildDesktopLayout();

    // Added only once the layout stands, so no event reaches a window without its controls. The
    // hosts already run by now.
    FListener = TKXApp::Current().AddListener(
        [this](TKXChange change) { RunGuarded(this, "change listener", [&] { AppChanged(change); }); });
    FSyncListener = FSyncHost->AddListener(
        [this](TKXSyncEvent event) { RunGuarded(this, "sync listener", [&] { SyncEvent(event); }); });
    if (!FMobile) {
        FSyncTimer = new QTimer(this);
        FSyncTimer->setInterval(DesktopChrome.SyncTimerMs);
        Listen(FSyncTimer, &QTimer::timeout, this, [this](QObject*) { UpdateSyncIndicator(); });
        FSyncTimer->start();
        // Shows the state at once instead of after the first timer interval. The phone layout has
        // no such timer, hence the null check in the destructor.
        RunGuarded(this, "sync indicator", [this] { UpdateSyncIndicator(); });
    }
    ShowStartPage();
    InstallOpenHandlers(this);
    StartStartupTasks();
    SplashProgress(Tr("Bereit"), 1);
}

TfrmMain::~TfrmMain() {
    ClearOpenHandlers();
    FToastTimer->stop();
    if (FSyncTimer)
        FSyncTimer->stop();
    // Removed before the hosts shut down, so that a last sync event does not call into a window
    // that is being destroyed.
    RunGuarded(nullptr, "sync listener", [this] { FSyncHost->RemoveListener(FSyncListener); });
    // A host that fails to stop must neither keep the other from stopping nor leave the destructor;
    // the window is going, so the failure is only logged.
    RunGuarded(nullptr, "GPS host shut-down", [this] { FGpsHost->Shutdown(); });
    RunGuarded(nullptr, "sync host shut-down", [this] { FSyncHost->Shutdown(); });
    TKXApp::Current().RemoveListener(FListener);
}

void TfrmMain::ApplyCommandLine(const QStringList& arguments) {
    FCommandLine = ParseCommandLine(arguments);
    FMobile = FCommandLine.Mobile;
    // "data=" without a folder is ignored: the program keeps its usual data folder.
    if (!FCommandLine.DataDir.isEmpty()) {
        // Made absolute so that a later change of the working directory does not move the data:
        // "test" given in /tmp becomes /tmp/test.
        const QString folder = QDir(FCommandLine.DataDir).absolutePath();
        MakePrivatePath(folder);
        TKXPaths::SetRootForTests(folder);
    }
}

void TfrmMain::StartContext() {
    // The run's language before the database's own setting is known: a database that cannot be
    // opened is reported in it.
    SetLanguage(NormalizeLanguage(FCommandLine.Language));
    // Without a language argument no run language is set, which leaves the choice to the
    // database's own setting.
    if (!FCommandLine.Language.isEmpty())
        TKXApp::Current().SetRunLanguage(NormalizeLanguage(FCommandLine.Language)); // not stored
    FStarted = TKXApp::Current().Start(FStartError);
    if (!FStarted)
        return;
    // Sample data only into a database without vehicles, so it never mixes with the user's own.
    if (FCommandLine.Demo && !HasCurrentVehicle())
        RunGuarded(this, "sample data", [] { AddSampleData(TKXApp::Current(), TKXClock::Now()); });
    StartHosts();
}

void TfrmMain::StartHosts() {
    // Guarded one by one, so a sync host that fails to start does not keep the GPS host from
    // starting.
    RunGuarded(this, "sync host", [this] { FSyncHost->Start(); });
    RunGuarded(this, "GPS host", [this] { FGpsHost->Start(); });
}

bool TfrmMain::HasCurrentVehicle() {
    // A failing query leaves this false, so it counts as no vehicle.
    bool found = false;
    RunGuarded(this, "current vehicle", [&] { found = !TKXApp::Current().CurrentVehicleId().isEmpty(); });
    return found;
}

void TfrmMain::ShowStartPage() {
    // Without an open database the vehicle is not asked for at all.
    const bool vehicle = FStarted && HasCurrentVehicle();
    for (const TKXStartStep& step : StartPageSteps(FStarted, vehicle, FCommandLine.StartPage, FMobile)) {
        if (step.Kind == TKXStartStep::skPush)
            Push(step.Route, step.Param);
        else
            Navigate(step.Route, step.Param);
    }
    // Comes after the pages, with the reason from Start in place of "%1".
    if (!FStarted)
        Toast(Tr("Datenbank konnte nicht geöffnet werden: %1").arg(FStartError), true);
}

void TfrmMain::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // fromRgba keeps the alpha part of the colour, which the plain QColor constructor for such a
    // value would ignore.
    painter.fillRect(rect(), QColor::fromRgba(TKXTheme::WindowBackground));
}

} // namespace kx
