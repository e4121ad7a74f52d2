/*
 * Builds the manual's address from the site and the active language, and reports a failed opening
 * through the shell.
 */
#include "ui/Manual.h"

#include "core/Lang.h"
#include "ui/Opener.h"
#include "ui/Page.h"
#include "ui/Texts.h"

#include <QUrl>

namespace kx {

void RegisterManualTexts() {
    RegisterTranslations({
        "Handbuch konnte nicht geöffnet werden: %1",
        "Could not open the manual: %1",
    });
}

QString ProductSite() {
    return QStringLiteral("https://www.karvex.de");
}

QString ProductSiteHost() {
    // Taken from ProductSite, so the shown name and the link cannot differ.
    return QUrl(ProductSite()).host();
}

QString ManualUrl() {
    return ProductSite() + (IsEnglish() ? QStringLiteral("/manual") : QStringLiteral("/handbuch"));
}

void OpenManual(IKXShell* shell) {
    const QString address = ManualUrl();
    // The opener is tried even without a shell; the shell matters only for the error toast.
    if (!OpenExternal(address) && shell)
        shell->Toast(Tr("Handbuch konnte nicht geöffnet werden: %1").arg(address), true);
}

} // namespace kx
