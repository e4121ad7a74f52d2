// Object names a store lists: only "pk/<device>/<ten digits>.kxp" with a number from 1 up is a package,
// and a package's name is made again from what was read of it.
#include "fuzz/FuzzSupport.h"
#include "sync/SyncEngine.h"
#include "sync/SyncNumberRanges.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString name = kx::fuzz::Text(data, size);
    QString device;
    int64_t seq = 0;
    if (!kx::TKXSyncEngine::ParsePackageName(name, device, seq))
        return 0;
    kx::fuzz::Check(seq >= 1 && seq <= kx::TKXNumberRanges::KMaxNumber, "a package number out of range");
    kx::fuzz::Check(kx::TKXSyncEngine::PackageName(device, seq) == name, "a package name made otherwise");
    return 0;
}
