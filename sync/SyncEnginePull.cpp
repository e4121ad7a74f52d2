// The pull of a sync run: the packages of the other devices (and a snapshot where packages are gone)
// are fetched and applied under the newer-stamp rule; late-listed packages are awaited.
#include "sync/SyncEngine.h"

#include "core/Lang.h"
#include "core/Store.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "core/SyncRowStatements.h"
#include "core/SyncSettingKeys.h"
#include "core/Text.h"
#include "sync/FlatJsonObject.h"
#include "sync/SyncEngineShared.h"
#include "sync/SyncEngineTexts.h"
#include "sync/SyncReceiptStep.h"
#include "sync/SyncRowCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <optional>

namespace kx {

using namespace synctext;
using namespace syncengine;
using namespace synckey;

namespace {

// The version of its file, the size and whether it is deleted, as a received attachment row names them;
// false when it names no version (a deletion, a row of a program from before versions) or is no object.
// Members match columns as the row's write matches them, by ASCII letters in any case; of a name given
// twice the last counts.
bool ReceivedReceiptFile(const QString& json, TKXAttachmentFile& file) {
    bool named = false;
    file = {};
    const auto take = [&](QStringView name, const QJsonValue& value) {
        if (SameAscii(name, u"file_version")) {
            named = value.isString() || value.isNull();
            file.Version = value.toString();
        } else if (SameAscii(name, u"size")) {
            file.Size = std::max<int64_t>(value.toInteger(-1), -1);
        } else if (SameAscii(name, u"deleted")) {
            file.Deleted = value.toBool() || value.toInteger(0) != 0;
        }
    };
    if (json.isEmpty())
        return false;
    std::vector<TKXFlatMember> members;
    if (ReadFlatJsonObject(json, members)) {
        for (const TKXFlatMember& member : members) {
            switch (member.Kind) {
            case TKXFlatMember::TKind::Null:
                take(member.Name, QJsonValue(QJsonValue::Null));
                break;
            case TKXFlatMember::TKind::Bool:
                take(member.Name, QJsonValue(member.Int != 0));
                break;
            case TKXFlatMember::TKind::Int:
                take(member.Name, QJsonValue(static_cast<qint64>(member.Int)));
                break;
            case TKXFlatMember::TKind::Double:
                take(member.Name, QJsonValue(member.Dbl));
                break;
            case TKXFlatMember::TKind::Text:
                take(member.Name, QJsonValue(member.Text));
                break;
            }
        }
        return named;
    }
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        take(it.key(), it.value());
    return named;
}

} // namespace

namespace syncengine {

TKXNumberRanges ReadAwaited(TKXStore& db, const QString& device) {
    return TKXNumberRanges::FromText(GetSyncSetting(db, KAwaitedPrefix + device));
}

void WriteAwaited(TKXStore& db, const QString& device, const TKXNumberRanges& awaited) {
    SetSyncSetting(db, KAwaitedPrefix + device, awaited.Text());
}

// The message names the object, so the user knows what to remove or replace in the storage. The code
// was checked against the space before: what does not open with its key is damaged (or planted).
TKXSyncContainer DecodeObject(const QByteArray& encKey, const QString& name, const QByteArray& bytes) {
    try {
        return DecodeContainer(encKey, bytes);
    } catch (const EKXSyncWrongCode& error) {
        throw EKXSyncDamaged(QString::fromUtf8(KDamagedObject), {name, error.UserMessage()});
    } catch (const EKXSync& error) {
        throw EKXSync(QString::fromUtf8(KBadPackage), {name, error.UserMessage()});
    }
}

void CheckPackageIdentity(const TKXSyncContainer& package, const QString& name, const QString& device,
                          int64_t seq) {
    const QString maker = package.MetaValue(QStringLiteral("device"));
    const QString number = package.MetaValue(QStringLiteral("seq"));
    if ((!maker.isEmpty() && maker != device) || (!number.isEmpty() && number != QString::number(seq)))
        throw EKXSyncDamaged(QString::fromUtf8(KDamagedObject),
                             {name, EKXSync(QString::fromUtf8(KNotItsName), {maker, number}).UserMessage()});
}

} // namespace syncengine

int64_t TKXSyncEngine::ReadMark(const QString& deviceId) const {
    return Setting(KReadPrefix + deviceId, QStringLiteral("0")).toLongLong();
}

std::map<QString, int64_t> TKXSyncEngine::ReadMarks() const {
    return TKXSyncLedger(FDb).ReadMarks();
}

void TKXSyncEngine::SetReadMark(const QString& deviceId, int64_t seq) {
    SetSetting(KReadPrefix + deviceId, QString::number(seq));
}

TKXNumberRanges TKXSyncEngine::ReadForgotten(const QString& deviceId) const {
    return TKXNumberRanges::FromText(Setting(KForgottenPrefix + deviceId));
}

int64_t TKXSyncEngine::FirstSeen(const QString& deviceId) const {
    const QString first = Setting(KFirstSeenPrefix + deviceId);
    if (!first.isEmpty())
        return first.toLongLong();
    // A mark set before the first package was noted (by an earlier version): everything up to it may
    // have been seen, so no gap counts as lying below the first.
    return ReadMark(deviceId) > 0 ? 1 : 0;
}

// Inside the apply transaction: number of deviceId was seen here.
void TKXSyncEngine::NoteSeen(const QString& deviceId, int64_t number) {
    const int64_t first = FirstSeen(deviceId);
    if (number > 0 && (first == 0 || number < first))
        SetSetting(KFirstSeenPrefix + deviceId, QString::number(number));
}

// Every name under "pk/" the listing holds, by device: the package numbers; a name that is no package's is
// named as such and left alone.
std::map<QString, std::vector<int64_t>>
TKXSyncEngine::ListedPackages(const std::vector<TKXSyncObject>& listed, TKXSyncResult& result) {
    std::map<QString, std::vector<int64_t>> byDevice;
    for (const TKXSyncObject& object : listed) {
        QString device;
        int64_t seq = 0;
        if (ParsePackageName(object.Name, device, seq))
            byDevice[device].push_back(seq);
        else if (object.Name.startsWith(QLatin1String("pk/")))
            NoteDamaged(result, object.Name,
                        EKXSyncDamaged(S(KDamagedObject), {object.Name, Tr(KNoPackageName)}));
    }
    for (auto& [device, seqs] : byDevice)
        std::sort(seqs.begin(), seqs.end());
    return byDevice;
}

// A device's own packages are read like any other's: its mark is its own counter, so a device that was
// never restored reads none of them. A restore (which keeps the sync settings but not the marks) leaves
// it awaiting every number it wrote in the space and never said it gave up: they come back as packages
// or from a snapshot that holds them, whatever the first listing after the restore shows. A device
// updated from a version that kept no own mark holds its own rows.
void TKXSyncEngine::TakeUpOwnPackages() {
    const bool restored = Setting(KRereadOwn) == QLatin1String("1");
    const auto marks = ReadMarks();
    if (!restored && marks.count(FDeviceId) > 0)
        return;
    const int64_t seq = Setting(KSeq, QStringLiteral("0")).toLongLong();
    const TKXStoreLock lock(FDb);
    RunInTransaction(FDb, [&] {
        if (restored) {
            TKXNumberRanges awaited = TKXNumberRanges::Span(std::max<int64_t>(StartInSpace(), 1), seq);
            TKXNumberRanges held = TKXNumberRanges::Span(1, Setting(KRestoredOwn).toLongLong());
            held.Remove(TKXNumberRanges::FromText(Setting(KRestoredOwnLacks)));
            awaited.Remove(held);
            // Numbers of uploads never confirmed are looked for first (SettleOpenNumbers): those still
            // open here landed, and are read back.
            awaited.Remove(TKXNumberRanges::FromText(Setting(KSeqGivenUp)));
            awaited.Remove(UsedElsewhere());
            // What it awaited here before it left, back since its return (ResumeOwnAwaited), stays.
            awaited.Add(ReadAwaited(FDb, FDeviceId));
            WriteAwaited(FDb, FDeviceId, awaited);
            AwaitOwnOfOtherSpaces(held);
        }
        SetReadMark(FDeviceId, seq);
        SetSetting(KRereadOwn, QStringLiteral("0"));
        SetSetting(KRestoredOwn, {});
        SetSetting(KRestoredOwnLacks, {});
    });
}

void TKXSyncEngine::PullPackages(TKXSyncResult& result, const std::vector<TKXSyncObject>& listed) {
    std::map<QString, std::vector<int64_t>> byDevice = ListedPackages(listed, result);
    std::map<QString, const TKXSyncObject*> objects;
    for (const TKXSyncObject& object : listed)
        objects[object.Name] = &object;
    FRunDamaged.clear();
    FRunSnapshotPassedOver = false;
    ReadRunRecords();
    // One listing of the snapshots for the whole pull: one gone since is passed over where it is fetched.
    const std::vector<TKXSyncObject> snapshots = ListSnapshots();
    TakeSnapshotIfBehind(result, byDevice, snapshots);
    if (FRunSnapshotPassedOver)
        AwaitRecordedNumbers(byDevice);

    // Numbers below a read mark that were not there when the mark passed them: a listing may show a
    // package after a later one of the same device, so they are awaited until they arrive, a snapshot
    // that holds them is applied, or their device says it never wrote them.
    std::map<QString, TKXNumberRanges> awaited;
    int64_t total = 0;
    for (const auto& [device, seqs] : byDevice) {
        const TKXNumberRanges& late = awaited[device] = ReadAwaited(FDb, device);
        const int64_t m = ReadMark(device);
        total += std::count_if(seqs.begin(), seqs.end(),
                               [m, &late](int64_t seq) { return seq > m || late.Contains(seq); });
    }
    ReportProgress(TKXSyncPhase::spPull, Tr(KPrPull), 0, total);
    const QByteArray encKey = Keys().EncKey;
    int64_t done = 0;
    bool anyGone = false;
    for (auto& [device, seqs] : byDevice) {
        TKXNumberRanges& late = awaited[device];
        int64_t mark = ReadMark(device);
        std::vector<int64_t> fetchedOrKept;
        for (const int64_t seq : seqs) {
            const bool isLate = seq <= mark && late.Contains(seq);
            fetchedOrKept.push_back(seq);
            if (seq <= mark && !isLate)
                continue;
            CheckCancel();
            const QString name = PackageName(device, seq);
            TKXSyncContainer package;
            try {
                const auto object = objects.find(name);
                if (object != objects.end())
                    ThrowIfKnownDamaged(*object->second);
                package = DecodeObject(encKey, name, FStore->Get(name));
                CheckPackageIdentity(package, name, device, seq);
            } catch (const EKXSyncNotFound&) {
                // Gone since the listing (compacted): what it held may be in a snapshot only now.
                fetchedOrKept.pop_back();
                anyGone = true;
                continue;
            } catch (const EKXSync& error) {
                if (!IsObjectUnusable(error))
                    throw;
                // Counts as missing: a whole copy put in its place, or a snapshot that holds it, brings its
                // rows; it is not listed for the snapshots' sake.
                const auto object = objects.find(name);
                NoteUnusable(result,
                             object != objects.end() ? *object->second : TKXSyncObject{name, 0, {}, {}, true},
                             error);
                fetchedOrKept.pop_back();
                FRunDamaged[device].Add(seq);
                if (!isLate && AwaitDamaged(device, seq, mark, late))
                    mark = seq;
                continue;
            }
            TKXNumberRanges next = late;
            if (isLate)
                next.Remove(seq);
            else
                next.AddSpan(mark + 1, seq - 1);
            const bool awaitedChanged = next != late;
            const bool other = device != FDeviceId;
            // Captured by name: clang before 16 cannot capture a structured binding.
            ApplyRows(
                std::move(package.Rows),
                [this, &device = device, &next, seq, isLate, awaitedChanged, other] {
                    // Before the mark: what was seen is judged against the mark as it stood.
                    if (other)
                        NoteSeen(device, seq);
                    if (!isLate)
                        SetReadMark(device, seq);
                    if (awaitedChanged)
                        WriteAwaited(FDb, device, next);
                },
                result);
            late = std::move(next);
            mark = std::max(mark, seq);
            ReportProgress(TKXSyncPhase::spPull, Tr(KPrPull), ++done, total);
        }
        seqs = std::move(fetchedOrKept);
    }
    if (anyGone || !FRunDamaged.empty())
        TakeSnapshotIfBehind(result, byDevice, snapshots);
    const std::set<QString> gone = ForgetNeverWritten(result, byDevice);
    TakeAwaitedFromSnapshots(result, byDevice, snapshots);
    // A device gone from the space is forgotten only after the snapshots gave what they hold of it:
    // forgotten first, the numbers it was awaited for would make a snapshot that holds them look behind
    // at the next run, which fetches it though nothing changed.
    for (const QString& device : gone)
        if (const int64_t awaitedOfIt = ReadAwaited(FDb, device).Count(); awaitedOfIt > 0)
            ForgetDevice(device, awaitedOfIt);
    ForgetDamagedBut(listed);
    PublishAwaited(byDevice);
}

// A package above the mark that cannot be read is awaited, the numbers between too, when its maker's
// record says it took that number in the space: then its rows exist somewhere (on its maker, on devices
// that read it before it was damaged). A number its maker never claims (garbage put at a package's name)
// is only named. True when the mark moved to seq.
bool TKXSyncEngine::AwaitDamaged(const QString& device, int64_t seq, int64_t mark, TKXNumberRanges& late) {
    // A listing may not show the maker's record yet: it is asked for by its name.
    if (device != FDeviceId && FRunRecords.count(device) == 0) {
        try {
            FRunRecords[device] = ReadDeviceRecord(device);
        } catch (const EKXSyncCancelled&) {
            throw;
        } catch (const EKXSync&) {
            // Gone or unreadable: it claims nothing.
        }
    }
    const auto record = FRunRecords.find(device);
    const bool claimed = device == FDeviceId
                             ? seq <= Setting(KSeq, QStringLiteral("0")).toLongLong()
                             : record != FRunRecords.end() && record->second.Seq >= seq &&
                                   !record->second.GivenUp.Contains(seq) &&
                                   !record->second.Elsewhere.Contains(seq) && seq >= record->second.From;
    if (!claimed)
        return false;
    TKXNumberRanges next = late;
    next.AddSpan(mark + 1, seq);
    const TKXStoreLock lock(FDb);
    RunInTransaction(FDb, [&] {
        SetReadMark(device, seq);
        WriteAwaited(FDb, device, next);
    });
    late = std::move(next);
    return true;
}

// Whether the snapshot holds numbers of some device above this device's mark that the store no longer
// lists: then only the snapshot has their rows (their packages were compacted while this device was
// not counted: it joined, was restored, or was removed from the space and came back).
bool TKXSyncEngine::IsBehind(const TKXSnapshotFacts& facts,
                             const std::map<QString, std::vector<int64_t>>& listed) const {
    for (const auto& [device, covered] : facts.Covers) {
        const int64_t mark = ReadMark(device);
        if (device == FDeviceId || covered <= mark)
            continue;
        TKXNumberRanges unlisted = facts.MayHoldOf(device).Common(TKXNumberRanges::Span(mark + 1, covered));
        // Of a device forgotten when it left the space, what this device had then is no gap.
        unlisted.Remove(ReadForgotten(device));
        if (const auto seqs = listed.find(device); seqs != listed.end())
            for (const int64_t seq : seqs->second)
                unlisted.Remove(seq);
        if (!unlisted.Empty())
            return true;
    }
    return false;
}

// Whether the snapshot holds rows of another device above this device's mark at all: a device that has
// read nothing of the others yet takes such a one rather than every package. One that holds nothing new
// (a device alone in its space, or whose partners wrote nothing) is not fetched again; nor is one that
// holds only what this device had of a device it forgot, which has no mark any more: applied, it would
// raise that mark and await again what the snapshot lacks of it, so that device would be forgotten and
// the snapshot fetched anew at every run.
bool TKXSyncEngine::HoldsBeyondMarks(const TKXSnapshotFacts& facts) const {
    for (const auto& [device, covered] : facts.Covers) {
        const int64_t mark = ReadMark(device);
        if (device == FDeviceId || covered <= mark)
            continue;
        TKXNumberRanges beyond = facts.MayHoldOf(device).Common(TKXNumberRanges::Span(mark + 1, covered));
        beyond.Remove(ReadForgotten(device));
        if (!beyond.Empty())
            return true;
    }
    return false;
}

// The best snapshot (by what it holds, not by its name) is applied when this device has read nothing of
// the others yet and it holds something of theirs, and any snapshot that holds rows the packages listed
// cannot bring any more. Proven against the store on every run: a join broken off, a restore or a return
// may have left marks that a compaction meanwhile made stale. A snapshot that cannot be read is named
// and passed over.
void TKXSyncEngine::TakeSnapshotIfBehind(TKXSyncResult& result,
                                         const std::map<QString, std::vector<int64_t>>& listed,
                                         const std::vector<TKXSyncObject>& snapshots) {
    const std::map<QString, int64_t> marks = ReadMarks();
    bool fresh = std::none_of(marks.begin(), marks.end(), [this](const auto& mark) {
        return mark.first != FDeviceId && mark.second > 0;
    });
    std::vector<TKXSnapshotRead> readable = ReadableSnapshots(snapshots, result);
    for (auto snapshot = readable.rbegin(); snapshot != readable.rend(); ++snapshot) {
        CheckCancel();
        if (!IsBehind(snapshot->Facts, listed) && !(fresh && HoldsBeyondMarks(snapshot->Facts)))
            continue;
        if (TakeSnapshot(*snapshot, result))
            fresh = false;
    }
}

// Applies a snapshot read before, fetching it where only its facts were kept; false where it is gone or
// cannot be read after all (then it is named).
bool TKXSyncEngine::TakeSnapshot(TKXSnapshotRead& snapshot, TKXSyncResult& result) {
    try {
        if (snapshot.Fetched) {
            ApplySnapshotContainer(std::move(*snapshot.Fetched), result);
            snapshot.Fetched.reset();
            return true;
        }
        return ApplySnapshot(snapshot.Object.Name, result);
    } catch (const EKXSync& error) {
        if (!IsObjectUnusable(error))
            throw;
        KeepSnapshotUnusable(snapshot.Object, UnusableReason(error));
        NoteUnusable(result, snapshot.Object, error);
        FRunSnapshotPassedOver = true;
        return false;
    }
}

// The snapshots of the listing whose facts can be read, the best last. One that cannot be read is named
// and passed over (and the next compaction writes a new one), one gone since the listing is left out.
std::vector<TKXSnapshotRead> TKXSyncEngine::ReadableSnapshots(const std::vector<TKXSyncObject>& snapshots,
                                                              TKXSyncResult& result) {
    std::vector<TKXSnapshotRead> readable;
    for (const TKXSyncObject& object : snapshots) {
        CheckCancel();
        TKXSnapshotRead read{object, {}, std::nullopt};
        try {
            read.Facts = SnapshotFacts(object, &read.Fetched);
        } catch (const EKXSyncNotFound&) {
            continue;
        } catch (const EKXSync& error) {
            if (!IsObjectUnusable(error))
                throw;
            NoteUnusable(result, object, error);
            FRunSnapshotPassedOver = true;
            continue;
        }
        readable.push_back(std::move(read));
    }
    std::vector<TKXListedSnapshot> ranked;
    for (const TKXSnapshotRead& read : readable)
        ranked.push_back({read.Object.Name, read.Facts});
    RankSnapshots(ranked);
    std::vector<TKXSnapshotRead> ordered;
    for (const TKXListedSnapshot& entry : ranked)
        for (TKXSnapshotRead& read : readable)
            if (read.Object.Name == entry.Name && !read.Object.Name.isEmpty()) {
                ordered.push_back(std::move(read));
                read.Object.Name.clear();
                break;
            }
    return ordered;
}

// What a device says in its record it never wrote in this space (numbers below "from", where it began
// there, those it used "elsewhere" between its stays here, and those it "gave_up" after a failed
// upload) is awaited no longer. A number counts as below the start only if it also lies below the first
// package of that device seen here: a gap between two packages a device wrote in the space is never
// before its start, whatever a record says. Only the records of devices something is awaited from are
// read. A record that cannot be read says nothing: the numbers stay. A device whose record is gone and
// of which the store lists no package any more was removed from the space: nothing of it can come but
// what a snapshot holds, and it is returned, to be forgotten whole (ForgetDevice), so should it run
// again, everything it then lists is read afresh. This device's own numbers are its own to judge
// (TakeUpOwnPackages).
std::set<QString> TKXSyncEngine::ForgetNeverWritten(TKXSyncResult& result,
                                                    const std::map<QString, std::vector<int64_t>>& listed) {
    std::set<QString> gone;
    for (auto& [device, late] : AwaitedNumbers()) {
        if (device == FDeviceId)
            continue;
        CheckCancel();
        TKXDeviceRecord record;
        if (const auto known = FRunRecords.find(device); known != FRunRecords.end()) {
            record = known->second;
        } else {
            try {
                record = ReadDeviceRecord(device);
                FRunRecords[device] = record;
            } catch (const EKXSyncCancelled&) {
                throw;
            } catch (const EKXSyncNotFound&) {
                if (listed.count(device) == 0)
                    gone.insert(device);
                continue;
            } catch (const EKXSync&) {
                Swallowed(qUtf8Printable(QStringLiteral("Gerätedatensatz von ") + device), &result);
                continue;
            }
        }
        const TKXNumberRanges before = late;
        late.Remove(record.GivenUp);
        late.Remove(record.Elsewhere);
        const int64_t first = FirstSeen(device);
        if (record.From > 1 && first > 1)
            late.RemoveSpan(1, std::min(record.From, first) - 1);
        if (late != before)
            WriteAwaited(FDb, device, late);
    }
    return gone;
}

void TKXSyncEngine::ForgetDevice(const QString& device, int64_t awaited) {
    qWarning("KX Sync: %lld Pakete von %s werden nicht mehr erwartet: das Gerät ist nicht mehr im "
             "Speicherbereich",
             static_cast<long long>(awaited), qUtf8Printable(device));
    TKXNumberRanges had = ReadForgotten(device);
    TKXNumberRanges held = TKXNumberRanges::Span(1, ReadMark(device));
    held.Remove(ReadAwaited(FDb, device));
    had.Add(held);
    const TKXStoreLock lock(FDb);
    RunInTransaction(FDb, [&] {
        WriteAwaited(FDb, device, {});
        TKXSyncLedger(FDb).DeleteReadMark(device);
        SetSetting(KFirstSeenPrefix + device, {});
        SetSetting(KForgottenPrefix + device, had.Text());
    });
}

// A number awaited that the store does not list (or lists damaged) may be gone for good (compacted once
// every device that was registered had it): a snapshot that holds it brings its rows, the best first.
// Snapshots are judged by the facts kept of them, so each is fetched for that once.
void TKXSyncEngine::TakeAwaitedFromSnapshots(TKXSyncResult& result,
                                             const std::map<QString, std::vector<int64_t>>& listed,
                                             const std::vector<TKXSyncObject>& snapshots) {
    std::map<QString, TKXNumberRanges> unlisted = AwaitedNumbers();
    for (auto entry = unlisted.begin(); entry != unlisted.end();) {
        if (const auto seqs = listed.find(entry->first); seqs != listed.end())
            for (const int64_t seq : seqs->second)
                entry->second.Remove(seq);
        entry = entry->second.Empty() ? unlisted.erase(entry) : std::next(entry);
    }
    if (unlisted.empty())
        return;
    ForgetSnapshotFactsBut(snapshots);
    std::vector<TKXSnapshotRead> readable = ReadableSnapshots(snapshots, result);
    for (auto snapshot = readable.rbegin(); snapshot != readable.rend() && !unlisted.empty(); ++snapshot) {
        CheckCancel();
        const TKXSnapshotFacts& facts = snapshot->Facts;
        const bool holds = std::any_of(unlisted.begin(), unlisted.end(), [&facts](const auto& entry) {
            return !facts.HeldOf(entry.first).Common(entry.second).Empty();
        });
        if (!holds || !TakeSnapshot(*snapshot, result))
            continue;
        for (auto entry = unlisted.begin(); entry != unlisted.end();) {
            entry->second.Remove(facts.HeldOf(entry->first));
            entry = entry->second.Empty() ? unlisted.erase(entry) : std::next(entry);
        }
    }
}

// What the status names of the packages still awaited: by device, with the names the devices' records
// give (this device's own name for its own), how many of them a damaged object holds up (a damaged
// package listed, or, where a snapshot was passed over as damaged, a number the store no longer lists),
// and the device that holds their rows and replaces them at its next run.
void TKXSyncEngine::PublishAwaited(const std::map<QString, std::vector<int64_t>>& listed) {
    QStringList lines;
    for (const auto& [device, awaited] : AwaitedNumbers()) {
        TKXNumberRanges held = awaited.Common(RunDamagedOf(device));
        if (FRunSnapshotPassedOver) {
            TKXNumberRanges unlisted = awaited;
            if (const auto seqs = listed.find(device); seqs != listed.end())
                for (const int64_t seq : seqs->second)
                    unlisted.Remove(seq);
            held.Add(unlisted);
        }
        QString name = device == FDeviceId ? Setting(KDeviceName, KDefaultDeviceName) : RecordedName(device);
        name = name.simplified();
        const QString healer = held.Empty() ? QString() : HealerOf(device, held).simplified();
        lines << QString::number(awaited.Count()) + QLatin1Char('\t') + (name.isEmpty() ? device : name) +
                     QLatin1Char('\t') + QString::number(held.Count()) + QLatin1Char('\t') + healer;
    }
    const QString shown = lines.join(QLatin1Char('\n'));
    if (Setting(KAwaitedShown) != shown)
        SetSetting(KAwaitedShown, shown);
}

std::vector<TKXSyncObject> TKXSyncEngine::ListSnapshots() {
    std::vector<TKXSyncObject> snapshots;
    for (TKXSyncObject& object : FStore->List(QStringLiteral("snap/")))
        if (object.Name.endsWith(QLatin1String(".kxs")))
            snapshots.push_back(std::move(object));
    std::sort(snapshots.begin(), snapshots.end(),
              [](const TKXSyncObject& a, const TKXSyncObject& b) { return a.Name < b.Name; });
    return snapshots;
}

// A snapshot gone since it was listed is left out, as a package is: false.
bool TKXSyncEngine::ApplySnapshot(const QString& name, TKXSyncResult& result) {
    QByteArray bytes;
    try {
        bytes = FStore->Get(name);
    } catch (const EKXSyncNotFound&) {
        return false;
    }
    ApplySnapshotContainer(DecodeObject(Keys().EncKey, name, bytes), result);
    return true;
}

// Its rows go through the stamp rule. The marks it covers are raised; the numbers its maker still
// awaited are not in it and are awaited here from then on; and what it holds is awaited no longer.
void TKXSyncEngine::ApplySnapshotContainer(TKXSyncContainer snapshot, TKXSyncResult& result) {
    ReportProgress(TKXSyncPhase::spPull, Tr(KPrSnapshotLoad), 0, 1);
    const TKXSnapshotFacts facts = SnapshotFactsOf(snapshot);
    ApplyRows(
        std::move(snapshot.Rows),
        [&] {
            // This device's own numbers too: after a restore it awaits those compacted meanwhile.
            for (const auto& [device, covered] : facts.Covers) {
                const int64_t mark = ReadMark(device);
                TKXNumberRanges awaited = ReadAwaited(FDb, device);
                const TKXNumberRanges before = awaited;
                awaited.Remove(facts.HeldOf(device));
                if (mark < covered) {
                    NoteSeen(device, covered);
                    SetReadMark(device, covered);
                    const auto lacks = facts.Lacks.find(device);
                    if (lacks != facts.Lacks.end())
                        awaited.Add(lacks->second.Common(TKXNumberRanges::Span(mark + 1, covered)));
                }
                if (awaited != before)
                    WriteAwaited(FDb, device, awaited);
            }
        },
        result);
}

void TKXSyncEngine::ApplyRows(std::vector<TKXSyncRow> rows, const TProc& beforeCommit,
                              TKXSyncResult& result) {
    // Parents before children; the rows of one table by key, and the versions of one key in the order
    // they came. In key order the rows and their stamps go into the key indexes one beside the other,
    // which fills fewer pages than keys that land anywhere. Each row's table is found once, not in
    // every comparison of the sort.
    std::vector<std::pair<int, size_t>> order;
    order.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        order.emplace_back(SyncTableIndex(rows[i].Tbl), i);
    std::stable_sort(order.begin(), order.end(), [&rows](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : rows[a.second].Id < rows[b.second].Id;
    });
    TKXSyncLedger ledger(FDb);
    QStringList changed;
    std::vector<TKXRowStamp> accepted;
    const TKXStoreLock lock(FDb);
    ledger.BeginApply();
    try {
        for (size_t first = 0; first < order.size();) {
            const int table = order[first].first;
            std::vector<const TKXSyncRow*> tableRows;
            for (; first < order.size() && order[first].first == table; ++first)
                tableRows.push_back(&rows[order[first].second]);
            if (table >= 0 && ApplyTableRows(ledger, table, tableRows, accepted) > 0)
                changed << SyncTables()[static_cast<size_t>(table)].Name;
        }
        // The stamps of all accepted rows after the rows: one prepared statement stepped per stamp.
        ledger.SetRowStamps(accepted);
        if (beforeCommit)
            beforeCommit();
        ledger.EndApply();
    } catch (...) {
        ledger.AbortApply();
        throw;
    }
    result.Received += static_cast<int64_t>(accepted.size());
    for (const QString& name : changed)
        if (!FChanged.contains(name))
            FChanged << name;
}

// The table's stamps, waiting local changes and existing rows are read in one statement each instead
// of three statements run per row, and kept up to date here, as a key could come twice. The three
// statements walk one array of the keys, made once.
int TKXSyncEngine::ApplyTableRows(TKXSyncLedger& ledger, int table,
                                  const std::vector<const TKXSyncRow*>& rows,
                                  std::vector<TKXRowStamp>& accepted) {
    QStringList ids;
    for (const TKXSyncRow* row : rows)
        ids << row->Id;
    const TKXKeyArray keys(ids);
    QHash<QString, QString> stamps = ledger.RowStamps(table, keys);
    QSet<QString> pending = ledger.PendingChanges(table, keys);
    QSet<QByteArray> existing = FCodec->ExistingKeys(table, keys);
    // The version of a receipt's file a row names, with its size, merges by the order of versions, not
    // by the row's time: a row that carries an earlier version than the one here (a device that had not
    // seen it yet) brings its other fields only, and one that loses by its time still brings a later
    // version. So every device ends with the later version, also when its maker never runs again. A
    // deleted row's version is what the deleting device knew when it deleted: it never merges.
    const bool receipts = SyncTables()[static_cast<size_t>(table)].Name == QLatin1String("attachment");
    QHash<QString, TKXAttachmentFile> files;
    if (receipts)
        files = ledger.AttachmentFiles(keys);
    int applied = 0;
    for (const TKXSyncRow* row : rows) {
        if (row->Id.isEmpty() || row->Hlc.isEmpty())
            continue;
        TKXAttachmentFile received;
        const bool namesFile = receipts && ReceivedReceiptFile(row->Json, received);
        const auto hereFound = files.constFind(row->Id);
        const bool merges =
            namesFile && !received.Deleted && hereFound != files.cend() && !hereFound->Deleted;
        const TKXAttachmentFile here = merges ? *hereFound : TKXAttachmentFile{};
        const bool keepsHere = merges && ReceiptVersionLater(here.Version, received.Version);
        const QString local = stamps.value(row->Id);
        bool wins = row->Hlc > local;
        // A local change that carries the later version stays queued: that version goes out with it.
        if (wins && pending.contains(row->Id)) {
            wins = ReplacesLocalChange(ledger, table, *row, local, keepsHere);
            if (wins && !keepsHere)
                pending.remove(row->Id);
        }
        if (!wins) {
            if (merges && ReceiptVersionLater(received.Version, here.Version)) {
                ledger.SetAttachmentVersion(row->Id, received);
                files.insert(row->Id, received);
                ++applied;
            }
            continue;
        }
        const QByteArray key = row->Id.toUtf8();
        if (row->Json.isEmpty()) {
            ledger.DeleteRow(table, row->Id);
            existing.remove(key);
            files.remove(row->Id);
        } else {
            FCodec->WriteRow(table, row->Id, row->Json, existing.contains(key));
            existing.insert(key);
            if (keepsHere)
                ledger.SetAttachmentVersion(row->Id, here);
            else if (namesFile)
                files.insert(row->Id, received);
        }
        stamps.insert(row->Id, row->Hlc);
        accepted.push_back({table, row->Id, row->Hlc, row->Device});
        ++applied;
    }
    return applied;
}

bool TKXSyncEngine::ReplacesLocalChange(TKXSyncLedger& ledger, int table, const TKXSyncRow& row,
                                        const QString& local, bool keepQueued) {
    // The stamp the local change will travel with decides.
    TKXRowFacts facts;
    FCodec->RowJson(table, row.Id, facts);
    const int64_t time = facts.Found && facts.UpdatedAtMs >= 1 ? facts.UpdatedAtMs : FClock();
    const bool localLives = !local.isEmpty() || (facts.Found && !facts.Deleted);
    const QString travelsWith = IsReannounced(table, row.Id, local) ? local : NextRowStamp(time, local);
    if (localLives && travelsWith > row.Hlc)
        return false;
    if (!keepQueued)
        ledger.DropPendingChange(table, row.Id);
    return true;
}

} // namespace kx
