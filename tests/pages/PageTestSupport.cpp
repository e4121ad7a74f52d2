#include "tests/pages/PageTestSupport.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "logic/Demo.h"
#include "ui/Layout.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QTimeZone>

namespace kx::test {

namespace {

void WalkTexts(QWidget* root, QWidget* widget, QStringList& texts) {
    if (widget != root && !widget->isVisibleTo(root))
        return;
    if (auto* label = qobject_cast<TKXLabel*>(widget); label && !label->Text().isEmpty())
        texts << label->Text();
    if (auto* text = qobject_cast<TKXText*>(widget); text && !text->Text().isEmpty())
        texts << text->Text();
    for (QObject* child : widget->children())
        if (auto* childWidget = qobject_cast<QWidget*>(child))
            WalkTexts(root, childWidget, texts);
}

} // namespace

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
    const QString folder = QStringLiteral(KX_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QImage image = FPage->grab().toImage();
    EXPECT_TRUE(image.save(folder + QStringLiteral("/") + name + QStringLiteral(".png")));
    return image;
}

QStringList PageTest::VisibleTexts() const {
    QStringList texts;
    WalkTexts(FPage.get(), FPage.get(), texts);
    return texts;
}

} // namespace kx::test
