#include "ui/Texts.h"

#include "catalog/Texts.h"
#include "online/Texts.h"
#include "ui/MapView.h"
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
        RegisterPhotosTexts();
        RegisterSplashTexts();
        RegisterFilePickTexts();
        RegisterCorePagesTexts();
        RegisterChromeTexts();
        RegisterPhotoPagesTexts();
        RegisterMapTexts();
    });
}

} // namespace kx
