#pragma once
// A car with its main km counter and one tank: the start of the fixtures whose figures depend on the
// fills of that tank.

#include "core/Repo.h"

#include <QString>

namespace kx::test {

struct TTankCar {
    QString Vehicle;
    QString Counter; // the km counter, linked as the main one
};

// Saves the car "name" (type "vt.car"), its main km counter and tank 1 of the energy and capacity.
TTankCar AddTankCar(TKXRepo& repo, const QString& name, const QString& energyId, double capacity);

} // namespace kx::test
