#include "tests/pages/PageTestSupport.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "logic/Demo.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/Layout.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QTimeZone>

namespace kx::test {

PageTest::PageTest() : FClock(QDateTime(QDate(2026, 10, 14), QTime(9, 0), QTimeZone::utc())) {
    TKXApp::SetCurrent(std::make_unique<TKXApp>(FStore.Store()));
    QString error;
    EXPECT_TRUE(TKXApp::Current().Start(error)) << error.toStdString();
    SetLanguage(QStringLiteral("de"));
    TKXTheme::LoadFonts();
}

PageTest::~PageTest() {
    FPage.reset();
    ProcessQueued();
    TKXApp::FreeCurrent();
    SetLanguage(QStringLiteral("de"));
}

QString PageTest::AddVehicle(const QString& typeId, TKXCounterKind kind,
                             const std::vector<TTestTank>& tanks) {
    TKXVehicle vehicle;
    vehicle.Name = QStringLiteral("Testwagen");
    vehicle.VehicleTypeId = typeId;
    Repo().Save(vehicle);
    if (kind != ckNone) {
        TKXCounter counter;
        counter.VehicleId = vehicle.Id;
        counter.Kind = kind;
        counter.IsMain = true;
        Repo().Save(counter);
        vehicle.MainCounterId = counter.Id;
        Repo().Save(vehicle);
    }
    int nr = 1;
    for (const TTestTank& spec : tanks) {
        TKXTank tank;
        tank.VehicleId = vehicle.Id;
        tank.Nr = nr++;
        tank.EnergyId = spec.EnergyId;
        tank.EnergyUnit = spec.Unit;
        tank.Capacity = spec.Capacity;
        Repo().Save(tank);
    }
    TKXApp::Current().SetCurrentVehicleId(vehicle.Id);
    return vehicle.Id;
}

TKXEntry PageTest::AddEntry(TKXEntry entry) {
    if (entry.VehicleId.isEmpty())
        entry.VehicleId = TKXApp::Current().CurrentVehicleId();
    Repo().SaveEntry(entry);
    return entry;
}

void PageTest::AddDemo() {
    CreateDemoData(Repo(), TKXClock::Now());
    TKXApp::Current().Changed(chAll);
}

QString PageTest::VehicleOfType(const char* typeId) {
    for (const TKXVehicle& vehicle : Repo().Vehicles(true))
        if (vehicle.VehicleTypeId == QLatin1String(typeId))
            return vehicle.Id;
    return {};
}

void PageTest::ShowPage(TKXFormFactor factor, double width, const QString& param, double height) {
    FShell.Factor = factor;
    FPage->SetShell(&FShell);
    FPage->SetParam(param);
    FPage->SetSize(width, height);
    FPage->show();
    FPage->Rebuild();
}

void PageTest::ProcessQueued() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

QImage PageTest::Screenshot(const QString& name) {
    FPage->SetHeight(FPage->Body()->Height() + 20);
    return SaveScreenshot(FPage.get(), QStringLiteral(KX_SCREENSHOT_DIR), name);
}

QStringList PageTest::VisibleTexts() const {
    return kx::test::VisibleTexts(FPage.get());
}

} // namespace kx::test
