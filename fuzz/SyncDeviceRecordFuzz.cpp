// Device records as another device (or a damaged store) hands them over: whatever a record says, every
// number read lies in the range of package numbers, and a record reads back the same from its own JSON.
#include "fuzz/FuzzSupport.h"
#include "sync/SyncDeviceRecord.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool InRange(int64_t number) {
    return number >= 0 && number <= kx::TKXNumberRanges::KMaxNumber;
}

void CheckNumbers(const kx::TKXDeviceRecord& record) {
    kx::fuzz::Check(InRange(record.Seq) && InRange(record.From), "a number out of range");
    for (const auto& [device, mark] : record.Read)
        kx::fuzz::Check(InRange(mark), "a mark out of range");
    for (const auto& [device, awaited] : record.Awaited)
        kx::fuzz::Check(awaited.Empty() || awaited.Ranges().rbegin()->second <= kx::TKXNumberRanges::KMaxNumber,
                        "an awaited number out of range");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonObject object = QJsonDocument::fromJson(kx::fuzz::Text(data, size).toUtf8()).object();
    const kx::TKXDeviceRecord record = kx::DeviceRecordOf(object);
    CheckNumbers(record);
    const QJsonObject written = QJsonDocument::fromJson(kx::DeviceRecordJson(record).toUtf8()).object();
    kx::fuzz::Check(!written.isEmpty(), "a record that does not read back as JSON");
    const kx::TKXDeviceRecord again = kx::DeviceRecordOf(written);
    kx::fuzz::Check(again.Seq == record.Seq && again.From == record.From && again.Read == record.Read &&
                        again.GivenUp == record.GivenUp && again.Elsewhere == record.Elsewhere &&
                        again.Name == record.Name,
                    "a record read back otherwise");
    return 0;
}
