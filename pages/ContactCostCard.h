#pragma once
// The card of a vehicle's costs per workshop and dealer contact, shown by the statistics page. The
// contact pages bring the card; until then the call adds nothing, so the statistics page does not
// depend on them.

#include "core/Dates.h"

#include <QString>

class QWidget;

namespace kx {

class IKXShell;

// Adds the card of the vehicle's costs per contact between from and to (amounts in currency) to
// parent, or nothing when there are none. Main thread.
void CreateContactCostCard(QWidget* parent, IKXShell* shell, const QString& vehicleId,
                           const QString& currency, TDate from, TDate to);

} // namespace kx
