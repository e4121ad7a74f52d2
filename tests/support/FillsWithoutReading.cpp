/*
 * Builds the rows of a car's refuels and saves them one by one as fuel entries on the car that
 * AddTankCar creates, keeping each id at the index of its row.
 */
#include "tests/support/FillsWithoutReading.h"

#include "core/Money.h"
#include "tests/support/TankCar.h"

namespace kx::test {

std::vector<TCarFill> FillsWithoutReadingRows(double june, double july) {
    const auto day = [](int month, int dayOfMonth) { return EncodeDate(2025, month, dayOfMonth); };
    return {
        {day(6, 1), 9000, 40}, {day(6, 15), 0, june},  {day(7, 1), 9500, 38},
        {day(7, 15), 0, july}, {day(8, 1), 10000, 42}, {day(12, 16), 10400, 40},
    };
}

TFillsWithoutReadingCar AddCarWithFillsWithoutReading(TKXRepo& repo, double june, double july) {
    const TTankCar added = AddTankCar(repo, QStringLiteral("Kombi"), QStringLiteral("energy.diesel"), 55);
    TFillsWithoutReadingCar car;
    car.Vehicle = added.Vehicle;
    car.Counter = added.Counter;

    const std::vector<TCarFill> rows = FillsWithoutReadingRows(june, july);
    // Fills holds exactly six ids and IntervalEnds picks rows 2, 4 and 5, so adding, dropping or
    // moving a row means changing the array and those indexes too.
    for (size_t i = 0; i < rows.size(); ++i) {
        TKXEntry entry;
        entry.VehicleId = car.Vehicle;
        entry.Kind = ekFuel;
        entry.Date = rows[i].Date;
        entry.CounterValue = rows[i].Reading;
        entry.CounterId = rows[i].Reading > 0 ? car.Counter : QString();
        entry.HasFuel = true;
        entry.Fuel.EnergyId = QStringLiteral("energy.diesel");
        entry.Fuel.Quantity = rows[i].Litres;
        entry.Fuel.UnitPrice = CurrencyFromDouble(3, 1.70);
        entry.Fuel.FullTank = rows[i].Full;
        // The amount follows the litres: 40 l at 1.70 come to 68.00, and another june or july
        // changes the cost as well.
        entry.Amount = MulCurrency(entry.Fuel.UnitPrice, rows[i].Litres);
        repo.SaveEntry(entry);
        car.Fills[i] = entry.Id;
    }
    return car;
}

} // namespace kx::test
