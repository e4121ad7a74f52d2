#include "tests/pages/PageTestSupport.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "logic/Demo.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTimeZone>

namespace kx::test {

PageTest::PageTest() : FClock(QDateTime(QDate(2026, 10, 14), QTime(9, 0), QTimeZone::utc())) {
    TKXPaths::SetRootForTests(FData.Path());
    TKXApp::SetCurrent(std::make_unique<TKXApp>(FStore.Store()));
    QString error;
    EXPECT_TRUE(TKXApp::Current().Start(error)) << error.toStdString();
    SetLanguage(QStringLiteral("de")); // the start applies the system's language
    TKXTheme::LoadFonts();
}

PageTest::~PageTest() {
    ClosePage();
    TKXApp::FreeCurrent();
    TKXPaths::SetRootForTests(QString());
    SetLanguage(QStringLiteral("de"));
}

QString PageTest::SaveVehicle(const TTestVehicle& spec) {
    TKXVehicle vehicle;
    vehicle.Name = spec.Name;
    vehicle.VehicleTypeId = spec.Type;
    vehicle.Archived = spec.Archived;
    vehicle.AgriDiesel = spec.AgriDiesel;
    vehicle.Country = spec.Country;
    Repo().Save(vehicle);
    if (spec.Counter) {
        TKXCounter counter;
        counter.VehicleId = vehicle.Id;
        counter.Kind = *spec.Counter;
        counter.IsMain = true;
        counter.StartValue = spec.CounterStart;
        Repo().Save(counter);
        vehicle.MainCounterId = counter.Id;
        Repo().Save(vehicle);
    }
    int nr = 1;
    for (const TTestTank& tankSpec : spec.Tanks) {
        TKXTank tank;
        tank.VehicleId = vehicle.Id;
        tank.Nr = nr++;
        tank.EnergyId = tankSpec.EnergyId;
        tank.EnergyUnit = tankSpec.Unit;
        tank.Capacity = tankSpec.Capacity;
        Repo().Save(tank);
    }
    return vehicle.Id;
}

QString PageTest::AddVehicle(const QString& typeId, TKXCounterKind kind,
                             const std::vector<TTestTank>& tanks) {
    TTestVehicle spec;
    spec.Type = typeId;
    spec.Counter = kind != ckNone ? std::optional(kind) : std::nullopt;
    spec.Tanks = tanks;
    const QString id = SaveVehicle(spec);
    TKXApp::Current().SetCurrentVehicleId(id);
    return id;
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

TKXPage& PageTest::ShowNew(const TKXPageClass& pageClass, TKXFormFactor factor, double width,
                           const QString& param, double height) {
    FPage.reset();
    FPage.reset(pageClass(nullptr));
    FShell.Factor = factor;
    FPage->SetShell(&FShell);
    FPage->SetParam(param);
    FPage->SetSize(width, height);
    FPage->show();
    FPage->Rebuild();
    return *FPage;
}

void PageTest::ClosePage() {
    FPage.reset();
    ProcessQueued();
}

void PageTest::Type(TKXTextField* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    field->Edit()->setText(text);
    emit field->Edit()->textEdited(text);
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

QStringList PageTest::VisibleTexts(QWidget* root) const {
    return kx::test::VisibleTexts(root ? root : FPage.get());
}

} // namespace kx::test
