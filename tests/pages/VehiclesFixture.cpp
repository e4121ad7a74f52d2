/*
 * Shows pages found by their route on a temporary store, with a fixed clock and a data folder of
 * the test. The constructor sets process-wide state (data root, current app, language, page
 * registry), and the destructor takes back the first three after the page is gone. Tests fill the
 * store first, then call Show, and read texts, actions or a screenshot from the page it made.
 */
#include "tests/pages/VehiclesFixture.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "logic/Demo.h"
#include "pages/Pages.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/Layout.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimeZone>

namespace kx::test {

VehiclesPageTest::VehiclesPageTest() : FClock(QDateTime(QDate(2026, 10, 14), QTime(9, 0), QTimeZone::utc())) {
    TKXPaths::SetRootForTests(FData.Path()); // receipts and thumbnails stay in the test's folder
    TKXApp::SetCurrent(std::make_unique<TKXApp>(FStore.Store()));
    QString error;
    EXPECT_TRUE(TKXApp::Current().Start(error)) << error.toStdString();
    SetLanguage(QStringLiteral("de")); // the start applies the system's language
    TKXTheme::LoadFonts();
    // Show finds its page classes by route, so they must be registered before the first call.
    RegisterPages();
}

VehiclesPageTest::~VehiclesPageTest() {
    // The page goes first and the queue is run while the app and the data root are still set; only
    // then are both taken away.
    FPage.reset();
    Flush();
    TKXApp::FreeCurrent();
    TKXPaths::SetRootForTests(QString());
    SetLanguage(QStringLiteral("de"));
}

void VehiclesPageTest::AddDemo() {
    // The clock is fixed, so the sample data is always dated from 14 October 2026 and tests can
    // rely on its dates.
    CreateDemoData(TKXApp::Current().Repo(), TKXClock::Now());
    // The data went straight into the repository, so the app is told that everything changed.
    TKXApp::Current().Changed(chAll);
}

QString VehiclesPageTest::VehicleOfType(const char* typeId) {
    for (const TKXVehicle& vehicle : TKXApp::Current().Repo().Vehicles(true))
        if (vehicle.VehicleTypeId == QLatin1String(typeId))
            return vehicle.Id;
    return {};
}

QString VehiclesPageTest::AddVehicle(const QString& name, const QString& typeId, bool archived,
                                     TKXCounterKind counter) {
    TKXRepo& repo = TKXApp::Current().Repo();
    TKXVehicle vehicle;
    vehicle.Name = name;
    vehicle.VehicleTypeId = typeId;
    vehicle.Archived = archived;
    repo.Save(vehicle);
    // With ckNone the vehicle stays without a main counter. Otherwise it is saved a second time,
    // because the counter needs the vehicle's id and the vehicle then needs the counter's.
    if (counter != ckNone) {
        TKXCounter main;
        main.VehicleId = vehicle.Id;
        main.Kind = counter;
        main.IsMain = true;
        repo.Save(main);
        vehicle.MainCounterId = main.Id;
        repo.Save(vehicle);
    }
    return vehicle.Id;
}

TKXPage& VehiclesPageTest::Show(const QString& route, const QString& param, TKXFormFactor factor,
                                double width, double height) {
    FPage.reset();
    FShell.Factor = factor;
    // The lookup's result is called at once with a null parent, so route must be a registered one;
    // FPage owns the new page.
    FPage.reset(FindPageClass(route)(nullptr));
    FPage->SetShell(&FShell);
    FPage->SetParam(param);
    FPage->SetSize(width, height);
    FPage->show();
    FPage->Rebuild();
    return *FPage;
}

QImage VehiclesPageTest::Screenshot(const QString& name) {
    FPage->SetHeight(FPage->Body()->Height() + 20);
    return SaveScreenshot(FPage.get(), QStringLiteral(KX_SCREENSHOT_DIR), name);
}

void VehiclesPageTest::Flush() {
    // Handling one event can queue another, so a single pass might leave the page half updated.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

QStringList VehiclesPageTest::VisibleTexts(QWidget* root) const {
    return kx::test::VisibleTexts(root ? root : FPage.get());
}

QStringList VehiclesPageTest::ActionTexts() const {
    QStringList texts;
    // The pointers are guarded: a button already deleted reads as null and is left out.
    for (const QPointer<TKXButton>& button : FPage->Actions())
        if (button)
            texts << button->Caption();
    return texts;
}

} // namespace kx::test
