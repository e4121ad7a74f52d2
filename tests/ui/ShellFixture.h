#pragma once
// The headless fixture of the main window: the window on a temporary data folder with fake hosts,
// driven by route and through the shell contract, read back as page stack, texts and geometry.

#include "core/Errors.h"
#include "core/Store.h"
#include "tests/support/TestSupport.h"
#include "ui/Main.h"

#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace kx::test {

// Counts what the window asks of the sync host; its shut-down can be made to fail.
class TFakeSyncHost : public TKXIdleSyncHost {
public:
    void Start() override { ++Starts; }
    void Shutdown() override {
        ++Shutdowns;
        if (FailShutdown)
            throw EKXError(QStringLiteral("Synchronisation lässt sich nicht beenden"));
    }
    // The final sync before closing: wanted when WantsFinal is set; it ends only when the test calls
    // FinalDone (or never).
    bool WantsFinalSync() override { return WantsFinal; }
    void FinalSync(int limitMs, std::function<void()> done) override {
        FinalLimits.push_back(limitMs);
        FinalDone = std::move(done);
    }
    int Starts = 0;
    int Shutdowns = 0;
    bool FailShutdown = false;
    bool WantsFinal = false;
    std::vector<int> FinalLimits;
    std::function<void()> FinalDone;
};

class TFakeGpsHost : public IKXGpsHost {
public:
    void Start() override { ++Starts; }
    void Shutdown() override {
        ++Shutdowns;
        if (FailShutdown)
            throw EKXError(QStringLiteral("Abruf lässt sich nicht beenden"));
    }
    int Starts = 0;
    int Shutdowns = 0;
    bool FailShutdown = false;
};

// A page of the tests, registered under the routes "t_page" (plain), "t_edit" and "about" (both
// tracking changes). Its content: a heading, Rows blocks of 40, and for editors a write by code
// during the build, as a field filled with its stored value does.
class TTestPage : public TKXPage {
public:
    TTestPage(QWidget* parent, const QString& route, bool tracking);

    QString Title() const override { return TitleText; }
    bool CanLeave() override { return Leave; }
    void DataChanged() override;
    void BuildContent() override;

    // A control inside the content, for edits "by the user" after the build.
    QWidget* Field() const { return FField; }

    QString Route;
    QString TitleText;
    int Rows = 3;
    bool Leave = true;
    bool Throw = false;
    int Builds = 0;
    int DataChanges = 0;

private:
    QWidget* FField = nullptr;
};

// Routes the fixture's pages answer to.
QString RouteOf(const TKXPage* page);

class ShellTest : public ::testing::Test {
public:
    // Texts of the visible labels and wrapped texts under root, in tree order.
    static QStringList VisibleTexts(QWidget* root);
    // The visible button with that caption under root; nullptr when there is none.
    static TKXButton* FindButton(QWidget* root, const QString& caption);
    // Clicks the button with that caption through the mouse and runs what the click queued.
    static void ClickButton(QWidget* root, const QString& caption);
    static void Flush();
    static void Wait(int ms);

protected:
    ShellTest();
    ~ShellTest() override;

    // Builds and shows the window with the arguments and the fake hosts; syncHost, when given, takes
    // the place of FSync.
    TfrmMain& Start(const QStringList& arguments = {}, IKXSyncHost* syncHost = nullptr);
    TfrmMain& Window() { return *FWindow; }
    // Adds a live vehicle, so that the start page can be the overview.
    QString AddVehicle(const QString& name);
    // Writes bytes into the database file that no key can open.
    void BreakDatabase();
    // Writes a database whose first page no longer authenticates under the right key.
    void DamageDatabase();
    // Closes the window as the program does at its end.
    void CloseWindow();

    // The text of the toast on show; empty when there is none.
    QString ToastText();
    // The routes of the page stack, bottom first.
    QStringList Stack() const;
    TTestPage* TopTestPage() const;
    // Clicks the dimmed area of the overlay (its top left corner, outside any panel).
    void ClickBackdrop(TKXRectangle* backdrop);
    // Grabs the window into the screenshot folder of the build; answers the image.
    QImage Screenshot(const QString& name);

    TTempDir FDir;
    TFakeSyncHost FSync;
    TFakeGpsHost FGps;
    std::unique_ptr<TKXStore> FStore;
    std::unique_ptr<TfrmMain> FWindow;
};

} // namespace kx::test
