#pragma once
// What a backup reads of the database besides the file itself. Each raises what the store raises.

#include "core/Store.h"

#include <QString>
#include <cstdint>

namespace kx {

// How many live rows the table of the program's schema has (vehicle, entry, attachment ...); 0 when
// the file has no such table.
int64_t LiveRowCount(TKXStore& store, const QString& table);
// True when the automatic backup is switched off in the settings ("backup_auto" is "0").
bool AutoBackupSwitchedOff(TKXStore& store);

} // namespace kx
