#pragma once
// Pieces the vehicle list and the data sheet share: the vehicle's picture in a row or head until the
// photo widgets join, and the tag that carries a vehicle id on a control.

#include "ui/Control.h"

#include <QString>

namespace kx {

// A round picture of the vehicle: its type's icon in a circle of that size. Selected shows the accent
// colours, muted greys it (an archived vehicle). Created in parent; takes no hits.
TKXControl* VehicleAvatarStandIn(QWidget* parent, const QString& typeId, bool selected, bool muted,
                                 double size);

// The vehicle id a control carries (empty when none).
void SetVehicleTag(QObject* object, const QString& vehicleId);
QString VehicleTagOf(const QObject* object);

} // namespace kx
