#pragma once
// The GPS portal writes a user causes on the GPS page that change entries: a device's options saved
// (a new entry form removes its untouched imported entries) and the imported entries removed, each in
// one transaction that announces chEntries.

#include "online/TrakkorImport.h"

#include <QString>

namespace kx {

class TKXApp;

// Stores the device's options (SaveTrakkorOptions, today from the program's clock) in one transaction;
// announces chEntries when that removed entries. Returns the number removed. Store errors pass on, and
// then nothing of it stays and nothing is announced.
int SaveDeviceOptions(TKXApp& app, const QString& deviceId, const TTrakkorOptions& options);
// Removes the live imported entries of the device (empty id: of every device) with its since marks
// (RemoveTrakkorEntries) in one transaction, then announces chEntries. Returns the number removed.
int RemoveImportedEntries(TKXApp& app, const QString& deviceId);

} // namespace kx
