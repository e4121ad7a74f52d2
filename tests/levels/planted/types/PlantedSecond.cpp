// Planted for the type-name check: the second kx::TPlantedTally. Never compiled.
#include <QString>

namespace kx {

class TPlantedTally {
public:
    QString Name;
    struct TPlantedLocal {
        double Share = 0;
    };
};

} // namespace kx
