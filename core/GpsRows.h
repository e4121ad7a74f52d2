#pragma once
// The rows the GPS portal's window side reads: how many portal devices are mapped to a vehicle, and the
// live trip entries of a vehicle that the portal import wrote.

#include "core/Store.h"

#include <QHash>
#include <QString>
#include <cstdint>

namespace kx {

// Settings "trakkor.map.<device>" whose value names a vehicle (neither empty nor "-"). Raises what the
// store raises.
int64_t CountMappedGpsDevices(TKXStore& store);
// The vehicle's live trip entries whose import id starts with "trakkor:" (letter case as written):
// entry id -> title. Raises what the store raises.
QHash<QString, QString> GpsTripTitles(TKXStore& store, const QString& vehicleId);

} // namespace kx
