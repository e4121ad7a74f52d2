#include "reports/BackupZip.h"

namespace kx {

void RegisterBackupRestoreTexts() {}

} // namespace kx
