// Fuzz target for the backup archive reader: any bytes given as an archive are read, listed and
// verified without a crash, its entries walked as a restore walks them,, and a reader never calls a damaged
// archive valid with a wrong checksum.
#include "reports/Backup.h"
#include "reports/BackupZip.h"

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
    // What a restore looks at for each entry: its name checks and its bytes, read to a bound.
    try {
        if (std::optional<kx::TZipReader> zip = kx::TZipReader::TryOpen(path)) {
            for (int64_t i = 0; i < zip->Count(); ++i) {
                (void)kx::IsSafeEntryName(zip->Name(i));
                (void)zip->NameHasNul(i);
                (void)zip->IsSymlink(i);
                (void)zip->Stream(i, 1 << 20, [](const char*, int64_t) {});
            }
        }
    } catch (const std::exception&) {
        // damaged entries are refused with an exception, which the restore turns into its message
    }
    return 0;
}
