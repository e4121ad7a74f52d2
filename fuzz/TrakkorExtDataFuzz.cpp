// The portal data kept beside an imported entry (ext_data, also as it arrives from other devices through
// sync) and the cached device list. Beyond "no crash": what was read writes out as printable ASCII and
// reads back to the same trips.
#include "fuzz/FuzzSupport.h"
#include "online/TrakkorContent.h"
#include "online/TrakkorRun.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const kx::TGpsExtData read = kx::ParseExtData(text);
    const QString written = kx::ExtDataToJson(read);
    for (const QChar c : written)
        kx::fuzz::Check(c.unicode() >= 0x20 && c.unicode() <= 0x7E, "ext_data not printable ASCII");
    const kx::TGpsExtData again = kx::ParseExtData(written);
    if (read.Mode != QLatin1String("fuel")) {
        kx::fuzz::Check(again.Trips.size() == read.Trips.size(), "trips lost on the way back");
        for (size_t i = 0; i < read.Trips.size() && i < again.Trips.size(); ++i)
            kx::fuzz::Check(kx::SameTripData(read.Trips[i], again.Trips[i]), "a trip changed on the way back");
    }
    (void)kx::TrakkorDevicesFromJson(text);
    return 0;
}
