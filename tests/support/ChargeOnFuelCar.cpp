/*
 * Writes a car with a single fuel tank and its fills into the repository for tests of the
 * consumption figures. AddCarWithCharge creates car, counter and tank through AddTankCar, then
 * turns a small table of rows, chosen by kind, into saved entries and returns their ids in row
 * order. The charge is the second row in both tables, which is where TChargeOnFuelCar::Charge
 * looks for it.
 */
#include "tests/support/ChargeOnFuelCar.h"

#include "core/Money.h"
#include "tests/support/TankCar.h"

namespace kx::test {

namespace {

struct TChargeCarFill {
    TDate Date = KNoDate;
    double Reading = 0;
    // Litres, or kWh when Charge is set.
    double Quantity = 0;
    bool Charge = false;
};

} // namespace

TChargeOnFuelCar AddCarWithCharge(TKXRepo& repo, TChargeCarKind kind) {
    const bool diesel = kind == ccDiesel;
    const QString fuel = diesel ? QStringLiteral("energy.diesel") : QStringLiteral("energy.e5");
    const TTankCar added = AddTankCar(
        repo, diesel ? QStringLiteral("Diesel-Kombi") : QStringLiteral("Benziner"), fuel, diesel ? 55 : 50);
    TChargeOnFuelCar car;
    car.Vehicle = added.Vehicle;
    car.Counter = added.Counter;

    std::vector<TChargeCarFill> rows;
    if (diesel)
        rows = {{EncodeDate(2025, 6, 1), 20000, 40, false},
                {EncodeDate(2025, 6, 10), 20150, 22.5, true},
                {EncodeDate(2025, 6, 20), 20250, 10, false}};
    else
        rows = {{EncodeDate(2025, 12, 10), 20000, 40, false}, {EncodeDate(2025, 12, 17), 20150, 22.5, true}};
    for (const TChargeCarFill& row : rows) {
        TKXEntry entry;
        entry.VehicleId = car.Vehicle;
        entry.Kind = ekFuel;
        entry.Date = row.Date;
        entry.CounterValue = row.Reading;
        entry.CounterId = car.Counter;
        entry.HasFuel = true;
        // As the entry editor stores a charge of a car without an electric tank: in tank 1.
        entry.Fuel.TankNr = 1;
        // Only the energy marks the charge, as both sorts of row name the same tank.
        entry.Fuel.EnergyId = row.Charge ? QStringLiteral("energy.ac") : fuel;
        if (row.Charge)
            entry.Fuel.ChargePlace = cpHome;
        entry.Fuel.Quantity = row.Quantity;
        entry.Fuel.UnitPrice = CurrencyFromDouble(3, row.Charge ? 0.39 : 1.70);
        entry.Fuel.FullTank = true;
        // The 40 l at 1.70 cost 68.00, for example.
        entry.Amount = MulCurrency(entry.Fuel.UnitPrice, row.Quantity);
        repo.SaveEntry(entry);
        car.Fills.push_back(entry.Id);
    }
    return car;
}

} // namespace kx::test
