/*
 * Makes small widgets and picker entries for the sync page and keeps no state but the fixed list
 * of kinds. The choices follow that list's order, leaving out the excepted kind before the host is
 * asked about the others. Badge and label ignore the mouse, so a click reaches the row beneath.
 */
#include "pages/sync/SyncPageParts.h"

#include "core/Lang.h"
#include "pages/sync/SyncPageLook.h"
#include "sync/SyncEngine.h"
#include "sync/SyncView.h"
#include "ui/SyncHost.h"
#include "ui/kit/Icons.h"

namespace kx {

const QStringList& SyncPageKinds() {
    static const QStringList kinds{QStringLiteral("velteric"), QStringLiteral("gdrive"),
                                   QStringLiteral("dropbox"), QStringLiteral("onedrive")};
    return kinds;
}

TKXSyncHost& SyncPageHost() {
    return TheSyncHost();
}

QString SyncFilled(const char* german, const QString& value) {
    // Translates first and fills in after, so the German key with its "%s" is what gets looked up.
    // Every "%s" in the text receives the same value.
    return Tr(german).replace(QLatin1String("%s"), value);
}

TKXRectangle* SyncIconBadge(QWidget* parent, double side, QRgb back, const QString& icon, double iconSize,
                            QRgb fore) {
    auto* badge = new TKXRectangle(parent);
    badge->SetSize(side, side);
    badge->SetRadius(TSyncLook::BadgeRadiusShare * side);
    badge->SetFill(back);
    badge->SetStroke(0);
    badge->SetHitTest(false);
    TKXIcon* glyph = CreateIcon(badge, icon, fore, iconSize);
    glyph->SetAlign(alCenter);
    return badge;
}

TKXLabel* SyncLabel(QWidget* parent, const QString& text, const TKXTextStyle& style) {
    auto* label = new TKXLabel(parent);
    label->SetHitTest(false);
    label->SetStyle(style);
    label->SetText(text);
    return label;
}

std::vector<TKXChoiceItem> SyncStorageChoices(const QString& except, bool markUnavailable) {
    std::vector<TKXChoiceItem> items;
    for (const QString& kind : SyncPageKinds()) {
        if (kind == except)
            continue;
        QString text = ProviderDisplayName(kind);
        if (!SyncPageHost().ProviderAvailable(kind)) {
            // Skips the kind entirely, so the list can end up empty; SwitchStorageClick handles
            // that.
            if (!markUnavailable)
                continue;
            text += QStringLiteral(" – ") + Tr("folgt demnächst");
        }
        items.push_back({kind, text, 0, ProviderIcon(kind)});
    }
    return items;
}

} // namespace kx
