// Damaged objects and what the store holds, for the sync engine: the device records read once a run,
// objects found damaged remembered by their listing's tag, the numbers the records say were written
// where a snapshot that stood for them cannot be read, the snapshot that replaces a damaged object
// another device names, and the package numbers whose upload was never confirmed.
#include "sync/SyncEngine.h"

#include "core/Store.h"
#include "core/SyncLocal.h"
#include "core/SyncSettingKeys.h"
#include "sync/SyncEngineShared.h"
#include "sync/SyncEngineTexts.h"
#include "sync/SyncHealing.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace kx {

using namespace synctext;
using namespace syncengine;
using namespace synckey;

namespace {

const QString KHealTag = QStringLiteral("tag");
const QString KHealWhy = QStringLiteral("why");

// The numbers a record says its device wrote in the space: from where it began there up to its
// counter, less those it gave up or used elsewhere.
TKXNumberRanges WrittenOf(const TKXDeviceRecord& record, int64_t above) {
    TKXNumberRanges wrote = TKXNumberRanges::Span(std::max<int64_t>({record.From, 1, above + 1}), record.Seq);
    wrote.Remove(record.GivenUp);
    wrote.Remove(record.Elsewhere);
    return wrote;
}

int64_t Highest(const TKXNumberRanges& numbers) {
    return numbers.Empty() ? 0 : numbers.Ranges().rbegin()->second;
}

} // namespace

// Why an object cannot be used, without the frame of the message that names it: the frame is added
// where it is shown, so a remembered reason never nests.
QString syncengine::UnusableReason(const EKXSync& error) {
    if (error.Text() == QString::fromUtf8(KDamagedObject) && error.Args().size() == 2)
        return error.Args().back();
    return error.UserMessage();
}

void TKXSyncEngine::ReadRunRecords() {
    FRunRecords.clear();
    std::vector<TKXSyncDevice> devices;
    for (const TKXSyncObject& object : FStore->List(QStringLiteral("dev/"))) {
        QString device = object.Name.mid(4);
        if (!device.endsWith(QLatin1String(".json")) || device.contains(QLatin1Char('/')))
            continue;
        device.chop(5);
        CheckCancel();
        try {
            FRunRecords[device] = ReadDeviceRecord(device);
        } catch (const EKXSyncCancelled&) {
            throw;
        } catch (const EKXSyncNotFound&) {
            continue;
        } catch (const EKXSync&) {
            // Named where it keeps packages (compaction) and in the device list; its device's next run
            // writes it anew.
            continue;
        }
        const TKXDeviceRecord& record = FRunRecords[device];
        devices.push_back({device, record.Name, record.Platform, record.LastSeen});
    }
    if (!devices.empty())
        KeepKnownDevices(devices, dynamic_cast<IKXSyncSpaceAdmin*>(FStore.get()) == nullptr);
}

TKXDeviceRecord TKXSyncEngine::ReadDeviceRecord(const QString& deviceId) {
    return DeviceRecordOf(ParseObject(DecodeJsonContainer(
        Keys().EncKey, FStore->Get(QStringLiteral("dev/") + deviceId + QStringLiteral(".json")))));
}

QString TKXSyncEngine::RecordedName(const QString& deviceId) const {
    const auto record = FRunRecords.find(deviceId);
    if (record != FRunRecords.end() && !record->second.Name.simplified().isEmpty())
        return record->second.Name;
    return KnownDeviceName(deviceId);
}

// A package found damaged lies there unchanged (same tag in the listing): it is not fetched again.
void TKXSyncEngine::ThrowIfKnownDamaged(const TKXSyncObject& object) const {
    if (object.Tag.isEmpty())
        return;
    const QJsonObject known = ParseObject(Setting(KDamagedKnown)).value(object.Name).toObject();
    if (known.value(KHealTag).toString() == object.Tag)
        throw EKXSyncDamaged(S(KDamagedObject), {object.Name, known.value(KHealWhy).toString()});
}

void TKXSyncEngine::NoteUnusable(TKXSyncResult& result, const TKXSyncObject& object, const EKXSync& error) {
    const QString why = UnusableReason(error);
    NoteDamaged(result, object.Name, EKXSyncDamaged(S(KDamagedObject), {object.Name, why}));
    // A snapshot's is kept with what the snapshots hold (SnapshotFacts).
    if (object.Name.startsWith(QLatin1String("snap/")))
        return;
    if (object.Tag.isEmpty())
        return;
    QJsonObject known = ParseObject(Setting(KDamagedKnown));
    QJsonObject entry;
    entry.insert(KHealTag, object.Tag);
    entry.insert(KHealWhy, why);
    known.insert(object.Name, entry);
    SetSetting(KDamagedKnown, QString::fromUtf8(QJsonDocument(known).toJson(QJsonDocument::Compact)));
}

void TKXSyncEngine::ForgetDamagedBut(const std::vector<TKXSyncObject>& listed) {
    QJsonObject known = ParseObject(Setting(KDamagedKnown));
    const qsizetype before = known.size();
    for (const QString& name : known.keys())
        if (std::none_of(listed.begin(), listed.end(),
                         [&name](const TKXSyncObject& object) { return object.Name == name; }))
            known.remove(name);
    if (known.size() != before)
        SetSetting(KDamagedKnown, QString::fromUtf8(QJsonDocument(known).toJson(QJsonDocument::Compact)));
}

TKXNumberRanges TKXSyncEngine::RunDamagedOf(const QString& device) const {
    const auto damaged = FRunDamaged.find(device);
    return damaged != FRunDamaged.end() ? damaged->second : TKXNumberRanges{};
}

// Its maker first, which wrote them; else a device whose record says it applied them and awaits none.
QString TKXSyncEngine::HealerOf(const QString& device, const TKXNumberRanges& numbers) const {
    const auto maker = FRunRecords.find(device);
    if (device != FDeviceId && maker != FRunRecords.end()) {
        TKXNumberRanges left = numbers;
        left.Remove(WrittenOf(maker->second, 0));
        if (left.Empty())
            return RecordedName(device);
    }
    for (const auto& [reader, record] : FRunRecords) {
        if (reader == FDeviceId || reader == device)
            continue;
        const auto mark = record.Read.find(device);
        const auto awaited = record.Awaited.find(device);
        if (mark != record.Read.end() && mark->second >= Highest(numbers) &&
            (awaited == record.Awaited.end() || awaited->second.Common(numbers).Empty()))
            return RecordedName(reader);
    }
    return {};
}

// A snapshot that stood for packages compaction removed cannot be read: what the records say their
// devices wrote and the store no longer lists is awaited, so the status says rows are missing until a
// device that holds them writes a snapshot that does.
void TKXSyncEngine::AwaitRecordedNumbers(const std::map<QString, std::vector<int64_t>>& listed) {
    // By name, not as a structured binding: clang before 16 cannot capture one in the lambda below.
    for (const auto& entry : FRunRecords) {
        const QString& device = entry.first;
        const TKXDeviceRecord& record = entry.second;
        if (device == FDeviceId)
            continue;
        const int64_t mark = ReadMark(device);
        const TKXNumberRanges wrote = WrittenOf(record, mark);
        TKXNumberRanges unlisted = wrote;
        if (const auto seqs = listed.find(device); seqs != listed.end())
            for (const int64_t seq : seqs->second)
                unlisted.Remove(seq);
        if (unlisted.Empty())
            continue;
        TKXNumberRanges awaited = ReadAwaited(FDb, device);
        awaited.Add(wrote);
        const TKXStoreLock lock(FDb);
        RunInTransaction(FDb, [&] {
            SetReadMark(device, std::max(mark, record.Seq));
            WriteAwaited(FDb, device, awaited);
        });
    }
}

// Another device's record names an object it found damaged whose rows this device holds: a snapshot of
// this device replaces it, written by the compaction of this run (or the next, should this one end
// early), once for each object.
void TKXSyncEngine::HealOthersDamage() {
    TKXHealFacts facts;
    facts.Self = FDeviceId;
    facts.OwnSeq = Setting(KSeq, QStringLiteral("0")).toLongLong();
    facts.GivenUp = TKXNumberRanges::FromText(Setting(KSeqGivenUp));
    facts.Marks = ReadMarks();
    facts.Awaited = AwaitedNumbers();
    const QStringList healedBefore = Setting(KHealed).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList healed;
    bool due = false;
    for (const auto& [device, record] : FRunRecords) {
        if (device == FDeviceId)
            continue;
        for (const QString& name : record.Damaged) {
            if (healed.contains(name))
                continue;
            if (healedBefore.contains(name)) {
                healed << name;
            } else if (CanHeal(name, facts)) {
                healed << name;
                due = true;
                qWarning("KX Sync: %s ist beschädigt; ein Gesamtstand dieses Geräts ersetzt es",
                         qUtf8Printable(name));
            }
        }
    }
    if (due && Setting(KSnapshotDue) != QLatin1String("1"))
        SetSetting(KSnapshotDue, QStringLiteral("1"));
    const QString kept = healed.join(QLatin1Char('\n'));
    if (Setting(KHealed) != kept)
        SetSetting(KHealed, kept);
}

// A number taken for an upload whose answer never came (a lost answer, a run killed after its package
// landed) is looked for by its name: a package of this device's that is there, or that a snapshot holds
// (compacted since it landed), counts as written (after a restore it is read back like any other), and
// only one that is neither is given up. Whatever else lies at the name (a damaged file, another
// package's bytes, a folder or a link put there) may have taken the place of that package after others
// applied it: it counts as written, so its rows are awaited until a device that holds them replaces it.
// (An upload the store refused gave its number up at once.) A store that cannot say leaves the numbers
// open for the next run.
void TKXSyncEngine::SettleOpenNumbers(TKXSyncResult& result) {
    const TKXNumberRanges open = TKXNumberRanges::FromText(Setting(KSeqOpen));
    if (open.Empty())
        return;
    const QByteArray encKey = Keys().EncKey;
    TKXNumberRanges absent;
    int looked = 0;
    for (const auto& [first, last] : open.Ranges()) {
        for (int64_t number = first; number <= last; ++number) {
            // Never more than a few are open; beyond that they are given up unseen, as before.
            if (++looked > KMaxOpenLooked) {
                absent.AddSpan(number, last);
                break;
            }
            CheckCancel();
            const QString name = PackageName(FDeviceId, number);
            try {
                CheckPackageIdentity(DecodeObject(encKey, name, FStore->Get(name)), name, FDeviceId, number);
            } catch (const EKXSyncNotFound&) {
                absent.Add(number);
            } catch (const EKXSync& error) {
                if (!IsObjectUnusable(error))
                    throw;
            }
        }
    }
    // A package not there may have landed and been compacted since: then a snapshot holds it.
    if (!absent.Empty())
        for (const TKXSnapshotRead& snapshot : ReadableSnapshots(ListSnapshots(), result))
            absent.Remove(snapshot.Facts.HeldOf(FDeviceId));
    TKXNumberRanges givenUp = TKXNumberRanges::FromText(Setting(KSeqGivenUp));
    givenUp.Add(absent);
    TKXNumberRanges ownAwaited = ReadAwaited(FDb, FDeviceId);
    ownAwaited.Remove(absent);
    const TKXStoreLock lock(FDb);
    RunInTransaction(FDb, [&] {
        SetSetting(KSeqGivenUp, givenUp.Text());
        SetSetting(KSeqOpen, {});
        WriteAwaited(FDb, FDeviceId, ownAwaited);
    });
}

} // namespace kx
