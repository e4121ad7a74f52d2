// Planted for the type-name check: a type at namespace scope that PlantedSecond.cpp defines as well,
// and types that are this file's own. Never compiled.
#include <QString>

namespace kx {

// Two .cpp files, one name: the program has one kx::TPlantedTally with two layouts.
struct TPlantedTally {
    int Count = 0;
};

// An alias in a .cpp file names a type for this file only.
using TKXLogbookRow = TPlantedTally;

namespace {

struct TKXQuantityTotal {
    double Litres = 0;
};

} // namespace

int PlantedCount() {
    struct TPlantedLocal {
        int Value = 1;
    };
    return TPlantedLocal{}.Value;
}

} // namespace kx
