#pragma once
// Cars whose only tank takes fuel, with a charge stored against that tank: the data that shows whether
// every figure of the consumption leaves the charge out of the fuel tank's intervals.

#include "core/Dates.h"
#include "core/Repo.h"

#include <QString>
#include <vector>

namespace kx::test {

// The car's tank and fills: the diesel car has three, the petrol car two.
enum TChargeCarKind { ccDiesel, ccPetrol };

// The ids of what AddCarWithCharge wrote, the fills oldest first.
struct TChargeOnFuelCar {
    QString Vehicle;
    QString Counter; // the km counter, the main one
    std::vector<QString> Fills;
    QString Charge() const { return Fills[1]; }
};

// The diesel car "Diesel-Kombi" (diesel tank of 55 l): full fill on 1 June 2025 at 20,000 km with 40 l,
// a full charge ("energy.ac") on 10 June at 20,150 km with 22.5 kWh and a full fill on 20 June at
// 20,250 km with 10 l. The diesel tank used 10 l over 250 km: one interval of 4.0 l/100 km. Counting the
// charge as a fill of the tank would give 15.0 (22.5 over 150 km) and 10.0.
// The petrol car "Benziner" (Super E5 tank of 50 l): full fill on 10 December 2025 at 20,000 km with
// 40 l and a full charge on 17 December at 20,150 km with 22.5 kWh: no interval at all.
// Each fill at 1.70 per litre, each charge at 0.39 per kWh.
TChargeOnFuelCar AddCarWithCharge(TKXRepo& repo, TChargeCarKind kind);

inline constexpr double KChargeCarDistance = 250;
inline constexpr double KChargeCarLitres = 10;
inline constexpr double KChargeCarValue = 4.0;

} // namespace kx::test
