/*
 * Writes the vehicles, entries and farm tanks an entry editor test starts from, straight through
 * the repository, and acts as the user on the open page. AddVehicle comes first, since the entry
 * helpers need its id and it also sets the current vehicle. Changes announced by the app collect
 * in FChanges from construction until the page is closed.
 */
#include "tests/pages/entries/EntryEditFixture.h"

#include "ui/kit/Fields.h"
#include "ui/kit/Pressable.h"

#include <QCoreApplication>
#include <QLineEdit>

namespace kx::test {

EntryEditTest::EntryEditTest() {
    TKXApp::Current().AddListener([this](TKXChange change) { FChanges.push_back(change); });
    // The hooks are global, so they are set to defaults before each test as well as after it;
    // hooks left over from another test cannot reach this one.
    FuelPriceHooks() = TKXFuelPriceHooks();
    TireLinkHooks() = TKXTireLinkHooks();
}

EntryEditTest::~EntryEditTest() {
    ClosePage(); // while the changes it announces can still be recorded
    // Reset only after ClosePage, so the hooks a test installed stay in place while the page
    // closes.
    FuelPriceHooks() = TKXFuelPriceHooks();
    TireLinkHooks() = TKXTireLinkHooks();
}

QString EntryEditTest::AddVehicle(const TVehicleSpec& spec) {
    TTestVehicle vehicle;
    vehicle.Name = spec.Name;
    vehicle.Type = spec.Type;
    vehicle.AgriDiesel = spec.AgriDiesel;
    vehicle.Counter = spec.Counter != ckNone ? std::optional(spec.Counter) : std::nullopt;
    vehicle.CounterStart = spec.CounterStart;
    if (!spec.Energy.isEmpty())
        vehicle.Tanks = {{spec.Energy, spec.Unit, spec.Capacity}};
    const QString id = SaveVehicle(vehicle);
    // The vehicle added last is the current one; a test with several vehicles has to add the one
    // it edits last or switch back.
    TKXApp::Current().SetCurrentVehicleId(id);
    return id;
}

QString EntryEditTest::MainCounter(const QString& vehicleId) {
    // The id must belong to a stored vehicle, because the result is dereferenced unchecked.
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
    // Worked out from price and quantity, so the stored total agrees with the fuel data whatever
    // quantity a test passes.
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
    // Unlike AddRefuel, this gives the reading without a CounterId.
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
    // With a price of zero or less the tank stays without any move.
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
    return Show<TKXEntryEditPage>(factor, width, param);
}

void EntryEditTest::Settle() {
    // Handling one event can queue another, so one pass may not be enough; the fixed count also
    // ends if something keeps posting.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void EntryEditTest::Pick(TKXChoiceField* field, const QString& key) {
    ASSERT_NE(field, nullptr);
    field->Button()->Click();
    ASSERT_TRUE(FShell.PickerResult);
    // The click leaves a callback in the shell; calling it stands for the user's choice. A failed
    // assertion above leaves only Pick, and the test itself runs on.
    FShell.PickerResult(key);
}

std::optional<TKXEntry> EntryEditTest::Stored(const QString& id) {
    return Repo().EntryWithDetails(id);
}

int EntryEditTest::CountRows(const QString& sqlTail) {
    // sqlTail follows FROM directly, so it begins with the table name and may go on with a WHERE
    // clause.
    return static_cast<int>(
        FStore.Store().ScalarInt(QStringLiteral("SELECT COUNT(*) FROM ") + sqlTail, {}, -1));
}

} // namespace kx::test
