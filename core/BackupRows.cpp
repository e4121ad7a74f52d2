#include "core/BackupRows.h"

namespace kx {

int64_t LiveRowCount(TKXStore& store, const QString& table) {
    if (!store.TableExists(table))
        return 0;
    // The table is one of the schema's names (TableExists found it), never the caller's text.
    return store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE deleted = 0").arg(table), {}, 0);
}

bool AutoBackupSwitchedOff(TKXStore& store) {
    return store.TableExists(QStringLiteral("settings")) &&
           store.ScalarStr(QStringLiteral("SELECT value FROM settings WHERE key = :p0"),
                           {QStringLiteral("backup_auto")}, {}) == QStringLiteral("0");
}

} // namespace kx
