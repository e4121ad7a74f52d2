// Any text as a sync link: parsing never raises, and what it accepts builds a link that reads back the same.
#include "sync/SyncLink.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString code;
    QString kind;
    if (!kx::ParseSyncLink(text, code, kind))
        return (code.isEmpty() && kind.isEmpty()) ? 0 : (std::abort(), 0);
    QString again;
    QString againKind;
    const QString link = kx::BuildSyncLink(code, kind);
    if (!kx::ParseSyncLink(link, again, againKind) || again != code ||
        againKind != (kind.isEmpty() ? QStringLiteral("velteric") : kind))
        std::abort();
    kx::UrlDecode(text);
    kx::QueryValue(text, QStringLiteral("c"));
    return 0;
}
