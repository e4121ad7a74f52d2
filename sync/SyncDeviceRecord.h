#pragma once
// The record a device keeps of itself in the space ("dev/<device>.json"): who it is, which of its own
// numbers it never wrote there, and what it has read and still awaits of the others. Reading it is
// reading outside input: every number is checked against the range of package numbers.

#include "sync/SyncNumberRanges.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>

namespace kx {

// A value; any thread.
struct TKXDeviceRecord {
    QString Id;
    QString Name;
    QString Platform;
    QString LastSeen; // UTC time text of its last run
    int64_t Seq = 0;  // the last package number it took
    // The first package number it wrote in the space; 0 where it cannot say. No number of its own
    // below it was written there.
    int64_t From = 0;
    // Numbers of its own it took and never wrote (a failed upload) ...
    TKXNumberRanges GivenUp;
    // ... and those it used in other spaces between its stays in this one.
    TKXNumberRanges Elsewhere;
    // The highest package of each other device it applied, and the numbers below that it still awaits.
    std::map<QString, int64_t> Read;
    std::map<QString, TKXNumberRanges> Awaited;
    // The objects of the space its last run found damaged (valid object names only, at most
    // KMaxDamagedNamed): a device that holds their rows replaces them.
    QStringList Damaged;
};
inline constexpr int KMaxDamagedNamed = 100;

// The record of a JSON object; members missing or of another type are left empty, numbers outside
// 0..KMaxNumber count as none (marks and ranges are cut to the range).
TKXDeviceRecord DeviceRecordOf(const QJsonObject& object);
// The record as one line of JSON with every character outside 32..127 escaped; "from" only when known.
QString DeviceRecordJson(const TKXDeviceRecord& record);

// Package marks of devices as a JSON object text {"<device>":12} and back; a mark outside the range of
// package numbers reads as 0.
QString MarksJson(const std::map<QString, int64_t>& marks);
std::map<QString, int64_t> MarksOf(const QJsonObject& object);
// Numbers of each device as a JSON object text, as device records and snapshots keep them:
// {"<device>":[3,[7,9]]}, and back.
QString RangesJson(const std::map<QString, TKXNumberRanges>& numbers);
std::map<QString, TKXNumberRanges> RangesOf(const QJsonObject& object);
// A package number of a JSON value: 1..KMaxNumber, else 0.
int64_t PackageNumberOf(const QJsonValue& value);

} // namespace kx
