// Fuzz target for the backup archive reader: any bytes given as an archive are read, listed and
// verified without a crash, and a reader never calls a damaged archive valid with a wrong checksum.
#include "reports/Backup.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.kxbak"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const kx::TKXBackupInfo info = kx::ReadBackupInfo(path, true);
    if (info.Valid && !(info.ChecksumChecked && info.ChecksumOk && info.SchemaOk))
        __builtin_trap();
    (void)kx::ListBackups(dir.path());
    return 0;
}
