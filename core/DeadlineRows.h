#pragma once
// What the inspection rules read of a vehicle's history besides its own fields. Each raises what the
// store raises.

#include "core/Dates.h"
#include "core/Store.h"

#include <QString>

namespace kx {

// The latest done date of the vehicle's live general-inspection reminders; KNoDate without one.
TDate LastDoneInspectionReminder(TKXStore& store, const QString& vehicleId);
// The latest date of the vehicle's live entries of an inspection cost category (general inspection,
// with emissions test, the Austrian and the Swiss one); KNoDate without one.
TDate LastInspectionCostDate(TKXStore& store, const QString& vehicleId);

} // namespace kx
