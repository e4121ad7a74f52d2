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
#include <QTimeZone>
#include <algorithm>
#include <set>

namespace kx {

using namespace synctext;
using namespace syncengine;
using namespace synckey;

namespace {

const QString KCoversKey = QStringLiteral("covers");
const QString KLacksKey = QStringLiteral("awaited");
const QString KDamagedKey = QStringLiteral("damaged");

// The tag of a space's code in the start this device recorded there: a hash, never the code.
QString CodeTag(const QString& code20) {
    return QString::fromLatin1(
        QCryptographicHash::hash(code20.toUpper().toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// The facts of a snapshot as the engine keeps them between runs, with the listing's tag of the object
// they were read from, so a snapshot replaced or damaged under its name is read again.
QJsonObject SnapshotFactsJson(const syncengine::TKXSnapshotFacts& facts, const QString& tag) {
    QJsonObject object;
    object.insert(KCoversKey, ParseObject(MarksJson(facts.Covers)));
    if (facts.LacksKnown)
        object.insert(KLacksKey, ParseObject(RangesJson(facts.Lacks)));
    object.insert(QStringLiteral("tag"), tag);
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

// Those of this device too: after a restore it awaits its own packages like any other's.
std::map<QString, TKXNumberRanges> TKXSyncEngine::AwaitedNumbers() const {
    std::map<QString, TKXNumberRanges> awaited;
    for (const auto& [device, mark] : ReadMarks()) {
        TKXNumberRanges numbers = ReadAwaited(FDb, device);
        if (!numbers.Empty())
            awaited[device] = std::move(numbers);
    }
    return awaited;
}

// Snapshots never change under their name (it holds the time and the device), so what one holds is
// kept once learnt, as long as the listing shows the same object there; the facts of snapshots no
// longer listed are dropped where a run lists them.
TKXSnapshotFacts TKXSyncEngine::SnapshotFacts(const TKXSyncObject& object,
                                              std::optional<TKXSyncContainer>* fetched) {
    QJsonObject known = ParseObject(Setting(KSnapshotFacts));
    const QJsonObject kept = known.value(object.Name).toObject();
    const QString keptTag = kept.value(QStringLiteral("tag")).toString();
    if (!kept.isEmpty() && keptTag == object.Tag) {
        if (kept.contains(KDamagedKey))
            throw EKXSyncDamaged(S(KDamagedObject), {object.Name, kept.value(KDamagedKey).toString()});
        return SnapshotFactsFrom(kept);
    }
    // One this device wrote: its facts were kept before any listing showed it.
    if (!kept.isEmpty() && keptTag.isEmpty() && !kept.contains(KDamagedKey) && !object.Tag.isEmpty()) {
        const TKXSnapshotFacts facts = SnapshotFactsFrom(kept);
        KeepSnapshotFacts(object.Name, object.Tag, facts);
        return facts;
    }
    TKXSyncContainer snapshot;
    try {
        snapshot = DecodeObject(Keys().EncKey, object.Name, FStore->Get(object.Name));
    } catch (const EKXSync& error) {
        if (IsObjectUnusable(error))
            KeepSnapshotUnusable(object, UnusableReason(error));
        throw;
    }
    const TKXSnapshotFacts facts = SnapshotFactsOf(snapshot);
    KeepSnapshotFacts(object.Name, object.Tag, facts);
    if (fetched)
        *fetched = std::move(snapshot);
    return facts;
}

// Found unusable once: no device can start from it, so a new one is written at the next compaction,
// and it is not fetched again while it lies there unchanged.
void TKXSyncEngine::KeepSnapshotUnusable(const TKXSyncObject& object, const QString& why) {
    QJsonObject known = ParseObject(Setting(KSnapshotFacts));
    QJsonObject damaged;
    damaged.insert(QStringLiteral("tag"), object.Tag);
    damaged.insert(KDamagedKey, why);
    known.insert(object.Name, damaged);
    SetSetting(KSnapshotFacts, QString::fromUtf8(QJsonDocument(known).toJson(QJsonDocument::Compact)));
    SetSetting(KSnapshotDue, QStringLiteral("1"));
}

void TKXSyncEngine::KeepSnapshotFacts(const QString& name, const QString& tag,
                                      const TKXSnapshotFacts& facts) {
    QJsonObject known = ParseObject(Setting(KSnapshotFacts));
    known.insert(name, SnapshotFactsJson(facts, tag));
    SetSetting(KSnapshotFacts, QString::fromUtf8(QJsonDocument(known).toJson(QJsonDocument::Compact)));
}

void TKXSyncEngine::ForgetSnapshotFactsBut(const std::vector<TKXSyncObject>& listed) {
    QJsonObject known = ParseObject(Setting(KSnapshotFacts));
    const qsizetype before = known.size();
    for (const QString& other : known.keys())
        if (std::none_of(listed.begin(), listed.end(),
                         [&other](const TKXSyncObject& object) { return object.Name == other; }))
            known.remove(other);
    if (known.size() != before)
        SetSetting(KSnapshotFacts, QString::fromUtf8(QJsonDocument(known).toJson(QJsonDocument::Compact)));
}

TKXSyncContainer TKXSyncEngine::BuildSnapshot() {
    TKXSyncContainer snapshot;
    TKXSyncLedger ledger(FDb);
    std::map<QString, int64_t> covers = ReadMarks();
    covers[FDeviceId] = std::max<int64_t>(covers[FDeviceId], Setting(KSeq, QStringLiteral("0")).toLongLong());
    snapshot.SetMeta(KCoversKey, MarksJson(covers));
    // What it covers lacks what this device still awaits: a device that takes it awaits that too, and
    // no package it lacks is compacted while it is kept.
    snapshot.SetMeta(KLacksKey, RangesJson(AwaitedNumbers()));
    snapshot.SetMeta(QStringLiteral("type"), QStringLiteral("snapshot"));
    snapshot.SetMeta(QStringLiteral("device"), FDeviceId);
    snapshot.SetMeta(QStringLiteral("created"), NowIso());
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
    // Never a name this device gave before, whatever its clock did since: a put under it would replace
    // a snapshot that others may rely on.
    const QString format = QStringLiteral("yyyyMMddhhmmsszzz");
    QString stamp = NowDateTime().toString(format);
    const QString last = Setting(KSnapshotStamp);
    if (stamp.size() == last.size() && stamp <= last) {
        QDateTime after = QDateTime::fromString(last, format);
        after.setTimeZone(QTimeZone::utc());
        stamp = after.addMSecs(1).toString(format);
    }
    const QString name =
        QStringLiteral("snap/") + stamp + QLatin1Char('-') + FDeviceId + QStringLiteral(".kxs");
    SetSetting(KSnapshotStamp, stamp);
    FStore->Put(name, EncodeContainer(Keys().EncKey, snapshot));
    // What it holds is known here: no later run fetches it to learn that (its listing's tag is taken
    // up when a listing first shows it).
    KeepSnapshotFacts(name, {}, SnapshotFactsOf(snapshot));
    SetSetting(KLastSnapshot, NowIso());
    SetSetting(KSnapshotDue, {});
}

// A device that cannot say where it began in the space (updated from a version that never recorded it)
// proves what it holds instead, once: a snapshot of its own covers its numbers, so a reader that awaits
// one it never wrote there takes that snapshot and stops awaiting.
void TKXSyncEngine::ProveStartWithSnapshot() {
    if (StartInSpace() > 0)
        return;
    const QString tag = CodeTag(Keys().Code20);
    if (Setting(KStartProven) == tag)
        return;
    WriteSnapshot();
    SetSetting(KStartProven, tag);
}

// Besides who it is and what it has read, the record says which of its own numbers this device never
// wrote in the space (below "from", where it first began there; "elsewhere", those it used in other
// spaces between its stays here; "given_up"), so others stop awaiting them, and which numbers it still
// awaits below its read marks ("awaited"), so no package it lacks is compacted. "from" is said only
// where this device recorded it when it began in the space: a device that cannot know claims nothing.
void TKXSyncEngine::WriteDeviceRecord(const QStringList& damaged) {
    TKXDeviceRecord record;
    record.Id = FDeviceId;
    record.Name = Setting(KDeviceName, KDefaultDeviceName);
    record.Platform = SyncPlatformName();
    record.LastSeen = NowIso();
    record.Seq = Setting(KSeq, QStringLiteral("0")).toLongLong();
    record.From = StartInSpace();
    record.GivenUp = TKXNumberRanges::FromText(Setting(KSeqGivenUp));
    record.Elsewhere = UsedElsewhere();
    record.Read = ReadMarks();
    record.Awaited = AwaitedNumbers();
    record.Damaged = damaged;
    FStore->Put(QStringLiteral("dev/") + FDeviceId + QStringLiteral(".json"),
                EncodeJsonContainer(Keys().EncKey, DeviceRecordJson(record)));
    FRunRecords[FDeviceId] = record;
}

// Where this device begins in the space of code (display form): the space it leaves keeps the numbers
// it took there ("sync.used.<tag>"), so a return says where it first began there and which numbers it
// used elsewhere meanwhile. Joining the space it is in again keeps where it began.
void TKXSyncEngine::RecordStart(const QString& code) {
    QString payload;
    if (ParseSyncCode(code, payload) != TKXCodeCheck::ccOk)
        return;
    const QString tag = CodeTag(payload);
    const QString start = Setting(KSeqStart);
    const QString left = start.section(QLatin1Char('@'), 1);
    // What it awaits of its own packages (after a restore) only they can bring: it waits for the device
    // to come back to the space it leaves, where a new start would forget it.
    const TKXNumberRanges own = ReadAwaited(FDb, FDeviceId);
    if (!left.isEmpty() && !own.Empty())
        SetSetting(KOwnAwaitedPrefix + left, own.Text());
    if (left == tag)
        return;
    MoveOpenNumbers(KSeqOpen, left.isEmpty() ? QString() : KSeqOpenPrefix + left);
    const int64_t seq = Setting(KSeq, QStringLiteral("0")).toLongLong();
    const int64_t leftFrom = start.section(QLatin1Char('@'), 0, 0).toLongLong();
    if (!left.isEmpty() && leftFrom > 0 && seq >= leftFrom) {
        TKXNumberRanges used = TKXNumberRanges::FromText(Setting(KUsedPrefix + left));
        used.AddSpan(leftFrom, seq);
        SetSetting(KUsedPrefix + left, used.Text());
    }
    SetSetting(KSeqStart, QString::number(seq + 1) + QLatin1Char('@') + tag);
}

// Numbers whose upload was never confirmed belong to the space they were taken in: looked for in
// another, they would be given up while their package may lie where they were written. An empty to
// drops them (a space without a code to return to).
void TKXSyncEngine::MoveOpenNumbers(const QString& from, const QString& to) {
    const TKXNumberRanges open = TKXNumberRanges::FromText(Setting(from));
    if (open.Empty())
        return;
    if (!to.isEmpty()) {
        TKXNumberRanges kept = TKXNumberRanges::FromText(Setting(to));
        kept.Add(open);
        SetSetting(to, kept.Text());
    }
    SetSetting(from, {});
}

void TKXSyncEngine::ResumeOwnAwaited(const QString& code) {
    QString payload;
    if (ParseSyncCode(code, payload) != TKXCodeCheck::ccOk)
        return;
    MoveOpenNumbers(KSeqOpenPrefix + CodeTag(payload), KSeqOpen);
    const QString key = KOwnAwaitedPrefix + CodeTag(payload);
    const TKXNumberRanges own = TKXNumberRanges::FromText(Setting(key));
    if (own.Empty())
        return;
    WriteAwaited(FDb, FDeviceId, own);
    SetSetting(key, {});
}

// What this device wrote after the backup in the other spaces it stayed in comes back only there: it
// is awaited in each once the device returns (ResumeOwnAwaited), also where the restore, or the move
// away, came before a run could read it back.
void TKXSyncEngine::AwaitOwnOfOtherSpaces(const TKXNumberRanges& held) {
    const QString here = KUsedPrefix + CodeTag(Keys().Code20);
    const TKXNumberRanges givenUp = TKXNumberRanges::FromText(Setting(KSeqGivenUp));
    for (const auto& [key, value] : SyncSettingsWithPrefix(FDb, KUsedPrefix)) {
        if (key == here)
            continue;
        TKXNumberRanges lacks = TKXNumberRanges::FromText(value);
        lacks.Remove(held);
        lacks.Remove(givenUp);
        if (lacks.Empty())
            continue;
        const QString stash = KOwnAwaitedPrefix + key.mid(KUsedPrefix.size());
        TKXNumberRanges own = TKXNumberRanges::FromText(Setting(stash));
        own.Add(lacks);
        SetSetting(stash, own.Text());
    }
}

// Where this device began its present stay in the space in use; 0 when it cannot know.
int64_t TKXSyncEngine::StayStart() const {
    const QString start = Setting(KSeqStart);
    const qsizetype at = start.indexOf(QLatin1Char('@'));
    if (at <= 0 || start.mid(at + 1) != CodeTag(Keys().Code20))
        return 0;
    return std::max<int64_t>(start.left(at).toLongLong(), 0);
}

int64_t TKXSyncEngine::StartInSpace() const {
    const int64_t stay = StayStart();
    if (stay <= 0)
        return 0;
    const TKXNumberRanges used = TKXNumberRanges::FromText(Setting(KUsedPrefix + CodeTag(Keys().Code20)));
    return used.Empty() ? stay : std::min(stay, used.Lowest());
}

TKXNumberRanges TKXSyncEngine::UsedElsewhere() const {
    const int64_t stay = StayStart();
    if (stay <= 0)
        return {};
    TKXNumberRanges elsewhere = TKXNumberRanges::Span(StartInSpace(), stay - 1);
    elsewhere.Remove(TKXNumberRanges::FromText(Setting(KUsedPrefix + CodeTag(Keys().Code20))));
    return elsewhere;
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
        KeepKnownDevices(devices);
        return devices;
    }
    std::vector<TKXSyncDevice> devices;
    for (const TKXSyncObject& object : store->List(QStringLiteral("dev/"))) {
        try {
            const QJsonObject json = ParseObject(DecodeJsonContainer(keys.EncKey, store->Get(object.Name)));
            if (json.isEmpty())
                continue;
            const TKXDeviceRecord record = DeviceRecordOf(json);
            devices.push_back({record.Id, record.Name, record.Platform, record.LastSeen});
        } catch (const EKXSync&) {
            // An unreadable record is left out; the log names it.
            Swallowed(qUtf8Printable(QStringLiteral("Gerätedatensatz ") + object.Name), nullptr);
        }
    }
    KeepKnownDevices(devices);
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
// needs it: the newest snapshot covers it and no snapshot in the store lacks it (a device that starts
// from one awaits what it lacks), and every registered device, its maker too, has read it and does not
// await it. A record or a snapshot that cannot be read proves nothing: then no package goes this run. An
// old snapshot goes only when the newer ones that stay, or the packages still listed, hold what it holds;
// a damaged one is named and left where it is, and the next run writes a new snapshot in its place.
void TKXSyncEngine::Compact(const std::vector<TKXSyncObject>& packages, TKXSyncResult& result) {
    const bool due = Setting(KSnapshotDue) == QLatin1String("1");
    if (static_cast<int64_t>(packages.size()) <= PackThreshold && !due) {
        PublishHolds({});
        return;
    }
    const int64_t lastSnapshot = IsoToUnixMs(Setting(KLastSnapshot));
    // A last snapshot that lies ahead of the clock was written while the clock ran ahead: it tells
    // nothing of how long ago that was.
    const int64_t now = FClock();
    if (due || lastSnapshot <= 0 || lastSnapshot > now ||
        now - lastSnapshot >= int64_t{SnapshotMinHours} * 3600000)
        WriteSnapshot();
    const std::vector<TKXSyncObject> snapshots = ListSnapshots();
    std::vector<TKXListedSnapshot> listed;
    // What a snapshot holds may be known from an earlier run, and the listing may still show one removed
    // since: only a snapshot that is there now proves anything. Those not fetched in this run are asked
    // for by name before the first removal (a run that removes nothing asks nothing).
    std::vector<QString> unconfirmed;
    bool proven = true;
    bool current = true;
    for (const TKXSyncObject& snapshot : snapshots) {
        CheckCancel();
        try {
            std::optional<TKXSyncContainer> fetched;
            const TKXSnapshotFacts facts = SnapshotFacts(snapshot, &fetched);
            if (!fetched)
                unconfirmed.push_back(snapshot.Name);
            listed.push_back({snapshot.Name, facts});
        } catch (const EKXSyncCancelled&) {
            throw;
        } catch (const EKXSyncNotFound&) {
            // Removed since it was listed: another device compacted, and this listing is behind it.
            current = false;
        } catch (const EKXSync& error) {
            if (IsObjectUnusable(error)) {
                // No device can start from it: it is passed over and proves nothing.
                NoteUnusable(result, snapshot, error);
                continue;
            }
            Swallowed(qUtf8Printable(QStringLiteral("Gesamtstand ") + snapshot.Name), &result);
            listed.push_back({snapshot.Name, std::nullopt});
            proven = false;
        }
    }
    RankSnapshots(listed);
    // Old snapshots first, judged with every package listed: a package goes below only where every
    // snapshot that stays holds it.
    std::map<QString, TKXNumberRanges> packageNumbers;
    for (const TKXSyncObject& object : packages) {
        QString device;
        int64_t seq = 0;
        if (ParsePackageName(object.Name, device, seq))
            packageNumbers[device].Add(seq);
    }
    std::optional<bool> confirmed;
    const std::function<bool()> mayRemove = [&] {
        if (!confirmed) {
            confirmed = current;
            for (const QString& name : unconfirmed) {
                if (!*confirmed)
                    break;
                CheckCancel();
                confirmed = FStore->Exists(name);
            }
        }
        return *confirmed;
    };
    // Those whose removal failed stay, with what they hold.
    const std::vector<QString> candidates = SnapshotsToRemove(listed, KeepSnapshots, packageNumbers);
    const std::vector<QString> removed =
        !candidates.empty() && mayRemove() ? RemoveSnapshots(candidates, result) : std::vector<QString>{};
    std::vector<TKXSnapshotFacts> staying;
    for (const TKXListedSnapshot& snapshot : listed)
        if (snapshot.Facts && std::find(removed.begin(), removed.end(), snapshot.Name) == removed.end())
            staying.push_back(*snapshot.Facts);
    std::map<QString, TKXDeviceRecord> records;
    std::vector<TKXStoreHold> holds;
    proven = ReadDeviceRecords(records, holds, result) && proven;
    if (proven && !staying.empty())
        DeleteReadPackages(packages, staying, records, holds, mayRemove, result);
    std::vector<TKXSyncObject> left = snapshots;
    std::erase_if(left, [&removed](const TKXSyncObject& object) {
        return std::find(removed.begin(), removed.end(), object.Name) != removed.end();
    });
    ForgetSnapshotFactsBut(left);
    PublishHolds(holds);
}

std::vector<QString> TKXSyncEngine::RemoveSnapshots(const std::vector<QString>& names,
                                                    TKXSyncResult& result) {
    std::vector<QString> removed;
    for (const QString& name : names) {
        CheckCancel();
        try {
            FStore->Delete(name);
            removed.push_back(name);
        } catch (const EKXSyncCancelled&) {
            throw;
        } catch (const EKXSync&) {
            Swallowed(qUtf8Printable(QStringLiteral("Gesamtstand ") + name), &result);
        }
    }
    return removed;
}

// Every registered device with its record; false when a record could not be read (it is named in the
// log and held in holds: it may await any package).
bool TKXSyncEngine::ReadDeviceRecords(std::map<QString, TKXDeviceRecord>& records,
                                      std::vector<TKXStoreHold>& holds, TKXSyncResult& result) {
    const QByteArray encKey = Keys().EncKey;
    bool allRead = true;
    for (const TKXSyncObject& object : FStore->List(QStringLiteral("dev/"))) {
        QString device = object.Name.mid(4);
        device.truncate(device.lastIndexOf(QLatin1Char('.')) < 0 ? device.size()
                                                                 : device.lastIndexOf(QLatin1Char('.')));
        try {
            records[device] =
                DeviceRecordOf(ParseObject(DecodeJsonContainer(encKey, FStore->Get(object.Name))));
        } catch (const EKXSyncCancelled&) {
            throw;
        } catch (const EKXSyncNotFound&) {
            // Removed since it was listed: the device left the space.
        } catch (const EKXSync&) {
            Swallowed(qUtf8Printable(QStringLiteral("Gerätedatensatz ") + object.Name), &result);
            holds.push_back({KnownDeviceName(device).simplified(), device, {}, true});
            allRead = false;
        }
    }
    return allRead;
}

void TKXSyncEngine::DeleteReadPackages(const std::vector<TKXSyncObject>& packages,
                                       const std::vector<TKXSnapshotFacts>& snapshots,
                                       const std::map<QString, TKXDeviceRecord>& records,
                                       std::vector<TKXStoreHold>& holds,
                                       const std::function<bool()>& mayRemove, TKXSyncResult& result) {
    const std::map<QString, int64_t>& covers = snapshots.back().Covers;
    const QDateTime cutoff = NowDateTime().addDays(-CompactMinAgeDays);
    std::set<QString> holding;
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
        if (std::any_of(snapshots.begin(), snapshots.end(),
                        [&](const TKXSnapshotFacts& facts) { return facts.MayLack(device, seq); }))
            continue;
        // Its maker is a reader too: its mark is its counter, which its record states only after a run
        // that looked for the package (an upload whose answer was lost may have landed), and after a
        // restore it awaits its own packages written since the backup. Until then the package stays, so
        // the maker finds it by its name and reads it back, whatever a lagging listing of snapshots shows.
        bool readByAll = true;
        for (const auto& [reader, record] : records) {
            const auto mark = record.Read.find(device);
            const auto awaited = record.Awaited.find(device);
            const bool awaits = awaited != record.Awaited.end() && awaited->second.Contains(seq);
            if (mark == record.Read.end() || mark->second < seq || awaits) {
                readByAll = false;
                if (holding.insert(reader).second)
                    holds.push_back({record.Name.simplified(), reader, record.LastSeen, false});
            }
        }
        if (!readByAll)
            continue;
        CheckCancel();
        // The holds are still named when the snapshots cannot be confirmed.
        if (!mayRemove())
            continue;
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

// What the status names of the devices that keep packages in the store.
void TKXSyncEngine::PublishHolds(const std::vector<TKXStoreHold>& holds) {
    QStringList lines;
    for (const TKXStoreHold& hold : holds)
        lines << (hold.Unreadable ? QStringLiteral("1") : QStringLiteral("0")) + QLatin1Char('\t') +
                     hold.DeviceId.simplified() + QLatin1Char('\t') + hold.LastSeen.simplified() +
                     QLatin1Char('\t') + hold.Device.simplified();
    const QString shown = lines.join(QLatin1Char('\n'));
    if (Setting(KHoldsShown) != shown)
        SetSetting(KHoldsShown, shown);
}

} // namespace kx
