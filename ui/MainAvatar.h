#pragma once
// The vehicle picture of the main window's chrome (side bar rows and the page head).

#include "ui/Control.h"

#include <QString>

namespace kx {

// A rounded square of side size for a vehicle, shown in parent: the vehicle type's icon on a pale
// ground, or on the accent ground when selected. Takes no hits. Main thread only.
TKXControl* CreateChromeAvatar(QWidget* parent, const QString& vehicleId, const QString& typeKey,
                               bool selected, double size);

} // namespace kx
