/*
 * Registers the core's text pairs and then those of sync's units, one after another, in a single
 * completed pass per process.
 */
#include "sync/Texts.h"

#include "core/Lang.h"

#include <mutex>

namespace kx {

void RegisterSyncTexts() {
    static std::once_flag once;
    // If a registration throws, call_once leaves the flag unset, and the next call runs the list
    // again.
    std::call_once(once, [] {
        RegisterCoreTexts();
        RegisterQrCodeTexts();
        RegisterVeltericTexts();
        RegisterSyncStoreTexts();
        RegisterSyncCodeTexts();
        RegisterSyncLinkTexts();
        RegisterSyncCryptoTexts();
        RegisterSyncRowCodecTexts();
        RegisterSyncEngineTexts();
        RegisterCloudHttpTexts();
        RegisterOAuthTexts();
        RegisterCloudConfigTexts();
        RegisterCloudRegisterTexts();
        RegisterOAuthSignInTexts();
        RegisterGDriveTexts();
        RegisterOneDriveTexts();
        RegisterSyncViewTexts();
    });
}

} // namespace kx
