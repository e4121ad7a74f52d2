#pragma once
// A diesel car whose refuels include two without a reading between its full fills: the data that
// shows whether every figure of the consumption places such a fill by its date and counts its
// quantity in the interval that spans that date.

#include "core/Dates.h"
#include "core/Repo.h"

#include <QString>
#include <array>
#include <vector>

namespace kx::test {

// One refuel of the car: Reading 0 means none was given.
struct TCarFill {
    TDate Date = KNoDate;
    double Reading = 0;
    double Litres = 0;
    bool Full = true;
};

// The refuels of 2025, oldest first: full fills on 1 June (9,000 km, 40 l), 1 July (9,500 km, 38 l),
// 1 August (10,000 km, 42 l) and 16 December (10,400 km, 40 l); between them a full fill without a
// reading on 15 June (june litres) and on 15 July (july litres).
std::vector<TCarFill> FillsWithoutReadingRows(double june = 10, double july = 10);

// The ids of what AddCarWithFillsWithoutReading wrote, the refuels in the order of the rows.
struct TFillsWithoutReadingCar {
    QString Vehicle;
    QString Counter; // the km counter, the main one
    std::array<QString, 6> Fills;
    // With 10 l without a reading: the three intervals end on 1 July, 1 August and 16 December at
    // 9.6 (10 + 38 l over 500 km), 10.4 (10 + 42 l over 500 km) and 10.0 l/100 km (40 l over 400 km),
    // and none ends on 1 June; the distance-weighted average is 140 l over 1,400 km, 10.0.
    std::array<QString, 3> IntervalEnds() const { return {Fills[2], Fills[4], Fills[5]}; }
};
inline constexpr std::array<double, 3> KFillsWithoutReadingValues = {9.6, 10.4, 10.0};
inline constexpr double KFillsWithoutReadingAverage = 10.0;
// With 35 l on 15 June and 20 l on 15 July: 14.6 (73 l over 500 km), 12.4 (62 l) and 10.0 l/100 km. The
// first deviates more than 30 % from the mean of the others (11.2), so it is an outlier, and the
// average is that of the other two: 102 l over 900 km, 11.3 when rounded.
inline constexpr double KUnevenJune = 35;
inline constexpr double KUnevenJuly = 20;
inline constexpr std::array<double, 3> KUnevenValues = {14.6, 12.4, 10.0};
inline constexpr double KUnevenAverage = 102.0 / 900 * 100;

// The car "Kombi" (vt.car) with a main km counter, a 55 l diesel tank and the refuels of the rows, each
// at 1.70 per litre; the refuels without a reading name no counter, as the import stores them.
TFillsWithoutReadingCar AddCarWithFillsWithoutReading(TKXRepo& repo, double june = 10, double july = 10);

} // namespace kx::test
