// Fuzz target: the EXIF orientation reader walks JPEG segments and TIFF directories of pictures from
// anywhere (imports, sync peers, backups). It must answer 1..8 and never read outside the bytes.

#include "logic/Attachments.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int orientation =
        kx::TKXAttachments::ExifOrientation(QByteArrayView(data, static_cast<qsizetype>(size)));
    if (orientation < 1 || orientation > 8)
        std::abort();
    return 0;
}
