#pragma once
// A refuel's fill point: what the repository's refuel readers give the consumption rule.

#include "core/Dates.h"

#include <QString>

namespace kx {

// One refuel of a vehicle as the consumption rule needs it (see TKXRepo::FuelPoints).
struct TKXFuelPoint {
    QString Id;                // the entry's id
    TDate Date = KNoDate;      // the entry's date
    double Counter = 0;        // the entry's counter reading; 0 when it has none
    double Quantity = 0;       // the filled quantity in the tank's energy unit
    bool Full = false;         // the tank was filled up
    double LevelAfter = -1;    // level after filling in percent; -1 when none was given (a level of 0 too)
    bool MissedBefore = false; // a refuel before this one was not recorded
    QString EnergyId;          // the energy filled (catalog key); empty when none was given
};

} // namespace kx
