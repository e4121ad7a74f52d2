/*
 * Collects the text registrations behind one call: first the catalog and online levels, then the
 * error texts, then the units of ui. A unit whose function is not called in this list gets no
 * texts from RegisterUiTexts.
 */
#include "ui/Texts.h"

#include "catalog/Texts.h"
#include "core/Errors.h"
#include "online/Texts.h"
#include "ui/FormCheck.h"
#include "ui/MapView.h"
#include "ui/Photos.h"

#include <mutex>

namespace kx {

void RegisterUiTexts() {
    static std::once_flag once;
    // Later calls return at once. If a registration throws, the flag stays unset and the next call
    // runs the whole list again.
    std::call_once(once, [] {
        RegisterCatalogTexts();
        RegisterOnlineTexts();
        // What failed and why, for FailAs (ui/kit/Routines.h).
        RegisterErrorTexts({
            "Speichern fehlgeschlagen: %1",
            "Saving failed: %1",
            "Löschen fehlgeschlagen: %1",
            "Deleting failed: %1",
            "Export fehlgeschlagen: %1",
            "Export failed: %1",
            "Import fehlgeschlagen: %1",
            "Import failed: %1",
        });
        RegisterMainTexts();
        RegisterMainMenuTexts();
        RegisterMainKeyTexts();
        RegisterManualTexts();
        RegisterPlaceholderTexts();
        RegisterPhotosTexts();
        RegisterSplashTexts();
        RegisterFilePickTexts();
        RegisterChromeTexts();
        RegisterMapTexts();
        RegisterFormCheckTexts();
    });
}

} // namespace kx
