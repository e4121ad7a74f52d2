// Fuzz target of the DOT code reader: any text, as typed or as it arrives from another device.
#include "logic/Tires.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const kx::TDate reference = kx::EncodeDate(2025, 6, 1);
    kx::TKXDotInfo dot;
    const bool valid = kx::ParseDot(text, dot, reference);
    // A recognised date is a real ISO week of 1990 or later and not in the future of the reference.
    if (valid != dot.Valid || (valid && (dot.Week < 1 || dot.Week > 53 || dot.Year < 1990 ||
                                         kx::IsoWeek(dot.ProducedAt) != dot.Week ||
                                         dot.ProducedAt - reference > 7 || dot.Text().isEmpty())))
        std::abort();
    if (!valid && (dot.Week != 0 || dot.ProducedAt != kx::KNoDate))
        std::abort();
    kx::TireAgeLevelOf(kx::TireAgeYears(dot, reference));
    return 0;
}
