/*
 * Fills the placeholders of translated texts and builds the square icon tile, both working only
 * from their arguments and the shared look constants.
 */
#include "pages/gps/TrakkorParts.h"

#include "core/Lang.h"
#include "online/TrakkorApi.h"
#include "pages/gps/TrakkorLook.h"
#include "ui/kit/Icons.h"

#include <cmath>

namespace kx {

QString TrakkorFill(const char* german, const QStringList& values) {
    const QString text = Tr(german);
    QString out;
    out.reserve(text.size() + 16);
    int next = 0;
    for (int i = 0; i < text.size(); ++i) {
        // A placeholder with no value left stays in the text as written, and surplus values are
        // dropped: "%s: %d" with only "A" gives "A: %d".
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

TKXRectangle* TrakkorIconTile(QWidget* parent, double side, QRgb back, const QString& icon, double iconSize,
                              QRgb fore) {
    auto* tile = new TKXRectangle(parent);
    tile->SetSize(side, side);
    // A side of 56 gives round(16.8) = 17, a side of 44 gives round(13.2) = 13.
    tile->SetRadius(std::round(TTrakkorLook::TileRadiusShare * side));
    tile->SetFill(back);
    tile->SetStroke(0);
    tile->SetHitTest(false);
    CreateIcon(tile, icon, fore, iconSize)->SetAlign(alCenter);
    return tile;
}

} // namespace kx
