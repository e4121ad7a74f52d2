// Karvex: one window. Everything of the start-up happens while the main window is created.
#include "ui/Main.h"
#include "catalog/App.h"
#include "core/Lang.h"
#include "pages/Pages.h"
#include "reports/Texts.h"
#include "sync/CloudRegister.h"
#include "sync/OAuthSignIn.h"
#include "sync/Texts.h"
#include "ui/GpsHost.h"
#include "ui/Opener.h"
#include "ui/Page.h"
#include "ui/Splash.h"
#include "ui/SyncHost.h"
#include "ui/Texts.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Explicit registrations: ones made by static initialisers could be dropped by the linker.
    kx::RegisterReportsTexts();
    kx::RegisterSyncTexts();
    kx::RegisterUiTexts();
    kx::RegisterPages();
    kx::InstallShellKitHost();
    kx::RegisterCloudStores();
    kx::SetSignInBrowser([](const QString& address) { return kx::OpenExternal(address); });
    kx::ShowSplash();
    // The window starts and stops the one sync engine through this host; the pages read it too.
    kx::SetSyncHost(&kx::TheSyncHost());
    int result = 0;
    {
        kx::TKXMainOptions options;
        options.Arguments = QCoreApplication::arguments().mid(1);
        options.SystemLanguage = kx::SystemPreferredLanguage();
        options.GpsHost = &kx::TheGpsHost();
        kx::TfrmMain window(options);
        window.show();
        // Once the window has been shown: the splash goes after its minimum time on screen.
        QTimer::singleShot(0, [] { kx::CloseSplash(); });
        result = QApplication::exec();
    }
    kx::SetSyncHost(nullptr);
    kx::ShutdownOAuthSignIn();
    // The context goes before the application object, while Qt can still log its shut-down.
    kx::TKXApp::FreeCurrent();
    return result;
}
