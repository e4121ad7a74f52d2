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

namespace kx {

using namespace synctext;
using namespace syncengine;
using namespace synckey;

namespace {

// Most numbers awaited per device; above it the oldest are forgotten, named in the log.
constexpr size_t KMaxAwaited = 1000;

// The numbers between the read mark and a package applied above it were not listed (or went between
// listing and fetching): they are awaited from now on, until they arrive or their device says it never
// wrote them.
void AwaitGap(TKXAwaited& awaited, const QString& device, int64_t mark, int64_t seq, int64_t now) {
    for (int64_t n = std::max(mark + 1, seq - static_cast<int64_t>(KMaxAwaited)); n < seq; ++n)
        awaited.emplace(n, now);
    while (awaited.size() > KMaxAwaited) {
        qWarning("KX Sync: Paket %lld von %s wird nicht mehr erwartet (mehr als %zu ausstehend)",
                 static_cast<long long>(awaited.begin()->first), qUtf8Printable(device), KMaxAwaited);
        awaited.erase(awaited.begin());
    }
}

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

// The setting holds "number@ms" items (the program clock's time it was first awaited) separated by
// commas; unreadable items are left out.
TKXAwaited ReadAwaited(TKXStore& db, const QString& device) {
    TKXAwaited awaited;
    for (const QString& item : GetSyncSetting(db, KAwaitedPrefix + device).split(QLatin1Char(','))) {
        const qsizetype at = item.indexOf(QLatin1Char('@'));
        bool seqOk = false;
        bool msOk = false;
        const int64_t seq = item.left(at).toLongLong(&seqOk);
        const int64_t ms = item.mid(at + 1).toLongLong(&msOk);
        if (at > 0 && seqOk && msOk)
            awaited[seq] = ms;
    }
    return awaited;
}

void WriteAwaited(TKXStore& db, const QString& device, const TKXAwaited& awaited) {
    QStringList items;
    for (const auto& [seq, ms] : awaited)
        items << QString::number(seq) + QLatin1Char('@') + QString::number(ms);
    SetSyncSetting(db, KAwaitedPrefix + device, items.join(QLatin1Char(',')));
}

std::set<int64_t> ReadNumbers(const QString& text) {
    std::set<int64_t> numbers;
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int64_t n = item.trimmed().toLongLong(&ok);
        if (ok && n > 0)
            numbers.insert(n);
    }
    return numbers;
}

QString NumbersText(const std::set<int64_t>& numbers) {
    QStringList items;
    for (const int64_t n : numbers)
        items << QString::number(n);
    return items.join(QLatin1Char(','));
}

QString NumbersJson(const std::set<int64_t>& numbers) {
    return QLatin1Char('[') + NumbersText(numbers) + QLatin1Char(']');
}

std::set<int64_t> NumbersOf(const QJsonValue& array) {
    std::set<int64_t> numbers;
    for (const QJsonValue& item : array.toArray())
        if (const int64_t n = item.toInteger(0); n > 0)
            numbers.insert(n);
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
        QString newest;
        for (const TKXSyncObject& object : FStore->List(QStringLiteral("snap/")))
            if (object.Name.endsWith(QLatin1String(".kxs")) && object.Name > newest)
                newest = object.Name;
        // A snapshot applied once is not loaded again on every run of a device that is alone.
        if (!newest.isEmpty() && newest != Setting(KSnapshotApplied))
            ApplySnapshot(newest, result);
    }

    // Numbers below a read mark that were not there when the mark passed them: a listing may show a
    // package after a later one of the same device, so they are awaited (see AwaitGap).
    const int64_t now = FClock();
    std::map<QString, TKXAwaited> awaited;
    int64_t total = 0;
    for (const auto& [device, seqs] : byDevice) {
        const TKXAwaited& late = awaited[device] = ReadAwaited(FDb, device);
        const int64_t m = ReadMark(device);
        total += std::count_if(seqs.begin(), seqs.end(),
                               [m, &late](int64_t seq) { return seq > m || late.count(seq) > 0; });
    }
    ReportProgress(TKXSyncPhase::spPull, Tr(KPrPull), 0, total);
    const QByteArray encKey = Keys().EncKey;
    int64_t done = 0;
    for (const auto& [device, seqs] : byDevice) {
        TKXAwaited& late = awaited[device];
        int64_t mark = ReadMark(device);
        for (const int64_t seq : seqs) {
            const bool isLate = seq <= mark && late.count(seq) > 0;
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
            TKXAwaited next = late;
            if (isLate)
                next.erase(seq);
            else if (device != FDeviceId)
                AwaitGap(next, device, mark, seq, now);
            const bool awaitedChanged = next != late;
            // Captured by name: clang before 16 cannot capture a structured binding.
            ApplyRows(
                std::move(package.Rows),
                [this, &device = device, &next, seq, isLate, awaitedChanged] {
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
    ForgetNeverWritten(result);
    if (rereadOwn) {
        TKXSyncLedger(FDb).DeleteReadMark(FDeviceId);
        SetSetting(KRereadOwn, QStringLiteral("0"));
    }
}

// What a device says in its record it never wrote in this space (numbers below "from", and those it
// "gave_up" after a failed upload) is awaited no longer. Only the records of devices something is
// awaited from are read. A record that is missing or cannot be read says nothing: the numbers stay.
void TKXSyncEngine::ForgetNeverWritten(TKXSyncResult& result) {
    std::map<QString, QString> names;
    for (const auto& [device, mark] : ReadMarks()) {
        if (device == FDeviceId)
            continue;
        TKXAwaited late = ReadAwaited(FDb, device);
        if (late.empty())
            continue;
        CheckCancel();
        QJsonObject record;
        try {
            record = ParseObject(DecodeJsonContainer(
                Keys().EncKey, FStore->Get(QStringLiteral("dev/") + device + QStringLiteral(".json"))));
        } catch (const EKXSyncCancelled&) {
            throw;
        } catch (const EKXSyncNotFound&) {
            continue;
        } catch (const EKXSync&) {
            Swallowed(qUtf8Printable(QStringLiteral("Gerätedatensatz von ") + device), &result);
            continue;
        }
        names[device] = record.value(QStringLiteral("name")).toString();
        const int64_t from = record.value(QStringLiteral("from")).toInteger(0);
        const std::set<int64_t> givenUp = NumbersOf(record.value(QStringLiteral("given_up")));
        const size_t before = late.size();
        std::erase_if(late,
                      [&](const auto& item) { return item.first < from || givenUp.count(item.first) > 0; });
        if (late.size() != before)
            WriteAwaited(FDb, device, late);
    }
    PublishAwaited(names);
}

// What the status names of the packages still awaited, with the names the devices' records give.
void TKXSyncEngine::PublishAwaited(const std::map<QString, QString>& names) {
    QStringList lines;
    for (const auto& [device, mark] : ReadMarks()) {
        const int64_t count = static_cast<int64_t>(ReadAwaited(FDb, device).size());
        if (device == FDeviceId || count == 0)
            continue;
        const auto named = names.find(device);
        const QString name = named != names.end() ? named->second.simplified() : QString();
        lines << QString::number(count) + QLatin1Char('\t') + (name.isEmpty() ? device : name);
    }
    const QString shown = lines.join(QLatin1Char('\n'));
    if (Setting(KAwaitedShown) != shown)
        SetSetting(KAwaitedShown, shown);
}

void TKXSyncEngine::ApplySnapshot(const QString& name, TKXSyncResult& result) {
    ReportProgress(TKXSyncPhase::spPull, Tr(KPrSnapshotLoad), 0, 1);
    TKXSyncContainer snapshot = DecodeObject(Keys().EncKey, name, FStore->Get(name));
    const QJsonObject covers =
        ParseObject(snapshot.MetaValue(QStringLiteral("covers"), QStringLiteral("{}")));
    const QJsonObject lacks =
        ParseObject(snapshot.MetaValue(QStringLiteral("awaited"), QStringLiteral("{}")));
    const int64_t now = FClock();
    ApplyRows(
        std::move(snapshot.Rows),
        [&] {
            for (auto it = covers.begin(); it != covers.end(); ++it) {
                const int64_t covered = it.value().toInteger(0);
                const int64_t mark = ReadMark(it.key());
                if (it.key() == FDeviceId || mark >= covered)
                    continue;
                SetReadMark(it.key(), covered);
                // The numbers its maker still awaited are not in it: awaited here from now on.
                TKXAwaited awaited = ReadAwaited(FDb, it.key());
                const size_t before = awaited.size();
                for (const int64_t seq : NumbersOf(lacks.value(it.key())))
                    if (seq > mark && seq <= covered)
                        awaited.emplace(seq, now);
                if (awaited.size() != before)
                    WriteAwaited(FDb, it.key(), awaited);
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
