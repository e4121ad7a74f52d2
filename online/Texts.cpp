/*
 * Registers the message texts of the lower levels and of each online unit in one list; a once_flag
 * guards it, so repeated or simultaneous calls run the list once and later ones return.
 */
#include "online/Texts.h"

#include "logic/Texts.h"
#include "online/FuelComplaint.h"
#include "online/FuelPrices.h"
#include "online/TrakkorContent.h"
#include "online/TrakkorImporter.h"
#include "online/TrakkorRun.h"
#include "sync/Texts.h"

#include <mutex>

namespace kx {

void RegisterOnlineTexts() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterLogicTexts();
        RegisterFuelPriceTexts();
        RegisterFuelComplaintTexts();
        RegisterSyncTexts();
        RegisterTrakkorApiTexts();
        RegisterTrakkorContentTexts();
        RegisterTrakkorImporterTexts();
        RegisterTrakkorRunTexts();
    });
}

} // namespace kx
