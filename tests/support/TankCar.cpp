/*
 * Saves a car, its main km counter and one tank, and returns the ids of car and counter for the
 * entries of a fixture.
 */
#include "tests/support/TankCar.h"

namespace kx::test {

TTankCar AddTankCar(TKXRepo& repo, const QString& name, const QString& energyId, double capacity) {
    TKXVehicle vehicle;
    vehicle.Name = name;
    vehicle.VehicleTypeId = QStringLiteral("vt.car");
    repo.Save(vehicle);

    TKXCounter counter;
    counter.VehicleId = vehicle.Id;
    counter.Kind = ckKm;
    counter.IsMain = true;
    repo.Save(counter);
    // The counter takes its id from its own save, hence the second save of the vehicle.
    vehicle.MainCounterId = counter.Id;
    repo.Save(vehicle);

    TKXTank tank;
    tank.VehicleId = vehicle.Id;
    tank.EnergyId = energyId;
    tank.Capacity = capacity;
    repo.Save(tank);
    return {vehicle.Id, counter.Id};
}

} // namespace kx::test
