// Configuration files through the passphrase reader: UTF-8 text gives a passphrase or none, other bytes
// the store's error; a value found never holds a line break.
#include "core/Errors.h"
#include "core/Paths.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const std::optional<QString> value =
            kx::PassphraseOfConfig(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
        if (value)
            kx::fuzz::Check(!value->contains(QLatin1Char('\n')), "a passphrase is one line");
    } catch (const kx::EKXStore&) {
    }
    return 0;
}
