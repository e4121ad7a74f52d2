// Any text as the version a receipt's row names: reading never raises, and what it reads writes a text
// that reads back to the same version.
#include "fuzz/FuzzSupport.h"
#include "sync/SyncReceiptStep.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kx::TKXReceiptVersion;
    TKXReceiptVersion version;
    if (!TKXReceiptVersion::Parse(kx::fuzz::Text(data, size), version))
        return 0;
    TKXReceiptVersion again;
    kx::fuzz::Check(TKXReceiptVersion::Parse(version.Text(), again), "written text reads");
    kx::fuzz::Check(again.Text() == version.Text(), "text reads back the same");
    const bool unknown = version.Kind == TKXReceiptVersion::TKind::Unknown;
    kx::fuzz::Check(unknown || (again.SameAs(version) && version.Knows(again)), "the same version");
    kx::ReceiptObjectName(QStringLiteral("a"), version);
    return 0;
}
