// Snapshots, device records and compaction of the sync engine: a snapshot of every known row, the
// record of this device, the list and removal of devices, and packages everyone has read deleted.
#include "sync/SyncEngine.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Store.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "core/SyncSettingKeys.h"
#include "sync/SyncEngineShared.h"
#include "sync/SyncEngineTexts.h"
#include "sync/SyncRowCodec.h"
#include "sync/SyncVelteric.h"

#include <QJsonObject>
#include <algorithm>

namespace kx {

using namespace synctext;
using namespace syncengine;
using namespace synckey;

namespace {

QString MarksJson(const std::map<QString, int64_t>& marks) {
    QString json = QStringLiteral("{");
    for (const auto& [device, seq] : marks) {
        if (json.size() > 1)
            json += QLatin1Char(',');
        json += JsonAscii(device) + QLatin1Char(':') + QString::number(seq);
    }
    return json + QLatin1Char('}');
}

QString AwaitedJson(const std::map<QString, std::set<int64_t>>& awaited) {
    QString json = QStringLiteral("{");
    for (const auto& [device, numbers] : awaited) {
        if (json.size() > 1)
            json += QLatin1Char(',');
        json += JsonAscii(device) + QLatin1Char(':') + NumbersJson(numbers);
    }
    return json + QLatin1Char('}');
}

std::map<QString, std::set<int64_t>> AwaitedOf(const QJsonObject& object) {
    std::map<QString, std::set<int64_t>> awaited;
    for (auto it = object.begin(); it != object.end(); ++it)
        awaited[it.key()] = NumbersOf(it.value());
    return awaited;
}

std::map<QString, int64_t> MarksOf(const QJsonObject& object) {
    std::map<QString, int64_t> marks;
    for (auto it = object.begin(); it != object.end(); ++it)
        marks[it.key()] = it.value().toInteger(0);
    return marks;
}

} // namespace

std::map<QString, std::set<int64_t>> TKXSyncEngine::AwaitedNumbers() const {
    std::map<QString, std::set<int64_t>> awaited;
    for (const auto& [device, mark] : ReadMarks()) {
        for (const auto& [seq, since] : ReadAwaited(FDb, device))
            awaited[device].insert(seq);
    }
    return awaited;
}

TKXSyncContainer TKXSyncEngine::BuildSnapshot() {
    TKXSyncContainer snapshot;
    TKXSyncLedger ledger(FDb);
    std::map<QString, int64_t> covers = ReadMarks();
    covers[FDeviceId] = Setting(KSeq, QStringLiteral("0")).toLongLong();
    snapshot.SetMeta(QStringLiteral("covers"), MarksJson(covers));
    // What it covers lacks what this device still awaits: a device that takes it awaits that too.
    snapshot.SetMeta(QStringLiteral("awaited"), AwaitedJson(AwaitedNumbers()));
    snapshot.SetMeta(QStringLiteral("type"), QStringLiteral("snapshot"));
    snapshot.SetMeta(QStringLiteral("device"), FDeviceId);
    snapshot.SetMeta(QStringLiteral("created"), NowUtcIso());
    for (int table = 0; table < KSyncTableCount; ++table) {
        const std::vector<TKXRowStamp> known = ledger.KnownRows(table);
        // One read transaction per table: one state of its rows.
        const TKXStoreLock lock(FDb);
        RunInTransaction(FDb, [&] {
            TKXRowFacts facts;
            for (const TKXRowStamp& row : known) {
                CheckCancel();
                QString json = FCodec->RowJson(table, row.Id, facts);
                snapshot.Rows.push_back({SyncTables()[static_cast<size_t>(table)].Name, row.Id, row.Hlc,
                                         row.Device, facts.Found ? std::move(json) : QString()});
            }
        });
    }
    return snapshot;
}

void TKXSyncEngine::WriteSnapshot() {
    ReportProgress(TKXSyncPhase::spCompact, Tr(KPrSnapshotSave), 0, 1);
    const TKXSyncContainer snapshot = BuildSnapshot();
    const QString name = QStringLiteral("snap/") +
                         TKXClock::NowUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz")) + QLatin1Char('-') +
                         FDeviceId + QStringLiteral(".kxs");
    FStore->Put(name, EncodeContainer(Keys().EncKey, snapshot));
    SetSetting(KLastSnapshot, NowUtcIso());
}

// Besides who it is and what it has read, the record says which of its own numbers this device never
// wrote in the space (below "from", and "given_up"), so others stop awaiting them, and which numbers of
// others it still awaits below its read marks ("awaited"), so no package it lacks is compacted.
void TKXSyncEngine::WriteDeviceRecord() {
    const QString json =
        QStringLiteral("{\"id\":") + JsonAscii(FDeviceId) + QStringLiteral(",\"name\":") +
        JsonAscii(Setting(KDeviceName, KDefaultDeviceName)) + QStringLiteral(",\"platform\":") +
        JsonAscii(SyncPlatformName()) + QStringLiteral(",\"last_seen\":") + JsonAscii(NowUtcIso()) +
        QStringLiteral(",\"seq\":") + QString::number(Setting(KSeq, QStringLiteral("0")).toLongLong()) +
        QStringLiteral(",\"from\":") + QString::number(Setting(KSeqFrom, QStringLiteral("0")).toLongLong()) +
        QStringLiteral(",\"given_up\":") + NumbersJson(ReadNumbers(Setting(KSeqGivenUp))) +
        QStringLiteral(",\"read\":") + MarksJson(ReadMarks()) + QStringLiteral(",\"awaited\":") +
        AwaitedJson(AwaitedNumbers()) + QLatin1Char('}');
    FStore->Put(QStringLiteral("dev/") + FDeviceId + QStringLiteral(".json"),
                EncodeJsonContainer(Keys().EncKey, json));
}

std::vector<TKXSyncDevice> TKXSyncEngine::Devices() {
    CheckDatabase();
    EnsureDeviceId();
    EnsureKeys();
    const TKXSyncKeys keys = Keys();
    const IKXSyncStorePtr store = CreateStore(Setting(KProvider, KVelteric), keys);
    if (auto* admin = dynamic_cast<IKXSyncSpaceAdmin*>(store.get())) {
        std::vector<TKXSyncDevice> devices;
        admin->Join(Setting(KDeviceName, KDefaultDeviceName), devices);
        return devices;
    }
    std::vector<TKXSyncDevice> devices;
    for (const TKXSyncObject& object : store->List(QStringLiteral("dev/"))) {
        try {
            const QJsonObject record = ParseObject(DecodeJsonContainer(keys.EncKey, store->Get(object.Name)));
            if (record.isEmpty())
                continue;
            devices.push_back({record.value(QStringLiteral("id")).toString(),
                               record.value(QStringLiteral("name")).toString(),
                               record.value(QStringLiteral("platform")).toString(),
                               record.value(QStringLiteral("last_seen")).toString()});
        } catch (const EKXSync&) {
            // An unreadable record is left out; the log names it.
            Swallowed(qUtf8Printable(QStringLiteral("Gerätedatensatz ") + object.Name), nullptr);
        }
    }
    return devices;
}

void TKXSyncEngine::RemoveDevice(const QString& deviceId) {
    CheckDatabase();
    EnsureDeviceId();
    EnsureKeys();
    const IKXSyncStorePtr store = CreateStore(Setting(KProvider, KVelteric), Keys());
    if (auto* admin = dynamic_cast<IKXSyncSpaceAdmin*>(store.get()))
        admin->RemoveDevice(deviceId);
    else
        store->Delete(QStringLiteral("dev/") + deviceId + QStringLiteral(".json"));
}

void TKXSyncEngine::Compact(const std::vector<TKXSyncObject>& packages, TKXSyncResult& result) {
    if (static_cast<int64_t>(packages.size()) <= PackThreshold)
        return;
    const int64_t lastSnapshot = IsoToUnixMs(Setting(KLastSnapshot));
    if (lastSnapshot <= 0 || FClock() - lastSnapshot >= int64_t{SnapshotMinHours} * 3600000)
        WriteSnapshot();
    std::vector<QString> snapshots;
    for (const TKXSyncObject& object : FStore->List(QStringLiteral("snap/")))
        if (object.Name.endsWith(QLatin1String(".kxs")))
            snapshots.push_back(object.Name);
    if (snapshots.empty())
        return;
    std::sort(snapshots.begin(), snapshots.end());
    const QByteArray encKey = Keys().EncKey;
    const std::map<QString, int64_t> covers =
        MarksOf(ParseObject(DecodeObject(encKey, snapshots.back(), FStore->Get(snapshots.back()))
                                .MetaValue(QStringLiteral("covers"), QStringLiteral("{}"))));

    // Every registered device with what it has read of the others, and what it still awaits below that.
    std::map<QString, std::map<QString, int64_t>> readBy;
    std::map<QString, std::map<QString, std::set<int64_t>>> awaitedBy;
    for (const TKXSyncObject& object : FStore->List(QStringLiteral("dev/"))) {
        QString device = object.Name.mid(4);
        device.truncate(device.lastIndexOf(QLatin1Char('.')) < 0 ? device.size()
                                                                 : device.lastIndexOf(QLatin1Char('.')));
        try {
            const QJsonObject record = ParseObject(DecodeJsonContainer(encKey, FStore->Get(object.Name)));
            readBy[device] = MarksOf(record.value(QStringLiteral("read")).toObject());
            awaitedBy[device] = AwaitedOf(record.value(QStringLiteral("awaited")).toObject());
        } catch (const EKXSyncCancelled&) {
            throw;
        } catch (const EKXSync&) {
            // Its device is then not asked: it falls back to a snapshot for what is deleted meanwhile.
            Swallowed(qUtf8Printable(QStringLiteral("Gerätedatensatz ") + object.Name), &result);
        }
    }
    const QDateTime cutoff = TKXClock::NowUtc().addDays(-CompactMinAgeDays);
    for (const TKXSyncObject& object : packages) {
        QString device;
        int64_t seq = 0;
        // What is no regular file at a package's name is no package of a device: it stays.
        if (!object.Regular || !ParsePackageName(object.Name, device, seq))
            continue;
        const auto covered = covers.find(device);
        if (covered == covers.end() || covered->second < seq)
            continue;
        if (CompactMinAgeDays >= 1 && (!object.Modified.isValid() || object.Modified > cutoff))
            continue;
        const bool readByAll = std::all_of(readBy.begin(), readBy.end(), [&](const auto& entry) {
            if (entry.first == device)
                return true;
            const auto mark = entry.second.find(device);
            const std::set<int64_t>& awaited = awaitedBy[entry.first][device];
            return mark != entry.second.end() && mark->second >= seq && awaited.count(seq) == 0;
        });
        if (readByAll) {
            CheckCancel();
            try {
                FStore->Delete(object.Name);
            } catch (const EKXSyncCancelled&) {
                throw;
            } catch (const EKXSync&) {
                // A folder put at the name since it was listed: the package stays, the run goes on.
                Swallowed(qUtf8Printable(QStringLiteral("Paket ") + object.Name), &result);
            }
        }
    }
    for (size_t i = 0; i + static_cast<size_t>(std::max(KeepSnapshots, 0)) < snapshots.size(); ++i)
        FStore->Delete(snapshots[i]);
}

} // namespace kx
