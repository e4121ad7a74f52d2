/*
 * Starts the application context on a temporary store, with a fixed clock and German as language,
 * so tests can drive the entry editor. The Add helpers write straight through the repository of
 * the current context and return ids, which a test hands to further helpers or to Open. Open puts
 * a fresh page on the recording shell, where Type and Pick act on its fields and Settle runs what
 * was queued meanwhile. What reached the database and which changes were announced can then be
 * read back. The context, data root, language and hooks outlive one test, so the destructor puts
 * them back.
 */
#include "tests/pages/EntryEditFixture.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/Fields.h"
#include "ui/Layout.h"
#include "ui/Pressable.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimeZone>

namespace kx::test {

EntryEditTest::EntryEditTest() : FClock(QDateTime(QDate(2026, 10, 14), QTime(9, 0), QTimeZone::utc())) {
    // Set before the context starts, so a path looked up during the start already lies in the
    // temporary folder.
    TKXPaths::SetRootForTests(FData.Path());
    TKXApp::SetCurrent(std::make_unique<TKXApp>(FStore.Store()));
    QString error;
    EXPECT_TRUE(TKXApp::Current().Start(error)) << error.toStdString();
    // Must follow Start, which applies the system's language and would replace this one.
    SetLanguage(QStringLiteral("de"));
    TKXTheme::LoadFonts();
    // Registered after Start, so FChanges holds nothing from the start itself. The listener
    // captures this; the destructor frees the context while FChanges still exists.
    TKXApp::Current().AddListener([this](TKXChange change) { FChanges.push_back(change); });
    FuelPriceHooks() = TKXFuelPriceHooks();
    TireLinkHooks() = TKXTireLinkHooks();
}

EntryEditTest::~EntryEditTest() {
    // The page goes first, while context and hooks still stand; Settle then runs what closing it
    // queued.
    FPage.reset();
    Settle();
    FuelPriceHooks() = TKXFuelPriceHooks();
    TireLinkHooks() = TKXTireLinkHooks();
    TKXApp::FreeCurrent();
    TKXPaths::SetRootForTests(QString());
    SetLanguage(QStringLiteral("de"));
}

QString EntryEditTest::AddVehicle(const TVehicleSpec& spec) {
    TKXVehicle vehicle;
    vehicle.Name = spec.Name;
    vehicle.VehicleTypeId = spec.Type;
    vehicle.AgriDiesel = spec.AgriDiesel;
    // Vehicle and counter refer to each other by id, so the vehicle is saved, then the counter,
    // then the vehicle again with MainCounterId. With ckNone the second save is skipped and
    // MainCounterId stays unset.
    Repo().Save(vehicle);
    if (spec.Counter != ckNone) {
        TKXCounter counter;
        counter.VehicleId = vehicle.Id;
        counter.Kind = spec.Counter;
        counter.IsMain = true;
        counter.StartValue = spec.CounterStart;
        Repo().Save(counter);
        vehicle.MainCounterId = counter.Id;
        Repo().Save(vehicle);
    }
    if (!spec.Energy.isEmpty()) {
        TKXTank tank;
        tank.VehicleId = vehicle.Id;
        tank.EnergyId = spec.Energy;
        tank.EnergyUnit = spec.Unit;
        tank.Capacity = spec.Capacity;
        Repo().Save(tank);
    }
    TKXApp::Current().SetCurrentVehicleId(vehicle.Id);
    return vehicle.Id;
}

QString EntryEditTest::MainCounter(const QString& vehicleId) {
    // vehicleId must name a stored vehicle, as the loaded result is used directly.
    return Repo().LoadVehicle(vehicleId)->MainCounterId;
}

QString EntryEditTest::AddRefuel(const QString& vehicleId, TDate date, double counter, double quantity,
                                 bool full, const QString& farmTankId) {
    TKXEntry entry;
    entry.VehicleId = vehicleId;
    entry.Kind = ekFuel;
    entry.Date = date;
    entry.CounterValue = counter;
    entry.CounterId = MainCounter(vehicleId);
    entry.HasFuel = true;
    entry.Fuel.EnergyId = QStringLiteral("energy.diesel");
    entry.Fuel.Quantity = quantity;
    entry.Fuel.FullTank = full;
    entry.Fuel.UnitPrice = Currency::FromRaw(17990);
    entry.Fuel.FarmTankId = farmTankId;
    // Derived from the price set above, so amount and fuel part agree: 40 units cost 40 times
    // UnitPrice.
    entry.Amount = MulCurrency(entry.Fuel.UnitPrice, quantity);
    entry.CategoryId = QStringLiteral("cost.fuel.diesel");
    Repo().SaveEntry(entry);
    return entry.Id;
}

QString EntryEditTest::AddEntry(const QString& vehicleId, TKXEntryKind kind, TDate date, double counter) {
    TKXEntry entry;
    entry.VehicleId = vehicleId;
    entry.Kind = kind;
    entry.Date = date;
    entry.CounterValue = counter;
    entry.Title = QStringLiteral("Wäsche");
    entry.Amount = Currency::Units(10);
    Repo().SaveEntry(entry);
    return entry.Id;
}

QString EntryEditTest::AddFarmTank(const QString& name, Currency purchasePrice) {
    TKXFarmTank tank;
    tank.Name = name;
    tank.EnergyId = QStringLiteral("energy.diesel");
    tank.Capacity = 3000;
    Repo().Save(tank);
    // A price of zero or less leaves the tank without a purchase. Otherwise 2000 units go into a
    // capacity of 3000, dated six weeks before the fixed clock's 14 October.
    if (purchasePrice > Currency()) {
        TKXFarmMove move;
        move.FarmTankId = tank.Id;
        move.Kind = fmPurchase;
        move.Date = EncodeDate(2026, 9, 1);
        move.Quantity = 2000;
        move.Price = purchasePrice;
        Repo().Save(move);
    }
    return tank.Id;
}

TKXEntryEditPage& EntryEditTest::Open(const QString& param, TKXFormFactor factor, double width) {
    FPage.reset();
    FShell.Factor = factor;
    FPage = std::make_unique<TKXEntryEditPage>(nullptr);
    FPage->SetShell(&FShell);
    // Shell, parameter and size are all in place before Rebuild, so the build can use them.
    FPage->SetParam(param);
    FPage->SetSize(width, 900);
    FPage->show();
    FPage->Rebuild();
    return *FPage;
}

void EntryEditTest::Settle() {
    // Work run in one round may queue more, hence several rounds; the fixed number keeps the wait
    // bounded.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void EntryEditTest::Type(TKXTextField* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    field->Edit()->setText(text);
    // QLineEdit sends textEdited for user input but not for setText, so it is sent by hand.
    emit field->Edit()->textEdited(text);
}

void EntryEditTest::Pick(TKXChoiceField* field, const QString& key) {
    ASSERT_NE(field, nullptr);
    field->Button()->Click();
    // The click should have left the picker's callback in the shell; calling it with the key
    // answers in the user's place.
    ASSERT_TRUE(FShell.PickerResult);
    FShell.PickerResult(key);
}

std::optional<TKXEntry> EntryEditTest::Stored(const QString& id) {
    return Repo().EntryWithDetails(id);
}

int EntryEditTest::CountRows(const QString& sqlTail) {
    // sqlTail is a table name with an optional WHERE part, inserted as it stands, so the caller
    // quotes its own literals.
    return static_cast<int>(
        FStore.Store().ScalarInt(QStringLiteral("SELECT COUNT(*) FROM ") + sqlTail, {}, -1));
}

QImage EntryEditTest::Screenshot(const QString& name) {
    FPage->SetHeight(FPage->Body()->Height() + 20);
    return SaveScreenshot(FPage.get(), QStringLiteral(KX_SCREENSHOT_DIR), name);
}

QStringList EntryEditTest::VisibleTexts() const {
    // Qualified because the member of the same name hides the free function.
    return kx::test::VisibleTexts(FPage.get());
}

} // namespace kx::test
