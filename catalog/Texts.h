#pragma once
// The text pairs of catalog's units: each unit registers its own, RegisterCatalogTexts calls them all.

namespace kx {

// Registers the pairs of core and of every unit of catalog. Main thread, at start; again is harmless.
void RegisterCatalogTexts();

void RegisterVehicleRulesTexts();
void RegisterCatalogOwnTexts();
void RegisterCatalogFileTexts();

} // namespace kx
