#pragma once
// What the vehicle list and the data sheet share: the one way they change the current vehicle and
// move on, and the name a vehicle type is shown by.

#include <QObject>
#include <QString>

namespace kx {

class IKXShell;
class TKXCatalog;

// The one way the vehicle pages change the current vehicle and move on. Captures its arguments and
// runs on a later turn of the main thread (after the event of the tapped control), dropped when
// context is gone by then: makes vehicleId current when it is not empty, then, when route is not
// empty, pushes or navigates to route with param. Never raises into the event loop.
void QueueSelectVehicle(QObject* context, IKXShell* shell, const QString& vehicleId, const QString& route,
                        const QString& param, bool push);

// The name of a vehicle type in the UI language; the key itself when the catalog has no name for it;
// empty without a type.
QString VehicleTypeName(TKXCatalog& catalog, const QString& typeId);

} // namespace kx
