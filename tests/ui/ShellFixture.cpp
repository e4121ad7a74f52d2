/*
 * Sets up a complete application on a temporary folder for each test and opens the main window on
 * it with fake hosts. The constructor prepares language, paths, store and application; Start then
 * creates the window, and the destructor takes everything down in reverse. Between these, the
 * helpers put vehicles or a damaged file into the database, click through real mouse events and
 * translate the open pages back into route names. Helpers that read or click need a window, so
 * Start comes first.
 */
#include "tests/ui/ShellFixture.h"

#include "catalog/App.h"
#include "core/Errors.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "core/Store.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/MainPlaceholder.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Theme.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <map>

namespace kx::test {

namespace {

// Registered once per process, however many tests run. The factories are kept after this function
// returns, so they hold route and tracking by value.
void RegisterTestPages() {
    static const bool registered = [] {
        const auto page = [](const QString& route, bool tracking) {
            RegisterPage(
                route, [route, tracking](QWidget* parent) { return new TTestPage(parent, route, tracking); });
        };
        page(QStringLiteral("t_page"), false);
        page(QStringLiteral("t_edit"), true);
        page(QStringLiteral("about"), true);
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

// ---- TTestPage ----

TTestPage::TTestPage(QWidget* parent, const QString& route, bool tracking)
    : TKXPage(parent), Route(route), TitleText(route) {
    FTrackChanges = tracking;
}

void TTestPage::DataChanged() {
    ++DataChanges;
    TKXPage::DataChanged();
}

// The build is counted before the possible exception, so a failed attempt shows in Builds as well.
void TTestPage::BuildContent() {
    ++Builds;
    if (Throw)
        throw EKXError(QStringLiteral("Die Daten konnten nicht gelesen werden"));
    TKXKit::Text(FBody, QStringLiteral("Seite ") + Route, TKXTheme::SectionTitle);
    for (int i = 0; i < Rows; ++i)
        TKXKit::Spacer(FBody, 40);
    FField = TKXKit::Text(FBody, QStringLiteral("Feld"), TKXTheme::Body);
    MarkPageDirty(FField); // a value written by code while the page builds
}

QString RouteOf(const TKXPage* page) {
    if (const auto* placeholder = dynamic_cast<const TKXPlaceholderPage*>(page))
        return placeholder->Key();
    if (const auto* test = dynamic_cast<const TTestPage*>(page))
        return test->Route;
    // The start pages live in pages/, above the shell these helpers test.
    static const std::map<QString, QString> startPages = {
        {QStringLiteral("kx::TKXWelcomePage"), QStringLiteral("welcome")},
        {QStringLiteral("kx::TKXMorePage"), QStringLiteral("more")},
        {QStringLiteral("kx::TKXAboutPage"), QStringLiteral("about")}};
    // Pages known here by class name only are looked up through Qt's meta object, whose name
    // includes the namespace. A null page fails both casts above and ends, like an unknown class,
    // in an empty string.
    const auto found =
        page ? startPages.find(QString::fromLatin1(page->metaObject()->className())) : startPages.end();
    return found != startPages.end() ? found->second : QString();
}

// ---- ShellTest ----

ShellTest::ShellTest() {
    SetLanguage(QStringLiteral("de"));
    SetSystemLanguage(QStringLiteral("de"));
    // The root folder is redirected before the store and the application are created, so that they
    // start out on the temporary folder.
    TKXPaths::SetRootForTests(FDir.Path());
    FStore = std::make_unique<TKXStore>(FDir.File(QStringLiteral("karvex.db")));
    TKXApp::SetCurrent(std::make_unique<TKXApp>(*FStore));
    RegisterTestPages();
}

ShellTest::~ShellTest() {
    // The order matters: the window uses the application, and the application holds a reference to
    // the store. Language and paths are global and are put back for the next test.
    CloseWindow();
    TKXApp::FreeCurrent();
    FStore.reset();
    TKXPaths::SetRootForTests(QString());
    SetLanguage(QStringLiteral("de"));
    SetSystemLanguage(QString());
}

// Without a host of its own the test gets FSync. The new window is constructed before a previous
// one in FWindow is released, so call CloseWindow before starting again if the two must not
// overlap.
TfrmMain& ShellTest::Start(const QStringList& arguments, IKXSyncHost* syncHost) {
    TKXMainOptions options;
    options.Arguments = arguments;
    options.SystemLanguage = QStringLiteral("de");
    options.SyncHost = syncHost ? syncHost : &FSync;
    options.GpsHost = &FGps;
    FWindow = std::make_unique<TfrmMain>(options);
    FWindow->show();
    Flush();
    return *FWindow;
}

void ShellTest::CloseWindow() {
    FWindow.reset();
    Flush();
}

QString ShellTest::AddVehicle(const QString& name) {
    QString error;
    // Vehicles are often added before a window exists, so the application is started here. This
    // runs for each vehicle, so a repeated start has to succeed too.
    EXPECT_TRUE(TKXApp::Current().Start(error)) << error.toStdString();
    TKXVehicle vehicle;
    vehicle.VehicleTypeId = QStringLiteral("vt.car");
    vehicle.Name = name;
    TKXApp::Current().Repo().Save(vehicle);
    return vehicle.Id;
}

void ShellTest::BreakDatabase() {
    QFile file(FDir.File(QStringLiteral("karvex.db")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
}

void ShellTest::DamageDatabase() {
    const QString name = FDir.File(QStringLiteral("karvex.db"));
    // Starts from a new file. The inner block destroys the store before the file is edited from
    // outside.
    QFile::remove(name);
    {
        TKXStore store(name);
        ASSERT_TRUE(store.Open());
        store.Exec(QStringLiteral("CREATE TABLE t (a TEXT)"));
        store.Exec(QStringLiteral("INSERT INTO t VALUES (zeroblob(20000))"));
    }
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(2000);
    const char byte = file.read(1).at(0);
    // Reading moved the position on by one, so it is set back to overwrite the same byte. XOR with
    // a non-zero mask always changes the value: 0x00 becomes 0x5A.
    file.seek(2000);
    file.write(QByteArray(1, char(byte ^ 0x5A)));
}

QStringList ShellTest::Stack() const {
    QStringList routes;
    for (const TKXPage* page : FWindow->Pages())
        routes << RouteOf(page);
    return routes;
}

QString ShellTest::ToastText() {
    return FWindow->ToastControl() ? FWindow->ToastControl()->Text() : QString();
}

TTestPage* ShellTest::TopTestPage() const {
    return dynamic_cast<TTestPage*>(FWindow->TopPage());
}

QStringList ShellTest::VisibleTexts(QWidget* root) {
    // The qualified name picks the free function; without it the method would call itself.
    return kx::test::VisibleTexts(root);
}

TKXButton* ShellTest::FindButton(QWidget* root, const QString& caption) {
    if (!root)
        return nullptr;
    for (TKXButton* button : root->findChildren<TKXButton*>()) {
        if (button->Caption() == caption && button->isVisibleTo(root))
            return button;
    }
    return nullptr;
}

void ShellTest::ClickButton(QWidget* root, const QString& caption) {
    TKXRectangle* button = FindButton(root, caption);
    if (!button) {
        // Records a failure and returns, so a missing button does not crash the remaining tests.
        ADD_FAILURE() << "no button " << caption.toStdString();
        return;
    }
    ClickCentre(button);
    Flush();
}

void ShellTest::ClickBackdrop(TKXRectangle* backdrop) {
    ASSERT_NE(backdrop, nullptr);
    ClickAt(backdrop, QPointF(4, 4));
    Flush();
}

void ShellTest::Flush() {
    FlushEvents();
}

// Runs a real event loop for the given time, so timers and animations go on meanwhile.
void ShellTest::Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QImage ShellTest::Screenshot(const QString& name) {
    return SaveScreenshot(FWindow.get(), QStringLiteral(KX_SCREENSHOT_DIR), name);
}

} // namespace kx::test
