/*
 * Registers the catalog's text pairs, then those of each logic unit, once however often it is
 * called.
 */
#include "logic/Texts.h"

#include "catalog/Texts.h"

#include <mutex>

namespace kx {

void RegisterLogicTexts() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCatalogTexts();
        RegisterConsumptionTexts();
        RegisterAttachmentTexts();
        RegisterNotifyTexts();
        RegisterReadingCheckTexts();
    });
}

} // namespace kx
