// The package number lists of device records, snapshots and settings: whatever a record says, the
// ranges read are apart, start at 1 or above, and read back the same from their own text and JSON.
#include "fuzz/FuzzSupport.h"
#include "sync/SyncNumberRanges.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

void CheckRanges(const kx::TKXNumberRanges& ranges) {
    int64_t previousLast = 0;
    for (const auto& [first, last] : ranges.Ranges()) {
        kx::fuzz::Check(first >= 1 && last >= first, "a range out of order");
        kx::fuzz::Check(previousLast == 0 || first > previousLast + 1, "ranges that touch");
        previousLast = last;
    }
    kx::fuzz::Check(kx::TKXNumberRanges::FromText(ranges.Text()) == ranges, "text read back otherwise");
    const QJsonDocument json = QJsonDocument::fromJson(ranges.Json().toUtf8());
    kx::fuzz::Check(kx::TKXNumberRanges::FromJson(json.array()) == ranges, "JSON read back otherwise");
    kx::fuzz::Check(ranges.Count() >= 0, "a negative count");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = kx::fuzz::Text(data, size);
    CheckRanges(kx::TKXNumberRanges::FromText(text));
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    CheckRanges(kx::TKXNumberRanges::FromJson(doc.array()));
    return 0;
}
