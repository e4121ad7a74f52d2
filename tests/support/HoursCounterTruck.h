#pragma once
// A truck counted in km with an hours counter beside its odometer and readings on both: the data that
// shows whether a figure of the main counter reads only the main counter's readings.

#include "core/Dates.h"
#include "core/Repo.h"

#include <QString>

namespace kx::test {

// The ids of what AddHoursCounterTruck wrote.
struct THoursCounterTruck {
    QString Vehicle;
    QString Odometer, Hours; // the main counter (km) and the hours counter
    // Full refuels of 40 l at 50,000 km (naming no counter), 30 l at 1,200 h (hours counter) and
    // 60 l at 50,800 km (naming the odometer): one interval of 7.5 l/100 km on the main counter.
    QString KmFill, HoursFill, NextKmFill;
    QString HoursService; // a service read at 1,230 h, the newest reading of all
    QString TireSet;      // mounted at 50,000 km, on the vehicle since
    QString Reminder;     // due at 51,000 km
};

// The truck "Actros" (vehicle type vt.truck) with a diesel tank of 400 l, dated in March 2025:
// 50,000 km on 1 March, 1,200 h on 5 March, 50,800 km on 20 March and 1,230 h on 25 March.
THoursCounterTruck AddHoursCounterTruck(TKXRepo& repo);

} // namespace kx::test
