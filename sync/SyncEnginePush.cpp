// The push of a sync run: the outbox goes out in packages of this device.
#include "sync/SyncEngine.h"

#include "core/Lang.h"
#include "core/Store.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "core/SyncRowStatements.h"
#include "core/SyncSettingKeys.h"
#include "sync/SyncEngineShared.h"
#include "sync/SyncEngineTexts.h"
#include "sync/SyncRowCodec.h"

#include <array>
#include <set>

namespace kx {

using namespace synctext;
using namespace syncengine;
using namespace synckey;

// The keys are read a batch at a time, as many as the package still has room for, each table's rows
// and their stamps in one statement: a statement run per row cost more than finding the row.
void TKXSyncEngine::AddPushRows(TKXSyncLedger& ledger, const std::vector<TKXOutboxKey>& keys, size_t& next,
                                const std::set<std::pair<int, QString>>& named, bool anyDemo,
                                TKXSyncContainer& package) {
    const size_t room = static_cast<size_t>(FMaxRowsPerPackage) - package.Rows.size();
    std::vector<TKXRowRead> reads;
    std::array<QStringList, KSyncTableCount> ids;
    while (next < keys.size() && reads.size() < room) {
        const TKXOutboxKey& key = keys[next++];
        if (key.Table < 0 || (anyDemo && ledger.IsDemoRow(key.Table, key.Id)))
            continue;
        reads.push_back({key.Table, key.Id, {}, {}});
        ids[static_cast<size_t>(key.Table)] << key.Id;
    }
    FCodec->ReadRows(reads);
    std::array<QHash<QString, QString>, KSyncTableCount> stamps;
    for (size_t table = 0; table < stamps.size(); ++table)
        stamps[table] = ledger.RowStamps(static_cast<int>(table), TKXKeyArray(ids[table]));
    for (TKXRowRead& read : reads) {
        const TKXRowFacts& facts = read.Facts;
        if (facts.Found && facts.BuiltIn)
            continue;
        const QString stamp = stamps[static_cast<size_t>(read.TablePos)].value(read.Key);
        // A row that was never sent and no longer lives is not announced (see PushOutbox).
        if (stamp.isEmpty() &&
            (!facts.Found || (facts.Deleted && named.count({read.TablePos, read.Key}) == 0)))
            continue;
        const QString table = SyncTables()[static_cast<size_t>(read.TablePos)].Name;
        QString json = facts.Found ? std::move(read.Json) : QString();
        if (IsReannounced(read.TablePos, read.Key, stamp)) {
            int64_t ms = 0;
            int counter = 0;
            QString author;
            ParseHlc(stamp, ms, counter, author);
            package.Rows.push_back({table, read.Key, stamp, author, std::move(json)});
            continue;
        }
        const int64_t time = facts.Found && facts.UpdatedAtMs >= 1 ? facts.UpdatedAtMs : FClock();
        package.Rows.push_back({table, read.Key, NextRowStamp(time, stamp), FDeviceId, std::move(json)});
    }
}

// A run killed or failed between taking a number and the end of its upload may or may not have written
// that package; its rows are still queued and go out again under new numbers, so the number is given
// up: its package, should it exist, holds nothing the later ones lack. Every number given up is kept (as
// ranges, which a long run of failed uploads keeps small): a reader may await any of them.
void TKXSyncEngine::GiveUpUnconfirmedNumbers() {
    const TKXNumberRanges open = TKXNumberRanges::FromText(Setting(KSeqOpen));
    if (open.Empty())
        return;
    TKXNumberRanges givenUp = TKXNumberRanges::FromText(Setting(KSeqGivenUp));
    givenUp.Add(open);
    const TKXStoreLock lock(FDb);
    RunInTransaction(FDb, [&] {
        SetSetting(KSeqGivenUp, givenUp.Text());
        SetSetting(KSeqOpen, {});
    });
}

// A restore puts back versions, not changes: a row the restore enqueued and the user has not changed
// since goes out with the stamp it has, so a newer version any device holds stays newer.
bool TKXSyncEngine::IsReannounced(int table, const QString& id, const QString& stamp) const {
    int64_t ms = 0;
    int counter = 0;
    QString author;
    return !stamp.isEmpty() && FReannounced.count({table, id}) > 0 && ParseHlc(stamp, ms, counter, author);
}

// The stamp of a new version of a row this device holds at previous: above it and above the floor, so
// that no stamp given before a restore is given again.
QString TKXSyncEngine::NextRowStamp(int64_t time, const QString& previous) const {
    return NextHlc(time, FStampFloor > previous ? FStampFloor : previous, FDeviceId);
}

// A package is compacted only once its maker's record counts it (see DeleteReadPackages); a maker without
// a record would not hold it, and one whose upload answer was lost and that is restored then could not
// read it back. So no package of this device lands before its record: the first upload of a device that
// has none in the space (it never ended a run there, or was removed from it) writes it first.
void TKXSyncEngine::EnsureOwnRecord(TKXSyncResult& result) {
    if (!FStore->Exists(QStringLiteral("dev/") + FDeviceId + QStringLiteral(".json")))
        WriteDeviceRecord(result.Damaged);
}

void TKXSyncEngine::LoadStampRules() {
    FStampFloor = Setting(KHlcFloor);
    FReannounced.clear();
    const QString range = Setting(KReannounce);
    const qsizetype dash = range.indexOf(QLatin1Char('-'));
    if (dash > 0)
        FReannounced = TKXSyncLedger(FDb).KeysOnlyBetween(range.left(dash).toLongLong(),
                                                          range.mid(dash + 1).toLongLong());
}

// An upload the store refused (something else at the name, the quota, the access) did not land: its
// number is given up at once. Only one whose answer never came (a broken connection, a time-out, a
// cancel) may have landed; its number stays open and is looked for at the next run.
void TKXSyncEngine::PutPackage(int64_t seq, const QByteArray& bytes) {
    try {
        FStore->Put(PackageName(FDeviceId, seq), bytes);
    } catch (const EKXSync& error) {
        if (!dynamic_cast<const EKXSyncNetwork*>(&error) && !dynamic_cast<const EKXSyncCancelled*>(&error))
            GiveUpUnconfirmedNumbers();
        throw;
    }
}

bool TKXSyncEngine::PushOutbox(TKXSyncResult& result) {
    GiveUpUnconfirmedNumbers();
    TKXSyncLedger ledger(FDb);
    const int64_t m = ledger.OutboxMax();
    if (m == 0)
        return true;
    // Without sample data no row needs the sample check.
    const bool anyDemo = FillSyncDemo(FDb) > 0;
    // A row deleted before it was ever sent stays home, unless a row that reaches other devices names
    // it: then it goes out too, as deleted, and no device holds a child whose parent it never receives.
    // (Keeping such children home instead would lose them for good once the parent is restored.)
    std::vector<TKXOutboxKey> keys = ledger.UnsentNamedParents(m);
    std::set<std::pair<int, QString>> named;
    for (const TKXOutboxKey& key : keys)
        named.insert({key.Table, key.Id});
    for (TKXOutboxKey& key : ledger.OutboxKeys(m))
        if (named.count({key.Table, key.Id}) == 0)
            keys.push_back(std::move(key));
    const int64_t total = static_cast<int64_t>(keys.size());
    ReportProgress(TKXSyncPhase::spPush, Tr(KPrPush), 0, total);
    const QByteArray encKey = Keys().EncKey;
    int64_t sent = 0;
    size_t next = 0;
    bool recordChecked = false;
    while (next < keys.size()) {
        CheckCancel();
        TKXSyncContainer package;
        // One read transaction per package: one state of the database, and the engine keeps its read
        // lock instead of taking it for every row.
        {
            const TKXStoreLock lock(FDb);
            RunInTransaction(FDb, [&] {
                while (next < keys.size() && static_cast<int>(package.Rows.size()) < FMaxRowsPerPackage)
                    AddPushRows(ledger, keys, next, named, anyDemo, package);
            });
        }
        if (package.Rows.empty())
            break;
        if (!recordChecked) {
            EnsureOwnRecord(result);
            recordChecked = true;
        }
        // Counted before the upload: a failed upload leaves a gap, never a number used twice, and the
        // number stays open until the upload is confirmed (see GiveUpUnconfirmedNumbers). The rows'
        // stamps are kept with it: from now on they may be on other devices (an upload whose answer is
        // lost may have landed), so a later change or deletion of one goes out like any other.
        const int64_t seq = Setting(KSeq, QStringLiteral("0")).toLongLong() + 1;
        if (seq > TKXNumberRanges::KMaxNumber)
            throw EKXSync(S(KSeqExhausted));
        TKXNumberRanges open = TKXNumberRanges::FromText(Setting(KSeqOpen));
        open.Add(seq);
        std::vector<TKXRowStamp> stamps;
        QString highest = Setting(KHlcLast);
        for (const TKXSyncRow& row : package.Rows) {
            stamps.push_back({SyncTableIndex(row.Tbl), row.Id, row.Hlc, row.Device});
            if (row.Device == FDeviceId && row.Hlc > highest)
                highest = row.Hlc;
        }
        {
            const TKXStoreLock lock(FDb);
            RunInTransaction(FDb, [&] {
                SetSetting(KSeq, QString::number(seq));
                SetSetting(KSeqOpen, open.Text());
                SetSetting(KHlcLast, highest);
                // This device holds its own package: its mark is its counter (see TakeUpOwnPackages).
                SetReadMark(FDeviceId, seq);
                ledger.SetRowStamps(stamps);
            });
        }
        package.SetMeta(QStringLiteral("type"), QStringLiteral("package"));
        package.SetMeta(QStringLiteral("device"), FDeviceId);
        package.SetMeta(QStringLiteral("seq"), QString::number(seq));
        package.SetMeta(QStringLiteral("created"), NowIso());
        PutPackage(seq, EncodeContainer(encKey, package));
        open.Remove(seq);
        SetSetting(KSeqOpen, open.Text());
        sent += static_cast<int64_t>(stamps.size());
        ReportProgress(TKXSyncPhase::spPush, Tr(KPrPush), sent, total);
    }
    ledger.FinishPush(m);
    const QString reannounce = Setting(KReannounce);
    if (!reannounce.isEmpty() && reannounce.section(QLatin1Char('-'), 1).toLongLong() <= m) {
        SetSetting(KReannounce, {});
        FReannounced.clear();
    }
    result.Sent += sent;
    return true;
}

} // namespace kx
