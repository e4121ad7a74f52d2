/*
 * Converts a device record between its struct and its JSON text. DeviceRecordJson assembles the
 * text by hand, with JsonAscii escaping the strings, and DeviceRecordOf reads the same keys back
 * from a parsed object, so a key renamed in one must be renamed in the other. The small helpers
 * come in matching pairs for per-device numbers and per-device ranges. Reading is lenient: absent
 * or unusable texts and numbers become empty or 0 instead of failing the record.
 */
#include "sync/SyncDeviceRecord.h"

#include "sync/SyncCrypto.h"
#include "sync/SyncStore.h"

#include <QJsonArray>

#include <cmath>

namespace kx {

// Returns 0 for whatever is no package number: 7 gives 7, while 2.5, -3 and the string "7" give 0.
int64_t PackageNumberOf(const QJsonValue& value) {
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // Written as a negated comparison so that NaN fails as well. The upper bound must be tested
    // before the cast, because converting a double outside the range of int64_t is undefined.
    if (!(number >= 1) || std::floor(number) != number ||
        number > static_cast<double>(TKXNumberRanges::KMaxNumber))
        return 0;
    return static_cast<int64_t>(number);
}

QString MarksJson(const std::map<QString, int64_t>& marks) {
    QString json = QStringLiteral("{");
    for (const auto& [device, seq] : marks) {
        // A length above 1 means an entry already follows the brace, so the marks a=3 and b=12
        // give {"a":3,"b":12} and an empty map gives {}.
        if (json.size() > 1)
            json += QLatin1Char(',');
        json += JsonAscii(device) + QLatin1Char(':') + QString::number(seq);
    }
    return json + QLatin1Char('}');
}

std::map<QString, int64_t> MarksOf(const QJsonObject& object) {
    std::map<QString, int64_t> marks;
    for (auto it = object.begin(); it != object.end(); ++it)
        marks[it.key()] = PackageNumberOf(it.value());
    return marks;
}

QString RangesJson(const std::map<QString, TKXNumberRanges>& numbers) {
    QString json = QStringLiteral("{");
    for (const auto& [device, ranges] : numbers) {
        if (json.size() > 1)
            json += QLatin1Char(',');
        json += JsonAscii(device) + QLatin1Char(':') + ranges.Json();
    }
    return json + QLatin1Char('}');
}

std::map<QString, TKXNumberRanges> RangesOf(const QJsonObject& object) {
    std::map<QString, TKXNumberRanges> numbers;
    for (auto it = object.begin(); it != object.end(); ++it)
        numbers[it.key()] = TKXNumberRanges::FromJson(it.value());
    return numbers;
}

namespace {

// ",\"damaged\":[...]" for the names that are object names; nothing when there are none.
QString DamagedJson(const QStringList& names) {
    QStringList items;
    // The limit counts accepted names only, so invalid ones take no place from valid ones further
    // on.
    for (const QString& name : names)
        if (items.size() < KMaxDamagedNamed && IsValidObjectName(name))
            items << JsonAscii(name);
    return items.isEmpty() ? QString() : QStringLiteral(",\"damaged\":[") + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

TKXDeviceRecord DeviceRecordOf(const QJsonObject& object) {
    TKXDeviceRecord record;
    record.Id = object.value(QStringLiteral("id")).toString();
    record.Name = object.value(QStringLiteral("name")).toString();
    record.Platform = object.value(QStringLiteral("platform")).toString();
    record.LastSeen = object.value(QStringLiteral("last_seen")).toString();
    record.Seq = PackageNumberOf(object.value(QStringLiteral("seq")));
    record.From = PackageNumberOf(object.value(QStringLiteral("from")));
    record.GivenUp = TKXNumberRanges::FromJson(object.value(QStringLiteral("given_up")));
    record.Elsewhere = TKXNumberRanges::FromJson(object.value(QStringLiteral("elsewhere")));
    record.Read = MarksOf(object.value(QStringLiteral("read")).toObject());
    record.Awaited = RangesOf(object.value(QStringLiteral("awaited")).toObject());
    for (const QJsonValue& value : object.value(QStringLiteral("damaged")).toArray()) {
        const QString name = value.toString();
        // The writer's limit and name test are applied again because the object may come from
        // another device; repeated names are dropped here as well.
        if (record.Damaged.size() < KMaxDamagedNamed && IsValidObjectName(name) && !record.Damaged.contains(name))
            record.Damaged << name;
    }
    return record;
}

// "from" is left out unless positive and "damaged" when no name qualifies; DeviceRecordOf reads
// the missing keys as 0 and an empty list. DamagedJson brings its own leading comma, so it can
// vanish without breaking the text.
QString DeviceRecordJson(const TKXDeviceRecord& record) {
    return QStringLiteral("{\"id\":") + JsonAscii(record.Id) + QStringLiteral(",\"name\":") +
           JsonAscii(record.Name) + QStringLiteral(",\"platform\":") + JsonAscii(record.Platform) +
           QStringLiteral(",\"last_seen\":") + JsonAscii(record.LastSeen) + QStringLiteral(",\"seq\":") +
           QString::number(record.Seq) +
           (record.From > 0 ? QStringLiteral(",\"from\":") + QString::number(record.From) : QString()) +
           QStringLiteral(",\"given_up\":") + record.GivenUp.Json() + QStringLiteral(",\"elsewhere\":") +
           record.Elsewhere.Json() + QStringLiteral(",\"read\":") + MarksJson(record.Read) +
           QStringLiteral(",\"awaited\":") + RangesJson(record.Awaited) + DamagedJson(record.Damaged) +
           QLatin1Char('}');
}

} // namespace kx
