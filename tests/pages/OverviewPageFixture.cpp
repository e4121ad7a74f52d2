/*
 * Starts the application context on a temporary store, at a fixed time and in German, to show the
 * overview page on a recording shell. A test usually fills the store first and then calls Show,
 * which replaces the page before it and builds at once.
 */
#include "tests/pages/OverviewPageFixture.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "logic/Demo.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/Layout.h"
#include "ui/Theme.h"

#include <QDir>
#include <QTimeZone>

namespace kx::test {

OverviewPageTest::OverviewPageTest() : FClock(QDateTime(QDate(2026, 10, 14), QTime(9, 0), QTimeZone::utc())) {
    TKXApp::SetCurrent(std::make_unique<TKXApp>(FStore.Store()));
    QString error;
    EXPECT_TRUE(TKXApp::Current().Start(error)) << error.toStdString();
    SetLanguage(QStringLiteral("de")); // the start applies the system's language
    TKXTheme::LoadFonts();
}

OverviewPageTest::~OverviewPageTest() {
    // The page is destroyed before the context it was built on.
    FPage.reset();
    TKXApp::FreeCurrent();
    SetLanguage(QStringLiteral("de"));
}

void OverviewPageTest::AddDemo() {
    // The time comes from the fixed clock, so the sample data is dated alike on each run.
    CreateDemoData(TKXApp::Current().Repo(), TKXClock::Now());
    TKXApp::Current().Changed(chAll);
}

QString OverviewPageTest::VehicleOfType(const char* typeId) {
    // The first match wins when several vehicles share the type.
    for (const TKXVehicle& vehicle : TKXApp::Current().Repo().Vehicles(true))
        if (vehicle.VehicleTypeId == QLatin1String(typeId))
            return vehicle.Id;
    return {};
}

TKXOverviewPage& OverviewPageTest::Show(TKXFormFactor factor, double width, double height) {
    FPage.reset();
    FShell.Factor = factor;
    FPage = std::make_unique<TKXOverviewPage>(nullptr);
    FPage->SetShell(&FShell);
    FPage->SetSize(width, height);
    FPage->show();
    // Built last, once form factor, shell and size are set.
    FPage->Rebuild();
    return *FPage;
}

QImage OverviewPageTest::Screenshot(const QString& name) {
    FPage->SetHeight(FPage->Body()->Height() + 20);
    return SaveScreenshot(FPage.get(), QStringLiteral(KX_SCREENSHOT_DIR), name);
}

QStringList OverviewPageTest::VisibleTexts() const {
    return kx::test::VisibleTexts(FPage.get());
}

} // namespace kx::test
