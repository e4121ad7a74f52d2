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

#include <QCryptographicHash>
#include <QJsonDocument>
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

std::map<QString, int64_t> MarksOf(const QJsonObject& object) {
    std::map<QString, int64_t> marks;
    for (auto it = object.begin(); it != object.end(); ++it)
        marks[it.key()] = it.value().toInteger(0);
    return marks;
}

const QString KCoversKey = QStringLiteral("covers");
const QString KLacksKey = QStringLiteral("awaited");

// The tag of a space's code in the start this device recorded there: a hash, never the code.
QString CodeTag(const QString& code20) {
    return QString::fromLatin1(
        QCryptographicHash::hash(code20.toUpper().toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// The facts of a snapshot as the engine keeps them between runs, so it is fetched once for them.
QJsonObject SnapshotFactsJson(const syncengine::TKXSnapshotFacts& facts) {
    QJsonObject object;
    object.insert(KCoversKey, ParseObject(MarksJson(facts.Covers)));
    if (facts.LacksKnown)
        object.insert(KLacksKey, ParseObject(RangesJson(facts.Lacks)));
    return object;
}

syncengine::TKXSnapshotFacts SnapshotFactsFrom(const QJsonObject& object) {
    syncengine::TKXSnapshotFacts facts;
    facts.Covers = MarksOf(object.value(KCoversKey).toObject());
    facts.LacksKnown = object.contains(KLacksKey);
    facts.Lacks = RangesOf(object.value(KLacksKey).toObject());
    return facts;
}

} // namespace

namespace syncengine {

TKXNumberRanges TKXSnapshotFacts::HeldOf(const QString& device) const {
    const auto covered = Covers.find(device);
    if (!LacksKnown || covered == Covers.end())
        return {};
    TKXNumberRanges held = TKXNumberRanges::Span(1, covered->second);
    if (const auto lacks = Lacks.find(device); lacks != Lacks.end())
        held.Remove(lacks->second);
    return held;
}

bool TKXSnapshotFacts::MayLack(const QString& device, int64_t number) const {
    if (!LacksKnown)
        return true;
    const auto lacks = Lacks.find(device);
    return lacks != Lacks.end() && lacks->second.Contains(number);
}

TKXSnapshotFacts SnapshotFactsOf(const TKXSyncContainer& snapshot) {
    TKXSnapshotFacts facts;
    facts.Covers = MarksOf(ParseObject(snapshot.MetaValue(KCoversKey, QStringLiteral("{}"))));
    const QString lacks = snapshot.MetaValue(KLacksKey);
    facts.LacksKnown = !lacks.isEmpty();
    facts.Lacks = RangesOf(ParseObject(lacks));
    return facts;
}

} // namespace syncengine

std::map<QString, TKXNumberRanges> TKXSyncEngine::AwaitedNumbers() const {
    std::map<QString, TKXNumberRanges> awaited;
    for (const auto& [device, mark] : ReadMarks()) {
        TKXNumberRanges numbers = device == FDeviceId ? TKXNumberRanges{} : ReadAwaited(FDb, device);
        if (!numbers.Empty())
            awaited[device] = std::move(numbers);
    }
    return awaited;
}

// Snapshots never change under their name (it holds the time and the device), so what one holds is
// kept once learnt; the facts of snapshots no longer listed are dropped where a run lists them.
TKXSnapshotFacts TKXSyncEngine::SnapshotFacts(const QString& name, std::optional<TKXSyncContainer>* fetched) {
    const QJsonObject known = ParseObject(Setting(KSnapshotFacts));
    if (known.contains(name))
        return SnapshotFactsFrom(known.value(name).toObject());
    TKXSyncContainer snapshot = DecodeObject(Keys().EncKey, name, FStore->Get(name));
    const TKXSnapshotFacts facts = SnapshotFactsOf(snapshot);
    KeepSnapshotFacts(name, facts);
    if (fetched)
        *fetched = std::move(snapshot);
    return facts;
}

void TKXSyncEngine::KeepSnapshotFacts(const QString& name, const TKXSnapshotFacts& facts) {
    QJsonObject known = ParseObject(Setting(KSnapshotFacts));
    known.insert(name, SnapshotFactsJson(facts));
    SetSetting(KSnapshotFacts, QString::fromUtf8(QJsonDocument(known).toJson(QJsonDocument::Compact)));
}

void TKXSyncEngine::ForgetSnapshotFactsBut(const QStringList& listed) {
    QJsonObject known = ParseObject(Setting(KSnapshotFacts));
    const qsizetype before = known.size();
    for (const QString& other : known.keys())
        if (!listed.contains(other))
            known.remove(other);
    if (known.size() != before)
        SetSetting(KSnapshotFacts, QString::fromUtf8(QJsonDocument(known).toJson(QJsonDocument::Compact)));
}

TKXSyncContainer TKXSyncEngine::BuildSnapshot() {
    TKXSyncContainer snapshot;
    TKXSyncLedger ledger(FDb);
    std::map<QString, int64_t> covers = ReadMarks();
    covers[FDeviceId] = Setting(KSeq, QStringLiteral("0")).toLongLong();
    snapshot.SetMeta(KCoversKey, MarksJson(covers));
    // What it covers lacks what this device still awaits: a device that takes it awaits that too, and
    // no package it lacks is compacted while it is kept.
    snapshot.SetMeta(KLacksKey, RangesJson(AwaitedNumbers()));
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
    KeepSnapshotFacts(name, SnapshotFactsOf(snapshot));
}

// Besides who it is and what it has read, the record says which of its own numbers this device never
// wrote in the space (below "from", where it began there, and "given_up"), so others stop awaiting them,
// and which numbers of others it still awaits below its read marks ("awaited"), so no package it lacks
// is compacted. "from" is said only where this device recorded it when it began in the space: a device
// that cannot know claims nothing.
void TKXSyncEngine::WriteDeviceRecord() {
    const int64_t from = StartInSpace();
    const QString json =
        QStringLiteral("{\"id\":") + JsonAscii(FDeviceId) + QStringLiteral(",\"name\":") +
        JsonAscii(Setting(KDeviceName, KDefaultDeviceName)) + QStringLiteral(",\"platform\":") +
        JsonAscii(SyncPlatformName()) + QStringLiteral(",\"last_seen\":") + JsonAscii(NowUtcIso()) +
        QStringLiteral(",\"seq\":") + QString::number(Setting(KSeq, QStringLiteral("0")).toLongLong()) +
        (from > 0 ? QStringLiteral(",\"from\":") + QString::number(from) : QString()) +
        QStringLiteral(",\"given_up\":") + TKXNumberRanges::FromText(Setting(KSeqGivenUp)).Json() +
        QStringLiteral(",\"read\":") + MarksJson(ReadMarks()) + QStringLiteral(",\"awaited\":") +
        RangesJson(AwaitedNumbers()) + QLatin1Char('}');
    FStore->Put(QStringLiteral("dev/") + FDeviceId + QStringLiteral(".json"),
                EncodeJsonContainer(Keys().EncKey, json));
}

// Joining a space this device wrote in before (the same code again) keeps where it began there.
void TKXSyncEngine::RecordStart(const QString& code) {
    QString payload;
    if (ParseSyncCode(code, payload) != TKXCodeCheck::ccOk)
        return;
    const QString tag = CodeTag(payload);
    const QString start = Setting(KSeqStart);
    if (start.section(QLatin1Char('@'), 1) == tag)
        return;
    const int64_t next = Setting(KSeq, QStringLiteral("0")).toLongLong() + 1;
    SetSetting(KSeqStart, QString::number(next) + QLatin1Char('@') + tag);
}

int64_t TKXSyncEngine::StartInSpace() const {
    const QString start = Setting(KSeqStart);
    const qsizetype at = start.indexOf(QLatin1Char('@'));
    if (at <= 0 || start.mid(at + 1) != CodeTag(Keys().Code20))
        return 0;
    return std::max<int64_t>(start.left(at).toLongLong(), 0);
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

// A package goes only when it is proven that no device, present, joining later or restored, still
// needs it: the newest snapshot covers it and no kept snapshot lacks it (a device that starts from one
// awaits what it lacks), and every registered device has read it and does not await it. A record or a
// kept snapshot that cannot be read proves nothing: then no package goes this run.
void TKXSyncEngine::Compact(const std::vector<TKXSyncObject>& packages, TKXSyncResult& result) {
    if (static_cast<int64_t>(packages.size()) <= PackThreshold)
        return;
    const int64_t lastSnapshot = IsoToUnixMs(Setting(KLastSnapshot));
    if (lastSnapshot <= 0 || FClock() - lastSnapshot >= int64_t{SnapshotMinHours} * 3600000)
        WriteSnapshot();
    const QStringList snapshots = ListSnapshots();
    if (snapshots.isEmpty())
        return;
    const qsizetype keep = std::max(KeepSnapshots, 1);
    std::vector<TKXSnapshotFacts> kept;
    bool proven = true;
    for (qsizetype i = std::max<qsizetype>(snapshots.size() - keep, 0); i < snapshots.size(); ++i) {
        CheckCancel();
        try {
            kept.push_back(SnapshotFacts(snapshots[i], nullptr));
        } catch (const EKXSyncCancelled&) {
            throw;
        } catch (const EKXSyncNotFound&) {
            // Removed since it was listed: it is no snapshot a device could start from. Unless it was the
            // newest, whose covers decide.
            proven = proven && i + 1 < snapshots.size();
        } catch (const EKXSync&) {
            Swallowed(qUtf8Printable(QStringLiteral("Gesamtstand ") + snapshots[i]), &result);
            proven = false;
        }
    }
    std::map<QString, std::map<QString, int64_t>> readBy;
    std::map<QString, std::map<QString, TKXNumberRanges>> awaitedBy;
    proven = ReadDeviceRecords(readBy, awaitedBy, result) && proven;
    if (proven)
        DeleteReadPackages(packages, kept, readBy, awaitedBy, result);
    for (qsizetype i = 0; i + keep < snapshots.size(); ++i)
        FStore->Delete(snapshots[i]);
    ForgetSnapshotFactsBut(snapshots.mid(std::max<qsizetype>(snapshots.size() - keep, 0)));
}

// Every registered device with what it has read of the others, and what it still awaits below that;
// false when a record could not be read (it is named in the log).
bool TKXSyncEngine::ReadDeviceRecords(std::map<QString, std::map<QString, int64_t>>& readBy,
                                      std::map<QString, std::map<QString, TKXNumberRanges>>& awaitedBy,
                                      TKXSyncResult& result) {
    const QByteArray encKey = Keys().EncKey;
    bool allRead = true;
    for (const TKXSyncObject& object : FStore->List(QStringLiteral("dev/"))) {
        QString device = object.Name.mid(4);
        device.truncate(device.lastIndexOf(QLatin1Char('.')) < 0 ? device.size()
                                                                 : device.lastIndexOf(QLatin1Char('.')));
        try {
            const QJsonObject record = ParseObject(DecodeJsonContainer(encKey, FStore->Get(object.Name)));
            readBy[device] = MarksOf(record.value(QStringLiteral("read")).toObject());
            awaitedBy[device] = RangesOf(record.value(QStringLiteral("awaited")).toObject());
        } catch (const EKXSyncCancelled&) {
            throw;
        } catch (const EKXSyncNotFound&) {
            // Removed since it was listed: the device left the space.
        } catch (const EKXSync&) {
            // What it awaits is unknown: it may await any package.
            Swallowed(qUtf8Printable(QStringLiteral("Gerätedatensatz ") + object.Name), &result);
            allRead = false;
        }
    }
    return allRead;
}

void TKXSyncEngine::DeleteReadPackages(const std::vector<TKXSyncObject>& packages,
                                       const std::vector<TKXSnapshotFacts>& kept,
                                       const std::map<QString, std::map<QString, int64_t>>& readBy,
                                       const std::map<QString, std::map<QString, TKXNumberRanges>>& awaitedBy,
                                       TKXSyncResult& result) {
    const std::map<QString, int64_t>& covers = kept.back().Covers;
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
        if (std::any_of(kept.begin(), kept.end(),
                        [&](const TKXSnapshotFacts& facts) { return facts.MayLack(device, seq); }))
            continue;
        const bool readByAll = std::all_of(readBy.begin(), readBy.end(), [&](const auto& entry) {
            if (entry.first == device)
                return true;
            const auto mark = entry.second.find(device);
            const auto awaited = awaitedBy.find(entry.first);
            const bool awaits = awaited != awaitedBy.end() && awaited->second.count(device) > 0 &&
                                awaited->second.at(device).Contains(seq);
            return mark != entry.second.end() && mark->second >= seq && !awaits;
        });
        if (!readByAll)
            continue;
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

} // namespace kx
