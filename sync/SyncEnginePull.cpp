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

// A package that does not decode keeps every later pull from going on; the message names the object,
// so the user knows what to remove or replace in the storage.
TKXSyncContainer DecodeObject(const QByteArray& encKey, const QString& name, const QByteArray& bytes) {
    try {
        return DecodeContainer(encKey, bytes);
    } catch (const EKXSyncWrongCode& error) {
        throw EKXSyncWrongCode(QString::fromUtf8(KBadPackage), {name, error.UserMessage()});
    } catch (const EKXSync& error) {
        throw EKXSync(QString::fromUtf8(KBadPackage), {name, error.UserMessage()});
    }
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

void TKXSyncEngine::PullPackages(TKXSyncResult& result, const std::vector<TKXSyncObject>& listed) {
    const bool rereadOwn = Setting(KRereadOwn) == QLatin1String("1");
    std::map<QString, std::vector<int64_t>> byDevice;
    for (const TKXSyncObject& object : listed) {
        QString device;
        int64_t seq = 0;
        if (ParsePackageName(object.Name, device, seq) && (device != FDeviceId || rereadOwn))
            byDevice[device].push_back(seq);
    }
    const std::map<QString, int64_t> marks = ReadMarks();
    bool needSnapshot =
        std::none_of(marks.begin(), marks.end(), [](const auto& mark) { return mark.second > 0; });
    for (auto& [device, seqs] : byDevice) {
        std::sort(seqs.begin(), seqs.end());
        const auto mark = marks.find(device);
        const int64_t m = mark != marks.end() ? mark->second : 0;
        // Packages between the mark and the oldest one listed are gone: only a snapshot has them.
        if (seqs.front() > m + 1 && seqs.back() > m)
            needSnapshot = true;
    }
    if (needSnapshot) {
        const QStringList snapshots = ListSnapshots();
        // A snapshot applied once is not loaded again on every run of a device that is alone.
        if (!snapshots.isEmpty() && snapshots.back() != Setting(KSnapshotApplied))
            ApplySnapshot(snapshots.back(), result);
    }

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
    for (const auto& [device, seqs] : byDevice) {
        TKXNumberRanges& late = awaited[device];
        int64_t mark = ReadMark(device);
        for (const int64_t seq : seqs) {
            const bool isLate = seq <= mark && late.Contains(seq);
            if (seq <= mark && !isLate)
                continue;
            CheckCancel();
            const QString name = PackageName(device, seq);
            QByteArray bytes;
            try {
                bytes = FStore->Get(name);
            } catch (const EKXSyncNotFound&) {
                continue;
            }
            TKXSyncContainer package = DecodeObject(encKey, name, bytes);
            TKXNumberRanges next = late;
            if (isLate)
                next.Remove(seq);
            else if (device != FDeviceId)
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
    }
    const std::map<QString, QString> names = ForgetNeverWritten(result, byDevice);
    TakeAwaitedFromSnapshots(result, byDevice);
    PublishAwaited(names);
    if (rereadOwn) {
        TKXSyncLedger(FDb).DeleteReadMark(FDeviceId);
        SetSetting(KRereadOwn, QStringLiteral("0"));
    }
}

// What a device says in its record it never wrote in this space (numbers below "from", where it began
// there, and those it "gave_up" after a failed upload) is awaited no longer. A number counts as below the
// start only if it also lies below the first package of that device seen here: a gap between two
// packages a device wrote in the space is never before its start, whatever a record says. Only the
// records of devices something is awaited from are read. A record that cannot be read says nothing: the
// numbers stay. A device whose record is gone and of which the store lists no package any more was
// removed from the space: nothing of it can come.
std::map<QString, QString>
TKXSyncEngine::ForgetNeverWritten(TKXSyncResult& result,
                                  const std::map<QString, std::vector<int64_t>>& listed) {
    std::map<QString, QString> names;
    for (auto& [device, late] : AwaitedNumbers()) {
        CheckCancel();
        QJsonObject record;
        try {
            record = ParseObject(DecodeJsonContainer(
                Keys().EncKey, FStore->Get(QStringLiteral("dev/") + device + QStringLiteral(".json"))));
        } catch (const EKXSyncCancelled&) {
            throw;
        } catch (const EKXSyncNotFound&) {
            if (listed.count(device) == 0) {
                qWarning("KX Sync: %lld Pakete von %s werden nicht mehr erwartet: das Gerät ist nicht mehr "
                         "im Speicherbereich",
                         static_cast<long long>(late.Count()), qUtf8Printable(device));
                WriteAwaited(FDb, device, {});
            }
            continue;
        } catch (const EKXSync&) {
            Swallowed(qUtf8Printable(QStringLiteral("Gerätedatensatz von ") + device), &result);
            continue;
        }
        names[device] = record.value(QStringLiteral("name")).toString();
        const TKXNumberRanges before = late;
        late.Remove(TKXNumberRanges::FromJson(record.value(QStringLiteral("given_up"))));
        const int64_t from = record.value(QStringLiteral("from")).toInteger(0);
        const int64_t first = FirstSeen(device);
        if (from > 1 && first > 1)
            late.RemoveSpan(1, std::min(from, first) - 1);
        if (late != before)
            WriteAwaited(FDb, device, late);
    }
    return names;
}

// A number awaited that the store does not list may be gone for good (compacted once every device that
// was registered had it): a snapshot that holds it brings its rows, newest first. Snapshots are judged
// by the facts kept of them, so each is fetched for that once.
void TKXSyncEngine::TakeAwaitedFromSnapshots(TKXSyncResult& result,
                                             const std::map<QString, std::vector<int64_t>>& listed) {
    std::map<QString, TKXNumberRanges> unlisted = AwaitedNumbers();
    for (auto entry = unlisted.begin(); entry != unlisted.end();) {
        if (const auto seqs = listed.find(entry->first); seqs != listed.end())
            for (const int64_t seq : seqs->second)
                entry->second.Remove(seq);
        entry = entry->second.Empty() ? unlisted.erase(entry) : std::next(entry);
    }
    if (unlisted.empty())
        return;
    const QStringList snapshots = ListSnapshots();
    ForgetSnapshotFactsBut(snapshots);
    for (auto name = snapshots.rbegin(); name != snapshots.rend() && !unlisted.empty(); ++name) {
        CheckCancel();
        std::optional<TKXSyncContainer> fetched;
        TKXSnapshotFacts facts;
        try {
            facts = SnapshotFacts(*name, &fetched);
        } catch (const EKXSyncCancelled&) {
            throw;
        } catch (const EKXSyncNotFound&) {
            continue;
        } catch (const EKXSync&) {
            Swallowed(qUtf8Printable(QStringLiteral("Gesamtstand ") + *name), &result);
            continue;
        }
        const bool holds = std::any_of(unlisted.begin(), unlisted.end(), [&facts](const auto& entry) {
            return !facts.HeldOf(entry.first).Common(entry.second).Empty();
        });
        if (!holds)
            continue;
        if (fetched)
            ApplySnapshotContainer(*name, std::move(*fetched), result);
        else
            ApplySnapshot(*name, result);
        for (auto entry = unlisted.begin(); entry != unlisted.end();) {
            entry->second.Remove(facts.HeldOf(entry->first));
            entry = entry->second.Empty() ? unlisted.erase(entry) : std::next(entry);
        }
    }
}

// What the status names of the packages still awaited, with the names the devices' records give.
void TKXSyncEngine::PublishAwaited(const std::map<QString, QString>& names) {
    QStringList lines;
    for (const auto& [device, awaited] : AwaitedNumbers()) {
        const auto named = names.find(device);
        const QString name = named != names.end() ? named->second.simplified() : QString();
        lines << QString::number(awaited.Count()) + QLatin1Char('\t') + (name.isEmpty() ? device : name);
    }
    const QString shown = lines.join(QLatin1Char('\n'));
    if (Setting(KAwaitedShown) != shown)
        SetSetting(KAwaitedShown, shown);
}

QStringList TKXSyncEngine::ListSnapshots() {
    QStringList names;
    for (const TKXSyncObject& object : FStore->List(QStringLiteral("snap/")))
        if (object.Name.endsWith(QLatin1String(".kxs")))
            names << object.Name;
    names.sort();
    return names;
}

// A snapshot gone since it was listed is left out, as a package is.
void TKXSyncEngine::ApplySnapshot(const QString& name, TKXSyncResult& result) {
    QByteArray bytes;
    try {
        bytes = FStore->Get(name);
    } catch (const EKXSyncNotFound&) {
        return;
    }
    ApplySnapshotContainer(name, DecodeObject(Keys().EncKey, name, bytes), result);
}

// Its rows go through the stamp rule. The marks it covers are raised; the numbers its maker still
// awaited are not in it and are awaited here from then on; and what it holds is awaited no longer.
void TKXSyncEngine::ApplySnapshotContainer(const QString& name, TKXSyncContainer snapshot,
                                           TKXSyncResult& result) {
    ReportProgress(TKXSyncPhase::spPull, Tr(KPrSnapshotLoad), 0, 1);
    const TKXSnapshotFacts facts = SnapshotFactsOf(snapshot);
    ApplyRows(
        std::move(snapshot.Rows),
        [&] {
            for (const auto& [device, covered] : facts.Covers) {
                if (device == FDeviceId)
                    continue;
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
            SetSetting(KSnapshotApplied, name);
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
    if (localLives && NextHlc(time, local, FDeviceId) > row.Hlc)
        return false;
    if (!keepQueued)
        ledger.DropPendingChange(table, row.Id);
    return true;
}

} // namespace kx
