// Compaction of the receipts' version objects: those no row and no mark of this device names any more
// leave the store once this device has seen them so for long enough and the packages that could name
// them have arrived. Objects go up before the package whose row names them, so "listed, named by
// nothing here" is what a device normally sees first of a version another device just made.
#include "sync/SyncEngine.h"

#include "core/SyncContainerRows.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "core/SyncSettingKeys.h"
#include "sync/SyncEngineShared.h"
#include "sync/SyncReceiptCompaction.h"
#include "sync/SyncReceiptStep.h"

#include <algorithm>
#include <set>

namespace kx {

using namespace syncengine;
using namespace synckey;

TKXUnnamedStep DecideUnnamedObject(const TKXUnnamedFacts& facts) {
    if (!facts.Regular || (facts.MinAgeMs > 0 && facts.UnnamedMs < facts.MinAgeMs))
        return TKXUnnamedStep::Keep;
    if (!facts.Read)
        return TKXUnnamedStep::Read;
    if (!facts.MakerKnown)
        return TKXUnnamedStep::Remove;
    // While any package of its maker is awaited, the row that names it may be in that one (a number
    // given up after a failed upload sends its rows again under a later one).
    return facts.Applied >= facts.NamedFrom && facts.OldestAwaited == 0 ? TKXUnnamedStep::Remove
                                                                        : TKXUnnamedStep::Keep;
}

namespace {

const QString KVersionPrefix = QStringLiteral("att/");
const QString KVersionSuffix = QStringLiteral(".kxb");

// A name of the form of a receipt's version object, "att/<id>[.<token>].kxb"; whatever lies deeper (in
// a folder someone put at such a name) is none of the engine's objects.
bool IsVersionObjectName(const QString& name) {
    return name.startsWith(KVersionPrefix) && name.endsWith(KVersionSuffix) &&
           name.indexOf(QLatin1Char('/'), KVersionPrefix.size()) < 0;
}

enum class TMakerRead { Read, Gone, Unreadable };

} // namespace

// The version objects no row and no mark here names (older versions, those of deleted receipts, those
// a failed or cancelled run left, and those whose row is still on its way) are counted from this
// device's first sighting, kept in the database: neither the object's time, which a folder's client may
// carry over from the writer, nor a clock set ahead alone removes a version whose package has not
// arrived. A name that holds no regular file is never touched and never stops the run.
void TKXSyncEngine::CompactReceipts(const std::vector<TKXSyncObject>& listed) {
    if (listed.empty())
        return;
    TKXSyncLedger ledger(FDb);
    std::set<QString> named;
    QStringList unread; // the objects of a row whose version this program cannot read all stay
    for (const TKXSyncAttachmentRow& row : ledger.LiveAttachments()) {
        TKXReceiptVersion version;
        if (TKXReceiptVersion::Parse(row.Version, version))
            named.insert(ReceiptObjectName(row.Id, version));
        else
            unread << KVersionPrefix + row.Id.toLower() + QLatin1Char('.');
    }
    for (const auto& [id, mark] : ledger.ReceiptMarks()) {
        TKXReceiptVersion version;
        if (TKXReceiptVersion::Parse(mark.Version, version))
            named.insert(ReceiptObjectName(id, version));
    }
    const std::map<QString, TKXUnnamedObject> known = ledger.UnnamedObjects();
    const std::map<QString, int64_t> marks = ReadMarks();
    const int64_t ownSeq = Setting(KSeq, QStringLiteral("0")).toLongLong();
    const int64_t now = FClock();
    std::map<QString, TKXUnnamedObject> records;

    const auto factsOf = [&](const TKXSyncObject& object, const TKXUnnamedObject& record) {
        TKXUnnamedFacts facts;
        facts.Regular = object.Regular;
        facts.UnnamedMs = now - record.FirstSeenMs;
        facts.MinAgeMs = int64_t{std::max(CompactMinAgeDays, 0)} * 24 * 3600 * 1000;
        facts.Read = record.Read;
        facts.MakerKnown = record.Read && !record.Maker.isEmpty();
        if (facts.MakerKnown) {
            facts.NamedFrom = record.NamedFrom;
            const auto mark = marks.find(record.Maker);
            facts.Applied = record.Maker == FDeviceId ? ownSeq : mark != marks.end() ? mark->second : 0;
            // Its own maker too: after a restore this device awaits the packages it wrote since the
            // backup, and the row that names the object may be in one of them.
            facts.OldestAwaited = ReadAwaited(FDb, record.Maker).Lowest();
        }
        return facts;
    };
    // Who put it, from the object's own meta; it is read at most once, and only once it is old enough.
    const auto readMaker = [&](const QString& name, TKXUnnamedObject& record) {
        QByteArray bytes;
        try {
            bytes = FStore->Get(name);
        } catch (const EKXSyncCancelled&) {
            throw;
        } catch (const EKXSyncNotFound&) {
            return TMakerRead::Gone;
        } catch (const EKXSync& error) {
            // No regular file (any more), too large or out of reach: it stays, the next run looks again.
            qWarning("KX Sync: Beleg-Objekt bleibt: %s", qUtf8Printable(error.UserMessage()));
            return TMakerRead::Unreadable;
        }
        record.Read = true;
        try {
            const TKXSyncContainer content = DecodeContainer(Keys().EncKey, bytes);
            bool ok = false;
            const int64_t from = content.MetaValue(KReceiptNamedFrom).toLongLong(&ok);
            const QString maker = content.MetaValue(QStringLiteral("device"));
            if (ok && !maker.isEmpty() && !maker.contains(QLatin1Char(' '))) {
                record.Maker = maker;
                record.NamedFrom = from;
            }
        } catch (const EKXSyncCancelled&) {
            throw;
        } catch (const EKXError&) {
            // A damaged object says nothing of its maker: it goes on its age alone.
        }
        return TMakerRead::Read;
    };

    for (const TKXSyncObject& object : listed) {
        if (!IsVersionObjectName(object.Name) || named.count(object.Name) > 0 ||
            std::any_of(unread.begin(), unread.end(),
                        [&](const QString& prefix) { return object.Name.startsWith(prefix); }))
            continue;
        const auto found = known.find(object.Name);
        TKXUnnamedObject record = found != known.end() ? found->second : TKXUnnamedObject{};
        // A clock set back starts the count again rather than never reaching the age.
        if (found == known.end() || record.FirstSeenMs > now)
            record.FirstSeenMs = now;
        TKXUnnamedStep step = DecideUnnamedObject(factsOf(object, record));
        if (step == TKXUnnamedStep::Read) {
            CheckCancel();
            const TMakerRead read = readMaker(object.Name, record);
            if (read == TMakerRead::Gone)
                continue;
            step = read == TMakerRead::Read ? DecideUnnamedObject(factsOf(object, record))
                                            : TKXUnnamedStep::Keep;
        }
        if (step == TKXUnnamedStep::Remove) {
            CheckCancel();
            try {
                FStore->Delete(object.Name);
                continue;
            } catch (const EKXSyncCancelled&) {
                throw;
            } catch (const EKXSync& error) {
                // A folder put at the name since it was listed, or a store that refused: it stays.
                qWarning("KX Sync: Beleg-Objekt bleibt: %s", qUtf8Printable(error.UserMessage()));
            }
        }
        records[object.Name] = record;
    }
    if (records != known)
        ledger.SetUnnamedObjects(records);
}

} // namespace kx
