#include "pages/gps/TrakkorParts.h"

#include "core/Lang.h"
#include "online/TrakkorApi.h"
#include "sync/CurlTransfer.h"
#include "ui/kit/Icons.h"

#include <QUrl>
#include <cmath>

namespace kx {

QString TrakkorFill(const char* german, const QStringList& values) {
    const QString text = Tr(german);
    QString out;
    out.reserve(text.size() + 16);
    int next = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('%') && i + 1 < text.size() &&
            (text[i + 1] == QLatin1Char('s') || text[i + 1] == QLatin1Char('d')) && next < values.size()) {
            out += values[next++];
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

bool IsSafeTrakkorAddress(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    // An address with a scheme of its own keeps it: only https, or http to this machine.
    const QUrl url(trimmed.contains(QLatin1String("://")) ? trimmed : NormalizeTrakkorBaseUrl(trimmed));
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && IsLoopbackHost(url.host()));
}

TKXRectangle* TrakkorIconTile(QWidget* parent, double side, QRgb back, const QString& icon, double iconSize,
                              QRgb fore) {
    auto* tile = new TKXRectangle(parent);
    tile->SetSize(side, side);
    tile->SetRadius(std::round(0.3 * side));
    tile->SetFill(back);
    tile->SetStroke(0);
    tile->SetHitTest(false);
    CreateIcon(tile, icon, fore, iconSize)->SetAlign(alCenter);
    return tile;
}

} // namespace kx
