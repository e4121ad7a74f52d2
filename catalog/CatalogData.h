#pragma once
// Producer of the built-in pick-list items: every item of every catalog, in code.

#include <QString>
#include <functional>

namespace kx {

// Receives one built-in item: catalog key, system key, parent key (empty for top level), German and
// English name, icon, colour ("#RRGGBB" or empty), applies_to, defaults (compact JSON or empty) and
// the sort among its siblings. May raise; the producer catches nothing.
using TCatalogAdd =
    std::function<void(const QString& catalog, const QString& key, const QString& parent,
                       const QString& nameDe, const QString& nameEn, const QString& icon,
                       const QString& color, const QString& appliesTo, const QString& defaults, int sort)>;

// Calls add once per built-in item (1014 in all), catalog by catalog in their defined order, a parent
// always before its children. Reads nothing and keeps no state.
void AddSystemItems(const TCatalogAdd& add);

} // namespace kx
