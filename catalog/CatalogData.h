#pragma once
// Producer of the built-in pick-list items: every item of every catalog, in code.

#include "catalog/CatalogAdd.h"

namespace kx {

// Calls add once per built-in item (1014 in all), catalog by catalog in their defined order, a parent
// always before its children. Reads nothing and keeps no state.
void AddSystemItems(const TCatalogAdd& add);

} // namespace kx
