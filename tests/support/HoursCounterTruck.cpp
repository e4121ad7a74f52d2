/*
 * Writes a truck with two counters and mixes the readings of both by date, so that a calculation
 * on the main counter meets readings of the other one between its own. Small helpers each fill or
 * save one record, FullRefuel building on Reading. AddHoursCounterTruck calls them in the order
 * the ids require, vehicle before counters and counters before entries, and gathers the ids.
 */
#include "tests/support/HoursCounterTruck.h"

#include "core/Money.h"

namespace kx::test {

namespace {

TKXCounter SavedCounter(TKXRepo& repo, const QString& vehicleId, TKXCounterKind kind, bool main) {
    TKXCounter counter;
    counter.VehicleId = vehicleId;
    counter.Kind = kind;
    counter.IsMain = main;
    repo.Save(counter);
    return counter;
}

// The entry comes by value, so callers can pass a temporary and the id is read from the local copy
// after its save.
QString SavedEntry(TKXRepo& repo, TKXEntry entry) {
    repo.SaveEntry(entry);
    return entry.Id;
}

TKXEntry Reading(const QString& vehicleId, TKXEntryKind kind, TDate date, const QString& counterId,
                 double value) {
    TKXEntry entry;
    entry.VehicleId = vehicleId;
    entry.Kind = kind;
    entry.Date = date;
    entry.CounterId = counterId;
    entry.CounterValue = value;
    entry.Amount = CurrencyFromDouble(2, 50);
    return entry;
}

TKXEntry FullRefuel(const QString& vehicleId, TDate date, const QString& counterId, double value,
                    double litres) {
    TKXEntry entry = Reading(vehicleId, ekFuel, date, counterId, value);
    entry.HasFuel = true;
    entry.Fuel.EnergyId = QStringLiteral("energy.diesel");
    entry.Fuel.Quantity = litres;
    entry.Fuel.FullTank = true;
    return entry;
}

} // namespace

THoursCounterTruck AddHoursCounterTruck(TKXRepo& repo) {
    THoursCounterTruck truck;
    TKXVehicle vehicle;
    vehicle.Name = QStringLiteral("Actros");
    vehicle.VehicleTypeId = QStringLiteral("vt.truck");
    repo.Save(vehicle);
    truck.Vehicle = vehicle.Id;
    truck.Odometer = SavedCounter(repo, vehicle.Id, ckKm, true).Id;
    truck.Hours = SavedCounter(repo, vehicle.Id, ckHours, false).Id;
    // Vehicle and main counter refer to each other: the counter needs the vehicle's id first, so
    // the vehicle is saved again once the counter has its own.
    vehicle.MainCounterId = truck.Odometer;
    repo.Save(vehicle);

    TKXTank tank;
    tank.VehicleId = vehicle.Id;
    tank.EnergyId = QStringLiteral("energy.diesel");
    tank.Capacity = 400;
    repo.Save(tank);

    const auto march = [](int day) { return EncodeDate(2025, 3, day); };
    truck.KmFill = SavedEntry(repo, FullRefuel(vehicle.Id, march(1), QString(), 50000, 40));
    // Lies between the two km fills: counted into their interval, these 30 l would turn 60 l over
    // 800 km (7.5) into 90 l (11.25).
    truck.HoursFill = SavedEntry(repo, FullRefuel(vehicle.Id, march(5), truck.Hours, 1200, 30));
    truck.NextKmFill = SavedEntry(repo, FullRefuel(vehicle.Id, march(20), truck.Odometer, 50800, 60));
    truck.HoursService = SavedEntry(repo, Reading(vehicle.Id, ekService, march(25), truck.Hours, 1230));

    TKXTireSet set;
    set.VehicleId = vehicle.Id;
    set.KindId = QStringLiteral("tt.summer");
    set.Active = true;
    repo.Save(set);
    truck.TireSet = set.Id;
    TKXTireEvent mount;
    mount.TireSetId = set.Id;
    mount.Date = march(1);
    mount.Kind = 0; // a mount (tekMount of logic/Tires.h)
    mount.CounterValue = 50000;
    repo.Save(mount);

    TKXReminder reminder;
    reminder.VehicleId = vehicle.Id;
    reminder.Title = QStringLiteral("Service");
    // 200 km past the last odometer reading of 50,800, while the newest reading, 1,230, is in
    // hours.
    reminder.DueCounter = 51000;
    repo.Save(reminder);
    truck.Reminder = reminder.Id;
    return truck;
}

} // namespace kx::test
