/*
 * Turns the pick of a vehicle into a queued change of the current vehicle with an optional move to
 * another page, and resolves a type's key to its display name.
 */
#include "pages/vehicles/VehicleChoice.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "ui/Page.h"
#include "ui/kit/Routines.h"

namespace kx {

void QueueSelectVehicle(QObject* context, IKXShell* shell, const QString& vehicleId, const QString& route,
                        const QString& param, bool push) {
    // shell is held as a plain pointer, so context must not outlive it.
    QueueToMain(context, [shell, vehicleId, route, param, push] {
        if (!vehicleId.isEmpty())
            TKXApp::Current().SetCurrentVehicleId(vehicleId);
        if (route.isEmpty() || !shell)
            return;
        if (push)
            shell->Push(route, param);
        else
            shell->Navigate(route, param);
    });
}

QString VehicleTypeName(TKXCatalog& catalog, const QString& typeId) {
    if (typeId.isEmpty())
        return {};
    const QString name = catalog.ItemName(typeId, IsEnglish());
    return name.isEmpty() ? typeId : name;
}

} // namespace kx
