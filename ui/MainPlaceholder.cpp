#include "ui/MainPlaceholder.h"

#include "core/Lang.h"
#include "ui/KitBuilders.h"

namespace kx {

namespace {

const bool KRegistered = [] {
    RegisterTranslations({
        "In Vorbereitung",
        "Coming soon",
        "Dieser Bereich kommt in Kürze",
        "This area is coming soon",
        "Die Seite „%s“ ist noch nicht eingebunden.",
        "The page \"%s\" is not available yet.",
    });
    return true;
}();

} // namespace

TKXPlaceholderPage::TKXPlaceholderPage(QWidget* parent, const QString& key) : TKXPage(parent), FKey(key) {}

QString TKXPlaceholderPage::Title() const {
    return Tr("In Vorbereitung");
}

void TKXPlaceholderPage::BuildContent() {
    const QString text = Tr("Die Seite „%s“ ist noch nicht eingebunden.").replace(QStringLiteral("%s"), FKey);
    TKXKit::Empty(FBody, QStringLiteral("clock"), Tr("Dieser Bereich kommt in Kürze"), text, QString(), {});
}

} // namespace kx
