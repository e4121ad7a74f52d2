#pragma once
// Pieces the sync page's units share: the storage kinds it offers, filled-in texts, the icon badge, a
// plain label and the choices of a storage picker.

#include "ui/kit/Control.h"
#include "ui/kit/KitHost.h"
#include "ui/kit/Theme.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kx {

class TKXSyncHost;

// The storage kinds the page offers, in their order (the folder kind is never one of them).
const QStringList& SyncPageKinds();
// The process-wide sync host the page works through.
TKXSyncHost& SyncPageHost();
// The translated text with "%s" replaced by value.
QString SyncFilled(const char* german, const QString& value);
// A rounded square of that side (corner radius 0.3 × side) with the icon centred in it.
TKXRectangle* SyncIconBadge(QWidget* parent, double side, QRgb back, const QString& icon, double iconSize,
                            QRgb fore);
// A label in that style that lets clicks through.
TKXLabel* SyncLabel(QWidget* parent, const QString& text, const TKXTextStyle& style);
// The picker's choices: every offered kind except the one given, each with its icon and display name;
// with markUnavailable the kinds this build cannot use are offered with " – folgt demnächst", otherwise
// they are left out.
std::vector<TKXChoiceItem> SyncStorageChoices(const QString& except, bool markUnavailable);

} // namespace kx
