#pragma once
// The receiver of built-in pick-list items, which the producer and its per-catalog tables hand each
// item to.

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

} // namespace kx
