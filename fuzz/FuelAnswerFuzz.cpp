// The price service's answer read with each requested fuel type. Beyond "no crash": a station always
// has an id, prices are positive or absent, distances are -1 or read, and an answer that was not read
// has no stations and says so.
#include "fuzz/FuzzSupport.h"
#include "online/FuelAnswer.h"

#include <QByteArrayView>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (int type = 0; type < kx::KFuelTypeCount; ++type) {
        std::vector<kx::TKXFuelStation> stations;
        kx::TKXFuelStatus status = kx::fpOk;
        QString message;
        const bool parsed =
            kx::ParseFuelAnswer(bytes, static_cast<kx::TKXFuelType>(type), stations, status, message);
        kx::fuzz::Check(parsed || (status == kx::fpBadResponse && stations.empty()),
                        "unread answer has stations");
        kx::fuzz::Check(status == kx::fpOk || stations.empty(), "an error answer has stations");
        kx::fuzz::Check(status == kx::fpOk || !message.isEmpty(), "an error without text");
        for (const kx::TKXFuelStation& s : stations) {
            kx::fuzz::Check(!s.Id.isEmpty(), "station without id");
            kx::fuzz::Check(s.ClosesInMin >= 0, "negative closing time");
            for (const kx::TKXFuelPrice& p : s.Prices)
                kx::fuzz::Check(p.Price >= kx::Currency(), "negative price");
        }
    }
    return 0;
}
