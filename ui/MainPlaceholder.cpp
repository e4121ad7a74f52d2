/*
 * Supplies the German and English texts of the placeholder page and fills its body with an
 * empty-state panel that names the requested route.
 */
#include "ui/MainPlaceholder.h"

#include "core/Lang.h"
#include "ui/Texts.h"
#include "ui/kit/KitBuilders.h"

namespace kx {

void RegisterPlaceholderTexts() {
    RegisterTranslations({
        "In Vorbereitung",
        "Coming soon",
        "Dieser Bereich kommt in Kürze",
        "This area is coming soon",
        "Die Seite „%s“ ist noch nicht eingebunden.",
        "The page \"%s\" is not available yet.",
    });
}

TKXPlaceholderPage::TKXPlaceholderPage(QWidget* parent, const QString& key) : TKXPage(parent), FKey(key) {}

QString TKXPlaceholderPage::Title() const {
    return Tr("In Vorbereitung");
}

void TKXPlaceholderPage::BuildContent() {
    // The "%s" is filled in after translation, so each language can place the route where its
    // sentence needs it.
    const QString text = Tr("Die Seite „%s“ ist noch nicht eingebunden.").replace(QStringLiteral("%s"), FKey);
    TKXKit::Empty(FBody, QStringLiteral("clock"), Tr("Dieser Bereich kommt in Kürze"), text, QString(), {});
}

} // namespace kx
