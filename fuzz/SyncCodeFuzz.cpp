// Typed or scanned sync codes through the parser: a code it accepts gives back a payload whose display
// form parses to the same payload again; anything else is refused with a reason, never a crash.
#include "fuzz/FuzzSupport.h"
#include "sync/SyncCode.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString typed = kx::fuzz::Text(data, size);
    QString payload;
    const kx::TKXCodeCheck check = kx::ParseSyncCode(typed, payload);
    if (check != kx::TKXCodeCheck::ccOk) {
        kx::fuzz::Check(payload.isEmpty(), "a refused code leaves the payload empty");
        return 0;
    }
    kx::fuzz::Check(payload.size() == 20, "an accepted code has 20 payload characters");
    QString again;
    kx::fuzz::Check(kx::ParseSyncCode(kx::FormatSyncCode(payload), again) == kx::TKXCodeCheck::ccOk,
                    "the display form of an accepted code is accepted");
    kx::fuzz::Check(again == payload, "the display form gives the same payload");
    return 0;
}
