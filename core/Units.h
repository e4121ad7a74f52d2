#pragma once
// Gallon factors for quantities kept in gallons.

namespace kx {

inline constexpr double KLitresPerUsGallon = 3.785411784;
inline constexpr double KLitresPerImperialGallon = 4.54609;

inline double GallonFactor(bool imperial) {
    return imperial ? KLitresPerImperialGallon : KLitresPerUsGallon;
}
inline double GallonsToLitres(bool imperial, double gallons) {
    return gallons * GallonFactor(imperial);
}

} // namespace kx
