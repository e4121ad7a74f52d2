#pragma once
// Small pieces the GPS portal page and the portal's cards share: their texts with values filled in,
// and the square icon tile of their headers.

#include "ui/kit/Control.h"

#include <QRgb>
#include <QString>
#include <QStringList>

namespace kx {

// The translated text with each "%s" or "%d" replaced by the next value, in order.
QString TrakkorFill(const char* german, const QStringList& values);
inline QString TrakkorFilled(const char* german, const QString& value) {
    return TrakkorFill(german, {value});
}
inline QString TrakkorCounted(const char* german, qint64 number) {
    return TrakkorFill(german, {QString::number(number)});
}
// A square of that side with a corner radius of 0.3 of it, filled, with the icon centred.
TKXRectangle* TrakkorIconTile(QWidget* parent, double side, QRgb back, const QString& icon, double iconSize,
                              QRgb fore);

} // namespace kx
