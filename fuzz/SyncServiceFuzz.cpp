// Answers of the maker's sync service (status and body from the input) through every call of the
// store that reads one: listing, devices, joining, creating a space and the quota it reports. Each call
// either returns or raises a sync error; counts and sizes stay in their range.
#include "fuzz/FuzzSupport.h"
#include "sync/SyncVelteric.h"

#include <cstdint>
#include <exception>

namespace {

constexpr int KStatuses[] = {200, 201, 204, 400, 401, 403, 404, 409, 413, 429, 500, 507};

template <class F>
void Guarded(F&& call) {
    try {
        call();
    } catch (const kx::EKXError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int status = KStatuses[data[0] % (sizeof KStatuses / sizeof KStatuses[0])];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    int answered = 0;
    kx::TKXVeltericSyncStore store(
        QStringLiteral("http://127.0.0.1:9/sync/v1/"), QStringLiteral("space"), QStringLiteral("token"),
        QStringLiteral("device"), QStringLiteral("linux"),
        [&](const kx::TKXHttpRequest&) {
            // The same answer a few times, then an empty end of the listing, so a cursor loop ends.
            return ++answered <= 3 ? kx::TKXHttpResponse{status, body, {}}
                                   : kx::TKXHttpResponse{200, "{}", {}};
        },
        [](int) {});
    Guarded([&] {
        for (const kx::TKXSyncObject& object : store.List(QString()))
            kx::fuzz::Check(object.Size >= 0 && !object.Name.isEmpty(),
                            "a listed object has a name and a size >= 0");
    });
    answered = 0;
    Guarded([&] { store.Devices(); });
    answered = 0;
    Guarded([&] {
        std::vector<kx::TKXSyncDevice> devices;
        store.Join(QStringLiteral("device"), devices);
    });
    answered = 0;
    Guarded([&] { store.CreateSpace(); });
    qint64 used = -1, total = -1;
    if (store.Quota(used, total))
        kx::fuzz::Check(used >= 0 && total >= 0, "quota figures are byte counts");
    return 0;
}
