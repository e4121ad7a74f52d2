#include "ui/Texts.h"

#include "catalog/Texts.h"
#include "online/Texts.h"
#include "ui/Photos.h"

#include <mutex>

namespace kx {

void RegisterUiTexts() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCatalogTexts();
        RegisterOnlineTexts();
        RegisterMainTexts();
        RegisterMainMenuTexts();
        RegisterMainKeyTexts();
        RegisterManualTexts();
        RegisterPlaceholderTexts();
<<<<<<< HEAD
        RegisterPhotosTexts();
        RegisterSplashTexts();
        RegisterFilePickTexts();
        RegisterCorePagesTexts();
=======
        RegisterChromeTexts();
        RegisterSyncViewTexts();
>>>>>>> d7ba874 (Main window chrome: desktop header, side bar, page head with vehicle tabs and head actions; phone app bar, tab bar and floating button; tap versus swipe; change listener, language toggle and sync indicator)
    });
}

} // namespace kx
