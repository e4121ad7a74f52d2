/*
 * Registers the texts of core and of the catalog units together, once per process however often it
 * is called.
 */
#include "catalog/Texts.h"

#include "core/Lang.h"

#include <mutex>

namespace kx {

void RegisterCatalogTexts() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCoreTexts();
        RegisterVehicleRulesTexts();
        RegisterCatalogOwnTexts();
        RegisterCatalogFileTexts();
    });
}

} // namespace kx
